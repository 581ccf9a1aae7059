// The team imports. A GAME slot carries shortened copies of its team's texts, so the import demands
// an exact match of every text the slot carries and of its CPU byte, and a single record of its name:
// a setup never plays a team that merely resembles the one the GAME configuration named.
#include "zk/team_import/team_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "zk/base/crash.h"
#include "zk/formats/game_config.h"
#include "zk/formats/team_record.h"

namespace zk::team_import {
namespace {

// Offsets into the checked configuration block. The count is one byte and the slots start directly
// after it; slot m begins at 1128 + 264m, so the sixth begins at 2448 and ends before 2712.
constexpr std::size_t kSelectedCountOffset = 1127;
constexpr std::size_t kTeamSlotsOffset = 1128;
constexpr std::size_t kTeamSlotBytes = 264;
// The windows include the terminator: 17 bytes hold a text of at most 16, and 33 one of at most
// 32. The start of each field is taken from the team record's offsets, while these lengths belong
// to the GAME slot.
constexpr std::size_t kSlotNameWindow = 17;
constexpr std::size_t kSlotSpeechBankWindow = 33;
constexpr std::size_t kSlotTumbetWindow = 17;

// The bytes before the first NUL of the window, or none without one.
std::optional<base::Bytes> terminated(base::Bytes window) {
  // A NUL in the first byte gives an empty view, which differs from none: empty is a valid text,
  // none a malformed one. The result points into `window` and copies nothing.
  const auto end = std::ranges::find(window, std::uint8_t{0});
  if (end == window.end()) return std::nullopt;
  return window.first(static_cast<std::size_t>(end - window.begin()));
}

std::string no_terminator(std::string_view label) {
  return fmt::format("{} has no terminator in its supported constructor span", label);
}

bool same_bytes(base::Bytes a, base::Bytes b) {
  return std::ranges::equal(a, b);
}

// Does no range check of its own; each caller must keep `index` below the number of whole records
// in the pool.
base::Bytes pool_record(base::Bytes pool, std::size_t index) {
  return pool.subspan(index * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
}

// The pool index of the one record named `name`.
std::expected<std::size_t, std::string> record_named(base::Bytes pool, base::Bytes name, std::size_t slot) {
  // The scan goes on after the first hit, because a second record of the same name makes the
  // choice ambiguous and is refused. Names are compared byte for byte, so case matters, and a
  // record whose name has no terminator is passed over.
  std::optional<std::size_t> found;
  const std::size_t records = pool.size() / formats::kTeamRecordBytes;
  for (std::size_t i = 0; i < records; ++i) {
    const auto record_name =
        terminated(pool_record(pool, i).subspan(formats::kTeamNameOffset, formats::kTeamNameBytes));
    if (!record_name || !same_bytes(*record_name, name)) continue;
    if (found)
      return std::unexpected(fmt::format("GAME team slot {} matches multiple stored pool records", slot));
    found = i;
  }
  if (!found)
    return std::unexpected(fmt::format("GAME team slot {} has no exact stored pool identity", slot));
  return *found;
}

// Checks one occupied GAME slot (numbered from 1 in the sentences) and gives its record's index.
std::expected<std::size_t, std::string> match_slot(base::Bytes pool, base::Bytes slot_bytes,
                                                   std::size_t number) {
  // The name finds the candidate and everything after it only confirms that candidate: CPU byte,
  // tumbet names, speech bank. A mismatch is a refusal and never leads to a search for another
  // record.
  const auto name = terminated(slot_bytes.subspan(formats::kTeamNameOffset, kSlotNameWindow));
  if (!name) return std::unexpected(no_terminator("GAME team name"));
  const auto index = record_named(pool, *name, number);
  if (!index) return std::unexpected(index.error());
  const auto record = formats::team_record_from_bytes(pool_record(pool, *index));
  ZK_CHECK(record.has_value(), "whole pool record");
  // The two bytes must cancel out modulo 256: 0 goes with 0, and 1 with 255. The cast is needed
  // because the sum is computed as an int, where 1 + 255 is 256 and would not compare equal to 0.
  if (static_cast<std::uint8_t>(slot_bytes[0] + record->bytes()[formats::kTeamControlOffset]) != 0)
    return std::unexpected(fmt::format("GAME team slot {} disagrees with the stored CPU word", number));
  // Every tumbet position is compared, empty ones too: an empty name in the slot matches only an
  // empty stored name. The fields are a record's tumbet stride apart, but just the first 17 bytes
  // of each are searched for the terminator.
  for (std::size_t j = 0; j < formats::kTeamTumbetSlots; ++j) {
    const auto tumbet = terminated(
        slot_bytes.subspan(formats::kTeamTumbetOffset + formats::kTeamTumbetBytes * j, kSlotTumbetWindow));
    if (!tumbet) return std::unexpected(no_terminator("GAME tumbet name"));
    const auto stored = formats::team_member_name_text(*record, j);
    if (!stored) return std::unexpected(stored.error().message());
    if (!same_bytes(*tumbet, *stored))
      return std::unexpected(
          fmt::format("GAME team slot {} tumbet {} disagrees with its stored pool record", number, j + 1));
  }
  const auto speech_bank =
      terminated(slot_bytes.subspan(formats::kTeamSpeechBankOffset, kSlotSpeechBankWindow));
  if (!speech_bank) return std::unexpected(no_terminator("GAME speech-bank name"));
  // An empty speech-bank text in the slot states nothing, so the stored assignment is then left
  // uncompared, unlike an empty tumbet name.
  if (!speech_bank->empty()) {
    const auto stored = formats::team_speech_bank_text(*record);
    if (!stored) return std::unexpected(stored.error().message());
    if (!same_bytes(*speech_bank, *stored))
      return std::unexpected(fmt::format("GAME team slot {} has a different speech-bank assignment", number));
  }
  return *index;
}

}  // namespace

// Checks the configuration, matches each occupied slot on its own, compares the count, and finally
// puts the finished selection to the pool's rules. The first refusal ends the import, so no partly
// filled selection is returned.
std::expected<SelectionSlots, std::string> import_game_team_selection(const formats::TeamPool& pool,
                                                                      base::Bytes game) {
  const auto config = formats::read_game_configuration(game);
  if (!config)
    return std::unexpected("invalid or unsupported GAME configuration: " + config.error().message());
  const base::Bytes block = config->bytes();
  const std::uint8_t declared = block[kSelectedCountOffset];
  if (declared > team_library::kSelectionSlots)
    return std::unexpected("GAME declares more than six selected teams");
  SelectionSlots slots;
  slots.fill(team_library::kEmptySelectionSlot);
  std::size_t occupied = 0;
  for (std::size_t m = 0; m < team_library::kSelectionSlots; ++m) {
    const base::Bytes slot_bytes = block.subspan(kTeamSlotsOffset + kTeamSlotBytes * m, kTeamSlotBytes);
    // A slot counts as occupied when its name has a first byte. Empty slots may lie between
    // occupied ones: names in the first and third slot give {a, -1, b, -1, -1, -1}.
    if (slot_bytes[formats::kTeamNameOffset] == 0) continue;
    const auto index = match_slot(pool.bytes(), slot_bytes, m + 1);
    if (!index) return std::unexpected(index.error());
    slots[m] = static_cast<std::int32_t>(*index);
    ++occupied;
  }
  // Can be decided only after all six slots have been visited, since gaps are allowed. A declared
  // count of 2 with three named slots is refused.
  if (occupied != declared)
    return std::unexpected("GAME selected-team count disagrees with its physical entries");
  // The selected teams themselves are discarded; the call is made for its refusal, so that the
  // slots returned are ones the pool selection accepts.
  if (auto selected = team_library::select_pool_teams(pool, slots); !selected)
    return std::unexpected(std::move(selected.error()));
  return slots;
}

// Negative slots add no name, so a position in the result is not a slot number: {4, -1, 7, -1, -1,
// -1} gives two names.
std::vector<std::string> selected_pool_team_names(std::optional<base::Bytes> pool,
                                                  std::span<const std::int32_t, 6> slots) {
  std::vector<std::string> names;
  if (!pool) return names;
  const auto retained = formats::retain_team_pool(*pool);
  if (!retained) return names;
  for (const std::int32_t index : slots) {
    if (index < 0) continue;
    // The pool's rule for one selected name: the record's own name or the numbered fallback.
    const std::int32_t one[] = {index};
    // The rule works on a list of indexes, so each index is passed as a list of one. The
    // dereference relies on such a list, with no negative index in it, yielding a name.
    names.push_back(*formats::first_listed_team_name(retained->bytes(), one));
  }
  return names;
}

// Gives one record per call. Both the normal end and a bad index return nothing, so a caller tells
// them apart by `error`, which is written only for the bad index.
std::optional<team_library::TeamRecord> SelectedPoolRecords::next() {
  if (ended_ || position_ >= indexes_.size()) return std::nullopt;
  const std::int32_t index = indexes_[position_++];
  const std::size_t records = pool_.size() / formats::kTeamRecordBytes;
  // The sign is tested before the cast. Setting `ended_` makes the stop final; without it the next
  // call would carry on with the index after the bad one, as `position_` has already moved.
  if (index < 0 || static_cast<std::size_t>(index) >= records) {
    ended_ = true;
    // Shown as unsigned, so -1 appears in the sentence as 4294967295.
    const auto bad = static_cast<std::uint32_t>(index);
    *error_ = fmt::format("Team record index {} is outside {} stored records.", bad, records);
    return std::nullopt;
  }
  team_library::TeamRecord record{};
  const base::Bytes bytes = pool_record(pool_, static_cast<std::size_t>(index));
  std::ranges::copy(bytes, record.begin());
  return record;
}

// Without a pool the records stay empty, yet the selected pairs are still filled from the slots.
// The indexes are passed on unchecked, so a reader of the snapshot must compare them with the
// number of records.
PlayTeamPickerSnapshot play_team_picker_snapshot(const formats::TeamPool* pool,
                                                 std::span<const std::int32_t, 6> slots,
                                                 std::span<const std::uint8_t, 6> tumbet_counts) {
  PlayTeamPickerSnapshot snapshot;
  if (pool != nullptr) {
    const base::Bytes bytes = pool->bytes();
    ZK_CHECK(
        bytes.size() % formats::kTeamRecordBytes == 0 && pool->record_count() <= formats::kMaxTeamPoolRecords,
        "owned checked pool");
    snapshot.records.resize(pool->record_count());
    for (std::size_t i = 0; i < snapshot.records.size(); ++i)
      std::ranges::copy(pool_record(bytes, i), snapshot.records[i].begin());
  }
  // Counts go by listed position, not by slot: with slots {4, -1, 7, -1, -1, -1}, team 4 takes
  // count 0 and team 7 takes count 1. At most six slots are listed, so the index stays inside the
  // span.
  std::size_t listed = 0;
  for (const std::int32_t index : slots) {
    if (index < 0) continue;
    snapshot.selected.emplace_back(index, tumbet_counts[listed++]);
  }
  return snapshot;
}

// The result can be shorter than the selection, and nothing in it tells which slot was left out.
// Two slots that lead to the same library team add its identity twice.
std::vector<team_library::LibraryTeamId> match_pool_selection_to_library(
    base::Bytes pool, std::span<const std::int32_t, 6> slots,
    std::span<const team_library::LibraryTeam> teams) {
  ZK_CHECK(pool.size() % formats::kTeamRecordBytes == 0 &&
               pool.size() / formats::kTeamRecordBytes <= formats::kMaxTeamPoolRecords,
           "owned checked pool");
  const std::size_t records = pool.size() / formats::kTeamRecordBytes;
  std::vector<team_library::LibraryTeamId> ids;
  for (const std::int32_t index : slots) {
    if (index < 0 || static_cast<std::size_t>(index) >= records) continue;
    const auto position = static_cast<std::size_t>(index);
    const base::Bytes record = pool_record(pool, position);
    // The same position wins even when the record occurs elsewhere in the library. With equal
    // teams at 0 and 1, slot index 1 gives the team at 1, where a search by content alone would
    // find two and give none.
    if (position < teams.size() && same_bytes(teams[position].record, record)) {
      ids.push_back(teams[position].id);
      continue;
    }
    const auto equal = [record](const team_library::LibraryTeam& team) {
      return same_bytes(team.record, record);
    };
    const auto first = std::ranges::find_if(teams, equal);
    if (first == teams.end()) continue;
    // Reached when the library's order differs from the pool's. A second equal team leaves no way
    // to tell which was meant, so the slot is dropped. `first + 1` is valid because `first` is not
    // the end.
    if (std::find_if(first + 1, teams.end(), equal) != teams.end()) continue;
    ids.push_back(first->id);
  }
  return ids;
}

}  // namespace zk::team_import
