#include "zk/action_replay/replay_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/core.h>
#include <filesystem>

#include "zk/testkit/game_folder.h"

namespace zk::action_replay {
namespace {

std::string stem_error(std::string_view stem) {
  auto valid = validate_replay_stem(stem);
  return valid ? std::string("ok") : valid.error();
}

std::string name_error(std::string_view name) {
  auto valid = validate_replay_file_name(name);
  return valid ? std::string("ok") : valid.error();
}

TEST(ReplayStorage, StemsAndFileNames) {
  EXPECT_EQ(stem_error("com3"), "Replay file name uses a reserved system name.");
  EXPECT_EQ(stem_error("CoM3"), "Replay file name uses a reserved system name.");
  EXPECT_EQ(stem_error("com10"), "ok");
  EXPECT_EQ(stem_error(std::string(64, 'a')), "ok");
  EXPECT_EQ(stem_error(std::string(65, 'a')), "Replay file name exceeds 64 characters.");
  EXPECT_EQ(stem_error(""), "Replay file name cannot be empty.");
  EXPECT_EQ(stem_error("a.b"), "Replay file name must use only ASCII letters, digits, '-' or '_'.");
  EXPECT_EQ(name_error("match.ZKREPLAY"), "Replay file name must end with .zkreplay.");
  EXPECT_EQ(name_error("../x.zkreplay"), "Replay file name must not contain path separators or traversal.");
  EXPECT_EQ(name_error("/abs.zkreplay"), "Replay file name must not contain path separators or traversal.");
  EXPECT_EQ(name_error(".."), "Replay file name must not contain path separators or traversal.");
  EXPECT_EQ(name_error(""), "Replay file name is empty or exceeds the maximum length.");
  EXPECT_EQ(name_error("ok_1.zkreplay"), "ok");
  EXPECT_EQ(saved_replay_stem(1'700'000, 42, 10'007), "replay-0000001700000-s42-0007");
}

TEST(ReplayStorage, SavesThroughATemporaryFileAndLoadsBack) {
  testkit::GameFolder folder;
  const std::string replays = folder.root() + "/user/replays";
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  // The first temporary name is held by a live writer and the second is a leftover of a killed
  // one: the save takes the third and leaves both as they were.
  folder.add_file("user/replays/.match.zkreplay.tmp.0", "busy");
  folder.add_file("user/replays/.match.zkreplay.tmp.1", "left over");
  const int held = ::open((replays + "/.match.zkreplay.tmp.0").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  auto path = save_replay_file(replays, "match", bytes);
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(*path, replays + "/match.zkreplay");
  EXPECT_TRUE(std::filesystem::exists(replays + "/.match.zkreplay.tmp.1"));
  EXPECT_TRUE(std::filesystem::exists(replays + "/.match.zkreplay.tmp.0"));
  EXPECT_FALSE(std::filesystem::exists(replays + "/.match.zkreplay.tmp.2"));
  EXPECT_EQ(load_replay_file(replays, "match.zkreplay").value(), bytes);
  ::close(held);
  EXPECT_EQ(save_replay_file(replays, "match", {}).error(), "Cannot save an empty replay file.");
  EXPECT_EQ(load_replay_file(replays, "other.zkreplay").error(), "Replay file other.zkreplay was not found.");
  EXPECT_EQ(load_replay_file(replays + "/none", "other.zkreplay").error(),
            "Replay directory does not exist.");
  EXPECT_EQ(check_replay_folder(folder.root() + "/user/../user", false).error(),
            "Replay directory path must not contain parent traversal.");
}

TEST(ReplayStorage, ThirtyTwoExistingTemporaryNamesLeaveNoFreeSlot) {
  testkit::GameFolder folder;
  const std::string replays = folder.root() + "/replays";
  const std::vector<std::uint8_t> bytes = {4, 5};
  // Slots 0 to 31 all exist but the last, none of them held: the save takes slot 31.
  for (int n = 0; n < 31; ++n) folder.add_file(fmt::format("replays/.full.zkreplay.tmp.{}", n), "x");
  ASSERT_TRUE(save_replay_file(replays, "full", bytes).has_value());
  EXPECT_FALSE(std::filesystem::exists(replays + "/.full.zkreplay.tmp.31"));
  // With slot 31 taken too, every name exists and the save is refused; nothing is removed.
  folder.add_file("replays/.full.zkreplay.tmp.31", "x");
  EXPECT_EQ(save_replay_file(replays, "full", std::vector<std::uint8_t>{6}).error(),
            "Replay storage has no free temporary slot; retry shortly.");
  for (int n = 0; n < 32; ++n)
    EXPECT_TRUE(std::filesystem::exists(fmt::format("{}/.full.zkreplay.tmp.{}", replays, n))) << n;
  EXPECT_EQ(load_replay_file(replays, "full.zkreplay").value(), bytes);
}

TEST(ReplayStorage, RefusesLinksOutOfTheFolder) {
  testkit::GameFolder folder;
  folder.add_file("elsewhere/secret.zkreplay", "secret");
  folder.add_folder("replays");
  folder.add_link("replays/link.zkreplay", folder.root() + "/elsewhere/secret.zkreplay");
  const std::string replays = folder.root() + "/replays";
  EXPECT_EQ(load_replay_file(replays, "link.zkreplay").error(),
            "Replay storage refuses symlinks and non-regular files.");
  // Saving over a link leaves the link and its target as they were.
  const std::vector<std::uint8_t> bytes = {9};
  EXPECT_EQ(save_replay_file(replays, "link", bytes).error(),
            "Replay storage refuses symlinks and non-regular files.");
  EXPECT_TRUE(list_saved_replays(replays).value().empty());
  folder.add_link("linked", folder.root() + "/elsewhere");
  EXPECT_EQ(check_replay_folder(folder.root() + "/linked", false).error(),
            "Replay storage refuses symlinks and non-directory paths.");
}

TEST(ReplayStorage, ListsTheNewestFirstAmongEveryEntry) {
  testkit::GameFolder folder;
  // 300 replays written oldest first in name order, then the newest under a name that sorts first:
  // the listing keeps the 256 newest whatever order the folder lists them in.
  for (int i = 0; i < 300; ++i) {
    const std::string name = fmt::format("replays/r{:03}.zkreplay", i);
    folder.add_file(name, "x").set_modified(name, 1'000 + i);
  }
  folder.add_file("replays/a.zkreplay", "x").set_modified("replays/a.zkreplay", 5'000);
  folder.add_file("replays/notes.txt", "x");
  auto names = list_saved_replays(folder.root() + "/replays");
  ASSERT_TRUE(names.has_value()) << names.error();
  ASSERT_EQ(names->size(), 256u);
  EXPECT_EQ(names->front(), "a.zkreplay");
  EXPECT_EQ((*names)[1], "r299.zkreplay");
  EXPECT_EQ(names->back(), "r045.zkreplay");
}

TEST(ReplayStorage, OneSizeLimitForSavingAndLoading) {
  testkit::GameFolder folder;
  const std::string replays = folder.root() + "/replays";
  // Files above the old 4 MiB bound are the writer's ordinary output and must round trip.
  const std::vector<std::uint8_t> big(4'194'305, 7);
  ASSERT_TRUE(save_replay_file(replays, "big", big).has_value());
  EXPECT_EQ(load_replay_file(replays, "big.zkreplay").value().size(), big.size());
  EXPECT_EQ(kReplayFileLimit, 536'870'912u);
}

}  // namespace
}  // namespace zk::action_replay
