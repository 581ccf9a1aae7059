// The computer player's step of the tick: owner checks, the world view, the output stage, the modes
// the engine plays, the position commit and the conversion of the decision into match commands.
#include "zk/engine/cpu_step.h"

#include <algorithm>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/cpu_modes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_command.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {
namespace {

using base::TextError;

// Teams count from 1, so every per-team array is read at `team - 1`, and a team of 0 must be
// refused before it gets that far.
constexpr std::uint8_t kTeams = 6;
// Both ends of the range are played. A mode of the output stage outside 100 ..= 125 is passed over
// without an error, and the tick then yields no commands.
constexpr std::uint8_t kPlayedModeFirst = 'd';  // 100
constexpr std::uint8_t kPlayedModeLast = '}';   // 125
// The tag of `cpu.decision` while it holds this tick's decision (2: none).
constexpr std::uint8_t kCpuDecisionPresent = 0;

// Control codes.
constexpr std::uint32_t kControlLeft = 1023;
constexpr std::uint32_t kControlRight = 1024;
constexpr std::uint32_t kControlAimUp = 1025;
constexpr std::uint32_t kControlAimDown = 1026;
constexpr std::uint32_t kControlFaceLeft = 1027;
constexpr std::uint32_t kControlFaceRight = 1028;
constexpr std::uint32_t kControlJump = 1029;
constexpr std::uint32_t kControlMakeRoom = 1030;
constexpr std::uint32_t kControlFirePress = 1031;
constexpr std::uint32_t kControlFireRelease = 1032;
constexpr std::uint32_t kControlEnd = 1033;
constexpr std::uint32_t kControlFuse = 1038;
constexpr std::uint32_t kControlTarget = 1041;
constexpr std::uint32_t kControlWeapon = 1042;
constexpr std::uint32_t kControlSkip = 1054;

// Type bytes of the control records.
constexpr std::uint8_t kControlTypePlain = 1;
// The type is kept in the record beside the code. `cpu_control_command` compares it for the target
// control alone; the other controls are converted by their code.
constexpr std::uint8_t kControlTypeFuse = 3;
constexpr std::uint8_t kControlTypeWeapon = 4;
constexpr std::uint8_t kControlTypeTarget = 5;

// Command kinds.
constexpr std::uint8_t kCommandInputCode = 0;
constexpr std::uint8_t kCommandWeapon = 1;
constexpr std::uint8_t kCommandTarget = 3;
constexpr std::uint8_t kCommandSkip = 7;
// Aiming up and aiming down share this kind; which of the first two payload bytes is set tells
// them apart.
constexpr std::uint8_t kCommandAim = 8;
constexpr std::uint8_t kCommandFuse = 11;
constexpr std::uint8_t kCommandFirePress = 14;
constexpr std::uint8_t kCommandFireRelease = 15;
constexpr std::uint8_t kCommandEnd = 17;

// Registry identity kinds.
constexpr std::uint8_t kIdentityActor = 0;
constexpr std::uint8_t kIdentityWorldObject = 1;
constexpr std::uint8_t kIdentityGrave = 2;

TextError text(std::string_view s) {
  return TextError(s);
}

// Answers an owner whose place in the actor table is not occupied.
TextError slot_text() {
  return session_text(actor_slot_error());
}

// Writes `v` with its lowest byte first. `byte` must be at least 1, and `byte + 3` must still lie
// in the command. For example, 1024 at byte 4 puts 0, 4, 0, 0 into payload[3] to payload[6].
void put_u32(std::array<std::uint8_t, kMatchCommandPayloadBytes>& payload, std::size_t byte,
             std::uint32_t v) {
  // `byte` counts from the command's first byte; the payload starts at byte 1.
  for (std::size_t i = 0; i < 4; ++i) payload[byte - 1 + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The eight-byte form of `put_u32`, with the same byte order and the same offset rule: byte 8
// lands in payload[7] to payload[14].
void put_u64(std::array<std::uint8_t, kMatchCommandPayloadBytes>& payload, std::size_t byte,
             std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) payload[byte - 1 + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills four fields and leaves `value`, `flag` and `sixth` at the defaults of `CpuControl`; the
// fuse, weapon and target builders set what they need afterwards.
CpuControl control(std::uint32_t code, std::uint8_t input, std::uint8_t second,
                   std::uint8_t type = kControlTypePlain) {
  CpuControl c;
  c.code = code;
  c.first = input;
  c.second = second;
  c.type = type;
  return c;
}

// The target-list kind of a world object by its `world.present` type; a mine record makes an
// untyped object a mine.
std::uint8_t world_object_kind(const ProjectileRecord& record) {
  const bool mine = record.mine.present != kAbsentPartTag;
  switch (static_cast<WorldKind>(record.world.present)) {
    // The mine record decides the kind in this case alone. A crate or an oil drum that carries one
    // keeps its own kind, though the caller still fills its `dud` and `primed`.
    case WorldKind::kNone:
      return mine ? kCpuTargetMine : kCpuTargetObject;
    case WorldKind::kUnnamed:
      return kCpuTargetMine;
    case WorldKind::kAnonymous:
      return kCpuTargetObject;
    case WorldKind::kCrate:
      return kCpuTargetCrate;
    case WorldKind::kOilDrum:
      return kCpuTargetOilDrum;
  }
  ZK_CHECK(false, "world object kind inside -1 ..= 3");
  return 0;
}

// The fire flag of the output stage: the wanted weapon has an entry in the configuration's weapon
// list whose GAME slot fires (kind 3, or kind 1 or 2 in mode 2), and a weapon with an action limit
// has not been used this turn and is present.
bool cpu_fire_flag(const configuration::MatchConfiguration& configuration, const EngineInventory& inventory,
                   std::uint32_t wanted, std::uint8_t team) {
  // Has to come first, because `wanted` indexes the descriptor, limit and counter tables below.
  if (wanted >= configuration::kWeaponSlots) return false;
  const bool listed =
      std::any_of(configuration.weapons.begin(), configuration.weapons.end(),
                  [wanted](const configuration::ConfiguredWeapon& w) { return w.id == wanted; });
  if (!listed) return false;
  const configuration::GameWeaponDescriptor& slot = configuration.descriptor[wanted];
  // Kind 3 fires in any mode. A slot of kind 1 fires in mode 2 but not in mode 1.
  const bool fires = slot.kind == 3 || ((slot.kind == 1 || slot.kind == 2) && slot.mode == 2);
  if (!fires) return false;
  // A limit of 0 means there is no limit, so neither the use counter nor the presence of the
  // weapon is looked at.
  if (configuration.action_limits[wanted] == 0) return true;
  // Counters are kept per weapon and team, so a use by another team does not clear the flag. A
  // `present` value of 2 stands for a weapon that is not there.
  return inventory.use_counters[wanted][team - 1] == 0 && inventory.weapons[wanted].present != 2;
}

// Checks a (team, tumbet) pair against the teams and their member counts.
std::expected<void, TextError> check_identity(std::uint32_t team, std::uint32_t tumbet, const Statistics& s) {
  // The team is tested before it indexes `member_counts`. With a count of 4, members 1 to 4 pass
  // while 0 and 5 are refused.
  if (team < 1 || team > kTeams) return std::unexpected(text(kCpuUnsupportedTeam));
  if (tumbet < 1 || tumbet > s.member_counts[team - 1]) return std::unexpected(text(kCpuUnsupportedTumbet));
  return {};
}

}  // namespace

// Goes through the record's copy constructor into a new object, so the returned pointer shares no
// ownership with the record passed in.
std::shared_ptr<CpuPlayerRecord> copy_cpu_record(const CpuPlayerRecord& record) {
  return std::make_shared<CpuPlayerRecord>(record);
}

// Reuses the control record's layout with other meanings: `first` and `second` hold the target
// position here, not the input and the member. The result is kept for reading and must not be
// given to `cpu_control_command`. Negative codes keep their bits, so -1 is stored as 4294967295.
CpuControl stored_cpu_decision(const sim::CpuDecision& decision) noexcept {
  CpuControl c;
  c.code = static_cast<std::uint32_t>(decision.code);
  c.first = decision.target_x;
  c.second = decision.target_y;
  c.value = decision.wanted_weapon;
  c.flag = static_cast<std::uint32_t>(decision.fuse_seconds);
  c.sixth = static_cast<std::uint32_t>(decision.further);
  return c;
}

// Expands one decision code into at most three records, in the order in which they are to become
// commands. The order matters: facing comes before a jump, press before release, and the weapon
// before its fuse or target.
std::vector<CpuControl> cpu_decision_controls(const sim::CpuDecision& decision, std::uint8_t input,
                                              std::uint8_t member) {
  const std::int32_t code = decision.code;
  // The member goes only into the decisions that set a weapon, a fuse or a target (107 to 110);
  // the others carry 0.
  const std::uint8_t second = code >= 107 && code <= 110 ? member : 0;
  auto plain = [&](std::uint32_t c) { return control(c, input, second); };
  // Three seconds become the value 2. Zero seconds wrap round to 4294967295, which is above 255
  // and therefore refused at the conversion.
  auto fuse = [&] {
    CpuControl c = control(kControlFuse, input, second, kControlTypeFuse);
    // The fuse seconds 1 ..= 5 become the fuse byte 0 ..= 4; other values pass on as they are and
    // the command conversion refuses what does not fit a byte.
    c.value = static_cast<std::uint32_t>(decision.fuse_seconds) - 1;
    return c;
  };
  // Carries the weapon's id. `cpu_control_command` later replaces it by the position in the
  // configured list and does not read `flag`.
  auto weapon = [&] {
    CpuControl c = control(kControlWeapon, input, second, kControlTypeWeapon);
    c.value = decision.wanted_weapon;
    c.flag = 1;
    return c;
  };
  switch (code) {
    // The sign of a jump code is not its facing: -3 and 2 face right, -2 and 3 face left. Codes 3
    // and -3 jump twice, 2 and -2 once.
    case -3:
      return {plain(kControlFaceRight), plain(kControlJump), plain(kControlJump)};
    case -2:
      return {plain(kControlFaceLeft), plain(kControlJump)};
    case -1:
      return {plain(kControlLeft)};
    case 1:
      return {plain(kControlRight)};
    case 2:
      return {plain(kControlFaceRight), plain(kControlJump)};
    case 3:
      return {plain(kControlFaceLeft), plain(kControlJump), plain(kControlJump)};
    case 100:
      return {plain(kControlEnd)};
    case 101:
      return {plain(kControlMakeRoom)};
    case 102:
      return {plain(kControlFaceLeft)};
    case 103:
      return {plain(kControlFaceRight)};
    case 104:
      return {plain(kControlFirePress)};
    case 105:
      return {plain(kControlFireRelease)};
    case 106:
      return {plain(kControlFirePress), plain(kControlFireRelease)};
    case 107:
      return {fuse()};
    case 108:
      return {weapon()};
    case 109:
      return {weapon(), fuse()};
    case 110: {
      CpuControl target = control(kControlTarget, input, second, kControlTypeTarget);
      // Packs y into the upper and x into the lower 16 bits, so x must stay below 65536 or it
      // would alter y. For x 300 and y 200 the value is 200 * 65536 + 300 = 13107500.
      target.value = (static_cast<std::uint32_t>(decision.target_y) << 16) |
                     static_cast<std::uint32_t>(decision.target_x);
      target.flag = static_cast<std::uint32_t>(decision.further);
      return {weapon(), target};
    }
    case 111:
      return {plain(kControlSkip)};
    case 112:
      return {plain(kControlAimUp)};
    case 113:
      return {plain(kControlAimDown)};
    // Code 0 and unlisted codes give an empty list. The step still stores such a decision as
    // present, but sends no commands for it.
    default:
      return {};
  }
}

// Turns one control record into one command for the actor slot `slot`. A record that cannot be
// expressed is an error and is never dropped silently, and the caller then gives up the whole
// step.
std::expected<MatchCommand, TextError> cpu_control_command(
    const CpuControl& c, std::uint64_t slot, const configuration::MatchConfiguration& configuration) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> payload{};
  switch (c.code) {
    case kControlLeft:
    case kControlRight:
    case kControlFaceLeft:
    case kControlFaceRight:
    case kControlJump:
    case kControlMakeRoom:
      // These six controls share one command kind, so the control code itself travels in the
      // payload to tell them apart.
      put_u32(payload, 4, c.code);
      return MatchCommand::make(kCommandInputCode, slot, payload);
    case kControlAimUp:
      payload[0] = 1;
      return MatchCommand::make(kCommandAim, slot, payload);
    case kControlAimDown:
      payload[1] = 1;
      return MatchCommand::make(kCommandAim, slot, payload);
    case kControlFirePress:
      return MatchCommand::make(kCommandFirePress, slot, payload);
    case kControlFireRelease:
      return MatchCommand::make(kCommandFireRelease, slot, payload);
    case kControlEnd:
      return MatchCommand::make(kCommandEnd, slot, payload);
    case kControlFuse:
      // The test precedes the narrowing to a byte; without it 256 would arrive as 0, the value for
      // one second.
      if (c.value >= 256) return std::unexpected(text(kCpuFuseOutside));
      payload[0] = static_cast<std::uint8_t>(c.value);
      return MatchCommand::make(kCommandFuse, slot, payload);
    case kControlTarget:
      // The command has no place for `sixth`, so a record in which it is not zero is refused
      // instead of losing the word.
      if (c.type != kControlTypeTarget || c.sixth != 0) return std::unexpected(text(kCpuTargetTrailing));
      put_u32(payload, 4, static_cast<std::uint32_t>(c.first));
      put_u32(payload, 8, static_cast<std::uint32_t>(c.second));
      put_u32(payload, 12, c.value);
      put_u32(payload, 16, c.flag);
      return MatchCommand::make(kCommandTarget, slot, payload);
    case kControlWeapon: {
      const auto& weapons = configuration.weapons;
      // The command names a weapon by its position in the configured list, not by its id. With ids
      // 7, 12 and 30 in the list, id 12 is sent as 1. If an id is listed twice, the first position
      // counts.
      const auto it = std::find_if(weapons.begin(), weapons.end(),
                                   [&](const configuration::ConfiguredWeapon& w) { return w.id == c.value; });
      if (it == weapons.end()) return std::unexpected(text(kCpuUnpreparedCapability));
      put_u64(payload, 8, static_cast<std::uint64_t>(it - weapons.begin()));
      return MatchCommand::make(kCommandWeapon, slot, payload);
    }
    case kControlSkip:
      return MatchCommand::make(kCommandSkip, slot, payload);
    default:
      return std::unexpected(text(kCpuNoReceiver));
  }
}

// Finds whom the computer player acts for: the turn's owner, or the tumbet that the statistics
// redirect this owner to. Both `step_computer_player` and `apply_cpu_step_effects` resolve the
// owner here, so turn and statistics must not change between the two calls.
std::expected<CpuOwner, TextError> cpu_step_owner(const TickWorld& world) {
  const auto turn = world.turn.borrow();
  if (turn->turn.owner_present != 1) return std::unexpected(text(kCpuNoControllerOwner));
  const auto statistics = world.statistics.borrow();
  if (statistics->failure) return std::unexpected(TextError(*statistics->failure));
  CpuOwner owner{turn->turn.owner_team, turn->turn.owner_member};
  // Must come before `owner.slot()` is used as an index into the redirections.
  ZK_TRY(check_identity(owner.team, owner.tumbet, *statistics));
  const std::uint32_t redirection = statistics->redirections[owner.slot()];
  if (redirection != 0) {
    // The team lies in the low 16 bits and the member in the high 16 bits; 0 means no redirection.
    // For example, 0x00030002 leads to team 2, member 3. The result is not looked up again, so
    // redirections do not chain.
    const std::uint32_t team = redirection & 0xFFFFu;
    const std::uint32_t tumbet = redirection >> 16;
    // Checks the full 16-bit values before they are narrowed to bytes; otherwise a team of 258
    // would pass as team 2.
    ZK_TRY(check_identity(team, tumbet, *statistics));
    owner = CpuOwner{static_cast<std::uint8_t>(team), static_cast<std::uint8_t>(tumbet)};
  }
  return owner;
}

// Walks the registry in its own order and fills both lists of the view in that order. An actor
// enters both lists, a world object or a grave only the targets. An identity without a matching
// record ends the walk with an error, and the lists are then only partly filled.
std::expected<void, TextError> collect_cpu_world_lists(const TickWorld& world, const SlotTable& actors,
                                                       const CpuOwner& owner, CpuWorldView& view) {
  const configuration::MatchConfiguration& configuration = *world.configuration;
  const auto turn = world.turn.borrow();
  const auto objects = world.world_objects.borrow();
  const auto journal = world.journal.borrow();
  const CommonRegistry& registry = journal->registry;
  const std::uint64_t acting_slot = owner.slot();
  view.tumbets.clear();
  view.targets.clear();
  // At most one record of each list per live identity, so the lists are bounded by the registry.
  view.tumbets.reserve(sim::kActorSlots);
  view.targets.reserve(registry.order_count());
  for (std::uint64_t i = 0; i < registry.order_count(); ++i) {
    // `order()` yields positions in `entries()`, not the entries themselves.
    const RegistryEntry& entry = registry.entries()[registry.order()[i]];
    ZK_CHECK(entry.live(), "live physical identity");
    const PhysicalIdentity& id = entry.identity;
    switch (id.kind()) {
      case kIdentityActor: {
        const std::uint64_t s = id.slot();
        if (s >= sim::kActorSlots || !actors[s].occupied()) return std::unexpected(text(kCpuLostTumbet));
        const sim::MatchActorSlot& slot = actors[s];
        if (slot.health.bound != 1) return std::unexpected(text(kCpuNoHealthBinding));
        // Each team has eight consecutive slots, so slot 10 is team 2, member 3.
        const auto team = static_cast<std::uint8_t>(s / 8 + 1);
        const auto member = static_cast<std::uint8_t>(s % 8 + 1);
        const std::uint8_t acting = s == acting_slot ? 1 : 0;
        CpuTumbetView tumbet;
        tumbet.x = slot.movement.x;
        tumbet.y = slot.movement.y;
        tumbet.health = slot.health.record.health;
        tumbet.starting = configuration.roster[team - 1].health[member - 1];
        tumbet.team = team;
        tumbet.member = member;
        tumbet.computer = configuration.cpu != nullptr ? configuration.cpu->teams[team - 1].is_computer : 0;
        tumbet.acting = acting;
        view.tumbets.push_back(tumbet);
        CpuTargetView target;
        target.x = slot.movement.x;
        target.y = slot.movement.y;
        target.health = slot.health.record.health;
        target.kind = kCpuTargetTumbet;
        // Compares with the team that owns the turn, while `acting` marks the slot of the owner
        // after redirection.
        target.same_team = team == turn->turn.owner_team ? 1 : 0;
        target.acting = acting;
        view.targets.push_back(target);
        break;
      }
      case kIdentityWorldObject: {
        const std::uint64_t n = id.index();
        // Besides range and vacancy, the record's `order` must equal the identity's value, so a
        // place that now holds a different object is not taken for the registered one.
        if (n >= objects->projectile.size() || objects->projectile[n].vacant() ||
            objects->projectile[n].order != id.value()) {
          return std::unexpected(text(kCpuLostProjectile));
        }
        const ProjectileRecord& record = objects->projectile[n];
        CpuTargetView target;
        target.x = record.body.x;
        target.y = record.body.y;
        target.kind = world_object_kind(record);
        if (record.mine.present != kAbsentPartTag) {
          // The engine's mine record keeps no dud word; a triggered mine counts as primed.
          target.dud = 0;
          target.primed = record.triggered() != 0 ? 1 : 0;
        }
        view.targets.push_back(target);
        break;
      }
      case kIdentityGrave: {
        const std::uint64_t g = id.index();
        if (g >= kGraveRecords || objects->grave[g].vacant()) return std::unexpected(text(kCpuLostGrave));
        CpuTargetView target;
        target.x = objects->grave[g].body.x;
        target.y = objects->grave[g].body.y;
        target.kind = kCpuTargetGrave;
        view.targets.push_back(target);
        break;
      }
      default:
        // Other identities (the terrain and the like) are not part of the computer player's view.
        break;
    }
  }
  return {};
}

// Decides and reports, but moves nothing: the actors and the trailer are read-only here. The
// commands are returned, while the position and the advanced random generator wait in `world.cpu`
// until `apply_cpu_step_effects` writes them.
std::expected<std::vector<MatchCommand>, TextError> step_computer_player(
    TickWorld& world, const SlotTable& actors, const sim::ActorTableTrailer& trailer,
    CpuStepServices& services) {
  const configuration::MatchConfiguration& configuration = *world.configuration;
  // Stays borrowed until the function returns. The helpers called below with `world` borrow other
  // parts of it.
  auto cpu = world.cpu.borrow_mut();
  // This tick's control records, decision and commit start empty on every tick.
  cpu->controls.clear();
  cpu->decision = CpuControl{};
  cpu->decision_tag = kNoCpuDecision;
  cpu->commit = 0;
  if (cpu->record != nullptr) cpu->record->pending_play.reset();
  // Comes after the clearing, so an inactive computer player leaves no decision or commit of an
  // earlier tick behind.
  if (cpu->active != 1) return std::vector<MatchCommand>{};

  // 1. Whom the step acts for.
  const CpuOwner owner = ZK_TRY(cpu_step_owner(world));
  if (configuration.cpu == nullptr) return std::unexpected(text(kCpuNoSetupProfile));
  const std::uint64_t slot_number = owner.slot();
  if (!actors[slot_number].occupied()) return std::unexpected(slot_text());
  const sim::MatchActorSlot& slot = actors[slot_number];

  // 2. The owner's fall limit.
  CpuWorldView view;
  // A limit stored with the actor takes precedence; only without one is it derived from the
  // vertical force.
  if (slot.context.second_context_present != 0) {
    view.fall_limit = static_cast<std::int32_t>(slot.context.second_context_value);
  } else {
    view.fall_limit = ZK_TRY(tick_fall_limit(trailer.entry_context.force_y));
  }

  // 3 and 4. The world view and the computer player's world.
  ZK_TRY(collect_cpu_world_lists(world, actors, owner, view));
  view.layout = terrain_source::terrain_layout_view(*world.terrain);
  view.water_level = trailer.entry_context.world_height;
  view.owner = owner;
  view.owner_x = slot.movement.x;
  view.owner_y = slot.movement.y;
  // The view has to be complete by now, since the computer player's world is formed from it.
  std::unique_ptr<CpuAiWorld> ai = ZK_TRY(services.form_ai_world(view));
  ZK_CHECK(ai != nullptr, "formed computer player world");
  if (cpu->record == nullptr) return std::unexpected(text(kCpuNoRetainedTask));
  CpuPlayerRecord& record = *cpu->record;

  CpuRequest request;
  sim::CpuTumbetState tumbet;
  bool hold = false;
  bool fire = false;
  {
    // These borrows end with the block, so turn, inventory and sudden death are no longer held
    // while the output stage and the modes run. What they need is copied into `request`, `tumbet`,
    // `hold` and `fire`.
    const auto turn = world.turn.borrow();
    const auto inventory = world.inventory.borrow();
    const EngineInventory& inv = inventory->inventory;
    // A finished record or a team without an active tumbet is an ordinary quiet tick: no commands
    // and no error.
    if (record.finished != 0 || turn->turn.owner_present != 1 || inv.active_tumbet[owner.team - 1] == 0) {
      return std::vector<MatchCommand>{};
    }
    const auto sudden_death = world.sudden_death.borrow();
    request.mode = static_cast<std::uint32_t>(slot.movement.mode);
    request.x = slot.movement.x;
    request.y = slot.movement.y;
    request.facing = slot.movement.facing;
    request.team_weapon = inv.team_weapon[owner.team - 1];
    request.turn_tumbet = turn->turn.owner_member;
    request.water_rise_pixels = configuration.water_rise_pixels;
    request.planning = inv.team_planning[owner.team - 1];
    request.attached = inv.attachment[slot_number] != 0 ? 1 : 0;
    request.sudden_death = sudden_death->transition_delay != 0 || sudden_death->active != 0 ? 1 : 0;
    request.search_off = slot.jump_lock != 0 ? 1 : 0;
    // The aim and power the output stage compares are those of the owner's shot record, which the
    // aim commands and the charge step change: the output stage aims and charges until they equal
    // the option's.
    const AimControl& shot = inv.actor_controls[slot_number].shooting;
    request.aim = shot.aim;
    request.power = shot.charge;
    request.controls_ended = turn->control.controls_ended;
    tumbet = sim::CpuTumbetState{request.mode, request.aim, request.power, request.team_weapon};
    hold = request.controls_ended != 0;
    // 5. The hold byte follows the team's planning byte.
    record.output.hold = inv.team_planning[owner.team - 1];
    // Uses the weapon wanted before this tick's output step, as `step_cpu_output` takes the flag
    // as an input.
    fire = cpu_fire_flag(configuration, inv, record.output.wanted_weapon, owner.team);
  }

  // 5 and 6. The output stage, then the modes the tick plays.
  std::optional<sim::CpuDecision> decision;
  std::optional<CpuPoint> commit;
  const sim::CpuOutputStep step = sim::step_cpu_output(record.output, hold, tumbet, fire);
  // A decision of the output stage is used as it is, and no mode is played in that tick. Only an
  // unplayed mode within the range goes on to `play_cpu_mode`.
  if (step.kind == sim::CpuOutputStep::Kind::kDecision) {
    decision = step.decision;
  } else if (step.kind == sim::CpuOutputStep::Kind::kUnplayed && step.mode >= kPlayedModeFirst &&
             step.mode <= kPlayedModeLast) {
    CpuModeWorld mode_world{view, *ai};
    // The modes draw from a copy, because the trailer cannot be written here. If playing fails,
    // the copy is dropped and its draws have no effect.
    sim::EngineRandom play = trailer.random.play;
    auto played = play_cpu_mode(record, mode_world, request, play);
    if (!played) return std::unexpected(TextError(cpu_work_error_text(played.error())));
    // Kept only if numbers were drawn; an empty `pending_play` tells the later step to leave the
    // generator alone.
    if (play != trailer.random.play) record.pending_play = play;
    if (played->status) cpu->status = *played->status;
    decision = played->decision;
    commit = played->commit;
  }

  // 7. The position commit: the owner must not newly touch a body at the committed position.
  if (commit) {
    // The contact test runs against the terrain as it stands after the pending changes, not
    // against the unchanged layout.
    auto changes = world.terrain_changes.borrow_mut();
    const ChangedTerrainBytes bytes =
        ZK_TRY(terrain_layout_after_changes(*changes, *world.terrain, services.girder_stamper()));
    const bool touches =
        ZK_TRY(slot_body_contacts(actors.slots(), *world.terrain, services.holder_constraints(),
                                  bytes.bytes(), slot_number, commit->x, commit->y));
    if (touches) return std::unexpected(text(kCpuCommitMoved));
    cpu->commit = 1;
    cpu->commit_x = commit->x;
    cpu->commit_y = commit->y;
  }

  // 8 and 9. The decision as control records, and the records as commands for the owner's slot.
  std::vector<MatchCommand> commands;
  if (decision) {
    std::vector<CpuControl> controls = cpu_decision_controls(*decision, cpu->input, owner.tumbet);
    ZK_CHECK(controls.size() <= kCpuCommandLimit, "computer player control count");
    commands.reserve(controls.size());
    // All records are converted before `cpu->controls` and the decision are stored, so a refused
    // record leaves both of them empty.
    for (const CpuControl& c : controls)
      commands.push_back(ZK_TRY(cpu_control_command(c, slot_number, configuration)));
    cpu->controls = std::move(controls);
    cpu->decision = stored_cpu_decision(*decision);
    cpu->decision_tag = kCpuDecisionPresent;
  }
  return commands;
}

// Second half of the step, to be called after `step_computer_player` in the same tick. The random
// generator is written back even if no position was committed.
void apply_cpu_step_effects(TickWorld& world, SlotTable& actors, sim::ActorTableTrailer& trailer) {
  auto cpu = world.cpu.borrow_mut();
  if (cpu->record != nullptr && cpu->record->pending_play) {
    trailer.random.play = *cpu->record->pending_play;
    // Cleared once applied, so that a repeated call cannot set the generator back to this state.
    cpu->record->pending_play.reset();
  }
  if (cpu->commit != 1) return;
  // The owner was valid when the position was committed, so failing to find it now is treated as a
  // broken invariant and not as an error to return.
  const auto owner = cpu_step_owner(world);
  ZK_CHECK(owner.has_value(), "computer player owner of a committed step");
  const std::uint64_t slot = owner->slot();
  ZK_CHECK(actors[slot].occupied(), "match actor slot");
  sim::MatchActorSlot& s = actors.edit(slot);
  s.movement.x = cpu->commit_x;
  s.movement.y = cpu->commit_y;
  s.movement.wake = 0;
}

}  // namespace zk::engine
