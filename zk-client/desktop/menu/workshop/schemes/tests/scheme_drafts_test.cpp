/*
 * Checks the naming rules, the steps of a draft from save to commit, the picker's label and the
 * depth of the editor's undo history. The draft tests run against `FakeDesktop`, whose public
 * fields play both the user and the data job: a test changes them between calls to stand for an
 * edit or a finished load. Each test builds its own desktop, so nothing carries over between
 * tests.
 */
#include "zk/workshop_schemes/scheme_drafts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::workshop_schemes {
namespace {

// A weapon scheme of our own writer, told apart by one byte of its rows.
std::vector<std::uint8_t> weapon_bytes(std::uint8_t mark = 0) {
  std::vector<std::uint8_t> bytes = testkit::write_weapon_scheme(testkit::WeaponRows{});
  // Written for mark 0 as well, so two calls with the same mark give equal bytes, and
  // `weapon_bytes(9)` differs from the desktop's default document.
  bytes[100] = mark;
  return bytes;
}

// The desktop as the drafts see it: a library that loads when asked and a save job that starts.
class FakeDesktop final : public SchemeDraftDesktop {
 public:
  // Set by a job that starts and never cleared by the fake; a test sets it back to false to end
  // the job.
  bool running = false;
  std::optional<std::vector<std::uint8_t>> weapons = weapon_bytes();
  std::string name = "Fast";
  // Page 11 with sub page 2 is a place where a weapon draft counts as current, so the tests
  // needn't set either before saving one.
  std::uint8_t page = 11;
  std::uint8_t sub_page = 2;
  bool loaded = false;
  bool load_starts = true;
  std::vector<SchemeRecord> records;
  std::string status;
  int saves = 0;
  std::optional<SchemeSaveDraft> queued;
  std::optional<SchemeSaveDraft> replace;
  // A real object rather than null, so that a test can swap in another and see that identity is
  // what counts.
  std::shared_ptr<const void> store = std::make_shared<int>(1);

  bool data_job_running() const override { return running; }
  std::optional<std::vector<std::uint8_t>> working_bytes(SchemeKind kind) const override {
    // Only a weapon document can be open here; asking for options is how a test gets the refusal
    // for a missing document.
    return kind == SchemeKind::Weapons ? weapons : std::nullopt;
  }
  std::string scheme_name_field() const override { return name; }
  std::optional<std::string> game_data_folder() const override { return "/games/data"; }
  std::optional<std::string> user_storage_folder() const override { return "/home/user"; }
  std::shared_ptr<const void> asset_store() const override { return store; }
  std::uint64_t source_generation() const override { return 3; }
  std::uint8_t shell_page() const override { return page; }
  std::uint8_t shell_sub_page() const override { return sub_page; }
  bool library_loaded() const override { return loaded; }
  const std::vector<SchemeRecord>& library() const override { return records; }
  std::expected<bool, std::string> user_copy_exists(const SchemeSaveDraft&) const override { return false; }
  // With `load_starts` false no job runs and the reason goes to `status`, which is how a caller
  // learns of the failure. A started load doesn't set `loaded`; the test does that when it ends
  // the job.
  void start_scheme_library_load() override {
    if (load_starts)
      running = true;
    else
      status = "User storage is unavailable.";
  }
  // Counts the save and holds the job, but leaves `records` alone, so what was written can't be
  // read back from this fake.
  void start_scheme_save_job(SchemeKind, bool) override {
    ++saves;
    running = true;
  }
  std::string status_line() const override { return status; }
  void set_status_line(std::string text) override { status = std::move(text); }
  void clear_pending_save_mark() override {}
  std::optional<SchemeSaveDraft>& queued_draft() override { return queued; }
  std::optional<SchemeSaveDraft>& replace_draft() override { return replace; }
};

TEST(SchemeName, Rules) {
  struct Case {
    std::string text;
    SchemeKind kind;
    std::string result;  // empty: refused with `error`
    std::string_view error;
  };
  std::string twenty_multibyte;
  // Two bytes but one character each time, 40 bytes in all. The name is accepted while 21 plain
  // letters are refused, which shows that the limit of 20 counts characters.
  for (int i = 0; i < 20; ++i) twenty_multibyte += "\xc3\xa9";
  const Case cases[] = {
      {"  Fast  ", SchemeKind::Weapons, "Fast", ""},
      {std::string(21, 'a'), SchemeKind::Options, "", kSchemeNameLength},
      {std::string(20, 'a'), SchemeKind::Options, std::string(20, 'a'), ""},
      {"    ", SchemeKind::Options, "", kSchemeNameLength},
      {twenty_multibyte, SchemeKind::Options, twenty_multibyte, ""},
      {"DEFAULT SCHEME", SchemeKind::Weapons, "", "That name is the game's own."},
      // The earlier game's name is refused for weapons only; for options the general rule speaks.
      {"Default scheme", SchemeKind::Options, "", kSchemeNameLength},
      {"CON", SchemeKind::Options, "", "CON is a name Windows keeps for a device. Choose another name."},
      {" Default ", SchemeKind::Weapons, "", scheme_library::kBuiltInSchemeNameRefusal},
      {"tab\tin", SchemeKind::Options, "", kSchemeNameLength},
  };
  for (const Case& c : cases) {
    // Every case gets the same reserved name and refusal, so the kind alone decides whether the
    // reserved name's own message applies.
    const auto got =
        check_workshop_scheme_name(c.text, c.kind, "Default scheme", "That name is the game's own.");
    if (c.result.empty()) {
      ASSERT_FALSE(got) << c.text;
      EXPECT_EQ(got.error(), c.error);
    } else {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.result);
    }
  }
  // A reserved name given without a refusal text of its own must still be refused, with the
  // fallback message.
  const auto fallback =
      check_workshop_scheme_name("default scheme", SchemeKind::Weapons, "Default scheme", std::nullopt);
  ASSERT_FALSE(fallback);
  EXPECT_EQ(fallback.error(), kReservedNameFallback);
}

TEST(SchemeDrafts, SavingWhileAJobRunsIsRefused) {
  FakeDesktop desktop;
  // The default document and name would pass, so the running job is the only ground for a refusal.
  desktop.running = true;
  const auto result = save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kWaitForSchemeJob);
}

TEST(SchemeDrafts, NoDocumentAndBadNames) {
  FakeDesktop desktop;
  // The name "Fast" is a good one, so this refusal comes from the missing option document, which
  // is looked for before the name.
  EXPECT_EQ(save_workshop_scheme_draft(desktop, SchemeKind::Options, false).error(), kLoadSchemeFirst);
  // A library save asks the saved-scheme rule, whichever page called it.
  desktop.name = "Two words";
  // One desktop serves all these calls because a refused name stops the save before the library
  // load. Had a load started, the next call would report the running job instead.
  EXPECT_EQ(save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false).error(), kSchemeNameLength);
  desktop.name = "CON";
  EXPECT_EQ(save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false).error(),
            "CON is a name Windows keeps for a device. Choose another name.");
  desktop.name = std::string(21, 'a');
  EXPECT_EQ(save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false).error(), kSchemeNameLength);
}

TEST(SchemeDrafts, AnEditDuringTheLibraryLoadRefusesTheQueuedDraft) {
  FakeDesktop desktop;
  // The library isn't loaded yet, so success here means that the load has started and the draft is
  // waiting, not that a save has begun.
  ASSERT_TRUE(save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false));
  ASSERT_TRUE(desktop.queued);
  EXPECT_EQ(desktop.status, kCheckingNames);
  // The user edits the scheme while the library loads.
  desktop.weapons = weapon_bytes(9);
  // Ends the load by hand: the job stops and the library counts as loaded, the state in which a
  // queued draft is due for its check.
  desktop.running = false;
  desktop.loaded = true;
  // Takes the draft out of its slot before checking it, so the same draft can't be picked up
  // twice.
  SchemeSaveDraft queued = *std::exchange(desktop.queued, std::nullopt);
  const auto result = check_scheme_draft(desktop, std::move(queued));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kDraftChanged);
  EXPECT_EQ(desktop.saves, 0);
}

TEST(SchemeDrafts, ALibraryLoadThatCannotStartReportsTheStatus) {
  FakeDesktop desktop;
  desktop.load_starts = false;
  EXPECT_EQ(save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false).error(),
            "User storage is unavailable.");
  // The draft is queued only once the load runs, so a failed start must leave the slot empty.
  EXPECT_FALSE(desktop.queued);
}

TEST(SchemeDrafts, FastOverFastAsksToReplaceAndOtherKindsNeverClash) {
  FakeDesktop desktop;
  desktop.loaded = true;
  // The last field tells the kind: false makes this an option scheme, while the scheme being saved
  // is a weapon one.
  desktop.records = {{"fast", weapon_bytes(1), false}};
  ASSERT_TRUE(save_workshop_scheme_draft(desktop, SchemeKind::Weapons, false));
  EXPECT_EQ(desktop.saves, 1);  // an option scheme of that name does not clash
  EXPECT_FALSE(desktop.replace);

  // A fresh desktop is needed, as the save above left the first one with a running job that would
  // refuse another.
  FakeDesktop clash;
  clash.loaded = true;
  // Now the record is a weapon scheme, and "fast" and "Fast" share a key, so the save has to stop
  // and ask.
  clash.records = {{"fast", weapon_bytes(1), true}};
  ASSERT_TRUE(save_workshop_scheme_draft(clash, SchemeKind::Weapons, false));
  EXPECT_EQ(clash.saves, 0);
  ASSERT_TRUE(clash.replace);
  EXPECT_EQ(clash.status, kNameTakenStatus);
  // "Replace" commits it while still current; a stale one keeps the saved scheme.
  SchemeSaveDraft draft = *clash.replace;
  // The name field no longer matches the draft's "Fast", which makes the draft stale. The commit
  // gets a copy, so the same draft can be tried again once the name is put back.
  clash.name = "Faster";
  EXPECT_EQ(commit_scheme_draft(clash, draft).error(), kDraftChangedRetained);
  clash.name = "Fast";
  // The clashing record is still there, but a commit doesn't look at the library; the replace
  // answer has already settled that.
  EXPECT_TRUE(commit_scheme_draft(clash, draft));
  EXPECT_EQ(clash.saves, 1);
}

TEST(SchemeDrafts, CurrentnessFollowsEveryCapturedFact) {
  FakeDesktop desktop;
  desktop.loaded = true;
  desktop.running = true;  // hold the draft instead of saving
  // Built by hand from the very values the fake answers with, so each later change to the desktop
  // is the only difference.
  const SchemeSaveDraft draft{"Fast", weapon_bytes(),      "/games/data", "/home/user", desktop.store,
                              3,      SchemeKind::Weapons, false};
  desktop.running = false;
  EXPECT_TRUE(scheme_draft_is_current(desktop, draft));
  desktop.sub_page = 1;
  EXPECT_FALSE(scheme_draft_is_current(desktop, draft));
  // Put back so that the next refusal can come from the store alone.
  desktop.sub_page = 2;
  desktop.store = std::make_shared<int>(1);  // equal content, another store
  EXPECT_FALSE(scheme_draft_is_current(desktop, draft));
}

TEST(SchemePicker, AChoiceWhileBusyKeepsTheLabel) {
  std::optional<std::string> label = "Default";
  const SchemePickerChoice game_file{SchemePickerChoice::Source::GameFile, "Pro.wep"};
  const auto refused = take_picker_choice(label, game_file, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kPickerBusy);
  // The refused choice must not have replaced the label with "Pro.wep".
  EXPECT_EQ(label, "Default");
  ASSERT_TRUE(take_picker_choice(label, game_file, false));
  EXPECT_EQ(label, "Pro.wep");
  ASSERT_TRUE(
      take_picker_choice(label, SchemePickerChoice{SchemePickerChoice::Source::Saved, "Fast"}, false));
  // Choosing a saved scheme clears the label rather than setting it to "Fast".
  EXPECT_FALSE(label);
}

TEST(SchemeHistory, UndoAfter130EditsGoesBack128Steps) {
  auto opened = scheme_editor::open_option_scheme_document(testkit::write_default_option_scheme());
  ASSERT_TRUE(opened);
  scheme_editor::SchemeDocument document = std::move(*opened);
  for (int i = 1; i <= 130; ++i) {
    std::vector<std::uint8_t> bytes = document.working;
    // The byte carries the number of the edit, so the final value tells which state the undo ended
    // on; 130 still fits in a byte.
    bytes[20] = static_cast<std::uint8_t>(i);
    scheme_editor::record_scheme_edit(document, std::move(bytes));
  }
  int steps = 0;
  // Ends only because each undo takes an entry off the history, so the count of steps is the
  // number of states kept.
  while (!document.undo.empty()) {
    scheme_editor::undo_scheme_edit(document);
    ++steps;
  }
  EXPECT_EQ(steps, 128);
  // Before each edit the history gains the state it replaces: the opened bytes, then 1 to 129, 130
  // in all. Keeping 128 drops the two oldest, the opened bytes and 1, so the last undo lands on 2.
  EXPECT_EQ(document.working[20], 2);
}

}  // namespace
}  // namespace zk::workshop_schemes
