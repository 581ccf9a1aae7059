// The world pointer handoff between frames and the replay frame's accessibility node, whose
// description names the replay artwork that an archive written by our own writers lacks.
#include "zk/match_ui/match_overlay_nodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/dir_archive.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_ui {
namespace {

WorldPointer aiming_pointer() {
  WorldPointer pointer;
  pointer.kind = WorldPointer::kAiming;
  pointer.aim_step = -3;
  pointer.drives_aiming = 1;
  pointer.keys_aim = 1;
  pointer.walk = -1;
  return pointer;
}

// The harness draws `store` in the frame given by its number and records what `world_pointer` gives
// in every frame, read while the frame is drawn.
struct HandoffRun {
  std::function<void(const ui::UiContext&)> store;
  std::vector<std::optional<WorldPointer>> seen;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    if (store) store(ui.context());
    seen.push_back(world_pointer(ui.context()));
  }};
};

TEST(WorldPointerHandoff, ARecordStoredInFrame10IsReadInFrames10And11Only) {
  HandoffRun run;
  run.store = [](const ui::UiContext& context) {
    if (ui::frame_number(context) == 10) store_world_pointer(aiming_pointer(), context);
  };
  run.harness.frames(12);
  ASSERT_EQ(run.seen.size(), 12U);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_FALSE(run.seen[i].has_value()) << "frame " << i + 1;
  WorldPointer expected = aiming_pointer();
  expected.frame = 10;
  EXPECT_EQ(run.seen[9], expected);
  EXPECT_EQ(run.seen[10], expected);
  EXPECT_FALSE(run.seen[11].has_value());
}

// The input dispatch runs before the UI frame begins, while the context still counts the frame
// that drew the record; it reads it then and once more in the next frame's input.
TEST(WorldPointerHandoff, TheInputBeforeTheNextFrameReadsTheRecordItsFrameDrew) {
  HandoffRun run;
  run.store = [](const ui::UiContext& context) { store_world_pointer(aiming_pointer(), context); };
  run.harness.frames(3);
  const std::optional<WorldPointer> read = world_pointer(run.harness.context());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->frame, 3U);
  EXPECT_EQ(read->aim_step, -3);
  EXPECT_EQ(read->walk, -1);
}

TEST(WorldPointerHandoff, ALaterStoreReplacesTheRecordAndSetsItsFrame) {
  HandoffRun run;
  run.store = [](const ui::UiContext& context) {
    WorldPointer pointer;
    pointer.aim_step = static_cast<std::int32_t>(ui::frame_number(context));
    // The frame the caller fills in is overwritten by the store.
    pointer.frame = 999;
    store_world_pointer(pointer, context);
  };
  run.harness.frames(2);
  ASSERT_TRUE(run.seen[1].has_value());
  EXPECT_EQ(run.seen[1]->aim_step, 2);
  EXPECT_EQ(run.seen[1]->frame, 2U);
  EXPECT_EQ(run.seen[1]->kind, WorldPointer::kPointing);
}

TEST(WorldPointerHandoff, NothingStoredGivesNone) {
  const ui_testkit::UiHarness harness{[](ui::Ui&) {}};
  EXPECT_FALSE(world_pointer(harness.context()).has_value());
}

// A packed sprite of one 4 x 2 frame, as the replay artwork's files hold them.
std::vector<std::uint8_t> replay_sprite() {
  const std::vector<testkit::SprFrameImage> frames = {{0, 0, 4, 2, std::vector<std::uint8_t>(8, 1)}};
  return testkit::write_spr(testkit::packed_spr_spec(formats::SprProfile::Packed80, 8, 8, 0, frames, 1));
}

// The HUD's record of an archive holding the named files of the replay artwork and nothing else.
std::shared_ptr<const match_ui_resources::MatchUiResources> artwork_of(
    const std::vector<std::string_view>& files) {
  testkit::DirWriter writer;
  for (const std::string_view file : files) writer.add(file, replay_sprite());
  const std::vector<std::uint8_t> bytes = writer.bytes();
  const auto archive = formats::parse_dir_archive(bytes);
  if (!archive) throw std::runtime_error(archive.error().message());
  return match_ui_resources::load_match_ui_resources(*archive);
}

std::vector<std::string_view> all_replay_files() {
  std::vector<std::string_view> files(match_ui_resources::kReplayBorderFiles.begin(),
                                      match_ui_resources::kReplayBorderFiles.end());
  files.push_back(match_ui_resources::kReplayAnimationFile);
  return files;
}

// The replay frame node as the harness's tree holds it.
struct ReplayFrameRun {
  std::uint32_t shown = 1;
  ui::Rect frame{{40.0F, 30.0F}, {600.0F, 450.0F}};
  std::shared_ptr<const match_ui_resources::MatchUiResources> artwork = artwork_of(all_replay_files());
  ui::TreeUpdate tree{};
  ui::WidgetId region{};

  void draw() {
    ui_testkit::UiHarness harness([this](ui::Ui& ui) {
      region = ui.id();
      describe_replay_frame(shown, ui, frame, *artwork);
    });
    (void)harness.frame();
    tree = harness.tree();
  }
  [[nodiscard]] const ui::AccessNode* node() const {
    const ui::WidgetId id = ui::widget_id_with_key(region, kReplayFrameKey);
    for (const auto& [node_id, node] : tree.nodes) {
      if (node_id == id) return &node;
    }
    return nullptr;
  }
};

TEST(ReplayFrameNode, WithAllReplayArtworkTheFrameIsDescribedAsTheTvFrame) {
  ReplayFrameRun run;
  ASSERT_TRUE(run.artwork->replay_animation.has_value())
      << run.artwork->replay_animation_failure.value_or("");
  run.draw();
  const ui::AccessNode* node = run.node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, ui::Role::Label);
  EXPECT_EQ(ui_testkit::node_name(*node), "Action replay frame");
  EXPECT_EQ(node->description, "TV frame and animated replay indicator.");
  ASSERT_TRUE(node->bounds.has_value());
  EXPECT_EQ((*node->bounds)[0], 40.0);
  EXPECT_EQ((*node->bounds)[3], 450.0);
}

TEST(ReplayFrameNode, EachMissingPieceOfTheRecordIsNamedInBorderThenAnimationOrder) {
  ReplayFrameRun run;
  run.artwork =
      artwork_of({match_ui_resources::kReplayBorderFiles[0], match_ui_resources::kReplayBorderFiles[2],
                  match_ui_resources::kReplayBorderFiles[3]});
  run.draw();
  const ui::AccessNode* node = run.node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description,
            "TV frame and animated replay indicator. data\\spr\\tvbottom.spr: missing original replay border "
            "data\\spr\\tvhigh.spr: missing original replay border data\\spr\\replay.spr: missing original "
            "animated replay artwork");

  // An archive without any of the replay artwork names all six pieces.
  run.artwork = artwork_of({});
  run.draw();
  node = run.node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description,
            "TV frame and animated replay indicator. data\\spr\\tvtop.spr: missing original replay border "
            "data\\spr\\tvbottom.spr: missing original replay border data\\spr\\tvleft.spr: missing original "
            "replay border data\\spr\\tvright.spr: missing original replay border data\\spr\\tvhigh.spr: "
            "missing original replay border data\\spr\\replay.spr: missing original animated replay artwork");
}

TEST(ReplayFrameNode, AHiddenFrameOrAnEmptyRectangleRegistersNoNode) {
  struct Case {
    std::uint32_t shown;
    ui::Rect frame;
  };
  for (const Case c :
       {Case{0, {{40.0F, 30.0F}, {600.0F, 450.0F}}}, Case{1, {{40.0F, 30.0F}, {40.0F, 450.0F}}},
        Case{1, {{40.0F, 30.0F}, {600.0F, 30.0F}}}, Case{7, {{600.0F, 30.0F}, {40.0F, 450.0F}}}}) {
    SCOPED_TRACE(testing::Message() << "shown " << c.shown << " right " << c.frame.max.x);
    ReplayFrameRun run;
    run.shown = c.shown;
    run.frame = c.frame;
    run.draw();
    EXPECT_EQ(run.node(), nullptr);
    for (const auto& [id, node] : run.tree.nodes)
      EXPECT_NE(ui_testkit::node_name(node), "Action replay frame");
  }
}

}  // namespace
}  // namespace zk::match_ui
