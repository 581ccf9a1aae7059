// The result pump: the markers' order, the lifetime of the owner and focus of one job, the stale
// result test and the inline handlers' sentences.
#include "zk/data_source/result_pump.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/data_source/resource_preview.h"
#include "zk/ui/ui_context.h"

namespace zk::data_source {
namespace {

// Wraps a finished job's message as a poll, the same form in which the pump receives idle and
// discarded outcomes.
DataJobPoll message(DataJobMessage m) {
  return DataJobPoll{std::move(m)};
}

// A failure is an ordinary message to the pump, which decides from the pending markers where its
// text goes.
DataJobPoll failed(std::string text) {
  return message(Failed{std::move(text)});
}

TEST(ResultPump, IdleChangesNothingAtAll) {
  DataSourceState state;
  data_source::test_support::pending_markers(state).data_operation_owner = PageRef{kPageSetup, 0};
  data_source::test_support::pending_markers(state).focus_return = ui::WidgetId{42};
  data_source::test_support::pending_markers(state).mission_job = MissionJob{};
  // An idle poll brings no outcome, so the markers of a job that may still be running have to
  // survive it.
  pump_data_operation_results(state, {}, PollIdle{});
  EXPECT_TRUE(state.data_operation_owner());
  EXPECT_TRUE(state.focus_return());
  EXPECT_TRUE(state.mission_job());
  EXPECT_EQ(state.status_line(), kInitialDataStatus);
}

TEST(ResultPump, ADiscardedProgressSaveSpeaksOnlyInTheMissionsView) {
  DataSourceState state;
  // The kind of the mission job selects the sentence: a stopped save asks the user to confirm what
  // was saved, while a stopped preparation, tested below, says that nothing changed.
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::ProgressSave};
  pump_data_operation_results(state, {}, PollDiscarded{});
  EXPECT_EQ(state.mission_status(),
            "Progress save stopped. Retry saving or reload to confirm saved progress.");
  EXPECT_EQ(state.status_line(), kInitialDataStatus);
  EXPECT_FALSE(state.mission_job());
}

// Two markers crossed with two outcomes. In all four cases the owner and the focus return are
// cleared and the general status line is left alone.
TEST(ResultPump, ACancelledOrFailedMissionJobOrCueEndsItsOwnerAndFocus) {
  struct Case {
    std::string name;
    bool cue;
    DataJobPoll poll;
  };
  std::vector<Case> cases;
  cases.push_back({"cancelled mission preparation", false, PollDiscarded{}});
  cases.push_back({"failed mission preparation", false, failed("Terrain is damaged.")});
  cases.push_back({"cancelled frontend cue", true, PollDiscarded{}});
  cases.push_back({"failed frontend cue", true, failed("Cue missing.")});
  // The reference is not const because the poll is moved out of the case below; the name stays
  // usable in the failure messages.
  for (Case& c : cases) {
    DataSourceState state;
    if (c.cue) {
      data_source::test_support::pending_markers(state).frontend_cue_job = FrontendCueJob{};
    } else {
      data_source::test_support::pending_markers(state).mission_job =
          MissionJob{.kind = MissionJob::Kind::Preparation};
    }
    // Owner and focus are set so that their clearing can be seen.
    data_source::test_support::pending_markers(state).data_operation_owner = PageRef{kPagePlay, 0};
    data_source::test_support::pending_markers(state).focus_return = ui::WidgetId{7};
    pump_data_operation_results(state, {}, std::move(c.poll));
    EXPECT_FALSE(state.data_operation_owner()) << c.name;
    EXPECT_FALSE(state.focus_return()) << c.name;
    EXPECT_EQ(state.status_line(), kInitialDataStatus) << c.name;
  }
  DataSourceState cue;
  data_source::test_support::pending_markers(cue).frontend_cue_job = FrontendCueJob{};
  // The pump puts its own prefix before the job's error text.
  pump_data_operation_results(cue, {}, failed("Cue missing."));
  EXPECT_EQ(cue.audio_status(), "Frontend cue could not load: Cue missing.");
  DataSourceState mission;
  data_source::test_support::pending_markers(mission).mission_job =
      MissionJob{.kind = MissionJob::Kind::Preparation};
  // A discarded poll carries no text of its own, so the whole sentence comes from the pump.
  pump_data_operation_results(mission, {}, PollDiscarded{});
  EXPECT_EQ(mission.mission_status(),
            "Mission preparation cancelled. Previous selections and progress retained.");
}

TEST(ResultPump, OneFailureReachesTheLanguageTheAboutAndTheGeneralLine) {
  DataSourceState state;
  data_source::test_support::pending_markers(state).language_job = LanguageJob{};
  data_source::test_support::pending_markers(state).about_job = true;
  // The two markers do not exclude each other: one failure is reported to both views, each with
  // its own prefix, and also bare on the general line. A failed mission or cue, by contrast,
  // leaves that line untouched.
  pump_data_operation_results(state, {}, failed("x"));
  EXPECT_EQ(state.language_status(), "Language not changed: x");
  EXPECT_EQ(state.about_status(), "About document could not be loaded: x");
  EXPECT_EQ(state.status_line(), "x");
  EXPECT_FALSE(state.language_job());
  EXPECT_FALSE(state.about_job());
}

TEST(ResultPump, DiscardedOutcomesNameWhatWasRetained) {
  DataSourceState state;
  // With no marker set, the cancellation is reported on the general line.
  pump_data_operation_results(state, {}, PollDiscarded{});
  EXPECT_EQ(state.status_line(), "Loading cancelled. Previous folder, setup and previews retained.");
  DataSourceState audio;
  // The audio marker redirects the same outcome to the audio view, and the general line keeps its
  // first text.
  data_source::test_support::pending_markers(audio).audio_sample_requested = true;
  pump_data_operation_results(audio, {}, PollDiscarded{});
  EXPECT_EQ(audio.audio_status(), "Audio opening cancelled. Previous playback retained.");
  EXPECT_EQ(audio.status_line(), kInitialDataStatus);
}

TEST(ResultPump, InlineResultsAndTheirSentences) {
  DataSourceState state;
  // The caption joins the file name, the byte count as given and the number of teams in the pool.
  // A default pool already counts as 10.
  pump_data_operation_results(state, {}, message(TeamPoolRead{{}, "ZKTEAM.st1", 4120}));
  EXPECT_EQ(state.team_pool_caption(), "ZKTEAM.st1 (4120 bytes): 10 stored teams. Choose teams below.");
  EXPECT_EQ(state.status_line(), "Team pool imported. No teams selected automatically.");
  pump_data_operation_results(state, {}, message(ResourceRead{"Data/land.dat", 99}));
  EXPECT_EQ(state.status_line(), "Read Data/land.dat (99 bytes). Format validity has not been checked.");
  pump_data_operation_results(state, {}, message(UserContentLoaded{}));
  EXPECT_EQ(state.status_line(), "Named user-content operation finished. Previous setup retained.");
  pump_data_operation_results(state, {}, message(SetupProfileSaved{}));
  EXPECT_EQ(state.status_line(), "Applied setup profile saved atomically.");
  // From here several results arrive while another page is shown. They are dropped with a sentence
  // that names the view they belonged to, and the earlier data stays.
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(LegacyFileInspected{}));
  EXPECT_EQ(state.status_line(), "Legacy inspection finished outside its view. Previous record retained.");
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(SpeechCueCatalogueLoaded{}));
  EXPECT_EQ(state.status_line(),
            "Catalogue finished loading outside Sound banks. Previous catalogue retained.");
  // A selection is made beforehand so that its clearing can be seen: a choice made in the old
  // catalogue must not carry over to the new one.
  test_support::folder_derived(state).speech_cue_selection = 3;
  // Both the page and the subpage have to match for the catalogue to be accepted; the same kind of
  // message on the play page was refused above.
  pump_data_operation_results(
      state, {{kPageEditor, kSubPageSoundBanks}},
      message(SpeechCueCatalogueLoaded{"names.wdb", 640, std::make_shared<int>(1), 20}));
  EXPECT_EQ(state.status_line(), "Speech cue catalogue loaded.");
  EXPECT_EQ(state.derived().speech_catalogue_summary, "names.wdb (640 bytes): 20 speech cues.");
  EXPECT_FALSE(state.derived().speech_cue_selection);
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(SetupRecordImported{}));
  EXPECT_EQ(state.status_line(), "Setup import finished outside Setup. Previous setup retained.");
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(WeaponsFileRead{}));
  EXPECT_EQ(state.status_line(),
            "Weapon import finished outside its setup or editor. Previous scheme retained.");
  pump_data_operation_results(state, {{kPageSettings, 0}}, message(WalkResourcesReady{}));
  EXPECT_EQ(state.status_line(), "Selected terrain and tumbet resources are ready to preview.");
  const SceneResourcesChecked checked{"Data/land.dat",        1920, 696, "Data/Gfx/Gfx.dir",
                                      "data\\spr\\wwalk.spr", 4,    true};
  // The message gets a copy, so the original remains for the comparison with the stored check.
  pump_data_operation_results(state, {{kPageSettings, 0}}, message(checked));
  EXPECT_EQ(state.status_line(), "Scene resources checked.");
  EXPECT_EQ(state.last_scene_check, checked);
  // A failed check keeps the last successful one.
  pump_data_operation_results(state, {{kPageSettings, 0}}, message(Failed{"Folder not present."}));
  EXPECT_EQ(state.last_scene_check, checked);
}

TEST(ResultPump, AProgressSaveForAnotherRecordSaysTheSavedProgressWasRetained) {
  DataSourceState state;
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::ProgressSave, .record_identity = 5};
  // The finished save was for record 4 while the marker expects 5, so the newer progress is still
  // unsaved. The marker is cleared all the same, because the job has ended.
  pump_data_operation_results(state, {}, message(MissionProgressSaved{.record_identity = 4}));
  EXPECT_EQ(state.mission_status(),
            "Saved progress was retained; the latest mission progress is not saved yet.");
  EXPECT_FALSE(state.mission_job());
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::ProgressSave, .record_identity = 5};
  // Now the identities are equal, 5 and 5, and the save counts as the latest one.
  pump_data_operation_results(state, {}, message(MissionProgressSaved{.record_identity = 5}));
  EXPECT_EQ(state.mission_status(), "Mission progress saved.");
  // A preparation result while a save is pending is dropped and the save stays pending.
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::ProgressSave};
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(MissionPrepared{}));
  // Clearing the marker here would leave the save's own result with nothing to match. The ASSERT
  // also guards the dereference in the next line.
  ASSERT_TRUE(state.mission_job());
  EXPECT_EQ(state.mission_job()->kind, MissionJob::Kind::ProgressSave);
}

// Missions that keep the prepared mission and fail to start it when asked.
class MissionsDouble final : public ResultHandlers {
 public:
  // Counts the calls that reach the handler, including those where the start then fails.
  int kept = 0;
  // A returned text is the reason why the start failed and becomes the mission status; an empty
  // optional means success.
  std::optional<std::string> mission_prepared(DataSourceState&, MissionPrepared, bool start) override {
    ++kept;
    if (start) return std::string("The mission's terrain is not ready.");
    return std::nullopt;
  }
};

TEST(ResultPump, APreparedMissionIsKeptOnlyForTheRequestStillPending) {
  MissionsDouble missions;
  DataSourceState state;
  // The session has to be open for a prepared mission to be handed over; the last case below
  // closes it.
  data_source::test_support::pending_markers(state).missions_session_open = true;
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::Preparation, .mission = 3, .token = 9};
  // Another token: dropped silently, the marker cleared.
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(MissionPrepared{3, 8, nullptr}), missions);
  // Token 8 came for a marker that waits for 9. The marker is cleared anyway, unlike a language
  // job, which stays pending when another token arrives.
  EXPECT_FALSE(state.mission_job());
  EXPECT_EQ(missions.kept, 0);
  EXPECT_TRUE(state.mission_status().empty());
  // The mismatch above used up the marker, so it is set again before the matching result is
  // delivered.
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::Preparation, .mission = 3, .token = 9};
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(MissionPrepared{3, 9, nullptr}), missions);
  // No start was requested, so the handler is called with start false and the pump's usual
  // sentence is shown.
  EXPECT_EQ(state.mission_status(), "Mission prepared. Start does not alter your saved ordinary setup.");
  EXPECT_EQ(missions.kept, 1);
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::Preparation, .mission = 3, .token = 10};
  // This request is passed to the handler as its start argument.
  data_source::test_support::pending_markers(state).start_mission_when_prepared = true;
  pump_data_operation_results(state, {{kPageResults, 0}}, message(MissionPrepared{3, 10, nullptr}), missions);
  // The handler's reason takes the place of the usual sentence. The results page accepts the
  // mission just as the play page does.
  EXPECT_EQ(state.mission_status(), "The mission's terrain is not ready.");
  // The start request is used up even though the start failed, so a later preparation does not
  // start by itself.
  EXPECT_FALSE(state.start_mission_when_prepared());
  // Without an open missions session nothing is kept.
  data_source::test_support::pending_markers(state).missions_session_open = false;
  data_source::test_support::pending_markers(state).mission_job =
      MissionJob{.kind = MissionJob::Kind::Preparation, .mission = 3, .token = 11};
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(MissionPrepared{3, 11, nullptr}), missions);
  // Mission and token match, but the count stays at 2 because the handler is not reached without
  // an open session.
  EXPECT_EQ(missions.kept, 2);
}

TEST(ResultPump, ALanguageResultOfAPreviousFolderKeepsTheAcceptedText) {
  DataSourceState state;
  data_source::test_support::open_folder_fields(state).asset_store =
      std::make_shared<const assets::AssetStore>();
  data_source::test_support::open_folder_fields(state).data_folder = "/games/a";
  // The folder was installed again (a new store) while the job ran.
  data_source::test_support::pending_markers(state).language_job =
      LanguageJob{.folder = "/games/a",
                  .store = std::make_shared<const assets::AssetStore>(),
                  .folder_revision = 0,
                  .token = 3};
  // The job's stamp still says revision 0, but that alone does not refuse a language result, as
  // the second delivery shows. The first is refused for its store: both stores are empty and the
  // path is the same, yet they are different objects.
  test_support::folder_panel_fields(state).folder_revision = 1;
  // The token matches, so the refusal below cannot come from the token test.
  pump_data_operation_results(state, {}, message(FrontendLanguageLoaded{nullptr, 3}));
  EXPECT_EQ(state.language_status(),
            "Language result belongs to a previous folder; accepted text is retained.");
  // A cancel raised only the revision: the saved file was already replaced, so the result applies.
  data_source::test_support::pending_markers(state).language_job =
      LanguageJob{.folder = "/games/a", .store = state.asset_store(), .folder_revision = 0, .token = 5};
  pump_data_operation_results(state, {}, message(FrontendLanguageLoaded{nullptr, 5}));
  // A null language in an accepted result means that no selection is saved; it is not treated as a
  // failure.
  EXPECT_EQ(state.language_status(),
            "No saved language selection. Import the selected frontend's language resources.");
  // The trailing slash does not make this another folder, so the result with token 4 is accepted
  // further down.
  data_source::test_support::pending_markers(state).language_job =
      LanguageJob{.folder = "/games/a/", .store = state.asset_store(), .folder_revision = 1, .token = 4};
  pump_data_operation_results(state, {}, message(FrontendLanguageLoaded{nullptr, 9}));
  EXPECT_TRUE(state.language_job());  // another token leaves the request pending
  pump_data_operation_results(state, {}, message(FrontendLanguageLoaded{nullptr, 4}));
  EXPECT_EQ(state.language_status(),
            "No saved language selection. Import the selected frontend's language resources.");
}

// Audio that plays, or refuses with the code it was given.
class AudioDouble final : public ResultHandlers {
 public:
  // The code to refuse with; while it is empty, the double reports that the sound plays.
  std::optional<std::uint8_t> refusal;
  // Counts calls to either method, refused ones included.
  int played = 0;
  std::optional<std::uint8_t> play_sample(DataSourceState&, AudioSampleOpened) override {
    ++played;
    return refusal;
  }
  std::optional<std::uint8_t> play_frontend_cue(DataSourceState&, FrontendCueDecoded) override {
    ++played;
    return refusal;
  }
};

TEST(ResultPump, SamplesAndCuesSayWhatPlaysOrWhyNot) {
  AudioDouble audio;
  DataSourceState state;
  // The marker is set again before each sample, since a delivered result ends the request.
  data_source::test_support::pending_markers(state).audio_sample_requested = true;
  AudioSampleOpened sample;
  sample.path = "Data/Wav/Effects/CursorSelect.wav";
  // Channel 1 appears as Effects in the sentence below.
  sample.channel = 1;
  pump_data_operation_results(state, {{kPageSettings, 0}}, message(sample), audio);
  EXPECT_EQ(state.audio_status(), "Playing Data/Wav/Effects/CursorSelect.wav on Effects.");
  data_source::test_support::pending_markers(state).audio_sample_requested = true;
  // The handler returns only a code, and the pump turns 15 into the sentence that audio_error_text
  // gives for it.
  audio.refusal = 15;
  pump_data_operation_results(state, {{kPageSettings, 0}}, message(sample), audio);
  EXPECT_EQ(state.audio_status(), "Audio channel has reached its bounded voice capacity.");
  data_source::test_support::pending_markers(state).audio_sample_requested = true;
  // On the play page the sample is dropped before the handler is asked. That is why played is 2
  // after three samples, and why the refusal still set to 15 does not show in the sentence.
  pump_data_operation_results(state, {{kPagePlay, 0}}, message(sample), audio);
  EXPECT_EQ(state.audio_status(), "Audio finished opening outside Settings. Previous playback retained.");
  EXPECT_EQ(audio.played, 2);

  // A cue whose token no longer matches is dropped without a word.
  data_source::test_support::open_folder_fields(state).asset_store =
      std::make_shared<const assets::AssetStore>();
  // With any_page set, the cue is accepted whatever page is shown, so the frames below name none.
  // The store must still be the open one.
  data_source::test_support::pending_markers(state).frontend_cue_job =
      FrontendCueJob{.stamp = {.store = state.asset_store(), .any_page = true}, .token = 4, .slot = 2};
  pump_data_operation_results(state, {}, message(FrontendCueDecoded{"Data/Wav/Effects/a.wav", nullptr, 5, 2}),
                              audio);
  // Token 5 is not the awaited 4, so the marker stays for the cue that was really asked for.
  EXPECT_TRUE(state.frontend_cue_job());
  // Otherwise the refusal left from the samples would also stop the matching cue.
  audio.refusal.reset();
  pump_data_operation_results(state, {}, message(FrontendCueDecoded{"Data/Wav/Effects/a.wav", nullptr, 4, 2}),
                              audio);
  EXPECT_FALSE(state.frontend_cue_job());
  EXPECT_EQ(state.audio_status(), "Playing frontend cue: Data/Wav/Effects/a.wav");
}

// A preview of `width` x 2 pixels of one source.
DataJobPoll preview_of(std::uint16_t width, std::uint8_t source) {
  // Each call makes a new preview object, so a test that finds two of them equal shows that they
  // are compared by content and not by pointer.
  auto preview = std::make_shared<ResourcePreview>();
  preview->description = "IMG 8-bit";
  // Four bytes for a pixel and two rows: a width of 64 gives 64 * 2 * 4 = 512 bytes, all 0xFF.
  preview->image =
      PreviewImage{width, 2, std::vector<std::uint8_t>(std::size_t{width} * 2 * 4, 0xFF), {}, "(2 colours)"};
  // The source number goes into the key's digest, which is what tells two previews of the same
  // size apart.
  preview->key.digest[0] = source;
  preview->key.version = 1;
  return message(ResourcePreviewReady{"Data/Gfx/a.img", preview});
}

TEST(ResultPump, APreviewOnePixelWiderThanTheDisplayTakesKeepsThePreviousOne) {
  const ui::UiContext context;
  DataSourceState state;
  const PumpFrame frame{.context = &context, .max_texture_side = 64};
  // The limit is inclusive: a side of 64 is accepted with a limit of 64, and 65 is the first to be
  // refused.
  pump_data_operation_results(state, frame, preview_of(64, 1));
  EXPECT_EQ(state.status_line(), "Resource loaded.");
  EXPECT_EQ(state.derived().resource_preview_caption, "Data/Gfx/a.img: IMG 8-bit (2 colours)");
  ASSERT_TRUE(state.derived().resource_preview_texture);
  // The id is remembered to show later that the refused image did not replace the texture.
  const ui::TextureId shown = state.derived().resource_preview_texture->id();
  pump_data_operation_results(state, frame, preview_of(65, 2));
  EXPECT_EQ(state.status_line(),
            "Image exceeds this display's 64-pixel texture limit. Previous preview retained.");
  EXPECT_EQ(state.derived().resource_preview_texture->id(), shown);
  // The key stays with the texture it describes. If the refused source 2 were stored here, a later
  // preview of source 2 could be taken for the one already shown.
  EXPECT_EQ(state.derived().resource_preview_key->digest[0], 1);
}

TEST(ResultPump, TheSamePreviewSourceAndSizeKeepsItsTexture) {
  const ui::UiContext context;
  DataSourceState state;
  // The limit is far above the 8-pixel images, so it plays no part in this test.
  const PumpFrame frame{.context = &context, .max_texture_side = 4096};
  pump_data_operation_results(state, frame, preview_of(8, 1));
  const ui::TextureId first = state.derived().resource_preview_texture->id();
  // Same key and same size in a different object: the existing texture is kept and its id does not
  // change.
  pump_data_operation_results(state, frame, preview_of(8, 1));
  EXPECT_EQ(state.derived().resource_preview_texture->id(), first);
  // Another source of the same size is uploaded afresh.
  pump_data_operation_results(state, frame, preview_of(8, 3));
  EXPECT_NE(state.derived().resource_preview_texture->id(), first);
}

// A scheme editor whose weapon edits wait to be applied.
class EditingSchemes final : public ResultHandlers {
 public:
  // Starts true, so the first scheme delivered meets edits that are still waiting.
  bool unapplied = true;
  int replaced = 0;
  // The pump asks this before replacing a scheme; true makes it drop the new one.
  bool unapplied_weapon_edits(const DataSourceState&, PageRef) override { return unapplied; }
  // The count shows whether the pump went on to replace the scheme.
  void replace_weapon_scheme(DataSourceState&, WeaponsFileRead, PageRef) override { ++replaced; }
};

TEST(ResultPump, AWeaponSchemeOnTheEditorWithUnappliedEditsKeepsThem) {
  EditingSchemes schemes;
  DataSourceState state;
  const PumpFrame editor{{kPageEditor, kSubPageWeaponEditor}};
  // The page is the right one, so what holds the scheme back is the handler's answer alone.
  pump_data_operation_results(state, editor, message(WeaponsFileRead{"Tumbets.wep", 5344, nullptr}), schemes);
  EXPECT_EQ(state.status_line(),
            "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.");
  EXPECT_EQ(schemes.replaced, 0);
  schemes.unapplied = false;
  // The retained edits do not put the first result in a queue, so the file is delivered a second
  // time.
  pump_data_operation_results(state, editor, message(WeaponsFileRead{"Tumbets.wep", 5344, nullptr}), schemes);
  EXPECT_EQ(state.status_line(), "Weapon settings loaded. Changes are kept for this run.");
  EXPECT_EQ(state.derived().weapon_scheme_caption, "Tumbets.wep (5344 bytes)");
  EXPECT_EQ(schemes.replaced, 1);
}

TEST(ResultPump, ALegacyInspectionOnSetupReplacesTheSummary) {
  DataSourceState state;
  // The session is one of several kinds that a LegacyInspection can hold; the kind decides how the
  // summary is worded.
  auto session = std::make_shared<const LegacyInspection>(
      LegacySession{.seed = 42, .stream_bytes = 900, .block_count = 3, .team_count = 2});
  pump_data_operation_results(state, {{kPageSetup, 0}}, message(LegacyFileInspected{"session.dat", session}));
  EXPECT_EQ(state.status_line(), "Legacy file inspection complete.");
  // With no texts given, the summary counts the teams and blocks: 2 selected teams and 3 framed
  // blocks.
  EXPECT_EQ(
      state.legacy_summary(),
      "session.dat: session configuration seed 42, 2 selected teams, 900 retained stream bytes; 3 framed "
      "blocks. Match playback is unavailable.");
  // The state keeps the very object from the message, not a copy of it.
  EXPECT_EQ(state.legacy_inspection(), session);
  EXPECT_EQ(legacy_inspection_summary("stats.dat", LegacyResults{12}),
            "stats.dat: 12 retained result bytes. Result interpretation is pending.");
  EXPECT_EQ(legacy_inspection_summary("Internet.dat", LegacyServers{5}),
            "Internet.dat: 5 stored server entries. Connection support is unavailable.");
  // When they are given, teams_text and blocks_text take the place of the counted phrases. The
  // unset seed and stream size appear as 0.
  EXPECT_EQ(
      legacy_inspection_summary("s.dat",
                                LegacySession{.blocks_text = "no blocks", .teams_text = "Red, Blue"}),
      "s.dat: session configuration seed 0, Red, Blue, 0 retained stream bytes; no blocks. Match playback is "
      "unavailable.");
}

TEST(ResultPump, AWalkSceneWithinTheTextureLimitReplacesTheShownScene) {
  DataSourceState state;
  // The sprite's name in the caption comes from the state, as the result brings only the terrain
  // path, the directory name and the scene.
  test_support::folder_derived(state).walk_sprite_name = "data\\spr\\wwalk.spr";
  // No context is given: the scene is checked against the texture limit and stored without one.
  const PumpFrame frame{.max_texture_side = 2048};
  // The third number is the one held against the limit: 2049 is one too many for 2048, while the
  // 2048 used below still fits.
  auto large = std::make_shared<const PreparedWalkScene>(
      PreparedWalkScene{{640, 320, 2049, 80}, std::nullopt, nullptr});
  pump_data_operation_results(state, frame, message(WalkScenePrepared{"Data/land.dat", "Gfx.dir", large}));
  EXPECT_EQ(state.status_line(),
            "Scene exceeds this display's 2048-pixel texture limit. Previous scene retained.");
  // No scene was shown before, so keeping the previous one leaves this null.
  EXPECT_EQ(state.derived().walk_scene, nullptr);
  auto fits = std::make_shared<const PreparedWalkScene>(
      PreparedWalkScene{{640, 320, 2048, 80}, std::nullopt, nullptr});
  pump_data_operation_results(state, frame, message(WalkScenePrepared{"Data\\land.dat", "Gfx.dir", fits}));
  EXPECT_EQ(state.status_line(), "Terrain and tumbet loaded.");
  // The caption shows the terrain path as it was delivered, with its backslash, while the stored
  // path below has a forward slash.
  EXPECT_EQ(state.derived().walk_caption,
            "Terrain: Data\\land.dat. Tumbet: data\\spr\\wwalk.spr from Gfx.dir.");
  EXPECT_EQ(state.derived().walk_terrain_path, std::string("Data/land.dat"));
  EXPECT_EQ(state.derived().walk_scene, fits);
  pump_data_operation_results(state, frame, message(WalkScenePrepared{"../land.dat", "Gfx.dir", fits}));
  // A path that climbs out of the folder gives no terrain path, and the one stored before is
  // cleared instead of staying beside the new scene.
  EXPECT_FALSE(state.derived().walk_terrain_path);
}

TEST(StaleResults, EachTestInOrder) {
  DataSourceState state;
  data_source::test_support::open_folder_fields(state).asset_store =
      std::make_shared<const assets::AssetStore>();
  // Written with backslashes and no slash at the end, while the stamp below uses forward slashes
  // and a trailing one. Both name the same folder to the comparison.
  data_source::test_support::open_folder_fields(state).data_folder = "C:\\Games\\Tumbets2";
  test_support::folder_panel_fields(state).folder_revision = 4;
  const JobContextStamp fits{.folder = "C:/Games/Tumbets2/",
                             .store = state.asset_store(),
                             .folder_revision = 4,
                             .page = {kPageEditor, kSubPageSoundBanks}};
  // The case where everything fits. The stamps further down are copies of it with one field
  // changed, so each refusal has a single cause.
  EXPECT_TRUE(result_matches_current_view(fits, state, {kPageEditor, kSubPageSoundBanks}));
  // First only the subpage differs, then only the page; either one is enough to refuse the result.
  EXPECT_FALSE(result_matches_current_view(fits, state, {kPageEditor, kSubPageTeamEditor}));
  EXPECT_FALSE(result_matches_current_view(fits, state, {kPageSetup, kSubPageSoundBanks}));
  JobContextStamp any = fits;
  // This lifts the page test alone; folder, store and revision have to fit as before.
  any.any_page = true;
  EXPECT_TRUE(result_matches_current_view(any, state, {kPageSetup, 0}));
  JobContextStamp superseded = fits;
  // A superseded stamp is refused although its folder, store, revision and page all still fit.
  superseded.superseded = true;
  EXPECT_FALSE(result_matches_current_view(superseded, state, fits.page));
  JobContextStamp older = fits;
  // Revision 3 against the state's 4: the folder and store are unchanged, but the result is older
  // than the last change.
  older.folder_revision = 3;
  EXPECT_FALSE(result_matches_current_view(older, state, fits.page));
  JobContextStamp rebuilt = fits;
  // An equally empty store, but another object, so the comparison is by identity and not by
  // content.
  rebuilt.store = std::make_shared<const assets::AssetStore>();
  EXPECT_FALSE(result_matches_current_view(rebuilt, state, fits.page));
  JobContextStamp elsewhere = fits;
  elsewhere.folder = "C:\\Games\\Other";
  EXPECT_FALSE(result_matches_current_view(elsewhere, state, fits.page));
}

TEST(AudioErrorText, TheTableOfCodes) {
  EXPECT_EQ(audio_error_text(15), "Audio channel has reached its bounded voice capacity.");
  EXPECT_EQ(audio_error_text(0), "Audio output is unavailable. Check your device and retry.");
  // Codes 0 and 16 both report that output is unavailable, but in different sentences, so they
  // must not be merged.
  EXPECT_EQ(audio_error_text(16), "Audio output is unavailable; retry the device explicitly.");
}

}  // namespace
}  // namespace zk::data_source
