// The content load and save workers on the real job slot: one answer each, the cancellation points,
// the decoder's vetting, the limit and a page that went away before the save ended. The worker
// threads are joined before the slot is polled, so every test waits for the job's own end.
#include "zk/profile_content_workers/content_workers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "zk/testkit/game_folder.h"

namespace zk::profile_content_workers {
namespace {

namespace fs = std::filesystem;
using data_source::DataJobMessage;
using profile_content::ProfileContentFile;

constexpr std::string_view kCancelled = "Loading cancelled. Previous resources retained.";
constexpr std::string_view kRefused = "The team library file is damaged. Existing teams retained.";

// A decoder that accepts bytes beginning with "OK".
std::expected<void, std::string> vet_ok(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 'O' && bytes[1] == 'K') return {};
  return std::unexpected(std::string(kRefused));
}

std::vector<std::uint8_t> accepted(std::size_t size, std::uint8_t fill = 1) {
  std::vector<std::uint8_t> bytes(size, fill);
  bytes[0] = 'O';
  bytes[1] = 'K';
  return bytes;
}

// A job slot whose workers run on threads the test joins.
struct JoinedSlot {
  data_source::DataJobSlot slot;
  std::vector<std::thread> threads;
  // When set, a started body waits here until `run_deferred`.
  bool defer = false;
  std::function<void()> deferred;

  JoinedSlot() {
    slot.start_thread = [this](std::string_view,
                               std::function<void()> body) -> std::expected<void, std::string> {
      if (defer) {
        deferred = std::move(body);
      } else {
        threads.emplace_back(std::move(body));
      }
      return {};
    };
  }
  ~JoinedSlot() { join(); }
  void join() {
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
  void run_deferred() {
    threads.emplace_back(std::move(deferred));
    join();
  }
  [[nodiscard]] DataJobMessage answer() {
    join();
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr) << "the job gave no message";
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
};

std::string failure(const DataJobMessage& message) {
  const auto* failed = std::get_if<data_source::Failed>(&message);
  return failed == nullptr ? std::string("<not a failure>") : failed->text;
}

const ContentLoaded* loaded_content(const DataJobMessage& message) {
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  return loaded == nullptr ? nullptr : &content_loaded(*loaded);
}

const ContentSaved* saved_content(const DataJobMessage& message) {
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  return saved == nullptr ? nullptr : &content_saved(*saved);
}

struct Folders {
  testkit::GameFolder game;
  testkit::GameFolder user;
  ProfileContentFile file;
  Folders() {
    game.add_required_files();
    file =
        profile_content::profile_content_file(user.path("pelmora"), {game.root()}, "teams-v1.zklib", 42'096)
            .value();
  }
  void store(const std::vector<std::uint8_t>& bytes) { user.add_file("pelmora/teams-v1.zklib", bytes); }
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> stored() const {
    if (!fs::exists(file.path())) return std::nullopt;
    std::ifstream in(file.path(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  [[nodiscard]] std::size_t entries() const {
    if (!fs::exists(file.directory)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(file.directory), fs::directory_iterator()));
  }
};

TEST(ContentLoadWorker, NoFileIsLoadedWithoutBytes) {
  Folders f;
  JoinedSlot jobs;
  ASSERT_TRUE(start_content_load(jobs.slot, f.file, vet_ok));
  const DataJobMessage message = jobs.answer();
  const auto* content = loaded_content(message);
  ASSERT_NE(content, nullptr) << failure(message);
  EXPECT_EQ(content->name, "teams-v1.zklib");
  EXPECT_FALSE(content->bytes.has_value());
  // The folder is not created by a load.
  EXPECT_FALSE(fs::exists(f.file.directory));
  // An empty file is a file: its no bytes are delivered as such.
  f.store({});
  const ContentVetter any = [](std::span<const std::uint8_t>) -> std::expected<void, std::string> {
    return {};
  };
  ASSERT_TRUE(start_content_load(jobs.slot, f.file, any));
  const DataJobMessage empty = jobs.answer();
  ASSERT_NE(loaded_content(empty), nullptr) << failure(empty);
  EXPECT_EQ(loaded_content(empty)->bytes, std::vector<std::uint8_t>{});
}

TEST(ContentLoadWorker, AcceptedBytesAreDeliveredAndRefusedOnesAreNot) {
  Folders f;
  const std::vector<std::uint8_t> good = accepted(300, 7);
  f.store(good);
  JoinedSlot jobs;
  ASSERT_TRUE(start_content_load(jobs.slot, f.file, vet_ok));
  const DataJobMessage loaded = jobs.answer();
  const auto* content = loaded_content(loaded);
  ASSERT_NE(content, nullptr) << failure(loaded);
  EXPECT_EQ(content->bytes, good);

  f.store(std::vector<std::uint8_t>(300, 7));
  ASSERT_TRUE(start_content_load(jobs.slot, f.file, vet_ok));
  const DataJobMessage refused = jobs.answer();
  EXPECT_EQ(failure(refused), kRefused);
  EXPECT_EQ(loaded_content(refused), nullptr);
}

TEST(ContentLoadWorker, FolderAndLimitFailuresAreTheStoresSentences) {
  Folders f;
  f.store(accepted(42'097));
  JoinedSlot jobs;
  ASSERT_TRUE(start_content_load(jobs.slot, f.file, vet_ok));
  EXPECT_EQ(failure(jobs.answer()), "User content exceeds its storage limit.");
  ProfileContentFile inside = f.file;
  inside.directory = f.game.path("Data/pelmora");
  ASSERT_TRUE(start_content_load(jobs.slot, inside, vet_ok));
  EXPECT_EQ(failure(jobs.answer()), "User content storage must be outside original game data.");
}

// A flag already set when the body starts answers with the cancellation and touches no file: the
// content folder here is a plain file, which any look at it would refuse with another sentence.
TEST(ContentWorkers, AFlagSetBeforeTheJobRunsTouchesNoFile) {
  Folders f;
  f.user.add_file("pelmora", "not a folder");
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "load");
    JoinedSlot jobs;
    jobs.defer = true;
    if (save) {
      ASSERT_TRUE(start_content_save(jobs.slot, f.file, accepted(10), vet_ok));
    } else {
      ASSERT_TRUE(start_content_load(jobs.slot, f.file, vet_ok));
    }
    jobs.slot.context.cancel->store(true);
    jobs.run_deferred();
    EXPECT_EQ(failure(jobs.answer()), kCancelled);
    EXPECT_TRUE(fs::is_regular_file(f.user.path("pelmora")));
  }
}

// The flag raised while the decoder vets the bytes is seen right after it.
TEST(ContentWorkers, AFlagRaisedDuringTheVettingIsSeenAfterIt) {
  Folders f;
  const std::vector<std::uint8_t> old = accepted(20, 3);
  f.store(old);
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "load");
    JoinedSlot jobs;
    const data_source::CancelFlag* flag = &jobs.slot.context.cancel;
    const ContentVetter raising = [&flag](std::span<const std::uint8_t> bytes) {
      (*flag)->store(true);
      return vet_ok(bytes);
    };
    if (save) {
      ASSERT_TRUE(start_content_save(jobs.slot, f.file, accepted(30, 4), raising));
    } else {
      ASSERT_TRUE(start_content_load(jobs.slot, f.file, raising));
    }
    EXPECT_EQ(failure(jobs.answer()), kCancelled);
    EXPECT_EQ(f.stored(), old);
    EXPECT_EQ(f.entries(), 1U);
  }
}

TEST(ContentSaveWorker, SavedBytesReplaceTheFileAndAreReported) {
  Folders f;
  JoinedSlot jobs;
  const std::vector<std::uint8_t> bytes = accepted(42'096, 9);
  ASSERT_TRUE(start_content_save(jobs.slot, f.file, bytes, vet_ok));
  const DataJobMessage message = jobs.answer();
  const auto* content = saved_content(message);
  ASSERT_NE(content, nullptr) << failure(message);
  EXPECT_EQ(content->name, "teams-v1.zklib");
  EXPECT_EQ(saved_content_name(message), "teams-v1.zklib");
  EXPECT_EQ(f.stored(), bytes);
  EXPECT_EQ(f.entries(), 1U);
  // Only a save's answer holds a saved name.
  EXPECT_EQ(saved_content_name(DataJobMessage{data_source::Failed{"no"}}), std::nullopt);
  EXPECT_EQ(saved_content_name(DataJobMessage{data_source::UserContentSaved{}}), std::nullopt);
  // A second start while a job runs is the slot's refusal.
  jobs.defer = true;
  ASSERT_TRUE(start_content_save(jobs.slot, f.file, bytes, vet_ok));
  EXPECT_EQ(start_content_load(jobs.slot, f.file, vet_ok).error(),
            "The previous data operation is still finishing. Wait before retrying.");
  jobs.run_deferred();
  EXPECT_NE(saved_content(jobs.answer()), nullptr);
}

TEST(ContentSaveWorker, RefusedOrOversizedBytesAreNotWritten) {
  struct Case {
    std::string_view what;
    std::vector<std::uint8_t> bytes;
    std::string_view text;
  };
  const std::vector<Case> cases{
      {"refused by the decoder", std::vector<std::uint8_t>(10, 1), kRefused},
      {"accepted but over the limit", accepted(42'097), "User content exceeds its storage limit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folders f;
    const std::vector<std::uint8_t> old = accepted(12, 2);
    f.store(old);
    JoinedSlot jobs;
    ASSERT_TRUE(start_content_save(jobs.slot, f.file, c.bytes, vet_ok));
    EXPECT_EQ(failure(jobs.answer()), c.text);
    EXPECT_EQ(f.stored(), old);
    EXPECT_EQ(f.entries(), 1U);
  }
}

TEST(ContentSaveWorker, TheNewerVersionGuardKeepsTheStoredFile) {
  Folders f;
  f.file.newer_version_guard = profile_content::NewerVersionGuard{{'O', 'K', 'T', 'E', 'A', 'M', 'S', 0}, 2};
  std::vector<std::uint8_t> newer = accepted(16);
  std::ranges::copy(std::string_view("OKTEAMS\0\3\0\0\0", 12), newer.begin());
  f.store(newer);
  JoinedSlot jobs;
  ASSERT_TRUE(start_content_save(jobs.slot, f.file, accepted(16), vet_ok));
  EXPECT_EQ(failure(jobs.answer()),
            "teams-v1.zklib was saved by a newer version and has been kept unchanged. Move it aside to save "
            "from this version.");
  EXPECT_EQ(f.stored(), newer);
}

// Once the file is replaced the save is reported, even when the cancellation comes afterwards: the
// page and the disk then agree on what was done.
TEST(ContentSaveWorker, ACancellationAfterTheReplaceStillReportsTheSave) {
  Folders f;
  f.store(accepted(12, 2));
  JoinedSlot jobs;
  const std::vector<std::uint8_t> bytes = accepted(40, 5);
  ASSERT_TRUE(data_source::data_inspection_job_start(
      jobs.slot, [&f, &bytes](const data_source::DataJobContext& context) {
        DataJobMessage message = content_save_worker(f.file, bytes, vet_ok, context);
        context.cancel->store(true);
        return message;
      }));
  const DataJobMessage message = jobs.answer();
  EXPECT_NE(saved_content(message), nullptr) << failure(message);
  EXPECT_EQ(f.stored(), bytes);
}

// A job whose page went away (the slot dropped its side of the channel) still completes its save.
TEST(ContentSaveWorker, AClosedChannelStillSaves) {
  Folders f;
  JoinedSlot jobs;
  jobs.defer = true;
  const std::vector<std::uint8_t> bytes = accepted(64, 6);
  ASSERT_TRUE(start_content_save(jobs.slot, f.file, bytes, vet_ok));
  jobs.slot.state = data_source::SlotEmpty{};
  jobs.run_deferred();
  EXPECT_EQ(f.stored(), bytes);
  EXPECT_EQ(f.entries(), 1U);
}

}  // namespace
}  // namespace zk::profile_content_workers
