// The required-file check and the folder inspection. The digest of the tested release's graphics
// archive is a setting that is empty by default: without it the comparison is not made and every
// readable archive counts as matching, so a folder is never told that it differs on no evidence.
#include "zk/data_detection/game_data_check.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/terrain/landscape_terrain.h"

namespace zk::data_detection {
namespace {

// Keeps only whether the scheme image passes; the checked value is dropped and a failure becomes
// its message. The signature matches Validation, so the function can stand in the table below.
std::expected<void, std::string> validate_weapons_bytes(std::span<const std::uint8_t> bytes) {
  const auto checked = formats::check_weapon_scheme_image(base::Bytes(bytes));
  if (!checked) return std::unexpected(checked.error().message());
  return {};
}

using Validation = std::expected<void, std::string> (*)(std::span<const std::uint8_t>);

// The check in validate runs only after the file at path has been read, so it never has to deal
// with a missing file.
struct RequiredFile {
  std::string_view path;
  Validation validate;
};

// Row order is the order of the checks, and so of report.problems and of the pieces in the
// player's sentence. A new required file needs a row here and a larger array size.
constexpr std::array<RequiredFile, 3> kRequiredFiles{{
    {kGraphicsArchivePath, &validate_dir_archive_bytes},
    {kLandscapePath, &validate_landscape_bytes},
    {kWeaponsPath, &validate_weapons_bytes},
}};

// A missing file has no detail to show, so its text is left out. Damaged leaves the switch and
// uses the return at the end, which gives the function a result on every path.
std::string problem_piece(const GameFileProblem& problem) {
  switch (problem.kind) {
    case GameFileProblem::Kind::Missing:
      return fmt::format("{} is missing", problem.path);
    case GameFileProblem::Kind::Unreadable:
      return fmt::format("{} cannot be read ({})", problem.path, problem.text);
    case GameFileProblem::Kind::Damaged:
      break;
  }
  return fmt::format("{} is damaged ({})", problem.path, problem.text);
}

}  // namespace

std::expected<void, std::string> validate_dir_archive_bytes(std::span<const std::uint8_t> bytes) {
  const auto archive = formats::parse_dir_archive(base::Bytes(bytes));
  if (!archive)
    return std::unexpected(fmt::format("invalid or unsupported DIR archive: {}", archive.error().message()));
  return {};
}

std::expected<void, std::string> validate_landscape_bytes(std::span<const std::uint8_t> bytes) {
  const auto terrain = terrain::load_lnd_terrain(bytes);
  if (!terrain) return std::unexpected(terrain.error().message());
  return {};
}

// A file adds at most one problem, and a failing file does not stop the loop, so a single report
// covers all required files.
GameDataReport check_game_data_identity(const assets::AssetStore& store, std::string_view expected_digest) {
  GameDataReport report;
  for (const RequiredFile& file : kRequiredFiles) {
    auto read = assets::read_asset_file(store, file.path);
    if (!read) {
      // Every cause other than Missing counts as Unreadable and keeps the store's message; a
      // missing file gets an empty text.
      const bool missing = read.error().cause == assets::AssetError::Cause::Missing;
      report.problems.push_back({std::string(file.path),
                                 missing ? GameFileProblem::Kind::Missing : GameFileProblem::Kind::Unreadable,
                                 missing ? std::string() : read.error().message()});
      continue;
    }
    if (const auto valid = file.validate(read->bytes); !valid) {
      report.problems.push_back({std::string(file.path), GameFileProblem::Kind::Damaged, valid.error()});
      continue;
    }
    // Reached only by an archive that was read and parsed, so a missing or damaged one leaves the
    // flag at its initial value. The digest is compared as lower-case hex text; an expected digest
    // in capitals would not match.
    if (file.path == kGraphicsArchivePath && !expected_digest.empty()) {
      report.matches_tested_release = base::lower_hex_digest(base::sha256(read->bytes)) == expected_digest;
    }
  }
  return report;
}

// Problems come before the release comparison: with at least one problem the result names only the
// files to replace and says nothing about a differing archive.
std::string required_files_message(const GameDataReport& report) {
  if (!report.problems.empty()) {
    std::string joined;
    for (const GameFileProblem& problem : report.problems) {
      if (!joined.empty()) joined += "; ";
      joined += problem_piece(problem);
    }
    return fmt::format("{}. Replace these files from your original installation.", joined);
  }
  if (report.matches_tested_release) return "All required game files are present and readable.";
  return fmt::format(
      "All required game files are readable, but {} differs from the tested English GOG release, so some "
      "content "
      "may not display correctly.",
      kGraphicsArchivePath);
}

std::expected<InspectedFolder, std::string> inspect_game_folder(const std::string& folder,
                                                                std::string_view expected_digest) {
  auto store = assets::build_asset_index(folder, assets::standard_asset_source_limits());
  if (!store) return std::unexpected(store.error().message());
  InspectedFolder inspected;
  // The index holds entries for folders too; they add 0, so the total is files only.
  for (const auto& [key, entry] : store->index) inspected.file_count += entry.stamp.directory ? 0 : 1;
  inspected.report = check_game_data_identity(*store, expected_digest);
  inspected.bank_tool = read_bank_tool_file(*store);
  // The store is moved last because the check and the bank tool above still read through it.
  inspected.store = std::make_shared<const assets::AssetStore>(*std::move(store));
  return inspected;
}

}  // namespace zk::data_detection
