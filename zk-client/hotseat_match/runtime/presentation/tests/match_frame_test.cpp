// The match frame through its services' recording double: the order of the steps, every failure
// sentence and notice, the fade pair, the replay frame, the compact frame's limits, the first frame's
// camera on a prepared match and the device limits.
#include "zk/presentation/match_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::match_frame_test {
namespace {

// One whole pixel in 16.16 fixed point.
constexpr std::int32_t kPx = 0x10000;

// Records every call in order and answers with what the test set.
class RecordingFrameServices final : public MatchFrameServices {
 public:
  // FrameRun::page empties this before each frame, so it lists the calls of the latest frame and
  // not of the whole test.
  std::vector<std::string> calls;
  ComfortChoice comfort{};
  bool flashing_reduced = false;
  // Empty means that the panels gave no choice, in which case the frame looks at no fire record.
  std::optional<FirePresentationChoice> panel_choice{};
  ChosenTarget panel_target{};
  ChosenTarget click_target{};
  std::optional<sim::FixedPair> hover{};
  bool viewport_hovered = false;
  std::optional<base::TextError> viewport_failure{};
  // A scene by default. A test puts an error here to see the frame go on without one.
  std::expected<FrameScene, base::TextError> scene = FrameScene{};
  std::optional<base::TextError> queue_failure{};
  std::optional<MarkerSprite> marker{};
  // Copied into the team draw state by track_team_weapon on each frame.
  bool track = false;
  // What the world paint and the view controls were given.
  std::optional<FadePair> world_fade{};
  std::vector<ReplayFrameItem> world_replay_items{};
  std::vector<ReplayFrameItem> queue_replay_items{};
  bool world_had_queue = false;
  double world_motion_factor = 0.0;
  std::optional<MatchViewControls> controls{};
  // A copy taken while the view controls run, so it shows the camera as the frame set it up,
  // before any later change.
  std::optional<CameraView> camera_at_controls{};

  ComfortChoice comfort_choice(const ui::UiContext&) override {
    calls.emplace_back("comfort_choice");
    return comfort;
  }
  // Leaves no entry in `calls`, so the expected order of steps does not mention it.
  bool reduce_flashing() override { return flashing_reduced; }
  std::optional<FirePresentationChoice> match_status_panels(ui::Ui&, const MatchFrameEngine&,
                                                            const engine::MatchStatus&) override {
    calls.emplace_back("match_status_panels");
    return panel_choice;
  }
  void clear_announcement_diagnostic(const ui::UiContext&) override {
    calls.emplace_back("clear_announcement_diagnostic");
  }
  void match_hud(ui::Ui&, const MatchFrameEngine&, const MatchHudFrame& hud) override {
    calls.emplace_back("match_hud");
    // A factor of 0x8000 is one half and applies to each byte, rounded down: FF becomes 7F, C8
    // becomes 64 and 01 becomes 00. The check runs in each frame that gets as far as the HUD.
    EXPECT_EQ(hud.colour_transform(0x8000, 0x0001C8FF), 0x0000647Fu);
  }
  void replay_overlay(ui::Ui&, std::int32_t, const ui::Rect&) override {
    calls.emplace_back("replay_overlay");
  }
  ChosenTarget target_choice(ui::Ui&, MatchPresentation&, const MatchFrameEngine&, bool) override {
    calls.emplace_back("target_choice");
    return panel_target;
  }
  std::expected<MatchViewport, base::TextError> view_controls_and_camera(
      ui::Ui& ui, MatchPresentation& presentation, const MatchFrameEngine&,
      const MatchViewControls& given) override {
    calls.emplace_back("view_controls_and_camera");
    // The controls and the camera are recorded before the failure is returned, so a test can
    // inspect them either way.
    controls = given;
    camera_at_controls = presentation.camera;
    if (viewport_failure) return std::unexpected(*viewport_failure);
    MatchViewport viewport{ui::Response{.context = ui.context()}};
    // A fixed rectangle stands for the laid out view, and hovering comes from the test and not
    // from a pointer.
    viewport.response.rect = ui::Rect{{0.0F, 0.0F}, {640.0F, 480.0F}};
    viewport.response.hovered = viewport_hovered;
    return viewport;
  }
  std::expected<FrameScene, base::TextError> environment_scene(ui::Ui&, MatchPresentation&,
                                                               const MatchFrameEngine&,
                                                               const FrameViewTransforms&,
                                                               std::optional<std::uint32_t>) override {
    calls.emplace_back("environment_scene");
    return scene;
  }
  std::expected<void, base::TextError> prepare_plain_layers(MatchPresentation&, FadePair) override {
    calls.emplace_back("prepare_plain_layers");
    return {};
  }
  ChosenTarget apply_map_target_click(TargetingState&, const MatchViewport&, const CameraView&,
                                      const MatchFrameEngine&) override {
    calls.emplace_back("apply_map_target_click");
    return click_target;
  }
  PointerAimInput pointer_aim_input(TargetingState&, const MatchViewport&, const CameraView&,
                                    const MatchFrameEngine&, bool, std::int32_t) override {
    calls.emplace_back("pointer_aim_input");
    return {};
  }
  void match_world_pointer_widgets(ui::Ui&, const MatchViewport&, const PointerAimInput&) override {
    calls.emplace_back("match_world_pointer_widgets");
  }
  std::optional<sim::FixedPair> hover_target_point(TargetingState&, const MatchViewport&, const CameraView&,
                                                   const MatchFrameEngine&) override {
    calls.emplace_back("hover_target_point");
    return hover;
  }
  void track_team_weapon(TeamDrawState& team_draw, const MatchFrameEngine&) override {
    calls.emplace_back("track_team_weapon");
    // Overwrites the flag on every frame. A test must therefore set `track` here, since a value
    // written straight into the team draw state would be lost; the tracked team and weapon are
    // left as the test set them.
    team_draw.tracked = track;
  }
  std::optional<MarkerSprite> team_marker_sprite(const TeamDrawState&) override {
    calls.emplace_back("team_marker_sprite");
    return marker;
  }
  std::expected<void, base::TextError> paint_marker_sprite(const ui::Painter&, MatchSpriteAtlas&,
                                                           const MarkerSprite&, ui::Vec2) override {
    calls.emplace_back("paint_marker_sprite");
    return {};
  }
  void set_focus_lock_filter(const MatchViewport&) override { calls.emplace_back("set_focus_lock_filter"); }
  std::expected<BuiltWorldQueue, base::TextError> build_frame_world_queue(
      const MatchFrameEngine&, std::uint32_t, const engine::MatchStatus&, const FrameScene&,
      std::optional<std::uint8_t>, std::span<const ReplayFrameItem> replay_items) override {
    calls.emplace_back("build_frame_world_queue");
    // The span belongs to the caller, so its items are copied for checks made after the frame.
    // This happens before the failure return.
    queue_replay_items.assign(replay_items.begin(), replay_items.end());
    if (queue_failure) return std::unexpected(*queue_failure);
    return BuiltWorldQueue{};
  }
  std::expected<void, base::TextError> present_world_environment(WorldEnvironmentFrame& frame) override {
    calls.emplace_back("present_world_environment");
    // The environment frame is passed by reference, so what the tests need is copied out during
    // the call.
    world_fade = frame.fade;
    world_replay_items.assign(frame.replay_items.begin(), frame.replay_items.end());
    world_had_queue = frame.queue.has_value();
    world_motion_factor = frame.motion_factor;
    return {};
  }
  std::expected<void, base::TextError> paint_target_cursor(ui::Ui&, const MatchFrameEngine&,
                                                           const FrameViewTransforms&) override {
    calls.emplace_back("paint_target_cursor");
    return {};
  }
};

// A fallback terrain of one opaque colour over a live plane whose every bit is set.
struct PlainTerrain {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> bits;

  // Each row of the bit plane is rounded up to whole bytes: 64 pixels take (64 + 7) / 8 = 8 bytes,
  // and 32 rows make 256.
  PlainTerrain(std::uint16_t w, std::uint16_t h)
      : width(w), height(h), rgba(std::size_t{w} * h * 4, 200), bits(std::size_t{(w + 7u) / 8u} * h, 0xFF) {}

  [[nodiscard]] MatchPresentation presentation() const {
    MatchPresentationSources sources;
    sources.drowning_provider_prepared = true;
    // The sources take only the address of this empty list, so it has to live until the build
    // below has returned.
    const std::vector<AtlasSprite> none;
    sources.retained_atlas = &none;
    sources.terrain.rgba = rgba;
    sources.terrain.width = width;
    sources.terrain.height = height;
    auto built = build_match_presentation(sources);
    EXPECT_TRUE(built.has_value());
    return *std::move(built);
  }

  [[nodiscard]] MatchFrameEngine engine() const {
    MatchFrameEngine facts;
    const std::uint64_t stride = (width + 7u) / 8u;
    // The plane points into this object's `bits` and copies nothing. The terrain must outlive each
    // engine value made from it, which is why plain_run and the fixture hold on to theirs.
    facts.live_terrain =
        terrain::BitPlane{bits.data(), bits.size(), 0, 0, width, height, stride, bits.size()};
    return facts;
  }
};

// Runs frames of one view through the harness, keeping the last frame's result.
struct FrameRun {
  MatchPresentation presentation;
  MatchFrameEngine engine;
  engine::MatchStatus status{};
  RecordingFrameServices services;
  bool local_runtime = false;
  // Left empty, the input keeps the texture limit it already has.
  std::optional<float> max_texture_side{};
  // Written by each frame. The reference returned by frame() points here, so a later frame changes
  // what an earlier reference shows.
  std::optional<std::expected<ChosenTarget, base::TextError>> result;
  // The lambda holds `this`, so a FrameRun must stay at its address. The helpers hand it out in a
  // unique_ptr for that reason.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { page(ui); }};

  FrameRun(MatchPresentation p, MatchFrameEngine e) : presentation(std::move(p)), engine(std::move(e)) {}

  void page(ui::Ui& ui) {
    services.calls.clear();
    // The limit is written inside the page, just ahead of the call under test, so that the frame
    // reads this value.
    if (max_texture_side) {
      ui::with_input(ui.context(),
                     [&](ui::InputState& input) { input.frame.max_texture_side = max_texture_side; });
    }
    result = present_match_frame(presentation, ui, engine, status, local_runtime, services);
  }
  const std::expected<ChosenTarget, base::TextError>& frame() {
    harness.frame();
    return *result;
  }
  // Matches the whole label text, so a notice must be given with its prefix.
  [[nodiscard]] bool shows(const std::string& text) const {
    return harness.find_node(ui::Role::Label, text) != nullptr;
  }
  [[nodiscard]] bool called(std::string_view name) const {
    return std::find(services.calls.begin(), services.calls.end(), name) != services.calls.end();
  }
  void store_flag(std::string_view key, bool value) {
    const ui::WidgetMemoryGuard guard(harness.context());
    ui::widget_state_put_flag(guard.memory(), ui::widget_id_from_key(key), value);
  }
  // The desktop's match host and its controls keep their flags as bytes.
  void store_byte(std::string_view key, std::uint8_t value) {
    const ui::WidgetMemoryGuard guard(harness.context());
    ui::widget_state_put_byte(guard.memory(), ui::widget_id_from_key(key), value);
  }
};

std::unique_ptr<FrameRun> plain_run(std::uint16_t width = 64, std::uint16_t height = 32) {
  // The static list keeps each terrain until the program ends, because the engine value points
  // into its bits. Holding them by unique_ptr keeps their addresses when the vector grows.
  static std::vector<std::unique_ptr<PlainTerrain>> terrains;
  terrains.push_back(std::make_unique<PlainTerrain>(width, height));
  return std::make_unique<FrameRun>(terrains.back()->presentation(), terrains.back()->engine());
}

TEST(MatchFrame, NormalFrameRunsItsStepsInOrder) {
  auto run = plain_run();
  run->services.scene = FrameScene{true};
  ASSERT_TRUE(run->frame().has_value());
  // The exact order with nothing hovered, tracked or clicked. The marker sprite calls and the
  // focus lock filter are absent here, as the double's defaults do not call for them.
  const std::vector<std::string> expected = {"comfort_choice",
                                             "match_status_panels",
                                             "clear_announcement_diagnostic",
                                             "target_choice",
                                             "view_controls_and_camera",
                                             "environment_scene",
                                             "prepare_plain_layers",
                                             "apply_map_target_click",
                                             "pointer_aim_input",
                                             "match_world_pointer_widgets",
                                             "hover_target_point",
                                             "track_team_weapon",
                                             "build_frame_world_queue",
                                             "present_world_environment",
                                             "paint_target_cursor",
                                             "match_hud",
                                             "replay_overlay"};
  EXPECT_EQ(run->services.calls, expected);
  EXPECT_TRUE(run->services.world_had_queue);
  EXPECT_TRUE(run->services.controls->page_controls);
}

TEST(MatchFrame, CompactFrameHasNoPageControlsNoPanelsAndNoTarget) {
  auto run = plain_run();
  run->local_runtime = true;
  // A click target is offered on purpose: the result must still hold no target, so the compact
  // frame drops it.
  run->services.click_target = ChosenTarget{1, 5 * kPx, 6 * kPx};
  const auto& result = run->frame();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->present());
  EXPECT_FALSE(run->called("match_status_panels"));
  EXPECT_FALSE(run->called("target_choice"));
  EXPECT_TRUE(run->called("clear_announcement_diagnostic"));
  ASSERT_TRUE(run->services.controls.has_value());
  EXPECT_FALSE(run->services.controls->page_controls);
  // No immersive flag was stored; the local runtime alone makes the view immersive.
  EXPECT_TRUE(run->services.controls->immersive);
}

TEST(MatchFrame, TargetComesFromThePanelUnlessAMapClickResolvesOne) {
  auto run = plain_run();
  run->services.panel_target = ChosenTarget{1, 3 * kPx, 4 * kPx};
  EXPECT_EQ(run->frame().value(), (ChosenTarget{1, 3 * kPx, 4 * kPx}));
  // The panel's target is still set, so this shows that the map click wins over it and does not
  // merely fill a gap.
  run->services.click_target = ChosenTarget{1, 7 * kPx, 8 * kPx};
  EXPECT_EQ(run->frame().value(), (ChosenTarget{1, 7 * kPx, 8 * kPx}));
}

TEST(MatchFrame, StoredImmersiveViewDropsThePageControls) {
  auto run = plain_run();
  run->store_flag(kImmersiveMatchKey, true);
  ASSERT_TRUE(run->frame().has_value());
  // Unlike the compact frame, the immersive one still asks the panels for a target.
  EXPECT_TRUE(run->called("target_choice"));
  EXPECT_FALSE(run->services.controls->page_controls);
  EXPECT_TRUE(run->services.controls->immersive);
}

// The match host stores the view as a byte, 1 while the match fills the window.
TEST(MatchFrame, TheMatchHostsImmersiveByteDropsThePageControls) {
  auto run = plain_run();
  run->store_byte(kImmersiveMatchKey, 1);
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->services.controls->page_controls);
  EXPECT_TRUE(run->services.controls->immersive);
  // The entry still exists but holds 0, so its value counts and not its presence.
  run->store_byte(kImmersiveMatchKey, 0);
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_TRUE(run->services.controls->page_controls);
  EXPECT_FALSE(run->services.controls->immersive);
}

TEST(MatchFrame, ComfortFlagsChangeOnlyWithANewerRevisionOfTwoOrMore) {
  auto run = plain_run();
  // Each motion flag is on, yet revision 1 is too low to be copied, and so is 0 after it. The
  // flags arrive together once the revision is 4.
  run->services.comfort = ComfortChoice{
      .revision = 1, .reduced_motion = 1, .smooth_motion = 1, .follow_action = 1, .high_contrast = 0};
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->presentation.reduced_motion);
  run->services.comfort.revision = 0;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->presentation.smooth_motion);
  run->services.comfort.revision = 4;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_EQ(run->presentation.comfort_revision, 4u);
  EXPECT_TRUE(run->presentation.reduced_motion && run->presentation.smooth_motion &&
              run->presentation.follow_action);
  // The page controls changed a flag since; the unchanged revision leaves it so.
  run->presentation.follow_action = false;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->presentation.follow_action);
  // Nothing stored: nothing copied.
  run->services.comfort = ComfortChoice{.revision = 9, .follow_action = 1};
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_EQ(run->presentation.comfort_revision, 4u);
}

TEST(MatchFrame, FadePairIsClampedAndReduceFlashingDropsTheWhiteout) {
  struct Case {
    std::int32_t outer_fade;
    std::int32_t whiteout;
    bool reduce_flashing;
    FadePair expected;
  };
  // The outer fade is held between 0 and 0x10000, so -5 becomes 0 and 0x12000 becomes 0x10000. A
  // whiteout of 0x8000 goes through unless flashing is reduced, when it becomes 0.
  const Case cases[] = {
      {-5, 0, false, {0, 0}},
      {0x12000, 0, false, {0x10000, 0}},
      {0, 0x8000, true, {0, 0}},
      {0, 0x8000, false, {0, 0x8000}},
  };
  for (const Case& c : cases) {
    auto run = plain_run();
    run->presentation.local_clock.outer_fade = c.outer_fade;
    run->engine.whiteout = c.whiteout;
    run->services.flashing_reduced = c.reduce_flashing;
    // The plain terrain can only be shown unshaded; the fade reaches the world paint only when it is
    // (0, 0), so the other pairs are seen in the texture step's failure.
    const auto& result = run->frame();
    if (c.expected == FadePair{}) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(run->services.world_fade, c.expected);
    } else {
      ASSERT_FALSE(result.has_value());
      // The step failed, so the pair it could not apply is not recorded as applied. The frame ends
      // there, before the view controls run.
      EXPECT_EQ(run->presentation.textures.last_applied, FadePair{});
      EXPECT_FALSE(run->called("view_controls_and_camera"));
    }
  }
}

TEST(MatchFrame, ReplayFrameItemsFollowTheOverlayProgress) {
  auto run = plain_run();
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_TRUE(run->services.world_replay_items.empty());

  // 0x10000 is full progress. At zero, as in the frame above, there are no pieces at all.
  run->presentation.replay_overlay_progress = 0x10000;
  run->presentation.local_clock.counter = 50;
  ASSERT_TRUE(run->frame().has_value());
  const std::vector<ReplayFrameItem> expected = {{-265 * kPx, -185 * kPx, -2, 602, 0x20000},
                                                 {0, 0, -1, 9, 0},
                                                 {0, 0, -1, 10, 0},
                                                 {0, 0, -1, 11, 0},
                                                 {0, 0, -1, 12, 0},
                                                 {48 * kPx, -32 * kPx, -2, 13, 0}};
  EXPECT_EQ(run->services.world_replay_items, expected);
  // The scene's queue builder queues the same pieces.
  EXPECT_EQ(run->services.queue_replay_items, expected);

  run->presentation.replay_overlay_progress = 0x8000;
  ASSERT_TRUE(run->frame().has_value());
  const std::vector<ReplayFrameItem>& half = run->services.world_replay_items;
  // The size is checked first because the lines below index into the list.
  ASSERT_EQ(half.size(), kReplayFrameItems);
  // The first piece's x is 110 pixels times the progress, less 375. Half progress gives 55 - 375 =
  // -320, and full progress gives the -265 in the list above.
  EXPECT_EQ(half[0].x, 55 * kPx - 375 * kPx);
  // This piece has half of its 80 pixels still to go; at full progress its y is 0.
  EXPECT_EQ(half[1].y, -40 * kPx);
  // The last piece is 60 pixels off on both axes at half progress, added to its final place of
  // (48, -32). That makes (108, -92).
  EXPECT_EQ(half[5].x, 60 * kPx + 48 * kPx);
  EXPECT_EQ(half[5].y, -60 * kPx - 32 * kPx);
}

TEST(MatchFrame, ArtworkFailureIsANoticeAndShowsTheWorldUnfaded) {
  auto run = plain_run();
  run->presentation.theme_artwork.failure = "back.spr is missing";
  // A fade that would otherwise reach the texture step, where this plain terrain can only be shown
  // unshaded. The frame succeeds because the artwork failure sets the pair to (0, 0).
  run->presentation.local_clock.outer_fade = 0x8000;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_TRUE(run->shows("Selected theme artwork is unavailable: back.spr is missing"));
  EXPECT_EQ(run->services.world_fade, FadePair{});
}

TEST(MatchFrame, FadeSourceFailuresEndTheFrame) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing and get
    // the run as their argument.
    void (*arrange)(FrameRun&);
    std::string expected;
  };
  const Case cases[] = {
      {"device palette",
       [](FrameRun& r) {
         // The artwork itself is present here, so the failure reported is the palette's and not
         // that of missing artwork.
         r.presentation.theme_artwork.artwork.emplace();
         r.presentation.theme_artwork.device_palette_failure = "no slot";
       },
       "Original device palette preparation failed: no slot"},
      {"local clock", [](FrameRun& r) { r.presentation.local_clock.failure = "stopped"; },
       "Original outer presentation counter unavailable: stopped"},
      {"network clock unbound", [](FrameRun& r) { r.engine.network_display = 1; },
       std::string(kOuterCounterUnavailable) + std::string(kNetworkOuterAdmission)},
      {"viewport widget",
       [](FrameRun& r) { r.services.viewport_failure = base::TextError("The viewport has no layer."); },
       "The viewport has no layer."},
      {"world queue", [](FrameRun& r) { r.services.queue_failure = base::TextError("visit twice"); },
       "Original draw queue unavailable: visit twice"},
  };
  for (const Case& c : cases) {
    auto run = plain_run();
    c.arrange(*run);
    const auto& result = run->frame();
    ASSERT_FALSE(result.has_value()) << c.name;
    // The viewport's message comes through unchanged, while the other sources get a sentence in
    // front that names the step.
    EXPECT_EQ(result.error().message(), c.expected) << c.name;
    // Each of these failures ends the frame before the HUD is drawn, however late it occurs.
    EXPECT_FALSE(run->called("match_hud")) << c.name;
  }
}

TEST(MatchFrame, SceneFailureIsANoticeAndLeavesTheSceneOut) {
  auto run = plain_run();
  // A failed scene does not end the frame, whereas a failed world queue does. The world is still
  // painted, only without a queue and without the plain layers.
  run->services.scene = std::unexpected(base::TextError("layer.spr is damaged"));
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_TRUE(run->shows("Selected scene retained: layer.spr is damaged"));
  EXPECT_FALSE(run->called("build_frame_world_queue"));
  EXPECT_FALSE(run->called("prepare_plain_layers"));
  EXPECT_TRUE(run->called("present_world_environment"));
  EXPECT_FALSE(run->services.world_had_queue);
}

TEST(MatchFrame, MissingDecorativeSparksSpriteGivesOneNotice) {
  auto run = plain_run();
  // Two records whose sprites are both missing from the atlas index; the notice still appears as a
  // single label.
  const std::vector<FrameFireRecord> fires = {{true, true, 700}, {true, true, 701}};
  run->engine.fire_records = fires;
  run->services.panel_choice = FirePresentationChoice{0, 0};
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_TRUE(run->shows(std::string(kSparksNotice)));

  // A choice that reduces the fire effects, or no choice, looks at no fire record.
  run->services.panel_choice = FirePresentationChoice{0, 1};
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->shows(std::string(kSparksNotice)));
  run->services.panel_choice.reset();
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->shows(std::string(kSparksNotice)));

  // Every sparks sprite present: no notice.
  run->services.panel_choice = FirePresentationChoice{0, 0};
  // An entry of 0 counts as present: the check asks whether the sprite has an entry, not what the
  // entry holds.
  run->presentation.atlas.index[700] = 0;
  run->presentation.atlas.index[701] = 0;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->shows(std::string(kSparksNotice)));
}

TEST(MatchFrame, ImageWithoutWidthFailsBeforeAnyCameraWork) {
  auto run = plain_run(64, 32);
  run->presentation.terrain_image.width = 0;
  run->presentation.terrain_image.rgba.clear();
  // With the dirty flag cleared, the emptied image gets past the texture step and reaches the
  // check of the camera extent, whose message is expected below.
  run->presentation.textures.textures_dirty = false;
  const auto& result = run->frame();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The match image has no camera extent.");
  // The check comes before the camera is created, so a failed frame leaves none behind for the
  // next one.
  EXPECT_FALSE(run->presentation.camera.has_value());
  EXPECT_FALSE(run->called("view_controls_and_camera"));
}

TEST(MatchFrame, DeviceTextureSideMustHoldTheImageTheArtworkAndTheAtlas) {
  // The image is 1920 wide, so a limit of 1024 is too small for it and 2048 is enough.
  auto run = plain_run(1920, 8);
  run->max_texture_side = 1024.0F;
  const auto& result = run->frame();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The graphics device cannot display this match's textures.");

  run->max_texture_side = 2048.0F;
  ASSERT_TRUE(run->frame().has_value());
  // The image still fits, so this failure comes from the atlas page alone.
  run->presentation.atlas.largest_page_side = 4096;
  EXPECT_FALSE(run->frame().has_value());
  // Set back so that the next failure can come only from the artwork, whose water frame is 3000
  // wide against a limit of 2048.
  run->presentation.atlas.largest_page_side = 0;
  ThemeArtwork wide;
  wide.visual_detail_level = 3;
  PlainLayerSprite water;
  water.frames.resize(1);
  water.frames[0].width = 3000;
  water.frames[0].height = 10;
  wide.water_layer = std::move(water);
  run->presentation.theme_artwork.artwork = std::move(wide);
  EXPECT_FALSE(run->frame().has_value());
}

TEST(MatchFrame, HoverTargetIsKeptOnlyWhileHoverIsEnabled) {
  auto run = plain_run();
  run->services.hover = sim::FixedPair{10 * kPx, 20 * kPx};
  run->services.track = true;
  // The target is stored only when the view is hovered, the double offers a point and hovering is
  // enabled. The first two stay true for the rest of the test.
  run->services.viewport_hovered = true;
  run->services.marker = MarkerSprite{617, 0};
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_TRUE(run->presentation.hover_target_present);
  EXPECT_EQ(run->presentation.hover_target, (sim::FixedPair{10 * kPx, 20 * kPx}));
  EXPECT_TRUE(run->presentation.team_draw.hover_present);
  EXPECT_TRUE(run->called("set_focus_lock_filter"));

  // With hovering disabled the earlier target is cleared and not left over. The team draw state
  // keeps a hover flag of its own, which does not depend on this setting.
  run->presentation.hover_enable = 0;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_FALSE(run->presentation.hover_target_present);
  EXPECT_TRUE(run->presentation.team_draw.hover_present);
  EXPECT_FALSE(run->called("set_focus_lock_filter"));
}

TEST(MatchFrame, MotionFactorFollowsTheComfortFlags) {
  auto run = plain_run();
  // The fraction is used in smooth motion alone. Without it the factor is 1.0, and reduced motion
  // brings it back to 1.0 even while smooth motion stays on.
  run->presentation.motion.tick_fraction = 0.25;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_EQ(run->services.world_motion_factor, 1.0);
  run->presentation.smooth_motion = true;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_EQ(run->services.world_motion_factor, 0.25);
  run->presentation.reduced_motion = true;
  ASSERT_TRUE(run->frame().has_value());
  EXPECT_EQ(run->services.world_motion_factor, 1.0);
  EXPECT_TRUE(run->presentation.world_reduced_motion);
}

// A prepared two-team match whose turn belongs to team 1's first tumbet, its 1920 x 696 landscape
// shown as the fallback terrain.
class PreparedMatchFrame : public ::testing::Test {
 public:
  void SetUp() override {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the engine
    // without checking it.
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine_ = engine::build_match_engine(std::move(*prepared));
    // The owner's team and member count only while owner_present is set; EngineValuesTheFrameReads
    // clears it to show that.
    engine_->turn.owner_present = 1;
    engine_->turn.owner_team = 1;
    engine_->turn.owner_member = 1;
    engine_->turn.phase = sim::TurnPhase::Active;
    // The plain terrain takes the size of the engine's own landscape, so that picture and world
    // have the same extent.
    const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(engine_->terrain);
    terrain_ = std::make_unique<PlainTerrain>(view.width, view.height);
  }

  [[nodiscard]] std::unique_ptr<FrameRun> run() const {
    // The run refers to the fixture's engine and terrain. Both outlive it, since each test holds
    // its run in a local variable.
    return std::make_unique<FrameRun>(terrain_->presentation(), match_frame_engine(*engine_));
  }

 protected:
  std::unique_ptr<engine::MatchEngine> engine_;
  std::unique_ptr<PlainTerrain> terrain_;
};

TEST_F(PreparedMatchFrame, EngineValuesTheFrameReads) {
  const MatchFrameEngine facts = match_frame_engine(*engine_);
  // The frame's engine value keeps a pointer to the engine and does not own it.
  EXPECT_EQ(facts.engine, engine_.get());
  ASSERT_TRUE(facts.active_tumbet.has_value());
  EXPECT_EQ(*facts.active_tumbet, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_EQ(facts.helpers.turn_running, 1);
  EXPECT_EQ(facts.live_terrain.valid_len, engine_->terrain.row_extent());
  engine_->turn.owner_present = 0;
  // Whether there is an active tumbet is settled when the value is built, so the changed turn
  // needs a new value; `facts` above still holds the old answer.
  EXPECT_FALSE(match_frame_engine(*engine_).active_tumbet.has_value());
}

TEST_F(PreparedMatchFrame, FirstFrameStartsAtZoomOneOnTheWorldCentre) {
  auto frame = run();
  ASSERT_TRUE(frame->frame().has_value());
  ASSERT_TRUE(frame->services.camera_at_controls.has_value());
  // The camera as the view controls received it on the first frame, not as they might leave it.
  const CameraView& camera = *frame->services.camera_at_controls;
  EXPECT_EQ(camera.zoom_mode, CameraZoomMode::fixed(1.0));
  EXPECT_EQ(camera.world_width, 1920u);
  EXPECT_EQ(camera.world_height, 696u);
  // Half of 1920 × 696 is (960, 348).
  const std::array<double, 2> centre = camera_view_centre(camera);
  EXPECT_NEAR(centre[0], 960.0, 1e-9);
  EXPECT_NEAR(centre[1], 348.0, 1e-9);
  ASSERT_TRUE(frame->presentation.terrain_texture.has_value());

  // Later frames keep the camera the page controls left.
  set_camera_zoom(*frame->presentation.camera, 2.0);
  ASSERT_TRUE(frame->frame().has_value());
  EXPECT_EQ(frame->presentation.camera->zoom_mode, CameraZoomMode::fixed(2.0));
}

// The cursor gives way to the active team's marker sprite only where the team's markers show the
// target: its homing marker, or the target preview of a Girder, Teleport or Concrete Donkey. A
// strike's target keeps its cursor.
TEST_F(PreparedMatchFrame, TargetCursorGivesWayToTheActiveTeamsMarkerSprite) {
  auto frame = run();
  ASSERT_TRUE(frame->frame().has_value());
  EXPECT_TRUE(frame->called("paint_target_cursor"));
  // Gives the atlas an entry for sprite 622. It is added after the first frame, which shows the
  // cursor with nothing tracked.
  frame->presentation.atlas.index[622] = 0;
  TeamDrawState& team_draw = frame->presentation.team_draw;
  struct Case {
    const char* name;
    bool tracked;
    std::uint8_t team;
    std::int32_t weapon;
    bool homing_shown;
    bool cursor;
  };
  // The active team is 1. The homing missile hides the cursor only once its marker is shown, the
  // three preview weapons hide it at once, and the same Teleport tracked for team 2 leaves it in
  // place.
  const Case cases[] = {
      {"nothing tracked", false, 1, 0, false, true},
      {"an Air Strike", true, 1, kAirStrikeWeapon, false, true},
      {"a Homing Missile before its marker", true, 1, kHomingMissileWeapon, false, true},
      {"a Homing Missile with its marker", true, 1, kHomingMissileWeapon, true, false},
      {"the Teleport", true, 1, kTeleportWeapon, false, false},
      {"the Girder", true, 1, kGirderWeapon, false, false},
      {"the Concrete Donkey", true, 1, kConcreteDonkeyWeapon, false, false},
      {"the Teleport of another team", true, 2, kTeleportWeapon, false, true},
  };
  for (const Case& c : cases) {
    // Goes through the double, which writes the tracked flag on each frame. The team and the
    // weapon are set directly because the double does not touch them.
    frame->services.track = c.tracked;
    team_draw.tracked_team = c.team;
    team_draw.tracked_weapon = c.weapon;
    (*team_draw.homing_markers)[0].shown = c.homing_shown;
    ASSERT_TRUE(frame->frame().has_value()) << c.name;
    EXPECT_EQ(frame->called("paint_target_cursor"), c.cursor) << c.name;
  }
}

TEST(MatchFrame, SmallImageStartsAsAFitCamera) {
  // A 640 × 200 image starts fitted to the view, while the 1920 × 696 landscape above starts at a
  // fixed zoom of 1.
  auto run = plain_run(640, 200);
  ASSERT_TRUE(run->frame().has_value());
  ASSERT_TRUE(run->services.camera_at_controls.has_value());
  EXPECT_EQ(run->services.camera_at_controls->zoom_mode, CameraZoomMode::fit());
}

}  // namespace
}  // namespace zk::presentation::match_frame_test
