// The frame presentation's per-frame helpers: cache pruning, the UI context readers, team colour
// words, the world origin's projection, the marker anchor, the outer counter, the viewport scale
// check and the camera shake.
#include "zk/presentation/presentation_helpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation::presentation_helpers_test {
namespace {

// One whole unit in 16.16 fixed point: the 0xA8000 used as a view origin further down is 10.5,
// since 0xA8000 / 0x10000 = 10.5.
constexpr std::int32_t kPx = 0x10000;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values count up from 100 in list order, so a surviving entry's value tells which position it
// came from. A repeated identity gets an entry of its own with its own value.
ObjectCache cache_of(std::initializer_list<std::uint64_t> identities) {
  ObjectCache cache;
  std::uint64_t value = 100;
  for (const std::uint64_t id : identities) cache.push_back({id, value++});
  return cache;
}

std::vector<std::uint64_t> identities_of(const ObjectCache& cache) {
  std::vector<std::uint64_t> ids;
  for (const ObjectCacheEntry& entry : cache) ids.push_back(entry.identity);
  return ids;
}

// Each record reads as free, task flag, index into weapon_ids, identity. A record keeps its
// identity when it is not free and either carries the task flag or has a qualifying weapon: index
// 1 gives weapon 33, which qualifies, while index 0 gives weapon 9, which does not.
TEST(PruneObjectCaches, KeepsTheEntriesOfLiveQualifyingTasksInOrder) {
  const std::vector<std::uint8_t> weapon_ids = {9, 33};
  const std::vector<CommonTaskFacts> tasks = {
      {false, 1, 0, 10},   // task flag set
      {true, 1, 1, 20},    // free, even though the record still carries the identity
      {false, 0, 0, 30},   // weapon 9 without a task flag
      {false, 0, 1, 40},   // weapon 33
      {false, 0, 99, 50},  // weapon index past the table
      {true, 1, 1, 60},    // a free record and a live one with the same identity
      {false, 1, 0, 60},
  };
  PresentationEngineFacts engine;
  engine.tasks = tasks;
  engine.weapon_ids = weapon_ids;
  // Identity 10 stands twice and both entries must survive, because pruning judges each entry
  // alone and does not merge duplicates. In the second cache, 70 belongs to no task at all and
  // goes the same way as the free 20.
  ObjectCache first = cache_of({10, 20, 30, 40, 10, 50, 60});
  ObjectCache second = cache_of({20, 40, 70});
  prune_object_caches(first, second, engine);
  EXPECT_EQ(identities_of(first), (std::vector<std::uint64_t>{10, 40, 10, 60}));
  // Index 1 now holds identity 40, the fourth entry put in, so its value is 100 + 3 = 103.
  // Renumbering or swapping words while compacting would show here.
  EXPECT_EQ(first[1].value, 103u);  // entries keep their words
  EXPECT_EQ(identities_of(second), (std::vector<std::uint64_t>{40}));
}

TEST(PruneObjectCaches, OnlyTheListedWeaponsKeepUnflaggedTasks) {
  // Runs through every byte value. The one task is live but unflagged and its weapon index is 0,
  // so the single table entry decides alone; 12 of the 256 ids keep the cache entry.
  for (int id = 0; id < 256; ++id) {
    const std::vector<std::uint8_t> weapon_ids = {static_cast<std::uint8_t>(id)};
    const std::vector<CommonTaskFacts> tasks = {{false, 0, 0, 1}};
    PresentationEngineFacts engine;
    engine.tasks = tasks;
    engine.weapon_ids = weapon_ids;
    ObjectCache first = cache_of({1});
    ObjectCache second;
    prune_object_caches(first, second, engine);
    const bool kept = (id >= 1 && id <= 8) || id == 33 || id == 37 || id == 38 || id == 48;
    EXPECT_EQ(first.size(), kept ? 1u : 0u) << id;
  }
}

TEST(PruneObjectCaches, WithoutAnyTaskBothCachesEndEmpty) {
  ObjectCache first = cache_of({1, 2});
  ObjectCache second = cache_of({3});
  prune_object_caches(first, second, PresentationEngineFacts{});
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(second.empty());
}

// Nothing stored and a value stored with another type both read as no choice. The key text has to
// match the one the reader hashes, or the last expectation could not find the byte.
TEST(ContextReaders, LabelDetailIsTheStoredByteOnly) {
  const ui::UiContext context;
  EXPECT_EQ(label_detail_choice(context), std::nullopt);
  const ui::WidgetId key = ui::widget_id_from_key("classic129-label-detail");
  {
    const ui::WidgetMemoryGuard guard(context);
    // Same key, but a 16-bit value: the reader must not narrow it to the byte 1.
    ui::widget_state_put_u16(guard.memory(), key, 1);
  }
  EXPECT_EQ(label_detail_choice(context), std::nullopt);
  {
    const ui::WidgetMemoryGuard guard(context);
    ui::widget_state_put_byte(guard.memory(), key, 2);
  }
  EXPECT_EQ(label_detail_choice(context), 2);
}

TEST(ContextReaders, PointerPositionIsTheInputStatesLatest) {
  const ui::UiContext context;
  EXPECT_EQ(pointer_position(context), std::nullopt);
  ui::with_input(context, [](ui::InputState& input) { input.pointer = ui::Vec2{12.5F, -3.0F}; });
  EXPECT_EQ(pointer_position(context), (ui::Vec2{12.5F, -3.0F}));
}

// A team's colour number is one-based: colour n looks at palette_fonts[n - 1]. The six teams cover
// a usable font (1), a font with two colours (2), no colour (0), a number that yields nothing (8),
// an empty slot (3) and a font without colours (4).
TEST(TeamColourWords, NeedASingleColourFont) {
  const std::vector<formats::FontColourUse> red = {{40, {10, 20, 30}}};
  const std::vector<formats::FontColourUse> two = {{4, {1, 2, 3}}, {5, {4, 5, 6}}};
  const std::vector<formats::FontColourUse> none;
  const std::vector<std::uint8_t> colours = {1, 2, 0, 8, 3, 4};
  PresentationEngineFacts engine;
  engine.team_colours = colours;
  engine.palette_fonts[0] = red;
  engine.palette_fonts[1] = two;
  engine.palette_fonts[3] = none;  // loaded, but without colours; slot 2 is empty
  const auto words = team_colour_words(engine);
  // The three colour bytes sit at bits 8, 16 and 24. The low byte is 1 both here and for colour 7
  // at the end of the test, so it does not carry the team's colour number.
  EXPECT_EQ(words[0], 1u | 10u << 8 | 20u << 16 | 30u << 24);
  for (std::size_t k = 1; k < words.size(); ++k) EXPECT_EQ(words[k], 0u) << k;

  // With three teams, words 4 to 6 are 0 whatever the fonts hold.
  const std::vector<std::uint8_t> three = {1, 1, 1};
  engine.team_colours = three;
  EXPECT_EQ(team_colour_words(engine), (std::array<std::uint32_t, 6>{words[0], words[0], words[0], 0, 0, 0}));
  engine.palette_fonts[6] = red;
  const std::vector<std::uint8_t> white = {7};
  // Colour 7 reads slot 6, which was filled with the same single-colour font just above, so the
  // word equals that of colour 1.
  engine.team_colours = white;
  EXPECT_EQ(team_colour_words(engine)[0], words[0]);
}

// The result is the negated, rounded origin times 100 / 50: -11 * 2 = -22 and 3 * 2 = 6. A missing
// plane is a success with the zero pair, whereas a failed division is reported as an error.
TEST(ProjectViewPlaneOption, ProjectsTheWorldOrigin) {
  EXPECT_EQ(project_view_plane_option(std::nullopt), (sim::FixedPair{0, 0}));
  // The origin 10.5 rounds to 11; the plane doubles distances.
  EXPECT_EQ(project_view_plane_option(ViewPlane{0xA8000, -3 * kPx, 50, 100}),
            (sim::FixedPair{-22 * kPx, 6 * kPx}));
  const auto failed = project_view_plane_option(ViewPlane{0, 0, 2147483646, 2147483647});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "fixed division quotient exceeds a signed word");
}

// A running turn with one actor that meets the conditions for a marker. Teams and members count
// from 1 with eight slots to a team, so team 2, member 3 is (2 - 1) * 8 + (3 - 1) = 10.
struct MarkerFixture {
  MarkerFixture() {
    // Team 2, member 3: slot 10.
    actors[10] = ActorAimFacts{true, 103, 1, 0x1234, 1};
    // The tests edit f.actors afterwards and expect f.engine to see the change, so this refers to
    // the fixture's own array. A copied fixture would still look at the array of its source.
    engine.actors = actors;
    engine.turn_running = 1;
  }
  std::array<ActorAimFacts, 48> actors{};
  PresentationEngineFacts engine;
};

TEST(ActorMarkerAnchor, GivesTheCurrentAimOfAHumanAimingActor) {
  MarkerFixture f;
  EXPECT_EQ(actor_marker_anchor(f.engine, {}, 2, 3), 0x1234u);
  // Team 2 is index 1, the one zero here: the computer flags of other teams must not matter.
  f.engine.computer_teams = std::array<std::uint8_t, 6>{1, 0, 1, 1, 1, 1};
  EXPECT_EQ(actor_marker_anchor(f.engine, {}, 2, 3), 0x1234u);
  // A preview aim flag stands in for the committed aim.
  f.actors[10].committed_aim_first_word = 0;
  std::array<std::int32_t, 48> preview{};
  // Any nonzero flag counts, negative ones too. It only lets the actor through; the anchor
  // returned is still the actor's own 0x1234.
  preview[10] = -1;
  EXPECT_EQ(actor_marker_anchor(f.engine, preview, 2, 3), 0x1234u);
}

TEST(ActorMarkerAnchor, AnyFailedConditionGivesNothing) {
  struct Case {
    const char* name;
    void (*change)(MarkerFixture&);
  };
  // Each case spoils one condition of a fresh fixture, so a failing name points at the check
  // concerned. The turn byte is compared with 1 and not merely with zero, hence the case with 2.
  const std::vector<Case> cases = {
      {"empty slot", [](MarkerFixture& f) { f.actors[10].occupied = false; }},
      {"turn not running", [](MarkerFixture& f) { f.engine.turn_running = 0; }},
      {"turn byte 2", [](MarkerFixture& f) { f.engine.turn_running = 2; }},
      {"computer team",
       [](MarkerFixture& f) {
         f.engine.computer_teams = std::array<std::uint8_t, 6>{0, 1};
       }},
      {"not aiming", [](MarkerFixture& f) { f.actors[10].aiming = 0; }},
      {"charging", [](MarkerFixture& f) { f.actors[10].movement_mode = 104; }},
      {"no aim", [](MarkerFixture& f) { f.actors[10].committed_aim_first_word = 0; }},
  };
  for (const Case& c : cases) {
    MarkerFixture f;
    c.change(f);
    EXPECT_EQ(actor_marker_anchor(f.engine, {}, 2, 3), std::nullopt) << c.name;
  }
  MarkerFixture f;
  std::array<std::int32_t, 48> preview{};
  // Slot 11 is team 2, member 4, so its flag must not help member 3.
  preview[11] = 1;  // another slot's flag
  f.actors[10].committed_aim_first_word = 0;
  EXPECT_EQ(actor_marker_anchor(f.engine, preview, 2, 3), std::nullopt);
  // Team or member 0 wraps past the slots, and team 7 lies past them.
  f.actors[10].committed_aim_first_word = 1;
  EXPECT_EQ(actor_marker_anchor(f.engine, {}, 0, 3), std::nullopt);
  EXPECT_EQ(actor_marker_anchor(f.engine, {}, 2, 0), std::nullopt);
  // (7 - 1) * 8 + 0 = 48, the first index past the 48 slots.
  EXPECT_EQ(actor_marker_anchor(f.engine, {}, 7, 1), std::nullopt);
}

TEST(FailureTexts, DrawQueueErrorWrapsItsError) {
  EXPECT_EQ(draw_queue_error(base::TextError("The queue is full.")).message(),
            "Original draw queue unavailable: The queue is full.");
}

TEST(FailureTexts, OuterCounterComesFromTheChosenClock) {
  const OuterPresentationClock local{std::nullopt, 41, 0};
  // A clock with a failure text still carries a count. The text takes precedence: the 41 and 77 of
  // the failed clocks must not be returned when those clocks are the chosen ones.
  const OuterPresentationClock failed_local{std::string("local clock stopped"), 41, 0};
  const OuterPresentationClock network{std::nullopt, 77, 0};
  const OuterPresentationClock failed_network{std::string("peer lost"), 77, 0};

  // The last argument picks the clock: 0 and 2 read the local one, 1 the network one. With 0 the
  // network clock is ignored even though it is present.
  EXPECT_EQ(outer_presentation_counter(local, network, 0), 41u);
  EXPECT_EQ(outer_presentation_counter(local, std::nullopt, 2), 41u);
  EXPECT_EQ(outer_presentation_counter(failed_local, network, 1), 77u);
  EXPECT_EQ(outer_presentation_counter(failed_local, network, 0).error().message(),
            "Original outer presentation counter unavailable: local clock stopped");
  EXPECT_EQ(outer_presentation_counter(local, failed_network, 1).error().message(),
            "Original outer presentation counter unavailable: peer lost");
  // Without a network display clock the local clock's failure is not consulted.
  EXPECT_EQ(outer_presentation_counter(failed_local, std::nullopt, 1).error().message(),
            "Original outer presentation counter unavailable: the network controller's outer-visit "
            "admission is outside the ordinary offline profile");
}

TEST(CheckedPresentationScale, RefusesDimensionsThatDoNotStayNormal) {
  struct Case {
    double a;
    double b;
    double c;
    bool usable;
  };
  // The margins are tighter than the range of double: 1e307 and 1e-300 are normal numbers, yet
  // they are refused even at scale 1. 1e200 with scale 1e200 overflows only once multiplied, and
  // 1e-320 is already subnormal.
  const std::vector<Case> cases = {
      {1, 1, 1, true},       {800, 600, 1.5, true},    {0, 1, 1, false},      {1, 0, 1, false},
      {1, 1, 0, false},      {1, 1, kNan, false},      {1, 1, kInf, false},   {kNan, 1, 1, false},
      {-1, 1, 1, false},     {1e307, 1, 1, false},     {1, 1e307, 1, false},  {1e-300, 1, 1, false},
      {1, 1e-300, 1, false}, {1e200, 1, 1e200, false}, {1, 1, 1e-320, false},
  };
  for (const Case& c : cases) {
    const auto checked = checked_presentation_scale(c.a, c.b, c.c);
    EXPECT_EQ(checked.has_value(), c.usable) << c.a << " " << c.b << " " << c.c;
    if (checked) {
      // Success hands the three inputs back unchanged, not their products.
      EXPECT_EQ(*checked, (std::array<double, 3>{c.a, c.b, c.c}));
    }
  }
}

// The view is centred on the middle of the 1920 x 696 world, 960 and 348, which leaves room on
// both sides for a swing of 8 units.
CameraView zoomed_camera() {
  CameraView camera = new_camera_view(1920, 696, 640, 480, 1.0);
  set_camera_zoom(camera, 4.0);
  focus_camera_on_point(camera, {960.0, 348.0});
  return camera;
}

TEST(CameraShakeView, SwingsTheCentreSidewaysByTheCosine) {
  const CameraView camera = zoomed_camera();
  const std::array<double, 2> centre = camera_view_centre(camera);
  ASSERT_NEAR(centre[0], 960.0, 1e-9);

  struct Case {
    std::int32_t amplitude;
    std::int32_t time;
    double shift;
  };
  // t = 0: the cosine is exactly 1.0; t = 25: three and a half turns, -1.0.
  for (const Case& c : {Case{65536, 0, 8.0}, Case{-65536, 0, -8.0}, Case{32768, 0, 4.0},
                        Case{65536, 25, -8.0}, Case{65536, 50, 8.0}}) {
    // The swing is 8 units times amplitude / 65536 times the cosine, so 32768 gives 4. With 3.5
    // turns in 25 time units, time 50 is exactly seven turns and back at +8.
    const CameraView shaken = camera_shake_view(camera, c.amplitude, c.time, false);
    const std::array<double, 2> moved = camera_view_centre(shaken);
    EXPECT_NEAR(moved[0] - centre[0], c.shift, 1e-6) << c.amplitude << " " << c.time;
    EXPECT_NEAR(moved[1], centre[1], 1e-9);
  }
  // At time 7 the phase is 7 * 3.5 / 25 = 0.98 turns, where the cosine is close to 1. An unshaken
  // result therefore comes from the last argument here, and from the zero amplitude in the next
  // check.
  EXPECT_EQ(camera_shake_view(camera, 65536, 7, true), camera);
  EXPECT_EQ(camera_shake_view(camera, 0, 7, false), camera);
}

}  // namespace
}  // namespace zk::presentation::presentation_helpers_test
