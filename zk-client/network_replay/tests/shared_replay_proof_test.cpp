// The proof of a shared replay against real preparation: a match played on one prepared runtime and
// written as a shared replay file is proven by a second match prepared independently from a second
// copy of the same game folder; one changed byte of the game data, a changed input, a different
// identity and setup paths that would leave their folder each fail with their own sentence.
#include "zk/network_replay/shared_replay_proof.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shared_replay_fixture.h"
#include "zk/replay/shared_replay.h"

namespace zk::network_replay {
namespace {

using replay::SharedReplay;
using replay::SharedReplayErrorKind;
using test::FixtureSetupSource;

using test::kProofTicks;
using test::played;

// The played match through the file's writer and reader, as another computer would receive it.
SharedReplay through_file(const SharedReplay& shared, const FixtureSetupSource& source) {
  const replay::SetupMessageCheck check = setup_message_check(source);
  const std::vector<std::uint8_t> bytes =
      replay::encode_shared_replay(shared.setup_bytes, shared.replay, shared.result_tick,
                                   shared.result_digest, check)
          .value();
  return replay::decode_shared_replay(bytes, check).value();
}

std::string proof_text(const SharedReplay& shared, const SharedReplayGameData& data) {
  const FixtureSetupSource source;
  std::optional<ReproductionOutcome> proved = reproduce_shared_replay(shared, source, data);
  if (!proved) return "cancelled";
  return *proved ? fmt::format("ok {} {}", (*proved)->ticks, (*proved)->inputs) : proved->error().text();
}

TEST(SharedReplayProof, ASecondPreparedMatchReproducesTheRecordedResult) {
  const test::PlayedShare& share = played();
  ASSERT_GT(share.admitted, 3u) << "the script reached the match";
  const FixtureSetupSource source;
  const SharedReplay received = through_file(share.shared, source);
  const preparation::test::PreparationFolder other;
  std::atomic<std::uint64_t> progress{0};
  std::optional<ReproductionOutcome> proved =
      reproduce_shared_replay(received, source, test::game_data_of(other), &progress);
  ASSERT_TRUE(proved.has_value());
  ASSERT_TRUE(proved->has_value()) << proved->error().text();
  EXPECT_EQ(**proved, (ReproducedReplay{kProofTicks, share.admitted}));
  EXPECT_EQ(progress.load(), kProofTicks);
}

TEST(SharedReplayProof, OneChangedByteOfTheGameDataFailsTheProof) {
  preparation::test::PreparationFolder changed;
  const std::filesystem::path landscape =
      std::filesystem::path(changed.folder.root()) / testkit::kMatchLandscape;
  std::vector<char> bytes;
  {
    std::ifstream in(landscape, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 64u);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
  {
    std::ofstream out(landscape, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  changed.open();
  // The landscape's digest is part of the match's identity: the match the changed landscape builds
  // is refused before a tick is played.
  EXPECT_EQ(proof_text(played().shared, test::game_data_of(changed)),
            "this replay was recorded with different rules or match settings");
}

TEST(SharedReplayProof, WhatDoesNotReproduceFailsAtItsTick) {
  const test::PlayedShare& share = played();
  const preparation::test::PreparationFolder folder;
  const SharedReplayGameData data = test::game_data_of(folder);
  SharedReplay digest = share.shared;
  digest.result_digest[0] ^= 1;
  EXPECT_EQ(
      proof_text(digest, data),
      fmt::format("this replay does not reproduce its recorded result (it differs at tick {})", kProofTicks));
  // An input moved to the result tick is left over when the recorded ticks have run.
  SharedReplay left = share.shared;
  left.replay.commands.back().tick = kProofTicks;
  EXPECT_EQ(
      proof_text(left, data),
      fmt::format("this replay does not reproduce its recorded result (it differs at tick {})", kProofTicks));
  // An input recorded for a tick the match has passed when it comes up is never applied, and is
  // left over at the end: here the last one, behind the one before it.
  SharedReplay passed = share.shared;
  std::vector<replay::ReplayCommand>& commands = passed.replay.commands;
  ASSERT_GT(commands[commands.size() - 2].tick, 0u);
  commands.back().tick = commands[commands.size() - 2].tick - 1;
  EXPECT_EQ(
      proof_text(passed, data),
      fmt::format("this replay does not reproduce its recorded result (it differs at tick {})", kProofTicks));
  // Fewer ticks than were played: the state there is not the recorded one.
  SharedReplay shorter = share.shared;
  shorter.result_tick = kProofTicks - 1;
  EXPECT_EQ(proof_text(shorter, data), fmt::format("this replay does not reproduce its recorded result (it "
                                                   "differs at tick {})",
                                                   kProofTicks - 1));
  SharedReplay other = share.shared;
  other.header.seed ^= 1;
  EXPECT_EQ(proof_text(other, data), "this replay was recorded with different rules or match settings");
  // The match cannot be built: the setup's landscape is not in this game data.
  SharedReplay missing = share.shared;
  missing.setup_bytes =
      test::setup_record({{SetupFile::Root::kGameData, "Data/Land/Missing.lnd"},
                          {SetupFile::Root::kGameData, std::string(testkit::kMatchSpriteArchive)}});
  EXPECT_TRUE(
      proof_text(missing, data).starts_with("this replay needs game data that differs or is missing here: "));
  SharedReplay malformed = share.shared;
  malformed.setup_bytes = {'x'};
  EXPECT_EQ(proof_text(malformed, data),
            "this is not a valid shared replay (The host sent a malformed Setup.)");
}

TEST(SharedReplayProof, AReplayWithoutCommandsReproducesTheUntouchedMatch) {
  const preparation::test::PreparationFolder folder;
  const FixtureSetupSource source;
  // The script's first command comes ten ticks into the first turn.
  const test::PlayedShare quiet = test::play_shared_match(source, test::game_data_of(folder), 5);
  ASSERT_EQ(quiet.admitted, 0u);
  const preparation::test::PreparationFolder other;
  EXPECT_EQ(proof_text(through_file(quiet.shared, source), test::game_data_of(other)), "ok 5 0");
}

TEST(SharedReplayProof, ACancelledProofAnswersNothing) {
  const preparation::test::PreparationFolder folder;
  const FixtureSetupSource source;
  const std::atomic<bool> cancel{true};
  EXPECT_FALSE(reproduce_shared_replay(played().shared, source, test::game_data_of(folder), nullptr, &cancel)
                   .has_value());
}

TEST(SetupFiles, PathsMustStayInsideTheGameDataAndTheLibraries) {
  testkit::GameFolder folder;
  folder.add_file("library/teams.wgt", "teams");
  folder.add_file("outside/secret.wgt", "secret");
  folder.add_link("library/escape", folder.root() + "/outside");
  const SharedReplayGameData data{folder.root() + "/game", nullptr, {folder.root() + "/library"}};
  const auto check = [&](SetupFile::Root root, std::string path) {
    std::expected<void, std::string> checked = check_setup_file(SetupFile{root, path}, data);
    return checked ? std::string("ok") : checked.error();
  };
  using Root = SetupFile::Root;
  EXPECT_EQ(check(Root::kGameData, "Data/Land/Fixture.lnd"), "ok");
  EXPECT_EQ(check(Root::kLibrary, "teams.wgt"), "ok");
  struct Case {
    Root root;
    std::string path;
  };
  const std::vector<Case> refused = {
      {Root::kGameData, "../outside/secret.wgt"},
      {Root::kGameData, "/etc/passwd"},
      {Root::kGameData, "Data\\..\\..\\secret"},
      {Root::kGameData, "C:/Windows/win.ini"},
      {Root::kLibrary, "escape/secret.wgt"},
      {Root::kLibrary, "../outside/secret.wgt"},
      {Root::kGameData, ""},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(
        check(c.root, c.path),
        fmt::format("its setup names a file outside the game-data folder and your libraries: {}", c.path))
        << c.path;
  }
  // Without any library, a library file has nowhere to be.
  const SharedReplayGameData bare{folder.root() + "/game", nullptr, {}};
  EXPECT_FALSE(check_setup_file(SetupFile{Root::kLibrary, "teams.wgt"}, bare).has_value());
}

TEST(SetupFiles, AProofRefusesAnOutsidePathBeforeBuildingAnything) {
  const FixtureSetupSource source;
  SharedReplay shared;
  shared.setup_bytes =
      test::setup_record({{SetupFile::Root::kGameData, "../../home/user/.ssh/id_rsa"},
                          {SetupFile::Root::kGameData, std::string(testkit::kMatchSpriteArchive)}});
  const SharedReplayGameData data{"/nonexistent-game-data", nullptr, {}};
  EXPECT_EQ(proof_text(shared, data),
            "this is not a valid shared replay (its setup names a file outside the game-data folder and your "
            "libraries: ../../home/user/.ssh/id_rsa)");
}

}  // namespace
}  // namespace zk::network_replay
