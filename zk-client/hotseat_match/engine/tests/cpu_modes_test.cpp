// The computer player's modes played by the tick, the option driver and the acceptance of one weapon.
#include "zk/engine/cpu_modes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/engine/cpu_step.h"
#include "zk/sim/cpu_navigation.h"

namespace zk::engine::cpu_modes_test {
namespace {

using base::TextError;

// One whole pixel in 16.16 fixed point. Positions in requests, views and commits are fixed, so
// pixel 100 is 100 * 65536, while route points and route ends are stored in whole pixels.
constexpr std::int32_t kOne = 65536;
// Rows grow downwards: row 199 is free, row 200 and larger rows are blocked, and a smaller y is
// higher up.
constexpr std::int32_t kGroundRow = 200;  // the owner stands on row 199

// Blocked at and below kGroundRow; optionally blocked at one extra pixel, or failing.
class FlatProbe final : public sim::NavigationProbe {
 public:
  // The checks run in a fixed order: the call is counted even when it fails, a failure wins over
  // an answer, and the extra pixel is tested before the ground. With extra = (100, 199) that one
  // pixel is blocked although 199 lies above the ground row.
  std::expected<bool, TextError> blocked(std::int32_t x, std::int32_t y) override {
    ++calls;
    if (fail) return std::unexpected(TextError("probe lost its view"));
    if (extra && (x >> 16) == extra->first && (y >> 16) == extra->second) return true;
    return (y >> 16) >= kGroundRow;
  }
  int calls = 0;
  bool fail = false;
  // Held in whole pixels, because blocked() compares it after shifting the fixed-point arguments
  // down by 16.
  std::optional<std::pair<std::int32_t, std::int32_t>> extra;
};

// A scripted world: tests set the answers in its public fields and read back what the engine
// asked. The recordings accumulate over calls, so a test that plays several cases must clear the
// ones it counts.
class FakeAiWorld final : public CpuAiWorld {
 public:
  // probe is declared before nav_ and members are built in declaration order, so probe already
  // exists when nav_ is initialised from it. Moving nav_ above probe would break that.
  FakeAiWorld() : nav_{probe, 0x3000, 600, 60, {}} {
    counts.fill(0);
    preferences.fill(0);
  }
  const sim::NavigationWorld& navigation() override { return nav_; }
  std::uint32_t probe_flags() const override { return 0x4001; }
  // Answers from the same FlatProbe that the navigation was built with, so one setting of fail or
  // extra governs this path too. The flags do not change the answer; they are kept so that a test
  // can check what was passed.
  std::expected<bool, TextError> terrain_blocked(std::int32_t x, std::int32_t y,
                                                 std::uint32_t flags) override {
    flags_seen.push_back(flags);
    return probe.blocked(x, y);
  }
  // Draws from the caller's word whether or not a target is set, so the word moves on by one draw
  // for each query.
  std::expected<std::optional<CpuPoint>, TextError> find_weapon32_target(sim::EngineRandom& word) override {
    ++weapon32_queries;
    word.draw();
    return weapon32;
  }
  // Returns the scripted index whatever routes are offered; an empty plan_answer means that no
  // route was planned. The recorded route count and target show what the planner was given.
  std::optional<std::size_t> plan_ai_route(std::span<const sim::RouteEntry> routes, CpuPoint target,
                                           std::int32_t width) override {
    plans.push_back({routes.size(), target, width});
    return plan_answer;
  }
  std::array<std::int32_t, 2> height_pair(std::int32_t, std::int32_t) override {
    ++height_reads;
    return height;
  }
  // The weapon is recorded and the word drawn before the scripted failure is looked at, so a
  // failing evaluation still counts as one entry in evaluated. Without an answer function the
  // result is a default CpuEvaluation, which leaves no option behind.
  std::expected<CpuEvaluation, TextError> evaluate_cpu_turn(std::uint8_t weapon, std::uint8_t, std::uint8_t,
                                                            sim::EngineRandom, sim::EngineRandom& word,
                                                            sim::NavigationRecord&) override {
    evaluated.push_back(weapon);
    word.draw();
    if (evaluation_error) return std::unexpected(TextError("evaluation lost its world"));
    if (answer) return answer(weapon);
    return CpuEvaluation{};
  }
  std::span<const std::int32_t, kCpuWeaponTableSize> weapon_counts() const override { return counts; }
  std::span<const std::int32_t, kCpuWeaponTableSize> weapon_preferences() const override {
    return preferences;
  }

  struct Plan {
    std::size_t routes;
    CpuPoint target;
    std::int32_t width;
  };

  FlatProbe probe;
  std::vector<std::uint32_t> flags_seen;
  std::optional<CpuPoint> weapon32;
  int weapon32_queries = 0;
  std::vector<Plan> plans;
  std::optional<std::size_t> plan_answer;
  int height_reads = 0;
  // Both values default to one full pixel; the option driver tests lower them to reach the low
  // ground case.
  std::array<std::int32_t, 2> height{kOne, kOne};
  std::vector<std::uint8_t> evaluated;
  bool evaluation_error = false;
  std::function<CpuEvaluation(std::uint8_t)> answer;
  // Zero for each weapon by default. Tests of the weapon lists raise both the count and the
  // preference of the weapons they want considered.
  std::array<std::int32_t, kCpuWeaponTableSize> counts{};
  std::array<std::int32_t, kCpuWeaponTableSize> preferences{};

 private:
  sim::NavigationWorld nav_;
};

// Gives each test an owner in an idle mode, standing on flat ground, with a fresh record, view,
// world and play word. Tests change these fields and then run one tick through play() or the
// option driver through choose().
struct Fixture : ::testing::Test {
  Fixture() : record(std::make_unique<CpuPlayerRecord>()) {
    // 101 is one of the idle modes, in which the computer player may act; tests switch to 104 or
    // 105 to show that a step holds back.
    request.mode = 101;
    request.x = 100 * kOne;
    // Row 199 is free and has blocked row 200 directly beneath it, which is what counts as
    // standing on the ground.
    request.y = (kGroundRow - 1) * kOne;
    request.facing = 1;
    request.turn_tumbet = 1;
    request.search_off = 1;  // the route searches record the start only
    // These two values belong to the record, not the request. A test that replaces the record with
    // a new one loses them and has to set them again where the outcome depends on them.
    record->output.accuracy = 100;
    record->level = 1;
  }
  // Plays one tick. The mode is forced before the call and the successor is read back from
  // record->output.mode, so a second play() with the same letter re-enters that mode whatever the
  // first one left. The world is put together anew on each call and therefore sees later changes
  // to view and ai.
  std::expected<CpuModeOutcome, CpuWorkError> play(std::uint8_t mode) {
    record->output.mode = mode;
    CpuModeWorld world{view, ai};
    return play_cpu_mode(*record, world, request, play_word);
  }
  // Runs the option driver directly, without going through a mode, so the record's mode is left as
  // it was.
  std::expected<void, CpuWorkError> choose() {
    CpuModeWorld world{view, ai};
    return choose_cpu_option(*record, world, request, play_word);
  }
  // The option belongs to the tumbet whose turn it is; with a different number the take-up mode
  // would wait instead of using it. The data words are left alone, so tests fill in the ones they
  // need afterwards.
  void give_option(std::uint8_t kind) {
    record->option.kind = kind;
    record->option.tumbet = request.turn_tumbet;
    record->option.score = 5;
  }
  // Appends one route of whole-pixel points to the pool and the given table.
  void add_route(std::vector<sim::PathStep> points, bool alternate = false) {
    auto& nav = record->navigation;
    // The offset is taken before the loop moves pool_used on, so it marks the first byte of this
    // route.
    sim::RouteEntry entry{nav.pool_used, points.back().x, points.back().y};
    for (const auto& p : points) {
      auto* b = nav.pool.data() + nav.pool_used;
      // A point takes five bytes: x and y as 16-bit values with the low byte first, then the kind.
      // For example x = 300 is stored as 44, 1, because 300 = 1 * 256 + 44.
      b[0] = static_cast<std::uint8_t>(p.x & 0xFF);
      b[1] = static_cast<std::uint8_t>((p.x >> 8) & 0xFF);
      b[2] = static_cast<std::uint8_t>(p.y & 0xFF);
      b[3] = static_cast<std::uint8_t>((p.y >> 8) & 0xFF);
      b[4] = static_cast<std::uint8_t>(p.kind);
      nav.pool_used += 5;
    }
    if (alternate) {
      nav.alternate_routes[nav.alternate_route_count++] = entry;
    } else {
      nav.routes[nav.route_count++] = entry;
    }
  }

  std::unique_ptr<CpuPlayerRecord> record;
  CpuWorldView view;
  FakeAiWorld ai;
  CpuRequest request;
  sim::EngineRandom play_word{77};
};

// ---------------------------------------------------------------------------------------------
// Failure texts.

TEST(CpuWorkErrorText, PrefixesTheDebugFormOfTheError) {
  // A form without text prints its bare name; a form with text adds it in brackets and quotes,
  // with inner quotes escaped as in the next check.
  EXPECT_EQ(cpu_work_error_text({CpuWorkForm::MissingCandidate, {}}),
            "Original CPU work is unavailable: MissingCandidate");
  EXPECT_EQ(cpu_work_error_text({CpuWorkForm::World, "probe \"lost\""}),
            "Original CPU work is unavailable: World(\"probe \\\"lost\\\"\")");
  EXPECT_EQ(cpu_work_error_debug({CpuWorkForm::Path, "x"}), "Path(\"x\")");
  EXPECT_EQ(cpu_work_error_debug({CpuWorkForm::Pool, "y"}), "Pool(\"y\")");
  // A default-constructed error is already MissingCandidate, and message() must agree with the
  // free function.
  const CpuWorkError missing{};
  EXPECT_EQ(missing.debug_string(), "MissingCandidate");
  EXPECT_EQ(missing.message(), cpu_work_error_text(missing));
}

// ---------------------------------------------------------------------------------------------
// The option order.

TEST(CpuOptionOrder, ScoresWithTheEnemyValueAndTheOwnValueBeforeTheDataWords) {
  std::array<std::int32_t, 18> words{};
  // Each data word holds 100 plus its index, so a value in the result tells which word it came
  // from.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(100 + i);
  const sim::AiOption option = cpu_option_order(30, 5, words, 3);
  EXPECT_EQ(option.kind, 3);
  EXPECT_EQ(option.w[0], 30);
  EXPECT_EQ(option.w[1], 5);
  EXPECT_EQ(option.w[2], 100);  // the planner's tag, the first data word
  // Two values are placed ahead of the data words, so slot n holds data word n - 2, and the last
  // slot, kAiOptionWords - 1, holds word kAiOptionWords - 3.
  EXPECT_EQ(option.w[sim::kAiOptionWords - 1], 100 + static_cast<std::int32_t>(sim::kAiOptionWords) - 3);
}

// ---------------------------------------------------------------------------------------------
// Simple modes.

using CpuModes = Fixture;

// The limit lies between 5 and 6 kept failures: 5 still goes back to '{' after 3 ticks, while 6
// ends in '~' after 10. Both ways drop the option and both search marks, so nothing of the old
// choice is carried over.
TEST_F(CpuModes, DropGoesBackToTheSearchUntilSixFailuresThenFinishes) {
  struct Case {
    std::uint32_t kept;
    std::uint8_t mode;
    std::uint8_t countdown;
  };
  for (const Case c : {Case{5, '{', 3}, Case{6, '~', 10}, Case{0, '{', 3}}) {
    give_option(3);
    // The marks and the pending change start out set, since otherwise the checks that they were
    // cleared would pass without any work being done.
    record->first_search = {1, 1};
    record->re_search = {1, 1};
    record->kept_failures = c.kept;
    record->output.pending_change = 1;
    ASSERT_TRUE(play('d'));
    EXPECT_EQ(record->output.mode, c.mode) << c.kept;
    EXPECT_EQ(record->output.countdown, c.countdown);
    EXPECT_EQ(record->output.pending_change, 0);
    EXPECT_EQ(record->option.kind, 0);
    EXPECT_EQ(record->first_search, CpuSearchMark{});
    EXPECT_EQ(record->re_search, CpuSearchMark{});
  }
}

TEST_F(CpuModes, EndFinishesTheRecordWithStatus256) {
  auto out = play('e');
  ASSERT_TRUE(out);
  EXPECT_EQ(record->finished, 1);
  EXPECT_EQ(out->status, 256u);
}

// Each of these modes must return an empty outcome and leave the record as it was.
TEST_F(CpuModes, ModesLeftToTheActorsDoNothing) {
  for (std::uint8_t m : {'g', 'i', 'k', 'o', 'u', 'y', '|'}) {
    const auto before = *record;
    auto out = play(m);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, CpuModeOutcome{});
    auto after = *record;
    // play() itself writes the mode, so that field is put back before the comparison; any other
    // difference comes from the engine.
    after.output.mode = before.output.mode;
    EXPECT_EQ(after, before) << m;
  }
}

// Three separate causes give the same failure: no option at all, a negative route index in data
// word 7, and an index of 1 when the alternate table holds a single route.
TEST_F(CpuModes, PlacedRouteWithoutAnOptionIsAMissingCandidate) {
  auto out = play('q');
  ASSERT_FALSE(out);
  EXPECT_EQ(cpu_work_error_text(out.error()), "Original CPU work is unavailable: MissingCandidate");
  give_option(1);
  record->option.words[7] = -1;
  EXPECT_FALSE(play('q'));
  record->option.words[7] = 1;  // only one alternate route
  add_route({{100, 199, 0}}, true);
  EXPECT_FALSE(play('q'));
}

TEST_F(CpuModes, PlacedRouteFollowsItsAlternateRouteOnlyWhenIdle) {
  give_option(1);
  // For mode 'q' data word 7 is the index into the alternate routes, so 1 picks the route that
  // ends at 130.
  record->option.words[7] = 1;
  add_route({{100, 199, 0}}, true);
  add_route({{130, 199, 0}}, true);
  record->kept_failures = 2;
  // 105 is not idle, so the tick succeeds but leaves the mode at 'q'; the same call in mode 102
  // selects the route.
  request.mode = 105;
  ASSERT_TRUE(play('q'));
  EXPECT_EQ(record->output.mode, 'q');
  request.mode = 102;
  ASSERT_TRUE(play('q'));
  EXPECT_EQ(record->output.mode, 'f');
  EXPECT_EQ(record->output.countdown, 10);
  EXPECT_EQ(record->output.resume_mode, 'd');
  // The first route occupies pool bytes 0 to 4, so the second one begins at 5.
  EXPECT_EQ(record->following.offset, 5u);
  EXPECT_EQ(record->following.end_x, 130);
  // The failures kept so far are handed to the following, which goes on counting from there if
  // this route fails as well.
  EXPECT_EQ(record->following.failure_count, 2u);
  EXPECT_EQ(record->following.point.kind, 0);
}

// ---------------------------------------------------------------------------------------------
// Route following.

using CpuRouteFollowing = Fixture;

TEST_F(CpuRouteFollowing, WithoutARouteIsAMissingCandidate) {
  auto out = play('f');
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().form, CpuWorkForm::MissingCandidate);
}

TEST_F(CpuRouteFollowing, WalksToThePointThenCommitsTheEndAndResumes) {
  add_route({{120, 199, 1}, {140, 199, 0}});
  // Selecting a route fills the following, the mode and the countdown. It is not given
  // output.resume_mode, so the test sets that field itself on the line after.
  ASSERT_TRUE(sim::select_route(record->navigation, sim::RouteTable::Routes, 0, 'g', record->following,
                                record->output.mode,
                                record->output.countdown) == sim::RouteSelectResult::Selected);
  record->output.resume_mode = 'g';
  record->output.target_x = 7 * kOne;
  record->output.wanted_weapon = 5;
  record->kept_failures = 3;
  // Starting with failures on both counters makes the reset to 0 on arrival visible.
  record->following.failure_count = 3;

  // Not idle: nothing.
  request.mode = 104;
  auto out = play('f');
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->decision);
  EXPECT_EQ(record->following.offset, 0u);

  // The first point becomes current and its walk control is the decision.
  request.mode = 101;
  out = play('f');
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->decision);
  EXPECT_EQ(out->decision->code, 1);
  // The stored target is 7 * 65536, and the decision carries it as whole pixels.
  EXPECT_EQ(out->decision->target_x, 7);
  EXPECT_EQ(out->decision->wanted_weapon, 5u);
  // One five-byte point has been consumed, so the offset now stands at the end point while the
  // first point is the current goal.
  EXPECT_EQ(record->following.offset, 5u);
  EXPECT_EQ(record->following.point.kind, 1);

  // At the point: the end is read, probed free, committed, and the following resumes.
  request.x = 120 * kOne;
  out = play('f');
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->commit);
  // The end is stored as whole pixels (140, 199) and committed in fixed point.
  EXPECT_EQ(*out->commit, (CpuPoint{140 * kOne, 199 * kOne}));
  EXPECT_EQ(record->kept_failures, 0u);
  EXPECT_EQ(record->output.mode, 'g');
  EXPECT_EQ(record->output.countdown, 10);
}

TEST_F(CpuRouteFollowing, ResumingTheSearchWaitsThreeTicksAndAimReadyClearsTheSettleWord) {
  for (std::uint8_t resume : {'{', 'i'}) {
    record = std::make_unique<CpuPlayerRecord>();
    // The single point is where the owner already stands, so the route is finished within one tick
    // and the resume step can be seen at once.
    add_route({{100, 199, 0}});
    ASSERT_EQ(sim::select_route(record->navigation, sim::RouteTable::Routes, 0, resume, record->following,
                                record->output.mode, record->output.countdown),
              sim::RouteSelectResult::Selected);
    record->output.resume_mode = resume;
    record->output.aim_settle = 9;
    ASSERT_TRUE(play('f'));
    EXPECT_EQ(record->output.mode, resume);
    // Only the return to '{' uses the short countdown of 3; 'i' waits the usual 10, and it alone
    // clears aim_settle.
    EXPECT_EQ(record->output.countdown, resume == '{' ? 3 : 10);
    EXPECT_EQ(record->output.aim_settle, resume == 'i' ? 0u : 9u);
  }
}

// Kind 0 is the end of a route and kind 4 a drop point. Both are probed before they are committed,
// so a blocked pixel there must give no commit and one more failure.
TEST_F(CpuRouteFollowing, ABlockedEndOrDropPointFailsTheFollowing) {
  for (const std::int8_t kind : {std::int8_t{0}, std::int8_t{4}}) {
    record = std::make_unique<CpuPlayerRecord>();
    if (kind == 0) {
      add_route({{100, 199, 0}});
    } else {
      add_route({{100, 199, 4}, {100, 199, 0}});
    }
    // Pixel (100, 199) is normally free, as it lies above the ground row, so the extra pixel is
    // what makes the point fail.
    ai.probe.extra = {{100, 199}};
    ASSERT_EQ(sim::select_route(record->navigation, sim::RouteTable::Routes, 0, 'd', record->following,
                                record->output.mode, record->output.countdown),
              sim::RouteSelectResult::Selected);
    // The one failure held by the following becomes 2 in kept_failures, the count that mode 'd'
    // checks to decide between searching again and finishing.
    record->following.failure_count = 1;
    auto out = play('f');
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->commit);
    EXPECT_EQ(record->kept_failures, 2u);
    EXPECT_EQ(record->output.mode, 'd');
    EXPECT_EQ(record->output.countdown, 10);
  }
}

TEST_F(CpuRouteFollowing, AFreeDropPointIsCommittedAndFollowed) {
  // The end at row 230 lies inside the ground and would be refused by the probe. That the tick
  // still succeeds shows that it probes the drop point and leaves the end for later.
  add_route({{100, 199, 4}, {100, 230, 0}});
  ASSERT_EQ(sim::select_route(record->navigation, sim::RouteTable::Routes, 0, 'd', record->following,
                              record->output.mode, record->output.countdown),
            sim::RouteSelectResult::Selected);
  auto out = play('f');
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->commit);
  EXPECT_EQ(*out->commit, (CpuPoint{100 * kOne, 199 * kOne}));
  EXPECT_EQ(record->following.offset, 5u);
  EXPECT_EQ(record->output.mode, 'f');  // the drop point was reached at once; the end comes next tick
}

TEST_F(CpuRouteFollowing, PointsOutsideThePoolAndProbeFailuresAreThePathForm) {
  add_route({{120, 199, 1}, {140, 199, 0}});
  ASSERT_EQ(sim::select_route(record->navigation, sim::RouteTable::Routes, 0, 'd', record->following,
                              record->output.mode, record->output.countdown),
            sim::RouteSelectResult::Selected);
  // The end point needs bytes 5 to 9, and a pool of 7 bytes cuts it short. Reading it must give an
  // error and not take in bytes beyond the used part.
  record->navigation.pool_used = 7;  // the end point no longer lies inside the pool
  auto out = play('f');
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().form, CpuWorkForm::Path);

  record->navigation.pool_used = 10;
  // With the offset at 5 the next point read is the end, which has to be probed, so the probe's
  // failure comes out with its own text under the Path form.
  record->following.offset = 5;
  ai.probe.fail = true;
  out = play('f');
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), (CpuWorkError{CpuWorkForm::Path, "probe lost its view"}));
}

// ---------------------------------------------------------------------------------------------
// Planned moves.

using CpuPlannedMove = Fixture;

TEST_F(CpuPlannedMove, SearchesIntoTheAlternateRoutesAndFollowsThePlannersChoice) {
  // In mode 'z' data words 6 and 7 are the target, handed to the planner unchanged as (11, 12).
  give_option(5);
  record->option.words[6] = 11;
  record->option.words[7] = 12;
  add_route({{50, 199, 0}});  // the kept routes survive the search
  // Index 0 refers to the alternate routes that this search has just filled, not to the kept route
  // ending at 50.
  ai.plan_answer = 0;
  ASSERT_TRUE(play('z'));
  const auto& nav = record->navigation;
  EXPECT_EQ(nav.route_count, 1u);
  EXPECT_EQ(nav.routes[0].end_x, 50);
  ASSERT_EQ(nav.alternate_route_count, 1u);
  EXPECT_EQ(nav.alternate_routes[0].end_x, 100);
  // The kept route still owns bytes 0 to 4, so the new route has to start behind it; clearing the
  // pool here would leave routes[0] pointing at other data.
  EXPECT_EQ(nav.alternate_routes[0].offset, 5u);  // the pool is kept
  ASSERT_EQ(ai.plans.size(), 1u);
  EXPECT_EQ(ai.plans[0].target, (CpuPoint{11, 12}));
  EXPECT_EQ(ai.plans[0].width, 0);
  // The world offers 0x4001, and removing 0x4000 leaves 0x0001. A single entry also shows that the
  // terrain was asked about once.
  EXPECT_EQ(ai.flags_seen, std::vector<std::uint32_t>{0x0001});  // bit 14 cleared
  EXPECT_EQ(record->output.mode, 'f');
  EXPECT_EQ(record->output.resume_mode, 'd');
}

TEST_F(CpuPlannedMove, TargetPairAndWidthByMode) {
  struct Case {
    std::uint8_t mode;
    CpuPoint target;
    std::int32_t width;
  };
  for (const Case c : {Case{'t', {7, 8}, 3}, Case{'n', {8, 9}, 3}, Case{'j', {9, 10}, 3}}) {
    record = std::make_unique<CpuPlayerRecord>();
    give_option(2);
    // Each data word holds its own index, so a target of {8, 9} for 'n' means that words 8 and 9
    // were read. The modes differ in which pair they take.
    for (int i = 0; i < 18; ++i) record->option.words[i] = i;
    ai.plans.clear();
    ASSERT_TRUE(play(c.mode));
    ASSERT_EQ(ai.plans.size(), 1u);
    EXPECT_EQ(ai.plans[0].target, c.target) << c.mode;
    EXPECT_EQ(ai.plans[0].width, c.width);
    EXPECT_EQ(record->output.mode, 'd');  // nothing planned
    EXPECT_EQ(record->output.countdown, 10);
  }
}

TEST_F(CpuPlannedMove, OffTheGroundNothingIsPlanned) {
  // At row 150 nothing beneath the owner is blocked, so the planner is never asked and the mode
  // falls back to 'd'.
  request.y = 150 * kOne;
  ASSERT_TRUE(play('j'));
  EXPECT_TRUE(ai.plans.empty());
  EXPECT_EQ(record->output.mode, 'd');
  request.mode = 104;  // not idle: not even that
  ASSERT_TRUE(play('j'));
  EXPECT_EQ(record->output.mode, 'j');
}

// ---------------------------------------------------------------------------------------------
// The search and re-evaluation of a turn.

using CpuSearch = Fixture;

// With planning on and no change pending, the search only marks the change and waits 12 ticks.
// Tests that want the search itself set pending_change to 1 beforehand and so skip this visit.
TEST_F(CpuSearch, TheFirstVisitWaits) {
  request.planning = 1;
  auto out = play('{');
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 1u);
  EXPECT_EQ(record->output.pending_change, 1);
  EXPECT_EQ(record->output.countdown, 12);
  EXPECT_EQ(record->output.mode, '{');
}

TEST_F(CpuSearch, ARouteEndingWithin28PixelsOfACrateIsFollowed) {
  struct Case {
    std::int32_t crate_x;
    bool followed;
  };
  // The only route is the start point itself, at x = 100 pixels.
  for (const Case c : {Case{128 * kOne, true}, Case{128 * kOne + 1, false}, Case{72 * kOne, true}}) {
    record = std::make_unique<CpuPlayerRecord>();
    record->output.accuracy = 50;
    record->output.pending_change = 1;
    view.targets = {CpuTargetView{.x = c.crate_x, .y = 199 * kOne, .kind = kCpuTargetCrate}};
    ASSERT_TRUE(play('{'));
    // Both marks are set whether or not a crate was near enough, so they record that the search
    // ran and not that it succeeded.
    EXPECT_EQ(record->re_search, (CpuSearchMark{1, 1}));
    EXPECT_EQ(record->first_search, (CpuSearchMark{1, 1}));
    if (c.followed) {
      EXPECT_EQ(record->output.mode, 'f') << c.crate_x;
      EXPECT_EQ(record->output.resume_mode, 'd');
    } else {
      EXPECT_EQ(record->output.mode, '~') << c.crate_x;  // the final search found no route
    }
  }
}

TEST_F(CpuSearch, TheReSearchChoosesAnOptionAndWaits) {
  request.planning = 1;
  record->output.pending_change = 1;
  // Weapon 1 alone has a count and a preference, so it is the single weapon the driver evaluates.
  ai.counts[1] = 1;
  ai.preferences[1] = 1;
  ai.answer = [](std::uint8_t weapon) {
    CpuEvaluation e;
    e.kind = 3;
    e.score = 10;
    e.weapon = weapon;
    // The option has to carry the number of the tumbet whose turn it is, otherwise the later
    // take-up would wait for another one.
    e.tumbet = 1;
    return e;
  };
  ASSERT_TRUE(play('{'));
  EXPECT_EQ(ai.evaluated, std::vector<std::uint8_t>{1});
  EXPECT_EQ(record->option.kind, 3);
  EXPECT_EQ(record->output.mode, '|');
  EXPECT_EQ(record->output.countdown, 3);
  EXPECT_EQ(record->output.resume_mode, '{');
  // Back from the wait the search first waits again, then finds the first search seen and takes
  // the option up.
  auto again = play('{');
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 1u);
  ASSERT_TRUE(play('{'));
  // The list still holds one entry after the third visit: the stored option is used and the weapon
  // is not evaluated a second time.
  EXPECT_EQ(ai.evaluated.size(), 1u);
  EXPECT_EQ(record->output.mode, '}');
  EXPECT_EQ(record->output.countdown, 3);
}

TEST_F(CpuSearch, RisingWaterAimsTheTeleportUpwards) {
  request.planning = 1;
  request.sudden_death = 1;
  request.water_rise_pixels = 10;
  // The water lies at row 249, which is 50 rows below the owner, or 5 rises of 10 pixels. That is
  // the last distance at which the query is made; one row more gives 51 and no query.
  view.water_level = (kGroundRow - 1) + 50;  // the owner is exactly 5 rises above the water
  ai.weapon32 = CpuPoint{300 * kOne, 20 * kOne};
  ASSERT_TRUE(play('{'));
  EXPECT_EQ(record->output.wanted_weapon, 32u);
  EXPECT_EQ(record->output.target_x, 300 * kOne);
  EXPECT_EQ(record->output.target_y, 20 * kOne);
  EXPECT_EQ(record->output.mode, 'u');
  EXPECT_EQ(record->output.countdown, 10);

  // One row higher above the water, the query is not made.
  record = std::make_unique<CpuPlayerRecord>();
  ai.weapon32_queries = 0;
  view.water_level += 1;
  ASSERT_TRUE(play('{'));
  EXPECT_EQ(ai.weapon32_queries, 0);
  EXPECT_EQ(record->output.mode, '{');
}

// The other tumbet must be at most 10 pixels to either side and above the owner by more than 0 and
// at most 17 pixels, and the counter must be below 5. The cases sit on both sides of each limit;
// the second one, with counter 4, is the fifth and last time.
TEST_F(CpuSearch, ATumbetStandingOnTheOwnerIsMadeRoomForFiveTimes) {
  struct Case {
    std::int32_t dx;
    std::int32_t above;
    std::uint8_t counter;
    bool counts;
  };
  const Case cases[] = {
      {10 * kOne, 17 * kOne, 0, true},      {-10 * kOne, 1, 4, true}, {10 * kOne, 17 * kOne + 1, 0, false},
      {10 * kOne + 1, 17 * kOne, 0, false}, {0, 0, 0, false},         {0, 5 * kOne, 5, false},
  };
  for (const Case& c : cases) {
    record = std::make_unique<CpuPlayerRecord>();
    record->level = 1;
    record->output.pending_change = 1;
    // The first search counts as done, so the tick goes on to the check for a standing tumbet and
    // then to the final search.
    record->first_search = {1, 1};
    record->on_top = c.counter;
    request.mode = 105;  // the final search finds no ground
    // The first entry is the acting tumbet at the owner's own position. The second is placed by
    // the case, with its height subtracted because higher means a smaller y.
    view.tumbets = {CpuTumbetView{.x = request.x, .y = request.y, .acting = 1},
                    CpuTumbetView{.x = request.x + c.dx, .y = request.y - c.above}};
    auto out = play('{');
    ASSERT_TRUE(out);
    if (c.counts) {
      ASSERT_TRUE(out->decision);
      EXPECT_EQ(out->decision->code, 101);
      EXPECT_EQ(record->on_top, c.counter + 1);
      // Making room passes through 'k' and then resumes with 'd', so a new search follows once the
      // owner has moved.
      EXPECT_EQ(record->output.mode, 'k');
      EXPECT_EQ(record->output.countdown, 10);
      EXPECT_EQ(record->output.resume_mode, 'd');
    } else {
      EXPECT_FALSE(out->decision) << c.dx << " " << c.above;
      EXPECT_EQ(record->on_top, c.counter);
      EXPECT_EQ(record->output.mode, '~');
    }
  }
}

TEST_F(CpuSearch, AnotherLevelAdvancesThePlayWordInsteadOfMakingRoom) {
  // A tumbet one pixel above the owner would be made room for at level 1; level 2 takes one draw
  // from the play word instead and gives no decision.
  record->level = 2;
  record->output.pending_change = 1;
  record->first_search = {1, 1};
  request.mode = 105;
  view.tumbets = {CpuTumbetView{.x = request.x, .y = request.y - kOne}};
  // The copy is taken before the tick and drawn exactly once, so a second draw by the engine would
  // fail the comparison.
  sim::EngineRandom expected = play_word;
  expected.draw();
  auto out = play('{');
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->decision);
  EXPECT_EQ(play_word, expected);
}

// The two halves tell the searches apart by what they resume with: a planned route to a target
// goes on with 'd', one from the final search with '~'.
TEST_F(CpuSearch, TargetsFirstAndTheFinalSearchFollowThePlannersRoute) {
  view.targets = {CpuTargetView{.x = 0, .y = 0, .health = 0, .kind = kCpuTargetTumbet}};
  ai.plan_answer = 0;
  ASSERT_TRUE(play('{'));
  EXPECT_EQ(record->output.mode, 'f');
  EXPECT_EQ(record->output.resume_mode, 'd');
  ASSERT_EQ(ai.plans.size(), 1u);
  EXPECT_EQ(ai.plans[0].target, CpuPoint{});

  // The acting tumbet itself is no target; the final search resumes with '~'.
  record = std::make_unique<CpuPlayerRecord>();
  // With the change pending and the first search marked, the second half passes the waiting and
  // first search steps and reaches the final search.
  record->output.pending_change = 1;
  record->first_search = {1, 1};
  record->level = 2;
  view.targets[0].acting = 1;
  ai.plans.clear();
  ASSERT_TRUE(play('{'));
  EXPECT_EQ(ai.plans.size(), 1u);
  EXPECT_EQ(record->output.mode, 'f');
  EXPECT_EQ(record->output.resume_mode, '~');
}

// A probe failure during a search is reported as World, whereas the same failure while following a
// route is reported as Path.
TEST_F(CpuSearch, SearchFailuresAreTheWorldForm) {
  record->output.pending_change = 1;
  ai.probe.fail = true;
  auto out = play('{');
  ASSERT_FALSE(out);
  EXPECT_EQ(cpu_work_error_text(out.error()),
            "Original CPU work is unavailable: World(\"probe lost its view\")");
}

// ---------------------------------------------------------------------------------------------
// Taking up the option.

using CpuTakeUp = Fixture;

// With no option there is nothing to take up and the mode goes to 'd'. An option for tumbet 2
// while tumbet 1 has the turn leads to a wait of 3 ticks and another try at '}'.
TEST_F(CpuTakeUp, WithoutAnOptionOrForAnotherTumbet) {
  ASSERT_TRUE(play('}'));
  EXPECT_EQ(record->output.mode, 'd');
  EXPECT_EQ(record->output.countdown, 10);
  give_option(1);
  record->option.tumbet = 2;
  ASSERT_TRUE(play('}'));
  EXPECT_EQ(record->output.mode, '|');
  EXPECT_EQ(record->output.countdown, 3);
  EXPECT_EQ(record->output.resume_mode, '}');
}

TEST_F(CpuTakeUp, EachKindSetsItsWordsAndFollowsItsRoute) {
  struct Case {
    std::uint8_t kind;
    // The data word that holds the route index for this kind of option; it differs from kind to
    // kind.
    std::size_t index_word;
    std::uint8_t letter;
  };
  for (const Case c :
       {Case{1, 6, 'o'}, Case{2, 12, 'l'}, Case{3, 17, 'g'}, Case{4, 12, 'r'}, Case{5, 9, 'x'}}) {
    record = std::make_unique<CpuPlayerRecord>();
    add_route({{100, 199, 0}});
    add_route({{110, 199, 0}});
    give_option(c.kind);
    record->option.weapon = 9;
    // Each word holds 1000 plus its index, so an expected value names its source: fuse_ticks =
    // 1004 comes from word 4. The route index must be written after this loop, or it would be
    // overwritten by a number with no route behind it.
    for (int i = 0; i < 18; ++i) record->option.words[i] = 1000 + i;
    record->option.words[c.index_word] = 1;
    // The mark says that the routes belong to this turn's search. Without it the mode would wait
    // and search again before using the option.
    record->re_search = {1, 1};
    ASSERT_TRUE(play('}'));
    const auto& o = record->output;
    EXPECT_EQ(o.mode, 'f') << int(c.kind);
    EXPECT_EQ(o.resume_mode, c.letter);
    // Index 1 selects the second route, ending at 110; the first one ends at 100, so a default
    // index of 0 would be noticed.
    EXPECT_EQ(record->following.end_x, 110);
    EXPECT_EQ(o.wanted_weapon, 9u);
    switch (c.kind) {
      case 1:
        EXPECT_EQ(o.turn_direction, 1005);
        break;
      case 2:
        EXPECT_EQ(o.aim, 1010);
        EXPECT_EQ(o.turn_direction, 1011);
        break;
      case 3:
        EXPECT_EQ(o.aim, 1013);
        EXPECT_EQ(o.power, 1014);
        EXPECT_EQ(o.fuse_ticks, 1004);
        EXPECT_EQ(o.turn_direction, 1016);
        break;
      case 4:
        EXPECT_EQ(o.target_x, 1009);
        EXPECT_EQ(o.target_y, 1010);
        EXPECT_EQ(o.further, 1011);
        break;
      default:
        EXPECT_EQ(o.turn_direction, 1008);
        break;
    }
  }
}

TEST_F(CpuTakeUp, ANegativeOrMissingRouteIsAMissingCandidate) {
  give_option(3);
  record->re_search = {1, 1};
  // For kind 3 the route index is data word 17. A negative index, and then index 0 into an empty
  // table, must both be refused before the table is read.
  record->option.words[17] = -1;
  auto out = play('}');
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().form, CpuWorkForm::MissingCandidate);
  record->option.words[17] = 0;  // no routes at all
  EXPECT_FALSE(play('}'));
}

TEST_F(CpuTakeUp, WithoutTheReSearchMarkItWaitsThenSearchesAndChoosesAgain) {
  give_option(3);
  // This value lets the test follow data word 0 into the state of the output word on the second
  // visit.
  record->option.words[0] = 4242;
  ASSERT_TRUE(play('}'));
  EXPECT_EQ(record->output.pending_change, 1);
  EXPECT_EQ(record->output.countdown, 12);

  // Second visit: the search stands, the output word becomes w0 and the choice finds nothing.
  auto out = play('}');
  ASSERT_TRUE(out);
  EXPECT_EQ(record->re_search, (CpuSearchMark{1, 1}));
  // The old option is dropped before the driver runs, and with planning off no new one is chosen,
  // so the mode ends in 'd'.
  EXPECT_EQ(record->option.kind, 0);
  EXPECT_EQ(record->output.word.state, 4242u);  // planning is off: the driver draws nothing
  EXPECT_EQ(record->output.mode, 'd');
  EXPECT_EQ(record->output.countdown, 10);

  // Off the ground: wait, then finish.
  give_option(3);
  record->re_search = {};
  // Setting the pending change skips the first wait, so the tick reaches the ground check, where
  // mode 104 gives no ground to search from.
  record->output.pending_change = 1;
  request.mode = 104;
  ASSERT_TRUE(play('}'));
  EXPECT_EQ(record->output.mode, '|');
  EXPECT_EQ(record->output.resume_mode, '~');
}

// ---------------------------------------------------------------------------------------------
// The option driver.

using CpuOptionDriver = Fixture;

// While attached the weapon lists are bypassed: weapon 11 is evaluated although its count and
// preference are zero here. The ids 2, 3 and 45 are refused even as the team weapon.
TEST_F(CpuOptionDriver, AttachedEvaluatesOnlyTheTeamWeapon) {
  request.planning = 1;
  request.attached = 1;
  for (const std::uint8_t weapon : std::vector<std::uint8_t>{2, 3, 45}) {
    request.team_weapon = weapon;
    ASSERT_TRUE(choose());
    EXPECT_TRUE(ai.evaluated.empty()) << int(weapon);
    EXPECT_EQ(record->option.kind, 0);
  }
  request.team_weapon = 11;
  ai.answer = [](std::uint8_t w) { return CpuEvaluation{.score = 9, .weapon = w, .kind = 2}; };
  ASSERT_TRUE(choose());
  EXPECT_EQ(ai.evaluated, std::vector<std::uint8_t>{11});
  EXPECT_EQ(record->option.weapon, 11);
}

TEST_F(CpuOptionDriver, WithoutPlanningNothingIsEvaluated) {
  // Each weapon is available and wanted, so planning being off is the one thing that keeps the
  // driver from evaluating. The output word must stay put as well, which means that nothing was
  // drawn.
  ai.counts.fill(1);
  ai.preferences.fill(1);
  const auto word = record->output.word;
  ASSERT_TRUE(choose());
  EXPECT_TRUE(ai.evaluated.empty());
  EXPECT_EQ(record->output.word, word);
}

// The first output word whose next draw has bit 16 as asked.
sim::EngineRandom word_with_bit16(bool set) {
  for (std::uint32_t s = 1;; ++s) {
    sim::EngineRandom w{s};
    if ((((sim::EngineRandom{s}.draw()) >> 16) & 1U) == (set ? 1U : 0U)) return w;
  }
}

TEST_F(CpuOptionDriver, ListsInOrderWithTheFirstPairChosenByBit16) {
  request.planning = 1;
  request.sudden_death = 1;
  ai.counts.fill(1);
  ai.preferences.fill(1);
  for (bool set : {true, false}) {
    // The fake keeps adding to its recordings, so both must be reset for the second round.
    ai.evaluated.clear();
    ai.height_reads = 0;
    record->output.word = word_with_bit16(set);
    ASSERT_TRUE(choose());
    // An assertion and not an expectation, because the lines below index into the list and must
    // not run when it is too short.
    ASSERT_GE(ai.evaluated.size(), 9u);
    EXPECT_EQ(ai.evaluated[0], set ? 1 : 5);
    EXPECT_EQ(ai.evaluated[1], set ? 5 : 1);
    // Weapons 17 and 18 come third and fourth, but their order depends on a draw this test does
    // not fix, so either order is accepted.
    const std::vector<std::uint8_t> placed(ai.evaluated.begin() + 2, ai.evaluated.begin() + 4);
    EXPECT_TRUE(placed == (std::vector<std::uint8_t>{17, 18}) ||
                placed == (std::vector<std::uint8_t>{18, 17}));
    EXPECT_EQ(ai.evaluated[4], 9);
    EXPECT_EQ(ai.evaluated[5], 13);
    EXPECT_EQ(ai.evaluated[6], 21);
    // Seven weapons come from the fixed lists: the pair 1 and 5, the pair 17 and 18, then 9, 13
    // and 21. The four general picks make 11.
    EXPECT_EQ(ai.evaluated.size(), 11u);  // four picks of the general list
    EXPECT_EQ(ai.height_reads, 1);
  }
}

TEST_F(CpuOptionDriver, ASettledOptionOnLowGroundSkipsTheLaterLists) {
  request.planning = 1;
  ai.counts.fill(1);
  ai.preferences.fill(1);
  ai.answer = [](std::uint8_t w) {
    // A score of 40 with no error is accepted, so from weapon 9 on the driver holds an option; the
    // weapons before it yield none.
    if (w == 9) return CpuEvaluation{.score = 40, .tumbet = 1, .weapon = 9, .kind = 2};
    return CpuEvaluation{};
  };
  // Half a pixel in both heights is the low ground case; together with the option found it ends
  // the driver after weapon 9.
  ai.height = {kOne / 2, kOne / 2};
  // On this path the driver takes exactly one draw from the play word, which the copy reproduces.
  sim::EngineRandom expected_play = play_word;
  expected_play.draw();
  ASSERT_TRUE(choose());
  EXPECT_EQ(ai.evaluated.size(), 5u);  // 5, 1, 17, 18, 9; no melee, no general list
  EXPECT_EQ(ai.evaluated.back(), 9);
  EXPECT_EQ(record->option.weapon, 9);
  EXPECT_EQ(play_word, expected_play);

  // Higher ground: the melee list still runs, the general list does not.
  record = std::make_unique<CpuPlayerRecord>();
  record->level = 1;
  record->output.accuracy = 100;
  ai.evaluated.clear();
  // One height of a full pixel is enough to let weapon 13 be tried, but the option from weapon 9
  // still keeps the general list from running.
  ai.height = {kOne, 1};
  ASSERT_TRUE(choose());
  EXPECT_EQ(ai.evaluated.size(), 6u);
  EXPECT_EQ(ai.evaluated.back(), 13);
}

TEST_F(CpuOptionDriver, AnEvaluationErrorEndsTheDriver) {
  request.planning = 1;
  ai.counts.fill(1);
  ai.preferences.fill(1);
  // The first failing evaluation ends the driver, so the list holds one weapon although each of
  // them was available.
  ai.evaluation_error = true;
  auto out = choose();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), (CpuWorkError{CpuWorkForm::World, "evaluation lost its world"}));
  EXPECT_EQ(ai.evaluated.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Evaluating one weapon.

using CpuWeaponEvaluation = Fixture;

TEST_F(CpuWeaponEvaluation, AcceptanceRule) {
  // accuracy 90: r = 150; handicap 30: e' = 120 e, t = e' / 150; level 2: u = 6.
  struct Case {
    std::int32_t score;
    std::int32_t error;
    std::uint8_t level;
    std::uint8_t kind;
    CpuWeaponVerdict verdict;
    std::int32_t stored_error;
  };
  // Divisions drop the fraction. An error of 12 gives 1440 / 150 = 9, below 60 / 6 = 10, and
  // passes; 13 gives 1560 / 150 = 10, which fails at score 60 but passes at 66, where the limit is
  // 11. An error of -40 gives -4800 / 150 = -32. The option stores this scaled value, not the raw
  // error.
  const Case cases[] = {
      {60, 0, 2, 3, CpuWeaponVerdict::Accepted, 0},    // t = 0 always passes
      {60, 1, 2, 3, CpuWeaponVerdict::Accepted, 0},    // 120 / 150 = 0
      {60, 12, 2, 3, CpuWeaponVerdict::Accepted, 9},   // 9 < 10
      {66, 13, 2, 3, CpuWeaponVerdict::Accepted, 10},  // 10 < 66 / 6
      {60, 13, 2, 3, CpuWeaponVerdict::Rejected, 0},   // t = 10 >= 10
      {60, 12, 0, 3, CpuWeaponVerdict::Rejected, 0},   // level outside 1 to 8
      {60, 12, 9, 3, CpuWeaponVerdict::Rejected, 0},
      {60, 12, 2, 0, CpuWeaponVerdict::Rejected, 0},     // no candidate
      {60, -40, 8, 3, CpuWeaponVerdict::Accepted, -32},  // negative own loss passes
  };
  for (const Case& c : cases) {
    // A new record for each case means that no kept option can affect the result; replacement is
    // tested separately.
    record = std::make_unique<CpuPlayerRecord>();
    record->output.accuracy = 90;
    record->output.handicap = 30;
    record->level = c.level;
    ai.answer = [&](std::uint8_t w) {
      return CpuEvaluation{.score = c.score, .error = c.error, .tumbet = 1, .weapon = w, .kind = c.kind};
    };
    CpuModeWorld world{view, ai};
    auto verdict = evaluate_cpu_weapon(*record, world, 5, sim::EngineRandom{1});
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, c.verdict) << c.score << " " << c.error << " " << int(c.level);
    if (c.verdict == CpuWeaponVerdict::Accepted) {
      EXPECT_EQ(record->option.kind, c.kind);
      EXPECT_EQ(record->option.score, c.score);
      EXPECT_EQ(record->option.error, c.stored_error);
      EXPECT_EQ(record->option.weapon, 5);
    } else {
      // A rejected weapon must leave the record without an option.
      EXPECT_EQ(record->option.kind, 0);
    }
  }
}

TEST_F(CpuWeaponEvaluation, OnlyTheEvaluatedIdsAreTriedAndTheWordAdvances) {
  CpuModeWorld world{view, ai};
  // These ids are skipped before the world is asked, which is not the same as Rejected, where an
  // evaluation took place.
  for (const std::uint8_t w : std::vector<std::uint8_t>{0, 2, 3, 32, 45, 48}) {
    auto verdict = evaluate_cpu_weapon(*record, world, w, {});
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, CpuWeaponVerdict::Skipped);
  }
  EXPECT_TRUE(ai.evaluated.empty());
  // Taken after the skipped ids, so the one draw expected here belongs to weapon 44 alone: the
  // fake draws once per evaluation, and that draw must land in the record's output word.
  sim::EngineRandom expected = record->output.word;
  expected.draw();
  ASSERT_TRUE(evaluate_cpu_weapon(*record, world, 44, {}));
  EXPECT_EQ(record->output.word, expected);
}

TEST_F(CpuWeaponEvaluation, AKeptOptionIsReplacedOnlyWhenTheNewOneRanksAhead) {
  // The option order compares the score as the gain and the error term as the loss; the data words
  // follow them (data word 4 is the order's word 6, the flight).
  record->option = CpuStoredOption{.score = 40, .error = 4, .tumbet = 1, .weapon = 1, .kind = 3};
  CpuModeWorld world{view, ai};
  // Same kind, both with a loss: the longer flight scores lower and does not replace, but the
  // weapon is still accepted (level 1: u = 7, and t = 4 stays below 40 / 7).
  ai.answer = [](std::uint8_t w) {
    CpuEvaluation e{.score = 40, .error = 4, .tumbet = 1, .weapon = w, .kind = 3};
    // The score and the error equal those of the kept option, so the two differ in rank through
    // this word alone.
    e.words[4] = 1000;
    return e;
  };
  auto verdict = evaluate_cpu_weapon(*record, world, 6, {});
  ASSERT_TRUE(verdict);
  // Accepted tells that the weapon passed the acceptance rule, not that it was stored: the kept
  // option is still weapon 1.
  EXPECT_EQ(*verdict, CpuWeaponVerdict::Accepted);
  EXPECT_EQ(record->option.weapon, 1);
  // No loss ranks ahead of a loss.
  ai.answer = [](std::uint8_t w) { return CpuEvaluation{.score = 40, .tumbet = 1, .weapon = w, .kind = 3}; };
  ASSERT_TRUE(evaluate_cpu_weapon(*record, world, 7, {}));
  EXPECT_EQ(record->option.weapon, 7);
  EXPECT_EQ(record->option.error, 0);
}

// ---------------------------------------------------------------------------------------------
// The tick's route search.

using CpuTickRouteSearch = Fixture;

TEST_F(CpuTickRouteSearch, ClearsThePoolAndAlternatesAndLatchesNearLiveMines) {
  struct Case {
    std::uint32_t mode;
    std::int32_t y;
    std::uint8_t dud;
    std::int32_t mine_dx;
    bool stands;
    std::uint8_t latch;
  };
  // The mine limit is 56 pixels inclusive, and a dud does not count. Modes 101 and 103 are
  // searched and 102 is not; at row 195 the ground is four rows too far below the feet, so the
  // owner does not stand.
  const Case cases[] = {
      {101, (kGroundRow - 1) * kOne, 0, 56, true, 1},   // a live mine 56 pixels away
      {103, (kGroundRow - 1) * kOne, 0, 57, true, 0},   // 57 is too far
      {101, (kGroundRow - 1) * kOne, 1, 10, true, 0},   // a dud is no hazard
      {102, (kGroundRow - 1) * kOne, 0, 10, false, 0},  // not searched in mode 102
      {101, (kGroundRow - 5) * kOne, 0, 10, false, 0},  // nothing below
  };
  for (const Case& c : cases) {
    record = std::make_unique<CpuPlayerRecord>();
    // An old alternate route, five used pool bytes and a set latch are put in first, so the checks
    // can tell clearing from fields that were never touched. They must be cleared even when the
    // owner does not stand.
    add_route({{1, 2, 0}}, true);
    record->navigation.hazard_latch = 1;
    request.mode = c.mode;
    request.y = c.y;
    view.targets = {
        CpuTargetView{.x = request.x + c.mine_dx * kOne, .y = c.y, .kind = kCpuTargetMine, .dud = c.dud}};
    CpuModeWorld world{view, ai};
    auto stands = start_cpu_route_search(*record, world, request);
    ASSERT_TRUE(stands);
    EXPECT_EQ(*stands, c.stands) << c.mode << " " << c.mine_dx;
    const auto& nav = record->navigation;
    EXPECT_EQ(nav.alternate_route_count, 0u);
    EXPECT_EQ(nav.hazard_latch, c.latch) << c.mode << " " << c.mine_dx;
    if (c.stands) {
      ASSERT_EQ(nav.route_count, 1u);
      // The old route took the first five bytes, so a start at 0 shows that the pool was emptied
      // before the search wrote to it.
      EXPECT_EQ(nav.routes[0].offset, 0u);  // the pool was cleared
      EXPECT_EQ(nav.routes[0].end_x, 100);
      EXPECT_EQ(nav.routes[0].end_y, c.y >> 16);
    } else {
      EXPECT_EQ(nav.route_count, 0u);
      EXPECT_EQ(nav.pool_used, 0u);
    }
  }
}

TEST_F(CpuTickRouteSearch, ExploresUnlessTheJumpLockIsSet) {
  CpuModeWorld world{view, ai};
  for (const std::uint8_t lock : {std::uint8_t{1}, std::uint8_t{0}}) {
    record = std::make_unique<CpuPlayerRecord>();
    // With the lock set the search records the start point and stops there; with 0 it goes on to
    // explore from it.
    request.search_off = lock;
    auto stands = start_cpu_route_search(*record, world, request);
    ASSERT_TRUE(stands);
    ASSERT_TRUE(*stands);
    const auto& nav = record->navigation;
    if (lock != 0) {
      EXPECT_EQ(nav.route_count, 1u);
      continue;
    }
    // Flat ground without end: each way the walk records a route every 16 nodes up to the path
    // limit, so routes end on both sides of the start.
    bool left = false;
    bool right = false;
    // Begins at 1 because route 0 is the start point itself, which lies on neither side.
    for (std::size_t i = 1; i < nav.route_count; ++i) {
      left = left || nav.routes[i].end_x < 100;
      right = right || nav.routes[i].end_x > 100;
    }
    EXPECT_GT(nav.route_count, 17u);
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
  }
}

TEST(CpuProbeInverted, NegatesTheWorldsProbe) {
  // The negated probe answers whether a point is free: row 150 gives true and row 200 gives false.
  // A failing probe stays an error and is not turned into an answer.
  FakeAiWorld ai;
  auto free = probe_inverted(ai, {10 * kOne, 150 * kOne});
  ASSERT_TRUE(free);
  EXPECT_TRUE(*free);
  auto blocked = probe_inverted(ai, {10 * kOne, kGroundRow * kOne});
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(*blocked);
  ai.probe.fail = true;
  EXPECT_FALSE(probe_inverted(ai, {0, 0}));
}

}  // namespace
}  // namespace zk::engine::cpu_modes_test
