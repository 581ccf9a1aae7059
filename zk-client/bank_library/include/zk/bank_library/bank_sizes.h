// The two measures the edit history bounds a library by: the exact size of the bank library file
// the banks would make, and the memory a set of libraries retains together, each shared buffer (a
// catalogue or user audio) counted once however many copies refer to it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>

namespace zk::bank_library {

struct SoundBank;

// The bank library file is at most 32 MiB; the edit history with the working and the saved library
// retains at most 64 MiB.
inline constexpr std::uint64_t kMaxBankLibraryBytes = 33'554'432;
inline constexpr std::uint64_t kMaxBankHistoryBytes = 67'108'864;

inline constexpr std::string_view kEditedLibraryTooLarge =
    "The edited sound bank library exceeds 32 MiB; prior edits retained.";

// The byte size of the library file holding these banks; saturates instead of wrapping.
[[nodiscard]] std::uint64_t bank_library_file_size(std::span<const SoundBank> banks) noexcept;

// `total` plus the bytes one library retains: its file size without the shared buffers, each shared
// buffer not yet in `seen` (told apart by address; `seen` records it), and the folded key names of its
// two maps. Saturates instead of wrapping.
[[nodiscard]] std::uint64_t bank_snapshot_retained_size(std::unordered_set<const void*>& seen,
                                                        std::uint64_t total,
                                                        std::span<const SoundBank> banks);

}  // namespace zk::bank_library
