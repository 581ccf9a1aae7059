// The Setup of a shared replay read as the network session writes it: the files it names, and a
// network match's own shared replay proven on this computer from its Setup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_match_fixture.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/network_match/setup_replay_source.h"
#include "zk/network_session/session_operations.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match {
namespace {

using network_replay::SetupFile;
using platform::Duration;

TEST(SetupMessageReplaySource, ItNamesTheLandscapeAndTheSpriteArchiveAsGameDataFiles) {
  test::FixtureGame game;
  const SetupMessageReplaySource source(game.services());
  const auto bytes = network_lobby::encode_setup_message(game.setup);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  const auto files = source.decode_setup(*bytes);
  ASSERT_TRUE(files.has_value()) << files.error();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].root, SetupFile::Root::kGameData);
  EXPECT_EQ((*files)[0].path, game.setup.landscape_path);
  EXPECT_EQ((*files)[1].root, SetupFile::Root::kGameData);
  EXPECT_EQ((*files)[1].path, game.setup.sprite_archive_path);

  // A terrain the host made stands for the landscape: only the sprite archive is a file.
  network_lobby::NetworkSetup shared = game.setup;
  shared.landscape_path = std::string(terrain::kSelectedUserTerrain);
  network_lobby::TerrainRecord record;
  record.shape_seed = 0x0003E240;
  record.request_word_1 = 91;
  record.percentage_1 = 50;
  record.percentage_2 = 40;
  record.percentage_3 = 20;
  record.theme_name = "Forest";
  record.water_name = "Blue";
  shared.terrain_record = record;
  const auto shared_bytes = network_lobby::encode_setup_message(shared);
  ASSERT_TRUE(shared_bytes.has_value()) << shared_bytes.error();
  const auto shared_files = source.decode_setup(*shared_bytes);
  ASSERT_TRUE(shared_files.has_value()) << shared_files.error();
  ASSERT_EQ(shared_files->size(), 1u);
  EXPECT_EQ((*shared_files)[0].path, game.setup.sprite_archive_path);

  // What is not a Setup gets the decoder's own sentence, from both operations.
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
  const auto refused = source.decode_setup(junk);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), network_lobby::decode_setup_message(junk).error());
  const auto unbuilt = source.build_match(junk, network_replay::SharedReplayGameData{});
  ASSERT_FALSE(unbuilt.has_value());
  EXPECT_EQ(unbuilt.error(), refused.error());
}

TEST(SetupMessageReplaySource, ANetworkMatchsSharedReplayIsProvenFromItsSetup) {
  auto opened = test::NetworkMatchRig::open_at_first_turn(0, true);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  test::NetworkMatchRig& rig = **opened;
  const std::unique_ptr<NetworkMatchRuntime> host = rig.take_runtime(0);
  const std::unique_ptr<NetworkMatchRuntime> member = rig.take_runtime(1);
  NetworkMatchRuntime& mover = rig.turn_machine() == 0 ? *host : *member;
  runtime::RepaintDeadline deadline;
  // The machine in turn walks its tumbet a while; every machine applies the same inputs.
  ASSERT_TRUE(mover.submit_control_input(runtime::ControlInput{0, 0, 0, 0, 6}).has_value());
  for (int i = 0; i < 40; ++i) {
    rig.rig().clock().advance(Duration::from_millis(20));
    host->advance(deadline);
    member->advance(deadline);
  }
  ASSERT_TRUE(mover.submit_control_input(runtime::ControlInput{0, 0, 0, 1, 6}).has_value());
  for (int i = 0; i < 40; ++i) {
    rig.rig().clock().advance(Duration::from_millis(20));
    host->advance(deadline);
    member->advance(deadline);
  }
  ASSERT_EQ(host->status_line(), "");
  ASSERT_EQ(member->status_line(), "");

  // The host's match is over for this test: the session ends and the replay is kept.
  network_session::queue_session_event(host->session(), network_session::session_event::SessionEnded{3});
  host->advance(deadline);
  EXPECT_EQ(host->status_line(), "");
  std::optional<network_replay::KeptSharedReplay> kept = take_shared_replay(*host->cells());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->label, shared_replay_name(rig.rig().configuration().session));
  EXPECT_GE(kept->shared.replay.commands.size(), 2u);

  const SetupMessageReplaySource source(rig.game().services());
  const network_replay::SharedReplayGameData data{
      rig.game().folder.folder.root(), rig.game().folder.store, {}};
  const auto proven = network_replay::reproduce_shared_replay(kept->shared, source, data);
  ASSERT_TRUE(proven.has_value());
  ASSERT_TRUE(proven->has_value()) << proven->error().text();
  EXPECT_EQ((*proven)->ticks, kept->shared.result_tick);
  EXPECT_EQ((*proven)->inputs, kept->shared.replay.commands.size());
}

}  // namespace
}  // namespace zk::network_match
