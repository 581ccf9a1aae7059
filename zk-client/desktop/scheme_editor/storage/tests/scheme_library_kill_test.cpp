// A killed save never tears the scheme library: a child process saves "schemes-v1.zkschemes" in a
// loop through the editor's own save and delete, growing the library to six records and shrinking it
// to none again, and is killed with SIGKILL at seeded random moments. After every kill the file
// decodes to one of the lists of that cycle (the old list or the new one), and a save still succeeds.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_editor_storage {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;
constexpr std::uint32_t kSeed = 0x5C4E'0111;
constexpr int kLongestRunMicroseconds = 20'000;
constexpr std::size_t kCycle = 12;

SchemeRecord cycle_record(std::size_t index) {
  return SchemeRecord{"r" + std::to_string(index), testkit::write_playable_weapon_scheme(), true};
}

// Step j of the cycle: r0 to r(j-1) while growing, r(j-6) to r5 while shrinking.
SchemeLibrary cycle_list(std::size_t step) {
  SchemeLibrary list;
  const std::size_t first = step <= 6 ? 0 : step - 6;
  const std::size_t end = step <= 6 ? step : 6;
  for (std::size_t i = first; i < end; ++i) list.push_back(cycle_record(i));
  return list;
}

std::optional<std::size_t> cycle_step(const SchemeLibrary& list) {
  for (std::size_t step = 0; step < kCycle; ++step)
    if (cycle_list(step) == list) return step;
  return std::nullopt;
}

// The editor's desk over a slot that runs each job at once on the calling thread.
struct Editor {
  data_source::DataJobSlot slot;
  std::string status;
  SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave = false, option_choice = false, weapon_choice = false;
  SchemeStorageDesk desk;
  explicit Editor(const std::string& folder)
      : desk{slot, status, state, documents, leave, option_choice, weapon_choice, folder} {
    desk.shell_page = kLibraryEditorPage;
    desk.sub_page = kWeaponsSubPage;
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
  }
  bool finish() {
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    return message != nullptr && apply_scheme_storage_result(desk, *message);
  }
  // The saved list as the library now holds it, read through the editor's load.
  bool load() {
    start_scheme_library_load(desk);
    return finish() && state.scheme_library_loaded;
  }
  // From step `step` to the next one of the cycle: a save on the way up, a delete on the way down.
  bool advance(std::size_t step) {
    if (step < 6) {
      if (!save_scheme_record(desk, cycle_record(step))) return false;
    } else {
      const std::string name = state.user_scheme_entries.front().name;
      if (!delete_saved_scheme(desk, SchemeKind::Weapons, name)) return false;
    }
    return finish() && status == kSchemesSaved;
  }
};

// The saving child's whole life: a child that cannot go on ends early, which the kill loop reports.
[[noreturn]] void save_forever(const std::string& folder) {
  Editor editor(folder);
  if (!editor.load()) ::_exit(3);
  std::size_t step = cycle_step(editor.state.user_scheme_entries).value_or(kCycle);
  if (step == kCycle) ::_exit(4);
  for (;;) {
    if (!editor.advance(step)) ::_exit(5);
    step = (step + 1) % kCycle;
  }
}

TEST(SchemeLibraryKill, TheLibraryIsTheOldOrTheNewListAfterEveryKill) {
  const fs::path folder = fs::temp_directory_path() /
                          ("zk-scheme-kill-" + std::to_string(::getpid()) + "-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  const fs::path library = folder / std::string(scheme_library::kSchemeLibraryFileName);
  {
    Editor first(folder.string());
    ASSERT_TRUE(first.load());
    ASSERT_TRUE(first.advance(0));
  }
  testkit::KillLoop loop(kSeed, kLongestRunMicroseconds);
  std::set<std::size_t> seen;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    const auto killed = loop.kill_saving_child([&] { save_forever(folder.string()); });
    ASSERT_TRUE(killed) << killed.error();
    auto decoded = scheme_library::decode_scheme_library(testkit::stored_bytes(library.string()));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    const auto step = cycle_step(*decoded);
    ASSERT_TRUE(step.has_value()) << decoded->size() << " records";
    seen.insert(*step);

    Editor next(folder.string());
    ASSERT_TRUE(next.load());
    ASSERT_EQ(next.state.user_scheme_entries, *decoded);
    ASSERT_TRUE(next.advance(*step)) << next.status;
    ASSERT_EQ(scheme_library::decode_scheme_library(testkit::stored_bytes(library.string())).value(),
              cycle_list((*step + 1) % kCycle));
  }
  // The kills met the cycle at more than one of its lists.
  EXPECT_GT(seen.size(), 1u);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace zk::scheme_editor_storage
