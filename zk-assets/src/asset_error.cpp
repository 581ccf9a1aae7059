// Messages and debugging forms of the asset store's error. Paths are printed quoted, numbers in
// decimal, labels and system messages as they are.
#include "zk/assets/asset_error.h"

#include <array>

#include <fmt/format.h>

#include "zk/base/debug_text.h"

namespace zk::assets {

using zk::base::quoted;

// The enumerator's value is the index into the table, so the names must stand in the order in
// which Cause declares its values; a cause inserted in the middle without its name here would
// shift the names after it. debug_string() starts its text with the result.
std::string_view asset_error_cause_name(AssetError::Cause cause) noexcept {
  static constexpr std::array<std::string_view, 13> kNames = {"InvalidPath",
                                                              "Missing",
                                                              "NotAFile",
                                                              "NotADirectory",
                                                              "Symlink",
                                                              "UnsupportedEntry",
                                                              "CaseCollision",
                                                              "SourceChanged",
                                                              "FileTooLarge",
                                                              "IndexLimit",
                                                              "InvalidLimits",
                                                              "AllocationFailed",
                                                              "Io"};
  const auto index = static_cast<std::size_t>(cause);
  // A value past the table, such as 13 with these 13 names, falls back to the same cause whose
  // text message() returns for an unknown value, so both forms agree.
  return index < kNames.size() ? kNames[index] : "AllocationFailed";
}

namespace {

// Shared start of the factories whose cause carries a single path. Fields that the cause does not
// use keep their defaults, so a factory sets its extra values after this call. The path is stored
// at full length; shortening it is up to whoever builds the error.
AssetError with_path(AssetError::Cause cause, std::string path) {
  AssetError error;
  error.cause = cause;
  error.path = std::move(path);
  return error;
}

}  // namespace

// normalize_asset_path passes an excerpt of the text as it was given, backslashes included,
// because a refused path can be of any length.
AssetError AssetError::invalid_path(std::string path, AssetPathProblem problem) {
  AssetError error = with_path(Cause::InvalidPath, std::move(path));
  error.problem = problem;
  return error;
}
AssetError AssetError::missing(std::string path) {
  return with_path(Cause::Missing, std::move(path));
}
AssetError AssetError::not_a_file(std::string path) {
  return with_path(Cause::NotAFile, std::move(path));
}
AssetError AssetError::not_a_directory(std::string path) {
  return with_path(Cause::NotADirectory, std::move(path));
}
AssetError AssetError::symlink(std::string path) {
  return with_path(Cause::Symlink, std::move(path));
}
AssetError AssetError::unsupported_entry(std::string path) {
  return with_path(Cause::UnsupportedEntry, std::move(path));
}
// Keeps the two names in the order given and leaves `path` empty. The index walk passes the
// bytewise smaller name first, so the message does not depend on the order in which the folder was
// listed: Data/a.dir and data/a.dir are reported that way round, since D (0x44) sorts before d
// (0x64).
AssetError AssetError::case_collision(std::string first, std::string second) {
  AssetError error;
  error.cause = Cause::CaseCollision;
  error.first = std::move(first);
  error.second = std::move(second);
  return error;
}
AssetError AssetError::source_changed(std::string path) {
  return with_path(Cause::SourceChanged, std::move(path));
}
// With bytes 5000 and maximum 4096 the message reads "has 5000 bytes, exceeding the 4096-byte read
// limit"; both numbers are of type uint64, so swapping the arguments would compile unnoticed.
AssetError AssetError::file_too_large(std::string path, std::uint64_t bytes, std::uint64_t maximum) {
  AssetError error = with_path(Cause::FileTooLarge, std::move(path));
  error.bytes = bytes;
  error.maximum = maximum;
  return error;
}
// The label is placed straight after "Asset index exceeds", so it has to be a noun phrase such as
// "directory depth" or "entry count". It is copied into the error, which may therefore outlive the
// caller's text.
AssetError AssetError::index_limit(std::string_view limit, std::string path) {
  AssetError error = with_path(Cause::IndexLimit, std::move(path));
  error.limit = std::string(limit);
  return error;
}
// No path belongs to this cause: the limits are validated before the root folder is looked at.
AssetError AssetError::invalid_limits(std::string_view limit) {
  AssetError error;
  error.cause = Cause::InvalidLimits;
  error.limit = std::string(limit);
  return error;
}
// Depends on a default-constructed AssetError having the cause AllocationFailed; a different
// default for `cause` would silently change what this reports. It copies no text, which suits a
// caller that has just run out of memory.
AssetError AssetError::allocation_failed() {
  return AssetError{};
}
// Unlike the other factories, this one shortens its texts itself, the path as well as the system
// message, to kMaxExcerptChars characters each. A label that a caller has already cut passes
// through unchanged, because a second cut at the same count removes nothing.
AssetError AssetError::io(std::string_view path, IoErrorKind kind, std::string_view message) {
  AssetError error = with_path(Cause::Io, asset_path_excerpt(path));
  error.kind = kind;
  error.io_message = truncate_to_chars(message, kMaxExcerptChars);
  return error;
}

// Carries the platform's category and text over into the store's error. The kind shows up in
// debug_string() only; message() prints the path and the system's text.
AssetError asset_io_error(std::string_view path, const platform::SystemError& error) {
  return AssetError::io(path, error.kind, error.message);
}

// Reads only the fields that the factory for the cause has filled in. The switch has no default,
// so a compiler that warns about unhandled enumerators can point to a newly added cause here and
// in debug_string(); the return after it serves values outside the enumeration.
std::string AssetError::message() const {
  switch (cause) {
    case Cause::InvalidPath:
      return fmt::format("Invalid asset path {}: {}", zk::base::quoted(path),
                         asset_path_problem_name(problem));
    case Cause::Missing:
      return fmt::format("Missing asset {}; check the selected data folder", zk::base::quoted(path));
    case Cause::NotAFile:
      return fmt::format("Asset path {} is a directory", zk::base::quoted(path));
    case Cause::NotADirectory:
      return fmt::format("Selected asset root {} is not a directory", zk::base::quoted(path));
    case Cause::Symlink:
      return fmt::format("Asset path {} contains a symlink; supply regular data files",
                         zk::base::quoted(path));
    case Cause::UnsupportedEntry:
      return fmt::format("Asset entry {} is not a supported regular file or directory",
                         zk::base::quoted(path));
    case Cause::CaseCollision:
      return fmt::format("Ambiguous asset names {} and {}; retain only one case-insensitive path",
                         zk::base::quoted(first), zk::base::quoted(second));
    case Cause::SourceChanged:
      return fmt::format("Asset source changed at {}; rebuild the directory index", zk::base::quoted(path));
    case Cause::FileTooLarge:
      return fmt::format("Asset {} has {} bytes, exceeding the {}-byte read limit", zk::base::quoted(path),
                         bytes, maximum);
    case Cause::IndexLimit:
      return fmt::format("Asset index exceeds {} at {}", limit, zk::base::quoted(path));
    case Cause::InvalidLimits:
      return fmt::format("Asset source limit {} exceeds the supported hard bound", limit);
    case Cause::AllocationFailed:
      return "Could not allocate bounded asset storage";
    case Cause::Io:
      return fmt::format("Could not read asset path {}: {}", zk::base::quoted(path), io_message);
  }
  return "Could not allocate bounded asset storage";
}

// The name comes first, then the fields in braces, except that InvalidLimits has its label in
// parentheses and AllocationFailed stands alone. Limit labels and system messages, which message()
// prints bare, are quoted here so that their ends can be seen. Other errors embed this text in
// their own debugging form, so a change of layout reaches them too.
std::string AssetError::debug_string() const {
  const std::string_view name = asset_error_cause_name(cause);
  switch (cause) {
    case Cause::InvalidPath:
      return fmt::format("{} {{ path: {}, problem: {} }}", name, zk::base::quoted(path),
                         asset_path_problem_name(problem));
    // These causes hold nothing but a path, so one layout serves them and the name alone tells
    // them apart.
    case Cause::Missing:
    case Cause::NotAFile:
    case Cause::NotADirectory:
    case Cause::Symlink:
    case Cause::UnsupportedEntry:
    case Cause::SourceChanged:
      return fmt::format("{} {{ path: {} }}", name, zk::base::quoted(path));
    case Cause::CaseCollision:
      return fmt::format("{} {{ first: {}, second: {} }}", name, zk::base::quoted(first),
                         zk::base::quoted(second));
    case Cause::FileTooLarge:
      return fmt::format("{} {{ path: {}, bytes: {}, maximum: {} }}", name, zk::base::quoted(path), bytes,
                         maximum);
    case Cause::IndexLimit:
      return fmt::format("{} {{ limit: {}, path: {} }}", name, zk::base::quoted(limit),
                         zk::base::quoted(path));
    case Cause::InvalidLimits:
      return fmt::format("{}({})", name, zk::base::quoted(limit));
    case Cause::AllocationFailed:
      return std::string(name);
    case Cause::Io:
      return fmt::format("{} {{ path: {}, kind: {}, message: {} }}", name, zk::base::quoted(path),
                         platform::io_error_kind_name(kind), zk::base::quoted(io_message));
  }
  return std::string(name);
}

}  // namespace zk::assets
