// The two preview step keys kept across runs in "preview-keys-v1.conf": the record with its checks,
// its text, its reader and its writer, and how a stored record is put in force at start. The record
// checks only that each name is 1 to 32 ASCII letters or digits and that the two differ; whoever
// applies it requires the canonical name of a key that may be bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/settings_file/preview_storage_error.h"
#include "zk/ui/input.h"

namespace zk::shell {

inline constexpr std::string_view kPreviewKeysFileName = "preview-keys-v1.conf";
inline constexpr std::string_view kPreviewKeysTag = "zk-preview-keys";
inline constexpr std::size_t kPreviewKeysByteLimit = 256;
inline constexpr std::size_t kMaxPreviewKeyName = 32;

inline constexpr std::string_view kPreviewKeysUnsaved = "Preview keys will be saved when applied.";
inline constexpr std::string_view kPreviewKeysLoaded = "Saved preview keys loaded.";

enum class PreviewKeysError : std::uint8_t {
  TooLarge,
  InvalidLayout,
  UnsupportedVersion,
  InvalidKeyName,
  SameKeyNames
};

[[nodiscard]] std::string_view message(PreviewKeysError error) noexcept;
// The storage error that carries a refused record.
[[nodiscard]] settings_file::PreviewStorageError storage_error(PreviewKeysError error) noexcept;

struct PreviewKeysRecord {
  std::string left = "A";
  std::string right = "D";
  friend bool operator==(const PreviewKeysRecord&, const PreviewKeysRecord&) = default;
};

[[nodiscard]] std::expected<PreviewKeysRecord, PreviewKeysError> build_preview_keys_record(
    std::string_view left, std::string_view right);
[[nodiscard]] std::expected<PreviewKeysRecord, PreviewKeysError> parse_preview_keys_record(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string preview_keys_text(const PreviewKeysRecord& record);

// Nothing when the folder or the file does not exist.
[[nodiscard]] std::expected<std::optional<PreviewKeysRecord>, settings_file::PreviewStorageError>
read_preview_keys(const std::string& folder);
[[nodiscard]] std::expected<void, settings_file::PreviewStorageError> write_preview_keys(
    const std::string& folder, const PreviewKeysRecord& record);

// The step keys in force and the settings page's status line about them.
struct PreviewKeysInForce {
  ui::Key left = ui::Key::A;
  ui::Key right = ui::Key::D;
  std::string status;
};

// What a read at start gives: the keys of a good record with "Saved preview keys loaded.", the
// defaults with "Preview keys will be saved when applied." when nothing is stored, and otherwise the
// `current` keys with "Preview keys not loaded: {}. Current keys retained.".
[[nodiscard]] PreviewKeysInForce apply_stored_preview_keys(
    const std::expected<std::optional<PreviewKeysRecord>, settings_file::PreviewStorageError>& stored,
    ui::Key current_left = ui::Key::A, ui::Key current_right = ui::Key::D);

}  // namespace zk::shell
