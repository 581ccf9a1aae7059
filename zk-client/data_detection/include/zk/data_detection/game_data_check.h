// Whether an indexed folder holds a usable copy of the earlier game's data: three required files
// are read through the store and checked with the readers of their formats, and the graphics
// archive is compared with the release the program was tested against. Problems never fail the
// check; they travel in the report.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_detection/bank_tool_file.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::data_detection {

inline constexpr std::string_view kGraphicsArchivePath = "Data/Gfx/Gfx.dir";
inline constexpr std::string_view kLandscapePath = "Data/land.dat";
inline constexpr std::string_view kWeaponsPath = "Weapons/Tumbets.wep";

struct GameFileProblem {
  enum class Kind : std::uint8_t { Missing = 0, Unreadable = 1, Damaged = 2 };
  std::string path;
  Kind kind = Kind::Missing;
  // The read error's text (Unreadable) or the validation's failure text (Damaged).
  std::string text;
  friend bool operator==(const GameFileProblem&, const GameFileProblem&) = default;
};

struct GameDataReport {
  // In the order the files are checked, at most three.
  std::vector<GameFileProblem> problems;
  // False only when the graphics archive was read and validated and its digest differs from the
  // tested release's.
  bool matches_tested_release = true;
};

// Checks the graphics archive, the landscape and the weapon scheme, in that order. The expected
// digest of the tested release's graphics archive is a setting, 64 lower-case hexadecimal digits;
// empty (the default, since no copy of that release is at hand) makes no comparison and every
// readable archive counts as matching.
[[nodiscard]] GameDataReport check_game_data_identity(const assets::AssetStore& store,
                                                      std::string_view expected_digest = {});

// The sentence that describes a report.
[[nodiscard]] std::string required_files_message(const GameDataReport& report);

// The validations of the first two files: success or their failure text.
[[nodiscard]] std::expected<void, std::string> validate_dir_archive_bytes(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<void, std::string> validate_landscape_bytes(std::span<const std::uint8_t> bytes);

// A folder indexed with the standard inspection limits, with its file count and its report.
struct InspectedFolder {
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t file_count = 0;
  GameDataReport report;
  // The sound-bank tool's bytes, read with the folder; none without a readable tool.
  BankToolBytes bank_tool;
};

// Indexes the folder and runs the required-file check; an indexing failure is its message text.
[[nodiscard]] std::expected<InspectedFolder, std::string> inspect_game_folder(
    const std::string& folder, std::string_view expected_digest = {});

}  // namespace zk::data_detection
