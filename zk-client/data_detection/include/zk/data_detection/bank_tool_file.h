// The earlier game's sound-bank tool as the game-data inspection reads it: "Data/Wav/Voxwright.exe"
// read whole, at most 4 MiB, never run. The inspection of a folder carries the bytes with its store
// so that the original-style bank editor parses them on the user-interface thread without a file read.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::data_detection {

inline constexpr std::string_view kBankToolPath = "Data/Wav/Voxwright.exe";
inline constexpr std::uint64_t kMaxBankToolBytes = 4'194'304;

using BankToolBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The tool's bytes; none without the file, when it is longer than 4 MiB (refused before anything is
// read) or when the read fails.
[[nodiscard]] BankToolBytes read_bank_tool_file(const assets::AssetStore& store);

}  // namespace zk::data_detection
