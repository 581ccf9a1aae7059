// The turn owner's control of its live animals. While an animal of the owner's team is live, a
// Fire launches it into flight, a second Fire ends the flight, and Aim (or Control 1023 / 1024)
// turns it while it flies; an animal whose profile only triggers (or whose flight has ended) goes
// off on a Fire, now or after a short random delay. Every command of the turn owner is offered to
// each live animal of its team, in the order of the animals' order keys, before any weapon or tool
// sees it; a command any animal took goes no further.
//
// The file also holds the two writers through which an animal journals: push_animal_request (an
// index entry for the owner's slot) and push_animal_cue (a cue for the owner's slot, or for the
// animal's entity when it has no owner), and push_animal_loop_cue, which queues the animal's
// looping sound for its entity.
//
// The animal list and the animals' sound profiles belong to the world-object layer; this step
// reaches them through AnimalList. A failure of a request or a cue stores its text in
// `failure_detail` and the tick fails with the Invalid error "animal owner input"; the animals
// written back before keep their changes (the engine tick drops the tick).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"

namespace zk::sim {
struct EngineRandomSet;
}

namespace zk::engine {

struct ActorTable;
struct MatchCommand;
struct RequestJournal;
struct CueRequest;

inline constexpr std::string_view kAnimalOwnerInputLabel = "animal owner input";
inline constexpr std::string_view kAnimalWithoutSource =
    "The animal has no admitted physical source identity.";

// Journal codes and request kinds of the animal writers.
inline constexpr std::uint32_t kAnimalLaunchRequest = 1066;
inline constexpr std::uint32_t kAnimalFlightEndRequest = 1067;
inline constexpr std::uint32_t kAnimalRequestEntry = 16;    // the index entry's code
inline constexpr std::uint32_t kAnimalOwnedCueKind = 13;    // committed request of the owner
inline constexpr std::uint32_t kAnimalUnownedCueKind = 21;  // effect of the animal's entity
inline constexpr std::uint32_t kAnimalLoopCueKind = 17;
// The cue kinds of the launch sound and of the looping sound.
inline constexpr std::uint32_t kAnimalLaunchCue = 5;
inline constexpr std::uint32_t kAnimalLoopCue = 4;
// The heading change of one steering input (BinaryAngle units), and the bound of a delayed trigger.
inline constexpr std::int32_t kAnimalSteerStep = 1456;
inline constexpr std::uint32_t kAnimalTriggerDelayBound = 500;

// The fields of an animal record the owner input reads and writes (the record lives in the animal
// list of the world-object layer).
struct AnimalOwnerRecord {
  std::uint32_t present = 0;       // 2: vacant entry
  std::uint8_t input_blocked = 0;  // bit 0 set: takes no owner input
  std::uint32_t owner_team = 0;    // 1 ..= 6; 0 no owner
  std::uint32_t owner_member = 0;  // 1 ..= 8
  std::uint64_t order_key = 0;     // ordering key, also the identity key for entity effects
  std::uint64_t profile = 0;       // the descriptor whose animal profile the animal uses
  std::int32_t vx = 0;             // 16.16
  std::int32_t vy = 0;             // 16.16
  std::uint32_t launched = 0;      // 1 while flying under control
  std::uint32_t hold = 0;          // must be 0 for a Fire to act
  std::uint32_t delay_ms = 0;      // detonation delay drawn at random
  std::uint8_t detonate = 0;       // 1: detonate now
  std::uint8_t trigger = 0;        // 0 none, 1 on Fire, 2 and more delayed
  std::int32_t heading = 0;        // BinaryAngle units
  std::uint32_t flight_word = 0;
  std::int32_t direction = 1;      // +1 or -1
  std::uint8_t flight_phase = 0;   // 0 on the ground, 1 flying under control, 2 flight ended
  std::uint8_t state = 0;          // 2: no state (never for a live animal)
  std::uint32_t loop_present = 0;  // `loop.present`
  std::uint32_t loop_cue = 0;      // `loop.cue`
  friend bool operator==(const AnimalOwnerRecord&, const AnimalOwnerRecord&) = default;
};

// The words of a descriptor's animal profile the owner input uses: `control_mode` (0: a Fire only
// triggers), `launch_sound` and `loop_sound` (0: none).
struct AnimalControlProfile {
  std::uint32_t control_mode = 0;
  std::uint32_t launch_sound = 0;
  std::uint32_t loop_sound = 0;
  friend bool operator==(const AnimalControlProfile&, const AnimalControlProfile&) = default;
};

// The engine's animal list and the animal profiles of the descriptor list, as the world-object
// layer keeps them.
class AnimalList {
 public:
  virtual ~AnimalList() = default;
  [[nodiscard]] virtual std::size_t animal_count() const = 0;
  [[nodiscard]] virtual AnimalOwnerRecord read_animal(std::size_t index) const = 0;
  // The first index from `first` on that may hold an animal (animal_count() or more when none); the
  // indexes it passes over read as vacant. Every index may, unless the list knows better.
  [[nodiscard]] virtual std::size_t next_animal(std::size_t first) const { return first; }
  virtual void write_animal(std::size_t index, const AnimalOwnerRecord& record) = 0;
  // The animal profile of descriptor `profile`; nothing when the index lies outside the descriptor
  // list or the descriptor has no animal profile.
  [[nodiscard]] virtual std::optional<AnimalControlProfile> animal_profile(std::uint64_t profile) const = 0;
};

// What the animal writers work on: the actor table (its pending requests are flushed first), the
// journal and the configuration's members per team.
struct AnimalJournalContext {
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  std::array<std::uint8_t, 6> members{};
};

// One animal as its writers see it.
struct AnimalSource {
  std::uint64_t index = 0;  // in the animal list
  std::uint64_t order_key = 0;
  std::uint32_t owner_team = 0;
  std::uint32_t owner_member = 0;
};

// The journal identity of the animal at `index`: index + 48 below 512, else index + 97.
[[nodiscard]] std::uint64_t animal_entity_id(std::uint64_t index) noexcept;

// Index entry {owner's slot, 16, owner_team, code, team}. An animal without an owner appends
// nothing and fails with the display text of "match detached request budget".
[[nodiscard]] std::expected<void, base::TextError> push_animal_request(AnimalJournalContext& context,
                                                                       const AnimalSource& animal,
                                                                       std::uint32_t code,
                                                                       std::uint32_t team);
// The cue (sound, cue kind, volume and pitch 1.0): a committed request of kind 13 for the owner's
// slot (none while that slot is vacant: the owner is gone), or an effect of kind 21 for the
// animal's entity when it has no owner.
[[nodiscard]] std::expected<void, base::TextError> push_animal_cue(AnimalJournalContext& context,
                                                                   const AnimalSource& animal,
                                                                   std::uint32_t sound,
                                                                   std::uint32_t cue_kind);
// The looping sound: an effect of kind 17 for the animal's entity with its owner words.
[[nodiscard]] std::expected<void, base::TextError> push_animal_loop_cue(AnimalJournalContext& context,
                                                                        const AnimalSource& animal,
                                                                        const CueRequest& cue);

// What the owner input works on.
struct AnimalInputContext {
  AnimalList* animals = nullptr;
  sim::EngineRandomSet* random = nullptr;  // the delayed trigger steps the engine random word
  AnimalJournalContext journal{};
  std::optional<std::string>* failure_detail = nullptr;
};

// Offers the command (tag 9 already read as tag 8) of slot `slot`, whose team is `team_identity`, to
// every live animal of that team; true when any took it.
[[nodiscard]] std::expected<bool, MovementSessionError> animal_owner_input(AnimalInputContext& context,
                                                                           const MatchCommand& command,
                                                                           std::uint64_t slot,
                                                                           std::uint32_t team_identity);

}  // namespace zk::engine
