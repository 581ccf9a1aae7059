// Weapon commands: which Fire commands they take and which they leave to the controls, the burst
// of the Dudiv Adered's bomblets, the Nuclear Bomb, the utilities, strikes, animals, the airborne
// Kamikaze, placed explosives and the terrain tools' commands. The world-object animals are a
// recording double; the other callees are the engine's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/placed_weapons.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"
#include "sprite_mode_services.h"

namespace zk::engine::weapon_commands_test {
namespace {

using base::TextError;
using sim::MovementMode;
using sim::ProviderEntry;

using sim::test::px;

constexpr std::uint64_t kSlot = 9;  // team 2, member 2
constexpr std::uint32_t kTeam = 2;

const MatchCommand kFire = MatchCommand::make(14, kSlot);
const MatchCommand kSkip = MatchCommand::make(17, kSlot);
const MatchCommand kSetFuse = MatchCommand::make(11, kSlot);
// Byte 0 of the payload carries the direction, 1 for up and 0 for down; the remaining bytes stay
// zero.
MatchCommand aim_command(bool up) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> payload{};
  payload[0] = up ? 1 : 0;
  return MatchCommand::make(8, kSlot, payload);
}

// Descriptors of each weapon family.
weapons::ConfiguredWeapon plain(std::uint8_t id) {
  // The weapon's family is told by which part of the descriptor is filled in. This one sets the id
  // alone, so the builders below start from it and fill one part more, while the Bazooka, the
  // Nuclear Bomb and the utilities use it as it is.
  weapons::ConfiguredWeapon w;
  w.id = id;
  return w;
}
weapons::ConfiguredWeapon firearm(std::uint8_t id) {
  weapons::ConfiguredWeapon w = plain(id);
  w.firearm.id = id;
  w.firearm.actions = 1;
  w.firearm.shots = 5;
  return w;
}
// The kind matters to Fire routing: among the melee weapons in the route test, only the Kamikaze
// (kind 2) changes route when the actor is in the air, while the Fire Punch (kind 0) stays with
// the controls there too.
weapons::ConfiguredWeapon melee(std::uint8_t id, std::int32_t kind) {
  weapons::ConfiguredWeapon w = plain(id);
  w.melee.kind = kind;
  w.melee_actions = 1;
  return w;
}
weapons::ConfiguredWeapon strike(std::uint8_t id, std::uint8_t kind) {
  weapons::ConfiguredWeapon w = plain(id);
  w.strike.payload.tag = 0;
  w.strike.physical = kind;
  return w;
}
weapons::ConfiguredWeapon placed(std::uint8_t id) {
  weapons::ConfiguredWeapon w = plain(id);
  w.placed.fixed_tag = 1;
  return w;
}
weapons::ConfiguredWeapon animal(std::uint8_t id) {
  weapons::ConfiguredWeapon w = plain(id);
  w.animal.secondary_requires_rest = 0;
  return w;
}
weapons::ConfiguredWeapon tool(std::uint8_t id, std::int32_t tool_id) {
  weapons::ConfiguredWeapon w = plain(id);
  w.terrain_tool.id = tool_id;
  w.terrain_tool.actions = 1;
  return w;
}
weapons::ConfiguredWeapon mobility(std::uint8_t id) {
  weapons::ConfiguredWeapon w = plain(id);
  w.mobility.id = id;
  return w;
}

using SpriteServices = test_doubles::SpriteModeServices;

// A lookup here succeeds for whatever sprite and phase it is given and answers with an entry built
// from those two, so no utility test can fail for want of sprite data.
class RecordingSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, TextError> load_profile_sprites(std::span<const std::uint32_t>) override { return {}; }
  std::expected<ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                              std::int32_t phase) override {
    return ProviderEntry{phase, sprite, 0, 1, 8};
  }
};

// Both pushes succeed without writing to the journal they are handed, so a reply never alters the
// entry count that Snapshot compares.
class NoReplies final : public InventoryServices {
 public:
  std::expected<void, TextError> push_controller_reply(RequestJournal&, const ActorTable&,
                                                       std::uint32_t) override {
    return {};
  }
  std::expected<void, TextError> push_surrender_reply(RequestJournal&, const ActorTable&,
                                                      std::uint32_t) override {
    return {};
  }
};

// The world objects' animals: records the calls; steering may commit a shot (index entry 1061).
class RecordingAnimals final : public AnimalCommands {
 public:
  // Must point at the world's journal before steering_shoots is used, because steer_animal
  // dereferences it without a check. The WeaponWorld constructor sets it.
  RequestJournal* journal = nullptr;
  std::vector<std::string> calls;
  // When set, deploy and steer both fail with this text. The call is recorded first, so a refused
  // call still shows up in calls.
  std::optional<std::string> refusal;
  bool steering_shoots = false;
  std::expected<void, TextError> deploy_animal(std::uint64_t slot,
                                               const weapons::ConfiguredWeapon& w) override {
    calls.push_back("deploy " + std::to_string(slot) + " " + std::to_string(w.id));
    if (refusal) return std::unexpected(TextError(*refusal));
    return {};
  }
  std::expected<void, TextError> steer_animal(std::uint64_t slot) override {
    calls.push_back("steer " + std::to_string(slot));
    if (refusal) return std::unexpected(TextError(*refusal));
    // Stands in for a shot fired during steering: the entry names team 2, member 2 and weapon 19,
    // the sheep of the test list. It is appended only on success, since a refusal has returned
    // already.
    if (steering_shoots)
      journal->index.push_back(JournalIndexEntry{slot, kShotCommittedEntry, {kTeam, 2, 19}});
    return {};
  }
};

// The weapon list of the tests, by descriptor index.
enum : std::uint32_t {
  // These values are positions in weapon_list(), not weapon ids: kAirStrike is 17 while its id is
  // 21, and kNuclear is 14 while its id is 47. The order must match weapon_list() entry for entry;
  // a weapon inserted in one place only shifts the ones after it and makes the tests select the
  // wrong descriptor.
  kBazooka,
  kGrenade,
  kShotgun,
  kHandgun,
  kUzi,
  kMinigun,
  kFirePunch,
  kZorudiVado,
  kKamikaze,
  kProd,
  kBaseballBat,
  kHolyGrenade,
  kTeleport,
  kDudivAdered,
  kNuclear,
  kSkipGo,
  kSurrender,
  kAirStrike,
  kDynamite,
  kSheep,
  kBlowTorch,
  kWeaponCount
};

std::vector<weapons::ConfiguredWeapon> weapon_list() {
  return {plain(1),     plain(5),     firearm(9),   firearm(10),   firearm(11), firearm(12),  melee(13, 0),
          melee(14, 1), melee(15, 2), melee(16, 3), melee(28, 4),  plain(34),   mobility(32), plain(33),
          plain(47),    plain(45),    plain(46),    strike(21, 0), placed(17),  animal(19),   tool(25, 0)};
}

// One actor (slot 9) standing idle in team 2's active turn, every callee wired to its records.
struct WeaponWorld {
  // Must stay declared before terrain, which is built from its bytes and layout; members are
  // initialised in the order of declaration. The contexts below hold raw pointers to members of
  // this same object, so a world must be used where it was constructed and not moved.
  sim::test::OwnedPlane plane = sim::test::blank_plane(64, 64);
  terrain_source::TerrainSource terrain =
      *terrain_source::TerrainSource::from_plane(plane.bytes, plane.layout);
  TerrainChangeLog changes;
  std::optional<terrain_source::TerrainCheckpoint> held;
  std::unique_ptr<SlotTable> slots = new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  EngineInventory inventory;
  sim::TurnRecord turn;
  TurnControlWords turn_words;
  // The fixed seed gives each world the same random sequence, so a test can copy the set, make the
  // expected draws on the copy and compare the two.
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(11);
  ProjectileTable table = initial_projectile_table();
  SpriteServices sprites;
  ModeContext modes;
  ExitContext exit;
  MeleeWorld melee_world;
  std::vector<weapons::ConfiguredWeapon> weapons = weapon_list();
  std::array<StrikeAim, sim::kActorSlots> aims{};
  std::array<std::int32_t, sim::kActorSlots> mobility_uses{};
  std::vector<LaunchedStrike> launched;
  std::uint64_t sequence = 40;
  std::vector<std::uint64_t> new_entities;
  StrikeHostContext strikes;
  TerrainToolCommandContext tools;
  PlacedContext placed_context;
  RecordingAnimals animals;
  RecordingSprites match_sprites;
  NoReplies replies;
  std::vector<InventoryWeaponDescriptor> descriptors;
  // Indexed by weapon id, as weapon_words is, not by position in the list. With 49 entries the ids
  // 0 to 48 fit; the largest id in the list is 47.
  std::array<WeaponCapability, 49> capabilities{};
  std::array<std::int32_t, 49> weapon_words{};
  std::uint8_t changed = 0;
  InventoryContext utilities;
  std::uint8_t weapon_acted = 0;
  std::optional<std::string> failure_detail;
  WeaponCommandContext context;

  // Wires the callees to one inventory, turn, journal and actor table, so a change made by one is
  // seen by the others and by the tests. A new context needs the same pointers, or its effects
  // would land outside what Snapshot compares.
  WeaponWorld() {
    actors.slots = slots.get();
    slots->edit(kSlot) = sim::new_actor_slot(kTeam, 2, 100, px(300), px(400));
    modes.services = &sprites;
    modes.inventory = &inventory;
    modes.journal = &journal;
    exit.slots = slots.get();
    exit.inventory = &inventory;
    // Makes the actor of slot 9 the owner of a running turn. The bomblet burst test breaks these
    // fields one at a time to show that each is required.
    turn.owner_present = 1;
    turn.owner_team = kTeam;
    turn.owner_member = 2;
    turn.phase = sim::TurnPhase::Active;
    // Per-team arrays count from 0 while team and member numbers count from 1, so index 1 is team
    // 2 and the value 2 is its second member. select() uses the same index 1.
    inventory.active_tumbet[1] = 2;

    melee_world.weapons = weapons;
    melee_world.inventory = &inventory;
    melee_world.turn = &turn;
    melee_world.turn_words = &turn_words;
    melee_world.journal = &journal;
    melee_world.actors = &actors;
    melee_world.modes = &modes;
    melee_world.exit = &exit;
    melee_world.random = &random;

    strikes.weapons = weapons;
    strikes.inventory = &inventory;
    strikes.turn = &turn;
    strikes.journal = &journal;
    strikes.actors = &actors;
    strikes.modes = &modes;
    strikes.random = &random;
    strikes.aims = aims;
    strikes.mobility_uses = mobility_uses;
    strikes.launched = &launched;
    strikes.sequence = &sequence;

    tools.weapons = weapons;
    tools.inventory = &inventory;
    tools.turn = &turn;
    tools.turn_words = &turn_words;
    tools.actors = &actors;
    tools.modes = &modes;
    tools.melee = &melee_world;
    tools.held = &held;
    tools.terrain = &terrain;
    tools.changes = &changes;
    tools.weapon_acted = &weapon_acted;
    tools.failure_detail = &failure_detail;

    placed_context.weapons = weapons;
    placed_context.inventory = &inventory;
    placed_context.actors = &actors;
    placed_context.journal = &journal;
    placed_context.modes = &modes;
    placed_context.aims = aims;

    animals.journal = &journal;

    for (const weapons::ConfiguredWeapon& w : weapons) descriptors.push_back({w.id, 0});
    // Fire on a utility depends on this entry still matching the selected weapon; clearing it is
    // how UtilityFailureIsLabelled provokes its error.
    capabilities[kSkipGoWeapon] = {kUtilityFamily, kSkipGoKind, 0};
    capabilities[kSurrenderWeapon] = {kUtilityFamily, kSurrenderKind, 0};
    // The word of a utility becomes the exit limit when its use is committed: firing Surrender
    // leaves exit_limit at 2000. The two values differ so that a lookup under the wrong id would
    // show.
    weapon_words[kSkipGoWeapon] = 3000;
    weapon_words[kSurrenderWeapon] = 2000;
    utilities.actors = &actors;
    utilities.weapons = InventoryWeaponTable{descriptors, capabilities, weapon_words};
    utilities.sprites = &match_sprites;
    utilities.control = &inventory;
    utilities.turn = &turn;
    utilities.turn_words = &turn_words;
    utilities.journal = &journal;
    utilities.changed = &changed;
    utilities.terrain = &terrain;
    utilities.services = &replies;

    context.weapons = weapons;
    context.inventory = &inventory;
    context.turn = &turn;
    context.actors = &actors;
    context.journal = &journal;
    context.random = &random;
    context.projectiles = &table;
    context.modes = &modes;
    context.utilities = &utilities;
    context.strikes = &strikes;
    context.terrain_tools = &tools;
    context.placed = &placed_context;
    context.melee = &melee_world;
    context.animals = &animals;
    context.held = &held;
    context.terrain = &terrain;
    context.changes = &changes;
    context.sequence = &sequence;
    context.new_entities = &new_entities;
    // Becomes the exit_limit of a committed Nuclear use. NuclearFireCommitsTheArmedUse raises it
    // to 3 to show that the value comes from here.
    context.nuclear_limit = 1;
    context.weapon_acted = &weapon_acted;
    context.failure_detail = &failure_detail;
    select(kBazooka);
  }
  ActorControls& controls() { return inventory.actor_controls[kSlot]; }
  const sim::MatchActorSlot& slot() const { return (*slots)[kSlot]; }
  void set_mode(MovementMode mode) { slots->edit(kSlot).movement.mode = mode; }
  // Selects the weapon with ammunition of its weapon slot for team 2.
  void select(std::uint32_t index, std::int32_t ammo = 2) {
    // Without this flag the index below counts for nothing: a Fire is then not a weapon command,
    // even with a valid index left in place.
    controls().selection_present = 1;
    controls().selected_weapon = index;
    const std::uint8_t id = weapons[index].id;
    // Inventory records are keyed by weapon id, not by list position. For example,
    // select(kAirStrike) reads index 17, finds id 21, and so sets team_weapon[1] to 21,
    // weapons[21] to {1, 21} and ammo[21][1] to 2. Entries of weapons selected earlier remain, and
    // the exit record is not touched, so a use armed before a second select() stays armed.
    inventory.team_weapon[1] = id;
    inventory.weapons[id] = InventoryWeapon{1, id};
    inventory.ammo[id][1] = ammo;
  }
  std::expected<bool, MovementSessionError> apply(const MatchCommand& command, bool may_act = true) {
    return apply_weapon_command(context, command, slot(), kSlot, may_act);
  }
  // Tells whether the command was taken: true means it stops here, even if it had no effect, and
  // false means it is left to the controls. An error also yields false but fails the test as well,
  // so a false that passes is a real refusal. Tests that expect an error call apply() instead.
  bool handled(const MatchCommand& command, bool may_act = true) {
    auto result = apply(command, may_act);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return result.value_or(false);
  }
  // A live body of `team` at table position `index`.
  ProjectileRecord& body(std::size_t index, std::uint64_t order, std::uint32_t team, std::uint8_t remote) {
    // Starts from a zeroed record, so the body is neither removed, triggered nor in water until
    // the caller sets that through the returned reference. The index is the place in the table and
    // order the creation order; the two may disagree on purpose.
    ProjectileRecord r{};
    r.order = order;
    r.owner_tag = {team, 1};
    r.remote = remote;
    table[index] = r;
    return table[index];
  }
};

// Everything a command may change, to show that it changed nothing.
struct Snapshot {
  // The state is held by value, so a snapshot must be taken after the test's own setup and before
  // the command. Of the journal only the number of index entries is kept. Animal calls, new
  // entities and the held terrain copy are not compared; tests that depend on them check them
  // directly.
  EngineInventory inventory;
  sim::MatchActorSlot slot;
  ProjectileTable table;
  sim::EngineRandomSet random;
  std::size_t entries = 0;
  std::uint8_t acted = 0;
  explicit Snapshot(const WeaponWorld& w)
      : inventory(w.inventory),
        slot(w.slot()),
        table(w.table),
        random(w.random),
        entries(w.journal.index.size()),
        acted(w.weapon_acted) {}
  void expect_same(const WeaponWorld& w) const {
    EXPECT_EQ(inventory, w.inventory);
    EXPECT_EQ(slot, w.slot());
    EXPECT_EQ(table, w.table);
    EXPECT_EQ(random, w.random);
    EXPECT_EQ(entries, w.journal.index.size());
    EXPECT_EQ(acted, w.weapon_acted);
  }
};

TEST(WeaponFireRoute, TakesTheWeaponUsesAndLeavesChargesVolleysAndGroundStrikesToTheControls) {
  const std::vector<weapons::ConfiguredWeapon> list = weapon_list();
  struct Case {
    // The route depends on the weapon, the movement mode and whether the team has remote bodies.
    // The last matters for the Dudiv Adered, which turns from the controls to the burst; the
    // Grenade row sets it too and still goes to the controls.
    std::uint32_t index;
    MovementMode mode;
    bool remote;
    WeaponFireRoute route;
  };
  const MovementMode idle = MovementMode::kIdle;
  const MovementMode jump = MovementMode::kJumpInAir;
  const std::vector<Case> cases{
      {kBazooka, idle, false, WeaponFireRoute::kControls},
      {kGrenade, idle, true, WeaponFireRoute::kControls},
      {kShotgun, idle, false, WeaponFireRoute::kControls},
      {kHandgun, idle, false, WeaponFireRoute::kControls},
      {kUzi, idle, false, WeaponFireRoute::kControls},
      {kMinigun, idle, false, WeaponFireRoute::kControls},
      {kFirePunch, idle, false, WeaponFireRoute::kControls},
      {kZorudiVado, idle, false, WeaponFireRoute::kControls},
      {kKamikaze, idle, false, WeaponFireRoute::kControls},
      {kKamikaze, MovementMode::kWalking, false, WeaponFireRoute::kControls},
      {kKamikaze, jump, false, WeaponFireRoute::kAirborneKamikaze},
      {kKamikaze, MovementMode::kFalling, false, WeaponFireRoute::kAirborneKamikaze},
      {kFirePunch, jump, false, WeaponFireRoute::kControls},
      {kProd, idle, false, WeaponFireRoute::kControls},
      {kBaseballBat, idle, false, WeaponFireRoute::kControls},
      {kHolyGrenade, idle, false, WeaponFireRoute::kControls},
      {kTeleport, idle, false, WeaponFireRoute::kControls},
      {kDudivAdered, idle, false, WeaponFireRoute::kControls},
      {kDudivAdered, MovementMode::kToolFirstStage, true, WeaponFireRoute::kBomblets},
      {kNuclear, idle, false, WeaponFireRoute::kNuclear},
      {kSkipGo, idle, false, WeaponFireRoute::kUtility},
      {kSurrender, idle, false, WeaponFireRoute::kUtility},
      {kAirStrike, idle, false, WeaponFireRoute::kStrike},
      {kDynamite, idle, false, WeaponFireRoute::kPlaced},
      {kDynamite, jump, false, WeaponFireRoute::kPlaced},
      {kSheep, idle, false, WeaponFireRoute::kAnimal},
      {kBlowTorch, idle, false, WeaponFireRoute::kTerrainTool},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(weapon_fire_route(list[c.index], c.mode, c.remote), c.route)
        << "weapon " << int{list[c.index].id} << " mode " << static_cast<int>(c.mode);
  }
}

TEST(WeaponFireRoute, RemoteBodiesAreTheLiveOnesOfTheTeam) {
  WeaponWorld w;
  EXPECT_FALSE(team_has_remote_bodies(w.table, kTeam));
  // Three bodies that must not count come first: an own one with remote state 0, another team's in
  // state 2, and an own one that is already removed. Only the fourth, own, live and in state 2,
  // turns the answer to true.
  w.body(3, 10, kTeam, 0);
  w.body(4, 11, 1, 2);
  EXPECT_FALSE(team_has_remote_bodies(w.table, kTeam));
  w.body(5, 12, kTeam, 1).removed() = 1;
  EXPECT_FALSE(team_has_remote_bodies(w.table, kTeam));
  w.body(6, 13, kTeam, 2);
  EXPECT_TRUE(team_has_remote_bodies(w.table, kTeam));
}

// A Fire for a launched weapon, a firearm or a melee weapon on the ground must reach the control
// step, which starts the charge, the volley or the strike: the weapon commands do not take it.
TEST(WeaponCommands, FireOfLaunchedWeaponsFirearmsAndGroundMeleeIsNotAWeaponCommand) {
  for (const std::uint32_t index :
       {kBazooka, kGrenade, kShotgun, kHandgun, kUzi, kMinigun, kFirePunch, kZorudiVado, kKamikaze, kProd,
        kBaseballBat, kHolyGrenade, kTeleport, kDudivAdered}) {
    // A fresh world for each weapon keeps the inventory entries and bodies of one round out of the
    // next.
    WeaponWorld w;
    w.select(index);
    // Matters for the Dudiv Adered: if the search ignored the owner, this body would turn its Fire
    // into a burst instead of leaving it to the controls.
    w.body(2, 5, 1, 1);  // another team's remote bomblet
    const Snapshot before(w);
    EXPECT_FALSE(w.handled(kFire)) << "weapon " << int{w.weapons[index].id};
    before.expect_same(w);
  }
}

TEST(WeaponCommands, OtherCommandsOfOrdinaryWeaponsAreNotWeaponCommands) {
  WeaponWorld w;
  // Four of these weapons besides the Nuclear Bomb and Skip Go would include ones whose Fire is
  // taken, yet aiming and fuse setting still belong to the controls while the actor is idle.
  for (const std::uint32_t index : {kBazooka, kAirStrike, kSheep, kDynamite, kNuclear, kSkipGo}) {
    w.select(index);
    const Snapshot before(w);
    EXPECT_FALSE(w.handled(aim_command(true)));
    EXPECT_FALSE(w.handled(kSetFuse));
    before.expect_same(w);
  }
  w.controls().selection_present = 0;
  EXPECT_FALSE(w.handled(kFire));
}

// The worked example: two owned bomblets, remote states 1 and 2.
TEST(WeaponCommands, DudivAderedBurstsStateOneAndGivesStateTwoAShortFuse) {
  WeaponWorld w;
  w.select(kDudivAdered);
  // The burst must work after the throw is over: the actor is still in its tool stage, the turn is
  // in retreat and the Fire below comes with may_act false. None of these may block it.
  w.set_mode(MovementMode::kToolFirstStage);
  w.turn.phase = sim::TurnPhase::Retreat;
  w.body(7, 30, kTeam, 2).body.fuse1 = 5000;  // later in creation order, earlier in the table
  w.body(8, 20, kTeam, 1);
  w.body(9, 10, kTeam, 2).in_water() = 1;  // in water: skipped
  w.body(10, 5, 1, 1);                     // another team's
  // The draw is made on a copy taken before the command, so it predicts the number the burst will
  // use without advancing the world's own generator.
  sim::EngineRandomSet expected = w.random;
  const std::uint32_t draw = expected.play.draw();

  EXPECT_TRUE(w.handled(kFire, false));
  EXPECT_EQ(w.table[8].triggered(), 1);
  EXPECT_EQ(w.table[8].remote, 1);
  // Clearing the remote state hands the body over to its fuse; with state 0 it no longer counts as
  // a remote body, so a later Fire would not find it again.
  EXPECT_EQ(w.table[7].remote, 0);
  EXPECT_EQ(w.table[7].triggered(), 0);
  // The new fuse is the low 16 bits of the draw modulo 500, which gives 0 to 499 and replaces the
  // 5000 set above. If those bits were 1234, for example, the fuse would be 234.
  EXPECT_EQ(w.table[7].body.fuse1, static_cast<std::int32_t>((draw & 0xFFFFu) % 500));
  EXPECT_LT(w.table[7].body.fuse1, 500);
  EXPECT_EQ(w.table[9].remote, 2);
  EXPECT_EQ(w.table[10].triggered(), 0);
  // The state-one body, the one in water and the other team's body use no random number. An extra
  // draw would shift every later result of the generator.
  EXPECT_EQ(w.random, expected);  // one draw
}

TEST(WeaponCommands, DudivAderedBurstOnlyForTheLivingActiveActor) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each change is
    // applied after the setup and before the snapshot, so the snapshot holds the broken condition.
    void (*change)(WeaponWorld&);
  };
  const std::vector<Case> cases{
      {"another tumbet's turn", [](WeaponWorld& w) { w.turn.owner_member = 3; }},
      {"no turn", [](WeaponWorld& w) { w.turn.owner_present = 0; }},
      {"before the first turn", [](WeaponWorld& w) { w.turn.phase = sim::TurnPhase::NoTurn; }},
      {"dead actor", [](WeaponWorld& w) { w.slots->edit(kSlot).health.record.health = 0; }},
  };
  for (const Case& c : cases) {
    WeaponWorld w;
    w.select(kDudivAdered);
    w.body(4, 20, kTeam, 1);
    c.change(w);
    const Snapshot before(w);
    // The own bomblet on the table already makes this Fire a burst command, so it is taken and
    // dropped. Passing it on would let the controls act on it, for example by starting another
    // throw.
    EXPECT_TRUE(w.handled(kFire)) << c.name;
    before.expect_same(w);
  }
}

TEST(WeaponCommands, NuclearFireWithoutTheOwnerOrAmmunitionIsHandledWithoutEffect) {
  WeaponWorld w;
  w.select(kNuclear);
  // A use is armed when exit_word holds the weapon's id and exit_flag is 1. Arming it here leaves
  // the missing owner flag as the only thing that stops the first Fire; the record stays armed for
  // the second, which only the empty ammunition stops.
  w.controls().exit.exit_word = 47;
  w.controls().exit.exit_flag = 1;
  const Snapshot before(w);
  EXPECT_TRUE(w.handled(kFire, false));
  before.expect_same(w);
  w.select(kNuclear, 0);
  const Snapshot empty(w);
  EXPECT_TRUE(w.handled(kFire));
  empty.expect_same(w);
}

TEST(WeaponCommands, NuclearFireCommitsTheArmedUse) {
  WeaponWorld w;
  w.select(kNuclear);
  w.context.nuclear_limit = 3;
  // A reference into the world's inventory, so the checks after the command read the updated
  // record.
  ExitRecord& exit = w.controls().exit;
  exit.exit_word = 47;
  exit.exit_flag = 1;
  // Starting at 1 shows that a commit adds to the count rather than setting it: 1 becomes 2, under
  // the limit of 3 taken from nuclear_limit. The closing count starts afresh at 1 of 1, and the
  // leftover charge is cleared.
  exit.exit_count = 1;
  w.controls().shooting.charge = 0x8000;
  EXPECT_TRUE(w.handled(kFire));
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(exit.exit_word, 47u);
  EXPECT_EQ(exit.exit_count, 2);
  EXPECT_EQ(exit.exit_limit, 3);
  EXPECT_EQ(exit.closing_count, 1);
  EXPECT_EQ(exit.closing_limit, 1);
  EXPECT_EQ(w.controls().shooting.charge, 0);
  EXPECT_EQ(w.controls().shooting.remaining, 1);

  // Not armed, or busy: handled, nothing changes.
  WeaponWorld busy;
  busy.select(kNuclear);
  busy.controls().exit.exit_word = 47;
  busy.controls().exit.exit_flag = 1;
  // Any armed use needs an actor at rest here; a horizontal speed of 1 is enough to make it busy.
  busy.slots->edit(kSlot).movement.vx = 1;
  const Snapshot before(busy);
  EXPECT_TRUE(busy.handled(kFire));
  before.expect_same(busy);
}

TEST(WeaponCommands, NuclearPoseSwallowsEveryCommandButFireAndSkip) {
  WeaponWorld w;
  w.select(kNuclear);
  w.set_mode(MovementMode::kToolPose);
  const Snapshot before(w);
  EXPECT_TRUE(w.handled(aim_command(true)));
  EXPECT_TRUE(w.handled(kSetFuse));
  // Skip must get through even in the pose, so that the turn can still be skipped. Back in idle
  // mode the aim command passes through as well, which shows that the pose does the swallowing,
  // not the selected weapon.
  EXPECT_FALSE(w.handled(kSkip));
  before.expect_same(w);
  w.set_mode(MovementMode::kIdle);
  EXPECT_FALSE(w.handled(aim_command(true)));
}

TEST(WeaponCommands, UtilitySkipWithoutTheOwnerIsHandledWithoutEffect) {
  WeaponWorld w;
  w.select(kSkipGo);
  const Snapshot before(w);
  // Unlike the Nuclear Bomb, a selected utility takes the Skip command too. Without the owner flag
  // both commands are consumed and nothing moves.
  EXPECT_TRUE(w.handled(kSkip, false));
  EXPECT_TRUE(w.handled(kFire, false));
  before.expect_same(w);
}

TEST(WeaponCommands, UtilityFireCommitsTheArmedUseAndPoses) {
  WeaponWorld w;
  w.select(kSurrender);
  ExitRecord& exit = w.controls().exit;
  exit.exit_word = kSurrenderWeapon;
  exit.exit_flag = 1;
  w.controls().shooting.charge = 0x4000;
  EXPECT_TRUE(w.handled(kFire));
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(exit.exit_count, 1);
  EXPECT_EQ(exit.exit_limit, 2000);
  EXPECT_EQ(exit.closing_count, 1);
  EXPECT_EQ(exit.closing_limit, 1);
  EXPECT_EQ(w.controls().shooting.charge, 0);

  // Held by the utility-hold word: nothing.
  WeaponWorld held;
  held.select(kSkipGo);
  held.controls().exit.exit_word = kSkipGoWeapon;
  held.controls().exit.exit_flag = 1;
  // The use is armed and the actor idle, so this word alone holds the Fire back.
  held.inventory.slot_words[kSlot].utility_hold = 1;
  const Snapshot before(held);
  EXPECT_TRUE(held.handled(kFire));
  before.expect_same(held);
}

TEST(WeaponCommands, UtilityFailureIsLabelled) {
  WeaponWorld w;
  w.select(kSkipGo);
  w.capabilities[kSkipGoWeapon] = {};  // the configuration changed under the selection
  auto result = w.apply(kFire);
  // Must be an ASSERT: reading error() from a result that holds a value is undefined, so the test
  // has to stop here.
  ASSERT_FALSE(result.has_value());
  // The returned error carries only the label of the failing step; the specific reason goes
  // separately to failure_detail, and callers need both to report it in full.
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kUtilityNormalFireLabel));
  EXPECT_EQ(w.failure_detail, std::string(kUtilityDescriptorChangedText));
}

TEST(WeaponCommands, StrikeUnderARoofWithoutItsRoofWordOnlyRefreshesTheTerrainCopy) {
  WeaponWorld w;
  w.select(kAirStrike);
  w.aims[kSlot] = StrikeAim{1, px(500), px(100), 1};
  // The aim is complete and its target present, so the roof is the one thing that stops the call.
  w.strikes.roofed = true;
  w.held = *current_terrain_copy(w.changes, w.terrain, nullptr);
  const Snapshot before(w);
  EXPECT_TRUE(w.handled(kFire));
  before.expect_same(w);
  EXPECT_FALSE(w.held.has_value());  // renewed: no changes recorded, no copy held
}

TEST(WeaponCommands, StrikeGoesAheadWithTheRadioCall) {
  WeaponWorld w;
  w.select(kAirStrike);
  w.aims[kSlot] = StrikeAim{1, px(500), px(100), 1};
  sim::EngineRandomSet expected = w.random;
  (void)expected.play.draw();
  EXPECT_TRUE(w.handled(kFire));
  // The test armed nothing beforehand: the strike writes its own weapon id, 21, into the exit
  // word, whereas the Nuclear Bomb and the sheep need it set before the Fire. The radio call costs
  // exactly one random draw.
  EXPECT_EQ(w.controls().exit.exit_word, 21u);
  EXPECT_EQ(w.controls().shooting.phase, 2);
  EXPECT_EQ(w.slot().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(w.random, expected);

  // Without the owner flag, without a target or while moving: handled, no call.
  for (int variant = 0; variant < 3; ++variant) {
    // Each round breaks one condition: variant 0 passes may_act as false, variant 1 clears the
    // last field of the aim, so there is no target, and variant 2 gives the actor vertical speed.
    WeaponWorld v;
    v.select(kAirStrike);
    v.aims[kSlot] = StrikeAim{1, px(500), px(100), variant == 1 ? 0 : 1};
    if (variant == 2) v.slots->edit(kSlot).movement.vy = 3;
    const Snapshot before(v);
    EXPECT_TRUE(v.handled(kFire, variant != 0));
    before.expect_same(v);
  }
}

TEST(WeaponCommands, AnimalDeployAndSteer) {
  WeaponWorld w;
  w.select(kSheep);
  w.controls().exit.exit_word = 19;
  w.controls().exit.exit_flag = 1;
  EXPECT_TRUE(w.handled(kFire));
  // The same Fire means two things: the first, from an idle actor with an armed use, deploys the
  // animal, and this one, in the air, steers it. The recorded strings give the slot and, for a
  // deploy, the weapon id.
  w.set_mode(MovementMode::kJumpInAir);
  w.animals.steering_shoots = true;
  EXPECT_TRUE(w.handled(kFire));
  EXPECT_EQ(w.animals.calls, (std::vector<std::string>{"deploy 9 19", "steer 9"}));
  EXPECT_EQ(w.weapon_acted, 1);

  // An actor that acts already, an unarmed use or a busy actor: handled, no call.
  WeaponWorld gated;
  gated.select(kSheep);
  gated.controls().exit.exit_word = 19;
  gated.controls().exit.exit_flag = 1;
  gated.inventory.slot_words[kSlot].action_word = 1;
  EXPECT_TRUE(gated.handled(kFire));
  // Cleared again so that the second Fire is stopped by the speed alone and not by the action
  // word.
  gated.inventory.slot_words[kSlot].action_word = 0;
  gated.slots->edit(kSlot).movement.vx = 5;
  EXPECT_TRUE(gated.handled(kFire));
  EXPECT_TRUE(gated.animals.calls.empty());
}

TEST(WeaponCommands, AnimalFailureIsLabelled) {
  WeaponWorld w;
  w.select(kSheep);
  w.controls().exit.exit_word = 19;
  w.controls().exit.exit_flag = 1;
  w.animals.refusal = "The animal cannot leave the actor.";
  auto result = w.apply(kFire);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), MovementSessionError::invalid(kAnimalClass2InputLabel));
  EXPECT_EQ(w.failure_detail, "The animal cannot leave the actor.");
}

TEST(WeaponCommands, AirborneKamikazeNeedsTheOwnerAndAmmunition) {
  WeaponWorld w;
  w.select(kKamikaze);
  w.set_mode(MovementMode::kJumpInAir);
  const Snapshot before(w);
  EXPECT_TRUE(w.handled(kFire, false));
  before.expect_same(w);
  w.select(kKamikaze, 0);
  const Snapshot empty(w);
  EXPECT_TRUE(w.handled(kFire));
  empty.expect_same(w);
  // With ammunition but no use armed the Kamikaze does not start; the command is still handled.
  w.select(kKamikaze);
  // Taken anew because select() has just restored the ammunition to 2, which the earlier snapshot
  // does not hold.
  const Snapshot unarmed(w);
  EXPECT_TRUE(w.handled(kFire));
  unarmed.expect_same(w);
}

TEST(WeaponCommands, AirborneKamikazeStartsInTheAir) {
  WeaponWorld w;
  w.select(kKamikaze);
  w.set_mode(MovementMode::kJumpInAir);
  // Arms the Kamikaze under its weapon id 15, the one step missing from the unarmed case above.
  w.controls().exit.exit_word = 15;
  w.controls().exit.exit_flag = 1;
  EXPECT_TRUE(w.handled(kFire));
  // One strike used, and the strike ran at once: past its wind-up, the actor launched.
  const MeleeState& melee = w.controls().melee;
  EXPECT_EQ(melee.actions_used, 1);
  // A single Fire gets this far without a later control step, since the strike is run within the
  // command itself.
  EXPECT_EQ(melee.phase, 2);
  EXPECT_NE(w.slot().movement.mode, MovementMode::kJumpInAir);
}

TEST(WeaponCommands, PlacedExplosiveNeedsAReadyOrAirborneOwner) {
  WeaponWorld w;
  w.select(kDynamite);
  const Snapshot before(w);
  EXPECT_TRUE(w.handled(kFire, false));
  before.expect_same(w);
  w.set_mode(MovementMode::kToolFirstStage);  // neither ready nor airborne
  const Snapshot busy(w);
  EXPECT_TRUE(w.handled(kFire));
  busy.expect_same(w);
  // Snapshot does not cover the list of new entities, so it is checked apart.
  EXPECT_TRUE(w.new_entities.empty());

  // A ready owner starts the use: the actor aims the explosive; nothing is created yet.
  WeaponWorld ready;
  ready.select(kDynamite);
  ready.controls().exit.exit_word = 17;
  ready.controls().exit.exit_flag = 1;
  EXPECT_TRUE(ready.handled(kFire));
  EXPECT_EQ(ready.slot().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_TRUE(ready.new_entities.empty());
}

TEST(WeaponCommands, TerrainToolCommandsGoToTheTool) {
  WeaponWorld w;
  w.select(kBlowTorch);
  // Aim and Skip are both taken by the tool, Skip even without the owner flag, while setting a
  // fuse is not a tool command and falls through.
  EXPECT_TRUE(w.handled(aim_command(false)));
  EXPECT_TRUE(w.handled(kSkip, false));
  EXPECT_FALSE(w.handled(kSetFuse));
}

TEST(WeaponCommandsDeathTest, SlotBeyondTheTableStopsTheProgram) {
  WeaponWorld w;
  // Valid slots run from 0 to 47, so 48 is the first one outside. The actor record passed is still
  // the valid one of slot 9, which leaves the index as the only fault. The program stops in a
  // child process, and its message must match the given text.
  EXPECT_DEATH((void)apply_weapon_command(w.context, kFire, w.slot(), 48, true), "weapon command actor slot");
}

}  // namespace
}  // namespace zk::engine::weapon_commands_test
