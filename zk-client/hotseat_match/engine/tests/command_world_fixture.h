// A prepared match of two teams of three (slots 0..2 and 8..10) with a CommandWorld over the
// engine's own records, for the tests of the command dispatch and its selection, skip and surrender
// consumers. Team 1's member 1 (slot 0) has the turn. The consumers of other layers are a
// recording double whose answers the tests set.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/turn_start.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::command_test {

using base::TextError;
using sim::MovementMode;

// Stands in for the match's sprite table: loading never fails and no lookup is refused, so nothing
// under test can stop on a missing sprite.
class AnySprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    // The phase comes first in the entry although it is the second parameter: a lookup of sprite 7
    // in phase 3 gives {3, 7, 0, 1, 8}.
    return sim::ProviderEntry{phase, sprite, 0, 1, 8};
  }
};

// Keeps the team of each reply it accepts. A refusal returns before the push, so the two vectors
// hold accepted replies only, in call order. The journal argument is ignored, so a reply leaves
// its trace here and not in the journal.
class Replies final : public InventoryServices {
 public:
  std::vector<std::uint32_t> controller;
  std::vector<std::uint32_t> surrender;
  bool refuse_controller = false;
  bool refuse_surrender = false;

  std::expected<void, TextError> push_controller_reply(RequestJournal&, const ActorTable&,
                                                       std::uint32_t team) override {
    if (refuse_controller) return std::unexpected(TextError("controller reply refused"));
    controller.push_back(team);
    return {};
  }
  std::expected<void, TextError> push_surrender_reply(RequestJournal&, const ActorTable&,
                                                      std::uint32_t team) override {
    if (refuse_surrender) return std::unexpected(TextError("surrender reply refused"));
    surrender.push_back(team);
    return {};
  }
};

// Caption tables that spell out what was asked: "<kind>:<byte>:<parameter>".
class SpelledCaptions final : public RootCaptionTables {
 public:
  std::expected<std::optional<std::string>, TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t, std::string_view parameter) const override {
    // Kind 2, byte 5 and parameter "x" give "2:5:x"; the byte is printed as a number, not as a
    // character. The unnamed third argument is left out, so two requests that differ only there
    // get the same caption.
    return fmt::format("{}:{}:{}", kind, byte, parameter);
  }
};

// Answers every request with no settings, so code that asks for a fuse takes its path for an
// absent one.
class NoFuses final : public SelectedFuseSettings {
 public:
  std::optional<FuseSettings> selected_fuse_settings(std::span<const configuration::ConfigTeam>,
                                                     std::uint64_t) const override {
    return std::nullopt;
  }
};

// One call the consumers saw: its name, the command's tag and the slot.
struct ConsumerCall {
  std::string name;
  // Stays 0 for consumers that receive no command, such as the deployment or the terrain refresh.
  std::uint8_t tag = 0;
  std::uint64_t slot = 0;
  // Compares name, tag and slot, which lets a test match the whole call list against an expected
  // one, order included.
  friend bool operator==(const ConsumerCall&, const ConsumerCall&) = default;
};

// Each override records its call before it looks at the answer set for it, so a call that then
// fails is still in the list. With the default answers nothing fails, and of the consumers that
// can take an input only the weapon one does.
class RecordingConsumers final : public TickCommandConsumers {
 public:
  std::vector<ConsumerCall> calls;
  std::vector<MatchCommand> control_commands;
  // Answers.
  std::optional<std::uint32_t> menu_weapon{};
  // Takes precedence over menu_weapon: when both are set, the menu call returns this error.
  std::optional<MovementSessionError> menu_error{};
  bool counts = false;
  ControlCaption caption{};
  bool animal_takes = false;
  bool rope_takes = false;
  std::optional<std::string> rope_failure{};
  bool tool_takes = false;
  // Starts true, unlike the animal, rope and tool answers, so a command that reaches the weapon
  // consumer counts as taken unless the test clears this.
  bool weapon_takes = true;
  std::optional<std::string> deploy_failure{};
  bool refresh_fails = false;
  // What a deployment journals for the slot: a committed shot (index entry 1061).
  bool deploy_commits_shot = false;

  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const ConsumerCall& c : calls) out.push_back(c.name);
    return out;
  }
  // Matches on the name alone; a test that cares about the tag, the slot or the number of calls
  // has to look at the call list itself.
  [[nodiscard]] bool called(std::string_view name) const {
    for (const ConsumerCall& c : calls)
      if (c.name == name) return true;
    return false;
  }

  std::expected<std::optional<std::uint32_t>, MovementSessionError> next_menu_weapon(CommandWorld&,
                                                                                     std::uint64_t team, bool,
                                                                                     std::uint32_t) override {
    // The slot field holds a team here, because the menu is asked for a team and not for an actor
    // slot.
    calls.push_back({"menu", 0, team});
    if (menu_error) return std::unexpected(*menu_error);
    return menu_weapon;
  }
  bool controller_input_counts(CommandWorld&, std::uint64_t slot, const MatchCommand& command) override {
    calls.push_back({"counts", command.kind(), slot});
    return counts;
  }
  std::expected<ControlCaption, MovementSessionError> apply_control_input(CommandWorld&,
                                                                          const MatchCommand& command,
                                                                          std::uint64_t slot, bool) override {
    calls.push_back({"control", command.kind(), slot});
    // The call record keeps only the kind, so the full command is copied here for tests that check
    // its bytes. Entries line up in order with the "control" calls.
    control_commands.push_back(command);
    return caption;
  }
  std::expected<void, MovementSessionError> weapon_selection_state(CommandWorld&,
                                                                   std::uint64_t slot) override {
    calls.push_back({"selection_state", 0, slot});
    return {};
  }
  std::expected<bool, MovementSessionError> animal_owner_input(CommandWorld&, const MatchCommand& command,
                                                               std::uint64_t slot) override {
    calls.push_back({"animal", command.kind(), slot});
    return animal_takes;
  }
  std::expected<void, TextError> deploy_placed_explosive(CommandWorld& world, std::uint64_t slot) override {
    calls.push_back({"deploy", 0, slot});
    // Fails before the journal is touched, so a refused deployment leaves neither an effect nor an
    // index entry.
    if (deploy_failure) return std::unexpected(TextError(*deploy_failure));
    // A successful deployment always adds one default effect, even when it commits no shot. That
    // gives a test something in the journal to look for apart from the index entry, which depends
    // on deploy_commits_shot.
    world.journal->actor_effects.push_back({});
    if (deploy_commits_shot) world.journal->index.push_back(JournalIndexEntry{slot, kShotCommittedEntry, {}});
    return {};
  }
  std::expected<bool, TextError> step_rope_input(CommandWorld&, const MatchCommand& command,
                                                 std::uint64_t slot, const RopeInput&) override {
    calls.push_back({"rope", command.kind(), slot});
    if (rope_failure) return std::unexpected(TextError(*rope_failure));
    return rope_takes;
  }
  std::expected<bool, MovementSessionError> mobility_tool_input(CommandWorld&, const MatchCommand& command,
                                                                std::uint64_t slot,
                                                                const sim::MatchActorSlot&) override {
    calls.push_back({"tool", command.kind(), slot});
    return tool_takes;
  }
  std::expected<bool, MovementSessionError> apply_weapon_command(CommandWorld&, const MatchCommand& command,
                                                                 const sim::MatchActorSlot&,
                                                                 std::uint64_t slot, bool) override {
    calls.push_back({"weapon", command.kind(), slot});
    return weapon_takes;
  }
  std::expected<void, TextError> refresh_terrain_copy(CommandWorld&) override {
    calls.push_back({"refresh", 0, 0});
    if (refresh_fails) return std::unexpected(TextError("terrain copy refused"));
    return {};
  }
  std::expected<void, TextError> bind_rope_movement_sprites(CommandWorld&, std::uint64_t slot,
                                                            std::uint32_t) override {
    calls.push_back({"bind_rope", 0, slot});
    return {};
  }
};

// A weapon descriptor of the given number with the profiles its family has.
inline weapons::ConfiguredWeapon weapon_numbered(std::uint8_t id) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  // Sets a field only in the profile of the weapon's own family; the other profiles keep their
  // defaults. Numbers without a case (1 to 8, 33, 37 and 45 to 48) get nothing but their id.
  switch (id) {
    case 9:
    case 10:
    case 11:
    case 12:
      w.firearm.id = id;
      break;
    case 13:
      w.melee.kind = 0;
      break;
    case 14:
      w.melee.kind = 1;
      break;
    case 15:
      w.melee.kind = 2;
      break;
    case 16:
      w.melee.kind = 3;
      break;
    case 28:
      // The kinds of 13 to 16 are the number minus 13, but 28 continues that sequence with 4, so
      // the kind cannot be computed from the number here.
      w.melee.kind = 4;
      break;
    case 17:
    case 18:
    case 34:
    case 38:
      w.placed.fixed_tag = 1;
      break;
    case 19:
    case 20:
    case 35:
    case 41:
    case 42:
    case 43:
      w.animal.secondary_requires_rest = 0;
      break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 36:
    case 39:
    case 40:
    case 44:
      w.strike.payload.tag = 0;
      break;
    case 25:
    case 26:
    case 27:
      // Counts from 0 within the family, so 25, 26 and 27 become 0, 1 and 2. The firearm and
      // mobility profiles store the full weapon number instead.
      w.terrain_tool.id = id - 25;
      break;
    case 29:
      w.rope.present = 1;
      break;
    case 30:
    case 31:
    case 32:
      w.mobility.id = id;
      break;
    default:
      break;
  }
  return w;
}

// Owns the records that the world refers to. The world holds raw pointers to these members, so the
// fixture must stay where it was built: a moved one would still have a world pointing into the old
// object.
struct CommandFixture {
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  AnySprites sprites;
  Replies replies;
  SpelledCaptions caption_tables;
  std::unique_ptr<CaptionContext> captions;
  NoFuses fuses;
  RecordingConsumers consumers;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::vector<InventoryWeaponDescriptor> descriptors;
  // One entry longer than the 48 weapons and descriptors, so index 48 is still valid in this table
  // and in weapon_words.
  std::array<WeaponCapability, 49> capabilities{};
  std::array<std::int32_t, 49> weapon_words{};
  std::vector<TurnAnnouncement> announcements;
  CameraRegionRecord camera{};
  std::array<StrikeAim, sim::kActorSlots> aims{};
  std::optional<std::string> failure;
  bool weapon_acted = false;
  // Backs the footprint view in recovery, so it has to live as long as that view is in use.
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  sim::MoverCollisionView recovery{};
  CommandWorld world;

  CommandFixture() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    // Points into the engine's own actor table, so the engine must be built first, and edits made
    // through the engine are visible here at once.
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    captions = std::make_unique<CaptionContext>(CaptionContext{caption_tables, std::nullopt});
    // Descriptor index = weapon number - 1, for all 48 weapons.
    for (std::uint8_t id = 1; id <= 48; ++id) {
      weapons.push_back(weapon_numbered(id));
      descriptors.push_back({id, 0});
    }
    // Only the skip and surrender weapons get a capability; the remaining entries stay
    // zero-initialized.
    capabilities[kSkipGoWeapon] = {kUtilityFamily, kSkipGoKind, 0};
    capabilities[kSurrenderWeapon] = {kUtilityFamily, kSurrenderKind, 0};
    recovery.footprint = foot.view();

    sim::TurnRecord& turn = engine->turn;
    turn.phase = sim::TurnPhase::Active;
    turn.owner_present = 1;
    turn.owner_team = 1;
    turn.owner_member = 1;
    // The index counts teams from 0 while the value counts members from 1, so this names member 1
    // of team 1, the same actor as owner_team and owner_member above.
    turn.current_member[0] = 1;
    engine->inventory.active_tumbet[0] = 1;
    engine->inventory.slot_words[0].controlled = 1;
    // Stamps all slots, including those without an actor. The 10000 equals inventory_base.now
    // below; keep the two in step when changing either.
    for (std::size_t n = 0; n < sim::kActorSlots; ++n)
      engine->inventory.activated[n] = ActivityStamp{1, 10000};

    world.actors = &actors;
    world.random = &engine->trailer.random;
    world.inventory = &engine->inventory;
    world.turn = &engine->turn;
    world.turn_words = &engine->turn_control;
    world.journal = &journal;
    world.records = &engine->turn_cycle;
    world.failure_detail = &failure;
    world.weapon_acted = &weapon_acted;
    world.selection_mode = 2;
    world.hud = &engine->root_hud;
    world.announcements = &announcements;
    world.captions = captions.get();
    world.fuses = &fuses;
    world.strike_aims = aims;
    world.projectiles = &engine->projectile;
    world.camera = &camera;
    world.teams = engine->configuration.teams;
    // Must agree with the recipe of two teams of three that built the match, and with team_count;
    // the four unused teams have no members.
    world.members = {3, 3, 0, 0, 0, 0};
    world.team_count = 2;
    // Assigned after the loop above has filled the vector, so the world sees all 48 descriptors.
    // The same holds for the descriptor table handed to the inventory below.
    world.weapons = weapons;
    // Differs from inventory_base.now, so a result that carries one of the two times can be told
    // from one that carries the other.
    world.match_clock = 12340;
    world.inventory_base.weapons = InventoryWeaponTable{descriptors, capabilities, weapon_words};
    world.inventory_base.sprites = &sprites;
    world.inventory_base.terrain = &engine->terrain;
    world.inventory_base.recovery_view = &recovery;
    world.inventory_base.services = &replies;
    world.inventory_base.now = 10000;
  }

  ActorControls& controls(std::uint64_t s) { return engine->inventory.actor_controls[s]; }
  InventorySlotWords& words(std::uint64_t s) { return engine->inventory.slot_words[s]; }
  const sim::MatchActorSlot& slot(std::uint64_t s) const { return engine->actors[s]; }
  // Selects weapon number `id` for the slot.
  void select(std::uint64_t s, std::uint32_t id) {
    controls(s).selection_present = 1;
    // Stores the descriptor index: select(0, 13) writes 12, and descriptors[12] is weapon 13. The
    // number must be 1 to 48, since 0 would wrap around in the unsigned subtraction.
    controls(s).selected_weapon = id - 1;
  }
  // Gives team `team` (0 ..= 5) `count` of its selected weapon slot 3 (ammunition column 3).
  void give_ammunition(std::size_t team, std::int32_t count) {
    engine->inventory.team_weapon[team] = 3;
    engine->inventory.weapons[3] = InventoryWeapon{1, 3};
    // The column comes first and the team second: give_ammunition(1, 5) sets ammo[3][1] to 5. The
    // weapons entry above is not kept per team, so calls for several teams write the same value to
    // it.
    engine->inventory.ammo[3][team] = count;
  }
  // Sets the health to zero and nothing more; the turn record still names the actor if it was the
  // owner, and its movement mode is kept.
  void kill(std::uint64_t s) { engine->actors.edit(s).health.record.health = 0; }
  void set_mode(std::uint64_t s, MovementMode mode) { engine->actors.edit(s).movement.mode = mode; }
  // Returns copies of the matching index entries in journal order, or an empty vector when there
  // are none.
  [[nodiscard]] std::vector<JournalIndexEntry> entries(std::uint32_t code) const {
    std::vector<JournalIndexEntry> found;
    for (const JournalIndexEntry& e : journal.index)
      if (e.kind == code) found.push_back(e);
    return found;
  }
};

// Fills the payload from byte 1 on and leaves byte 0 as make set it: the list {5, 6} goes to bytes
// 1 and 2. Bytes beyond the list also stay as make left them. The list must fit in the command, as
// the length is not checked.
inline MatchCommand command(CommandTag tag, std::uint64_t slot,
                            std::initializer_list<std::uint8_t> bytes = {}) {
  MatchCommand c = MatchCommand::make(static_cast<std::uint8_t>(tag), slot);
  std::size_t at = 1;
  for (std::uint8_t b : bytes) c.bytes[at++] = b;
  return c;
}

// Writes the word with its lowest byte first: 0x12345678 at byte 4 puts 0x78, 0x56, 0x34 and 0x12
// in bytes 4 to 7. The caller must leave room for four bytes.
inline void put_word(MatchCommand& c, std::size_t byte, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) c.bytes[byte + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline MatchCommand control_code(std::uint64_t slot, std::uint32_t code) {
  MatchCommand c = command(CommandTag::Control, slot);
  // The code occupies bytes 4 to 7, so code 0x102 sets byte 4 to 2 and byte 5 to 1; bytes 1 to 3
  // are not written here.
  put_word(c, 4, code);
  return c;
}

}  // namespace zk::engine::command_test
