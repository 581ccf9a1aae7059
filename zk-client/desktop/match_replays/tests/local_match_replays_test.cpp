// The replay source of a hotseat match over the preparation tests' fixture game folder: it prepares
// the same inputs again into a match at its first tick whose engine is the live match's, copies the
// live sprite atlas instead of decoding it when it is given one, and answers a preparation's refusal
// with its sentence.
#include "zk/match_replays/local_match_replays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "preparation_fixture.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/preparation/match_preparation.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/view_assembly/running_match.h"

namespace zk::match_replays {
namespace {

std::string engine_digest(const engine::MatchEngine& engine) {
  auto projected = replay::project_engine_state(engine, nullptr);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  if (!projected) return {};
  return base::lower_hex_digest(replay::projection_digest(projected->buffer));
}

class MatchReplaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto prepared = preparation::prepare_local_match(inputs_);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    runtime::MatchServices services;
    services.clock = &clock_;
    auto running = view_assembly::assemble_match_runtime(*std::move(prepared), services);
    ASSERT_TRUE(running.has_value()) << running.error().message();
    live_ = *std::move(running);
  }

  preparation::test::PreparationFolder folder_;
  preparation::MatchPreparationInputs inputs_ = preparation::test::hotseat_inputs(folder_);
  runtime::SteadyMonotonicClock clock_;
  std::unique_ptr<view_assembly::RunningLocalMatch> live_;
};

TEST_F(MatchReplaysTest, TheSourcePreparesTheLiveMatchAgainAtItsFirstTick) {
  const auto source = prepared_match_replay_source(inputs_);
  auto host = source->build_replay_runtime(nullptr);
  ASSERT_TRUE(host.has_value()) << host.error();
  const runtime::MatchRuntimeState& replay = (*host)->runtime().state();
  EXPECT_EQ(runtime::engine_next_tick(*replay.engine), 0U);
  EXPECT_EQ(engine_digest(*replay.engine), engine_digest(*live_->state().engine));
  // Each replay gets a match of its own.
  auto again = source->build_replay_runtime(nullptr);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_NE(&(*again)->runtime(), &(*host)->runtime());
}

TEST_F(MatchReplaysTest, TheReplayStartsFromTheLiveAtlasWithoutItsTextures) {
  const auto atlas = copy_presentation_atlas(*live_);
  ASSERT_NE(atlas, nullptr);
  auto host = prepared_match_replay_source(inputs_)->build_replay_runtime(atlas.get());
  ASSERT_TRUE(host.has_value()) << host.error();
  const auto* replay = dynamic_cast<const view_assembly::RunningLocalMatch*>(&(*host)->runtime());
  ASSERT_NE(replay, nullptr);
  const std::vector<presentation::AtlasSprite>& live = live_->view().atlas.sprites;
  const std::vector<presentation::AtlasSprite>& copied = replay->view().atlas.sprites;
  ASSERT_FALSE(live.empty());
  ASSERT_EQ(copied.size(), live.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(copied[i].sprite_id, live[i].sprite_id);
    ASSERT_EQ(copied[i].pages.size(), live[i].pages.size());
    for (std::size_t p = 0; p < live[i].pages.size(); ++p) {
      // The decoded pages are the live atlas's own, shared rather than decoded again.
      EXPECT_EQ(copied[i].pages[p].scene_atlas, live[i].pages[p].scene_atlas);
      EXPECT_FALSE(copied[i].pages[p].texture.has_value());
    }
  }
}

TEST_F(MatchReplaysTest, APreparationThatRefusesGivesItsSentence) {
  preparation::MatchPreparationInputs without_folder = inputs_;
  without_folder.store = nullptr;
  auto host = prepared_match_replay_source(without_folder)->build_replay_runtime(nullptr);
  ASSERT_FALSE(host.has_value());
  EXPECT_EQ(host.error(), preparation::kChooseFolderText);
}

}  // namespace
}  // namespace zk::match_replays
