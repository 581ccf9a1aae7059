// The scheme selectors: the closed control's label and the rows' labels, picking a supplied file
// (its load on the data-job slot with the setup fingerprint, the loading notice), a refused start, a
// pick without game data, a setup change that cancels the running load, and the loads themselves.
#include "zk/setup_selectors/scheme_selectors.h"
#include "data_job_wait.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/result_pump.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/setup_selectors/scheme_loads.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_selectors {
namespace {

using ui::Role;

// A record pairs a file with the identity the draft had when the file was applied, and the label
// compares the two identities: 7 against 7 gives the file's name, 7 against 8 gives "Custom", and
// no identity in the draft gives "Choose a scheme".
TEST(SchemeChoiceLabel, FileNameWhileUnchangedCustomOnceEditedElseChoose) {
  const SchemeChoiceRecord classic{"Weapons/Classic.wep", 7};
  EXPECT_EQ(scheme_choice_label(classic, 7), "Classic");
  EXPECT_EQ(current_scheme_file(classic, 7), std::optional<std::string>("Weapons/Classic.wep"));
  // The draft's scheme was edited after the file was applied: it carries another identity.
  EXPECT_EQ(scheme_choice_label(classic, 8), "Custom");
  EXPECT_EQ(current_scheme_file(classic, 8), std::nullopt);
  EXPECT_EQ(scheme_choice_label(classic, std::nullopt), "Choose a scheme");
  // A scheme that came from no supplied file.
  EXPECT_EQ(scheme_choice_label(SchemeChoiceRecord{}, 3), "Custom");
  EXPECT_EQ(current_scheme_file(SchemeChoiceRecord{std::nullopt, 3}, 3), std::nullopt);
}

// Only the last dot counts, and not when it is the first character of the name: a.b.wep gives a.b,
// "x." gives x, and .hidden stays whole, as does the name made of two dots. Both slash and
// backslash end the folder part, and a path ending in a slash gives an empty label.
TEST(SchemeFileLabel, TheNameWithoutItsLastExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"weapons/Classic.wep", "Classic"},
      {"weapons/a.b.wep", "a.b"},
      {"weapons/.hidden", ".hidden"},
      {"..", ".."},
      {"weapons/", ""},
      {"Options\\Blitz.opt", "Blitz"},
      {"plain", "plain"},
      {"x.", "x"},
  };
  for (const auto& [path, label] : cases) EXPECT_EQ(scheme_file_label(path), label) << path;
}

TEST(RecordAppliedScheme, ThePendingPathWithTheDraftsNewIdentity) {
  SetupSchemeFields schemes;
  // Nothing is pending yet, so identity 4 must not be recorded by itself: a scheme that came from
  // no supplied file leaves an empty record.
  record_applied_scheme(schemes, SchemeKind::Weapons, 4);
  EXPECT_EQ(schemes.weapon_record, SchemeChoiceRecord{});
  schemes.weapon_pending = "weapons/Classic.wep";
  record_applied_scheme(schemes, SchemeKind::Weapons, 4);
  EXPECT_EQ(schemes.weapon_record, (SchemeChoiceRecord{"weapons/Classic.wep", 4}));
  EXPECT_FALSE(schemes.weapon_pending.has_value());
  EXPECT_EQ(schemes.option_record, SchemeChoiceRecord{});
}

// A game folder with two supplied weapon schemes and one option scheme, opened as a store.
struct SchemeFolder {
  // Declared before the store, so it is destroyed after it and the folder object outlasts the
  // index built from it.
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  SchemeFolder() {
    const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
    folder.add_file("Weapons/Classic.wep", weapons).add_file("Weapons/a.b.wep", weapons);
    folder.add_file("Weapons/Broken.wep", std::string_view("not a scheme"));
    folder.add_file("Options/Blitz.opt", testkit::write_default_option_scheme());
    // Larger than the 4096 bytes that the option reader accepts, so the refusal is about length
    // and not about content.
    folder.add_file("Options/Huge.opt", std::vector<std::uint8_t>(5000, 0));
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    // A constructor cannot use gtest's ASSERT macros, which return from the function, so a failed
    // build is reported here and leaves the store null.
    EXPECT_TRUE(built.has_value());
    if (built) store = std::make_shared<const assets::AssetStore>(std::move(*built));
  }
};

// One setup page frame with the two selectors over test-owned desktop fields. The fingerprint is a
// digest of the draft, so that a change of the draft changes it.
struct SelectorPage {
  app::SetupDraft draft{};
  SetupSchemeFields schemes{};
  data_source::DataSourceState data{};
  std::string terrain_status{};
  std::string page_hint{};
  setup_control_rects::SetupPageLayout layout{};

  // Built anew on each call but pointing at the same fields, so a desktop made by a test acts on
  // the very state that the drawn frame uses. The lambdas hold this, so the page must not be moved
  // or destroyed while a desktop is in use. saved and select_saved stay unset here; draw adds
  // them.
  SchemeSelectorDesktop desktop() {
    SchemeSelectorDesktop d;
    d.draft = &draft;
    d.schemes = &schemes;
    d.await_scheme_file = [this](SchemeKind kind, std::string path) {
      await_scheme_file(schemes, kind, std::move(path));
    };
    d.data = &data;
    d.slot = &data.slot;
    d.await_scheme_load = [this](data_source::PageRef owner) { data_source::await_scheme_load(data, owner); };
    d.terrain_status = &terrain_status;
    d.setup_fingerprint = [this] {
      // Each value is cut to one byte, and an unset choice counts as 0. With weapons 7, no options
      // and no teams the bytes are 7, 0, 0; one team makes them 7, 0, 1 and so gives another
      // digest. Identities in the tests must stay small, as 256 would look like 0.
      const std::array<std::uint8_t, 3> bytes{static_cast<std::uint8_t>(draft.weapons.value_or(0)),
                                              static_cast<std::uint8_t>(draft.options.value_or(0)),
                                              static_cast<std::uint8_t>(draft.teams.size())};
      return base::sha256(bytes);
    };
    return d;
  }
  // Both supplied weapon schemes offered, the classic one applied to the draft as identity 7.
  void offer_two_weapon_schemes() {
    draft.weapons = 7;
    schemes.weapon_record = {"Weapons/Classic.wep", 7};
    schemes.supplied.weapons = {"Weapons/Classic.wep", "Weapons/a.b.wep"};
  }
  // The desktop with its captions read from the given string tables.
  SchemeSelectorDesktop desktop_reading(const frontend_menu::FrontendStringTables& texts) {
    SchemeSelectorDesktop d = desktop();
    // The tables are captured by reference and must outlive the desktop. An id that is absent
    // gives an empty result, which makes the selectors fall back to the built-in caption.
    d.frontend_text = [&texts](std::uint16_t id) -> std::optional<std::string> {
      const auto found = texts.base.find(id);
      if (found == texts.base.end()) return std::nullopt;
      return found->second;
    };
    return d;
  }
  // The user's saved schemes, and what the desktop's selection of one was asked.
  scheme_library::SchemeLibrary saved{};
  std::vector<std::string> selected{};
  std::optional<std::string> selection_refusal{};
  void draw(ui::Ui& ui) {
    SchemeSelectorDesktop d = desktop();
    d.saved = &saved;
    d.select_saved = [this](SchemeKind kind, const scheme_library::SchemeRecord& record) {
      // Noted before the refusal is looked at, so selected lists what was asked for, not what was
      // accepted.
      selected.push_back(record.name);
      if (!selection_refusal) {
        std::optional<std::uint64_t>& scheme = kind == SchemeKind::Weapons ? draft.weapons : draft.options;
        // The new identity goes into both the draft and the record, so the control reads the saved
        // name at the next frame: 7 becomes 8, and an unset choice becomes 1.
        scheme = scheme.value_or(0) + 1;
        (kind == SchemeKind::Weapons ? schemes.weapon_record : schemes.option_record) = {record.name,
                                                                                         *scheme};
      }
      return selection_refusal;
    };
    // The selectors write the hint only while hovered or focused and do not clear it, so the hint
    // of an earlier frame would otherwise remain.
    page_hint.clear();
    setup_section_frames(d, ui, layout);
    setup_scheme_selector(d, ui, layout, SchemeKind::Weapons, &page_hint);
    setup_scheme_selector(d, ui, layout, SchemeKind::Options, &page_hint);
  }
};

// The setup's handlers of the pump as a test double: a weapon file gets the next identity in the
// draft, and the slot's notice records the applied file.
class SetupSchemeHandlers final : public data_source::ResultHandlers {
 public:
  explicit SetupSchemeHandlers(SelectorPage& page) : page_(page) {}
  std::expected<void, std::string> apply_weapons_file_to_setup(data_source::DataSourceState&,
                                                               const data_source::WeaponsFileRead&) override {
    page_.draft.weapons = page_.draft.weapons.value_or(0) + 1;
    return {};
  }
  // Relies on the apply handler having run first, so that the draft already holds the new
  // identity: after 7 becomes 8 the record must get 8, or the control would read "Custom". The
  // kind arrives as a bare number, with 1 for weapons.
  void scheme_to_setup_slot(data_source::DataSourceState&, std::uint8_t kind, const std::string&) override {
    record_applied_scheme(page_.schemes, static_cast<SchemeKind>(kind),
                          kind == 1 ? page_.draft.weapons : page_.draft.options);
  }

 private:
  SelectorPage& page_;
};

const ui::AccessNode* combo(const ui_testkit::UiHarness& harness, std::string_view caption) {
  return harness.find_node(Role::ComboBox, caption);
}

// The ASSERT returns only from this helper, so a test that calls it goes on after a failure. The
// click is queued and handled in the frame that follows, after which the list's rows can be found
// in the tree.
void open_selector(ui_testkit::UiHarness& harness, std::string_view caption) {
  const std::optional<ui::WidgetId> id = harness.find_node_id(Role::ComboBox, caption);
  ASSERT_TRUE(id.has_value()) << caption;
  harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
  (void)harness.frame();
}

TEST(SetupSchemeSelector, TheUnchangedFileReadsItsNameAndItsRowIsChecked) {
  SelectorPage page;
  page.offer_two_weapon_schemes();
  // The harness calls draw for each frame, so a change that a test makes to the page shows up at
  // the next frame and not before.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  const ui::AccessNode* weapons = combo(harness, "Weapon scheme");
  ASSERT_NE(weapons, nullptr);
  EXPECT_EQ(weapons->value, std::optional<std::string>("Classic"));
  EXPECT_FALSE(weapons->disabled);
  const ui::AccessNode* options = combo(harness, "Option scheme");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->value, std::optional<std::string>("Choose a scheme"));

  open_selector(harness, "Weapon scheme");
  const ui::AccessNode* classic = harness.find_node(Role::ListBoxOption, "Classic");
  const ui::AccessNode* ab = harness.find_node(Role::ListBoxOption, "a.b");
  ASSERT_NE(classic, nullptr);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(classic->toggled, std::optional<bool>(true));
  // Not equal to true, rather than equal to false, so that an unchecked row may also have no
  // toggle state at all.
  EXPECT_NE(ab->toggled, std::optional<bool>(true));

  // Edited after choosing: "Custom" and no row checked.
  page.draft.weapons = 8;
  (void)harness.frame();
  EXPECT_EQ(combo(harness, "Weapon scheme")->value, std::optional<std::string>("Custom"));
  const ui::AccessNode* edited = harness.find_node(Role::ListBoxOption, "Classic");
  ASSERT_NE(edited, nullptr);
  EXPECT_NE(edited->toggled, std::optional<bool>(true));
}

TEST(SetupSchemeSelector, AnEmptyListSaysWhyWithAndWithoutGameData) {
  SchemeFolder folder;
  SelectorPage page;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  open_selector(harness, "Weapon scheme");
  EXPECT_NE(harness.find_node(Role::Label, kChooseOriginalData), nullptr);
  data_source::test_support::open_folder_fields(page.data).asset_store = folder.store;
  (void)harness.frame();
  // The folder does contain schemes, but the selector reads schemes.supplied, which this test
  // leaves empty. Only the presence of the store changes the message, while the popup stays open.
  EXPECT_NE(harness.find_node(Role::Label, kNoSuppliedSchemes), nullptr);
}

TEST(SetupSchemeSelector, APickStartsTheLoadWithTheFingerprintAndKeepsTheSchemeUntilItIsApplied) {
  SchemeFolder folder;
  SelectorPage page;
  page.offer_two_weapon_schemes();
  data_source::test_support::open_folder_fields(page.data).asset_store = folder.store;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  open_selector(harness, "Weapon scheme");
  // The pick, the start of the load and the notes about it all happen within this one action, so
  // the checks below need no further frame.
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "a.b", ui::kActionClick));

  EXPECT_FALSE(page.data.slot.empty());
  EXPECT_EQ(page.schemes.weapon_pending, std::optional<std::string>("Weapons/a.b.wep"));
  EXPECT_EQ(page.data.slot.fingerprint, page.desktop().setup_fingerprint());
  EXPECT_EQ(page.terrain_status,
            "Loading Weapon scheme… Previous selection retained until validation succeeds.");
  EXPECT_TRUE(page.data.scheme_load_awaited());
  EXPECT_EQ(page.data.data_operation_owner(), (data_source::PageRef{data_source::kPageSetup, 0}));
  // The draft and the record stay as they were until the result is applied.
  EXPECT_EQ(page.draft.weapons, std::optional<std::uint64_t>(7));
  EXPECT_EQ(page.schemes.weapon_record, (SchemeChoiceRecord{"Weapons/Classic.wep", 7}));

  // While the load runs both selectors are disabled.
  (void)harness.frame();
  EXPECT_TRUE(combo(harness, "Weapon scheme")->disabled);
  EXPECT_TRUE(combo(harness, "Option scheme")->disabled);

  data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(page.data.slot, "the scheme's load");
  // The poll is a variant around a variant: first it must hold a message at all, then that message
  // must be a weapons read. Each ASSERT guards the dereference that follows it.
  auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  ASSERT_NE(message, nullptr);
  auto* read = std::get_if<data_source::WeaponsFileRead>(message);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name, "Weapons/a.b.wep");
  EXPECT_EQ(read->byte_count, formats::kWeaponSchemeBytes);
  ASSERT_NE(read->scheme, nullptr);
  EXPECT_EQ(std::static_pointer_cast<const formats::WeaponScheme>(read->scheme)->image().size(),
            formats::kWeaponSchemeBytes);

  // The pump applies it: the draft takes the scheme under a new identity and the record follows.
  SetupSchemeHandlers handlers(page);
  // The page handed in is the owner that the pick recorded. The poll is moved, so message and read
  // must not be used after this call.
  data_source::pump_data_operation_results(page.data, {{data_source::kPageSetup, 0}}, std::move(poll),
                                           handlers);
  EXPECT_EQ(page.draft.weapons, std::optional<std::uint64_t>(8));
  EXPECT_EQ(page.schemes.weapon_record, (SchemeChoiceRecord{"Weapons/a.b.wep", 8}));
  EXPECT_FALSE(page.schemes.weapon_pending.has_value());
  // The setup's step reports the outcome in the terrain status once the slot is idle.
  settle_scheme_load_report(page.data, false, page.terrain_status);
  // Passing false leaves the load awaited; only the call with true ends the wait and writes the
  // outcome.
  EXPECT_TRUE(page.data.scheme_load_awaited());
  settle_scheme_load_report(page.data, true, page.terrain_status);
  EXPECT_FALSE(page.data.scheme_load_awaited());
  EXPECT_EQ(page.terrain_status, "Weapon settings loaded. Changes are kept for this run.");
  (void)harness.frame();
  EXPECT_EQ(combo(harness, "Weapon scheme")->value, std::optional<std::string>("a.b"));
}

// The saved schemes of the selector's kind follow the supplied files, by name and in library order;
// picking one asks the desktop to select it at once (no load), says so, and the closed control then
// reads its name with its row checked. A refusal is said; a name the library lost is not chosen.
TEST(SetupSchemeSelector, SavedSchemesFollowTheSuppliedFilesAndAreSelectedByName) {
  SelectorPage page;
  page.offer_two_weapon_schemes();
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  page.saved = {{"Fast", weapons, true},
                {"My_rules", testkit::write_default_option_scheme(), false},
                {"Slow", weapons, true}};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  open_selector(harness, "Weapon scheme");
  // The order of the tree's nodes is not taken for the visual one: the rows are sorted by their
  // top edge, the second of the four bounds, to read the list from top to bottom.
  std::vector<std::pair<double, std::string>> ordered;
  for (const auto& [id, node] : harness.tree().nodes)
    if (node.role == Role::ListBoxOption && node.label && node.bounds)
      ordered.emplace_back((*node.bounds)[1], *node.label);
  std::ranges::sort(ordered);
  std::vector<std::string> labels;
  for (const auto& [top, label] : ordered) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Classic", "a.b", "Fast", "Slow"}));

  // Chosen: selected at once, under its name, with no load and without game data.
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Slow", ui::kActionClick));
  EXPECT_EQ(page.selected, (std::vector<std::string>{"Slow"}));
  EXPECT_TRUE(page.data.slot.empty());
  EXPECT_EQ(page.terrain_status, "Saved weapon scheme Slow selected.");
  (void)harness.frame();
  EXPECT_EQ(combo(harness, "Weapon scheme")->value, std::optional<std::string>("Slow"));
  open_selector(harness, "Weapon scheme");
  ASSERT_NE(harness.find_node(Role::ListBoxOption, "Slow"), nullptr);
  EXPECT_EQ(harness.find_node(Role::ListBoxOption, "Slow")->toggled, std::optional<bool>(true));
  EXPECT_NE(harness.find_node(Role::ListBoxOption, "Classic")->toggled, std::optional<bool>(true));

  // The option selector offers the option scheme alone, without supplied files or game data.
  harness.key(ui::Key::Escape);
  (void)harness.frame();
  open_selector(harness, "Option scheme");
  // This selector has neither supplied files nor a store, yet the label asking for the game data
  // must not appear, because one saved option scheme fills the list.
  EXPECT_EQ(harness.find_node(Role::Label, kChooseOriginalData), nullptr);
  EXPECT_NE(harness.find_node(Role::ListBoxOption, "My_rules"), nullptr);
  EXPECT_EQ(harness.find_node(Role::ListBoxOption, "Fast"), nullptr);

  // A refused selection says why and keeps the setup.
  page.selection_refusal = "Option scheme refused.";
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "My_rules", ui::kActionClick));
  EXPECT_EQ(page.terrain_status, "Option scheme refused.");
  EXPECT_FALSE(page.draft.options.has_value());

  // A name the library no longer holds is not chosen.
  page.selected.clear();
  // The selection is called directly, without the popup, to reach the case where a name is gone by
  // the time the choice arrives; a freshly drawn list offers only names that exist.
  SchemeSelectorDesktop d = page.desktop();
  d.saved = &page.saved;
  d.select_saved = [&](SchemeKind, const scheme_library::SchemeRecord& record) -> std::optional<std::string> {
    page.selected.push_back(record.name);
    return std::nullopt;
  };
  select_saved_scheme(d, SchemeKind::Weapons, "Gone");
  // My_rules is in the library, but as an option scheme; asking for it as a weapon scheme must
  // count as gone.
  select_saved_scheme(d, SchemeKind::Weapons, "My_rules");
  EXPECT_TRUE(page.selected.empty());
  EXPECT_EQ(page.terrain_status, kSavedSchemeGone);
  EXPECT_EQ(saved_scheme_names(page.saved, SchemeKind::Options), (std::vector<std::string>{"My_rules"}));
}

TEST(SetupSchemeSelector, ASetupChangeDuringTheLoadCancelsIt) {
  SchemeFolder folder;
  SelectorPage page;
  page.schemes.supplied.options = {"Options/Blitz.opt"};
  data_source::test_support::open_folder_fields(page.data).asset_store = folder.store;
  // The worker waits until the test has changed the setup.
  std::promise<void> go;
  // A shared future can be copied, which std::function requires of the lambdas that capture it; a
  // plain future could not be.
  std::shared_future<void> gate = go.get_future().share();
  const data_source::ThreadStarter threads = data_source::detached_worker_starter();
  // The load's own body is wrapped, so the real worker thread starts but stops at the gate.
  // Without the gate the load could finish before the setup is changed.
  page.data.slot.start_thread = [threads, gate](std::string_view name, std::function<void()> body) {
    return threads(name, [gate, body = std::move(body)] {
      gate.wait();
      body();
    });
  };
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  open_selector(harness, "Option scheme");
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Blitz", ui::kActionClick));
  ASSERT_FALSE(page.data.slot.empty());
  EXPECT_EQ(page.schemes.option_pending, std::optional<std::string>("Options/Blitz.opt"));

  // The same setup leaves the load alone; another one cancels it.
  data_source::cancel_if_setup_changed(page.data.slot, page.desktop().setup_fingerprint());
  EXPECT_FALSE(page.data.slot.cancel_requested);
  // The team count goes from 0 to 1, so the digest is taken over 0, 0, 1 in place of 0, 0, 0.
  page.draft.teams.push_back(app::SetupTeamEntry{std::nullopt, app::TeamId{1}});
  data_source::cancel_if_setup_changed(page.data.slot, page.desktop().setup_fingerprint());
  EXPECT_TRUE(page.data.slot.cancel_requested);
  // Opened only after the cancel request stands, and before the wait below, which needs the worker
  // to finish.
  go.set_value();
  // A cancelled load ends as discarded and not as a message, so there is no result to apply to the
  // draft, and the slot is free for another pick.
  EXPECT_TRUE(std::holds_alternative<data_source::PollDiscarded>(
      data_source::test_support::wait_for_data_job(page.data.slot, "the scheme's load")));
  EXPECT_TRUE(page.data.slot.empty());
}

TEST(SetupSchemeSelector, ARefusedStartChangesOnlyTheTerrainStatus) {
  SchemeFolder folder;
  SelectorPage page;
  page.offer_two_weapon_schemes();
  data_source::test_support::open_folder_fields(page.data).asset_store = folder.store;
  // Acts like a system that cannot start a thread. The body is dropped without being run, so the
  // start has to report the error and leave the slot empty.
  page.data.slot.start_thread = [](std::string_view,
                                   std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Resource temporarily unavailable"));
  };
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  open_selector(harness, "Weapon scheme");
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "a.b", ui::kActionClick));
  EXPECT_EQ(page.terrain_status, "Could not start data inspection: Resource temporarily unavailable");
  // Stays empty because the pending path is noted only after a start has succeeded; a leftover
  // path would be credited to the next scheme applied.
  EXPECT_FALSE(page.schemes.weapon_pending.has_value());
  EXPECT_FALSE(page.data.scheme_load_awaited());
  EXPECT_EQ(page.schemes.weapon_record, (SchemeChoiceRecord{"Weapons/Classic.wep", 7}));
  EXPECT_TRUE(page.data.slot.empty());
}

TEST(SetupSchemeSelector, APickWithoutGameDataChangesNothing) {
  SelectorPage page;
  // Listed by hand with no store open, so the row can be clicked while there is nothing to read
  // the file from.
  page.schemes.supplied.weapons = {"Weapons/Classic.wep"};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  open_selector(harness, "Weapon scheme");
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Classic", ui::kActionClick));
  EXPECT_TRUE(page.data.slot.empty());
  EXPECT_FALSE(page.schemes.weapon_pending.has_value());
  EXPECT_TRUE(page.terrain_status.empty());
}

TEST(SetupSchemeSelector, HoverOrFocusGivesTheHintAndStringTablesGiveTheCaption) {
  frontend_menu::FrontendStringTables texts;
  // 139 is the string id of the weapon caption. Only the visible caption changes to "Arsenal"; the
  // hint below still says "Weapon scheme", since it is built from the widget key.
  texts.base[139] = "Arsenal";
  SelectorPage page;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    SchemeSelectorDesktop d = page.desktop_reading(texts);
    page.page_hint.clear();
    setup_scheme_selector(d, ui, page.layout, SchemeKind::Weapons, &page.page_hint);
  });
  (void)harness.frame();
  const ui::AccessNode* weapons = combo(harness, "Arsenal");
  ASSERT_NE(weapons, nullptr);
  ASSERT_TRUE(weapons->bounds.has_value());
  // Without a template the drop-down stands at (330, 192) from the page origin, 23 points high.
  EXPECT_EQ((*weapons->bounds)[0], 330.0);
  EXPECT_EQ((*weapons->bounds)[1], 192.0);
  EXPECT_TRUE(page.page_hint.empty());
  // The point lies 10 to the right of the control's corner and 8 below it, well within its 23
  // points of height.
  harness.move_to({340.0F, 200.0F});
  (void)harness.frame();
  EXPECT_EQ(page.page_hint,
            "Choose the Weapon scheme. Failed imports preserve the previously selected scheme.");
}

// The texts painted in the frame.
std::vector<std::string> painted_texts(const ui::FrameOutput& output) {
  std::vector<std::string> texts;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
    if (text != nullptr && text->galley && text->galley->job) texts.push_back(text->galley->job->text);
  }
  return texts;
}

TEST(SetupSectionFrames, CaptionsFromTheStringTablesElseBuiltIn) {
  frontend_menu::FrontendStringTables texts;
  // Only id 39 is given, so the first frame shows "Teams" in place of "Player roster", while 162
  // is missing and leaves the second frame with its built-in caption.
  texts.base[39] = "Teams";
  SelectorPage page;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    SchemeSelectorDesktop d = page.desktop_reading(texts);
    setup_section_frames(d, ui, page.layout);
  });
  (void)harness.frame();
  const std::vector<std::string> painted = painted_texts(harness.output());
  EXPECT_NE(std::ranges::find(painted, "Teams"), painted.end());
  EXPECT_NE(std::ranges::find(painted, "Selected terrain"), painted.end());
  EXPECT_EQ(std::ranges::find(painted, "Player roster"), painted.end());
}

TEST(SetupSchemeSelector, WithTheTemplateTheDropDownIsTheClosedControlAtItsTemplatePlace) {
  SelectorPage page;
  page.layout.template_present = true;
  page.layout.geometry.dialog_template = frontend_menu::DialogTemplate{};
  page.layout.geometry.dialog_template->rect = {0, 0, 424, 265};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); });
  (void)harness.frame();
  const ui::AccessNode* weapons = combo(harness, "Weapon scheme");
  ASSERT_NE(weapons, nullptr);
  ASSERT_TRUE(weapons->bounds.has_value());
  // (218, 103) in dialog units is (327, 167) in points; the open list's 185 units do not count.
  EXPECT_EQ((*weapons->bounds)[0], 327.0);
  EXPECT_EQ((*weapons->bounds)[1], 167.0);
  // The last of the four bounds is the bottom edge, so the difference is the height, held to that
  // of the closed control.
  EXPECT_LE((*weapons->bounds)[3] - (*weapons->bounds)[1], 23.0);
}

TEST(SchemeLoads, TheReadersRefuseWhatIsNoScheme) {
  SchemeFolder folder;
  data_source::DataJobContext context;
  const data_source::DataJobMessage broken =
      scheme_editor_storage::load_weapon_file_job(*folder.store, "Weapons/Broken.wep", context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(broken));
  EXPECT_FALSE(std::get<data_source::Failed>(broken).text.empty());
  const data_source::DataJobMessage missing =
      scheme_editor_storage::load_option_file_job(*folder.store, "Options/None.opt", context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(missing));
  // Asked for in small letters: the lookup ignores case, and the result carries the path as the
  // index spells it, which is also the spelling of the supplied rows.
  const data_source::DataJobMessage options =
      scheme_editor_storage::load_option_file_job(*folder.store, "options/blitz.opt", context);
  ASSERT_TRUE(std::holds_alternative<data_source::OptionsFileRead>(options));
  EXPECT_EQ(std::get<data_source::OptionsFileRead>(options).name, "Options/Blitz.opt");
  const data_source::DataJobMessage huge =
      scheme_editor_storage::load_option_file_job(*folder.store, "Options/Huge.opt", context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(huge));
  EXPECT_EQ(std::get<data_source::Failed>(huge).text, "Option import has 5000 bytes; limit is 4096");
  // Set last, because the flag stays set for later reads with this context. Classic.wep is a valid
  // scheme, so only the cancel can make this read fail.
  context.cancel->store(true);
  const data_source::DataJobMessage cancelled =
      scheme_editor_storage::load_weapon_file_job(*folder.store, "Weapons/Classic.wep", context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(cancelled));
  EXPECT_EQ(std::get<data_source::Failed>(cancelled).text, data_source::kLoadingCancelled);
}

}  // namespace
}  // namespace zk::setup_selectors
