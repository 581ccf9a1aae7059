// The turn HUD texts, read from the engine state of a running match.
#include "zk/runtime/turn_hud.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/windows_1252.h"
#include "zk/controls/shot_choices.h"
#include "zk/controls/weapon_menu.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/tick.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

// Weapon codes the texts tell apart.
constexpr std::uint8_t kHudDynamite = 17;
// The tool text compares these codes with a configured row's id. They also index the name table
// below, so 17 gives "Dynamite" and 38 gives "Ming Vase".
constexpr std::uint8_t kHudMine = 18;
constexpr std::uint8_t kHudGirder = 27;
constexpr std::uint8_t kHudHolyGrenade = 34;
constexpr std::uint8_t kHudMingVase = 38;

// Movement modes.
constexpr std::uint32_t kHudRopeReleasedMode = 114;
// Modes 120 to 122 form the attached range in the tool text. Mode 120 alone also selects the rope
// instructions, so the two checks there overlap and their order matters.
constexpr std::uint32_t kHudRopeAttachedMode = 120;
constexpr std::uint32_t kHudToolModeLast = 122;

// Terrain-tool use states.
constexpr std::uint8_t kHudToolRunning = 2;
constexpr std::uint8_t kHudToolComplete = 5;

// The bounce byte of a slot with no shot being set up.
constexpr std::uint8_t kHudNoShot = 2;
// Any other bounce value reads as high. The presence value 2 has already been turned away by the
// time this is compared.
constexpr std::uint8_t kHudLowBounce = 0;

// Actors lie in one flat array, eight slots per team, whether or not the slots are filled. Team
// index 2, member index 3 is actor 2 * 8 + 3 = 19.
constexpr std::size_t kHudTeams = 6;
constexpr std::size_t kHudTeamSlots = 8;
constexpr double kHudMilliseconds = 1000.0;

// The catalogue's short names, by weapon code (0 is no weapon).
constexpr std::array<std::string_view, 49> kHudWeaponNames = {
    "",
    "Bazooka",
    "Homing Missile",
    "Mortar",
    "Homing Pigeon",
    "Grenade",
    "Cluster Bomb",
    "Banana Bomb",
    "Homing Cluster",
    "Shotgun",
    "Handgun",
    "Uzi",
    "Minigun",
    "Fire Punch",
    "Zorudi Vado",
    "Kamikaze",
    "Prod",
    "Dynamite",
    "Mine",
    "Sheep",
    "Super Sheep",
    "Air Strike",
    "Homing Strike",
    "Napalm Strike",
    "Mail Strike",
    "Blow Torch",
    "Pneumatic Drill",
    "Girder",
    "Baseball Bat",
    "Zedid Uziv",
    "Bungee",
    "Parachute",
    "Teleport",
    "Dudiv Adered",
    "Holy Grenade",
    "Salvation Army",
    "MB Bomb",
    "Petrol Bomb",
    "Ming Vase",
    "Sheep Strike",
    "Carpet Bomb",
    "Mad Cow",
    "Old Woman",
    "Cloned Sheep",
    "Donkey",
    "Skip Go",
    "Surrender",
    "Nuclear Bomb",
    "Magic Bullet",
};
// Indexed by the row's melee kind, not by weapon code, so the order must follow the kinds: 4 is
// "Baseball Bat".
constexpr std::array<std::string_view, 5> kHudMeleeNames = {"Fire Punch", "Zorudi Vado", "Kamikaze", "Prod",
                                                            "Baseball Bat"};
// Indexed by the terrain tool's id, again not by weapon code.
constexpr std::array<std::string_view, 3> kHudToolNames = {"Blow Torch", "Pneumatic Drill", "Girder"};

// Decodes Windows-1252 bytes, as team and tumbet names are held, into UTF-8 one character at a
// time.
[[nodiscard]] std::string th_text(const std::vector<std::uint8_t>& bytes) {
  // A byte without a character shows as the replacement mark rather than failing the record.
  std::string text;
  for (const std::uint8_t byte : bytes)
    base::append_utf8(text, base::windows_1252_char(byte).value_or(U'\uFFFD'));
  return text;
}

// Only a digits value of 1 gives one decimal; anything else gives two. 1500 ms becomes "1.5" or
// "1.50". Negative input keeps its sign, so callers clamp first where a countdown may run below
// zero.
[[nodiscard]] std::string th_seconds(std::int64_t milliseconds, int digits) {
  const double seconds = static_cast<double>(milliseconds) / kHudMilliseconds;
  return digits == 1 ? fmt::format("{:.1f}", seconds) : fmt::format("{:.2f}", seconds);
}

[[nodiscard]] std::int64_t th_not_negative(std::int64_t value) noexcept {
  return std::max<std::int64_t>(value, 0);
}

// The owner's team number is one-based and 0 means no owner, so 3 selects teams[2]. The result is
// null when bit 0 of the presence word is clear or the number lies past the configured teams;
// callers must test for it. The pointer refers into the engine's configuration.
[[nodiscard]] const configuration::ConfigTeam* th_turn_team(const engine::MatchEngine& engine) noexcept {
  const sim::TurnRecord& turn = engine.turn;
  if ((turn.owner_present & 1) == 0 || turn.owner_team == 0) return nullptr;
  const std::size_t index = turn.owner_team - 1u;
  if (index >= engine.configuration.teams.size()) return nullptr;
  return &engine.configuration.teams[index];
}

// The turn team's pre-action pause in milliseconds, when it is being shown.
[[nodiscard]] std::optional<std::uint32_t> th_pre_action_pause(const engine::MatchEngine& engine) noexcept {
  const sim::TurnRecord& turn = engine.turn;
  // Both conditions are needed: the pause belongs to phase 1 and counts only while the controller
  // is blocked. The headline and the clock line both ask this function, so they agree on when a
  // pause is on.
  if (engine_turn_phase(engine) != 1 || engine.turn_control.selection.controller_blocked == 0)
    return std::nullopt;
  // The range check comes before the subtraction below, which keeps the index within 0 to 5.
  if (turn.owner_team < 1 || turn.owner_team > kHudTeams) return std::nullopt;
  const std::uint32_t pause = engine.turn_control.selection.a8[turn.owner_team - 1u];
  if (pause < 1) return std::nullopt;
  return pause;
}

// Searches by weapon code, because a code is not a row's position in the configured list. Null
// means that this match has no row for the code.
[[nodiscard]] const weapons::ConfiguredWeapon* th_row_of(const engine::MatchEngine& engine,
                                                         std::uint8_t code) noexcept {
  const std::vector<weapons::ConfiguredWeapon>& rows = engine.configuration.weapons;
  const auto found =
      std::ranges::find_if(rows, [&](const weapons::ConfiguredWeapon& w) { return w.id == code; });
  return found == rows.end() ? nullptr : &*found;
}

// An object is live while its record is occupied and not removed.
[[nodiscard]] bool th_live(const engine::ProjectileRecord& record) noexcept {
  return !record.vacant() && record.removed() == 0;
}

// A record is a mine when its mine part carries anything but the absent tag; the weapon code plays
// no part.
[[nodiscard]] bool th_is_mine(const engine::ProjectileRecord& record) noexcept {
  return record.mine.present != engine::kAbsentPartTag;
}

// What the texts read of the turn: the active slot, its tumbet, its controls and its selected row.
struct HudTurn {
  // Borrowed, like the pointers below, so a HudTurn must not outlive the engine or be kept across
  // changes to it.
  const engine::MatchEngine* engine = nullptr;
  std::optional<std::uint64_t> slot{};
  const sim::MatchActorSlot* actor = nullptr;  // present tumbets only
  // Set whenever there is an active slot, even if no tumbet is in it.
  const engine::ActorControls* controls = nullptr;
  // Non-null only when controls is non-null too. The tool and fuse texts rely on this when they
  // dereference controls after testing just the weapon.
  const weapons::ConfiguredWeapon* weapon = nullptr;
  // Stays 0 when no weapon is selected, which is also a valid row index, so test weapon before
  // using it.
  std::uint64_t row = 0;

  [[nodiscard]] bool active() const noexcept { return slot.has_value(); }
  [[nodiscard]] std::uint32_t mode() const noexcept {
    return actor == nullptr ? 0 : static_cast<std::uint32_t>(actor->movement.mode);
  }
  // Without controls there is no shot either, so callers need not test the slot first.
  [[nodiscard]] bool shot_set_up() const noexcept {
    return controls != nullptr && controls->shooting.bounce != kHudNoShot;
  }
};

[[nodiscard]] HudTurn th_turn(const engine::MatchEngine& engine) noexcept {
  HudTurn t;
  t.engine = &engine;
  t.slot = active_slot(engine);
  // Without an active slot every pointer except engine stays null, and the texts fall back to
  // their absent or default wording.
  if (!t.slot) return t;
  const sim::MatchActorSlot& actor = engine.actors[*t.slot];
  if (actor.occupied()) t.actor = &actor;
  t.controls = &engine.inventory.actor_controls[*t.slot];
  // The selection is a row index and is bounds-checked here, so a stale or missing selection
  // leaves weapon null instead of pointing past the list.
  if (t.controls->selection_present != 0 &&
      t.controls->selected_weapon < engine.configuration.weapons.size()) {
    t.row = t.controls->selected_weapon;
    t.weapon = &engine.configuration.weapons[t.row];
  }
  return t;
}

// Matches on the row index, not the weapon code. With no weapon selected the row is 0 and would
// match the first row's objects, so callers return before this when weapon is null.
[[nodiscard]] std::vector<const engine::ProjectileRecord*> th_live_objects_of(const HudTurn& t) {
  std::vector<const engine::ProjectileRecord*> found;
  for (const engine::ProjectileRecord& record : t.engine->projectile) {
    if (th_live(record) && record.weapon == t.row) found.push_back(&record);
  }
  return found;
}

// Returns the text and writes its kind through the reference. The computer suffix leaves the kind
// alone, while the pause, tested last, replaces the turn kind so that a pause counts as a headline
// of its own.
[[nodiscard]] std::string th_headline(const engine::MatchEngine& engine, HeadlineKind& kind) {
  const configuration::ConfigTeam* team = th_turn_team(engine);
  const std::string name = team == nullptr ? std::string{} : th_text(team->name);
  std::string headline;
  switch (engine_turn_phase(engine)) {
    case 0:
      headline = "Preparing turn";
      kind = HeadlineKind::kPreparing;
      break;
    case 1:
      headline = name + "'s turn";
      kind = HeadlineKind::kTurn;
      break;
    case 2:
      headline = name + "'s retreat";
      kind = HeadlineKind::kRetreat;
      break;
    case 3:
      headline = "Resolving shots and deaths";
      kind = HeadlineKind::kResolving;
      break;
    default:
      headline = "Match complete";
      kind = HeadlineKind::kComplete;
      break;
  }
  if (computer_turn(engine)) headline += " \u00b7 Computer-controlled";
  if (th_pre_action_pause(engine)) {
    headline += " \u00b7 Pre-action pause";
    kind = HeadlineKind::kPreActionPause;
  }
  return headline;
}

// Needs the finished headline, because outside phases 1 and 2 the turn part repeats it. With 32500
// ms left in the turn and 600000 ms in the round it starts "32.5 s · Round 600.0 s".
[[nodiscard]] std::string th_clock_line(const engine::MatchEngine& engine, const std::string& headline) {
  const sim::TurnRecord& turn = engine.turn;
  const bool sudden_death = engine.sudden_death.active != 0;
  std::string turn_part;
  std::string round_part;
  // Hiding the time also hides the pause length, but sudden death and the water level still show.
  if (engine.configuration.hide_time) {
    turn_part = "Time hidden";
    round_part = sudden_death ? "Sudden death" : "Round time hidden";
  } else {
    switch (engine_turn_phase(engine)) {
      case 1:
        if (const std::optional<std::uint32_t> pause = th_pre_action_pause(engine)) {
          turn_part = fmt::format("Pre-action pause \u00b7 {} ms", *pause);
        } else {
          turn_part = th_seconds(turn.turn_left_ms, 1) + " s";
        }
        break;
      case 2:
        turn_part = "Retreat \u00b7 " + th_seconds(turn.retreat_left_ms, 1) + " s";
        break;
      default:
        turn_part = headline;
        break;
    }
    round_part = sudden_death ? std::string("Sudden death")
                              : "Round " + th_seconds(engine.sudden_death.round_ms, 1) + " s";
  }
  return fmt::format("{} \u00b7 {} \u00b7 Water level {}", turn_part, round_part,
                     engine::current_water_level(engine.environment));
}

[[nodiscard]] std::string th_aim_text(const HudTurn& t) {
  if (t.controls == nullptr || !t.shot_set_up()) return std::string(kHudAbsentText);
  // A full 65536 units span 180 degrees, shifted so that the middle is level: 0 gives -90.0, 32768
  // gives 0.0 and 49152 gives 45.0.
  const double angle = static_cast<double>(t.controls->shooting.aim) * 180.0 / 65536.0 - 90.0;
  return fmt::format("{:.1f}\u00b0", angle);
}

// The strike's side as the slot chose it: −1 brings it in from the right.
[[nodiscard]] std::int32_t th_strike_direction(const MatchRuntimeState& state, const HudTurn& t) {
  // Without a tick service or an active slot the answer is 0, which the caller words as coming
  // from the left.
  if (state.services.tick == nullptr || !t.slot) return 0;
  const std::optional<engine::AimChoices> choices = state.services.tick->aim_choices(*t.slot);
  return choices ? choices->direction_value : 0;
}

// The first matching case wins, so the order is part of the result: the tumbet's movement comes
// before the weapon's kind, and the charge percentage is left for weapons that fit no earlier
// case.
[[nodiscard]] std::string th_tool_text(const MatchRuntimeState& state, const HudTurn& t) {
  if (t.weapon == nullptr) return "Select a weapon";
  const weapons::ConfiguredWeapon& w = *t.weapon;
  const engine::ActorControls& c = *t.controls;
  const bool on_field = t.active() && t.actor != nullptr;
  if (on_field) {
    const std::uint32_t mode = t.mode();
    // Tested before the rope cases, so a tumbet hanging in mode 120 with Dynamite selected reads
    // "Fire to drop" rather than the rope controls.
    if (mode >= kHudRopeAttachedMode && mode <= kHudToolModeLast) {
      if (w.id == kHudDynamite || w.id == kHudMine || w.id == kHudMingVase)
        return "Attached \u00b7 Fire to drop";
      if (w.id == kHudHolyGrenade) return "Attached \u00b7 Fire to throw";
    }
    // Also asks that the selected row has a rope. After a switch to another weapon the released
    // rope is no longer mentioned and the text follows that weapon.
    if (mode == kHudRopeReleasedMode && w.has_rope()) return "Rope released \u00b7 Fire to re-attach";
    if (mode == kHudRopeAttachedMode) {
      // The rope's re-fire count is the second rope word of the movement record.
      if (w.has_rope() && w.rope.repeat > 0) {
        return fmt::format("Rope attached \u00b7 {} shots remaining \u00b7 up/down reel \u00b7 Jump releases",
                           t.actor->movement.body_mid[1]);
      }
      return "Rope attached \u00b7 left/right swing \u00b7 up/down reel \u00b7 Jump releases";
    }
  }
  if (w.has_rope()) {
    // The rope's extending flag is the movement record's entry tail.
    const bool extending = t.actor != nullptr && t.actor->movement.entry_tail != 0;
    return extending ? "Rope extending" : "Aim, then Fire rope";
  }
  if (w.has_mobility()) return "Mobility tool";
  if (t.active() && w.has_terrain_tool()) {
    // An id past the name table gives an empty name instead of reading beyond it.
    const auto index = static_cast<std::size_t>(w.terrain_tool.id);
    const std::string_view tool = index < kHudToolNames.size() ? kHudToolNames[index] : std::string_view{};
    switch (c.terrain_tool.phase) {
      case 0:
        return w.id == kHudGirder ? "Choose size, orientation and placement" : "Ready to dig";
      case kHudToolRunning:
        // With 2500 ms left on tool id 0 this reads "Blow Torch · 2.50 s · Fire to stop". Time
        // below zero shows as 0.00.
        return fmt::format("{} \u00b7 {} s \u00b7 Fire to stop", tool,
                           th_seconds(th_not_negative(c.terrain_tool.remaining_ms), 2));
      case kHudToolComplete:
        return "Use complete";
      default:
        return fmt::format("Using {}", tool);
    }
  }
  if (t.active() && w.has_firearm()) {
    // Widened to 64 bits before subtracting, then clamped, so 2 allowed and 3 used shows 0 rather
    // than a negative or wrapped count.
    const std::int64_t left = th_not_negative(std::int64_t{w.firearm.actions} - c.firearm.actions_used);
    return fmt::format("Shot {}/{} \u00b7 {} actions remaining", c.firearm.shot, w.firearm.shots, left);
  }
  if (t.active() && w.has_melee()) {
    const auto index = static_cast<std::size_t>(w.melee.kind);
    const std::string_view name = index < kHudMeleeNames.size() ? kHudMeleeNames[index] : std::string_view{};
    const std::int64_t left = th_not_negative(std::int64_t{w.melee_actions} - c.melee.actions_used);
    return fmt::format("{} \u00b7 {} actions remaining", name, left);
  }
  if (w.has_animal()) {
    // Counts the animals of the selected row only. One flying animal among several is enough to
    // show the steering text instead of the count.
    const std::vector<const engine::ProjectileRecord*> animals = th_live_objects_of(t);
    if (animals.empty()) return "Ready to deploy";
    // An animal in flight is the one the player steers.
    const bool steered = std::ranges::any_of(animals, [](const engine::ProjectileRecord* r) {
      return r->animal.present != engine::kAbsentPartTag && r->animal.kind == 1;
    });
    if (steered) return "Flying \u00b7 left/right to steer \u00b7 Fire to release";
    return fmt::format("{} animals active", animals.size());
  }
  if (t.active() && w.has_strike()) {
    // Sums over every live carrier in the match, whichever row it came from. The carrier count
    // below uses the same filter, so the two numbers describe the same objects.
    std::int64_t payloads = 0;
    for (const engine::ProjectileRecord& r : t.engine->projectile) {
      if (th_live(r) && r.strike.carrier.present != engine::kAbsentPartTag)
        payloads += r.strike.carrier.payloads;
    }
    const std::size_t carriers = count_live_objects(*t.engine);
    // A carrier without horizontal movement has no side to come in from, so the direction is left
    // out.
    if (w.strike.carrier.horizontal == 0)
      return fmt::format("Strike \u00b7 {} carriers \u00b7 {} payloads", carriers, payloads);
    const std::string_view side = th_strike_direction(state, t) == -1 ? "from right" : "from left";
    return fmt::format("Strike {} \u00b7 {} carriers \u00b7 {} payloads", side, carriers, payloads);
  }
  // What remains is either a charged shot, shown as its charge in percent, or a placed weapon,
  // handled by the next line.
  if (!w.has_placed()) return percent_text(c.shooting.charge, c.shooting.bounce);
  return t.shot_set_up() && c.shooting.phase != 0 ? "Placing explosive" : "Ready to place";
}

// Prints no padded decimals, unlike the countdown texts: 2500 ms gives "2.5 s", not "2.50 s".
[[nodiscard]] std::string th_seconds_shortest(std::int64_t milliseconds) {
  return fmt::format("{} s", static_cast<double>(milliseconds) / kHudMilliseconds);
}

// Objects already in play come first: a live mine or timed body of the selected row hides the
// setting for the next shot. The setting appears only when none of them gives a text.
[[nodiscard]] std::string th_fuse_text(const HudTurn& t) {
  if (t.weapon == nullptr) return std::string(kHudAbsentText);
  const weapons::ConfiguredWeapon& w = *t.weapon;
  const engine::ActorControls& c = *t.controls;
  if (w.has_mobility()) return "Not applicable";
  const std::vector<const engine::ProjectileRecord*> live = th_live_objects_of(t);
  if (w.has_strike()) {
    // Kept optional so that a payload whose fuse has reached 0 still counts and is told apart from
    // no payload at all. Fuses of 1200 and 800 ms show 0.80 s.
    std::optional<std::int64_t> smallest;
    for (const engine::ProjectileRecord* r : live) {
      if (r->strike.payload.present == 0) continue;
      const std::int64_t fuse = th_not_negative(r->body.fuse1);
      smallest = smallest ? std::min(*smallest, fuse) : fuse;
    }
    if (!smallest) return "No live payload fuse";
    return "Payload \u00b7 " + th_seconds(*smallest, 2) + " s remaining";
  }
  // The first mine or timed body in projectile order decides the text; bodies without a fuse are
  // passed over.
  for (const engine::ProjectileRecord* r : live) {
    if (th_is_mine(*r)) {
      const engine::MinePart& mine = r->mine;
      // The order matters: a dud reads as a dud whatever its timers hold, and a mine still arming
      // is not yet reported as triggered.
      if (mine.dud != 0) return "Dud mine";
      if (mine.arming_ms > 0) return "Arming \u00b7 " + th_seconds(mine.arming_ms, 2) + " s";
      if (mine.triggered != 0)
        return "Triggered \u00b7 " + th_seconds(th_not_negative(mine.fuse_ms), 2) + " s";
      return "Armed mine";
    }
    // A body counts down its first fuse and then its extra delay; one with neither is not timed.
    if (r->body.fuse1 > 0 || r->body.fuse2 > 0) {
      // Each part is clamped before adding, so a spent first fuse below zero cannot shorten the
      // delay: 3000 and 500 ms give 3.50 s, -20 and 500 give 0.50 s.
      return th_seconds(th_not_negative(r->body.fuse1) + th_not_negative(r->body.fuse2), 2) + " s remaining";
    }
  }
  if (!t.shot_set_up()) return std::string(kHudAbsentText);
  std::string text;
  // The descriptors are indexed by weapon code, while the bounce check below takes the row index.
  // The two must not be swapped.
  const weapons::GameWeaponDescriptor& entry = t.engine->configuration.descriptor[w.id];
  if (w.ballistic.primary_fuse > 0) {
    // A body launched with its own fuse ignores the player's setting.
    text = th_seconds_shortest(w.ballistic.primary_fuse);
  } else if (((entry.kind == 1 || entry.kind == 2) && entry.mode == 2) || entry.kind == 3) {
    // The stored setting is one less than the seconds shown: 0 reads "1 s" and 4 reads "5 s".
    text = fmt::format("{} s", c.shooting.fuse + 1);
  } else {
    text = "Not applicable";
  }
  // Appended to whichever fuse wording was chosen, so a weapon without a timer can still show its
  // bounce.
  if (controls::weapon_takes_bounce(t.engine->configuration.weapons, t.engine->configuration.descriptor,
                                    t.row))
    text += c.shooting.bounce == kHudLowBounce ? " \u00b7 Low bounce" : " \u00b7 High bounce";
  return text;
}

[[nodiscard]] std::string th_wind_text(const engine::MatchEngine& engine) {
  // Only the sign is used; the strength of the wind is not part of this text.
  const std::int32_t wind = engine.trailer.entry_context.force_x;
  if (wind == 0) return "Calm";
  return wind < 0 ? "Left" : "Right";
}

}  // namespace

// The returned view points at string literals, so it stays valid for the whole run. Codes from 49
// up give an empty view, and code 0 gives an empty name.
std::string_view hud_weapon_name(std::uint8_t code) noexcept {
  return code < kHudWeaponNames.size() ? kHudWeaponNames[code] : std::string_view{};
}

std::string percent_text(std::int32_t value, std::uint8_t presence) {
  if (presence == kHudNoShot) return std::string(kHudAbsentText);
  // 65536 is the full value: 32768 gives 50% and 65535 gives 99%, since the division truncates.
  // The widening keeps the multiplication by 100 from overflowing 32 bits.
  return fmt::format("{}%", std::int64_t{value} * 100 / 65536);
}

// Counts live strike carriers only; mines, animals and thrown bodies are left out.
std::size_t count_live_objects(const engine::MatchEngine& engine) noexcept {
  return static_cast<std::size_t>(
      std::ranges::count_if(engine.projectile, [](const engine::ProjectileRecord& r) {
        return th_live(r) && r.strike.carrier.present != engine::kAbsentPartTag;
      }));
}

std::vector<HudPaletteEntry> palette_entries(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  const std::vector<controls::MenuWeaponRow> rows = controls::menu_weapon_rows(engine.configuration.weapons);
  // The menu wants a zero-based team, hence the subtraction from the one-based owner. If no
  // inventory domain can be built, the palette is empty.
  const auto domain =
      controls::build_inventory_domain(engine.inventory, rows, std::uint64_t{engine.turn.owner_team} - 1);
  if (!domain) return {};
  const std::optional<std::uint64_t> slot = active_slot(engine);
  // What holds for every entry: the turn itself, a human team, a tumbet ready to pick a weapon.
  bool turn_ready = engine_turn_phase(engine) == 1 && slot.has_value() && !computer_turn(engine);
  // The slot may be dereferenced only once the test above has found one, which is why the tumbet's
  // own conditions sit inside this block.
  if (turn_ready) {
    const sim::MatchActorSlot& actor = engine.actors[*slot];
    turn_ready = slot_uses_idle(engine.inventory.actor_controls[*slot]) && actor.occupied() &&
                 !slot_action_pending(actor);
  }
  std::vector<HudPaletteEntry> entries;
  for (const controls::InventoryColumn& column : domain->columns) {
    for (const controls::InventoryItem& item : column.items) {
      if (item.present != 1) continue;
      const weapons::ConfiguredWeapon* row = th_row_of(engine, item.code);
      // Under a roof a strike stays available only if its row's descriptor4c is nonzero. Other
      // weapons are unaffected by the roof.
      const bool strike_allowed =
          row == nullptr || !row->has_strike() || !engine.terrain.roof || row->strike.descriptor4c != 0;
      HudPaletteEntry entry;
      entry.name = std::string(hud_weapon_name(item.code));
      entry.ammunition = item.ammunition;
      entry.code = item.code;
      // An unusable item is still listed, merely marked so. Any remaining delay blocks it;
      // ammunition is passed on but does not enter this decision.
      entry.usable = row != nullptr && turn_ready && item.delay == 0 && strike_allowed;
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::string turn_holder_text(const HudTurnHolder& holder) {
  // A known player number takes precedence over the computer wording.
  if (holder.player) return fmt::format("{}'s turn (Player {}).", holder.team_name, *holder.player);
  if (holder.computer) return fmt::format("{}'s turn (computer-controlled).", holder.team_name);
  return fmt::format("{}'s turn.", holder.team_name);
}

std::optional<std::string> waiting_turn_text(const TurnHud* hud) {
  // Nothing is said for a turn played at this desktop. In a HUD built by turn_hud_texts human
  // turns are local, so only computer turns give a text.
  if (hud == nullptr || !hud->turn_holder || hud->turn_holder->local) return std::nullopt;
  return turn_holder_text(*hud->turn_holder);
}

TurnHud turn_hud_texts(const MatchRuntimeState& state) {
  const engine::MatchEngine& engine = *state.engine;
  TurnHud hud;
  // Must run before the clock line and the change key, which use the headline and the kind it
  // fills in.
  hud.headline = th_headline(engine, hud.kind);

  const std::vector<configuration::ConfigTeam>& teams = engine.configuration.teams;
  // Stops at six teams even if more are configured, which bounds the actor index below.
  for (std::size_t t = 0; t < teams.size() && t < kHudTeams; ++t) {
    HudTeamRow row{th_text(teams[t].name), teams[t].app_id, 0};
    for (std::size_t m = 0; m < kHudTeamSlots; ++m) {
      const sim::MatchActorSlot& slot = engine.actors[t * kHudTeamSlots + m];
      if (!slot.occupied()) continue;
      ZK_CHECK(slot.health.bound != 0, "match actors have bound health");
      // Health below zero counts as 0, so members with 40 and -15 give the team 40, not 25.
      row.health += std::max<std::int64_t>(slot.health.record.health, 0);
    }
    hud.team_rows.push_back(std::move(row));
  }

  const HudTurn t = th_turn(engine);
  if (t.actor != nullptr) {
    ZK_CHECK(t.actor->health.bound != 0, "match actors have bound health");
    if (const configuration::ConfigTeam* team = th_turn_team(engine)) {
      // The member number is one-based. A 0 wraps to a huge index, fails the size test below and
      // gives an empty name.
      const std::size_t member = engine.turn.owner_member - 1u;
      hud.active_tumbet = HudActiveTumbet{
          member < team->tumbet_names.size() ? th_text(team->tumbet_names[member]) : std::string{},
          team->app_id, t.actor->health.record.health};
    }
  }

  // The team keeps the turn through its retreat and the shots it leaves resolving; a complete
  // match has no turn left to hold.
  if (const configuration::ConfigTeam* team = th_turn_team(engine);
      team != nullptr && engine_turn_phase(engine) != static_cast<std::uint8_t>(sim::TurnPhase::MatchOver)) {
    // A computer team's turn is played by no one at this desktop.
    const bool computer = computer_turn(engine);
    // This function does not know player numbers, so player is left empty for a caller that does.
    hud.turn_holder = HudTurnHolder{.team_name = th_text(team->name),
                                    .team = team->app_id,
                                    .computer = computer,
                                    .local = !computer,
                                    .player = std::nullopt};
  }

  hud.weapon_palette = palette_entries(state);
  hud.weapon_selected = t.weapon != nullptr;
  // Code 0 stands for no weapon, matching the empty first entry of the name table.
  hud.weapon_code = t.weapon == nullptr ? 0 : t.weapon->id;
  hud.wind_text = th_wind_text(engine);
  hud.clock_line = th_clock_line(engine, hud.headline);
  hud.aim_text = th_aim_text(t);
  hud.tool_text = th_tool_text(state, t);
  hud.fuse_text = th_fuse_text(t);
  hud.paused = !routing_match_runs(state);
  // Combines the started-turn count with the headline kind, so the key changes with either but not
  // while the clock merely runs down. Kinds must stay below kHeadlineKinds, or keys of
  // neighbouring turns would coincide.
  hud.change_key = engine.turn.turns_started * kHeadlineKinds + static_cast<std::uint64_t>(hud.kind);
  return hud;
}

}  // namespace zk::runtime
