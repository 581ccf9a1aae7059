// Weapon schemes: the 5,344-byte image of 38 weapon rows of 35 signed words, its checks, the editor
// inputs that change words, the editable document with its commit rule, the projection into the
// 363 stores of the frontend word table (the bytes a GAME block carries for the weapons), the
// starting inventory, and the team size summary of the lobby.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/scheme_history.h"

namespace zk::formats {

inline constexpr std::size_t kWeaponSchemeBytes = 5344;
inline constexpr std::size_t kWeaponHeaderBytes = 16;
inline constexpr std::size_t kWeaponSignatureBytes = 8;
inline constexpr std::size_t kWeaponRowsOffset = 24;
inline constexpr std::size_t kWeaponRowCount = 38;
inline constexpr std::size_t kWeaponWordCount = 35;
inline constexpr std::size_t kWeaponRowBytes = kWeaponWordCount * 4;
inline constexpr std::size_t kWeaponInputCount = 34;
inline constexpr std::size_t kFrontendStoreCount = 363;
inline constexpr std::uint16_t kFirstGameWeaponOffset = 2724;
inline constexpr std::uint16_t kLastGameWeaponOffset = 3122;
inline constexpr std::uint16_t kWeaponDialogBase = 4900;

using WeaponImage = std::array<std::uint8_t, kWeaponSchemeBytes>;
using FrontendWordTable = std::array<std::uint16_t, kFrontendStoreCount>;

// A borrowed image that passed `check_weapon_scheme_image`.
class WeaponSchemeView {
 public:
  [[nodiscard]] base::Bytes bytes() const noexcept { return bytes_; }

 private:
  explicit WeaponSchemeView(base::Bytes bytes) noexcept : bytes_(bytes) {}
  friend std::expected<WeaponSchemeView, SchemeBytesError> check_weapon_scheme_image(base::Bytes bytes);
  base::Bytes bytes_;
};

// An owned checked image.
class WeaponScheme {
 public:
  [[nodiscard]] const WeaponImage& image() const noexcept { return image_; }

 private:
  WeaponScheme() = default;
  friend std::expected<WeaponScheme, SchemeBytesError> copy_weapon_scheme(base::Bytes bytes);
  WeaponImage image_{};
};

[[nodiscard]] std::expected<WeaponSchemeView, SchemeBytesError> check_weapon_scheme_image(base::Bytes bytes);
[[nodiscard]] std::expected<WeaponScheme, SchemeBytesError> copy_weapon_scheme(base::Bytes bytes);

struct WeaponSchemeError {
  enum class Kind : std::uint8_t {
    Scheme,
    RowOutOfRange,
    WordOutOfRange,
    UnknownControl,
    NotSlider,
    InputOutOfRange
  };
  Kind kind = Kind::Scheme;
  SchemeBytesError scheme;  // Scheme
  std::uint64_t index = 0;  // RowOutOfRange, WordOutOfRange
  std::uint64_t bound = 0;  // RowOutOfRange (38), WordOutOfRange (35)
  std::uint16_t input = 0;  // UnknownControl, NotSlider, InputOutOfRange
  std::int32_t value = 0;   // InputOutOfRange
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const WeaponSchemeError&, const WeaponSchemeError&) = default;
};

// One editor input of a weapon row.
struct WeaponInput {
  bool slider = false;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint16_t control = 0;  // dialog control id (input - 1)
  std::uint16_t input = 0;
  std::uint8_t display_row = 0;  // 0..31 for sliders, 32 for the checkboxes
  std::uint8_t word = 0;
};

inline constexpr std::uint8_t kUnidentifiedDisplayRow = 32;

[[nodiscard]] std::span<const WeaponInput, kWeaponInputCount> weapon_input_table() noexcept;
[[nodiscard]] const WeaponInput* find_weapon_input(std::uint16_t input) noexcept;
[[nodiscard]] const WeaponInput* weapon_input_for_word(std::size_t word) noexcept;
// The built-in label of word `word`, empty for the words without one (3, 4 and 14).
[[nodiscard]] std::string_view weapon_word_label(std::size_t word) noexcept;
[[nodiscard]] std::string_view weapon_row_name(std::size_t row) noexcept;

// Row accessors; callers pass row < 38 and word < 35.
[[nodiscard]] base::Bytes weapon_row(base::Bytes image, std::size_t row);
[[nodiscard]] std::int32_t weapon_word(base::Bytes image, std::size_t row, std::size_t word);
void set_weapon_word(std::span<std::uint8_t> image, std::size_t row, std::size_t word, std::int32_t value);

// One store of the frontend word table.
struct FrontendStore {
  enum class Conversion : std::uint8_t { Plain, TwoBytes, TenAsUnlimited, ClearFill, Constant };
  bool has_source = false;
  std::uint8_t row = 0;
  std::uint8_t word = 0;
  Conversion conversion = Conversion::Plain;
  std::uint16_t constant = 0;
  std::uint16_t offset = 0;  // GAME byte offset
};

[[nodiscard]] std::span<const FrontendStore, kFrontendStoreCount> frontend_store_table() noexcept;
[[nodiscard]] FrontendWordTable frontend_word_table(base::Bytes image);
// The GAME weapon setting bytes (offsets 2,724 to 3,122) that the stores write; uncovered bytes are 0.
[[nodiscard]] std::array<std::uint8_t, kLastGameWeaponOffset - kFirstGameWeaponOffset + 1>
frontend_game_bytes(const FrontendWordTable& table);

// The frontend word table, decoded into the GAME weapon values; the text of a division by zero.
[[nodiscard]] std::expected<void, base::TextError> project_weapon_scheme(base::Bytes image);
[[nodiscard]] WeaponInventory weapon_scheme_inventory(base::Bytes image, bool all_unlimited);

struct WeaponSchemeDocument {
  std::deque<WeaponImage> undo;
  std::deque<WeaponImage> redo;
  WeaponImage original{};
  WeaponImage working{};
};

struct WeaponWordEdit {
  std::uint64_t row = 0;
  std::uint64_t word = 0;
  std::int32_t value = 0;
};

[[nodiscard]] std::expected<std::unique_ptr<WeaponSchemeDocument>, WeaponSchemeError>
open_weapon_scheme_document(base::Bytes bytes);
// The commit rule: a draft that no longer projects is refused while the working copy projects.
[[nodiscard]] std::expected<void, base::TextError> commit_weapon_draft(WeaponSchemeDocument& document,
                                                                       const WeaponImage& draft);
[[nodiscard]] std::expected<void, base::TextError> apply_weapon_word_edits(
    WeaponSchemeDocument& document, std::span<const WeaponWordEdit> edits);
[[nodiscard]] std::expected<void, base::TextError> set_weapon_editor_input(WeaponSchemeDocument& document,
                                                                           std::uint64_t row,
                                                                           std::uint16_t input,
                                                                           std::int32_t value);
[[nodiscard]] std::expected<void, base::TextError> replace_weapon_draft(WeaponSchemeDocument& document,
                                                                        base::Bytes bytes);
[[nodiscard]] std::expected<void, base::TextError> load_weapon_draft(WeaponSchemeDocument& document,
                                                                     base::Bytes bytes);
void undo_weapon_edit(WeaponSchemeDocument& document);
void redo_weapon_edit(WeaponSchemeDocument& document);
void commit_weapon_document(WeaponSchemeDocument& document);

// The common team size of the non-zero bytes, "Mixed" when they differ, an em dash when all are 0.
[[nodiscard]] std::string team_size_summary(std::span<const std::uint8_t, 6> team_sizes);

}  // namespace zk::formats
