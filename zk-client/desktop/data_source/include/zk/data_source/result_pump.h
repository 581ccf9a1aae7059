// The result pump: once per frame it applies one poll outcome to the desktop. It settles the
// pending-operation markers of the pages that started the job, recognises results that no longer
// fit what the user is looking at, and writes one sentence into the status of the operation. The
// results that later subsystems apply are handed to their handlers.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"

namespace zk::ui {
class UiContext;
}

namespace zk::data_source {

inline constexpr std::string_view kPumpDiscarded =
    "Loading cancelled. Previous folder, setup and previews retained.";
inline constexpr std::string_view kSceneResourcesChecked = "Scene resources checked.";

// The handlers of the views of later subsystems that the pump routes results to. Each returns
// whether it took the result; the defaults take nothing and drop it.
class ResultHandlers {
 public:
  ResultHandlers() = default;
  ResultHandlers(const ResultHandlers&) = delete;
  ResultHandlers& operator=(const ResultHandlers&) = delete;
  virtual ~ResultHandlers() = default;

  // The artwork import's result, with the frame's UI context when the pump has one (the
  // installation registers textures there and waits while a pointer interaction is in progress).
  virtual void frontend_artwork(DataSourceState&, FrontendArtworkImported, const ui::UiContext*) {}
  virtual void about_document(DataSourceState&, AboutDocumentLoaded) {}
  virtual void terrain_family(DataSourceState&, TerrainFamilyReady) {}
  // A prepared terrain, with the frame's UI context when the pump has one.
  virtual void terrain_prepared(DataSourceState&, TerrainPrepared, const ui::UiContext*) {}
  // An adopted terrain, with the frame's UI context when the pump has one.
  virtual void terrain_adopted(DataSourceState&, TerrainAdopted, const ui::UiContext*) {}
  // An imported terrain, with the frame's UI context when the pump has one.
  virtual void terrain_imported(DataSourceState&, TerrainImported, const ui::UiContext*) {}
  virtual void wave_folder(DataSourceState&, WaveFolderInspected) {}
  virtual void bank_sample(DataSourceState&, BankSampleImported) {}
  // Offered in turn to the team, bank, scheme and terrain libraries; true when one took it.
  virtual bool user_content_loaded(DataSourceState&, const UserContentLoaded&) { return false; }
  virtual bool user_content_saved(DataSourceState&, const UserContentSaved&) { return false; }
  virtual void setup_profile(DataSourceState&, SetupProfileLoaded) {}
  // The speech preview's pending request takes the sample whole.
  virtual void speech_preview(DataSourceState&, AudioSampleOpened) {}
  // The error text of any data job that ends while the speech preview's request owns the slot.
  virtual void speech_preview_failed(DataSourceState&, std::string /*text*/) {}
  // Plays a source on its channel (channel 0 and the front-end cue stop the channel's other voices
  // first); the audio result code when it cannot play.
  virtual std::optional<std::uint8_t> play_sample(DataSourceState&, AudioSampleOpened) {
    return std::nullopt;
  }
  // The weapon and option schemes: the quick-start presets and the scheme editor may take them
  // first. Whether weapon edits wait to be applied (on the weapon scheme editor or on Setup).
  virtual bool scheme_editor_takes_weapons(DataSourceState&, const WeaponsFileRead&) { return false; }
  virtual bool scheme_editor_takes_options(DataSourceState&, const OptionsFileRead&) { return false; }
  virtual bool unapplied_weapon_edits(const DataSourceState&, PageRef) { return false; }
  // The scheme's 5,344 bytes, or the option file's bytes, applied to the setup draft; the error text.
  virtual std::expected<void, std::string> apply_weapons_file_to_setup(DataSourceState&,
                                                                       const WeaponsFileRead&) {
    return {};
  }
  virtual std::expected<void, std::string> apply_options_file_to_setup(DataSourceState&,
                                                                       const OptionsFileRead&) {
    return {};
  }
  // The loaded weapon scheme is replaced; on Setup the setup's weapon slot takes the file's name.
  virtual void replace_weapon_scheme(DataSourceState&, WeaponsFileRead, PageRef) {}
  virtual void scheme_to_setup_slot(DataSourceState&, std::uint8_t /*kind*/, const std::string& /*name*/) {}
  // Applies a team pool to the setup draft; the error text on failure.
  virtual std::expected<void, std::string> apply_team_pool_to_setup(DataSourceState&, const TeamPoolRead&) {
    return {};
  }
  // A team pool's bytes read on a team library page (editor page 10 or 11, the team sub-page): the
  // team pages add its records to their one working library, or write the refusal into their own
  // status. The data status line is left alone either way.
  virtual void import_team_pool_into_editor(DataSourceState&, const std::vector<std::uint8_t>& /*bytes*/) {}
  // Drops the terrain the match preparation's user-terrain slot holds, when no match runs.
  virtual void clear_selected_terrain_slot(DataSourceState&) {}
  // Uploads the walk scene's "scene-preview" and "scene-atlas" textures.
  virtual void upload_scene_preview_textures(DataSourceState&, const PreparedWalkScene&) {}
  virtual void setup_record(DataSourceState&, SetupRecordImported) {}
  // The missions service's and the audio's parts of the handlers.
  virtual void mission_progress(DataSourceState&, MissionProgressLoaded) {}
  // The saved progress record of the mission save that was the running job.
  virtual void mission_progress_saved(DataSourceState&, const MissionProgressSaved&) {}
  // Keeps the prepared mission, replacing an earlier one, and with `start` starts it at once; the
  // start's failure text.
  virtual std::optional<std::string> mission_prepared(DataSourceState&, MissionPrepared, bool /*start*/) {
    return std::nullopt;
  }
  virtual std::optional<std::uint8_t> play_frontend_cue(DataSourceState&, FrontendCueDecoded) {
    return std::nullopt;
  }
  virtual void language(DataSourceState&, FrontendLanguageLoaded) {}
  // Stops the voices of the previous folder before another is installed, and afterwards makes sure
  // an output is open if live voices need one.
  virtual void stop_folder_audio(DataSourceState&) {}
  virtual void ensure_audio_output(DataSourceState&) {}
};

// The handlers that take nothing.
[[nodiscard]] ResultHandlers& dropping_result_handlers();

// What the pump needs to know of the frame: the page shown, and the UI context for focus requests
// (none in tests that do not look at focus).
struct PumpFrame {
  PageRef page;
  const ui::UiContext* context = nullptr;
  // The largest texture side the display accepts; none when the window has not said.
  std::optional<std::uint64_t> max_texture_side;
};

inline constexpr std::string_view kResourcePreviewTexture = "resource-preview";

void pump_data_operation_results(DataSourceState& state, const PumpFrame& frame, DataJobPoll poll,
                                 ResultHandlers& handlers = dropping_result_handlers());

[[nodiscard]] bool result_matches_current_view(const JobContextStamp& stamp, const DataSourceState& state,
                                               PageRef page);

// The folder paths name the same folder: components compared, "/" and "\" alike, a trailing
// separator ignored.
[[nodiscard]] bool same_folder(std::string_view a, std::string_view b);

// The sentence of an audio result code, 0 to 16.
[[nodiscard]] std::string_view audio_error_text(std::uint8_t code);

// The summary line of a legacy file inspection, the file name first.
[[nodiscard]] std::string legacy_inspection_summary(std::string_view file_name,
                                                    const LegacyInspection& inspection);

// The handler of the mission progress save.
void apply_mission_progress_saved(DataSourceState& state, MissionProgressSaved summary);

}  // namespace zk::data_source
