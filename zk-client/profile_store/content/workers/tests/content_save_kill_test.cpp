// A killed save never tears the team library: a child process saves "teams-v1.zklib" through the
// save worker in a loop, two contents in turn, and is killed with SIGKILL at seeded random moments.
// After every kill the file holds exactly one of the two contents, and the next save succeeds and
// leaves no temporary behind, so no slot is ever lost to a killed save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "save_kill_rig.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/testkit/game_folder.h"

namespace zk::profile_content_workers {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSeed = 0x7EA5'0001;

// Two library contents of different sizes, of the version this program writes, each accepted by
// the vetting below.
std::vector<std::uint8_t> content(std::size_t size, std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(size, fill);
  const std::string_view header("ZKTEAMS\0\2\0\0\0", 12);
  std::ranges::copy(header, bytes.begin());
  return bytes;
}

[[noreturn]] void save_forever(const profile_content::ProfileContentFile& file,
                               const std::vector<std::uint8_t> (&contents)[2], const ContentVetter& vet) {
  for (std::uint64_t round = 0;; ++round) {
    const data_source::DataJobContext context;
    static_cast<void>(content_save_worker(file, contents[round % 2], vet, context));
  }
}

std::vector<std::uint8_t> stored(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ContentSaveKill, TheLibraryIsTheOldOrTheNewContentAfterEveryKill) {
  testkit::GameFolder game;
  testkit::GameFolder user;
  game.add_required_files();
  auto file =
      profile_content::profile_content_file(user.path("pelmora"), {game.root()}, "teams-v1.zklib", 42'096);
  ASSERT_TRUE(file.has_value()) << file.error();
  file->newer_version_guard = profile_content::NewerVersionGuard{{'Z', 'K', 'T', 'E', 'A', 'M', 'S', 0}, 2};
  const std::vector<std::uint8_t> contents[2] = {content(42'096, 0x11), content(476, 0x22)};
  const ContentVetter vet =
      [&contents](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
    if (std::ranges::equal(bytes, contents[0]) || std::ranges::equal(bytes, contents[1])) return {};
    return std::unexpected(std::string("The team library file is damaged."));
  };
  const auto save = [&](std::size_t which) {
    const data_source::DataJobContext context;
    return content_save_worker(*file, contents[which], vet, context);
  };
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentSaved>(save(0)));

  profile_content::test::run_save_kill_rig(
      {.kills = 200, .seed = kSeed}, [&] { save_forever(*file, contents, vet); },
      [&](int kill) {
        const std::vector<std::uint8_t> after_kill = stored(file->path());
        ASSERT_TRUE(after_kill == contents[0] || after_kill == contents[1]) << after_kill.size() << " bytes";

        const data_source::DataJobMessage next = save(static_cast<std::size_t>(kill % 2));
        ASSERT_TRUE(std::holds_alternative<data_source::UserContentSaved>(next))
            << std::get<data_source::Failed>(next).text;
        ASSERT_EQ(stored(file->path()), contents[kill % 2]);
        // The killed child's slot, if it left one, went with the next save.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file->directory))
          names.push_back(entry.path().filename());
        ASSERT_EQ(names, std::vector<std::string>{"teams-v1.zklib"});
      });
}

}  // namespace
}  // namespace zk::profile_content_workers
