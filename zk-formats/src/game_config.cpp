// GAME block checks, the weapon slot table and the GAME weapon view with its decoding.
#include "zk/formats/game_config.h"

#include <algorithm>

#include <fmt/format.h>

#include "game_layout.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"

namespace zk::formats {
namespace {

// Marks a slot that has no frontend weapon row. Real rows run from 0 to 37, so 0xFF can't collide
// with one, and kSlots turns it into an empty optional so that callers don't see the marker.
constexpr std::uint8_t kNoRow = 0xFF;

// One weapon slot; its index in kSlotRows is the slot number. weapon_class, variant and parameter
// are the defaults that game_weapon_setting starts from, before decoded GAME bytes replace them.
struct SlotRow {
  std::string_view short_name;
  // The text that first_stocked_weapon_item compares with item names, so changing it changes which
  // items match.
  std::string_view full_name;
  // The text that game_weapon_name_for_frontend_slot returns. It can differ from short_name, as
  // with "Homing Strike" and "Homing Air Strike".
  std::int32_t weapon_class;
  std::int32_t variant;
  std::int32_t parameter;
  // Frontend weapon row, or kNoRow. It must agree with kSlotOfRow, which holds the same pairing in
  // the other direction.
  std::uint8_t row;
};

// Position matters: inserting or moving a line renumbers the slots after it and breaks kSlotOfRow,
// kSlotLayouts and the packed codes of lookup_weapon_word. Slot 0 is an empty placeholder that
// keeps "Bazooka" at index 1.
constexpr std::array<SlotRow, kGameWeaponSlotCount> kSlotRows = {{
    {"", "", 0, 0, 0, kNoRow},
    {"Bazooka", "Bazooka", 1, 3, 2, 0},
    {"Homing Missile", "Homing Missile", 1, 7, 2, 1},
    {"Mortar", "Mortar", 1, 3, 2, 33},
    {"Homing Pigeon", "Homing Pigeon", 1, 7, 2, 35},
    {"Grenade", "Grenade", 1, 2, 2, 2},
    {"Cluster Bomb", "Cluster Bomb", 1, 2, 2, 3},
    {"Banana Bomb", "Banana Bomb", 1, 2, 2, 4},
    {"Homing Cluster", "Homing Cluster Bomb", 1, 2, 2, 6},
    {"Shotgun", "Shotgun", 1, 5, 1, 8},
    {"Handgun", "Handgun", 1, 6, 1, 9},
    {"Uzi", "Uzi", 1, 1, 1, 10},
    {"Minigun", "Minigun", 1, 4, 1, 11},
    {"Fire Punch", "Fire Punch", 4, 1, 30, 12},
    {"Zorudi Vado", "Zorudi Vado", 4, 3, 66, 13},
    {"Kamikaze", "Kamikaze", 4, 4, 500, 14},
    {"Prod", "Prod", 4, 8, 0, 25},
    {"Dynamite", "Dynamite", 2, 0, 2, 15},
    {"Mine", "Mine", 2, 0, 1, 16},
    {"Sheep", "Sheep", 2, 0, 2, 30},
    {"Super Sheep", "Super Sheep", 2, 0, 2, 36},
    {"Air Strike", "Air Strike", 3, 0, 500, 18},
    {"Homing Strike", "Homing Air Strike", 3, 0, 499, 19},
    {"Napalm Strike", "Napalm Strike", 3, 70, 501, 20},
    {"Mail Strike", "Mail Strike", 3, 200, 502, 21},
    {"Blow Torch", "Blow Torch", 4, 11, 15, 34},
    {"Pneumatic Drill", "Pneumatic Drill", 4, 7, 15, 23},
    {"Girder", "Girder", 4, 16, 0, 22},
    {"Baseball Bat", "Baseball Bat", 4, 2, 30, 24},
    {"Zedid Uziv", "Zedid Uziv", 4, 5, 0, 27},
    {"Bungee", "Bungee", 4, 6, 0, 28},
    {"Parachute", "Parachute", 4, 12, 0, 29},
    {"Teleport", "Teleport", 4, 10, 0, 26},
    {"Dudiv Adered", "Dudiv Adered Bomb", 1, 2, 2, 37},
    {"Holy Grenade", "Vare Vade-Zerorid", 1, 2, 2, 5},
    {"Salvation Army", "Salvation Army", 2, 0, 2, kNoRow},
    {"MB Bomb", "MB Bomb", 3, 260, 0, kNoRow},
    {"Petrol Bomb", "Petrol Bomb", 1, 2, 2, 7},
    {"Ming Vase", "Priceless Ming Vase", 2, 0, 2, 17},
    {"Sheep Strike", "Confused Sheep Strike", 3, 0, 508, kNoRow},
    {"Carpet Bomb", "Tobble's Carpet Bomb", 3, 0, 510, kNoRow},
    {"Mad Cow", "Mad Cow", 2, 1, 2, 31},
    {"Old Woman", "Old Woman", 2, 0, 2, 32},
    {"Cloned Sheep", "Cloned Sheep", 2, 1, 2, kNoRow},
    {"Donkey", "Concrete Donkey", 3, 0, 0, kNoRow},
    {"Skip Go", "Skip Go", 4, 14, 0, kNoRow},
    {"Surrender", "Surrender", 4, 13, 0, kNoRow},
    {"Nuclear Bomb", "Nuclear Bomb", 4, 15, 64, kNoRow},
    {"Magic Bullet", "Quenny's Magic Bullet", 1, 7, 2, kNoRow},
}};

// Inverse of the row column in kSlotRows: row 33 holds slot 3 here, and slot 3 ("Mortar") names
// row 33 there. The eleven slots marked kNoRow don't appear. Change both tables together, because
// the lookups by row trust this one without comparing it with the other.
constexpr std::array<std::uint8_t, kWeaponRowCount> kSlotOfRow = {
    1,  2,  5,  6,  7,  34, 8,  37, 9,  10, 11, 12, 13, 14, 15, 17, 18, 38, 21,
    22, 23, 24, 27, 26, 28, 16, 32, 29, 30, 31, 19, 41, 42, 3,  25, 4,  20, 33};

// Public form of kSlotRows, built once with the same indexing.
const std::array<GameWeaponSlot, kGameWeaponSlotCount> kSlots = [] {
  std::array<GameWeaponSlot, kGameWeaponSlotCount> out{};
  for (std::size_t i = 0; i < kGameWeaponSlotCount; ++i) {
    const SlotRow& r = kSlotRows[i];
    out[i] = {r.short_name, r.full_name, r.weapon_class,
              r.variant,    r.parameter, r.row == kNoRow ? std::nullopt : std::optional<std::uint8_t>(r.row)};
  }
  return out;
}();

// The view is written down the way the front end lays the bytes out: per slot, a first offset and a
// sequence of entries that each follow the previous one unless they name their own offset.
using EntryConv = GameWeaponEntry::Conversion;

// One entry of a slot's byte run. Exactly one of special and field is non-zero, depending on
// whether S or F built it, and lookup_weapon_word relies on that to tell the two kinds apart.
struct EntryLayout {
  std::uint8_t special;
  std::uint16_t field;
  EntryConv conversion;
  // An explicit offset is written for the slot that owns the entries. When another slot repeats
  // them, the expander moves it by the distance between the two first offsets, so 2758 in slot 3
  // becomes 3064 for slot 33 (3052 - 2746 = 306).
  std::int32_t at;  // -1: right after the previous entry

  // Tells the expander how far to advance. A new conversion that reads two bytes must be counted
  // here too, or the entries after it land one byte early.
  [[nodiscard]] constexpr bool two_bytes() const noexcept { return conversion == EntryConv::TwoBytes; }
};

// Builds an entry identified by its special number, read as a single unscaled byte. Pass a
// non-zero n, since zero means "look at field instead".
constexpr EntryLayout S(std::uint8_t n) {
  return {n, 0, EntryConv::Plain, -1};
}
// Builds an entry identified by its field code. To give an offset, the conversion has to be
// spelled out as well, hence the explicit Plain in some runs.
constexpr EntryLayout F(std::uint16_t code, EntryConv conversion = EntryConv::Plain, std::int32_t at = -1) {
  return {0, code, conversion, at};
}

// The five single-byte entries that open each run. For slot 1 they cover 2724 to 2728, so its
// F(136) lands on 2729. Adding an entry here shifts the implicit offsets of all slots at once.
#define ZK_PREFIX S(1), S(2), S(3), F(72), F(88, EntryConv::SignedThousands)
constexpr EntryLayout kSlot1[] = {ZK_PREFIX, F(136), F(132), F(128), F(176)};
// Also serves slot 4. The two-byte fields fall on 2742 and 2744 for slot 2, and on 2770 and 2772
// for slot 4.
constexpr EntryLayout kSlot2[] = {
    ZK_PREFIX, F(136), F(132), F(128), F(252, EntryConv::TwoBytes), F(256, EntryConv::TwoBytes)};
// The byte after F(176) is 2755, so the explicit 2756 leaves one byte undescribed, and 2758 leaves
// another at 2757. Slot 33 repeats the run with the same gaps.
constexpr EntryLayout kSlot3[] = {ZK_PREFIX,
                                  F(136),
                                  F(132),
                                  F(128),
                                  F(176),
                                  F(284, EntryConv::Plain, 2756),
                                  F(288, EntryConv::TwoBytes, 2758),
                                  F(300),
                                  F(316)};
constexpr EntryLayout kSlot5[] = {ZK_PREFIX, F(136), F(132), F(128), F(192, EntryConv::UnsignedThousands),
                                  F(176)};
// F(284) sits at 2794 and the two-byte F(288) at 2796. Without its explicit offset it would be
// read from 2795 and take the wrong pair of bytes. Slot 7 starts 16 bytes later and reads it at
// 2812.
constexpr EntryLayout kSlot6[] = {ZK_PREFIX,
                                  F(136),
                                  F(132),
                                  F(128),
                                  F(192, EntryConv::UnsignedThousands),
                                  F(176),
                                  F(284),
                                  F(288, EntryConv::TwoBytes, 2796),
                                  F(300),
                                  F(316)};
// The entries are not in offset order: 284 to 316 occupy 2830 to 2835, then 432 steps back to 2826
// and 436 follows at 2828. Decoded values keep this written order, so sorting the entries would
// change their indexes.
constexpr EntryLayout kSlot8[] = {ZK_PREFIX,
                                  F(136),
                                  F(132),
                                  F(128),
                                  F(192, EntryConv::UnsignedThousands),
                                  F(284, EntryConv::Plain, 2830),
                                  F(288, EntryConv::TwoBytes, 2832),
                                  F(300),
                                  F(316),
                                  F(432, EntryConv::TwoBytes, 2826),
                                  F(436, EntryConv::TwoBytes)};
constexpr EntryLayout kSlot9[] = {ZK_PREFIX, F(144), F(140), F(136), F(112), F(120)};
constexpr EntryLayout kSlot13[] = {ZK_PREFIX, F(116), F(112), F(108), F(120)};
constexpr EntryLayout kSlot14[] = {ZK_PREFIX, F(128), F(124), F(120), F(132, EntryConv::TwoBytes)};
// Field 108 takes two bytes here, at 2904. Slot 15's default parameter of 500 would not fit in
// one.
constexpr EntryLayout kSlot15[] = {ZK_PREFIX, F(124), F(128), F(120), F(108, EntryConv::TwoBytes), F(112)};
constexpr EntryLayout kSlot16[] = {ZK_PREFIX, F(112), F(116), F(108)};
constexpr EntryLayout kSlot17[] = {ZK_PREFIX, F(136), F(132), F(128), F(192, EntryConv::UnsignedThousands)};
// F(116) is listed first but lies last, at 2933. F(136) therefore needs its own offset to return
// to 2930, the byte right after the prefix.
constexpr EntryLayout kSlot18[] = {ZK_PREFIX, F(116, EntryConv::UnsignedThousands, 2933),
                                   F(136, EntryConv::Plain, 2930), F(132), F(128)};
constexpr EntryLayout kSlot21[] = {ZK_PREFIX, F(152), F(148), F(144), F(112)};
constexpr EntryLayout kSlot22[] = {ZK_PREFIX,
                                   F(152),
                                   F(148),
                                   F(144),
                                   F(112),
                                   F(268, EntryConv::TwoBytes, 2972),
                                   F(272, EntryConv::TwoBytes)};
// F(308) reads byte 2986 in steps of 50, and F(304) divides 10000 by byte 2987, so that byte must
// not be zero for decoding to succeed.
constexpr EntryLayout kSlot23[] = {ZK_PREFIX,
                                   F(152),
                                   F(148),
                                   F(144),
                                   F(112),
                                   F(300),
                                   F(308, EntryConv::Fifties),
                                   F(304, EntryConv::TenThousandOver)};
constexpr EntryLayout kSlot25[] = {ZK_PREFIX, F(112), F(116), F(108), F(120, EntryConv::TwoBytes)};
constexpr EntryLayout kSlot27[] = {ZK_PREFIX};
constexpr EntryLayout kSlot28[] = {ZK_PREFIX, F(112), F(108)};
constexpr EntryLayout kSlot31[] = {ZK_PREFIX, F(108)};
// Field 288 is a divisor byte here, at 3088, while slots 3, 6 and 8 read the same code as a plain
// two-byte number. A field code has no fixed conversion across slots.
constexpr EntryLayout kSlot37[] = {ZK_PREFIX,
                                   F(136),
                                   F(132),
                                   F(128),
                                   F(284),
                                   F(292, EntryConv::Fifties),
                                   F(288, EntryConv::TenThousandOver)};
constexpr EntryLayout kSlot41[] = {ZK_PREFIX, F(136), F(132), F(128)};
#undef ZK_PREFIX

// Slot, first offset, the slot whose entries repeat ({} for its own entries), entries.
constexpr detail::GameLayoutRun<EntryLayout> kSlotLayouts[] = {
    {1, 2724, {}, kSlot1},   {2, 2734, {}, kSlot2},   {3, 2746, {}, kSlot3},   {4, 2762, 2, {}},
    {5, 2774, {}, kSlot5},   {6, 2784, {}, kSlot6},   {7, 2800, 6, {}},        {8, 2816, {}, kSlot8},
    {9, 2836, {}, kSlot9},   {10, 2846, 9, {}},       {11, 2856, 9, {}},       {12, 2866, 9, {}},
    {13, 2876, {}, kSlot13}, {14, 2886, {}, kSlot14}, {15, 2896, {}, kSlot15}, {16, 2908, {}, kSlot16},
    {17, 2916, {}, kSlot17}, {18, 2925, {}, kSlot18}, {19, 2934, 17, {}},      {20, 2943, 17, {}},
    {21, 2952, {}, kSlot21}, {22, 2962, {}, kSlot22}, {23, 2976, {}, kSlot23}, {24, 2988, 21, {}},
    {25, 2998, {}, kSlot25}, {26, 3008, 25, {}},      {27, 3018, {}, kSlot27}, {28, 3023, {}, kSlot28},
    {29, 3030, 27, {}},      {30, 3035, 27, {}},      {31, 3040, {}, kSlot31}, {32, 3046, 27, {}},
    {33, 3052, 3, {}},       {34, 3068, 5, {}},       {37, 3078, {}, kSlot37}, {38, 3090, 17, {}},
    {41, 3106, {}, kSlot41}, {42, 3114, 17, {}},
};

// Flat list in run order, then entry order; values[i] belongs to kView[i] throughout this code.
// The expansion happens when this variable is initialised, so a total other than
// kGameWeaponEntryCount crashes at run time instead of failing to compile. Shared runs count once
// per user: one more entry in kSlot17 adds five, for slots 17, 19, 20, 38 and 42.
const std::array<GameWeaponEntry, kGameWeaponEntryCount> kView =
    detail::expand_game_layout<kGameWeaponEntryCount, GameWeaponEntry>(
        std::span<const detail::GameLayoutRun<EntryLayout>>(kSlotLayouts),
        [](std::uint8_t slot, const EntryLayout& e, std::uint16_t offset) {
          // Stores the slot being expanded, not the one whose entries are repeated, so slot 10
          // gets its own entries although it borrows the run of slot 9.
          return GameWeaponEntry{slot, e.special, e.field, offset, e.conversion};
        });

// For the kinds that carry at most one number. WrongSignature leaves it at 0, and debug_string
// doesn't print it.
GameConfigError make_error(GameConfigError::Kind kind, std::uint64_t value = 0) {
  GameConfigError error;
  error.kind = kind;
  error.value = value;
  return error;
}

// Truncation carries a whole record instead of a number: the offset of the read, the bytes needed
// and the bytes present there.
GameConfigError game_truncated_error(base::Truncated record) {
  GameConfigError error;
  error.kind = GameConfigError::Kind::Truncated;
  error.truncated = record;
  return error;
}

}  // namespace

std::string GameConfigError::debug_string() const {
  // There is no default label, so compilers that warn about unhandled enumerators can point here
  // when a kind is added.
  switch (kind) {
    case Kind::Truncated:
      return fmt::format("Truncated({})", truncated.debug_string());
    case Kind::WrongSignature:
      return "WrongSignature";
    case Kind::UnsupportedLength:
      return fmt::format("UnsupportedLength({})", value);
    case Kind::UnsupportedLayout:
      return fmt::format("UnsupportedLayout({})", value);
    case Kind::TrailingBytes:
      return fmt::format("TrailingBytes({})", value);
  }
  // Reached only when kind holds a value outside the cases above.
  return {};
}

std::string GameConfigError::message() const {
  return fmt::format("invalid or unsupported GAME configuration: {}", debug_string());
}

// Takes one block off the front and returns it with the bytes that follow. The header is checked
// field by field before the full size, so a short input with a wrong signature, length or version
// reports that cause, not Truncated.
std::expected<std::pair<GameConfigView, base::Bytes>, GameConfigError> parse_game_configuration(
    base::Bytes bytes) {
  if (bytes.size() < 4) return std::unexpected(game_truncated_error({0, 4, bytes.size()}));
  if (!(bytes[0] == 'G' && bytes[1] == 'A' && bytes[2] == 'M' && bytes[3] == 'E'))
    return std::unexpected(make_error(GameConfigError::Kind::WrongSignature));
  // The subtraction can't wrap, because at least 4 bytes are known to be present. The same holds
  // for the next header word: 10 bytes of input give {8, 4, 2}.
  if (bytes.size() < 8) return std::unexpected(game_truncated_error({4, 4, bytes.size() - 4}));
  const std::uint32_t declared = base::read_u32_le(bytes, 4);
  // The length word counts the whole block, signature and header included, and one size is
  // accepted.
  if (declared != kGameBlockBytes)
    return std::unexpected(make_error(GameConfigError::Kind::UnsupportedLength, declared));
  if (bytes.size() < 12) return std::unexpected(game_truncated_error({8, 4, bytes.size() - 8}));
  const std::uint32_t version = base::read_u32_le(bytes, 8);
  if (version != kGameLayoutVersion)
    return std::unexpected(make_error(GameConfigError::Kind::UnsupportedLayout, version));
  // Measured from offset 0, since the missing part belongs to the block as a whole and not to a
  // single header word.
  if (bytes.size() < kGameBlockBytes)
    return std::unexpected(game_truncated_error({0, kGameBlockBytes, bytes.size()}));
  return std::pair{GameConfigView(bytes.first(kGameBlockBytes)), bytes.subspan(kGameBlockBytes)};
}

// Strict form for input that must hold exactly one block: a valid block followed by 3 more bytes
// fails with TrailingBytes(3).
std::expected<GameConfigView, GameConfigError> read_game_configuration(base::Bytes bytes) {
  const auto [view, rest] = ZK_TRY(parse_game_configuration(bytes));
  if (!rest.empty()) return std::unexpected(make_error(GameConfigError::Kind::TrailingBytes, rest.size()));
  return view;
}

// On success the size always equals kGameBlockBytes, because the strict reader has already refused
// anything shorter or longer.
std::expected<std::pair<GameConfigView, std::size_t>, GameConfigError> read_game_configuration_sized(
    base::Bytes bytes) {
  return std::pair{ZK_TRY(read_game_configuration(bytes)), bytes.size()};
}

std::span<const GameWeaponSlot, kGameWeaponSlotCount> game_weapon_slots() noexcept {
  return kSlots;
}

std::span<const GameWeaponEntry, kGameWeaponEntryCount> game_weapon_view_table() noexcept {
  return kView;
}

// Walks kView and converts each entry's bytes into values at the same index. The error is the GAME
// offset of a zero divisor byte; the first one in view order ends decoding, and no partial result
// is returned.
std::expected<GameWeaponValues, std::uint16_t> decode_game_weapon_values(const FrontendWordTable& table) {
  const auto bytes = frontend_game_bytes(table);
  GameWeaponValues values{};
  for (std::size_t i = 0; i < kView.size(); ++i) {
    const GameWeaponEntry& e = kView[i];
    // Entry offsets count from the start of the GAME block, while the frontend bytes begin at the
    // first weapon byte, so the base is taken off. No entry may lie below it, or the unsigned
    // index would wrap.
    const std::size_t at = e.offset - kFirstGameWeaponOffset;
    const std::uint8_t byte = bytes[at];
    std::int32_t value = 0;
    switch (e.conversion) {
      case EntryConv::Plain:
        value = byte;
        break;
      case EntryConv::TwoBytes:
        value = base::read_u16_le(bytes, at);
        break;
      case EntryConv::SignedThousands:
        // The cast to int8_t must come before the multiplication: byte 0xFF gives -1000 here, but
        // 255000 under UnsignedThousands.
        value = static_cast<std::int8_t>(byte) * 1000;
        break;
      case EntryConv::UnsignedThousands:
        value = byte * 1000;
        break;
      case EntryConv::Fifties:
        value = byte * 50;
        break;
      case EntryConv::TenThousandOver:
        // Guards the division below.
        if (byte == 0) return std::unexpected(e.offset);
        // Integer division drops the remainder: byte 40 gives 250, byte 3 gives 3333.
        value = 10000 / byte;
        break;
    }
    values[i] = value;
  }
  return values;
}

// Starts from the slot's defaults and lets decoded fields 100, 104 and 108 replace them. Slot 13
// has a field 108, at offset 2883, which replaces its default parameter of 30; slot 1 has none and
// keeps 2. A slot without entries, such as 35, returns its defaults unchanged.
GameWeaponSetting game_weapon_setting(const GameWeaponValues& values, std::size_t slot) {
  ZK_CHECK(slot < kGameWeaponSlotCount, "GAME weapon slot is at most 48");
  GameWeaponSetting setting{kSlots[slot].weapon_class, kSlots[slot].variant, kSlots[slot].parameter};
  for (std::size_t i = 0; i < kView.size(); ++i) {
    const GameWeaponEntry& e = kView[i];
    // Special entries store field 0 and are identified by their number, so they take no part in
    // matching by field code.
    if (e.slot != slot || e.special != 0) continue;
    if (e.field == 100) setting.weapon_class = values[i];
    if (e.field == 104) setting.variant = values[i];
    if (e.field == 108) setting.parameter = values[i];
  }
  return setting;
}

// Finds a value by packed code: special in bits 0 to 7, slot in bits 8 to 15, field in bits 16 to
// 31. 0x00580100 means slot 1, field 88, which is byte 2728 in thousands. An unknown combination
// gives nullopt, so a decoded 0 stays distinct from "no such entry".
std::optional<std::int32_t> lookup_weapon_word(const GameWeaponValues& values, std::uint32_t code) {
  const auto special = static_cast<std::uint8_t>(code & 0xFF);
  const auto slot = static_cast<std::uint8_t>((code >> 8) & 0xFF);
  const auto field = static_cast<std::uint16_t>(code >> 16);
  for (std::size_t i = 0; i < kView.size(); ++i) {
    const GameWeaponEntry& e = kView[i];
    if (e.slot != slot) continue;
    // A non-zero special decides alone and the field bits are ignored. With special 0 the entry
    // must be a field entry, so a code with both parts zero matches nothing, though special
    // entries store field 0.
    if (special != 0 ? e.special == special : (e.special == 0 && e.field == field)) return values[i];
  }
  return std::nullopt;
}

std::array<std::pair<GameWeaponEntry, std::int32_t>, kGameWeaponEntryCount> game_weapon_value_pairs(
    const GameWeaponValues& values) {
  std::array<std::pair<GameWeaponEntry, std::int32_t>, kGameWeaponEntryCount> out{};
  for (std::size_t i = 0; i < kView.size(); ++i) out[i] = {kView[i], values[i]};
  return out;
}

// A row outside the table is a caller error and takes the crash path, unlike the raw selector in
// check_game_weapon_id, which is reported as an error value.
std::uint8_t game_slot_of_frontend_slot(std::size_t row) {
  ZK_CHECK(row < kWeaponRowCount, "frontend weapon slot is at most 37");
  return kSlotOfRow[row];
}

std::string_view game_weapon_name_for_frontend_slot(std::size_t row) {
  return kSlots[game_slot_of_frontend_slot(row)].full_name;
}

// Item order decides, not row order: the first item whose short name belongs to a row with a
// non-zero word 0 wins, and later duplicates are not reached. Slots without a row can't match.
// With no stocked match, or no items, the result is nullopt.
std::optional<std::uint32_t> first_stocked_weapon_item(std::span<const NamedWeaponItem> items,
                                                       WeaponSchemeView scheme) {
  for (const NamedWeaponItem& item : items) {
    for (std::size_t row = 0; row < kWeaponRowCount; ++row) {
      // Skipping such rows before comparing names lets the search move on to later items when a
      // name matches but its word is zero.
      if (weapon_word(scheme.bytes(), row, 0) == 0) continue;
      if (item.name == kSlots[kSlotOfRow[row]].short_name) return item.payload;
    }
  }
  return std::nullopt;
}

std::string GameWeaponIdError::message() const {
  return fmt::format("GAME weapon selector {} is outside 0..=48", raw);
}

// Accepts 0 to 48, including the empty slot 0. The comparison uses the full 32 bits before
// narrowing; cast first, 256 would turn into 0 and pass.
std::expected<std::uint8_t, GameWeaponIdError> check_game_weapon_id(std::uint32_t raw) {
  if (raw >= kGameWeaponSlotCount) return std::unexpected(GameWeaponIdError{raw});
  return static_cast<std::uint8_t>(raw);
}

}  // namespace zk::formats
