// The contacted-body response: what happens to a body (another tumbet or a registry body) that a
// moving body or a blast contacts, with the accessors of the contacted bodies' velocities.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zk/sim/fixed_point.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"

namespace zk::sim {

inline constexpr std::size_t kContactVelocityLimit = 96;

enum class ContactKind : std::uint32_t { Actor = 0, RegistryBody = 1 };

// A registry body as the response sees it: its identity, whether it answers contacts, and its own
// velocity with its mass.
struct ContactedRegistryBody {
  std::uint64_t identity = 0;
  bool responds = false;
  MovingBody body{};
};

struct ContactVelocityEntry {
  std::uint64_t identity = 0;
  std::array<std::int32_t, 2> velocity{};
};

// Hands a tumbet's slot out for change: a table with an undo log logs the slot first, so that only
// the slots a response really changes are copied.
class ActorSlotEditor {
 public:
  virtual MatchActorSlot& edit(std::uint64_t slot) = 0;

 protected:
  ~ActorSlotEditor() = default;
};

// Changes the slots of a plain array, which keeps no undo log.
class ArraySlotEditor final : public ActorSlotEditor {
 public:
  explicit ArraySlotEditor(ActorSlotArray& slots) noexcept : slots_(slots) {}
  MatchActorSlot& edit(std::uint64_t slot) override { return slots_[slot]; }

 private:
  ActorSlotArray& slots_;
};

struct ContactWorld {
  ContactKind kind = ContactKind::Actor;
  std::uint64_t index = 0;  // the current contact: an actor slot or a registry body
  std::span<ContactedRegistryBody> bodies{};
  // The tumbets are read through `slots` and changed only through `editor`; a world without both
  // has no tumbet to contact.
  const ActorSlotArray* slots = nullptr;
  ActorSlotEditor* editor = nullptr;
  std::vector<ContactVelocityEntry> velocities{};  // the tick's contact velocity list, at most 96
  bool velocity_overflow = false;
  std::array<std::int32_t, 2> default_pair{};
  bool responded = false;
  std::int32_t actor_mass = kFixedOne.raw();         // the mass a contacted tumbet answers with
  MovementEntry* entry = standard_movement_entry();  // the movement entry for contacted tumbets
};

struct ContactImpulse {
  std::uint32_t kind = 0;      // 10 blast, 11 fall
  MovementMode target_mode{};  // the mode a contacted tumbet should enter
  std::int32_t x = 0;          // impact position
  std::int32_t y = 0;
  std::int32_t impulse = 0;  // blast impulse (horizontal)
  std::int32_t speed = 0;    // fall speed
  MovingBody mover{};        // the moving body's velocity, mass and friction
  std::array<std::int32_t, 2> result{};
};

// Answers the current contact of the world; true when a body responded. The contacted body and
// the contact velocity list change only on success.
[[nodiscard]] std::expected<bool, PreparedServiceError> respond_to_contacted_body(
    ContactWorld& world, ContactImpulse& impulse, std::int32_t axis, std::array<std::int32_t, 2>& pair,
    EngineRandom* random);

[[nodiscard]] std::array<std::int32_t, 2> read_contact_velocity(const ContactWorld& world);
void write_contact_velocity(ContactWorld& world, const std::array<std::int32_t, 2>& velocity);
[[nodiscard]] std::array<std::int32_t, 2> read_actor_velocity(const ContactWorld& world, std::uint64_t index,
                                                              const std::array<std::int32_t, 2>& fallback);
[[nodiscard]] std::expected<void, PreparedServiceError> set_contacted_fall_speed(ContactWorld& world,
                                                                                 std::uint64_t actor,
                                                                                 std::int32_t speed);
// The actor rule of the contacted-body response as a value: what the response would do to a
// contacted tumbet, without doing it.
struct ActorResponseDecision {
  enum class Kind : std::uint8_t { None = 0, Blast = 1, FastFall = 2, Failed = 3, Exchange = 4 };
  Kind kind = Kind::None;
  std::int32_t impulse = 0;  // Blast: what the blast adds to vx (0 while the body is held)
  bool enters_mode = false;  // Blast: the actor is not yet in the target mode
  MovementMode target_mode{};
  std::int32_t speed = 0;          // FastFall: the fall speed
  ContactVelocities velocities{};  // Exchange: both new velocities
  ContactResponseError error{};    // Failed: why the exchange was refused
  friend bool operator==(const ActorResponseDecision&, const ActorResponseDecision&) = default;
};

// Blast (kind 10 with target 124..126), fast fall (kind 11 more than 8 pixels below the actor and
// no steeper than 45 degrees), none for an actor outside modes 118 and 123..126, otherwise the
// two-body exchange with the actor answering with `actor_mass`.
[[nodiscard]] ActorResponseDecision decide_actor_response(const MovementRecord& actor,
                                                          const ContactImpulse& impulse, std::int32_t axis,
                                                          std::int32_t actor_mass) noexcept;

// The rope coefficient C8 of the slot when present.
[[nodiscard]] std::expected<std::uint32_t, PreparedServiceError> attached_coefficient_c8(
    const MatchActorSlot& slot);

}  // namespace zk::sim
