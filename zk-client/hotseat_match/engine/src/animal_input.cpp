/*
 * Offers a team's match command to the animals that team owns, and journals the requests and cues
 * that animals cause. animal_owner_input gathers the candidates, sorts them by order key and
 * passes a copy of each record to ai_offer, which steers, launches, ends a flight or triggers; the
 * copy goes back to the list only on success. The push functions serve the animal step as well.
 * They flush the pending actor requests into the journal before they append, so the order of calls
 * decides the journal order.
 */
#include "zk/engine/animal_input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_command.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/random.h"

namespace zk::engine {

using base::TextError;

namespace {

constexpr std::uint64_t ai_team_slots = 8;
constexpr std::uint32_t ai_vacant = 2;
constexpr std::uint32_t ai_control_left = 1023;
constexpr std::uint32_t ai_control_right = 1024;

TextError ai_budget_text() {
  return session_text(MovementSessionError::invalid(kDetachedRequestLabel));
}

// The owner's actor slot: team 1..6, member 1..8 and at least one member configured for the team.
std::expected<std::uint64_t, TextError> ai_owner_slot(const AnimalJournalContext& c,
                                                      const AnimalSource& animal) {
  const std::uint32_t team = animal.owner_team;
  const std::uint32_t member = animal.owner_member;
  if (team < 1 || team > 6 || member < 1 || member > 8 || c.members[team - 1] == 0) {
    return std::unexpected(TextError(kAnimalWithoutSource));
  }
  // Eight slots per team, with both numbers counted from 0 here: team 3, member 2 gives 2 * 8 + 1
  // = 17.
  return std::uint64_t{team - 1} * ai_team_slots + (member - 1);
}

// Headings may run past the end of the 32-bit range. Signed overflow is undefined, so the sum is
// taken unsigned and wraps: 0x7FFFFFFF plus 1 gives -0x80000000.
std::int32_t ai_wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

CueRequest ai_cue(std::uint32_t sound, std::uint32_t kind) {
  return CueRequest{sound, kind, sim::kFixedOne.raw(), sim::kFixedOne.raw(), 0};
}

AnimalSource ai_source(const AnimalOwnerRecord& record, std::size_t index) {
  return AnimalSource{index, record.order_key, record.owner_team, record.owner_member};
}

// A Fire that triggers the animal: not taken without a trigger, at once for trigger 1, after a
// random delay below 500 ms for any other trigger.
bool ai_trigger(AnimalInputContext& c, AnimalOwnerRecord& record) {
  if (record.trigger == 0) return false;
  if (record.trigger == 1) {
    record.detonate = 1;
    return true;
  }
  // Clearing the trigger makes the next Fire fall out at the first test, so a running delay is not
  // drawn again.
  record.trigger = 0;
  const std::uint32_t x = c.random->play.draw();
  // Only the low 16 bits count: with a bound of 500, a draw of 0x12345 leaves 0x2345 = 9029 and
  // gives 29 ms.
  record.delay_ms = (x % 65536u) % kAnimalTriggerDelayBound;
  return true;
}

// Starts the flight of an animal in phase 0. An error part way leaves the record half changed, but
// that copy does not reach the list because animal_owner_input returns before writing it.
std::expected<bool, TextError> ai_launch(AnimalInputContext& c, AnimalOwnerRecord& record, std::size_t index,
                                         const AnimalControlProfile& profile, std::uint32_t team) {
  const AnimalSource source = ai_source(record, index);
  record.vx = 0;
  record.vy = 0;
  record.launched = 1;
  // Team 0 is skipped because push_animal_request refuses an unowned animal; ai_fire has already
  // made sure that the team is the owner.
  if (team != 0) ZK_TRY(push_animal_request(c.journal, source, kAnimalLaunchRequest, team));
  if (profile.launch_sound != 0)
    ZK_TRY(push_animal_cue(c.journal, source, profile.launch_sound, kAnimalLaunchCue));
  if (profile.loop_sound != 0) {
    // The loop counts as present only after its cue is journalled.
    record.loop_present = 0;
    ZK_TRY(push_animal_loop_cue(c.journal, source, ai_cue(profile.loop_sound, kAnimalLoopCue)));
    record.loop_present = 1;
    record.loop_cue = profile.loop_sound;
  }
  record.flight_phase = 1;
  record.heading = 0;
  record.flight_word = 0;
  return true;
}

std::expected<bool, TextError> ai_end_flight(AnimalInputContext& c, AnimalOwnerRecord& record,
                                             std::size_t index, const AnimalControlProfile& profile,
                                             std::uint32_t team) {
  // The low 16 bits of the heading are read as a signed angle: 0x4000 gives 1, while 0xC000 is
  // -16384 and gives -1.
  record.direction = static_cast<std::int16_t>(record.heading & 0xFFFF) >= 0 ? 1 : -1;
  record.vx /= 3;
  record.vy /= 3;
  record.launched = 0;
  if (team != 0)
    ZK_TRY(push_animal_request(c.journal, ai_source(record, index), kAnimalFlightEndRequest, team));
  if (profile.loop_sound != 0) record.loop_present = 0;
  record.flight_phase = 2;
  return true;
}

// An animal with a control mode takes its Fires in turn: launch from phase 0, end of flight from
// phase 1, trigger from phase 2. With control mode 0 the first Fire already goes to the trigger.
std::expected<bool, TextError> ai_fire(AnimalInputContext& c, AnimalOwnerRecord& record, std::size_t index,
                                       const AnimalControlProfile& profile, std::uint32_t team) {
  if (record.owner_team != team || record.hold != 0) return false;
  if (profile.control_mode == 0 || record.flight_phase >= 2) return ai_trigger(c, record);
  if (record.flight_phase == 0) return ai_launch(c, record, index, profile, team);
  return ai_end_flight(c, record, index, profile, team);
}

// One candidate's answer to the command; `record` holds its changes.
std::expected<bool, TextError> ai_offer(AnimalInputContext& c, const MatchCommand& command,
                                        AnimalOwnerRecord& record, std::size_t index,
                                        const AnimalControlProfile& profile, std::uint32_t team) {
  const bool steering = record.owner_team == team && record.flight_phase == 1;
  switch (static_cast<CommandTag>(command.kind())) {
    case CommandTag::Fire:
      return ai_fire(c, record, index, profile, team);
    case CommandTag::Aim:
    case CommandTag::AimAlias:
      if (!steering) return false;
      // Both bytes may be set; the two steps then cancel out, and the command still counts as
      // taken.
      if (command.bytes[1] != 0) record.heading = ai_wrapping_add(record.heading, -kAnimalSteerStep);
      if (command.bytes[2] != 0) record.heading = ai_wrapping_add(record.heading, kAnimalSteerStep);
      return true;
    case CommandTag::Control: {
      if (!steering) return false;
      const std::uint32_t code = command_u32(command, 4);
      if (code == ai_control_left) {
        record.heading = ai_wrapping_add(record.heading, -kAnimalSteerStep);
        return true;
      }
      if (code == ai_control_right) {
        record.heading = ai_wrapping_add(record.heading, kAnimalSteerStep);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

// Indexes map to two ranges of ids with a gap between them: 511 gives 559 and 512 gives 609, so
// 560 to 608 are not handed out here.
std::uint64_t animal_entity_id(std::uint64_t index) noexcept {
  return index < 512 ? index + 48 : index + 97;
}

std::expected<void, TextError> push_animal_request(AnimalJournalContext& context, const AnimalSource& animal,
                                                   std::uint32_t code, std::uint32_t team) {
  ZK_TRY(flush_actor_requests_text(*context.journal, *context.actors));
  // An animal without an owner has no actor slot to journal under; its request is refused as a
  // request past the budget, and nothing is appended.
  if (animal.owner_team == 0) return std::unexpected(ai_budget_text());
  const std::uint64_t subject = ZK_TRY(ai_owner_slot(context, animal));
  return append_journal_entry(
      *context.journal, JournalIndexEntry{subject, kAnimalRequestEntry, {animal.owner_team, code, team}},
      ai_budget_text().message());
}

std::expected<void, TextError> push_animal_cue(AnimalJournalContext& context, const AnimalSource& animal,
                                               std::uint32_t sound, std::uint32_t cue_kind) {
  ZK_TRY(flush_actor_requests_text(*context.journal, *context.actors));
  const std::array<std::uint8_t, 20> payload = cue_payload(ai_cue(sound, cue_kind));
  if (animal.owner_team != 0) {
    const std::uint64_t subject = ZK_TRY(ai_owner_slot(context, animal));
    // An owned animal's cue plays from its owner's actor. The animal outlives its tumbet (it runs
    // on after the tumbet died or drowned); with the actor gone the cue has nothing to play from,
    // and journalled for a vacant slot it would stop the match, so it is left out.
    if (!slot_holds_actor(*context.actors->slots, subject)) return {};
    return movement_error_text(
        push_committed_request(*context.journal, subject, animal.owner_team, payload, kAnimalOwnedCueKind));
  }
  return movement_error_text(
      push_unowned_entity_effect(*context.journal, animal_entity_id(animal.index), animal.order_key,
                                 std::uint64_t{animal.owner_member} << 32, payload, kAnimalUnownedCueKind));
}

// Goes out under the animal's own entity id whether it is owned or not, so unlike push_animal_cue
// it needs neither a valid owner slot nor an actor in it.
std::expected<void, TextError> push_animal_loop_cue(AnimalJournalContext& context, const AnimalSource& animal,
                                                    const CueRequest& cue) {
  ZK_TRY(flush_actor_requests_text(*context.journal, *context.actors));
  // Team 2, member 3 packs to 0x0000000300000002.
  const std::uint64_t owner = std::uint64_t{animal.owner_team} | (std::uint64_t{animal.owner_member} << 32);
  return movement_error_text(push_unowned_entity_effect(*context.journal, animal_entity_id(animal.index),
                                                        animal.order_key, owner, cue_payload(cue),
                                                        kAnimalLoopCueKind));
}

// Returns whether at least one animal took the command. On an error the animals handled earlier
// keep their new records, the failing one keeps its old record, and the rest are not asked.
std::expected<bool, MovementSessionError> animal_owner_input(AnimalInputContext& context,
                                                             const MatchCommand& command, std::uint64_t slot,
                                                             std::uint32_t team_identity) {
  static_cast<void>(slot);  // the owner's team stands for the slot: every check reads the team
  AnimalList& animals = *context.animals;
  const std::size_t count = animals.animal_count();
  std::vector<std::pair<std::uint64_t, std::size_t>> candidates;
  for (std::size_t i = animals.next_animal(0); i < count; i = animals.next_animal(i + 1)) {
    const AnimalOwnerRecord r = animals.read_animal(i);
    if (r.present != ai_vacant && r.state != 2 && r.owner_team == team_identity &&
        (r.input_blocked & 1) == 0) {
      candidates.emplace_back(r.order_key, i);
    }
  }
  // Journal entries and random draws must come in order key order, not in table order; equal keys
  // fall back to the index.
  std::sort(candidates.begin(), candidates.end());
  bool taken = false;
  for (const auto& [key, index] : candidates) {
    AnimalOwnerRecord record = animals.read_animal(index);
    ZK_CHECK(record.present != ai_vacant && record.state != 2, "animal owner input candidate");
    const std::optional<AnimalControlProfile> profile = animals.animal_profile(record.profile);
    ZK_CHECK(profile.has_value(), "animal owner input checked profile");
    const std::expected<bool, TextError> offered =
        ai_offer(context, command, record, index, *profile, team_identity);
    if (!offered) {
      // The returned error carries a fixed label, so the exact text is passed on through
      // failure_detail when the caller lent one.
      if (context.failure_detail != nullptr) *context.failure_detail = offered.error().message();
      return std::unexpected(MovementSessionError::invalid(kAnimalOwnerInputLabel));
    }
    animals.write_animal(index, record);
    // The command goes to every candidate, even after one has taken it.
    taken = taken || *offered;
  }
  return taken;
}

}  // namespace zk::engine
