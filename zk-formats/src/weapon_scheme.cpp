// Weapon scheme checks, the input table, the frontend word table, the document with its commit rule
// and the lobby's team size summary.
#include "zk/formats/weapon_scheme.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "game_layout.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/game_config.h"

namespace zk::formats {
namespace {

// The closing zero byte belongs to the signature, so the seven letters followed by any other byte
// are refused.
constexpr std::array<std::uint8_t, kWeaponSignatureBytes> kWeaponSignature = {'W', 'E', 'P', 'F',
                                                                              'I', 'L', 'E', 0};

// The position in this list is the weapon row number, the same one that selects a row in the
// scheme image and in the store layouts. Reordering the names would mislabel the rows.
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

// `has_input` decides whether the word gets a control in kInputs, and `slider` whether its limits
// count. A word with a control but no slider has 0 for both limits, which are not enforced.
struct WordRow {
  std::string_view label;
  bool slider;
  bool has_input;
  std::int32_t minimum;
  std::int32_t maximum;
};

// The position is the word number within a weapon row. It fixes the word's place in the image, its
// control numbers and the numbers used in the store layouts, so entries cannot be moved or
// inserted freely. Words 3, 4 and 14 have no label, and word 4 has no control either.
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

// Built at compile time from kWords. A kWeaponInputCount that is too small stops compilation,
// because the write would leave the array; one that is too large would leave a zeroed entry at the
// end.
constexpr std::array<WeaponInput, kWeaponInputCount> kInputs = [] {
  std::array<WeaponInput, kWeaponInputCount> out{};
  std::size_t n = 0;
  std::uint8_t slider_row = 0;
  for (std::size_t w = 0; w < kWeaponWordCount; ++w) {
    const WordRow& row = kWords[w];
    if (!row.has_input) continue;
    // Numbers follow the word and not the count of controls, so word 4 leaves a gap that is not
    // closed up. Word 0 gets 5001 with companion 5000, and word 5 gets 5026 with companion 5025.
    const auto input = static_cast<std::uint16_t>(5001 + 5 * w);
    // Display rows, unlike control numbers, run without gaps: the counter moves on for sliders
    // alone. Words 0, 1 and 2 take rows 0 to 2, word 3 takes none, and word 5 takes row 3.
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
using StoreConv = FrontendStore::Conversion;

// One store in the compact notation of the tables below. `constant` counts when `word` is -1, and
// `at` is a full GAME offset, not a distance from the start of the row.
struct StoreLayout {
  std::int8_t word;  // -1 for a constant
  StoreConv conversion;
  std::uint16_t constant;
  std::int32_t at;  // -1: right after the previous store

  // A store of this kind fills two bytes in frontend_game_bytes(), so its successor begins two
  // further on: in row 1 word 11 lies at 2742 and word 12 at 2744.
  [[nodiscard]] constexpr bool two_bytes() const noexcept { return conversion == StoreConv::TwoBytes; }
};

// Copies a word unchanged into the 16-bit table; its low byte is what ends up in the game bytes.
constexpr StoreLayout W(std::int8_t word, std::int32_t at = -1) {
  return {word, StoreConv::Plain, 0, at};
}
// For words whose range does not fit in a byte, such as a homing time of up to 8000.
constexpr StoreLayout W2(std::int8_t word, std::int32_t at = -1) {
  return {word, StoreConv::TwoBytes, 0, at};
}
// Like W(), except that an image word holding the fill pattern 0xE0E0E0E0 is stored as 0.
constexpr StoreLayout E(std::int8_t word) {
  return {word, StoreConv::ClearFill, 0, -1};
}
// Stores a fixed value whatever the image holds, so editing the weapon row cannot change this
// byte.
constexpr StoreLayout C(std::uint16_t value) {
  return {-1, StoreConv::Constant, value, -1};
}

// Every row opens with the same five stores, in the order words 1, 7, 5, 3, 2, which is not the
// order of the image. The two macros differ in the fourth store alone: word 3 here, a constant 0
// in ZK_NO_SHOTS. Word 2 turns a value of 10 into 255.
#define ZK_WITH_SHOTS                   \
  W(1), W(7), W(5), W(3), StoreLayout { \
    2, StoreConv::TenAsUnlimited, 0, -1 \
  }
#define ZK_NO_SHOTS                     \
  W(1), W(7), W(5), C(0), StoreLayout { \
    2, StoreConv::TenAsUnlimited, 0, -1 \
  }
constexpr StoreLayout kRow0[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), W(13)};
constexpr StoreLayout kRow1[] = {ZK_NO_SHOTS, W(8), W(9), W(10), W2(11), W2(12)};
// The explicit offsets leave a gap: word 13 falls on 2754, word 15 on 2756 and word 16 on 2758. As
// they are absolute, they have to move together with the row's first offset in kRowLayouts.
constexpr StoreLayout kRow33[] = {ZK_WITH_SHOTS, W(8),         W(9),  W(10), W(13),
                                  W(15, 2756),   W2(16, 2758), W(17), W(18)};
constexpr StoreLayout kRow2[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), E(19), W(13)};
// Word 15 falls on 2794, and the explicit 2796 skips one byte so that the two-byte store starts on
// an even offset. Without it, words 16, 17 and 18 would each land one byte too early.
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
// The last store holds a fixed 5 in the place where kRow15 has word 19, so the value of word 19 in
// this row has no effect on the table.
constexpr StoreLayout kRow16[] = {ZK_WITH_SHOTS, W(8), W(9), W(10), C(5)};
constexpr StoreLayout kRow18[] = {ZK_NO_SHOTS, W(33), W(9), W(10), W(32)};
// Word 32 falls on 2970, so the explicit 2972 again skips a byte ahead of the two-byte stores.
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

// Row, first offset, the row whose stores repeat ({} for its own stores), stores.
constexpr detail::GameLayoutRun<StoreLayout> kRowLayouts[] = {
    {0, 2724, {}, kRow0},   {1, 2734, {}, kRow1},   {33, 2746, {}, kRow33}, {35, 2762, 1, {}},
    {2, 2774, {}, kRow2},   {3, 2784, {}, kRow3},   {4, 2800, 3, {}},       {6, 2816, {}, kRow6},
    {8, 2836, {}, kRow8},   {9, 2846, 8, {}},       {10, 2856, 8, {}},      {11, 2866, 8, {}},
    {12, 2876, {}, kRow12}, {13, 2886, {}, kRow13}, {14, 2896, {}, kRow14}, {25, 2908, {}, kRow25},
    {15, 2916, {}, kRow15}, {16, 2925, {}, kRow16}, {30, 2934, 15, {}},     {36, 2943, 15, {}},
    {18, 2952, {}, kRow18}, {19, 2962, {}, kRow19}, {20, 2976, {}, kRow20}, {21, 2988, 18, {}},
    {34, 2998, {}, kRow34}, {23, 3008, 34, {}},     {22, 3018, {}, kRow22}, {24, 3023, {}, kRow24},
    {27, 3030, {}, kRow27}, {28, 3035, 27, {}},     {29, 3040, {}, kRow29}, {26, 3046, 22, {}},
    {37, 3052, 33, {}},     {5, 3068, 2, {}},       {7, 3078, {}, kRow7},   {17, 3090, {}, kRow17},
    {31, 3106, {}, kRow31}, {32, 3114, 15, {}},
};

// The position of a store here is also its position in a FrontendWordTable. Both loops that use
// the table depend on this pairing, so changing the order of kRowLayouts changes the meaning of
// each table entry.
const std::array<FrontendStore, kFrontendStoreCount> kStores =
    detail::expand_game_layout<kFrontendStoreCount, FrontendStore>(
        std::span<const detail::GameLayoutRun<StoreLayout>>(kRowLayouts),
        [](std::uint8_t row, const StoreLayout& s, std::uint16_t offset) {
          FrontendStore store;
          store.has_source = s.word >= 0;
          store.row = row;
          // A constant has no word, and -1 does not fit the unsigned field, so 0 is put there.
          // Readers must test `has_source` first, or they would take a constant for word 0, the
          // initial stock.
          store.word = static_cast<std::uint8_t>(s.word < 0 ? 0 : s.word);
          store.conversion = s.conversion;
          store.constant = s.constant;
          store.offset = offset;
          return store;
        });

// Does no checks of its own; callers have to make sure that the image is complete and both numbers
// are in range. The stored 32 bits are taken as signed, so FF FF FF FF reads as -1.
std::int32_t weapon_word_at(base::Bytes image, std::size_t row, std::size_t word) {
  return static_cast<std::int32_t>(
      base::read_u32_le(image, kWeaponRowsOffset + kWeaponRowBytes * row + 4 * word));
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

// Serves as a ZK_TRY_WITH converter for functions that report plain text. Going through
// WeaponSchemeError gives the text the same "invalid weapon scheme" opening as errors from opening
// a document.
base::TextError scheme_error_text(SchemeBytesError inner) {
  return base::TextError(scheme_error(inner).message());
}

// The check has to come before the copy: it pins the length, and std::copy writes as many bytes as
// it is given. Only the format is looked at, not whether the values divide by zero.
std::expected<WeaponImage, base::TextError> checked_image(base::Bytes bytes) {
  ZK_TRY_WITH(check_weapon_scheme_image(bytes), scheme_error_text);
  WeaponImage image;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return image;
}

// Changes to the working image from edits, loads and replacements all come through here, so that
// each makes one undo step.
void replace_working(WeaponSchemeDocument& document, const WeaponImage& image) {
  // An identical image is no edit: it adds no undo step and, just as important, leaves the redo
  // list alone.
  if (image == document.working) return;
  // The old image has to be saved before it is overwritten. Redo is cleared afterwards, since its
  // images continue from a state that the new edit has replaced.
  push_bounded_history(document.undo, document.working);
  document.working = image;
  document.redo.clear();
}

}  // namespace

// Accepts exactly one length. The signature is tested before the full length, so a short file of
// another kind is reported as a wrong signature and a cut-off scheme as truncated. The bytes in
// front of the signature are not examined. The returned view is built on the caller's bytes, while
// copy_weapon_scheme() makes a copy of its own.
std::expected<WeaponSchemeView, SchemeBytesError> check_weapon_scheme_image(base::Bytes bytes) {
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

std::expected<WeaponScheme, SchemeBytesError> copy_weapon_scheme(base::Bytes bytes) {
  ZK_TRY(check_weapon_scheme_image(bytes));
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

// The wording shows which bounds are included: row and word bounds are exclusive, so "0..38"
// allows 37 at most, while slider limits are written "1..=5" and allow 5 itself.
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

// Matches the input number itself and not its companion one below: 5001 finds word 0, but 5000
// finds nothing. Returns null for an unknown number. The result points into the static table, so
// it stays valid and must not be freed.
const WeaponInput* find_weapon_input(std::uint16_t input) noexcept {
  for (const WeaponInput& entry : kInputs)
    if (entry.input == input) return &entry;
  return nullptr;
}

// Null means that the word has no control, as for word 4, or that the number is out of range.
const WeaponInput* weapon_input_for_word(std::size_t word) noexcept {
  for (const WeaponInput& entry : kInputs)
    if (entry.word == word) return &entry;
  return nullptr;
}

// An empty result can mean a word without a label as well as a number out of range.
std::string_view weapon_word_label(std::size_t word) noexcept {
  return word < kWeaponWordCount ? kWords[word].label : std::string_view{};
}

std::string_view weapon_row_name(std::size_t row) noexcept {
  return row < kWeaponRowCount ? kRowNames[row] : std::string_view{};
}

// A wrong size or row number counts as a mistake by the caller and is caught by ZK_CHECK, whereas
// weapon_row_name() answers with an empty name. The result is a view into `image`.
base::Bytes weapon_row(base::Bytes image, std::size_t row) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes && row < kWeaponRowCount, "weapon row inside a checked image");
  return image.subspan(kWeaponRowsOffset + kWeaponRowBytes * row, kWeaponRowBytes);
}

std::int32_t weapon_word(base::Bytes image, std::size_t row, std::size_t word) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes && row < kWeaponRowCount && word < kWeaponWordCount,
           "weapon word inside a checked image");
  return weapon_word_at(image, row, word);
}

// Checks the place but not the value: any 32-bit number is written, negative ones in two's
// complement. Slider limits are the business of apply_weapon_word_edits() and
// set_weapon_editor_input().
void set_weapon_word(std::span<std::uint8_t> image, std::size_t row, std::size_t word, std::int32_t value) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes && row < kWeaponRowCount && word < kWeaponWordCount,
           "weapon word inside a checked image");
  base::put_u32_le(image, kWeaponRowsOffset + kWeaponRowBytes * row + 4 * word,
                   static_cast<std::uint32_t>(value));
}

std::span<const FrontendStore, kFrontendStoreCount> frontend_store_table() noexcept {
  return kStores;
}

// Runs through the stores in table order, taking each value from the image or from the constant.
// Words are cut to 16 bits at the end, after the special values have been tested.
FrontendWordTable frontend_word_table(base::Bytes image) {
  ZK_CHECK(image.size() == kWeaponSchemeBytes, "frontend word table needs a checked image");
  FrontendWordTable table{};
  for (std::size_t i = 0; i < kStores.size(); ++i) {
    const FrontendStore& store = kStores[i];
    if (!store.has_source) {
      table[i] = store.constant;
      continue;
    }
    const std::int32_t word = weapon_word_at(image, store.row, store.word);
    std::uint32_t value = static_cast<std::uint32_t>(word);
    // The whole 32-bit word is compared, so 65546 does not count as unlimited although its low 16
    // bits are 10.
    if (store.conversion == StoreConv::TenAsUnlimited && word == 10) value = 255;
    // This must also happen before the cut to 16 bits; afterwards the fill pattern would have
    // become 0xE0E0 and no longer match.
    if (store.conversion == StoreConv::ClearFill && value == 0xE0E0E0E0u) value = 0;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

// Lays the table out as the game's bytes, starting at kFirstGameWeaponOffset. Bytes that no store
// covers, such as 2795, stay 0. One-byte stores keep the low byte, so a table value of 300 becomes
// 44, while two-byte stores put the low byte first: 8000 becomes 40 1F in hex.
std::array<std::uint8_t, kLastGameWeaponOffset - kFirstGameWeaponOffset + 1> frontend_game_bytes(
    const FrontendWordTable& table) {
  std::array<std::uint8_t, kLastGameWeaponOffset - kFirstGameWeaponOffset + 1> bytes{};
  for (std::size_t i = 0; i < kStores.size(); ++i) {
    const std::size_t at = kStores[i].offset - kFirstGameWeaponOffset;
    if (kStores[i].conversion == StoreConv::TwoBytes)
      base::put_u16_le(bytes, at, table[i]);
    else
      bytes[at] = static_cast<std::uint8_t>(table[i]);
  }
  return bytes;
}

// A trial run: the decoded values are dropped, and what counts is whether decoding succeeds. It
// fails when a setting would make the game's sums divide by zero, and the text names the GAME
// offset in hex. The image must have the full size.
std::expected<void, base::TextError> project_weapon_scheme(base::Bytes image) {
  const FrontendWordTable table = frontend_word_table(image);
  auto values = decode_game_weapon_values(table);
  if (!values)
    return std::unexpected(base::TextError(fmt::format(
        "Weapon setting at GAME{:#x} divides by zero; executable setting view unavailable", values.error())));
  return {};
}

// With `all_unlimited` the image is not read at all. Otherwise word 0 of each row gives the stock,
// and game slots 45 and 46 are set to unlimited without looking at the scheme.
WeaponInventory weapon_scheme_inventory(base::Bytes image, bool all_unlimited) {
  WeaponInventory counts{};
  if (all_unlimited) {
    counts.fill(kUnlimitedAmmunition);
    return counts;
  }
  counts[45] = kUnlimitedAmmunition;
  counts[46] = kUnlimitedAmmunition;
  for (std::size_t row = 0; row < kWeaponRowCount; ++row) {
    // The stock is in front-end row order and has to be moved to the game's slot order. Ten stands
    // for unlimited; other values keep their low byte, so a stock of 266 from a file would give 10
    // pieces, not unlimited ammunition.
    const std::int32_t stock = weapon_word(image, row, 0);
    counts[game_slot_of_frontend_slot(row)] =
        stock == 10 ? kUnlimitedAmmunition : static_cast<std::uint8_t>(static_cast<std::uint32_t>(stock));
  }
  return counts;
}

// Checks the format alone, so a scheme that fails project_weapon_scheme() can still be opened and
// then corrected. The saved and working images start out equal.
std::expected<std::unique_ptr<WeaponSchemeDocument>, WeaponSchemeError> open_weapon_scheme_document(
    base::Bytes bytes) {
  ZK_TRY_WITH(check_weapon_scheme_image(bytes), scheme_error);
  auto document = std::make_unique<WeaponSchemeDocument>();
  std::copy(bytes.begin(), bytes.end(), document->original.begin());
  document->working = document->original;
  return document;
}

// A draft that cannot be projected is refused only while the current image can be. If the current
// image already fails, every draft is let through; otherwise a scheme with two bad settings could
// not be repaired one edit at a time.
std::expected<void, base::TextError> commit_weapon_draft(WeaponSchemeDocument& document,
                                                         const WeaponImage& draft) {
  if (project_weapon_scheme(document.working)) {
    if (auto projected = project_weapon_scheme(draft); !projected)
      return std::unexpected(
          base::TextError(fmt::format("{}; previous complete draft retained.", projected.error().message())));
  }
  replace_working(document, draft);
  return {};
}

// All edits go into a copy, so either the whole list takes effect or none of it, and it makes a
// single undo step. When two edits name the same word the later one wins. Only the finished draft
// is projected, so a passing bad state between two edits does no harm.
std::expected<void, base::TextError> apply_weapon_word_edits(WeaponSchemeDocument& document,
                                                             std::span<const WeaponWordEdit> edits) {
  WeaponImage draft = document.working;
  for (const WeaponWordEdit& edit : edits) {
    if (edit.row >= kWeaponRowCount)
      return std::unexpected(base::TextError(
          index_error(WeaponSchemeError::Kind::RowOutOfRange, edit.row, kWeaponRowCount).message()));
    if (edit.word >= kWeaponWordCount)
      return std::unexpected(base::TextError(
          index_error(WeaponSchemeError::Kind::WordOutOfRange, edit.word, kWeaponWordCount).message()));
    const WeaponInput* input = weapon_input_for_word(static_cast<std::size_t>(edit.word));
    // Limits apply to sliders alone. Words 3, 4 and 14 take any value on this path, whereas
    // set_weapon_editor_input() refuses them, as it requires a slider control.
    if (input != nullptr && input->slider && (edit.value < input->minimum || edit.value > input->maximum))
      return std::unexpected(
          base::TextError(fmt::format("Word {}: allowed input {} through {}; previous draft retained.",
                                      edit.word, input->minimum, input->maximum)));
    set_weapon_word(draft, static_cast<std::size_t>(edit.row), static_cast<std::size_t>(edit.word),
                    edit.value);
  }
  return commit_weapon_draft(document, draft);
}

// The path for one control of the editor: it finds the word from the control number, then follows
// the same draft and commit steps as a list of edits. Nothing in the document changes unless every
// test passes.
std::expected<void, base::TextError> set_weapon_editor_input(WeaponSchemeDocument& document,
                                                             std::uint64_t row, std::uint16_t input,
                                                             std::int32_t value) {
  if (row >= kWeaponRowCount)
    return std::unexpected(
        base::TextError(index_error(WeaponSchemeError::Kind::RowOutOfRange, row, kWeaponRowCount).message()));
  const WeaponInput* entry = find_weapon_input(input);
  if (entry == nullptr)
    return std::unexpected(
        base::TextError(input_error(WeaponSchemeError::Kind::UnknownControl, input).message()));
  if (!entry->slider)
    return std::unexpected(base::TextError(input_error(WeaponSchemeError::Kind::NotSlider, input).message()));
  // Both limits are allowed values. Control 5026 belongs to word 5 with limits 1 and 5, so 0 and 6
  // are refused.
  if (value < entry->minimum || value > entry->maximum) {
    WeaponSchemeError error = input_error(WeaponSchemeError::Kind::InputOutOfRange, input);
    error.value = value;
    error.minimum = entry->minimum;
    error.maximum = entry->maximum;
    return std::unexpected(base::TextError(error.message()));
  }
  WeaponImage draft = document.working;
  set_weapon_word(draft, static_cast<std::size_t>(row), entry->word, value);
  return commit_weapon_draft(document, draft);
}

// Skips the projection test, so this can put a scheme that divides by zero into the document;
// load_weapon_draft() applies that test. Both check the format and can be undone.
std::expected<void, base::TextError> replace_weapon_draft(WeaponSchemeDocument& document, base::Bytes bytes) {
  replace_working(document, ZK_TRY(checked_image(bytes)));
  return {};
}

std::expected<void, base::TextError> load_weapon_draft(WeaponSchemeDocument& document, base::Bytes bytes) {
  return commit_weapon_draft(document, ZK_TRY(checked_image(bytes)));
}

// Does not go through replace_working(), which would clear the redo list that this step has to
// fill. No projection test is made, so the earlier image comes back even if it would fail.
void undo_weapon_edit(WeaponSchemeDocument& document) {
  if (document.undo.empty()) return;
  // A copy is needed, because back() refers to an element that pop_back() destroys.
  const WeaponImage taken = document.undo.back();
  document.undo.pop_back();
  push_bounded_history(document.redo, document.working);
  document.working = taken;
}

// The mirror image of undo_weapon_edit(): the current image goes to the undo list, so the two can
// be used in turn without losing either state.
void redo_weapon_edit(WeaponSchemeDocument& document) {
  if (document.redo.empty()) return;
  const WeaponImage taken = document.redo.back();
  document.redo.pop_back();
  push_bounded_history(document.undo, document.working);
  document.working = taken;
}

// Makes the working image the new saved state and ends the history, even when nothing differed.
// Edits from before this call can no longer be undone.
void commit_weapon_document(WeaponSchemeDocument& document) {
  if (document.original != document.working) document.original = document.working;
  document.undo.clear();
  document.redo.clear();
}

// A size of 0 is skipped, so {4, 0, 4, 0, 0, 0} gives "4". Two different sizes other than 0 give
// "Mixed" at once, as with {4, 3, 0, 0, 0, 0}.
std::string team_size_summary(std::span<const std::uint8_t, 6> team_sizes) {
  std::optional<std::uint8_t> common;
  for (const std::uint8_t size : team_sizes) {
    if (size == 0) continue;
    if (common && *common != size) return "Mixed";
    common = size;
  }
  // Reached without a value when all six sizes are 0; the result is then a dash rather than a
  // number.
  if (!common) return "\u2014";
  return fmt::format("{}", *common);
}

}  // namespace zk::formats
