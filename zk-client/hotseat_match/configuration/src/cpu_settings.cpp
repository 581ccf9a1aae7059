// The computer players' settings: one entry per team position and the 23 weapon descriptors whose
// twenty cells the computer-player evaluation reads, each cell the slot's GAME setting of its code or
// the table's default when the weapon scheme has none.
#include <algorithm>

#include "cpu_cells.h"
#include "zk/configuration/match_configuration.h"
#include "zk/weapons/game_word_source.h"

namespace zk::configuration {

namespace {

constexpr std::size_t kCpuCells = 20;
constexpr std::size_t kCpuDescriptors = 23;
// Upper bound of the skill. A difficulty byte can negate to as much as 128, which is cut to 100.
constexpr std::uint8_t kMaxSkill = 100;

// The setting code of each cell.
constexpr std::array<std::uint16_t, kCpuCells> kCellCodes = {0x64,  0x68,  0x6c,  0x78,  0x7c,  0x88,  0x90,
                                                             0x98,  0x9c,  0xb0,  0xb8,  0xc0,  0x114, 0x11c,
                                                             0x124, 0x12c, 0x13c, 0x14c, 0x1d8, 0x1dc};

struct CpuDefaultRow {
  std::uint8_t slot;
  // Cell j belongs to the setting code kCellCodes[j], so both lists must keep the same order and
  // length.
  std::array<std::int32_t, kCpuCells> cell;
};

// Rows ascend by slot, and the built descriptors come out in this order. The count must match
// kCpuDescriptors: a missing row would be filled with zeros and make slot 0 count as a descriptor
// slot.
constexpr std::array<CpuDefaultRow, kCpuDescriptors> kCpuDefaults = {{
    {1, {1, 3, 2, 0, 10771968, 50, 0, 2, 629, 100, 100, 9000, 0, 0, 0, 0, 0, 0, 100, 100}},
    {5, {1, 2, 2, 1, 0, 50, 0, 1, 629, 0, 100, 0, 0, 0, 0, 0, 0, 0, 100, 70}},
    {6, {1, 2, 2, 1, 0, 30, 0, 1, 629, 0, 100, 0, 1, 5, 30, 45, 0, 0, 25, 70}},
    {7, {1, 2, 2, 1, 0, 75, 0, 1, 629, 0, 100, 0, 1, 5, 30, 45, 0, 0, 25, 100}},
    {9, {1, 5, 1, 0, 1, 0, 25, 2, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
    {10, {1, 6, 1, 5, 1, 0, 5, 4, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10}},
    {11, {1, 1, 1, 5, 1, 0, 5, 5, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
    {12, {1, 4, 1, 20, 1, 0, 5, 3, 1920, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20}},
    {13, {4, 1, 30, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}},
    {17, {2, 0, 2, 1, 2097152, 75, 0, 0, 629, 0, 100, 5000, 0, 0, 0, 0, 0, 0, 50, 100}},
    {18, {2, 0, 1, 7680, 3000, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0}},
    {21, {3, 0, 500, 100, 20, 0, 0, 30, 0, 10, 50, 0, 0, 0, 0, 0, 0, 0, 50, 100}},
    {23, {3, 70, 501, 100, 20, 0, 0, 25, 0, 10, 50, 0, 0, 0, 2, 10, 0, 0, 1, 0}},
    {24, {3, 200, 502, 100, 20, 0, 0, 50, 0, 0, 50, 70, 0, 0, 0, 0, 0, 0, 20, 100}},
    {32, {4, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0}},
    {33, {1, 2, 2, 0, 0, 75, 0, 1, 629, 0, 100, 10000, 1, 5, 30, 45, 0, 0, 100, 100}},
    {34, {1, 2, 2, 1, 0, 100, 0, 1, 629, 0, 100, 3000, 0, 0, 0, 0, 0, 0, 50, 0}},
    {36, {3, 260, 0, 0, 0, 1, 0, 100, 0, 5, 200, 70, 0, 0, 0, 0, 0, 0, 25, 100}},
    {37, {1, 2, 2, 1, 8674816, 0, 0, 1, 629, 0, 100, 9000, 2, 40, 5000, 0, 0, 0, 25, 0}},
    {38, {2, 0, 2, 1, 2097152, 75, 0, 0, 629, 0, 100, 5000, 1, 3, 30, 30, 0, 5, 50, 100}},
    {39, {3, 0, 508, 100, 20, 0, 0, 50, 0, 0, 50, 0, 2, 0, 0, 0, 0, 0, 10, 100}},
    {40, {3, 0, 510, 100, 20, 0, 0, 30, 0, 0, 50, 0, 5, 0, 0, 0, 0, 0, 10, 100}},
    {44, {3, 0, 0, 0, 69, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 100}},
}};

}  // namespace

// The span views a constant of static storage, so callers may keep it.
std::span<const std::uint16_t> cpu_cell_codes() noexcept {
  return kCellCodes;
}

// Searches the defaults table itself, so a row added there is recognised here without a second
// list.
bool is_cpu_descriptor_slot(std::uint8_t slot) noexcept {
  return std::any_of(kCpuDefaults.begin(), kCpuDefaults.end(),
                     [slot](const CpuDefaultRow& row) { return row.slot == slot; });
}

// Has three outcomes: an error for a positive difficulty byte, an empty optional when every byte
// is zero, and otherwise settings for all positions.
std::expected<std::optional<CpuSettings>, std::string> build_cpu_settings(
    std::span<const std::uint8_t, kMaxTeams> difficulty, const weapons::GameWords& words) {
  bool any_computer = false;
  for (const std::uint8_t byte : difficulty) {
    // Bytes are read as signed: 206 is -50, a computer team, while 127 stays positive and is
    // refused.
    const auto value = static_cast<std::int8_t>(byte);
    if (value > 0)
      return std::unexpected("The selected CPU team has an unsupported signed GAME difficulty byte.");
    any_computer = any_computer || value < 0;
  }
  // With people on every team there is nothing to look up, so the weapon words are not read.
  if (!any_computer) return std::nullopt;

  CpuSettings settings;
  for (std::size_t t = 0; t < kMaxTeams; ++t) {
    const auto value = static_cast<std::int8_t>(difficulty[t]);
    // The byte is kept unchanged because the skill loses information: 156 and 128 both give skill
    // 100.
    settings.raw_difficulty[t] = difficulty[t];
    if (value < 0) {
      settings.teams[t].is_computer = 1;
      // The negation is done in int, where -(-128) is 128 and fits; the cap then brings it within
      // the byte.
      settings.teams[t].skill = static_cast<std::uint8_t>(std::min<int>(-int{value}, kMaxSkill));
    }
  }
  const weapons::MatchGameWords source(words);
  settings.descriptor.reserve(kCpuDescriptors);
  for (const CpuDefaultRow& row : kCpuDefaults) {
    CpuWeaponDescriptor descriptor;
    descriptor.physical = row.slot;
    // For slot 5 and j = 5 this asks for setting 0x88 and falls back to 50.
    for (std::size_t j = 0; j < kCpuCells; ++j)
      descriptor.cell[j] = source.setting_or(row.slot, kCellCodes[j], row.cell[j]);
    settings.descriptor.push_back(descriptor);
  }
  return settings;
}

}  // namespace zk::configuration
