// The setup page's upkeep over a double of its services: the team-editor request that is carried
// out only while it answers what the user sees, the notices copied from the status line, the page
// check, and the default weapons, fresh landscape, sound-bank library and scene preview steps.
#include "zk/setup_memory/setup_upkeep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::setup_memory {
namespace {

// Builds a store from the folder's root. The message after EXPECT_TRUE is evaluated only when the
// expectation fails, so error() is not reached on a store that was built.
std::shared_ptr<const assets::AssetStore> empty_store(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store) << store.error().message();
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

// The desktop and the services as the upkeep sees them; every call is logged by name.
class UpkeepDouble final : public SetupUpkeepServices {
 public:
  bool preparation = false;
  bool setup_page = true;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t generation = 3;
  std::optional<std::string> folder = "/games/tumbets";
  std::vector<std::uint8_t> pool{1, 2, 3};
  // Empty means the edit was accepted; a text is the refusal that the upkeep is expected to show
  // in the status line.
  std::optional<std::string> edit_refusal;
  std::expected<std::uint32_t, std::string> clock = 77;
  std::expected<void, std::string> prepared{};
  std::optional<std::uint32_t> prepared_seed;
  // These two work as a pair: starting the load copies bank_settles_on_start into bank_settled.
  // With the default false the started load stays unfinished and the library is still pending in
  // the same call; true stands for a load that settles at once.
  bool bank_settled = false;
  bool bank_settles_on_start = false;
  bool scene_loaded = false;
  std::optional<std::vector<std::uint8_t>> terrain_source;
  // Optional so that a test can tell a call with false from no call at all;
  // restore_and_apply_selections fills it.
  std::optional<bool> selections_from_root;
  // Holds the calls to the non-const services, in order. The const queries add nothing, so an
  // empty list means that no action was taken, not that nothing was read.
  std::vector<std::string> calls;

  [[nodiscard]] bool match_preparation_running() const override { return preparation; }
  [[nodiscard]] bool on_setup_page() const override { return setup_page; }
  [[nodiscard]] const assets::AssetStore* game_data_store() const override { return store.get(); }
  [[nodiscard]] std::uint64_t game_data_generation() const override { return generation; }
  [[nodiscard]] std::optional<std::string> game_data_folder() const override { return folder; }
  [[nodiscard]] std::vector<std::uint8_t> setup_team_pool() const override { return pool; }
  [[nodiscard]] std::optional<std::string> edit_setup_team(const PendingTeamRequest& request) override {
    // The index becomes part of the logged name, so a lookup has to spell it out: the rig's
    // request gives "edit 4".
    calls.push_back("edit " + std::to_string(request.pool_index));
    return edit_refusal;
  }
  void refresh_scheme_lists() override { calls.emplace_back("schemes"); }
  void restore_and_apply_selections(bool from_root_frame) override {
    calls.emplace_back("selections");
    selections_from_root = from_root_frame;
  }
  void load_default_weapons() override { calls.emplace_back("weapons"); }
  [[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds() override {
    calls.emplace_back("clock");
    return clock;
  }
  [[nodiscard]] std::expected<void, std::string> prepare_last_landscape(std::uint32_t seed) override {
    calls.emplace_back("landscape");
    // Recorded whether or not the preparation is set to fail, so the seed shows what the upkeep
    // passed on, not that a landscape was made.
    prepared_seed = seed;
    return prepared;
  }
  void finish_bank_editing() override { calls.emplace_back("finish banks"); }
  [[nodiscard]] bool bank_library_settled() const override { return bank_settled; }
  void start_bank_library_load() override {
    calls.emplace_back("load banks");
    bank_settled = bank_settles_on_start;
  }
  [[nodiscard]] bool scene_preview_loaded() const override { return scene_loaded; }
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> setup_terrain_source() const override {
    return terrain_source;
  }
  void start_scene_preview_load() override { calls.emplace_back("scene"); }

  // Compares whole entries, not prefixes: "edit" alone would not find "edit 4".
  [[nodiscard]] bool called(std::string_view name) const {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
};

// The starting point of the tests: on the setup page, no match being prepared, the team library
// ready, and game data open. Each test then changes just what it is about. `data` is declared
// before `services`, so the folder object is destroyed after the double that holds the store built
// from it.
struct Rig {
  testkit::GameFolder data;
  UpkeepDouble services;
  SetupUpkeepFields fields;
  Rig() {
    services.store = empty_store(data);
    // A text is set from the start so that a test can tell an untouched status line from a cleared
    // or replaced one.
    fields.status_line = "Team library is loading.";
    fields.team_request_ready = true;
  }
  // Copies what the services report at the moment of the call, so the result is current by
  // construction. A later change to either the request or the services makes them differ.
  [[nodiscard]] PendingTeamRequest request() const {
    return PendingTeamRequest{.editor_mode = 1,
                              .pool_index = 4,
                              .store = services.store,
                              .generation = services.generation,
                              .folder = services.folder,
                              .team_pool = services.pool};
  }
};

TEST(SetupUpkeep, ATeamRequestIsCarriedOutOnlyWhileItAnswersWhatTheUserSees) {
  testkit::GameFolder other_data;
  const auto other_store = empty_store(other_data);
  struct Case {
    std::string name;
    // A plain function pointer, so the cases' lambdas cannot capture. The second store therefore
    // comes in as the third argument, which most cases ignore.
    void (*change)(Rig&, PendingTeamRequest&, const std::shared_ptr<const assets::AssetStore>&);
    bool carried_out;
  };
  const Case cases[] = {
      {"current", [](Rig&, PendingTeamRequest&, const auto&) {}, true},
      // The folder path is compared component by component.
      {"same folder written otherwise",
       [](Rig&, PendingTeamRequest& r, const auto&) { r.folder = "\\games\\tumbets\\"; }, true},
      {"both without folder",
       [](Rig& rig, PendingTeamRequest& r, const auto&) {
         // Both sides must be cleared here: two absent folders count as equal, while the later
         // case that clears only the request's folder is refused.
         r.folder.reset();
         rig.services.folder.reset();
       },
       true},
      {"another store", [](Rig&, PendingTeamRequest& r, const auto& other) { r.store = other; }, false},
      {"another folder", [](Rig&, PendingTeamRequest& r, const auto&) { r.folder = "/games/other"; }, false},
      {"folder only on one side", [](Rig&, PendingTeamRequest& r, const auto&) { r.folder.reset(); }, false},
      {"another generation", [](Rig&, PendingTeamRequest& r, const auto&) { r.generation = 4; }, false},
      {"another team pool",
       [](Rig&, PendingTeamRequest& r, const auto&) {
         // The rig's pool is {1, 2, 3}; a request made for {1, 2} differs in length and is not
         // carried out.
         r.team_pool = {1, 2};
       },
       false},
      {"another page", [](Rig& rig, PendingTeamRequest&, const auto&) { rig.services.setup_page = false; },
       false},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Taken before the change is applied, so a case that alters the services, such as leaving the
    // setup page, leaves the request describing the earlier state.
    PendingTeamRequest request = rig.request();
    c.change(rig, request, other_store);
    rig.fields.pending_team_request = std::move(request);
    static_cast<void>(restore_last_battle_setup(rig.fields, rig.services, true));
    // Checked for both outcomes: the request is used up by the call even when no edit follows, so
    // it cannot fire on a later frame.
    EXPECT_FALSE(rig.fields.pending_team_request.has_value()) << c.name;
    EXPECT_EQ(rig.services.called("edit 4"), c.carried_out) << c.name;
    // A request that no longer answers is dropped without a message.
    EXPECT_EQ(rig.fields.status_line, "Team library is loading.") << c.name;
  }

  // The editor's refusal becomes the status line.
  Rig refused;
  refused.services.edit_refusal = "Choose a team first.";
  refused.fields.pending_team_request = refused.request();
  static_cast<void>(restore_last_battle_setup(refused.fields, refused.services, true));
  EXPECT_EQ(refused.fields.status_line, "Choose a team first.");
}

TEST(SetupUpkeep, ABusyOrUnreadyTeamLibrarySettlesTheRequestWithItsMessage) {
  Rig busy;
  // The request itself is current and the library is marked ready, so the running operation is the
  // only thing that can hold the edit back.
  busy.fields.team_library_operation = TeamLibraryOperation::Loading;
  busy.fields.pending_team_request = busy.request();
  static_cast<void>(restore_last_battle_setup(busy.fields, busy.services, true));
  // Settling the request also ends the operation, and the same message goes to both the request's
  // own field and the status line.
  EXPECT_EQ(busy.fields.team_library_operation, TeamLibraryOperation::Idle);
  EXPECT_EQ(busy.fields.team_request_message, "Team library is loading. Existing teams retained.");
  EXPECT_EQ(busy.fields.status_line, "Team library is loading. Existing teams retained.");
  EXPECT_FALSE(busy.fields.pending_team_request.has_value());
  EXPECT_FALSE(busy.services.called("edit 4"));

  Rig unready;
  // With no operation running, the message already stored with the request is copied to the status
  // line as it stands, and no edit is made.
  unready.fields.team_request_ready = false;
  unready.fields.team_request_message = "Team library not loaded yet.";
  unready.fields.pending_team_request = unready.request();
  static_cast<void>(restore_last_battle_setup(unready.fields, unready.services, true));
  EXPECT_EQ(unready.fields.status_line, "Team library not loaded yet.");
  EXPECT_FALSE(unready.services.called("edit 4"));

  // While a match is prepared the request waits.
  Rig preparing;
  preparing.services.preparation = true;
  preparing.fields.pending_team_request = preparing.request();
  static_cast<void>(restore_last_battle_setup(preparing.fields, preparing.services, true));
  EXPECT_TRUE(preparing.fields.pending_team_request.has_value());
}

TEST(SetupUpkeep, NoticesComeFromTheStatusLineAndOtherPagesStopAfterTheFirst) {
  Rig away;
  away.services.setup_page = false;
  // Both flags are raised to show where the page check sits: the first is served before it and
  // cleared, the second lies behind it and stays raised for a later call on the setup page.
  away.fields.notice_from_status = {true, true};
  EXPECT_EQ(restore_last_battle_setup(away.fields, away.services, true), kNotOnSetupPage);
  EXPECT_EQ(away.fields.setup_notice, "Team library is loading.");
  EXPECT_EQ(away.fields.notice_from_status, (std::array<bool, 2>{false, true}));
  // Away from the setup page not even the scheme lists are refreshed, although the first notice
  // was copied.
  EXPECT_TRUE(away.services.calls.empty());

  Rig setup;
  setup.fields.notice_from_status = {false, true};
  setup.fields.status_line = "Match prepared.";
  static_cast<void>(restore_last_battle_setup(setup.fields, setup.services, false));
  EXPECT_EQ(setup.fields.setup_notice, "Match prepared.");
  EXPECT_EQ(setup.fields.notice_from_status, (std::array<bool, 2>{false, false}));
  // An empty optional does not equal false, so this proves both that the selections were restored
  // and that the last argument was passed through unchanged.
  EXPECT_EQ(setup.services.selections_from_root, false);

  // While a match is prepared the flags wait.
  Rig preparing;
  preparing.services.preparation = true;
  preparing.fields.notice_from_status = {true, true};
  static_cast<void>(restore_last_battle_setup(preparing.fields, preparing.services, true));
  EXPECT_EQ(preparing.fields.notice_from_status, (std::array<bool, 2>{true, true}));
  EXPECT_TRUE(preparing.fields.setup_notice.empty());
}

TEST(SetupUpkeep, TheStepsRunInOrderOnTheSetupPage) {
  Rig rig;
  // Arms the one-time steps together so that a single call runs the whole sequence and its order
  // can be compared.
  rig.fields.default_weapons_requested = true;
  rig.fields.fresh_landscape_requested = true;
  rig.services.terrain_source = std::vector<std::uint8_t>{'a'};
  // Pending although the load was started in this call, because the double leaves the library
  // unsettled after the start.
  EXPECT_EQ(restore_last_battle_setup(rig.fields, rig.services, true), kBankLibraryPending);
  EXPECT_EQ(rig.services.calls,
            (std::vector<std::string>{"schemes", "selections", "weapons", "clock", "landscape",
                                      "finish banks", "load banks", "scene"}));
  EXPECT_EQ(rig.services.selections_from_root, true);
  EXPECT_FALSE(rig.fields.default_weapons_requested);
  EXPECT_FALSE(rig.fields.fresh_landscape_requested);
  // The seed is the clock's value, 77 in the double, which is why "clock" has to come before
  // "landscape" in the log.
  EXPECT_EQ(rig.services.prepared_seed, 77U);
  EXPECT_TRUE(rig.fields.setup_outcome_pending);
  EXPECT_EQ(rig.fields.previewed_terrain_source, (std::vector<std::uint8_t>{'a'}));

  // The next frame: the bank load was attempted and the preview has this source.
  rig.services.calls.clear();
  // The scheme lists, the selections and the end of bank editing run again on each call here. The
  // weapons and landscape requests were cleared, the load attempt is remembered, and the terrain
  // source equals the previewed one, so those steps stay silent.
  EXPECT_EQ(restore_last_battle_setup(rig.fields, rig.services, true), kBankLibraryPending);
  EXPECT_EQ(rig.services.calls, (std::vector<std::string>{"schemes", "selections", "finish banks"}));
  rig.services.bank_settled = true;
  EXPECT_EQ(restore_last_battle_setup(rig.fields, rig.services, true), kBankLibrarySettled);
}

TEST(SetupUpkeep, AFreshLandscapeWaitsForItsConditionsAndReportsItsFailure) {
  struct Case {
    std::string name;
    void (*setup)(Rig&);
    // True when the request is used up, which includes a failed attempt; false when it is left
    // raised for a later frame.
    bool taken;
    std::string notice;
  };
  const Case cases[] = {
      {"clock refused",
       [](Rig& rig) { rig.services.clock = std::unexpected(std::string("The clock is unavailable.")); }, true,
       "The clock is unavailable."},
      {"preparation refused",
       [](Rig& rig) {
         rig.services.prepared = std::unexpected(std::string("Your last landscape could not be prepared: x"));
       },
       true, "Your last landscape could not be prepared: x"},
      {"quick game pending", [](Rig& rig) { rig.fields.quick_game_request = 1; }, false, ""},
      {"match preparing", [](Rig& rig) { rig.services.preparation = true; }, false, ""},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.fields.fresh_landscape_requested = true;
    c.setup(rig);
    static_cast<void>(restore_last_battle_setup(rig.fields, rig.services, true));
    // A refused clock clears the flag, so the failure is reported once and not retried; a pending
    // quick game or a match in preparation keeps it raised, with no notice.
    EXPECT_EQ(rig.fields.fresh_landscape_requested, !c.taken) << c.name;
    EXPECT_EQ(rig.fields.setup_notice, c.notice) << c.name;
    // Holds for all four cases, since none of them prepares a landscape; the flag is raised in the
    // ordered-steps test, where preparation succeeds.
    EXPECT_FALSE(rig.fields.setup_outcome_pending) << c.name;
  }
}

TEST(SetupUpkeep, TheBankLibraryAndTheScenePreviewStartOnlyWhenTheyShould) {
  // A load that cannot start settles the library at once.
  Rig refused;
  refused.services.bank_settles_on_start = true;
  // The settled result comes back from the very call that started the load, so the library's state
  // must be read after the start.
  EXPECT_EQ(restore_last_battle_setup(refused.fields, refused.services, true), kBankLibrarySettled);
  EXPECT_TRUE(refused.fields.bank_library_load_attempted);

  // While a match is prepared neither starts.
  Rig preparing;
  preparing.services.preparation = true;
  preparing.services.terrain_source = std::vector<std::uint8_t>{'a'};
  EXPECT_EQ(restore_last_battle_setup(preparing.fields, preparing.services, true), kBankLibraryPending);
  EXPECT_FALSE(preparing.services.called("load banks"));
  EXPECT_FALSE(preparing.services.called("scene"));
  // The attempt must not be marked while the load is held back, or the next call would take it as
  // already made and the library would never load.
  EXPECT_FALSE(preparing.fields.bank_library_load_attempted);

  struct Case {
    std::string name;
    void (*setup)(Rig&);
    bool started;
  };
  const Case cases[] = {
      {"new source", [](Rig&) {}, true},
      {"another source",
       [](Rig& rig) { rig.fields.previewed_terrain_source = std::vector<std::uint8_t>{'b'}; }, true},
      {"same source", [](Rig& rig) { rig.fields.previewed_terrain_source = std::vector<std::uint8_t>{'a'}; },
       false},
      {"preview loaded", [](Rig& rig) { rig.services.scene_loaded = true; }, false},
      {"no game data", [](Rig& rig) { rig.services.store.reset(); }, false},
  };
  for (const Case& c : cases) {
    Rig rig;
    // Set before the case's own change, so each case starts from source 'a' with nothing previewed
    // and would start the preview if left alone.
    rig.services.terrain_source = std::vector<std::uint8_t>{'a'};
    c.setup(rig);
    static_cast<void>(restore_last_battle_setup(rig.fields, rig.services, true));
    EXPECT_EQ(rig.services.called("scene"), c.started) << c.name;
    // Compared only when a preview started: the remembered source must then be the new one, so 'b'
    // is replaced by 'a'. In the loaded and no-data cases nothing was previewed, and equality is
    // not expected.
    if (c.started) EXPECT_EQ(rig.fields.previewed_terrain_source, rig.services.terrain_source) << c.name;
  }
}

}  // namespace
}  // namespace zk::setup_memory
