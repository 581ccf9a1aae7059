// The computer player's step of the tick: the decision table, the command conversion, the owner
// checks, the world view and whole steps over a prepared match.
#include "zk/engine/cpu_step.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/cpu_modes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/contact_registry.h"

namespace zk::engine {
namespace {

using base::TextError;

// Serves both as a weapon id and as an index into the descriptor, limit, use-counter and inventory
// arrays. A selection command carries neither of these but the weapon's position in the configured
// list, so the tests keep the two numbers apart.
constexpr std::uint8_t kWantedWeapon = 5;

// ---------------------------------------------------------------------------------------------
// Doubles.

class NoProbe final : public sim::NavigationProbe {
 public:
  std::expected<bool, TextError> blocked(std::int32_t, std::int32_t) override { return false; }
};

// A world where nothing blocks, no route is planned and no weapon gives an option.
class OpenAiWorld final : public CpuAiWorld {
 public:
  const sim::NavigationWorld& navigation() override { return navigation_; }
  std::uint32_t probe_flags() const override { return 0; }
  std::expected<bool, TextError> terrain_blocked(std::int32_t, std::int32_t, std::uint32_t) override {
    return false;
  }
  // The returned value is a success that holds an empty optional, meaning no target was found. An
  // error here would fail the step instead of letting the mode go on without a target.
  std::expected<std::optional<CpuPoint>, TextError> find_weapon32_target(sim::EngineRandom&) override {
    return std::optional<CpuPoint>{};
  }
  std::optional<std::size_t> plan_ai_route(std::span<const sim::RouteEntry>, CpuPoint,
                                           std::int32_t) override {
    return std::nullopt;
  }
  std::array<std::int32_t, 2> height_pair(std::int32_t, std::int32_t) override { return {0, 0}; }
  // The random generator and the navigation record passed in stay untouched, so an evaluation by
  // this double draws no numbers and leaves no route behind.
  std::expected<CpuEvaluation, TextError> evaluate_cpu_turn(std::uint8_t, std::uint8_t, std::uint8_t,
                                                            sim::EngineRandom, sim::EngineRandom&,
                                                            sim::NavigationRecord&) override {
    return CpuEvaluation{};
  }
  // Counts and preferences are views of the same zeroed array, so the two tables can't differ in a
  // test that uses this world.
  std::span<const std::int32_t, kCpuWeaponTableSize> weapon_counts() const override { return counts_; }
  std::span<const std::int32_t, kCpuWeaponTableSize> weapon_preferences() const override { return counts_; }

 private:
  NoProbe probe_;
  // Built from probe_, which therefore has to be declared above it: members are initialised in
  // declaration order.
  sim::NavigationWorld navigation_{probe_};
  std::array<std::int32_t, kCpuWeaponTableSize> counts_{};
};

// The owner's contact bodies: none, or one 4 x 4 body at `body` that the owner touches there.
class CommitHolders final : public HolderConstraintBuilder {
 public:
  std::optional<std::pair<std::int32_t, std::int32_t>> body;
  std::optional<std::string> failure;
  // The registry's contact shape and query mask are both made from views of this plane. As a
  // member it outlives the call that builds the registry.
  sim::test::OwnedPlane shape = sim::test::filled_plane(4, 4);

  std::expected<sim::ContactRegistry, TextError> build_holder_constraints(
      const sim::ActorSlotArray&, const terrain_source::TerrainSource&, std::span<const std::uint8_t>,
      std::uint64_t slot) override {
    // A set failure comes back before any registry is built, so the test sees its text whatever
    // `body` holds.
    if (failure) return std::unexpected(TextError(*failure));
    sim::ContactRegistry r;
    if (body) {
      // The body, its shape and the 0 put into category 9 belong together: 0 is the index of the
      // one body in its list. The category mask below has bit 9 set to match; with another bit the
      // body would be listed but not selected.
      r.bodies.push_back(sim::ContactBody{99, body->first, body->second, true});
      r.shapes.push_back(sim::ContactShape::at(shape.view(), 0, 0));
      r.categories[9].push_back(0u);
    }
    r.query_mask = sim::BodyMask::of(shape.view());
    r.self_identity = static_cast<std::uint32_t>(slot);
    r.category_mask = 1u << 9;
    return r;
  }
};

// Supplies the step's outside needs and keeps the view it was given. The view is stored before the
// refusal is considered, so `seen` is filled even when forming the world fails, and stays empty
// only if the step never asked for a world.
class FakeServices final : public CpuStepServices {
 public:
  std::optional<CpuWorldView> seen;
  std::optional<std::string> refuse;
  CommitHolders holders;

  std::expected<std::unique_ptr<CpuAiWorld>, TextError> form_ai_world(const CpuWorldView& view) override {
    seen = view;
    if (refuse) return std::unexpected(TextError(*refuse));
    return std::make_unique<OpenAiWorld>();
  }
  HolderConstraintBuilder& holder_constraints() override { return holders; }
  const GirderStamper* girder_stamper() override { return nullptr; }
};

// ---------------------------------------------------------------------------------------------
// A computer turn of team 1, tumbet 1, over a prepared match of two teams of three.

struct CpuMatch {
  // Leaves a match in which a step passes all entry checks: an owner is present, team 1 is played
  // by the computer, the step is active, a record exists and its wanted weapon is configured. A
  // test then alters just the part it is about.
  CpuMatch() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    auto settings = std::make_shared<configuration::CpuSettings>();
    settings->descriptor.resize(23);
    settings->teams[0].is_computer = 1;
    engine->configuration.cpu = settings;
    configuration::ConfiguredWeapon grenade;
    grenade.id = kWantedWeapon;
    engine->configuration.weapons.push_back(grenade);
    // Taken right after the append, so it is the new weapon's index. It stays right as long as
    // nothing is inserted before that entry or removed.
    weapon_position = engine->configuration.weapons.size() - 1;
    engine->turn.owner_present = 1;
    // Team and member count from 1, while the per-team arrays count from 0, hence index 0 for team
    // 1 below. The actor slot is (team - 1) * 8 + (member - 1), here 0.
    engine->turn.owner_team = 1;
    engine->turn.owner_member = 1;
    engine->inventory.active_tumbet[0] = 1;
    engine->cpu.active = 1;
    // An arbitrary input byte other than zero, so that its arrival in the first field of the
    // controls can be recognised.
    engine->cpu.input = 7;
    engine->cpu.record = std::make_shared<CpuPlayerRecord>();
    engine->cpu.record->output.wanted_weapon = kWantedWeapon;
    // The fixture passes its own trailer to the step and to the effects, so results written there
    // are read from `trailer`, not from the engine.
    trailer = engine->trailer;
  }

  CpuPlayerRecord& record() { return *engine->cpu.record; }

  // The tick world over the engine's records, as the tick fills it.
  std::unique_ptr<TickWorld> tick_world() {
    auto w = std::make_unique<TickWorld>();
    // Configuration and terrain are lent by address, so the engine has to outlive the world. The
    // other records are assigned into the world's cells, and that is where the tests look for what
    // a step changed.
    w->configuration = &engine->configuration;
    w->terrain = &engine->terrain;
    *w->cpu.borrow_mut() = engine->cpu;
    *w->statistics.borrow_mut() = engine->statistics;
    w->inventory.borrow_mut()->inventory = engine->inventory;
    *w->turn.borrow_mut() = TickTurn{engine->turn, engine->turn_control};
    {
      // Two fields are filled under one mutable borrow, and the block ends that borrow before the
      // world is returned.
      auto objects = w->world_objects.borrow_mut();
      objects->projectile = engine->projectile;
      objects->grave = engine->grave;
    }
    w->journal.borrow_mut()->registry = engine->common_registry;
    *w->sudden_death.borrow_mut() = engine->sudden_death;
    return w;
  }

  // Builds a new world from the engine's records on each call and replaces the former one. Set the
  // engine up before calling, and hold no borrow of the old world across a second call.
  std::expected<std::vector<MatchCommand>, TextError> step() {
    world = tick_world();
    return step_computer_player(*world, engine->actors, trailer, services);
  }

  std::unique_ptr<MatchEngine> engine;
  sim::ActorTableTrailer trailer;
  FakeServices services;
  // Declared after `engine` and thus destroyed before it, which matters because the world points
  // at the engine's configuration and terrain.
  std::unique_ptr<TickWorld> world;
  std::uint64_t weapon_position = 0;
};

// Reads four bytes with the lowest first: 2C 01 C8 00 gives 0x00C8012C, which is (200 << 16) |
// 300. Each byte is widened to unsigned before the shift, since a byte of 0x80 or more moved up by
// 24 would not fit a signed int. The caller keeps byte + 3 inside the packet.
std::uint32_t u32_at(const MatchCommand& c, std::size_t byte) {
  return static_cast<std::uint32_t>(c.bytes[byte]) | static_cast<std::uint32_t>(c.bytes[byte + 1]) << 8 |
         static_cast<std::uint32_t>(c.bytes[byte + 2]) << 16 |
         static_cast<std::uint32_t>(c.bytes[byte + 3]) << 24;
}

// The low word comes first. The high word is widened to 64 bits before it moves up, because
// shifting a 32-bit value by 32 is undefined.
std::uint64_t u64_at(const MatchCommand& c, std::size_t byte) {
  return static_cast<std::uint64_t>(u32_at(c, byte)) | static_cast<std::uint64_t>(u32_at(c, byte + 4)) << 32;
}

// Fills all fields alike whatever the code, with values that differ from one another, so a word
// found in a control can be traced to its field and the code alone decides which controls come
// out.
sim::CpuDecision decision_of(std::int32_t code) {
  sim::CpuDecision d;
  d.code = code;
  d.target_x = 300;
  d.target_y = 200;
  d.wanted_weapon = kWantedWeapon;
  d.fuse_seconds = 3;
  d.further = 9;
  return d;
}

// ---------------------------------------------------------------------------------------------
// The decision table.

TEST(EngineCpuStep, DecisionControlsFollowTheTable) {
  // `codes` and `types` run in parallel and need equal lengths: the controls are counted against
  // `codes` only, and the same index then reads `types`.
  struct Row {
    std::int32_t decision;
    std::vector<std::uint32_t> codes;
    std::vector<std::uint8_t> types;
  };
  // The order inside a row is part of the expectation: 109 gives 1042 before 1038, the weapon
  // before its fuse. The last three rows lie next to the ranges -3 to 3 and 100 to 113, or in the
  // gap at 0, and yield no control at all.
  const std::vector<Row> rows = {
      {-3, {1028, 1029, 1029}, {1, 1, 1}},
      {-2, {1027, 1029}, {1, 1}},
      {-1, {1023}, {1}},
      {1, {1024}, {1}},
      {2, {1028, 1029}, {1, 1}},
      {3, {1027, 1029, 1029}, {1, 1, 1}},
      {100, {1033}, {1}},
      {101, {1030}, {1}},
      {102, {1027}, {1}},
      {103, {1028}, {1}},
      {104, {1031}, {1}},
      {105, {1032}, {1}},
      {106, {1031, 1032}, {1, 1}},
      {107, {1038}, {3}},
      {108, {1042}, {4}},
      {109, {1042, 1038}, {4, 3}},
      {110, {1042, 1041}, {4, 5}},
      {111, {1054}, {1}},
      {112, {1025}, {1}},
      {113, {1026}, {1}},
      {0, {}, {}},
      {4, {}, {}},
      {114, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.decision);
    const std::vector<CpuControl> controls = cpu_decision_controls(decision_of(row.decision), 7, 3);
    // A fatal check, as the loop below indexes the row by the number of controls and would run
    // past its end if there were more.
    ASSERT_EQ(controls.size(), row.codes.size());
    // The four decisions from 107 to 110 are those whose controls have types 3, 4 and 5. Controls
    // of type 1 leave the second field at 0 even though a member number was passed in.
    const bool carries_member = row.decision >= 107 && row.decision <= 110;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      EXPECT_EQ(controls[i].code, row.codes[i]);
      EXPECT_EQ(controls[i].type, row.types[i]);
      EXPECT_EQ(controls[i].first, 7);
      EXPECT_EQ(controls[i].second, carries_member ? 3 : 0);
    }
  }
}

TEST(EngineCpuStep, DecisionControlsCarryTheirWords) {
  const std::vector<CpuControl> fuse = cpu_decision_controls(decision_of(107), 0, 1);
  EXPECT_EQ(fuse[0].value, 2u);  // fuse seconds - 1
  // Weapon selection puts the weapon's id in the control; turning it into a position in the list
  // is left to the conversion into a command.
  const std::vector<CpuControl> weapon = cpu_decision_controls(decision_of(108), 0, 1);
  EXPECT_EQ(weapon[0].value, kWantedWeapon);
  EXPECT_EQ(weapon[0].flag, 1u);
  const std::vector<CpuControl> target = cpu_decision_controls(decision_of(110), 0, 1);
  // Index 1, because decision 110 puts the weapon selection first. The target is packed with y in
  // the high half and x in the low half: 200 * 65536 + 300 = 13107500.
  EXPECT_EQ(target[1].value, (200u << 16) | 300u);
  EXPECT_EQ(target[1].flag, 9u);
  EXPECT_EQ(target[1].sixth, 0u);
}

// ---------------------------------------------------------------------------------------------
// Controls to commands.

TEST(EngineCpuStep, PlainControlsBecomeTheirCommands) {
  // An empty configuration is enough: none of the codes below looks up a weapon.
  const configuration::MatchConfiguration configuration;
  struct Row {
    std::uint32_t code;
    std::uint8_t kind;
    std::uint32_t word;  // bytes 4 to 7
    std::uint8_t byte1;
    std::uint8_t byte2;
  };
  // Commands of kind 0 keep the control's code in their word, while the other kinds have a zero
  // word and say what they mean by kind alone. The exception is kind 8, shared by 1025 and 1026,
  // where byte 1 or byte 2 tells the two apart.
  const std::vector<Row> rows = {
      {1023, 0, 1023, 0, 0}, {1024, 0, 1024, 0, 0}, {1027, 0, 1027, 0, 0}, {1028, 0, 1028, 0, 0},
      {1029, 0, 1029, 0, 0}, {1030, 0, 1030, 0, 0}, {1025, 8, 0, 1, 0},    {1026, 8, 0, 0, 1},
      {1031, 14, 0, 0, 0},   {1032, 15, 0, 0, 0},   {1033, 17, 0, 0, 0},   {1054, 7, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    CpuControl c;
    c.code = row.code;
    c.type = 1;
    const auto command = cpu_control_command(c, 13, configuration);
    ASSERT_TRUE(command.has_value()) << command.error().message();
    EXPECT_EQ(command->kind(), row.kind);
    EXPECT_EQ(u32_at(*command, 4), row.word);
    EXPECT_EQ(command->bytes[1], row.byte1);
    EXPECT_EQ(command->bytes[2], row.byte2);
    EXPECT_EQ(command->slot(), 13u);
  }
}

TEST(EngineCpuStep, FuseSecondsBecomeAFuseByteOrFail) {
  const configuration::MatchConfiguration configuration;
  struct Row {
    std::int32_t seconds;
    std::optional<std::uint8_t> byte;
  };
  // The byte holds the seconds less one, so 1 to 256 fill the range 0 to 255. Both neighbours
  // fail: 0 would need -1 and 257 would need 256.
  for (const Row& row : {Row{1, 0}, Row{5, 4}, Row{256, 255}, Row{0, std::nullopt}, Row{257, std::nullopt}}) {
    SCOPED_TRACE(row.seconds);
    sim::CpuDecision d = decision_of(107);
    d.fuse_seconds = row.seconds;
    const std::vector<CpuControl> controls = cpu_decision_controls(d, 0, 2);
    // Seconds out of range still produce a control. The refusal comes from the conversion to a
    // command, not from the decision table.
    ASSERT_EQ(controls.size(), 1u);
    const auto command = cpu_control_command(controls[0], 9, configuration);
    if (row.byte) {
      ASSERT_TRUE(command.has_value()) << command.error().message();
      EXPECT_EQ(command->kind(), 11);
      EXPECT_EQ(command->bytes[1], *row.byte);
    } else {
      ASSERT_FALSE(command.has_value());
      EXPECT_EQ(command.error().message(), kCpuFuseOutside);
    }
  }
  // Seconds 0 give the value -1, all ones.
  sim::CpuDecision zero = decision_of(107);
  zero.fuse_seconds = 0;
  EXPECT_EQ(cpu_decision_controls(zero, 0, 2)[0].value, 0xFFFF'FFFFu);
}

TEST(EngineCpuStep, TargetPacketLaysOutItsWordsAndRefusesTrailingOnes) {
  const configuration::MatchConfiguration configuration;
  // Input 4 and member 2 differ from each other and from the target's words, so a swap of any two
  // words in the packet would show.
  const std::vector<CpuControl> controls = cpu_decision_controls(decision_of(110), 4, 2);
  const auto command = cpu_control_command(controls[1], 9, configuration);
  ASSERT_TRUE(command.has_value()) << command.error().message();
  EXPECT_EQ(command->kind(), 3);
  EXPECT_EQ(u32_at(*command, 4), 4u);
  EXPECT_EQ(u32_at(*command, 8), 2u);
  EXPECT_EQ(u32_at(*command, 12), (200u << 16) | 300u);
  EXPECT_EQ(u32_at(*command, 16), 9u);
  EXPECT_EQ(u32_at(*command, 20), 0u);

  // Both refused controls start from the accepted one and differ in a single field, first the type
  // and then the sixth word. They share one error text, so the text alone does not tell which
  // field was at fault.
  CpuControl wrong_type = controls[1];
  wrong_type.type = 1;
  EXPECT_EQ(cpu_control_command(wrong_type, 9, configuration).error().message(), kCpuTargetTrailing);
  CpuControl sixth = controls[1];
  sixth.sixth = 1;
  EXPECT_EQ(cpu_control_command(sixth, 9, configuration).error().message(), kCpuTargetTrailing);
}

TEST(EngineCpuStep, WeaponSelectionNamesTheConfiguredEntry) {
  configuration::MatchConfiguration configuration;
  // The wanted weapon sits at index 2 and has id 5, so the 2 expected in the command can only be
  // the position in the list.
  configuration.weapons.resize(3);
  configuration.weapons[0].id = 1;
  configuration.weapons[2].id = kWantedWeapon;
  const CpuControl weapon = cpu_decision_controls(decision_of(108), 0, 1)[0];
  const auto command = cpu_control_command(weapon, 9, configuration);
  ASSERT_TRUE(command.has_value()) << command.error().message();
  EXPECT_EQ(command->kind(), 1);
  EXPECT_EQ(u64_at(*command, 8), 2u);

  // With the id gone from the list the same control fails: a weapon that is not configured is an
  // error, not a selection of nothing.
  configuration.weapons[2].id = 6;
  EXPECT_EQ(cpu_control_command(weapon, 9, configuration).error().message(), kCpuUnpreparedCapability);
}

TEST(EngineCpuStep, AnUnknownControlHasNoReceiver) {
  const configuration::MatchConfiguration configuration;
  // Apart from 0, these codes each follow directly on a known one, 1033, 1038 and 1054, which
  // would expose a range check that reaches too far.
  for (std::uint32_t code : {0u, 1034u, 1039u, 1055u}) {
    CpuControl c;
    c.code = code;
    EXPECT_EQ(cpu_control_command(c, 0, configuration).error().message(), kCpuNoReceiver) << code;
  }
}

// ---------------------------------------------------------------------------------------------
// Whole steps.

TEST(EngineCpuStep, AnInactiveStepYieldsNothingAndClearsTheTicksRecords) {
  CpuMatch m;
  m.engine->cpu.active = 0;
  // A control and a decision tag are planted as if left by an earlier tick. The inactive step must
  // drop both, or a reader of the records would take the old decision for a new one.
  m.engine->cpu.controls.push_back(CpuControl{1023, 0, 0, 0, 0, 0, 1});
  m.engine->cpu.decision_tag = 0;
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  EXPECT_TRUE(commands->empty());
  const auto cpu = m.world->cpu.borrow();
  EXPECT_TRUE(cpu->controls.empty());
  EXPECT_EQ(cpu->decision_tag, kNoCpuDecision);
  // No view was handed over, so the step returned before it gathered the world.
  EXPECT_FALSE(m.services.seen.has_value());
}

// Shows that a finished record is left as it is: the step succeeds with no commands and the mode
// does not advance, although the match is otherwise ready to act.
TEST(EngineCpuStep, AFinishedRecordDecidesNothing) {
  CpuMatch m;
  m.record().finished = 1;
  m.record().output.mode = 'o';  // would decide 109 if the record were still working
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  EXPECT_TRUE(commands->empty());
  EXPECT_EQ(m.world->cpu.borrow()->record->output.mode, 'o');
}

TEST(EngineCpuStep, Decision109SelectsTheWeaponThenSetsTheFuse) {
  CpuMatch m;
  m.record().output.mode = 'o';  // fuse 5 seconds, input 109, next 'p'
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  // The selection has to precede the fuse setting. The fuse of 5 seconds arrives as byte 4, and
  // both commands name slot 0, the owner's.
  ASSERT_EQ(commands->size(), 2u);
  EXPECT_EQ((*commands)[0].kind(), 1);
  EXPECT_EQ(u64_at((*commands)[0], 8), m.weapon_position);
  EXPECT_EQ((*commands)[1].kind(), 11);
  EXPECT_EQ((*commands)[1].bytes[1], 4);
  for (const MatchCommand& c : *commands) EXPECT_EQ(c.slot(), 0u);

  const auto cpu = m.world->cpu.borrow();
  ASSERT_EQ(cpu->controls.size(), 2u);
  EXPECT_EQ(cpu->controls[0].first, 7);   // the input byte a
  EXPECT_EQ(cpu->controls[0].second, 1);  // the owner's member number
  // A tag of 0 marks that a decision is held; kNoCpuDecision stands there when the step made none.
  EXPECT_EQ(cpu->decision_tag, 0);
  EXPECT_EQ(cpu->decision.code, 109u);
  EXPECT_EQ(cpu->record->output.mode, 'p');
  // The hold byte follows the team's planning byte.
  EXPECT_EQ(cpu->record->output.hold, 0);
}

TEST(EngineCpuStep, TheFireFlagFollowsTheWantedWeaponsSlot) {
  // Mode 'g' asks for the fuse with the weapon (109) when the weapon fires, else only selects it
  // (108); the team holds another weapon.
  struct Row {
    const char* name;
    std::int32_t kind;
    std::int32_t mode;
    std::uint32_t limit;
    std::int32_t uses;
    std::size_t commands;
  };
  // The weapon fires for kind 3, and for kinds 1 and 2 when the mode is 2. A limit of 0 counts as
  // no limit, as 0 uses against it still fire; with a limit of 1, no use so far fires and one use
  // does not.
  const std::vector<Row> rows = {
      {"kind 3", 3, 0, 0, 0, 2},        {"kind 1 mode 2", 1, 2, 0, 0, 2}, {"kind 2 mode 2", 2, 2, 0, 0, 2},
      {"kind 1 mode 1", 1, 1, 0, 0, 1}, {"kind 0", 0, 2, 0, 0, 1},        {"limited, unused", 3, 0, 1, 0, 2},
      {"limited, used", 3, 0, 1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CpuMatch m;
    m.engine->configuration.descriptor[kWantedWeapon] = {row.kind, 0, row.mode};
    m.engine->configuration.action_limits[kWantedWeapon] = row.limit;
    // Indexed by weapon first and then by team counted from 0.
    m.engine->inventory.use_counters[kWantedWeapon][0] = row.uses;
    m.engine->inventory.weapons[kWantedWeapon].present = 1;
    // The team holds a weapon other than the wanted one, so mode 'g' has a selection to make; this
    // is why the first command is of kind 1 in all rows.
    m.engine->inventory.team_weapon[0] = 1;
    m.record().output.mode = 'g';
    m.record().output.accuracy = 100;
    const auto commands = m.step();
    ASSERT_TRUE(commands.has_value()) << commands.error().message();
    EXPECT_EQ(commands->size(), row.commands);
    EXPECT_EQ((*commands)[0].kind(), 1);
  }
}

TEST(EngineCpuStep, AimingComparesTheOwnersShotAim) {
  // Mode 'h' turns the owner's shot aim toward the option's and moves on once they are equal; the
  // tool record's phase plays no part.
  struct Row {
    const char* name;
    std::int32_t shot_aim;
    std::optional<std::uint8_t> aim_byte;  // the Aim command's set byte, none when no command
    std::uint8_t mode_after;
  };
  const std::vector<Row> rows = {
      {"lower: aim up", 10'240, 1, 'h'},
      {"higher: aim down", 30'720, 2, 'h'},
      {"equal: charge next", 20'480, std::nullopt, 'i'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CpuMatch m;
    m.engine->actors.edit(0).movement.mode = sim::MovementMode::kIdle;
    m.engine->inventory.actor_controls[0].shooting.aim = row.shot_aim;
    // Gives 40'960 less the shot aim, the aim mirrored about the target: 10'240 becomes 30'720 and
    // the reverse. A step that compared the phase instead of the aim would turn the wrong way in
    // the first two rows.
    m.engine->inventory.tools[0].saved_phase = 20'480 - row.shot_aim + 20'480;
    m.record().output.mode = 'h';
    m.record().output.aim = 20'480;
    const auto commands = m.step();
    ASSERT_TRUE(commands.has_value()) << commands.error().message();
    EXPECT_EQ(m.world->cpu.borrow()->record->output.mode, row.mode_after);
    if (!row.aim_byte) {
      EXPECT_TRUE(commands->empty());
      continue;
    }
    ASSERT_EQ(commands->size(), 1u);
    EXPECT_EQ((*commands)[0].kind(), 8);
    EXPECT_EQ((*commands)[0].bytes[*row.aim_byte], 1);
    // 3 minus the index names the other of bytes 1 and 2, so the command must set one direction
    // and leave the opposite one clear.
    EXPECT_EQ((*commands)[0].bytes[3 - *row.aim_byte], 0);
  }
}

TEST(EngineCpuStep, ChargingReleasesAtTheOptionsPower) {
  // Mode 'i' releases the charge once the owner's shot charge equals the option's power.
  for (const std::int32_t charge : {20'952 - 873, 20'952}) {
    SCOPED_TRACE(charge);
    CpuMatch m;
    // The owner is put in the tool-holding movement mode here, unlike the aiming test, which has
    // it idle.
    m.engine->actors.edit(0).movement.mode = sim::MovementMode::kToolHolding;
    m.engine->inventory.actor_controls[0].shooting.charge = charge;
    m.record().output.mode = 'i';
    m.record().output.power = 20'952;
    const auto commands = m.step();
    ASSERT_TRUE(commands.has_value()) << commands.error().message();
    // At 20'079 the step waits without a command and stays in 'i'. At 20'952 it sends the release,
    // kind 15, and moves to 'j'.
    if (charge == 20'952) {
      ASSERT_EQ(commands->size(), 1u);
      EXPECT_EQ((*commands)[0].kind(), 15);
      EXPECT_EQ(m.world->cpu.borrow()->record->output.mode, 'j');
    } else {
      EXPECT_TRUE(commands->empty());
      EXPECT_EQ(m.world->cpu.borrow()->record->output.mode, 'i');
    }
  }
}

// The opposite case to the decision 109 test, where the planning byte is 0 and the hold byte ends
// at 0.
TEST(EngineCpuStep, TheHoldByteFollowsTheTeamsPlanningByte) {
  CpuMatch m;
  m.engine->inventory.team_planning[0] = 1;
  m.record().output.mode = 'o';
  ASSERT_TRUE(m.step().has_value());
  EXPECT_EQ(m.world->cpu.borrow()->record->output.hold, 1);
}

TEST(EngineCpuStep, TheStepActsForTheRedirectedOwner) {
  CpuMatch m;
  // Team in the low half and tumbet in the high half, 0x00030002. The turn itself still names team
  // 1, tumbet 1, so everything expected below comes from the redirection: slot (2 - 1) * 8 + (3 -
  // 1) = 10 and member 3.
  m.engine->statistics.redirections[0] = 2u | (3u << 16);  // team 2, tumbet 3
  m.engine->inventory.active_tumbet[1] = 3;
  m.record().output.mode = 'o';
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  ASSERT_EQ(commands->size(), 2u);
  EXPECT_EQ((*commands)[0].slot(), 10u);
  ASSERT_TRUE(m.services.seen.has_value());
  EXPECT_EQ(m.services.seen->owner, (CpuOwner{2, 3}));
  EXPECT_EQ(m.world->cpu.borrow()->controls[0].second, 3);
}

TEST(EngineCpuStep, EntryChecksFailWithTheirTexts) {
  // The lambdas capture nothing, so they convert to plain function pointers. Each one breaks a
  // single requirement of a match that would otherwise step.
  struct Case {
    const char* name;
    void (*prepare)(CpuMatch&);
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no owner", [](CpuMatch& m) { m.engine->turn.owner_present = 0; }, std::string(kCpuNoControllerOwner)},
      {"statistics failure", [](CpuMatch& m) { m.engine->statistics.failure = "statistics broke"; },
       "statistics broke"},
      {"team 0", [](CpuMatch& m) { m.engine->turn.owner_team = 0; }, std::string(kCpuUnsupportedTeam)},
      {"tumbet 4 of 3", [](CpuMatch& m) { m.engine->turn.owner_member = 4; },
       std::string(kCpuUnsupportedTumbet)},
      {"redirected to team 7", [](CpuMatch& m) { m.engine->statistics.redirections[0] = 7u | (1u << 16); },
       std::string(kCpuUnsupportedTeam)},
      {"redirected to tumbet 0", [](CpuMatch& m) { m.engine->statistics.redirections[0] = 2u; },
       std::string(kCpuUnsupportedTumbet)},
      {"no setup", [](CpuMatch& m) { m.engine->configuration.cpu = nullptr; },
       std::string(kCpuNoSetupProfile)},
      {"vacant owner", [](CpuMatch& m) { m.engine->actors.edit(0) = sim::vacant_actor_slot(); },
       session_text(MovementSessionError::invalid("match actor slot")).message()},
      {"no record", [](CpuMatch& m) { m.engine->cpu.record = nullptr; }, std::string(kCpuNoRetainedTask)},
      {"world refused", [](CpuMatch& m) { m.services.refuse = "world refused"; }, "world refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new match per case keeps one case's damage out of the next.
    CpuMatch m;
    c.prepare(m);
    const auto commands = m.step();
    ASSERT_FALSE(commands.has_value());
    EXPECT_EQ(commands.error().message(), c.text);
  }
}

TEST(EngineCpuStep, WorldViewListsEveryLiveIdentityInTraversalOrder) {
  CpuMatch m;
  // A mine, a crate and a grave beside the six tumbets.
  auto add_object = [&](std::uint16_t n, std::int32_t world_kind, bool mine) {
    ProjectileRecord r;
    r.world.present = world_kind;
    if (mine) r.mine.present = 0;
    // The serial has to equal the one in the identity registered below; a mismatch is reported as
    // a lost projectile.
    r.order = 1000 + n;
    r.body.x = (100 + n) << 16;
    r.body.y = 50 << 16;
    // Grows the list and never shrinks it, filling the gap with vacant records so that lower
    // indices stay unoccupied.
    if (m.engine->projectile.size() <= n) m.engine->projectile.resize(n + 1u, vacant_projectile_record());
    m.engine->projectile[n] = r;
    // A fatal assertion inside the lambda leaves the lambda only. The test goes on and the counts
    // further down then fail as well.
    ASSERT_TRUE(
        register_physical_identity(m.engine->common_registry, PhysicalIdentity::world_object(n, 1000 + n)));
  };
  add_object(3, -1, true);
  add_object(4, 2, false);
  m.engine->projectile[3].triggered() = 1;
  m.engine->grave[5].body.contact.present = 0;
  m.engine->grave[5].body.x = 7 << 16;
  ASSERT_TRUE(register_physical_identity(m.engine->common_registry, PhysicalIdentity::grave(5, 0)));

  ASSERT_TRUE(m.step().has_value());
  ASSERT_TRUE(m.services.seen.has_value());
  const CpuWorldView& view = *m.services.seen;
  EXPECT_EQ(view.tumbets.size(), 6u);
  // Six tumbets, two objects and one grave. The tumbets appear in both lists.
  EXPECT_EQ(view.targets.size(), 9u);
  EXPECT_EQ(view.owner, (CpuOwner{1, 1}));
  EXPECT_EQ(view.water_level, m.trailer.entry_context.world_height);
  EXPECT_EQ(view.owner_x, m.engine->actors[0].movement.x);

  // The lists follow the registry's walk order; check each record against what it names.
  const CommonRegistry& registry = m.engine->common_registry;
  // A separate counter, since the tumbet list has no entries for objects and graves and so falls
  // out of step with the walk index after the first of these.
  std::size_t tumbet = 0;
  for (std::uint64_t i = 0; i < registry.order_count(); ++i) {
    // The walk order holds positions in the entry table, so the identity is reached through two
    // lookups. Target i belongs to step i of the walk, not to entry i.
    const PhysicalIdentity& id = registry.entries()[registry.order()[i]].identity;
    const CpuTargetView& target = view.targets[i];
    switch (id.kind()) {
      case 0: {
        const sim::MatchActorSlot& slot = m.engine->actors[id.slot()];
        const CpuTumbetView& t = view.tumbets[tumbet++];
        EXPECT_EQ(t.x, slot.movement.x);
        // Eight slots per team, both numbers counted from 1: slot 9 is team 2, member 2.
        EXPECT_EQ(t.team, id.slot() / 8 + 1);
        EXPECT_EQ(t.member, id.slot() % 8 + 1);
        EXPECT_EQ(t.acting, id.slot() == 0 ? 1 : 0);
        EXPECT_EQ(t.computer, id.slot() < 8 ? 1 : 0);
        EXPECT_EQ(t.starting, 100);
        EXPECT_EQ(t.health, slot.health.record.health);
        EXPECT_EQ(target.kind, kCpuTargetTumbet);
        EXPECT_EQ(target.same_team, id.slot() < 8 ? 1 : 0);
        EXPECT_EQ(target.acting, t.acting);
        break;
      }
      case 1:
        EXPECT_EQ(target.kind, id.index() == 3 ? kCpuTargetMine : kCpuTargetCrate);
        EXPECT_EQ(target.primed, id.index() == 3 ? 1 : 0);
        EXPECT_EQ(target.x, (100 + id.index()) << 16);
        EXPECT_EQ(target.health, 0);
        break;
      default:
        EXPECT_EQ(target.kind, kCpuTargetGrave);
        EXPECT_EQ(target.x, 7 << 16);
        break;
    }
  }
}

TEST(EngineCpuStep, WorldObjectTypesGiveTheirTargetKinds) {
  struct Row {
    std::int32_t world_kind;
    bool mine;
    std::uint8_t kind;
  };
  // A world kind of -1 leaves the choice to the mine part, giving 13 when it is set and 20 when it
  // is not. From 0 upward the world kind itself decides, and kind 0 gives the same result as a
  // mine.
  for (const Row& row : {Row{-1, false, 20}, Row{-1, true, 13}, Row{0, false, 13}, Row{1, false, 20},
                         Row{2, false, 14}, Row{3, false, 23}}) {
    SCOPED_TRACE(row.world_kind);
    CpuMatch m;
    ProjectileRecord r;
    r.world.present = row.world_kind;
    if (row.mine) r.mine.present = 1;
    r.order = 77;
    m.engine->projectile[0] = r;
    ASSERT_TRUE(register_physical_identity(m.engine->common_registry, PhysicalIdentity::world_object(0, 77)));
    // The lists are collected directly here, without a step, so the world has to be built by hand.
    m.world = m.tick_world();
    CpuWorldView view;
    ASSERT_TRUE(collect_cpu_world_lists(*m.world, m.engine->actors, CpuOwner{1, 1}, view).has_value());
    // The tumbets are registered too. The object is the one other identity in the match, so the
    // first target that is no tumbet must be it.
    const auto found = std::find_if(view.targets.begin(), view.targets.end(),
                                    [](const CpuTargetView& t) { return t.kind != kCpuTargetTumbet; });
    ASSERT_NE(found, view.targets.end());
    EXPECT_EQ(found->kind, row.kind);
  }
}

TEST(EngineCpuStep, LostIdentitiesFailTheView) {
  {
    CpuMatch m;  // a world object whose record has another serial
    // The record is there, but its serial 5 is not the registered 6. The index alone does not
    // identify an object, as its place may have been taken by another.
    m.engine->projectile[0] = ProjectileRecord{};
    m.engine->projectile[0].order = 5;
    ASSERT_TRUE(register_physical_identity(m.engine->common_registry, PhysicalIdentity::world_object(0, 6)));
    EXPECT_EQ(m.step().error().message(), kCpuLostProjectile);
  }
  {
    CpuMatch m;  // a grave that is vacant
    ASSERT_TRUE(register_physical_identity(m.engine->common_registry, PhysicalIdentity::grave(2, 0)));
    EXPECT_EQ(m.step().error().message(), kCpuLostGrave);
  }
  {
    CpuMatch m;  // a tumbet whose slot is vacant but still registered
    // Slot 9 belongs to team 2 and is not the owner's, so the owner checks pass and the failure
    // arises while the world lists are collected.
    m.engine->actors.edit(9) = sim::vacant_actor_slot();
    EXPECT_EQ(m.step().error().message(), kCpuLostTumbet);
  }
  {
    CpuMatch m;  // a tumbet without a health binding
    m.engine->actors.edit(9).health.bound = 0;
    EXPECT_EQ(m.step().error().message(), kCpuNoHealthBinding);
  }
}

// Mode 'e' completes inside the step: the record is finished and the status set, yet no decision
// is kept and no command goes out.
TEST(EngineCpuStep, ModeEIsPlayedByTheTickAndFinishesTheRecord) {
  CpuMatch m;
  m.record().output.mode = 'e';
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  EXPECT_TRUE(commands->empty());
  const auto cpu = m.world->cpu.borrow();
  EXPECT_EQ(cpu->record->finished, 1);
  EXPECT_EQ(cpu->status, 256u);
  EXPECT_EQ(cpu->decision_tag, kNoCpuDecision);
}

TEST(EngineCpuStep, AModeFailureFailsTheTickWithTheWorkText) {
  CpuMatch m;
  m.record().output.mode = 'q';  // needs a stored option
  const auto commands = m.step();
  ASSERT_FALSE(commands.has_value());
  // The mode's own reason is appended to the fixed text. The fresh record holds no stored option,
  // which is what 'q' lacks here.
  EXPECT_EQ(commands.error().message(), std::string(kCpuWorkUnavailable) + "MissingCandidate");
}

TEST(EngineCpuStep, TheHoldFlagStopsTheOutputStage) {
  CpuMatch m;
  // The same setup yields two commands and mode 'p' in the decision 109 test. With this flag up
  // the mode has to stay at 'o', so that the output is not lost.
  m.engine->turn_control.controls_ended = 1;
  m.record().output.mode = 'o';
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  EXPECT_TRUE(commands->empty());
  EXPECT_EQ(m.world->cpu.borrow()->record->output.mode, 'o');
}

// A route of one end point at (x, y) whole pixels, followed from its start.
void follow_to_end(CpuPlayerRecord& record, std::int16_t x, std::int16_t y) {
  auto& nav = record.navigation;
  // Converted to unsigned first, so a negative coordinate is split into its two's-complement
  // bytes. For 400, which is 0x0190, the pool receives 0x90 and then 0x01.
  const auto ux = static_cast<std::uint16_t>(x);
  const auto uy = static_cast<std::uint16_t>(y);
  nav.pool[0] = static_cast<std::uint8_t>(ux);
  nav.pool[1] = static_cast<std::uint8_t>(ux >> 8);
  nav.pool[2] = static_cast<std::uint8_t>(uy);
  nav.pool[3] = static_cast<std::uint8_t>(uy >> 8);
  nav.pool[4] = 0;
  // Two bytes for x, two for y and the closing zero byte. The route entry below repeats the same
  // end point and must agree with the pool.
  nav.pool_used = 5;
  nav.routes[0] = sim::RouteEntry{0, x, y};
  nav.route_count = 1;
  // Receives the selection's countdown and is then dropped; the record's own countdown is set to 0
  // further down.
  std::uint8_t countdown = 0;
  ASSERT_EQ(
      sim::select_route(nav, sim::RouteTable::Routes, 0, 0, record.following, record.output.mode, countdown),
      sim::RouteSelectResult::Selected);
  record.output.countdown = 0;
  record.output.resume_mode = 'd';
}

TEST(EngineCpuStep, AReachedRouteEndIsCommittedAfterTheContactCheck) {
  CpuMatch m;
  m.engine->actors.edit(0).movement.mode = sim::MovementMode::kIdle;
  // A value other than zero, so that it can be seen when the wake counter is cleared: still 5
  // after the step, 0 once the effects are applied.
  m.engine->actors.edit(0).movement.wake = 5;
  follow_to_end(m.record(), 400, 120);
  const auto commands = m.step();
  ASSERT_TRUE(commands.has_value()) << commands.error().message();
  {
    // The block ends this borrow before the effects are applied, as these change the same
    // computer-player state.
    const auto cpu = m.world->cpu.borrow();
    ASSERT_EQ(cpu->commit, 1);
    // Route points are whole pixels and actor positions carry 16 fraction bits, hence the shift.
    EXPECT_EQ(cpu->commit_x, 400 << 16);
    EXPECT_EQ(cpu->commit_y, 120 << 16);
  }
  // The step leaves the actor table alone; the tick applies the commit.
  EXPECT_EQ(m.engine->actors[0].movement.wake, 5);
  apply_cpu_step_effects(*m.world, m.engine->actors, m.trailer);
  EXPECT_EQ(m.engine->actors[0].movement.x, 400 << 16);
  EXPECT_EQ(m.engine->actors[0].movement.y, 120 << 16);
  EXPECT_EQ(m.engine->actors[0].movement.wake, 0);
}

TEST(EngineCpuStep, ACommitIntoABodyFailsTheTick) {
  CpuMatch m;
  m.engine->actors.edit(0).movement.mode = sim::MovementMode::kIdle;
  follow_to_end(m.record(), 400, 120);
  // The body stands exactly where the route ends, in the same 16-bit fraction form as the commit,
  // so the contact check finds the owner touching it.
  m.services.holders.body = std::pair{400 << 16, 120 << 16};
  EXPECT_EQ(m.step().error().message(), kCpuCommitMoved);

  // A second match shows the other way the check can fail: the constraints can't be built, and the
  // builder's text is passed on unchanged.
  CpuMatch refused;
  refused.engine->actors.edit(0).movement.mode = sim::MovementMode::kIdle;
  follow_to_end(refused.record(), 400, 120);
  refused.services.holders.failure = "holders refused";
  EXPECT_EQ(refused.step().error().message(), "holders refused");
}

TEST(EngineCpuStep, ThePlayWordTheStepLeftIsWrittenBack) {
  CpuMatch m;
  // No step runs here. The pending generator is planted by hand to test the write-back alone.
  m.world = m.tick_world();
  m.world->cpu.borrow_mut()->record->pending_play = sim::EngineRandom{1234};
  const sim::MatchActorSlot before = m.engine->actors[0];
  apply_cpu_step_effects(*m.world, m.engine->actors, m.trailer);
  EXPECT_EQ(m.trailer.random.play.state, 1234u);
  // The pending value is taken out as it is written, so applying the effects again would not set
  // the generator back to it.
  EXPECT_FALSE(m.world->cpu.borrow()->record->pending_play.has_value());
  // Without a commit the actors stay where they are.
  EXPECT_EQ(m.engine->actors[0], before);
}

TEST(EngineCpuStep, CopyingTheRecordGivesAnIndependentRecord) {
  CpuPlayerRecord record;
  record.output.mode = 'g';
  // Equality is checked before the copy is changed; afterwards the original has to keep 'g', which
  // it would not if both pointed at one record.
  const std::shared_ptr<CpuPlayerRecord> copy = copy_cpu_record(record);
  EXPECT_EQ(*copy, record);
  copy->output.mode = 'h';
  EXPECT_EQ(record.output.mode, 'g');
}

}  // namespace
}  // namespace zk::engine
