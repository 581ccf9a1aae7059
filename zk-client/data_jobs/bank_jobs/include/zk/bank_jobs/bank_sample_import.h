// The sound bank editor's reads of one sound file on the data job worker. The plain read, which the
// editor's previews and its import of a user WAV use, checks the path, looks it up in the store's
// index (the game data or the inspected user WAV folder) and reads the file whole in 64 KiB chunks
// with a cancellation check before each; the editor checks the bytes itself. The Workshop's import
// reads the same way and also checks the file as a user PCM WAV file and proves that it decodes.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::bank_jobs {

inline constexpr std::uint64_t kMaxUserWavBytes = 16'777'216;
inline constexpr std::size_t kImportChunkBytes = 65'536;
inline constexpr std::string_view kChooseUserWav = "Choose a user PCM WAV file.";

// A RIFF/WAVE file of 44 bytes to 16 MiB whose RIFF size matches, at most 1,024 chunks, exactly one
// format chunk of integer PCM with 1 to 8 channels, 1 to 192,000 samples per second and 8, 16, 24 or
// 32 bits, and exactly one non-empty data chunk of whole frames lasting at most 120 seconds.
[[nodiscard]] std::expected<void, std::string> check_user_wav(std::span<const std::uint8_t> bytes);

struct BankSampleRequest {
  std::string path;
  std::shared_ptr<const assets::AssetStore> store;
};

// Sends `BankSampleImported` with the normalised path and the file's bytes (none for an empty file),
// or `Failed`. Files over `kMaxUserWavBytes` are refused before anything is read.
[[nodiscard]] data_source::DataJobMessage run_bank_sound_read_job(BankSampleRequest request,
                                                                  const data_source::DataJobContext& context);

[[nodiscard]] data_source::DataJobMessage run_bank_sample_import_job(
    BankSampleRequest request, const data_source::DataJobContext& context);

}  // namespace zk::bank_jobs
