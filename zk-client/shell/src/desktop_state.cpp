// The desktop's construction and its per-frame calls. The frame's input goes first through the
// fullscreen key, the in-match dispatch, the running match and the preview key capture; the draw is
// the front end's root: the modern menu draws the frame when it shows a screen for the shell's page,
// and otherwise the shell's page is drawn. The game-data folder, the job slot and the folder panel's
// actions are the data source's; the desktop hands them its frame.
#include "zk/shell/desktop_state.h"

#include "desktop_hub.h"
#include "desktop_multiplayer.h"
#include "zk/menu_hub/hub.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/bank_preview/speech_bank_section.h"
#include "zk/base/crash.h"
#include "zk/base/utf8.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/gamepad_service.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/controller_input/match_weapon_palette.h"
#include "zk/data_source/data_folder_record.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/pending_operations.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_setup/setup_fingerprint.h"
#include "zk/jobs/source_jobs.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu_art_import/menu_art_import.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/platform/audio.h"
#include "zk/platform/gamepad.h"
#include "zk/preferences/menu_record.h"
#include "zk/runtime/match_runtime.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/audio_preview_record.h"
#include "zk/shell/home_destinations.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/network_settings_record.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/preference_records.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_workspace.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/ui/input.h"
#include "zk/ui/status_line.h"
#include "zk/ui/ui.h"
#include "zk/weapon_paint/match_weapon_panel.h"

namespace zk::shell {

// An unset variable and a value that is not UTF-8 both lead to the default start. A variable that
// is set but empty is a different case: it is passed on as an empty text. The returned pointer
// belongs to the environment and is used at once, not kept.
menu::MenuStart first_menu_screen() {
  const char* value = std::getenv(std::string(kFirstPageVariable).c_str());
  if (value == nullptr || !base::is_utf8(std::string_view(value))) return menu::menu_start_from(std::nullopt);
  return menu::menu_start_from(std::string_view(value));
}

namespace {

// The option and weapon editor pages, opened from the setup or the library.
bool on_scheme_page(const ShellState& shell) {
  // Both halves are needed, because the sub-page number alone does not say which page it belongs
  // to. draw uses the answer to record whether the data status line was written on a scheme page.
  return (shell.page == ShellPage::SetupEditor || shell.page == ShellPage::LibraryEditor) &&
         (shell.sub_page == scheme_editor_storage::kOptionsSubPage ||
          shell.sub_page == scheme_editor_storage::kWeaponsSubPage);
}

menu::ProblemFile::Status menu_status(data_detection::GameFileProblem::Kind kind) {
  // There is no default branch, so a compiler that checks switches can point out a new kind.
  // Damaged leaves the switch and shares the final return, which also answers for a value outside
  // the enumeration.
  switch (kind) {
    case data_detection::GameFileProblem::Kind::Missing:
      return menu::ProblemFile::Status::Missing;
    case data_detection::GameFileProblem::Kind::Unreadable:
      return menu::ProblemFile::Status::Unreadable;
    case data_detection::GameFileProblem::Kind::Damaged:
      break;
  }
  return menu::ProblemFile::Status::Damaged;
}

// The leave protocol's view of the desktop. The match preparation, the data job and the settings
// page's key capture are the desktop's own; the sound bank, team and terrain editors draw no page
// of their own yet, so nothing of theirs is open, unsaved or due when a page is left.
// The speech preview's reads on the data worker and its voice on the desktop's Speech channel.
class DesktopSpeechServices final : public bank_preview::SpeechPreviewServices {
 public:
  // Keeps a reference only. The desktop's constructor makes this object with *this and holds it in
  // its audio record, so the two end together.
  explicit DesktopSpeechServices(DesktopState& desktop) : desktop_(desktop) {}

  std::expected<void, std::string> start_audio_read(const assets::AssetPath& path) override {
    if (desktop_.asset_store() == nullptr)
      return std::unexpected(std::string(data_source::kNoFolderSelected));
    // The request carries what the read needs, because the job body runs on the data worker and
    // must not reach into the desktop from there.
    jobs::AudioSampleRequest request{.path = path.normalised,
                                     .store = desktop_.asset_store(),
                                     .channel = static_cast<std::uint8_t>(audio::AudioChannel::Speech)};
    // The request is moved into the closure and moved out again when the body runs, hence the
    // mutable lambda. The body can therefore run once; a second run would find a moved-from
    // request.
    auto started = data_source::data_inspection_job_start(
        desktop_.data_job_slot(),
        [request = std::move(request)](const data_source::DataJobContext& context) mutable {
          return jobs::run_audio_sample_job(std::move(request), context);
        });
    if (!started) return std::unexpected(started.error());
    // Marked after the start has succeeded. Marking earlier would leave the preview noted as the
    // owner of a job that was refused.
    desktop_.note_speech_preview_requested();
    return {};
  }
  // The answer is inverted compared with start_audio_read: an empty optional means the voice is
  // playing, a value is the error code. A sample that yields no source counts as ReadFailed.
  std::optional<std::uint8_t> play_speech(data_source::AudioSampleOpened sample) override {
    std::optional<audio_store::AudioSource> source = jobs::sample_audio_source(std::move(sample));
    if (!source) return audio_store::code(audio_store::AudioError::ReadFailed);
    auto played = audio::play_on_channel(desktop_.audio_host(), audio::AudioChannel::Speech,
                                         *std::move(source), true, false);
    if (!played) return audio_store::code(played.error());
    return std::nullopt;
  }
  void stop_speech_voices() override {
    // Two passes over the list: the speech voices are stopped through their handles first and then
    // removed. Voices on other channels keep playing and keep their relative order.
    std::vector<audio::AudioVoice>& voices = desktop_.audio_host().voices();
    for (audio::AudioVoice& voice : voices) {
      if (voice.channel == audio::AudioChannel::Speech) voice.handle.stop();
    }
    std::erase_if(
        voices, [](const audio::AudioVoice& voice) { return voice.channel == audio::AudioChannel::Speech; });
  }
  void cancel_data_job() override { desktop_.cancel_data_job(); }

 private:
  DesktopState& desktop_;
};

class DesktopLeaveServices final : public LeavePageServices {
 public:
  explicit DesktopLeaveServices(DesktopState& desktop) : desktop_(desktop) {}

  void cancel_match_preparation() override {
    // The order matters: request_preparation_cancel raises the flag inside the preparation and
    // returns early when there is none, so it has to come before the preparation is ended. A match
    // that already has a runtime is ended through the page services, whose default calls
    // end_match.
    desktop_.request_preparation_cancel();
    desktop_.end_match_preparation();
    if (desktop_.match_runtime() != nullptr) desktop_.page_services().end_running_match(desktop_);
  }
  [[nodiscard]] bool preparation_running() const override { return desktop_.match_preparation().has_value(); }
  void request_preparation_cancel() override { desktop_.request_preparation_cancel(); }
  [[nodiscard]] bool data_job_idle() const override { return !desktop_.data_job_running(); }
  void request_data_job_cancel() override { desktop_.cancel_data_job(); }
  [[nodiscard]] bool preparation_cancel_requested() const override {
    // Without a preparation the answer is false, not an error. The flag is read with an atomic
    // load, and request_preparation_cancel sets it.
    const auto& preparation = desktop_.match_preparation();
    return preparation && preparation->cancel->load();
  }
  // Leaving the Setup during a regeneration cancels it and shows the retained landscape again.
  void discard_terrain_edits(LeavePageFields& fields) override {
    terrain_editor_jobs::TerrainDesktop view = terrain_view();
    // The protocol works on the copies that leave_with made before the call. Discarding the edits
    // changes the originals, so the pending flag and the status line are copied over again;
    // otherwise the protocol would go on with the old values.
    terrain_editor_jobs::discard_terrain_edits(view);
    fields.terrain_regeneration_pending = desktop_.terrain_editor().regeneration_pending;
    fields.status_line = desktop_.data().status_line();
  }
  // The bank editor's steps are the front end's, over its editor state; a settled job is read again.
  void finish_bank_editing(LeavePageFields& fields) override {
    // The editing is finished before the fields are read, so the protocol decides on the state
    // after the finish and not on the one leave_with read at its start.
    desktop_.page_services().finish_bank_editing(desktop_);
    desktop_.page_services().read_bank_leave_fields(desktop_, fields.bank);
  }
  void stop_bank_preview() override { desktop_.page_services().stop_bank_preview(desktop_); }
  void stop_speech_previews() override { desktop_.stop_speech_previews(); }
  [[nodiscard]] bool bank_library_changed() const override {
    return desktop_.page_services().bank_library_changed(desktop_);
  }
  // The bank chosen in the bank editor must speak; the front end's bank state says whether it does.
  [[nodiscard]] std::expected<void, std::string> apply_bank_choice(std::string_view name) override {
    return desktop_.page_services().verify_team_bank_choice(desktop_, name);
  }
  void reset_bank_workspace() override { desktop_.page_services().reset_bank_workspace(desktop_); }
  // The team editor's draft of the selected team takes the bank: the rules of the team's fields are
  // checked on a copy of the library first, then the same fields are written into the library and
  // become the draft.
  [[nodiscard]] bool team_draft_present() const override {
    return desktop_.team_editor().field_draft.has_value();
  }
  [[nodiscard]] std::expected<void, std::string> validate_team_bank(std::string_view name) const override {
    const team_editor_storage::TeamEditorState& team = desktop_.team_editor();
    // The missing selection is tested before the missing draft, so with neither present the user
    // reads that no team is chosen rather than that the editor is closed.
    if (!team.selected_team) return std::unexpected(std::string(kNoTeamForBank));
    if (!team.field_draft) return std::unexpected(std::string(kTeamEditorClosed));
    return team_editor_storage::check_draft_speech_bank(team, name);
  }
  void assign_team_bank(std::string_view name) override {
    desktop_.edit_team_editor([name](team_editor_storage::TeamEditorState& team) {
      // A bank that is not accepted ends the edit here, and the team editor's window and focus
      // flags stay as they were.
      if (!team_editor_storage::assign_draft_speech_bank(team, name)) return;
      // The speech bank window that led to the bank editor has done its work once a bank came
      // back from there: the team editor shows the team with its new bank, and the window's button
      // keeps the keyboard's place as when the window is closed.
      if (team.options_open && team.options_speech_mode) {
        team.options_open = false;
        team.focus_return.reset();
        team.highlight_speech_button = true;
        team.highlight_options_button = false;
      }
    });
  }
  void reset_team_workspace() override {
    desktop_.edit_team_editor(
        [](team_editor_storage::TeamEditorState& team) { team_editor_storage::reset_team_workspace(team); });
  }
  void close_team_editor() override {
    desktop_.edit_team_editor(
        [](team_editor_storage::TeamEditorState& team) { team_editor_storage::close_team_editor(team); });
  }
  // A terrain job whose data operation ended unanswered is ended before the page is left.
  void drop_idle_terrain_request(LeavePageFields& /*fields*/) override {
    terrain_editor_jobs::TerrainDesktop view = terrain_view();
    terrain_editor_jobs::finish_unanswered_terrain_job(view);
  }
  // Leaving waits for the family file's save and for the user terrain file's.
  [[nodiscard]] bool terrain_save_in_progress() const override {
    // Two separate marks stand for the two kinds of save, so neither test alone covers both. While
    // either holds, the page cannot be left yet.
    return terrain_editor_family::family_save_in_progress(terrain_desktop_of(desktop_)) ||
           desktop_.terrain_editor().terrain_job.kind == terrain_editor::TerrainJobKind::UserTerrainSave;
  }
  void drop_terrain_request() override {
    desktop_.edit_terrain_editor([](terrain_editor::TerrainEditorState& editor) {
      // A fresh TerrainJob takes the old one's place, and the flags that belong to a request go
      // with it, so none of them outlasts the job. The document is left alone;
      // reset_terrain_editor clears its edits.
      editor.terrain_job = terrain_editor::TerrainJob{};
      editor.start_library_reload_requested = false;
      editor.family_load_in_progress = false;
      editor.saved_focus.reset();
    });
  }
  // The document's unapplied edits go: histories, the pending edit and the pending preparation.
  void reset_terrain_editor() override {
    desktop_.edit_terrain_editor([](terrain_editor::TerrainEditorState& editor) {
      terrain_document::TerrainDocument& document = editor.document;
      document.undo_history.clear();
      document.redo_history.clear();
      document.pending_snapshot.reset();
      document.outstanding_request.reset();
      document.code_for_request.reset();
      // Runs last, so that the editor's fields are brought up to date with a document whose
      // histories and pending requests are already gone.
      terrain_editor::refresh_terrain_fields(editor);
    });
  }
  // A family changed since its last save is saved as the page is left.
  [[nodiscard]] bool terrain_family_save_due() const override {
    return terrain_editor_family::terrain_family_save_due(terrain_desktop_of(desktop_),
                                                          {desktop_.user_folder()});
  }
  void save_terrain_family() override {
    terrain_editor_jobs::TerrainDesktop view = terrain_view();
    terrain_editor_family::save_terrain_family(view, {desktop_.user_folder()});
  }
  // Ends the capture of a key but keeps the pending pair. cancel_preview_key_changes is what puts
  // the active keys back into it.
  void reset_settings_drafts() override { desktop_.stop_preview_key_capture(); }

 private:
  [[nodiscard]] terrain_editor_jobs::TerrainDesktop terrain_view() { return terrain_desktop_of(desktop_); }
  DesktopState& desktop_;
};

// Why a pair of preview step keys cannot be used: a reserved key on either side, or the same key twice.
std::optional<std::string_view> preview_keys_refusal(ui::Key left, ui::Key right) {
  // Compares the keys by their number, so the rule rests on the order of the enumerators: the ones
  // below kFirstAssignableKey are reserved. Anyone who reorders ui::Key or inserts into it has to
  // look at this limit.
  if (static_cast<std::uint8_t>(left) < kFirstAssignableKey ||
      static_cast<std::uint8_t>(right) < kFirstAssignableKey)
    return kCaptureReservedKey;
  // Comes second, so the same reserved key on both sides is reported as reserved and not as a
  // duplicate.
  if (left == right) return kCaptureSameKeys;
  return std::nullopt;
}

}  // namespace

// Turns the shell's exit dialog into the home page's own confirmation. The dialog field is cleared
// before the change is applied, so one request opens one confirmation; any other dialog value is
// left for its own page.
void DesktopState::take_shell_exit_request() {
  ShellPageFields& fields = page_fields_;
  if (fields.frontend_dialog != kExitConfirmationDialog) return;
  fields.frontend_dialog = kNoFrontendDialog;
  frontend_ui::apply_home_change(
      fields.home, frontend_ui::HomeChange{.kind = frontend_ui::HomeChangeKind::OpenExitConfirmation,
                                           .focus = fields.exit_return_focus});
}

// Runs one call of the leave protocol between two copies of state. What the desktop, the shell
// pages and the editors hold is gathered into leave_, the call works there, and the outcome is
// written back. A field added to one half needs its partner in the other, or the protocol's change
// to it is lost.
template <class Leave>
void DesktopState::leave_with(Leave leave) {
  // The protocol's plain fields that the shell pages keep too go over for the call and come back.
  leave_.fields.setup_start_status = std::move(page_fields_.setup_start_status);
  // Moved, not copied: until the lines after the call bring it back, page_fields_.status_line must
  // not be relied on. The same holds for setup_start_status.
  leave_.fields.status_line = std::move(page_fields_.status_line);
  leave_.fields.quick_setup_preset = page_fields_.quick_setup_preset;
  leave_.missions.missions_open = page_fields_.missions_open;
  // An answer left from an earlier leave would otherwise be applied again below.
  leave_.fields.focus_return.reset();
  leave_.fields.terrain_regeneration_pending = terrain_editor_->regeneration_pending;
  // A leave that waits for a terrain file's save is taken up again when the save has finished.
  leave_.fields.terrain.leave_after_save = terrain_editor_->leave_after_save;
  // The protocol sees the storage operation the scheme editor waits for; a request it drops (one
  // that never started, or a load it cancels) is no longer waited for.
  sync_scheme_request();
  // The same for the bank editor's confirmations and job, which the front end's editor state keeps.
  page_services_->read_bank_leave_fields(*this, leave_.fields.bank);
  // The services object lives for this call alone, and LeavePageDesktop borrows it, so the
  // protocol must not keep it.
  DesktopLeaveServices services(*this);
  // The team editor's job marker, leave-after-save and status line are its record's own fields.
  leave(
      LeavePageDesktop{shell_, leave_.fields, leave_.missions, *documents_.schemes, services, *team_editor_});
  // Taken back before the desktop's other fields, with the counterpart read_bank_leave_fields
  // above; the bank editor's state stays with the page services in between.
  page_services_->take_bank_leave_fields(*this, leave_.fields.bank);
  terrain_editor_->leave_after_save = leave_.fields.terrain.leave_after_save;
  // The way back of sync_scheme_request. When the protocol has emptied the request code, the
  // editor's own record of the waiting operation is emptied too, so that it does not wait for a
  // result that was given up.
  if (!leave_.fields.scheme.pending_request)
    scheme_editor_->pending_storage = scheme_editor_storage::NoSchemeStorage{};
  page_fields_.setup_start_status = std::move(leave_.fields.setup_start_status);
  page_fields_.status_line = std::move(leave_.fields.status_line);
  page_fields_.quick_setup_preset = leave_.fields.quick_setup_preset;
  page_fields_.missions_open = leave_.missions.missions_open;
  // Copies the requests that are present and leaves the rest. With play_setup set and the other
  // four empty, one page focus changes and four keep their earlier value.
  if (const std::optional<FocusReturn>& focus = leave_.fields.focus_return) {
    PageFocusRequests& requests = page_fields_.focus;
    if (focus->play_setup) requests.play_setup = *focus->play_setup;
    if (focus->resource_viewer) requests.resource_viewer = *focus->resource_viewer;
    if (focus->scene_preview) requests.scene_preview = *focus->scene_preview;
    if (focus->top_destination) requests.top_destination = *focus->top_destination;
    if (focus->editor_section) requests.editor_section = *focus->editor_section;
  }
}

void DesktopState::request_leave_page() {
  // The shell qualifier is needed: an unqualified call would find this member function first and
  // not the protocol's function of the same name. leave_current_page does the same.
  leave_with([](LeavePageDesktop desktop) { shell::request_leave_page(desktop); });
}

void DesktopState::leave_current_page() {
  leave_with([](LeavePageDesktop desktop) { shell::leave_current_page(desktop); });
}

void DesktopState::sync_scheme_request() {
  // The editor's pending_storage is the source and the code in leave_ is derived from it. Whoever
  // changes pending_storage outside leave_with calls this afterwards, as drop_scheme_storage_job
  // does.
  leave_.fields.scheme.pending_request =
      scheme_editor_storage::pending_storage_code(scheme_editor_->pending_storage);
}

// Gathers for one call what the scheme storage functions may touch. The page numbers, the
// protected folders and the fingerprint are those of this moment and the callbacks capture this,
// so the desk is built anew for each use and not stored.
scheme_editor_storage::SchemeStorageDesk DesktopState::scheme_storage_desk() {
  SchemeLeaveFields& leave = leave_.fields.scheme;
  scheme_editor_storage::SchemeStorageDesk desk{
      .slot = data_.slot,
      .status = data_status_view(),
      .state = *scheme_editor_,
      .documents = *documents_.schemes,
      .leave_after_save = leave.leave_after_save,
      .option_back_choice_open = leave.option_choice_open,
      .weapon_back_choice_open = leave.weapon_choice_open,
      .user_folder = records_->user_folder,
      .game_data_roots = protected_folders(),
      .shell_page = static_cast<std::uint8_t>(shell_.page),
      .sub_page = shell_.sub_page,
      .setup_fingerprint = setup_fingerprint(),
      .default_weapon_image = data_.artwork().default_weapon_scheme,
  };
  // A line that a page other than a scheme page wrote, unchanged since, is that page's; a line
  // written since the frame began is taken as written here.
  const scheme_editor_storage::SchemeEditorState& editor = *scheme_editor_;
  // With a line A written on another page, draw has recorded A as seen and not from a scheme page,
  // so while the line still reads A it counts as the other page's. Once B replaces it during the
  // frame, the texts differ and the desk treats B as its own.
  if (!data_.status_line().empty() && data_.status_line() == editor.data_status_seen &&
      !editor.data_status_from_scheme_page)
    desk.other_page_status = data_.status_line();
  desk.leave_current_page = [this] { leave_current_page(); };
  // An edit finished on the setup's editor pages goes into the setup draft and closes the editor.
  desk.apply_options_to_setup = [this](base::Bytes bytes) {
    return apply_option_editor_scheme(shell_, bytes);
  };
  desk.apply_weapons_to_setup = [this](base::Bytes bytes) {
    return apply_weapon_editor_scheme(shell_, bytes);
  };
  // The callbacks are set one by one after the aggregate, so a desk leaves here complete.
  return desk;
}

bool DesktopState::apply_scheme_storage_result(const data_source::DataJobMessage& result) {
  scheme_editor_storage::SchemeStorageDesk desk = scheme_storage_desk();
  const bool handled = scheme_editor_storage::apply_scheme_storage_result(desk, result);
  // Handling a result can end the operation the editor was waiting for, so the leave protocol's
  // copy of the code is refreshed before anyone else reads it. The return value tells whether the
  // message belonged to the scheme storage.
  sync_scheme_request();
  return handled;
}

bool DesktopState::apply_loaded_option_file(base::Bytes bytes) {
  scheme_editor_storage::SchemeStorageDesk desk = scheme_storage_desk();
  return scheme_editor_storage::apply_loaded_option_file(desk, bytes);
}

bool DesktopState::apply_loaded_weapon_file(base::Bytes image) {
  scheme_editor_storage::SchemeStorageDesk desk = scheme_storage_desk();
  return scheme_editor_storage::apply_loaded_weapon_file(desk, image);
}

void DesktopState::stop_preview_key_capture() {
  // Clearing the target is what ends the capture, since handle_input tests it each frame. The
  // pending pair is not touched.
  frame_input_.preview_key_capture.target = kCaptureNone;
  frame_input_.preview_key_capture.widget.reset();
}

// Builds a desktop that works without a front end: default page services, a hub, a silent audio
// path and no match. The members that need the desktop itself are made in the body, once the
// records they reach through it exist.
DesktopState::DesktopState(std::optional<std::string> asset_root, const menu::MenuStart& start,
                           std::unique_ptr<AppModel> model)
    : shell_(std::move(model)),
      documents_{.schemes = std::make_unique<scheme_editor::SchemeEditorDocuments>(),
                 .setup_schemes = std::make_unique<setup_selectors::SetupSchemeFields>(),
                 .setup_memory = std::make_unique<setup_memory::SetupMemoryFields>()},
      page_services_(std::make_unique<ShellPageServices>()),
      team_editor_(std::make_unique<team_editor_storage::TeamEditorState>()),
      terrain_editor_(std::make_unique<terrain_editor::TerrainEditorState>()),
      team_list_fields_(std::make_unique<team_editor_storage::TeamListFields>()),
      scheme_editor_(std::make_unique<scheme_editor_storage::SchemeEditorState>()),
      menu_{.state = menu::new_menu_state(start)},
      network_(std::make_unique<NetworkSettingsRecord>()),
      multiplayer_state_(
          std::make_unique<multiplayer::MultiplayerState>(multiplayer::new_multiplayer_state())),
      match_input_{.weapon_panel_painter = std::make_unique<weapon_paint::MatchWeaponPanelPainter>(),
                   .gamepad_opener = []() -> std::expected<std::unique_ptr<platform::Gamepads>, std::string> {
                     // Until another opener is put in its place, opening the gamepad input
                     // succeeds with an object for no hardware, so the caller needs no special
                     // case.
                     return std::make_unique<platform::NullGamepads>();
                   }},
      records_(std::make_unique<PreferenceRecords>()),
      audio_(std::make_unique<AudioPreviewRecord>()) {
  audio_->speech_services = std::make_unique<DesktopSpeechServices>(*this);
  // The hub has to exist before the pages, because HubPages is built on *menu_.hub a few lines
  // below.
  menu_.hub = std::make_unique<DesktopHub>(*this);
  multiplayer_desktop_ = std::make_unique<DesktopMultiplayer>(*this);
  menu_.pages = std::make_unique<menu_hub::HubPages>(*menu_.hub);
  // A folder given at the start is inspected right away. Without one nothing happens here, and
  // build_shell starts the search instead.
  if (asset_root) data_source::inspect_data_folder_path(data_, std::move(*asset_root));
  // A new desktop starts with the default gameplay controls and an empty engine slot.
  match_input_.controls.applied = controller_input::modern_preset();
  // Equal working and applied controls mean that the settings page starts without an unapplied
  // change.
  match_input_.controls.working = match_input_.controls.applied;
  // The reset is refused while a match or a preparation exists. A new desktop has neither, so a
  // refusal here would be a programming error and is checked as one.
  ZK_CHECK(reset_match_engine().has_value(), kNewDesktopHasNoMatch);
}

DesktopState::~DesktopState() {
  // Window changes are saved with a delay. A save still waiting has no later frame to run in, so
  // it is written now, while the records are still alive.
  if (records_->window_save.pending()) save_window_record();
  data_source::cancel_data_job(data_.slot);
}

// Collects what a search needs from the running process: the user data folder and the environment.
// The scene services are referred to by pointer and not owned by the result.
DataFolderDiscovery DataFolderDiscovery::from_process() {
  DataFolderDiscovery discovery;
  discovery.user_folder = settings_file::user_folder_outcome(settings_file::locate_user_data_folder());
  discovery.environment = data_source::discovery_environment();
  discovery.scene = &data_detection::walk_frame_scene_services();
  return discovery;
}

// Leaves the user folder and the environment at their defaults, which suits a desktop that should
// look neither up. The scene is still set, because start_folder_discovery dereferences it without
// a test.
DataFolderDiscovery DataFolderDiscovery::none() {
  DataFolderDiscovery discovery;
  discovery.scene = &data_detection::walk_frame_scene_services();
  return discovery;
}

void DesktopState::start_folder_discovery(const DataFolderDiscovery& discovery) {
  std::optional<std::string> remembered;
  // The remembered folder can be read once a storage for it is known, which build_shell arranges
  // before it calls this. Without a storage the candidates come from the environment alone.
  if (data_.remembered_folder_storage())
    remembered = data_source::read_remembered_data_folder(*data_.remembered_folder_storage());
  std::vector<std::string> candidates = data_source::discovery_candidates(discovery.environment, remembered);
  data_source::start_game_data_discovery(data_, std::move(candidates), data_detection::StartupSceneRequest{},
                                         *discovery.scene);
}

void DesktopState::open_window_record(std::optional<settings_file::RecordStorage> storage) {
  records_->window_storage = std::move(storage);
  if (!records_->window_storage) return;
  // A refused record keeps the geometry the window opened with; the next change writes a good one.
  const auto stored = preferences::read_window_record(*records_->window_storage);
  // The result has two layers: an error for a refused record and an empty value for no record.
  // Both must be passed before the geometry is taken over, hence the double test and double
  // dereference.
  if (stored && *stored) records_->window_save.loaded(**stored);
}

void DesktopState::save_window_record() {
  // Without an opened storage a null pointer is passed. The result is dropped, so a failed write
  // is not reported here; the callers are the destructor, update and the loss of focus in
  // handle_input.
  static_cast<void>(preferences::save_window_preferences(
      records_->window_save, records_->window_storage ? &*records_->window_storage : nullptr,
      protected_folders()));
}

// Drops the storages and paths listed here, so these records have no place to be written to any
// more. The values already loaded stay in force: save_menu_preferences, for example, still runs
// but passes a null storage. A record that gains a storage of its own needs a line here.
void DesktopState::stop_record_writes() {
  records_->window_storage.reset();
  records_->menu_storage.reset();
  records_->comfort_display.comfort_record.reset();
  records_->comfort_display.display_record.reset();
  records_->battle_setup.storage.reset();
  network_->servers.storage.reset();
  audio_->records.preferences.settings_path.reset();
  audio_->records.music_storage.reset();
  audio_->records.cd.storage.reset();
  match_input_.controls.settings_folder.reset();
}

std::vector<std::string> DesktopState::protected_folders() const {
  std::vector<std::string> opened;
  // At most one folder is open, so the list has one entry or none before the settings library
  // turns it into the protected set. It is computed at each call, so a save made after a change of
  // folder uses the new one.
  if (data_.data_folder()) opened.push_back(*data_.data_folder());
  return settings_file::protected_game_data_folders(opened);
}

// Reads the user's records in one go. The multiplayer state is filled afterwards, because it takes
// its name, connection, nation and addresses from the settings and servers loaded just before.
void DesktopState::load_user_records(const settings_file::UserRecordStorages& storages) {
  open_window_record(storages.window ? std::optional(*storages.window) : std::nullopt);
  open_menu_record(storages.menu);
  open_display_and_comfort_records(storages.display, storages.comfort);
  load_last_battle_setup(records_->battle_setup, storages.battle_setup, protected_folders());
  load_multiplayer_settings(network_->settings, storages.multiplayer, protected_folders());
  load_multiplayer_servers(network_->servers, storages.multiplayer_servers, protected_folders());
  multiplayer::MultiplayerState& state = *multiplayer_state_;
  const MultiplayerSettings& settings = network_->settings.settings;
  multiplayer::apply_multiplayer_settings(state, settings.name, settings.connection, settings.nation);
  multiplayer::apply_multiplayer_servers(state, network_->servers.servers.lobby,
                                         network_->servers.servers.relay);
  // The search address has no separate value in force in the multiplayer state, so it is put
  // straight into the drafts.
  state.drafts.lan_search_text = network_->servers.servers.search;
  // The later record's sentence replaces the earlier one, as every multiplayer status does.
  for (const std::string* status : {&network_->settings.status, &network_->servers.status})
    if (!status->empty()) state.status_text = *status;
}

network_host::MultiplayerDesktop& DesktopState::multiplayer_desktop() {
  return *multiplayer_desktop_;
}

void DesktopState::set_session_setup_rebuild(
    std::shared_ptr<const network_start::SessionSetupRebuild> rebuild) {
  multiplayer_desktop_->set_session_setup_rebuild(std::move(rebuild));
}

// Returns a shared pointer by value, so the caller's copy stays valid after a later
// set_session_setup_rebuild.
std::shared_ptr<const network_start::SessionSetupRebuild> DesktopState::session_setup_rebuild() const {
  return multiplayer_desktop_->session_setup_rebuild();
}

void DesktopState::set_hosted_setup(std::shared_ptr<multiplayer::HostedSetupDesktop> hosted) {
  multiplayer_desktop_->set_hosted_setup(std::move(hosted));
}

multiplayer::HostedSetupDesktop* DesktopState::hosted_setup() const {
  return multiplayer_desktop_->hosted_setup();
}

// Moves the server addresses from the multiplayer state into the stored record, lets the save
// judge them, and copies the outcome back. The state's texts are therefore what was accepted, not
// what was typed. Returns whether the servers changed.
bool DesktopState::save_servers() {
  multiplayer::MultiplayerState& state = *multiplayer_state_;
  // The search address is edited in place, so the one in force is also the draft.
  network_->servers.servers.lobby = state.lobby_service_text;
  network_->servers.servers.relay = state.relay_server_text;
  network_->servers.draft.reset();
  // A typed lobby and relay pair goes in as the draft; without one, the addresses in force do.
  // Both branches must set the draft, since it is dereferenced after the save.
  if (state.drafts.servers_draft)
    network_->servers.draft = MultiplayerServers{
        state.drafts.servers_draft->first, state.drafts.servers_draft->second, state.drafts.lan_search_text};
  else
    network_->servers.draft =
        MultiplayerServers{state.lobby_service_text, state.relay_server_text, state.drafts.lan_search_text};
  const bool changed = save_multiplayer_servers(network_->servers, protected_folders());
  // The state takes over the save's sentence even when it is empty, so the answer to an earlier
  // action does not stay on show.
  state.status_text = network_->servers.status;
  state.lobby_service_text = network_->servers.servers.lobby;
  state.relay_server_text = network_->servers.servers.relay;
  // A refused search address stays as typed; an accepted one reads as it was saved.
  state.drafts.lan_search_text = network_->servers.draft->search;
  // Set even when no pair had been typed before, so after a save the state holds a servers draft
  // in either case.
  state.drafts.servers_draft = std::pair(network_->servers.draft->lobby, network_->servers.draft->relay);
  // The listing came from the lobby that was in force before; it is dropped when the addresses
  // changed and kept when they did not.
  if (changed) multiplayer::forget_lobby_listing(state);
  return changed;
}

// Draws the section over references to the audio and data records. A click inside can start a
// read, which is why the return value says whether a load has begun.
bool DesktopState::speech_bank_section(ui::Ui& ui) {
  bank_preview::SpeechBankSection section{.preview = audio_->speech_preview,
                                          .data = data_,
                                          .catalogue_file = audio_->speech_catalogue_file,
                                          .services = *audio_->speech_services,
                                          .page = static_cast<std::uint8_t>(shell_.page),
                                          .sub_page = shell_.sub_page,
                                          .audio_last_error = audio_host().last_error(),
                                          .audio_retry = audio_->retry_requested,
                                          .fingerprint = setup_fingerprint()};
  const bool load_started = bank_preview::speech_bank_preview_section(section, ui);
  // Copies the preview's own view of job ownership to the data record. Without it the two could
  // disagree after a click that started or ended a read.
  data_source::mark_speech_preview(data_, audio_->speech_preview.owns_data_job);
  return load_started;
}

void DesktopState::apply_speech_preview_result(
    std::expected<data_source::AudioSampleOpened, std::string> result) {
  // The job that delivered this result is over, so the mark falls first. Applying the result may
  // start another read, and the mark is then set again from owns_data_job.
  data_source::mark_speech_preview(data_, false);
  bank_preview::apply_speech_preview_result(
      audio_->speech_preview,
      bank_preview::speech_preview_view(data_, static_cast<std::uint8_t>(shell_.page), shell_.sub_page),
      *audio_->speech_services, std::move(result), data_status_view());
  // A fallback read owns the data job again.
  data_source::mark_speech_preview(data_, audio_->speech_preview.owns_data_job);
}

void DesktopState::stop_speech_previews() {
  // The preview is stopped before the mark falls, so that it can still cancel its own read through
  // the services. begin_match relies on this to free the audio.
  bank_preview::stop_speech_previews(audio_->speech_preview, *audio_->speech_services, data_status_view());
  data_source::mark_speech_preview(data_, false);
}

void DesktopState::load_audio_records(const std::expected<std::string, base::TextError>& user_folder) {
  shell::load_audio_records(audio_->records, audio_host(), audio_status_view(),
                            settings_file::user_folder_outcome(user_folder), protected_folders());
}

audio::AudioHost& DesktopState::audio_host() {
  // An attached host wins. Otherwise a host with a silent output is made at the first request and
  // kept, so callers get a usable reference in both cases. A reference taken before
  // attach_audio_host still points to the silent host, so fetch it anew.
  if (audio_->host != nullptr) return *audio_->host;
  if (!audio_->null_host)
    audio_->null_host = std::make_unique<audio::AudioHost>(std::make_shared<platform::NullAudioOutput>());
  return *audio_->null_host;
}

void DesktopState::attach_audio_host(audio::AudioHost& host, std::uint32_t& frontend_random) {
  // Both the host and the random value are borrowed: the desktop keeps their addresses, so they
  // have to live as long as it uses them.
  audio_->host = &host;
  apply_audio_levels(host, audio_->records.applied);
  // The value moves before the pointer does. If the old variable holds 7, the new one becomes 7
  // and is used from then on, so the sequence goes on where it stood. Swapped lines would copy the
  // new variable onto itself.
  if (audio_->records.cd.random != nullptr) frontend_random = *audio_->records.cd.random;
  audio_->records.cd.random = &frontend_random;
}

void DesktopState::apply_audio_settings() {
  // The save may change the host's levels and writes its own sentence, so the status and the
  // levels are read after it.
  preferences::save_audio_preferences(audio_host(), audio_->records.preferences, protected_folders());
  data_source::show_data_status(data_, data_source::DataStatusLine::Audio,
                                audio_->records.preferences.audio_status);
  // The host holds the levels in force: the staged ones after a save or without storage.
  for (std::size_t channel = 0; channel < audio_->records.applied.levels.size(); ++channel)
    audio_->records.applied.levels[channel] = audio_host().level(static_cast<audio::AudioChannel>(channel));
}

void DesktopState::cancel_audio_changes() {
  // Throws the staged levels away by copying the ones in force over them; the host is not touched.
  audio_->records.preferences.staged = audio_->records.applied;
}

void DesktopState::load_preview_keys(const std::expected<std::string, base::TextError>& user_folder) {
  const auto folder = settings_file::user_folder_outcome(user_folder);
  // The folder is remembered here for the whole desktop: the gameplay controls, the language
  // functions and apply_preview_keys use it later. When it is missing they report that or keep
  // their defaults.
  if (folder) records_->user_folder = *folder;
  if (folder) {
    // The present keys are handed in along with what was read, so there is a pair to keep when the
    // stored one is refused.
    records_->preview_keys = apply_stored_preview_keys(
        read_preview_keys(*folder), records_->preview_keys.left, records_->preview_keys.right);
  } else {
    // Without a folder the status names the folder's own reason.
    records_->preview_keys.status =
        fmt::format("Preview keys not loaded: {}. Current keys retained.", folder.error().message());
  }
  // The pending pair starts equal to the active one, so applying without a capture changes
  // nothing.
  frame_input_.preview_key_capture.pending_left = records_->preview_keys.left;
  frame_input_.preview_key_capture.pending_right = records_->preview_keys.right;
  records_->preview_keys_status = records_->preview_keys.status;
}

// Checks the pending pair, puts it in force and then tries to save it. There are two sentences:
// preview_keys_status tells whether the keys are in use, preview_storage_status whether they will
// be there at the next launch.
void DesktopState::apply_preview_keys() {
  const ui::Key left = frame_input_.preview_key_capture.pending_left;
  const ui::Key right = frame_input_.preview_key_capture.pending_right;
  // Refused before anything is written, so the active keys and the storage sentence stay as they
  // were.
  if (const std::optional<std::string_view> refusal = preview_keys_refusal(left, right)) {
    records_->preview_keys_status = *refusal;
    return;
  }
  records_->preview_keys.left = left;
  records_->preview_keys.right = right;
  records_->preview_keys_status = "Preview keys applied.";
  if (!records_->user_folder) {
    records_->preview_storage_status =
        "Preview keys not saved: user storage is unavailable. Applied keys work for this run.";
    return;
  }
  // A failed save does not undo the change. Every early exit after this point goes through this
  // sentence, and the keys stay in use until the program ends.
  const auto not_saved = [this](std::string_view reason) {
    records_->preview_storage_status =
        fmt::format("Preview keys not saved: {}. Applied keys work for this run.", reason);
  };
  // The target is checked against the protected game-data folders before a record is built or
  // written, so a refusal leaves the disk untouched.
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders(), *records_->user_folder);
      !allowed)
    return not_saved(allowed.error().message());
  const auto record = build_preview_keys_record(ui::key_name(left), ui::key_name(right));
  if (!record) return not_saved(message(record.error()));
  if (auto written = write_preview_keys(*records_->user_folder, *record); !written)
    return not_saved(written.error().message());
  records_->preview_storage_status = "Preview keys saved for future launches.";
}

void DesktopState::cancel_preview_key_changes() {
  // The capture ends first; a key pressed afterwards could otherwise still land in the pair that
  // is restored here.
  stop_preview_key_capture();
  frame_input_.preview_key_capture.pending_left = records_->preview_keys.left;
  frame_input_.preview_key_capture.pending_right = records_->preview_keys.right;
  records_->preview_keys_status = "Key changes canceled. Active bindings were retained.";
}

void DesktopState::open_menu_destination(std::uint8_t code) {
  // The qualifier picks the shell's free function over this member of the same name. It receives
  // the focus requests and the menu's events, so one code can act on the shell or on the menu.
  shell::open_menu_destination(shell_, page_fields_.focus, menu_.state.events, code);
}

void DesktopState::store_player(std::string name, std::uint8_t nation) {
  MultiplayerSettings& settings = network_->settings.settings;
  // An unchanged name and nation end the call, so storing the same player again causes no write.
  if (settings.name == name && settings.nation == nation) return;
  settings.name = std::move(name);
  settings.nation = nation;
  // Read from the settings, because the parameter has been moved from. The nation is kept raw in
  // the record, while the multiplayer state gets the value that announced_nation makes of it.
  multiplayer_state_->player_name = settings.name;
  multiplayer_state_->nation = multiplayer::announced_nation(nation);
  save_multiplayer_settings(network_->settings, protected_folders());
}

void DesktopState::store_connection(std::uint8_t connection) {
  // Set before the comparison with the record: the state may hold another mode even when the
  // record already has this one.
  multiplayer_state_->connection_mode = connection;
  MultiplayerSettings& settings = network_->settings.settings;
  if (settings.connection == connection) return;
  settings.connection = connection;
  save_multiplayer_settings(network_->settings, protected_folders());
  // An empty sentence is not copied, so a save without a message leaves the present multiplayer
  // status standing.
  if (!network_->settings.status.empty()) multiplayer_state_->status_text = network_->settings.status;
}

void DesktopState::keep_library_team_pool(std::span<const std::uint8_t> records) {
  multiplayer::keep_library_team_pool(*multiplayer_state_, records);
}

void DesktopState::remember_applied_battle_setup(const battle_setup::BattleSetup& applied) {
  remember_battle_setup(records_->battle_setup, applied, protected_folders());
}

// Puts one scheme, options or weapons, into the battle setup. The working setup changes for this
// run, and the remembered one is rewritten if there is a user folder. An error means that the
// scheme applies but was not stored.
std::expected<void, std::string> DesktopState::apply_scheme_to_battle_setup(
    scheme_library::SchemeKind kind, const std::vector<std::uint8_t>& bytes) {
  LastBattleSetupState& last = records_->battle_setup;
  const bool options = kind == scheme_library::SchemeKind::Options;
  const battle_setup::SetupScheme scheme{bytes, std::nullopt};
  if (last.working) (options ? last.working->options : last.working->weapons) = scheme;
  // Without a user folder there is nowhere to remember the setup. That counts as success, since
  // the working setup already has the scheme.
  if (!user_folder()) return {};
  // Starts from the remembered setup so that the other kind of scheme survives: a new options
  // scheme leaves the remembered weapons in place. With nothing remembered, an empty setup is the
  // base.
  battle_setup::BattleSetup setup = last.remembered.value_or(battle_setup::BattleSetup{});
  (options ? setup.options : setup.weapons) = scheme;
  // Cleared first, so that the text tested below can come from this save and not from an earlier
  // one.
  last.status.clear();
  remember_applied_battle_setup(setup);
  constexpr std::string_view kNotSaved = "Setup applies for this run; not saved: ";
  // The status text is the only sign of a failed save, so the prefix has to match it exactly. From
  // "Setup applies for this run; not saved: disk full" the caller gets "disk full".
  if (last.status.starts_with(kNotSaved)) return std::unexpected(last.status.substr(kNotSaved.size()));
  return {};
}

void DesktopState::reset_scheme_editor_dialogs() {
  scheme_editor_storage::reset_scheme_dialog_state(*scheme_editor_);
}

void DesktopState::note_scheme_library_load_requested() {
  scheme_editor_->automatic_load_started = true;
}

void DesktopState::drop_scheme_storage_job() {
  // Both records of the waiting operation are cleared together; the leave protocol would otherwise
  // still wait for it.
  scheme_editor_->pending_storage = scheme_editor_storage::NoSchemeStorage{};
  sync_scheme_request();
}

void ShellPageServices::end_running_match(DesktopState& desktop) {
  desktop.end_match();
}

void DesktopState::set_page_services(std::unique_ptr<ShellPageServices> services) {
  // A null argument puts the default services back, so the pointer can be dereferenced without a
  // test, as leave_with does.
  page_services_ = services ? std::move(services) : std::make_unique<ShellPageServices>();
}

void DesktopState::set_frontend_root(std::unique_ptr<FrontendRoot> root) {
  // Null is a valid value here: draw then offers the frame to the modern menu itself and falls
  // back to the shell's page.
  frontend_root_ = std::move(root);
}

void DesktopState::set_menu_pages(std::unique_ptr<menu::MenuScreenPages> pages) {
  // A null argument is ignored and the present pages stay, because offer_modern_menu dereferences
  // the pointer on each frame.
  if (pages) menu_.pages = std::move(pages);
}

void DesktopState::inspect_typed_data_folder() {
  data_source::inspect_typed_data_folder(data_);
}

void DesktopState::set_typed_data_folder(std::string text) {
  data_source::edit_typed_folder_path(data_, std::move(text));
}

void DesktopState::note_typed_folder_changed() {
  data_source::take_over_folder_choice(data_);
}

void DesktopState::open_game_folder_picker(const ui::UiContext& context) {
  data_source::open_game_folder_picker(data_, context);
}

void DesktopState::apply_folder_picker_result(const ui::DialogResult& result) {
  // A picker that could not be shown is told apart from one that was answered. An answer goes on
  // even when its path is empty, so the data source learns that the picker has closed.
  if (result.unavailable) {
    data_source::note_folder_picker_unavailable(data_);
  } else {
    apply_folder_picker_answer(result.path);
  }
}

void DesktopState::apply_folder_picker_answer(const std::optional<std::string>& path) {
  data_source::apply_folder_picker_answer(data_, path);
}

void DesktopState::cancel_data_job() {
  data_source::cancel_data_operation(data_);
}

// Switches the gameplay controls to one of the two presets from the menu. The notice carries the
// name of the choice and, beneath it, either the reminder or the reason for the refusal.
void DesktopState::apply_controls_choice(std::uint8_t value) {
  // A capture still waiting for a key belongs to the old controls and would write into the new
  // preset.
  match_input_.controls.control_capture.reset();
  match_input_.controls.shortcut_capture.reset();
  // The value 1 selects the classic preset, and any other value the modern one.
  match_input_.controls.working =
      value == 1 ? controller_input::classic_preset() : controller_input::modern_preset();
  const std::expected<void, base::TextError> applied =
      controller_input::apply_gameplay_controls(match_input_.controls);
  const std::string message =
      applied ? std::string(menu::kControlsChoiceReminder) : applied.error().message();
  menu::show_menu_notice(menu_.state.ui.motion, menu_.state.ui.notice,
                         std::string(menu::controls_choice_name(value)), message);
}

// Carries out what the menu asked for while it was drawn. Several requests can come in one frame,
// so their order here is part of the behaviour.
void DesktopState::apply_menu_requests(const ui::UiContext& context, menu::MenuDesktopRequests requests) {
  if (requests.take_over_folder_choice) data_source::take_over_folder_choice(data_);
  // The typed text is stored before the inspection below, which takes no path of its own. With
  // both requests in one frame, the new text is the one inspected.
  if (requests.typed_folder) set_typed_data_folder(*std::move(requests.typed_folder));
  if (requests.open_folder_picker) open_game_folder_picker(context);
  if (requests.inspect_typed_folder) inspect_typed_data_folder();
  if (requests.cancel_data_job) cancel_data_job();
  if (requests.controls_choice) apply_controls_choice(*requests.controls_choice);
  if (requests.open_destination) open_menu_destination(*requests.open_destination);
  if (requests.close_window) ui::push_platform_command(context, ui::CommandClose{});
}

void DesktopState::pump_data_job(const ui::UiContext& context) {
  // The frame tells the poll which page is shown and how large a texture may be. It borrows the
  // context's address and is not kept after the call.
  const data_source::PumpFrame frame{.page = {static_cast<std::uint8_t>(shell_.page), shell_.sub_page},
                                     .context = &context,
                                     .max_texture_side = device_.texture_limit};
  // The fingerprint is taken only while an operation that recorded one waits for its result, so a
  // frame without a data operation costs nothing here.
  std::optional<base::Digest> fingerprint;
  if (data_.slot.fingerprint && !data_.slot.empty()) fingerprint = setup_fingerprint();
  // Holding a copy keeps the old store alive across the poll. Its address therefore cannot be
  // reused by a new store, and the pointer comparison below is a reliable sign of a change.
  const std::shared_ptr<const assets::AssetStore> store_before = data_.asset_store();
  data_source::poll_data_jobs(data_, frame, fingerprint, result_handlers());
  // A new game-data folder takes the drafts read from the previous one with it: the weapon document
  // goes, and the scheme editor's state is reset (its saved library and typed name stay). The
  // supplied scheme lists are emptied, so that no picker offers the old folder's files.
  if (data_.asset_store() != nullptr && data_.asset_store() != store_before) {
    documents_.schemes->weapons.reset();
    documents_.setup_schemes->supplied = {};
    // Built after the weapon document is gone, so that the reset works on the state that follows
    // the change of folder.
    scheme_editor_storage::SchemeStorageDesk desk = scheme_storage_desk();
    scheme_editor_storage::reset_scheme_editor_state(desk);
    sync_scheme_request();
  }
  // The saved language is restored once, as soon as a folder is installed and the slot is free.
  if (records_->user_folder)
    frontend_languages::restore_language_at_start(data_, folder_.language, folder_.profile_store,
                                                  *records_->user_folder);
  // Rebuilt on each call from the present report, so the list is empty as soon as there is no
  // report. Its entries are what the menu shows for the folder.
  folder_.problem_files.clear();
  if (data_.data_report()) {
    for (const data_detection::GameFileProblem& problem : data_.data_report()->problems)
      folder_.problem_files.push_back({problem.path, menu_status(problem.kind)});
  }
}

void DesktopState::accept_language(const data_source::FrontendLanguageLoaded& loaded) {
  frontend_languages::accept_language_result(folder_.language, loaded);
}

void DesktopState::start_language_import(frontend_languages::LanguageJobKind kind, std::uint16_t language) {
  // Without a user folder the request ends with a sentence, before the dereference of the folder
  // further down.
  if (!records_->user_folder) {
    data_source::show_data_status(
        data_, data_source::DataStatusLine::Language,
        "No user configuration directory is available; accepted language is retained.");
    return;
  }
  auto started = frontend_languages::start_language_request(data_, folder_.language, folder_.profile_store,
                                                            *records_->user_folder, kind, language);
  // One line serves both outcomes: a started job reports that it is loading, a refused one gives
  // its own reason. The accepted language stays in use until accept_language gets a result.
  data_source::show_data_status(data_, data_source::DataStatusLine::Language,
                                started
                                    ? std::string("Loading language data\u2026 Accepted text is retained.")
                                    : std::move(started).error());
}

void DesktopState::set_result_handlers(std::unique_ptr<data_source::ResultHandlers> handlers) {
  result_handlers_ = std::move(handlers);
}

data_source::ResultHandlers& DesktopState::result_handlers() {
  // Results can arrive before handlers are set or after they have been taken away. A shared set
  // that drops them stands in, so the poll has something to call.
  return result_handlers_ ? *result_handlers_ : data_source::dropping_result_handlers();
}

// Condenses what a data operation may depend on into one digest, so that a change made while the
// job runs can be noticed by comparing two values. An input that a job comes to depend on needs a
// field here, or its change goes unseen.
base::Digest DesktopState::setup_fingerprint() const {
  // A missing option file becomes an empty span. The spans and texts are views of the desktop's
  // own data, valid for the call below.
  const std::span<const std::uint8_t> options = shell_.options_file
                                                    ? std::span<const std::uint8_t>(*shell_.options_file)
                                                    : std::span<const std::uint8_t>();
  const frontend_setup::SetupFingerprintFields fields{
      .page = static_cast<std::uint8_t>(shell_.page),
      .sub_page = shell_.sub_page,
      .draft = &shell_.app->setup_draft(),
      .option_scheme = options,
      .weapon_scheme = shell_.weapons_file,
      .setup_notes = shell_.setup_notes,
      .seed_text = shell_.seed_text,
      .game_data_folder_text = data_.typed_folder_path(),
      .scene_terrain_file = page_fields_.scene_terrain_file,
      .scene_sprite_archive = page_fields_.scene_sprite_archive,
      .scene_sprite_entry = page_fields_.scene_sprite_entry,
      .speech_catalogue_file = audio_->speech_catalogue_file,
      .speech_bank_folder = data_.derived().source_bank_folder,
      .text_size_factor = records_->comfort_display.text_scale,
  };
  return frontend_setup::setup_fingerprint(fields);
}

std::unique_ptr<DesktopState> DesktopState::new_desktop(std::optional<std::string> asset_root) {
  // Looks at the real process; the overload with a discovery argument lets the caller decide what
  // is looked at, for example DataFolderDiscovery::none().
  return new_desktop(std::move(asset_root), DataFolderDiscovery::from_process());
}

std::unique_ptr<DesktopState> DesktopState::new_desktop(std::optional<std::string> asset_root,
                                                        const DataFolderDiscovery& discovery) {
  // The constructor has already put the default gameplay controls in force and emptied the engine
  // slot, before the stored controls are read over them.
  return build_shell(std::move(asset_root), discovery);
}

std::unique_ptr<DesktopState> DesktopState::build_shell(std::optional<std::string> asset_root,
                                                        const DataFolderDiscovery& discovery) {
  // A folder from the caller is inspected by the constructor, so the search is for the case
  // without one.
  const bool search = !asset_root.has_value();
  auto desktop = std::make_unique<DesktopState>(std::move(asset_root), first_menu_screen(), new_app_model());
  // Opened once from the discovery's user folder and handed to the loads below, so that the
  // records come from one place.
  const settings_file::UserRecordStorages storages =
      settings_file::open_user_record_storages(discovery.user_folder);
  // Comes first among the loads because it sets records_->user_folder, which the gameplay controls
  // need next.
  desktop->load_preview_keys(discovery.user_folder);
  // The gameplay controls are read from the same folder; a refused file keeps the defaults.
  if (desktop->records_->user_folder) {
    desktop->match_input_.controls.settings_folder = *desktop->records_->user_folder;
    controller_input::load_gameplay_controls(desktop->match_input_.controls);
  }
  desktop->load_audio_records(discovery.user_folder);
  desktop->load_user_records(storages);
  // The folder record is written after every installed folder; it is read only for the search.
  if (storages.data_folder) data_source::remember_folders_in(desktop->data_, *storages.data_folder);
  // Runs after remember_folders_in, because the search reads the remembered folder through the
  // storage set there.
  if (search) desktop->start_folder_discovery(discovery);
  return desktop;
}

// A theme for which no scene is found changes nothing, and the background shown so far stays.
void DesktopState::show_menu_diorama_theme(std::string_view theme_folder) {
  if (const std::optional<std::string> scene = menu::diorama_scene_for_theme(menu_.state, theme_folder))
    menu::select_diorama_scene(menu_.state, *scene);
}

void DesktopState::begin_match(std::unique_ptr<runtime::MatchRuntime> runtime, std::uint64_t identity) {
  // A match takes the audio over: a speech preview still reading is abandoned, one playing stops.
  stop_speech_previews();
  match_.runtime = std::move(runtime);
  // The identity goes with the runtime: handle_input looks up the in-match menu's record by it.
  // Clearing the suspension and the status keeps leftovers of an earlier match or preparation out
  // of the new one.
  match_.identity = identity;
  match_.input_suspended = false;
  match_.status.clear();
}

void DesktopState::end_match() {
  // Releases the runtime and its identity together, since an identity without a runtime would
  // still find a menu record. The status text and a preparation are not touched here.
  match_.runtime.reset();
  match_.identity.reset();
  match_.input_suspended = false;
}

void DesktopState::request_preparation_cancel() {
  // The exchange both raises the flag and tells whether it was already up, so the sentence is
  // written at the first request and not again at later ones. Without a preparation nothing
  // happens.
  if (!match_.preparation || match_.preparation->cancel->exchange(true)) return;
  match_.status = kPreparationCancelled;
}

std::expected<void, std::string> DesktopState::reset_match_engine() {
  // A running match or one in preparation may still use the engine, so the slot is emptied when
  // neither exists; otherwise the caller gets the refusal.
  if (match_.runtime || match_.preparation) return std::unexpected(std::string(kReplaceEngineRefusal));
  match_.engine_slot.reset();
  return {};
}

void DesktopState::start_preview_key_capture(std::uint8_t target, ui::WidgetId widget) {
  // A target other than kCaptureStepLeft counts as the right step, so the stored value is one of
  // the two. The widget is remembered because the capture ends when the focus leaves it.
  frame_input_.preview_key_capture.target = target == kCaptureStepLeft ? kCaptureStepLeft : kCaptureStepRight;
  frame_input_.preview_key_capture.widget = widget;
}

void DesktopState::swallow_key(ui::Key key) {
  // Entered at most once. apply_swallowed_keys removes one entry per release, so a second entry
  // would go on swallowing the key after it had been let go.
  if (std::ranges::find(frame_input_.swallowed_keys, key) == frame_input_.swallowed_keys.end())
    frame_input_.swallowed_keys.push_back(key);
}

bool DesktopState::runtime_input_open() const {
  // All three must hold: the match page is shown, a match runs, and its input is not suspended.
  // route_match_input differs in that it also admits an open replay on another page.
  return shell_.page == ShellPage::Match && match_.runtime != nullptr && !match_.input_suspended;
}

void DesktopState::refresh_gameplay_input() {
  controller_input::refresh_gameplay_input(*this);
}

controller_input::WeaponPanelPainter& DesktopState::weapon_panel_painter() {
  return *match_input_.weapon_panel_painter;
}

std::expected<std::unique_ptr<controller_input::ControllerService>, std::string>
DesktopState::open_controller_service() {
  // The opener is a replaceable function, so the kind of gamepad input is decided elsewhere. A
  // failure to open comes back as its text.
  auto input = controller_input::open_gamepad_input(match_input_.gamepad_opener);
  if (!input) return std::unexpected(std::move(input.error()));
  return std::make_unique<controller_input::GamepadControllerService>(*std::move(input));
}

std::uint64_t DesktopState::precise_system_time() const {
  // Wall-clock time in nanoseconds since the epoch. It can jump when the system clock is set, so
  // it does not suit measuring a duration.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

namespace {

// Alt+Enter without the other modifiers.
bool is_fullscreen_key(const ui::InputEvent& event) {
  // Matches the press alone, so the release of Enter stays among the events. A press with Alt and
  // Shift is not the fullscreen key and goes through as well.
  return event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter &&
         event.modifiers.alt && !event.modifiers.ctrl && !event.modifiers.shift && !event.modifiers.mac_cmd &&
         !event.modifiers.command;
}

// Removes every press of the fullscreen key; true when one of them was not a repeat.
bool take_fullscreen_presses(std::vector<ui::InputEvent>& events) {
  // Holding the key sends one press and then repeats. Press, repeat, repeat in one frame are all
  // removed and give true; a later frame with repeats alone removes them and gives false, so the
  // window flips once per press.
  bool fresh = false;
  std::erase_if(events, [&fresh](const ui::InputEvent& event) {
    if (!is_fullscreen_key(event)) return false;
    fresh = fresh || !event.repeat;
    return true;
  });
  return fresh;
}

bool window_focus_lost(const std::vector<ui::InputEvent>& events) {
  // Looks at the events and not at the focused flag, so a focus lost and regained within one frame
  // is noticed too.
  return std::ranges::any_of(
      events, [](const ui::InputEvent& e) { return e.kind == ui::EventKind::WindowFocus && !e.focused; });
}

bool any_viewport_minimized(const ui::FrameInput& input) {
  return std::ranges::any_of(input.viewports, [](const auto& entry) { return entry.second.minimized; });
}

bool any_modifier(const ui::Modifiers& m) {
  // Covers the two command fields as well as Ctrl, so a key with any modifier held is recognised
  // on each platform.
  return m.alt || m.ctrl || m.shift || m.mac_cmd || m.command;
}

// The window reports the GPU's largest texture side as a float; a value that is not a finite
// non-negative side admits no texture at all rather than any.
std::uint64_t texture_limit_of(float side) {
  // Rejects NaN and infinity before the comparisons. A side of 8192.0 becomes 8192, while -1, NaN
  // and infinity all become 0; the maximum is for finite values that are too large.
  if (!std::isfinite(side) || side < 0.0F) return 0;
  // 2^64 and above do not convert; no display reports such a side.
  if (side >= 0x1p64F) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(side);
}

}  // namespace

// The record changes first and the window command repeats its value, so the two cannot disagree.
// The pending change from the start is dropped, since draw would otherwise send a second command.
void DesktopState::flip_fullscreen(const ui::UiContext& context) {
  records_->menu.fullscreen = !records_->menu.fullscreen;
  records_->fullscreen_change_pending = false;
  ui::push_platform_command(context, ui::CommandSetFullscreen{records_->menu.fullscreen});
  save_menu_preferences();
}

void DesktopState::open_menu_record(const settings_file::OpenedStorage& storage) {
  // A refused record keeps its storage: the next save replaces it with a good one.
  records_->menu_storage = storage ? std::optional(*storage) : std::nullopt;
  // The status is filled in by reference, so it can carry a sentence even when no record comes
  // back. In that case the defaults stay and nothing below runs.
  const std::optional<preferences::MenuPreferences> stored =
      preferences::load_menu_record(storage, protected_folders(), records_->menu_status);
  if (!stored) return;
  records_->menu = *stored;
  // The record and the live state use opposite senses: classic false means modern true, and panels
  // false means an immersive match view. The setters below keep the same inversion.
  menu_.state.modern = !records_->menu.classic;
  match_.fields.immersive_view = !records_->menu.panels;
  // A window that was fullscreen goes fullscreen again with the first frame.
  records_->fullscreen_change_pending = records_->menu.fullscreen;
}

void DesktopState::open_display_and_comfort_records(const settings_file::OpenedStorage& display,
                                                    const settings_file::OpenedStorage& comfort) {
  frontend_settings::load_display_and_comfort(records_->comfort_display, display, comfort,
                                              protected_folders());
}

void DesktopState::choose_modern_menus(bool modern) {
  // The live state and the record change together, and the save follows, so what is stored is the
  // choice just made.
  menu_.state.modern = modern;
  records_->menu.classic = !modern;
  save_menu_preferences();
}

void DesktopState::choose_censor_chat(bool censor) {
  records_->menu.censor = censor;
  save_menu_preferences();
}

void DesktopState::choose_full_window_matches(bool full_window) {
  // Changes the record and the running view without a write of its own; the value reaches the
  // storage with the next save_menu_preferences.
  records_->menu.panels = !full_window;
  match_.fields.immersive_view = full_window;
}

void DesktopState::save_menu_preferences() {
  // Takes the storage as a pointer that is null when none was opened. The outcome goes into
  // menu_status, which store_menu_preferences returns.
  preferences::save_menu_preferences(records_->menu,
                                     records_->menu_storage ? &*records_->menu_storage : nullptr,
                                     protected_folders(), records_->menu_status);
}

void DesktopState::toggle_fullscreen_on_key(const ui::UiContext& context,
                                            std::vector<ui::InputEvent>& events) {
  // Several presses within one frame count as one flip, since the call returns a single yes or no.
  if (!take_fullscreen_presses(events)) return;
  flip_fullscreen(context);
}

void DesktopState::apply_swallowed_keys(std::vector<ui::InputEvent>& events) {
  if (frame_input_.swallowed_keys.empty()) return;
  // A listed key loses its press and repeat events. Its release is dropped as well and takes the
  // key off the list, so the next press of that key gets through again. Other kinds of events pass
  // untouched.
  std::erase_if(events, [this](const ui::InputEvent& event) {
    if (event.kind != ui::EventKind::Key) return false;
    const auto it = std::ranges::find(frame_input_.swallowed_keys, event.key);
    if (it == frame_input_.swallowed_keys.end()) return false;
    if (!event.pressed) frame_input_.swallowed_keys.erase(it);
    return true;
  });
}

// Expects a runtime, which handle_input has tested before calling. Off the match page the runtime
// gets input while one of its replays is open, and otherwise not.
void DesktopState::route_match_input(const ui::UiContext& /*context*/, ui::FrameInput& input) {
  if (shell_.page != ShellPage::Match) {
    const std::shared_ptr<const runtime::ActionReplayStatus> replay = match_.runtime->action_replay_state();
    if (!replay || !replay->replay_open) return;
  }
  if (match_.input_suspended) return;
  // Told before the menu test, so the runtime learns about a lost focus or a minimized window even
  // while the in-match menu is open.
  match_.runtime->set_input_active(input.focused && !any_viewport_minimized(input));
  // With the in-match menu open, the frame hook is not run and the input is left to the menu.
  if (match_input_.match_menu_open) return;
  match_.runtime->frame_hook();
}

// Waits for a single key press for one of the two preview steps. It takes the key events out of
// the frame, ends when a key arrives or the focus moves, and changes the pending pair alone;
// apply_preview_keys puts the pair in force.
void DesktopState::run_preview_key_capture(const ui::UiContext& context, ui::FrameInput& input) {
  const bool window_ok = input.focused && !window_focus_lost(input.events);
  // The held keys of the context tell a fresh press from a key that was already down; the filter
  // is the one of the game controls' key capture, and input-method events go as well.
  controller_input::SettingsKeyCapture filter;
  ui::with_input(context, [&filter](const ui::InputState& state) {
    filter.held.assign(state.keys_down.begin(), state.keys_down.end());
  });
  // The filter comes first in the condition because it also records the key it sees. With the
  // input-method test in front, it would not be called for those events.
  std::erase_if(input.events, [&filter](const ui::InputEvent& event) {
    return !controller_input::settings_key_capture_filter(filter, event) || event.kind == ui::EventKind::Ime;
  });
  // The filter has followed presses and releases that the context will not see, so its list of
  // held keys is written back to keep the context in step.
  ui::with_input(context, [&filter](ui::InputState& state) {
    state.keys_down = std::set<ui::Key>(filter.held.begin(), filter.held.end());
  });
  const std::optional<std::pair<ui::Key, ui::Modifiers>>& recorded = filter.slot;
  const bool more_than_one = filter.more_than_one;

  PreviewKeyCapture& capture = frame_input_.preview_key_capture;
  const std::optional<ui::WidgetId> focus = ui::focused_widget(context);
  // The capture belongs to one widget on the settings page. A lost window focus, another page, no
  // focus or a different widget ends it, even if a key came in the same frame.
  if (!window_ok || shell_.page != ShellPage::Settings || !focus || focus != capture.widget) {
    capture.target = kCaptureNone;
    records_->preview_keys_status = kCaptureFocusChanged;
    return;
  }
  // No key yet: the target stays set and the next frame goes on waiting.
  if (!recorded) return;
  const std::uint8_t target = capture.target;
  // A key has arrived, so the capture is over whatever the checks below say. After a refusal the
  // user has to start it again.
  capture.target = kCaptureNone;
  if (any_modifier(recorded->second) || more_than_one) {
    records_->preview_keys_status = kCaptureOneKey;
    return;
  }
  // The new key is tried on copies. With A on the left and D on the right, capturing A for the
  // right gives A and A, which is refused, and the pending pair stays A and D.
  ui::Key left = capture.pending_left;
  ui::Key right = capture.pending_right;
  (target == kCaptureStepLeft ? left : right) = recorded->first;
  if (const std::optional<std::string_view> refusal = preview_keys_refusal(left, right)) {
    records_->preview_keys_status = *refusal;
    return;
  }
  capture.pending_left = left;
  capture.pending_right = right;
  records_->preview_keys_status = kCaptureKeySelected;
}

// Leads the frame's input through its stations: fullscreen key, saving on lost focus, the
// dispatch, the demonstration, and then either the match or the key capture. A station may remove
// events, so the order decides who sees a key first.
void DesktopState::handle_input(const ui::UiContext& context, ui::FrameInput& input) {
  // A frame that reports no size leaves the last known limit in place.
  if (input.max_texture_side) device_.texture_limit = texture_limit_of(*input.max_texture_side);
  toggle_fullscreen_on_key(context, input.events);
  if ((!input.focused || window_focus_lost(input.events)) && records_->window_save.pending())
    save_window_record();
  // While the modern menu draws, Tab moves the menu's focus rather than the UI library's.
  if (shell_.page == ShellPage::Home && menu_.state.modern) menu::hold_menu_tab_presses(menu_.state, input);
  // Noted before the dispatch, which may take events out. Input that is used up there still counts
  // as activity.
  const bool events_before = !input.events.empty();
  // The in-match menu keeps its open flag in its record in the UI memory; the dispatch and the
  // match's input routing below read this frame's copy of it.
  match_input_.match_menu_open =
      match_.identity.has_value() && match_normal::match_menu_state(context, *match_.identity).open != 0;
  controller_input::dispatch_desktop_input(*this, context, input);
  // A frame with input, or with a pad that moved, is activity: it holds off the front end's
  // demonstration, whose idle clock reads it.
  const bool mark = std::exchange(frame_input_.activity_mark, false) ||
                    std::exchange(match_input_.input_fields.controller_input_mark, false);
  // Worked out before the swallowed keys are removed, so a key held down since the demonstration
  // ended is still activity.
  frame_input_.active = mark || events_before || !input.events.empty();
  // The idle clock may run while the user could be watching: the window has the focus and no
  // viewport is unfocused, minimized or covered.
  const bool idle_able = input.focused && !window_focus_lost(input.events) &&
                         std::ranges::none_of(input.viewports, [](const auto& entry) {
                           const ui::ViewportInfo& viewport = entry.second;
                           return !viewport.focused || viewport.minimized || viewport.occluded;
                         });
  // Activity and a window that cannot be idle are treated alike: both reset the idle clock, and
  // both end a running demonstration.
  if (frame_input_.active || !idle_able) {
    if (frontend_root_) frontend_root_->clear_demonstration_idle_clock();
    apply_swallowed_keys(input.events);
    if (frontend_root_ && frontend_root_->demonstration_running()) {
      end_demonstration_on_input(context, input);
      // The frame ends here. The input that stopped the demonstration reaches neither a match nor
      // the key capture.
      return;
    }
  } else {
    apply_swallowed_keys(input.events);
  }
  // A running match has precedence, so the preview key capture does not run while there is a
  // runtime.
  if (match_.runtime) {
    route_match_input(context, input);
    return;
  }
  if (frame_input_.preview_key_capture.target != kCaptureNone) run_preview_key_capture(context, input);
}

void DesktopState::end_demonstration_on_input(const ui::UiContext& context, ui::FrameInput& input) {
  // The keys that ended it stay out of the pages until they are released, so that their release
  // does not activate the control under the focus.
  for (const ui::InputEvent& event : input.events) {
    if (event.kind != ui::EventKind::Key) continue;
    // A press puts the key on the swallow list, a release takes it off. A key pressed and released
    // within this frame is therefore not left behind on it.
    if (event.pressed) {
      swallow_key(event.key);
    } else {
      std::erase(frame_input_.swallowed_keys, event.key);
    }
  }
  frontend_root_->end_demonstration(*this, context);
  // The events have done their work by ending the demonstration; the page that now appears sees
  // none of them.
  input.events.clear();
  controller_input::NavigationInput& navigation = match_input_.input_fields.navigation;
  // A direction still held or queued on the pad would otherwise move the focus of the page that
  // follows.
  navigation.pending.clear();
  navigation.direction = controller_input::kNoNavigationDirection;
  navigation.hold = 0;
}

void DesktopState::update(const ui::UiContext& context, const ui::FrameEnvironment& environment) {
  // Without a geometry report there is nothing to save, and a waiting save is left for a later
  // call.
  if (environment.geometry) {
    // A window about to go fullscreen is treated as fullscreen already, so the report does not
    // depend on whether the command has taken effect.
    const preferences::WindowReport report = preferences::window_report(
        *environment.geometry, records_->menu.fullscreen || records_->fullscreen_change_pending);
    const preferences::WindowSaveStep step =
        records_->window_save.observe(report, preferences::WindowSaveDelay::Clock::now());
    // A quiet window may draw no further frame by itself. Asking for a repaint makes sure that the
    // delayed save gets a call in which it falls due.
    if (step.repaint_within) {
      // The repaint delay takes whole seconds and the rest apart: 2.5 s is 2500000000 ns, which
      // gives 2 s and 500000000 ns.
      const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(*step.repaint_within).count();
      ui::request_repaint_after(context, ui::RepaintDelay{static_cast<std::uint64_t>(nanos / 1'000'000'000),
                                                          static_cast<std::uint32_t>(nanos % 1'000'000'000)});
    }
    // Tested apart from the repaint, since a step can ask for either one.
    if (step.save_now) save_window_record();
  }
  // The match preparation's poll and the multiplayer tick run after this, in the front end's root frame,
  // which sits above the shell.
}

namespace {

// The hub's pages with the Play, Settings, Results and Online screens lent for the frame.
class PagesWithPlay final : public menu::MenuScreenPages {
 public:
  // Borrows all five page sets. The hub is a reference because it answers whenever a screen has no
  // pages of its own; the others may be null.
  PagesWithPlay(menu::MenuScreenPages& hub, menu::MenuScreenPages* play, menu::MenuScreenPages* settings,
                menu::MenuScreenPages* results, menu::MenuScreenPages* online)
      : hub_(hub), play_(play), settings_(settings), results_(results), online_(online) {}
  // Sends a screen to its lent pages when they exist and to the hub otherwise. With no settings
  // pages lent, Settings is therefore drawn by the hub. Modals and leaving a shell page go to the
  // hub in all cases.
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override {
    if (screen == menu::MenuScreen::Play && play_ != nullptr)
      return play_->screen_page(state, frame, content, screen);
    if (screen == menu::MenuScreen::Settings && settings_ != nullptr)
      return settings_->screen_page(state, frame, content, screen);
    if (screen == menu::MenuScreen::Results && results_ != nullptr)
      return results_->screen_page(state, frame, content, screen);
    if (screen == menu::MenuScreen::Online && online_ != nullptr)
      return online_->screen_page(state, frame, content, screen);
    return hub_.screen_page(state, frame, content, screen);
  }
  void modal(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& screen,
             menu::HubModal modal) override {
    hub_.modal(state, frame, screen, modal);
  }
  bool leave_shell_page() override { return hub_.leave_shell_page(); }

 private:
  menu::MenuScreenPages& hub_;
  menu::MenuScreenPages* play_;
  menu::MenuScreenPages* settings_;
  menu::MenuScreenPages* results_;
  menu::MenuScreenPages* online_;
};

}  // namespace

// Draws the modern menu if it has a screen for the shell's page, and returns whether it did. The
// menu sees the desktop through a view made for this frame and answers with requests, which are
// carried out afterwards.
bool DesktopState::offer_modern_menu(ui::Ui& root) {
  // Lives on the stack for this frame, and the view below points to it, so the menu must not keep
  // the view.
  PagesWithPlay pages(*menu_.pages, menu_.play, menu_.settings, menu_.results, menu_.online);
  const menu::MenuDesktopView view{
      .game_data_open = data_.asset_store() != nullptr,
      .shell_at_home = shell_.page == ShellPage::Home,
      .shell_at_setup = shell_.page == ShellPage::Setup && menu_.play != nullptr,
      .shell_at_multiplayer = shell_.page == ShellPage::Multiplayer && menu_.online != nullptr,
      .data_job_running = !data_.slot.empty(),
      .data_status = data_.status_line(),
      .problem_files = folder_.problem_files,
      .typed_folder = data_.typed_folder_path(),
      .folder_picker_open = data_.folder_picker_open(),
      .path_editable_during_job = data_.path_editable_during_job(),
      .startup_search_pending = data_.startup_search_pending(),
      .controls_equal_modern = match_input_.controls.applied == controller_input::modern_preset(),
      .asset_store = data_.asset_store(),
      .frontend_art_import = menu_art_import::frontend_menu_art_import(),
      .pages = &pages,
      .player_name = network_->settings.settings.name,
      .player_nation = network_->settings.settings.nation,
      // The missions' progress is the one record a job of the slot writes.
      .data_job_is_save = data_.mission_job().has_value() &&
                          data_.mission_job()->kind == data_source::MissionJob::Kind::ProgressSave,
      .gamepad_connected = match_input_.input_fields.controller != nullptr &&
                           match_input_.input_fields.controller->any_pad_connected(),
      // The results of a round, and between the rounds of a network series the rounds panel on
      // the Multiplayer page.
      .results_to_show = (shell_.page == ShellPage::Results || shell_.page == ShellPage::Multiplayer) &&
                         menu_.results != nullptr && menu_.results->result_to_show(),
      .missions_menu_open = shell_.page == ShellPage::Play && page_fields_.missions_open,
      .shell_page = static_cast<std::uint8_t>(shell_.page),
      .shell_sub_page = shell_.sub_page,
      .setup_dialog_open = menu_.setup_dialog_present,
  };
  // Copied from the record at each frame, so a changed preference takes effect with the next one
  // and needs no notice to the menu.
  menu_.state.rumble = records_->menu.rumble;
  menu_.state.live_background = records_->menu.live;
  menu::MenuDesktopRequests requests;
  // The menu fills in the requests as it draws. Nothing it asks for is done yet, so the texts the
  // view refers to stay as they are until it returns.
  match_input_.modern_menu_shown = menu::menu_root_frame(menu_.state, view, root, requests);
  // The text is taken out as it is copied, so one request writes the clipboard once.
  if (menu_.clipboard_text)
    ui::copy_text_to_clipboard(root.context(), *std::exchange(menu_.clipboard_text, std::nullopt));
  // Without a controller service the request is dropped. The rumble goes to pad 0.
  if (requests.rumble && match_input_.input_fields.controller != nullptr)
    match_input_.input_fields.controller->rumble(0, requests.rumble->strength, requests.rumble->milliseconds);
  // Comes after the drawing because requests such as a new typed folder change the very texts the
  // view showed.
  apply_menu_requests(root.context(), std::move(requests));
  return match_input_.modern_menu_shown;
}

void DesktopState::device_lost_handler(const ui::UiContext& context) {
  // The exchange lets the first report through and ends later ones, so repeated callbacks for one
  // loss neither print nor set the flags again.
  if (device_.loss_reported.exchange(true)) return;
  // The flags are atomic and are set before the repaint is asked for, so the frame it brings
  // already finds them.
  device_.lost.store(true);
  device_.reset.store(true);
  ui::request_repaint(context);
  std::fputs(std::string(kGraphicsDeviceLost).append("\n").c_str(), stderr);
}

// Builds one frame: first the input that affects the window, the picker's answer and finished
// jobs, then one page from the front end, the menu or the shell, and last the preparation's modal.
// Pages therefore draw the state of this frame and not of the one before.
void DesktopState::draw(ui::Ui& root, const ui::FrameEnvironment&) {
  const ui::UiContext& context = root.context();
  ui::with_input(context, [this, &context](ui::InputState& input) {
    // The fullscreen key reaches the context's own events too when the runner adds them itself.
    if (take_fullscreen_presses(input.events)) flip_fullscreen(context);
  });
  // The picker's answer and finished background work are applied before any page draws.
  if (data_.folder_picker_open()) {
    const std::optional<ui::DialogResult> answer =
        ui::with_input(context, [](const ui::InputState& input) { return input.dialog_result; });
    if (answer) {
      apply_folder_picker_result(*answer);
    } else {
      // The answer is noticed without input.
      ui::request_repaint(context);
    }
  }
  // The comfort choices are stored as numbers, and 1 alone counts as switched on.
  menu_.state.reduced_motion = records_->comfort_display.comfort.reduced_motion == 1;
  menu_.state.high_contrast = records_->comfort_display.comfort.high_contrast == 1;
  if (records_->fullscreen_change_pending) {
    // Cleared before the command is sent, so the stored fullscreen state is restored by one
    // command and not in each frame.
    records_->fullscreen_change_pending = false;
    ui::push_platform_command(context, ui::CommandSetFullscreen{records_->menu.fullscreen});
  }
  // The data status line belongs to the page shown when it was written, or answered for a job.
  if (data_.status_line() != scheme_editor_->data_status_seen) {
    // Done before the jobs are polled. A sentence that a job writes in this frame is compared and
    // assigned in the next one, with the page shown then.
    scheme_editor_->data_status_seen = data_.status_line();
    scheme_editor_->data_status_from_scheme_page = on_scheme_page(shell_);
  }
  // May install a new store or change the status, so it runs before any page reads them.
  pump_data_job(context);
  // Lowered first because the front end's root may draw a frame without offering it to the menu;
  // the flag would otherwise keep the previous frame's answer.
  match_input_.modern_menu_shown = false;
  if (frontend_root_) {
    // The front end's root offers the frame to the modern menu itself, after its own first steps.
    frontend_root_->frontend_root_frame(*this, root);
  } else if (!offer_modern_menu(root)) {
    // The fallback when there is no front end root and the menu has no screen for this page. The
    // flag is true on Home without game data.
    draw_shell_page(*this, shell_.page == ShellPage::Home && data_.asset_store() == nullptr, root);
  }
  // Drawn after the page, whichever of the three drew it, so the modal is laid over it.
  match_preparation_modal(*this, root);
}

}  // namespace zk::shell
