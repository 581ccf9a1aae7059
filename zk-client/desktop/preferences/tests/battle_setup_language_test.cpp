// Saving the last battle setup and starting a language import, with the play pages' setup and the
// data job standing in as doubles.
#include <deque>
#include <limits>

#include <gtest/gtest.h>

#include "record_folder.h"
#include "zk/preferences/battle_setup.h"
#include "zk/preferences/language_import.h"

namespace zk::preferences {
namespace {

// Runs two actions against in-memory doubles and reads what each leaves behind: saving the last
// battle setup leaves a record file or an error text, and starting a language import leaves a
// changed LanguageImportState and a queue of started jobs. The setup double returns one fixed
// result, so a test picks the outcome of the encoding step when it constructs it. The language
// double can refuse while building the request or while starting the job, and a job reaches its
// queue only past the busy check. The battle setup tests write real files in a temporary folder,
// while the language tests use made-up path strings.
class FakeBattleSetup final : public LastBattleSetup {
 public:
  explicit FakeBattleSetup(std::expected<std::string, base::TextError> text) : text_(std::move(text)) {}
  [[nodiscard]] std::expected<std::string, base::TextError> encode_play_setup() const override {
    return text_;
  }

 private:
  // Holds either the text or the error and is returned as a copy, so one double can serve several
  // saves.
  std::expected<std::string, base::TextError> text_;
};

using BattleSetupSave = testing::RecordFolder;

TEST_F(BattleSetupSave, TheSetupsTextIsWrittenThroughTheRecordWriter) {
  const settings_file::RecordStorage setup = storage(settings_file::kBattleSetupRecord);
  const std::string text = "pelmora-play-setup\nversion=1\nteams=\n";
  // The empty braces are the list of guarded game-data folders, so no folder is protected here.
  ASSERT_TRUE(save_last_battle_setup(&setup, {}, FakeBattleSetup(text)));
  EXPECT_EQ(text_of(setup), text);
}

TEST_F(BattleSetupSave, EachFailureIsTheFirstFailingStepsText) {
  const settings_file::RecordStorage setup = storage(settings_file::kBattleSetupRecord);
  const FakeBattleSetup fine(std::string("pelmora-play-setup\nversion=1\n"));
  EXPECT_EQ(save_last_battle_setup(nullptr, {}, fine).error().message(), "user storage is unavailable");
  // The storage folder is root_/pelmora, so guarding root_ puts the record inside a protected
  // folder.
  const std::string guarded[] = {root_.string()};
  EXPECT_EQ(save_last_battle_setup(&setup, guarded, fine).error().message(),
            "User settings must be outside the original game-data folder");
  const FakeBattleSetup refused(std::unexpected(base::TextError("A team is missing.")));
  EXPECT_EQ(save_last_battle_setup(&setup, {}, refused).error().message(), "A team is missing.");
  // Neither the guard's refusal nor the encoder's may leave a file behind, not even an empty one.
  EXPECT_FALSE(exists(setup));
  // A record with a higher version number is already on disk, so the save has to look at the
  // existing file before it replaces it.
  put(setup, "pelmora-play-setup\nversion=9\n");
  EXPECT_EQ(save_last_battle_setup(&setup, {}, fine).error().message(),
            "Battle setup record were saved by a newer version and have been kept unchanged.");
}

// The menu resources' request builder and the data job slot.
class FakeLanguageServices final : public LanguageImportServices {
 public:
  std::expected<LanguageImportRequest, base::TextError> build_language_import_request(
      const std::string& user_folder, const std::string& game_data_folder, std::uint16_t language) override {
    if (!build_refusal.empty()) return std::unexpected(base::TextError(build_refusal));
    // The fixed file name under the user folder lets a test compare the whole request by value.
    return LanguageImportRequest{user_folder + "/language.zklang", game_data_folder, language};
  }
  std::expected<void, base::TextError> start_language_import_job(const LanguageImportRequest& request,
                                                                 std::uint64_t request_id) override {
    // Refuses before the queue is touched, so an empty queue proves that no job began.
    if (busy)
      return std::unexpected(
          base::TextError("The previous data operation is still finishing. Wait before retrying."));
    started.push_back({request, request_id});
    return {};
  }
  // Only two bytes are given; aggregate initialisation makes the other thirty zero, and the same
  // short form in a test therefore compares equal.
  [[nodiscard]] std::array<std::uint8_t, 32> setup_fingerprint() const override { return {0xF1, 0xF0}; }

  std::string build_refusal;
  bool busy = false;
  std::deque<std::pair<LanguageImportRequest, std::uint64_t>> started;
};

// A state from which a start succeeds; each refusal case then spoils just one condition of it or
// of the services.
LanguageImportState ready_state() {
  LanguageImportState state;
  state.game_data_open = true;
  state.game_data_folder = "/games/tumbets";
  state.user_folder = "/home/u/.config/pelmora";
  return state;
}

TEST(LanguageImport, AStartedImportRecordsTheRequestAndSaysTheAcceptedTextIsKept) {
  LanguageImportState state = ready_state();
  FakeLanguageServices services;
  start_language_import(state, services, {}, 1033);
  ASSERT_EQ(services.started.size(), 1u);
  const LanguageImportRequest expected{"/home/u/.config/pelmora/language.zklang", "/games/tumbets", 1033};
  EXPECT_EQ(services.started[0].first, expected);
  // The counter starts at zero and is raised for the job, so the first id is 1 and equals
  // language_requests afterwards.
  EXPECT_EQ(services.started[0].second, 1u);
  EXPECT_EQ(state.language_requests, 1u);
  EXPECT_EQ(state.request, expected);
  EXPECT_TRUE(state.language_job_pending);
  EXPECT_EQ(state.job_fingerprint, (std::array<std::uint8_t, 32>{0xF1, 0xF0}));
  EXPECT_EQ(state.language_status, "Loading language data\u2026 Accepted text is retained.");
  // The pending flag is still set from the first start, yet the second one goes through with id 2:
  // holding back an overlapping job is left to the job slot's busy answer.
  start_language_import(state, services, {}, 1031);
  EXPECT_EQ(services.started.back().second, 2u);
}

TEST(LanguageImport, EachRefusalIsOneStatusAndStartsNothing) {
  struct Case {
    std::string name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*prepare)(LanguageImportState&, FakeLanguageServices&);
    std::string status;
  };
  const Case cases[] = {
      {"no store", [](LanguageImportState& s, FakeLanguageServices&) { s.game_data_open = false; },
       "Choose the original data folder first."},
      {"no folder", [](LanguageImportState& s, FakeLanguageServices&) { s.game_data_folder.reset(); },
       "Choose the original data folder first."},
      {"no user folder", [](LanguageImportState& s, FakeLanguageServices&) { s.user_folder.reset(); },
       "No user configuration directory is available; accepted language is retained."},
      {"inside the game data",
       [](LanguageImportState& s, FakeLanguageServices&) { s.user_folder = "/games/tumbets/cfg"; },
       "User settings must be outside the original game-data folder"},
      {"request refused",
       [](LanguageImportState&, FakeLanguageServices& f) {
         f.build_refusal = "The language file is not readable.";
       },
       "The language file is not readable."},
      {"limit",
       [](LanguageImportState& s, FakeLanguageServices&) {
         // At the largest 64-bit value one more request would wrap the id to zero, so the start
         // has to be refused instead.
         s.language_requests = std::numeric_limits<std::uint64_t>::max();
       },
       "The language request limit has been reached; restart before retrying."},
      {"busy", [](LanguageImportState&, FakeLanguageServices& f) { f.busy = true; },
       "The previous data operation is still finishing. Wait before retrying."},
  };
  // Only the /games/tumbets/cfg case falls inside this folder; the ready state's user folder lies
  // outside, so the other cases get past the guard.
  const std::string guarded[] = {"/games/tumbets"};
  for (const Case& c : cases) {
    LanguageImportState state = ready_state();
    FakeLanguageServices services;
    c.prepare(state, services);
    // Taken after prepare, because the limit case changes the counter itself.
    const std::uint64_t before = state.language_requests;
    start_language_import(state, services, guarded, 1033);
    EXPECT_EQ(state.language_status, c.status) << c.name;
    EXPECT_TRUE(services.started.empty()) << c.name;
    EXPECT_FALSE(state.language_job_pending) << c.name;
    // In the busy case the job call is reached with an id, yet the counter must keep its value, so
    // a refused start uses up no number.
    EXPECT_EQ(state.language_requests, before) << c.name;
    EXPECT_FALSE(state.request) << c.name;
  }
}

}  // namespace
}  // namespace zk::preferences
