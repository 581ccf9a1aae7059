// The desktop's shared replay actions: file names from labels, saving through the record writer, every
// refusal of loading with its status sentence (and nothing written anywhere), and the background
// proof of a saved replay with its progress, its answer and its cancellation.
#include "zk/network_replay/shared_replay_desktop.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shared_replay_fixture.h"
#include "zk/settings_file/temporary_sibling.h"

namespace zk::network_replay {
namespace {

namespace fs = std::filesystem;
using test::FixtureSetupSource;

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& path, std::span<const std::uint8_t> bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every entry below `root`, to show that a refusal wrote nothing.
std::vector<std::string> entries(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A small shared replay for the file tests: its match is never built.
replay::SharedReplay small_share() {
  replay::SharedReplay shared;
  shared.setup_bytes = test::fixture_setup();
  shared.header.profile = 2;
  shared.header.seed = 11;
  shared.replay.header = shared.header;
  shared.replay.commands.push_back({std::nullopt, 5, 1, 0, {3, 0, {2}}});
  shared.result_tick = 9;
  shared.result_digest.fill(0xAB);
  return shared;
}

std::vector<std::uint8_t> file_bytes(const replay::SharedReplay& shared) {
  const FixtureSetupSource source;
  return replay::encode_shared_replay(shared.setup_bytes, shared.replay, shared.result_tick,
                                      shared.result_digest, setup_message_check(source))
      .value();
}

struct DesktopTest : ::testing::Test {
  testkit::GameFolder root;
  std::shared_ptr<const FixtureSetupSource> source = std::make_shared<FixtureSetupSource>();
  SharedReplayDesktop desktop;

  DesktopTest() {
    root.add_folder("game");
    root.add_folder("user");
    desktop.user_data_folder = root.root() + "/user";
    desktop.game_data = SharedReplayGameData{root.root() + "/game", nullptr, {}};
  }
  [[nodiscard]] std::string replays() const { return root.root() + "/user/replays"; }

  // Loads the typed path and waits for the background proof's answer.
  std::string load(std::string typed) {
    desktop.typed_path = std::move(typed);
    load_shared_replay(desktop, source);
    return wait();
  }
  // Polls once a frame until the background proof has answered.
  std::string wait() {
    for (int i = 0; i < 12'000 && desktop.check; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      poll_shared_replay_load(desktop);
    }
    EXPECT_FALSE(desktop.check) << "the proof answered";
    return desktop.status_line;
  }
};

TEST(SharedReplayStem, LettersAndDigitsOfTheLabel) {
  EXPECT_EQ(shared_replay_file_stem("!!! ..."), "match");
  EXPECT_EQ(shared_replay_file_stem(""), "match");
  EXPECT_EQ(shared_replay_file_stem("Game #3 vs. Ünïty"), "Game3vsnty");
  const std::string sixty(60, 'q');
  EXPECT_EQ(shared_replay_file_stem(sixty), std::string(48, 'q'));
  EXPECT_EQ(shared_replay_file_stem("../../etc/passwd"), "etcpasswd");
}

TEST_F(DesktopTest, SavesUnderTheLabelThroughAPartFileAndOverwrites) {
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line, "") << "nothing kept, nothing done";
  EXPECT_TRUE(entries(replays()).empty());

  desktop.kept = KeptSharedReplay{small_share(), "Night match #2"};
  save_shared_replay(desktop, *source);
  const fs::path saved = fs::path(replays()) / "Nightmatch2.zksr";
  EXPECT_EQ(desktop.status_line, fmt::format("Saved the shared replay to {}.", saved.string()));
  EXPECT_EQ(read_all(saved), file_bytes(small_share()));
  // The part file that an earlier version's interrupted save left goes, and the second save
  // overwrites the first.
  write_all(fs::path(replays()) / "Nightmatch2.zksr.part", std::vector<std::uint8_t>{1, 2, 3});
  desktop.kept->shared.result_digest.fill(0xCD);
  save_shared_replay(desktop, *source);
  EXPECT_EQ(read_all(saved), file_bytes(desktop.kept->shared));
  EXPECT_EQ(entries(replays()), std::vector<std::string>{saved.string()});
  EXPECT_TRUE(desktop.kept.has_value()) << "saving does not consume the kept replay";
}

TEST_F(DesktopTest, SaveRefusalsLeaveNothingBehind) {
  desktop.kept = KeptSharedReplay{small_share(), "x"};
  desktop.user_data_folder = std::unexpected(std::string("The user data folder cannot be found."));
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line, "The user data folder cannot be found.");
  // The replay folder setting inside the game-data folder.
  desktop.replay_folder = root.root() + "/game/replays";
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line, kOutsideGameDataText);
  desktop.replay_folder = root.root() + "/game/../game";
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line, kOutsideGameDataText);
  // A folder below a file cannot be made.
  root.add_file("user/plain", "x");
  desktop.replay_folder = root.root() + "/user/plain/replays";
  save_shared_replay(desktop, *source);
  EXPECT_TRUE(desktop.status_line.starts_with(fmt::format("Could not create {}: ", *desktop.replay_folder)))
      << desktop.status_line;
  // A folder where the file should be: the rename fails and the part file goes.
  root.add_folder("user/replays/x.zksr");
  desktop.replay_folder = replays();
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line,
            fmt::format("Could not save the shared replay: {}", kSaveDestinationRefusedText));
  EXPECT_FALSE(fs::exists(replays() + "/x.zksr.part"));
  EXPECT_EQ(entries(replays()), std::vector<std::string>{replays() + "/x.zksr"});
  // A replay the decoder would refuse is not written.
  desktop.kept->shared.result_tick = 1'000'001;
  desktop.kept->label = "y";
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line, "this replay is too large to load");
  EXPECT_FALSE(fs::exists(replays() + "/y.zksr"));
  EXPECT_TRUE(entries(root.root() + "/game").empty());
}

// The saved file holds exactly the encoder's bytes, as the earlier writer laid them out (nothing
// before or after them), and a save that cannot finish leaves the replay saved before it whole.
TEST_F(DesktopTest, TheSavedFileKeepsItsBytesAndAFailedSaveKeepsTheOldFile) {
  desktop.kept = KeptSharedReplay{small_share(), "keep"};
  save_shared_replay(desktop, *source);
  const fs::path saved = fs::path(replays()) / "keep.zksr";
  const std::vector<std::uint8_t> first = read_all(saved);
  EXPECT_EQ(first, file_bytes(small_share()));
  ASSERT_GE(first.size(), 4U);

  // Every temporary name beside the file is held by another save: this save fails and the replay
  // saved before stays whole, with no temporary of this save left behind.
  std::vector<settings_file::TemporarySibling> held;
  for (std::uint32_t slot = 0; slot < settings_file::kTemporarySlots; ++slot)
    held.push_back(settings_file::TemporarySibling::create(saved.string()).value());
  desktop.kept->shared.result_digest.fill(0xCD);
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line, fmt::format("Could not save the shared replay: {}", kSaveNoSlotText));
  EXPECT_EQ(read_all(saved), first);
  held.clear();
  EXPECT_EQ(entries(replays()), std::vector<std::string>{saved.string()});
  // Once the names are free again the save goes through.
  save_shared_replay(desktop, *source);
  EXPECT_EQ(read_all(saved), file_bytes(desktop.kept->shared));
}

// A link at the replay's name is neither written through nor replaced: the save is refused and the
// linked file keeps its bytes.
TEST_F(DesktopTest, ALinkAtTheReplaysNameIsRefused) {
  const fs::path outside = fs::path(root.root()) / "user" / "outside.bin";
  write_all(outside, std::vector<std::uint8_t>{7, 7, 7});
  fs::create_directories(replays());
  const fs::path link = fs::path(replays()) / "linked.zksr";
  fs::create_symlink(outside, link);
  desktop.kept = KeptSharedReplay{small_share(), "linked"};
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line,
            fmt::format("Could not save the shared replay: {}", kSaveDestinationRefusedText));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_all(outside), (std::vector<std::uint8_t>{7, 7, 7}));
  EXPECT_EQ(entries(replays()), std::vector<std::string>{link.string()});
  // A dangling link is refused alike, and nothing is created where it points.
  fs::remove(outside);
  save_shared_replay(desktop, *source);
  EXPECT_EQ(desktop.status_line,
            fmt::format("Could not save the shared replay: {}", kSaveDestinationRefusedText));
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(DesktopTest, LoadRefusalsAreSentencesAndWriteNothing) {
  const std::vector<std::string> before = entries(root.root());
  const std::string path = root.root() + "/user/in.zksr";
  const std::vector<std::uint8_t> good = file_bytes(small_share());
  const auto load_bytes = [&](std::vector<std::uint8_t> bytes) {
    write_all(path, bytes);
    std::string status = load(path);
    fs::remove(path);
    return status;
  };
  std::vector<std::uint8_t> version = good;
  version[4] = 2;
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  // The container written by hand around a replay that holds a snapshot.
  replay::Replay with_snapshot = small_share().replay;
  with_snapshot.snapshots.push_back({9, {1}});
  const std::vector<std::uint8_t> inner =
      replay::write_replay(with_snapshot, replay::kReplayCeilings).value();
  std::vector<std::uint8_t> snapshot(
      good.begin(), good.begin() + 92 + static_cast<std::ptrdiff_t>(test::fixture_setup().size()));
  for (int i = 0; i < 4; ++i) snapshot.push_back(static_cast<std::uint8_t>(inner.size() >> (8 * i)));
  snapshot.insert(snapshot.end(), inner.begin(), inner.end());
  snapshot.insert(snapshot.end(), good.end() - 40, good.end());

  EXPECT_EQ(load_bytes(version), "This replay was saved by an incompatible version (2).");
  EXPECT_EQ(load_bytes(trailing), "This is not a valid shared replay (trailing data).");
  EXPECT_EQ(load_bytes(snapshot),
            "This is not a valid shared replay (a shared replay carries no state snapshots).");
  // Exactly the limit is read (and found to be no replay); one byte more is refused unread.
  EXPECT_EQ(load_bytes(std::vector<std::uint8_t>(replay::kSharedReplayLimit, 0)),
            "This is not a valid shared replay (missing ZKSR header).");
  EXPECT_EQ(load_bytes(std::vector<std::uint8_t>(replay::kSharedReplayLimit + 1, 0)), kTooLargeText);
  EXPECT_EQ(load("   "), kTypePathText);
  EXPECT_EQ(load(root.root() + "/user/none.zksr"),
            fmt::format("Could not open {}/user/none.zksr: No such file or directory", root.root()));
  EXPECT_EQ(load(root.root() + "/user"), fmt::format("Could not read {}/user: Is a directory", root.root()));
  desktop.game_data.reset();
  EXPECT_EQ(load("anything.zksr"), kChooseGameDataText);
  EXPECT_EQ(entries(root.root()), before);
}

TEST_F(DesktopTest, ASavedReplayIsProvenInTheBackground) {
  const test::PlayedShare& share = test::played();
  const preparation::test::PreparationFolder data;
  desktop.game_data = test::game_data_of(data);
  desktop.kept = KeptSharedReplay{share.shared, "proof"};
  save_shared_replay(desktop, *source);
  const std::string saved = replays() + "/proof.zksr";
  ASSERT_EQ(desktop.status_line, fmt::format("Saved the shared replay to {}.", saved));

  desktop.typed_path = "  " + saved + "\n";
  load_shared_replay(desktop, source);
  EXPECT_EQ(desktop.status_line, kCheckingText);
  const std::optional<SharedReplayCheckProgress> progress = shared_replay_load_progress(desktop);
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->total, test::kProofTicks);
  // A second load waits for the first.
  load_shared_replay(desktop, source);
  EXPECT_EQ(desktop.status_line, kStillCheckingText);
  EXPECT_EQ(wait(), fmt::format("The shared replay reproduces its recorded result: {} ticks, {} commands.",
                                test::kProofTicks, share.admitted));
  EXPECT_FALSE(shared_replay_load_progress(desktop).has_value());

  // A file whose recorded result is not the match's.
  replay::SharedReplay tampered = share.shared;
  tampered.result_digest[5] ^= 1;
  write_all(replays() + "/tampered.zksr", file_bytes(tampered));
  EXPECT_EQ(load(replays() + "/tampered.zksr"),
            fmt::format("This replay does not reproduce its recorded result (it differs at tick {}).",
                        test::kProofTicks));
}

TEST_F(DesktopTest, ACancelledProofEndsAtOnce) {
  const preparation::test::PreparationFolder data;
  desktop.game_data = test::game_data_of(data);
  write_all(replays() + "/proof.zksr", file_bytes(test::played().shared));
  desktop.typed_path = replays() + "/proof.zksr";
  load_shared_replay(desktop, source);
  ASSERT_TRUE(desktop.check);
  cancel_shared_replay_load(desktop);
  EXPECT_EQ(desktop.status_line, kCheckCancelledText);
  EXPECT_FALSE(desktop.check);
  EXPECT_FALSE(shared_replay_load_progress(desktop).has_value());
  // The worker ends by itself; its answer, if any, is not shown.
  for (int i = 0; i < 12'000 && shared_replay_check_finishing(desktop); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    poll_shared_replay_load(desktop);
  }
  EXPECT_FALSE(shared_replay_check_finishing(desktop));
  EXPECT_EQ(desktop.status_line, kCheckCancelledText);
  cancel_shared_replay_load(desktop);
  EXPECT_EQ(desktop.status_line, kCheckCancelledText);
}

}  // namespace
}  // namespace zk::network_replay
