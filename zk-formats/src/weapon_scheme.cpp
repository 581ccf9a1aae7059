// Weapon scheme checks, the input table, the frontend word table, the document with its commit rule
// and the editor's display helpers.
#include "zk/formats/weapon_scheme.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/formats/game_config.h"

namespace zk::formats {
namespace {

constexpr std::array<std::uint8_t, kWeaponSignatureBytes> kWeaponSignature = {'W', 'E', 'P', 'F',
                                                                              'I', 'L', 'E', 0};

constexpr std::array<std::string_view, kWeaponRowCount> kRowNames = {"Bazooka",
                                                                     "Homing Missile",
                                                                     "Grenade",
                                                                     "Cluster Bomb",
                                                                     "Banana Bomb",
                                                                     "Vare Vade-Zerorid",
                                                                     "Homing Cluster Bomb",
                                                                     "Petrol Bomb",
                                                                     "Shotgun",
                                                                     "Handgun",
                                                                     "Uzi",
                                                                     "Minigun",
                                                                     "Fire Punch",
                                                                     "Zorudi Vado",
                                                                     "Kamikaze",
                                                                     "Dynamite",
                                                                     "Mine",
                                                                     "Priceless Ming Vase",
                                                                     "Air Strike",
                                                                     "Homing Air Strike",
                                                                     "Napalm Strike",
                                                                     "Mail Strike",
                                                                     "Girder",
                                                                     "Pneumatic Drill",
                                                                     "Baseball Bat",
                                                                     "Prod",
                                                                     "Teleport",
                                                                     "Zedid Uziv",
                                                                     "Bungee",
                                                                     "Parachute",
                                                                     "Sheep",
                                                                     "Mad Cow",
                                                                     "Old Woman",
                                                                     "Mortar",
                                                                     "Blow Torch",
                                                                     "Homing Pigeon",
                                                                     "Super Sheep",
                                                                     "Dudiv Adered Bomb"};

struct WordRow {
  std::string_view label;
  bool slider;
  bool has_input;
  std::int32_t minimum;
  std::int32_t maximum;
};

constexpr std::array<WordRow, kWeaponWordCount> kWords = {{
    {"Initial stock", true, true, 0, 10},
    {"Weapon delay", true, true, 0, 9},
    {"Retreat time", true, true, 0, 10},
    {"", false, true, 0, 0},
    {"", false, false, 0, 0},
    {"Number of shots", true, true, 1, 5},
    {"Bullet count", true, true, 1, 50},
    {"Appears in crates", true, true, 0, 100},
    {"Weapon damage", true, true, 5, 100},
    {"Blast power", true, true, 10, 200},
    {"Explosion bias", true, true, 0, 100},
    {"Homing delay", true, true, 0, 2000},
    {"Homing time", true, true, 0, 8000},
    {"Wind response", true, true, 0, 100},
    {"", false, true, 0, 0},
    {"Number of clusters", true, true, 1, 10},
    {"Cluster power", true, true, 10, 200},
    {"Cluster angle", true, true, 0, 90},
    {"Cluster damage", true, true, 5, 100},
    {"Override fuse", true, true, 0, 20},
    {"Amount of fire", true, true, 5, 100},
    {"Fire spread speed", true, true, 10, 200},
    {"Fire period", true, true, 10, 200},
    {"Punch power", true, true, 5, 200},
    {"Punch angle", true, true, 0, 90},
    {"Punch damage", true, true, 0, 100},
    {"Jump height", true, true, 50, 200},
    {"Ball damage", true, true, 5, 100},
    {"Power of ball impact", true, true, 5, 200},
    {"Angle of ball impact", true, true, 0, 90},
    {"Time of ball", true, true, 0, 2500},
    {"Dig time", true, true, 0, 5000},
    {"Bomblets", true, true, 1, 8},
    {"Bomb damage", true, true, 5, 100},
    {"Bounce value", true, true, 0, 90},
}};

constexpr std::array<WeaponInput, kWeaponInputCount> kInputs = [] {
  std::array<WeaponInput, kWeaponInputCount> out{};
  std::size_t n = 0;
  std::uint8_t slider_row = 0;
  for (std::size_t w = 0; w < kWeaponWordCount; ++w) {
    const WordRow& row = kWords[w];
    if (!row.has_input) continue;
    const auto input = static_cast<std::uint16_t>(5001 + 5 * w);
    out[n++] = {row.slider,
                row.minimum,
                row.maximum,
                static_cast<std::uint16_t>(input - 1),
                input,
                row.slider ? slider_row++ : kUnidentifiedDisplayRow,
                static_cast<std::uint8_t>(w)};
  }
  return out;
}();

// The stores are written down the way the front end lays them out: per weapon row, a first GAME offset
// and a sequence of stores that each follow the previous one unless they name their own offset.
using Conv = FrontendStore::Conversion;

struct StoreLayout {
  std::int8_t word;  // -1 for a constant
  Conv conversion;
  std::uint16_t constant;
  std::int32_t at;  // -1: right after the previous store
};

constexpr StoreLayout W(std::int8_t word, std::int32_t at = -1) {
  return {word, Conv::Plain, 0, at};
}
constexpr StoreLayout W2(std::int8_t word, std::int32_t at = -1) {
  return {word, Conv::TwoBytes, 0, at};
}
constexpr StoreLayout E(std::int8_t word) {
  return {word, Conv::ClearFill, 0, -1};
}
constexpr StoreLayout C(std::uint16_t value) {
  return {-1, Conv::Constant, value, -1};
}

struct RowLayout {
  std::uint8_t row;
  std::uint16_t first;
  std::int16_t like;  // -1: own stores; otherwise the row whose stores repeat
  std::span<const StoreLayout> stores;
};

#define ZK_WITH_SHOTS                   \
  W(1), W(7), W(5), W(3), StoreLayout { \
    2, Conv::TenAsUnlimited, 0, -1      \
  }
#define ZK_NO_SHOTS                     \
  W(1), W(7), W(5), C(0), StoreLayout { \
    2, Conv::TenAsUnlimited, 0, -1      \
  }
constexpr StoreLayout kRow0[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), W(13)};
constexpr StoreLayout kRow1[] = {ZK_NO_SHOTS, W(8), W(9), W(10), W2(11), W2(12)};
constexpr StoreLayout kRow33[] = {ZK_WITH_SHOTS, W(8),         W(9),  W(10), W(13),
                                  W(15, 2756),   W2(16, 2758), W(17), W(18)};
constexpr StoreLayout kRow2[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), E(19), W(13)};
constexpr StoreLayout kRow3[] = {ZK_WITH_SHOTS, W(8),  W(9),         W(10), E(19),
                                 W(13),         W(15), W2(16, 2796), W(17), W(18)};
constexpr StoreLayout kRow6[] = {ZK_NO_SHOTS, W(8),  W(9),         W(10), E(19), W2(11, 2826),
                                 W2(12),      W(15), W2(16, 2832), W(17), W(18)};
constexpr StoreLayout kRow8[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), W(6), W(34)};
constexpr StoreLayout kRow12[] = {ZK_WITH_SHOTS, W(23), W(24), W(25), W(26)};
constexpr StoreLayout kRow13[] = {ZK_WITH_SHOTS, W(28), W(29), W(27), W2(30)};
constexpr StoreLayout kRow14[] = {ZK_WITH_SHOTS, W(23), W(24), W(25), W2(31), W(8)};
constexpr StoreLayout kRow25[] = {ZK_WITH_SHOTS, W(23), W(24), W(25)};
constexpr StoreLayout kRow15[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), E(19)};
constexpr StoreLayout kRow16[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), C(5)};
constexpr StoreLayout kRow18[] = {ZK_NO_SHOTS, W(33), W(9), W(10), W(32)};
constexpr StoreLayout kRow19[] = {ZK_NO_SHOTS, W(33), W(9), W(10), W(32), W2(11, 2972), W2(12)};
constexpr StoreLayout kRow20[] = {ZK_NO_SHOTS, W(33), W(9), W(10), W(32), W(20), W(22), W(21)};
constexpr StoreLayout kRow34[] = {ZK_WITH_SHOTS, W(23), W(24), W(25), W2(31)};
constexpr StoreLayout kRow22[] = {ZK_NO_SHOTS};
constexpr StoreLayout kRow24[] = {ZK_WITH_SHOTS, W(23), W(25)};
constexpr StoreLayout kRow27[] = {ZK_WITH_SHOTS};
constexpr StoreLayout kRow29[] = {ZK_WITH_SHOTS, W(13)};
constexpr StoreLayout kRow7[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), W(20), W(22), W(21)};
constexpr StoreLayout kRow17[] = {ZK_WITH_SHOTS, W(8),         W(9),  W(10), E(19),
                                  W(15, 3100),   W2(16, 3102), W(17), W(18)};
constexpr StoreLayout kRow31[] = {ZK_WITH_SHOTS, W(8), W(9), W(10)};
#undef ZK_WITH_SHOTS
#undef ZK_NO_SHOTS

constexpr RowLayout kRowLayouts[] = {
    {0, 2724, -1, kRow0},   {1, 2734, -1, kRow1},   {33, 2746, -1, kRow33}, {35, 2762, 1, {}},
    {2, 2774, -1, kRow2},   {3, 2784, -1, kRow3},   {4, 2800, 3, {}},       {6, 2816, -1, kRow6},
    {8, 2836, -1, kRow8},   {9, 2846, 8, {}},       {10, 2856, 8, {}},      {11, 2866, 8, {}},
    {12, 2876, -1, kRow12}, {13, 2886, -1, kRow13}, {14, 2896, -1, kRow14}, {25, 2908, -1, kRow25},
    {15, 2916, -1, kRow15}, {16, 2925, -1, kRow16}, {30, 2934, 15, {}},     {36, 2943, 15, {}},
    {18, 2952, -1, kRow18}, {19, 2962, -1, kRow19}, {20, 2976, -1, kRow20}, {21, 2988, 18, {}},
    {34, 2998, -1, kRow34}, {23, 3008, 34, {}},     {22, 3018, -1, kRow22}, {24, 3023, -1, kRow24},
    {27, 3030, -1, kRow27}, {28, 3035, 27, {}},     {29, 3040, -1, kRow29}, {26, 3046, 22, {}},
    {37, 3052, 33, {}},     {5, 3068, 2, {}},       {7, 3078, -1, kRow7},   {17, 3090, -1, kRow17},
    {31, 3106, -1, kRow31}, {32, 3114, 15, {}},
};

const RowLayout& row_layout_of(std::int16_t row) {
  for (const RowLayout& layout : kRowLayouts)
    if (layout.row == row) return layout;
  ::zk::base::crash("frontend word table row is described");
}

std::array<FrontendStore, kFrontendStoreCount> build_stores() {
  std::array<FrontendStore, kFrontendStoreCount> out{};
  std::size_t n = 0;
  for (const RowLayout& layout : kRowLayouts) {
    const RowLayout& source = layout.like < 0 ? layout : row_layout_of(layout.like);
    const std::int32_t shift = std::int32_t{layout.first} - std::int32_t{source.first};
    std::int32_t next = layout.first;
    for (const StoreLayout& s : source.stores) {
      const std::int32_t offset = s.at >= 0 ? s.at + shift : next;
      ZK_CHECK(n < out.size(), "frontend word table holds 363 stores");
      FrontendStore store;
      store.has_source = s.word >= 0;
      store.row = layout.row;
      store.word = static_cast<std::uint8_t>(s.word < 0 ? 0 : s.word);
      store.conversion = s.conversion;
      store.constant = s.constant;
      store.offset = static_cast<std::uint16_t>(offset);
      out[n++] = store;
      next = offset + (s.conversion == Conv::TwoBytes ? 2 : 1);
    }
  }
  ZK_CHECK(n == out.size(), "frontend word table holds 363 stores");
  return out;
}

const std::array<FrontendStore, kFrontendStoreCount> kStores = build_stores();

std::int32_t word_at(Bytes image, std::size_t row, std::size_t word) {
  return static_cast<std::int32_t>(read_u32_le(image, kWeaponRowsOffset + kWeaponRowBytes * row + 4 * word));
}

WeaponSchemeError scheme_error(SchemeBytesError inner) {
  WeaponSchemeError error;
  error.kind = WeaponSchemeError::Kind::Scheme;
  error.scheme = inner;
  return error;
}

WeaponSchemeError input_error(WeaponSchemeError::Kind kind, std::uint16_t input) {
  WeaponSchemeError error;
  error.kind = kind;
  error.input = input;
  return error;
}

WeaponSchemeError index_error(WeaponSchemeError::Kind kind, std::uint64_t index, std::uint64_t bound) {
  WeaponSchemeError error;
  error.kind = kind;
  error.index = index;
  error.bound = bound;
  return error;
}

std::expected<WeaponImage, std::string> checked_image(Bytes bytes) {
  auto view = check_weapon_scheme_image(bytes);
  if (!view) return std::unexpected(scheme_error(view.error()).message());
  WeaponImage image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return image;
}

void replace_working(WeaponSchemeDocument& document, const WeaponImage& image) {
  if (image == document.working) return;
  push_bounded_history(document.undo, document.working);
  document.working = image;
  document.redo.clear();
}

}  // namespace

std::expected<WeaponSchemeView, SchemeBytesError> check_weapon_scheme_image(Bytes bytes) {
  if (bytes.size() < kWeaponHeaderBytes)
    return std::unexpected(SchemeBytesError::truncated_read({0, kWeaponHeaderBytes, bytes.size()}));
  if (bytes.size() < kWeaponRowsOffset)
    return std::unexpected(SchemeBytesError::truncated_read(
        {kWeaponHeaderBytes, kWeaponSignatureBytes, bytes.size() - kWeaponHeaderBytes}));
  if (!std::equal(kWeaponSignature.begin(), kWeaponSignature.end(), bytes.begin() + kWeaponHeaderBytes))
    return std::unexpected(SchemeBytesError::wrong_signature());
  if (bytes.size() < kWeaponSchemeBytes)
    return std::unexpected(SchemeBytesError::truncated_read(
        {kWeaponRowsOffset, kWeaponSchemeBytes - kWeaponRowsOffset, bytes.size() - kWeaponRowsOffset}));
  if (bytes.size() > kWeaponSchemeBytes)
    return std::unexpected(SchemeBytesError::unsupported_length(bytes.size()));
  return WeaponSchemeView(bytes);
}

std::expected<WeaponScheme, SchemeBytesError> copy_weapon_scheme(Bytes bytes) {
  auto view = check_weapon_scheme_image(bytes);
  if (!view) return std::unexpected(view.error());
  WeaponScheme scheme;
  std::copy(bytes.begin(), bytes.end(), scheme.image_.begin());
  return scheme;
}

std::string WeaponSchemeError::debug_string() const {
  switch (kind) {
    case Kind::Scheme:
      return fmt::format("Scheme({})", scheme.debug_string());
    case Kind::RowOutOfRange:
      return fmt::format("RowOutOfRange {{ index: {}, bound: {} }}", index, bound);
    case Kind::WordOutOfRange:
      return fmt::format("WordOutOfRange {{ index: {}, bound: {} }}", index, bound);
    case Kind::UnknownControl:
      return fmt::format("UnknownControl({})", input);
    case Kind::NotSlider:
      return fmt::format("NotSlider({})", input);
    case Kind::InputOutOfRange:
      return fmt::format("InputOutOfRange {{ input: {}, value: {}, minimum: {}, maximum: {} }}", input, value,
                         minimum, maximum);
  }
  return {};
}

std::string WeaponSchemeError::message() const {
  switch (kind) {
    case Kind::Scheme:
      return fmt::format("invalid weapon scheme: {}", scheme.message());
    case Kind::RowOutOfRange:
      return fmt::format("weapon row index {} is outside 0..{}", index, bound);
    case Kind::WordOutOfRange:
      return fmt::format("weapon word index {} is outside 0..{}", index, bound);
    case Kind::UnknownControl:
      return fmt::format("unknown weapon editor input control {}", input);
    case Kind::NotSlider:
      return fmt::format("weapon editor input control {} is not a slider", input);
    case Kind::InputOutOfRange:
      return fmt::format("weapon editor input {} value {} is outside {}..={}", input, value, minimum,
                         maximum);
  }
  return {};
}

std::span<const WeaponInput, kWeaponInputCount> weapon_input_table() noexcept {
  return kInputs;
}

const WeaponInput* find_weapon_input(std::uint16_t input) noexcept {
  for (const WeaponInput& entry : kInputs)
    if (entry.input == input) return &entry;
  return nullptr;
}

const WeaponInput* weapon_input_for_word(std::size_t word) noexcept {
  for (const WeaponInput& entry : kInputs)
    if (entry.word == word) return &entry;
  return nullptr;
}

std::string_view weapon_word_label(std::size_t word) noexcept {
  return word < kWeaponWordCount ? kWords[word].label : std::string_view{};
}

std::string_view weapon_row_name(std::size_t row) noexcept {
  return row < kWeaponRowCount ? kRowNames[row] : std::string_view{};
}

Bytes weapon_row(Bytes image, std::size_t row) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes && row < kWeaponRowCount, "weapon row inside a checked image");
  return image.subspan(kWeaponRowsOffset + kWeaponRowBytes * row, kWeaponRowBytes);
}

std::int32_t weapon_word(Bytes image, std::size_t row, std::size_t word) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes && row < kWeaponRowCount && word < kWeaponWordCount,
           "weapon word inside a checked image");
  return word_at(image, row, word);
}

void set_weapon_word(std::span<std::uint8_t> image, std::size_t row, std::size_t word, std::int32_t value) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes && row < kWeaponRowCount && word < kWeaponWordCount,
           "weapon word inside a checked image");
  const std::size_t offset = kWeaponRowsOffset + kWeaponRowBytes * row + 4 * word;
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t b = 0; b < 4; ++b) image[offset + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

std::span<const FrontendStore, kFrontendStoreCount> frontend_store_table() noexcept {
  return kStores;
}

FrontendWordTable frontend_word_table(Bytes image) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes, "frontend word table needs a checked image");
  FrontendWordTable table{};
  for (std::size_t i = 0; i < kStores.size(); ++i) {
    const FrontendStore& store = kStores[i];
    if (!store.has_source) {
      table[i] = store.constant;
      continue;
    }
    const std::int32_t word = word_at(image, store.row, store.word);
    std::uint32_t value = static_cast<std::uint32_t>(word);
    if (store.conversion == Conv::TenAsUnlimited && word == 10) value = 255;
    if (store.conversion == Conv::ClearFill && value == 0xE0E0E0E0u) value = 0;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

std::array<std::uint8_t, kLastGameWeaponOffset - kFirstGameWeaponOffset + 1> frontend_game_bytes(
    const FrontendWordTable& table) {
  std::array<std::uint8_t, kLastGameWeaponOffset - kFirstGameWeaponOffset + 1> bytes{};
  for (std::size_t i = 0; i < kStores.size(); ++i) {
    const std::size_t at = kStores[i].offset - kFirstGameWeaponOffset;
    bytes[at] = static_cast<std::uint8_t>(table[i]);
    if (kStores[i].conversion == Conv::TwoBytes) bytes[at + 1] = static_cast<std::uint8_t>(table[i] >> 8);
  }
  return bytes;
}

std::expected<void, std::string> project_weapon_scheme(Bytes image) {
  const FrontendWordTable table = frontend_word_table(image);
  auto values = decode_game_weapon_values(table);
  if (!values)
    return std::unexpected(fmt::format(
        "Weapon setting at GAME{:#x} divides by zero; executable setting view unavailable", values.error()));
  return {};
}

WeaponInventory weapon_scheme_inventory(Bytes image, bool all_unlimited) {
  WeaponInventory counts{};
  if (all_unlimited) {
    counts.fill(kUnlimitedAmmunition);
    return counts;
  }
  counts[45] = kUnlimitedAmmunition;
  counts[46] = kUnlimitedAmmunition;
  for (std::size_t row = 0; row < kWeaponRowCount; ++row) {
    const std::int32_t stock = weapon_word(image, row, 0);
    counts[game_slot_of_frontend_slot(row)] =
        stock == 10 ? kUnlimitedAmmunition : static_cast<std::uint8_t>(static_cast<std::uint32_t>(stock));
  }
  return counts;
}

std::expected<std::unique_ptr<WeaponSchemeDocument>, WeaponSchemeError> open_weapon_scheme_document(
    Bytes bytes) {
  auto view = check_weapon_scheme_image(bytes);
  if (!view) return std::unexpected(scheme_error(view.error()));
  auto document = std::make_unique<WeaponSchemeDocument>();
  std::copy(bytes.begin(), bytes.end(), document->original.begin());
  document->working = document->original;
  return document;
}

std::expected<void, std::string> commit_weapon_draft(WeaponSchemeDocument& document,
                                                     const WeaponImage& draft) {
  if (project_weapon_scheme(document.working)) {
    if (auto projected = project_weapon_scheme(draft); !projected)
      return std::unexpected(fmt::format("{}; previous complete draft retained.", projected.error()));
  }
  replace_working(document, draft);
  return {};
}

std::expected<void, std::string> apply_weapon_word_edits(WeaponSchemeDocument& document,
                                                         std::span<const WeaponWordEdit> edits) {
  WeaponImage draft = document.working;
  for (const WeaponWordEdit& edit : edits) {
    if (edit.row >= kWeaponRowCount)
      return std::unexpected(
          index_error(WeaponSchemeError::Kind::RowOutOfRange, edit.row, kWeaponRowCount).message());
    if (edit.word >= kWeaponWordCount)
      return std::unexpected(
          index_error(WeaponSchemeError::Kind::WordOutOfRange, edit.word, kWeaponWordCount).message());
    const WeaponInput* input = weapon_input_for_word(static_cast<std::size_t>(edit.word));
    if (input != nullptr && input->slider && (edit.value < input->minimum || edit.value > input->maximum))
      return std::unexpected(fmt::format("Word {}: allowed input {} through {}; previous draft retained.",
                                         edit.word, input->minimum, input->maximum));
    set_weapon_word(draft, static_cast<std::size_t>(edit.row), static_cast<std::size_t>(edit.word),
                    edit.value);
  }
  return commit_weapon_draft(document, draft);
}

std::expected<void, std::string> set_weapon_editor_input(WeaponSchemeDocument& document, std::uint64_t row,
                                                         std::uint16_t input, std::int32_t value) {
  if (row >= kWeaponRowCount)
    return std::unexpected(
        index_error(WeaponSchemeError::Kind::RowOutOfRange, row, kWeaponRowCount).message());
  const WeaponInput* entry = find_weapon_input(input);
  if (entry == nullptr)
    return std::unexpected(input_error(WeaponSchemeError::Kind::UnknownControl, input).message());
  if (!entry->slider)
    return std::unexpected(input_error(WeaponSchemeError::Kind::NotSlider, input).message());
  if (value < entry->minimum || value > entry->maximum) {
    WeaponSchemeError error = input_error(WeaponSchemeError::Kind::InputOutOfRange, input);
    error.value = value;
    error.minimum = entry->minimum;
    error.maximum = entry->maximum;
    return std::unexpected(error.message());
  }
  WeaponImage draft = document.working;
  set_weapon_word(draft, static_cast<std::size_t>(row), entry->word, value);
  return commit_weapon_draft(document, draft);
}

std::expected<void, std::string> replace_weapon_draft(WeaponSchemeDocument& document, Bytes bytes) {
  auto image = checked_image(bytes);
  if (!image) return std::unexpected(std::move(image.error()));
  replace_working(document, *image);
  return {};
}

std::expected<void, std::string> load_weapon_draft(WeaponSchemeDocument& document, Bytes bytes) {
  auto image = checked_image(bytes);
  if (!image) return std::unexpected(std::move(image.error()));
  return commit_weapon_draft(document, *image);
}

void undo_weapon_edit(WeaponSchemeDocument& document) {
  if (document.undo.empty()) return;
  const WeaponImage taken = document.undo.back();
  document.undo.pop_back();
  push_bounded_history(document.redo, document.working);
  document.working = taken;
}

void redo_weapon_edit(WeaponSchemeDocument& document) {
  if (document.redo.empty()) return;
  const WeaponImage taken = document.redo.back();
  document.redo.pop_back();
  push_bounded_history(document.undo, document.working);
  document.working = taken;
}

void commit_weapon_document(WeaponSchemeDocument& document) {
  if (document.original != document.working) document.original = document.working;
  document.undo.clear();
  document.redo.clear();
}

std::expected<void, std::string> check_weapon_scheme_bytes(SchemeKind kind, Bytes bytes) {
  if (kind == SchemeKind::Options) {
    auto document = open_option_scheme_document(bytes);
    if (!document) return std::unexpected(std::move(document.error()));
    return {};
  }
  auto view = check_weapon_scheme_image(bytes);
  if (!view) return std::unexpected(scheme_error(view.error()).message());
  return {};
}

namespace {

std::expected<void, std::string> open_into(SchemeEditorDocuments& editor, SchemeKind kind, Bytes bytes) {
  if (kind == SchemeKind::Options) {
    auto document = open_option_scheme_document(bytes);
    if (!document) return std::unexpected(std::move(document.error()));
    editor.options = std::move(*document);
    return {};
  }
  auto document = open_weapon_scheme_document(bytes);
  if (!document) return std::unexpected(document.error().message());
  editor.weapons = std::move(*document);
  return {};
}

}  // namespace

std::expected<void, std::string> load_weapon_scheme_into_editor(SchemeEditorDocuments& editor,
                                                                SchemeKind kind, Bytes bytes) {
  if (kind == SchemeKind::Options && editor.options) return set_option_draft(*editor.options, bytes);
  if (kind == SchemeKind::Weapons && editor.weapons) return load_weapon_draft(*editor.weapons, bytes);
  return open_into(editor, kind, bytes);
}

std::expected<void, std::string> replace_weapon_scheme_in_editor(SchemeEditorDocuments& editor,
                                                                 SchemeKind kind, Bytes bytes) {
  if (kind == SchemeKind::Options && editor.options) return import_option_bytes(*editor.options, bytes);
  if (kind == SchemeKind::Weapons && editor.weapons) return replace_weapon_draft(*editor.weapons, bytes);
  return open_into(editor, kind, bytes);
}

std::optional<std::string> frontend_text(const FrontendStringTables& tables, std::uint16_t id) {
  const OriginalStringTable& table = (id == 3500 || !tables.imported) ? tables.base : *tables.imported;
  const auto found = table.find(id);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

std::string weapon_setting_value_text(const FrontendStringTables& tables, std::uint16_t input,
                                      std::int32_t value) {
  auto alone = [&](std::uint16_t id) { return frontend_text(tables, id); };
  if (input == 5001 && value == 10) {
    if (auto text = alone(4950)) return *text;
  }
  if (input == 5011 && value == 0) {
    if (auto text = alone(99)) return *text;
  }
  if (input == 5011 && value == 10) {
    if (auto text = alone(4951)) return *text;
  }
  if (input == 5041) {
    if (auto unit = alone(value == 1 ? 194 : 190)) return fmt::format("{} {}", value, *unit);
  }
  if (input == 5056 || input == 5061 || input == 5151 || input == 5156) {
    if (auto unit = alone(value == 1000 ? 192 : 188)) {
      const std::int64_t whole = std::int64_t{value};
      const std::int64_t magnitude = whole < 0 ? -whole : whole;
      return fmt::format("{}{}.{:03} {}", whole < 0 ? "-" : "", magnitude / 1000, magnitude % 1000, *unit);
    }
  }
  return fmt::format("{}", value);
}

std::vector<WeaponFieldRow> weapon_field_rows(const WeaponSchemeDocument& document, std::size_t row,
                                              std::span<const std::size_t> words,
                                              const FrontendStringTables& tables,
                                              const DialogTemplates* dialogs) {
  std::vector<WeaponFieldRow> rows;
  if (row >= kWeaponRowCount) return rows;
  const DialogTemplate* dialog = nullptr;
  if (dialogs != nullptr) {
    const auto found = dialogs->find(static_cast<std::uint16_t>(kWeaponDialogBase + row));
    if (found != dialogs->end()) dialog = &found->second;
  }
  for (const std::size_t word : words) {
    const WeaponInput* input = weapon_input_for_word(word);
    if (input == nullptr) continue;
    WeaponFieldRow out;
    out.label = frontend_text(tables, input->control).value_or(std::string(weapon_word_label(word)));
    out.value = word_at(document.working, row, word);
    out.input = input->input;
    if (input->slider) {
      out.presentation = WeaponFieldRow::Presentation::Slider;
      out.value_text = weapon_setting_value_text(tables, input->input, out.value);
    } else if ((out.value == 0 || out.value == 1) &&
               (dialogs == nullptr ||
                (dialog != nullptr && dialog->contains(input->input, kDialogCheckboxKind)))) {
      out.presentation = WeaponFieldRow::Presentation::Checkbox;
    } else {
      out.presentation = WeaponFieldRow::Presentation::Raw;
      out.value_text = fmt::format("{:#010x}", static_cast<std::uint32_t>(out.value));
    }
    rows.push_back(std::move(out));
  }
  return rows;
}

std::vector<WeaponInput> weapon_dialog_controls(const DialogTemplates& dialogs, std::size_t row) {
  const auto found = dialogs.find(static_cast<std::uint16_t>(kWeaponDialogBase + row));
  if (found == dialogs.end()) return {kInputs.begin(), kInputs.end()};
  std::vector<WeaponInput> out;
  for (const WeaponInput& input : kInputs)
    if (found->second.contains(input.control)) out.push_back(input);
  return out;
}

std::string team_size_summary(std::span<const std::uint8_t, 6> team_sizes) {
  std::optional<std::uint8_t> common;
  for (const std::uint8_t size : team_sizes) {
    if (size == 0) continue;
    if (common && *common != size) return "Mixed";
    common = size;
  }
  if (!common) return "\u2014";
  return fmt::format("{}", *common);
}

}  // namespace zk::formats
