// The asset store's error: one cause per way a game-data read can fail, each with its fixed
// sentence for the user and a debugging form that other errors embed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/assets/asset_path.h"
#include "zk/platform/file_system.h"

namespace zk::assets {

using platform::IoErrorKind;

struct AssetError {
  enum class Cause : std::uint8_t {
    InvalidPath,
    Missing,
    NotAFile,
    NotADirectory,
    Symlink,
    UnsupportedEntry,
    CaseCollision,
    SourceChanged,
    FileTooLarge,
    IndexLimit,
    InvalidLimits,
    AllocationFailed,
    Io,
  };

  Cause cause = Cause::AllocationFailed;
  std::string path;                                    // every variant with a path
  AssetPathProblem problem = AssetPathProblem::Empty;  // InvalidPath
  std::string first;                                   // CaseCollision
  std::string second;                                  // CaseCollision
  std::uint64_t bytes = 0;                             // FileTooLarge
  std::uint64_t maximum = 0;                           // FileTooLarge
  std::string limit;                                   // IndexLimit, InvalidLimits: the fixed label
  IoErrorKind kind = IoErrorKind::Uncategorized;       // Io
  std::string io_message;                              // Io: the system's text, cut to 160 characters

  // `path` is taken as given; callers cut it where the rules ask for an excerpt.
  [[nodiscard]] static AssetError invalid_path(std::string path, AssetPathProblem problem);
  [[nodiscard]] static AssetError missing(std::string path);
  [[nodiscard]] static AssetError not_a_file(std::string path);
  [[nodiscard]] static AssetError not_a_directory(std::string path);
  [[nodiscard]] static AssetError symlink(std::string path);
  [[nodiscard]] static AssetError unsupported_entry(std::string path);
  [[nodiscard]] static AssetError case_collision(std::string first, std::string second);
  [[nodiscard]] static AssetError source_changed(std::string path);
  [[nodiscard]] static AssetError file_too_large(std::string path, std::uint64_t bytes,
                                                 std::uint64_t maximum);
  [[nodiscard]] static AssetError index_limit(std::string_view limit, std::string path);
  [[nodiscard]] static AssetError invalid_limits(std::string_view limit);
  [[nodiscard]] static AssetError allocation_failed();
  // Io with `path` and `message` cut to 160 characters.
  [[nodiscard]] static AssetError io(std::string_view path, IoErrorKind kind, std::string_view message);

  // The fixed sentence shown to the user.
  [[nodiscard]] std::string message() const;
  // The debugging form, e.g. Missing { path: "Data/Gfx/Gfx.dir" }.
  [[nodiscard]] std::string debug_string() const;

  friend bool operator==(const AssetError&, const AssetError&) = default;
};

[[nodiscard]] std::string_view asset_error_cause_name(AssetError::Cause cause) noexcept;

// The Io variant for an operating-system failure at `path` (both texts cut to 160 characters).
[[nodiscard]] AssetError asset_io_error(std::string_view path, const platform::SystemError& error);

// The text a page shows for the error: its message.
[[nodiscard]] inline std::string display_asset_error(const AssetError& error) {
  return error.message();
}

}  // namespace zk::assets
