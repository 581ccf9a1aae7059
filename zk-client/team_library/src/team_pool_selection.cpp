// The team selection over a retained pool. A pool holds only whole records, at most 100, so the
// record count comes from its length and every index check is against that count.
#include "zk/team_library/team_pool_selection.h"

#include <algorithm>
#include <bit>
#include <new>

#include <fmt/format.h>

namespace zk::team_library {

std::int32_t team_cpu_word(formats::TeamRecordView record) {
  // Keeps the bits and changes only the type, so the word 0xFFFFFFFF reads as -1.
  return std::bit_cast<std::int32_t>(formats::team_control_word(record));
}

// Takes the slots in order and stops at the first refusal, discarding the teams accepted so far.
// When every slot is empty the result is an empty list, not an error.
std::expected<std::vector<SelectedPoolTeam>, std::string> select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, kSelectionSlots> slots) {
  std::vector<SelectedPoolTeam> teams;
  // The names already accepted; the distinct-name check compares with at most five of them.
  std::vector<base::Bytes> names;
  // Room for every slot is reserved here, so the later push_back calls do not allocate.
  try {
    teams.reserve(kSelectionSlots);
    names.reserve(kSelectionSlots);
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("Could not retain selected teams"));
  }
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    const std::int32_t value = slots[slot];
    if (value == kEmptySelectionSlot) continue;
    // A negative value other than the empty marker is an error here, whereas
    // single_selected_human_team counts any negative value as not chosen.
    if (value < 0)
      return std::unexpected(fmt::format("Team slot {} has invalid pool index {}", slot + 1, value));
    const auto index = static_cast<std::uint32_t>(value);
    const auto record = formats::team_pool_record(pool.bytes(), index);
    if (!record) return std::unexpected(record.error().message());
    // Messages count teams from 1, so pool index 0 is reported as team 1.
    const std::uint64_t team_number = std::uint64_t{index} + 1;
    const auto name = formats::team_name_text(*record);
    if (!name) return std::unexpected(name.error().message());
    if (name->empty() || name->size() > kMaxSelectedTeamNameBytes) {
      return std::unexpected(
          fmt::format("Selected team {} needs a nonempty name of at most 16 narrow bytes", team_number));
    }
    // Names differing only in letter case count as distinct. Choosing one pool index in two slots
    // is refused here too, since its name equals itself.
    if (std::ranges::any_of(names, [&](base::Bytes earlier) { return std::ranges::equal(earlier, *name); }))
      return std::unexpected(std::string("Selected team names must be distinct (original byte comparison)"));
    const auto speech_bank = formats::team_speech_bank_text(*record);
    if (!speech_bank) return std::unexpected(speech_bank.error().message());
    if (speech_bank->size() > kMaxSelectedSpeechBankBytes)
      return std::unexpected(
          fmt::format("Selected team {} has an unsupported long speech-bank name", team_number));
    // Tumbet names are checked for length alone: they may be empty or repeat.
    for (std::size_t tumbet = 0; tumbet < formats::kTeamTumbetSlots; ++tumbet) {
      const auto tumbet_name = formats::team_member_name_text(*record, tumbet);
      if (!tumbet_name) return std::unexpected(tumbet_name.error().message());
      if (tumbet_name->size() > kMaxSelectedTumbetNameBytes) {
        return std::unexpected(
            fmt::format("Selected team {} tumbet {} has an unsupported long name", team_number, tumbet + 1));
      }
    }
    names.push_back(*name);
    // The slot number is kept because empty slots leave no entry: with the first and third slots
    // filled, the two entries carry slots 0 and 2.
    teams.push_back({.record = *record, .slot = static_cast<std::uint8_t>(slot), .pool_index = index});
  }
  return teams;
}

std::optional<SingleSelectedTeam> single_selected_human_team(
    const formats::TeamPool* pool, std::span<const std::int32_t, kSelectionSlots> slots) {
  const auto first = std::ranges::find_if(slots, [](std::int32_t value) { return value >= 0; });
  if (first == slots.end()) return std::nullopt;
  // A second chosen slot means there is no single team, even if both slots hold the same index.
  if (std::any_of(first + 1, slots.end(), [](std::int32_t value) { return value >= 0; })) return std::nullopt;
  const auto index = static_cast<std::uint32_t>(*first);
  // A missing pool or an unreadable record still reports the chosen index, but does not claim that
  // the team is human.
  if (pool == nullptr) return SingleSelectedTeam{.pool_index = index, .human = false};
  const auto record = formats::team_pool_record(pool->bytes(), index);
  if (!record) return SingleSelectedTeam{.pool_index = index, .human = false};
  return SingleSelectedTeam{.pool_index = index, .human = team_cpu_word(*record) == 0};
}

}  // namespace zk::team_library
