// The pump's order of work: the mission and frontend cue markers take a cancelled or failed
// outcome for themselves; the language, About and menu artwork markers are settled and the pump
// goes on; then a cancellation or a failure reaches the general status line, and any other message
// is dispatched on its variant.
#include "zk/data_source/result_pump.h"

#include <fmt/format.h>

#include <utility>

#include "data_source_access.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio_store/audio_error.h"
#include "zk/base/crash.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/resource_preview.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"

namespace zk::data_source {
namespace {

// Turns one poll of the data job slot into changes of the data source state, status sentences and
// handler calls. pump_data_operation_results sorts the poll into idle, discarded, failed or
// finished, and dispatch then picks a branch by the message's type. Markers in the state tell
// which result is awaited, and a late result is weighed against them by token, page, folder,
// revision or store. Results are mostly moved into the handlers, so a name or path that a later
// sentence needs is copied beforehand.
constexpr std::uint64_t kTeamRecordBytes = 412;

// The path's components with either separator, empty ones (doubled or trailing separators) skipped.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the end closes the final component as a
  // separator would. For "/a//b" it yields "a" and "b". The views point into the caller's text and
  // must not outlive it.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Needed beside components, which drops the leading separator and would make "/a/b" and "a/b" look
// alike.
bool rooted(std::string_view path) {
  return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

std::string_view channel_name(std::uint8_t channel) {
  switch (channel) {
    case 0:
      return "Music";
    case 1:
      return "Effects";
    default:
      break;
  }
  // Any channel number other than 0 and 1 ends here, so 2 and 200 both read as Speech.
  return "Speech";
}

// The pointer reaches into the poll itself, so it holds only while the poll is alive and has not
// been moved from. Null means idle, discarded, or a message other than a failure.
const Failed* failure_of(const DataJobPoll& poll) {
  const auto* message = std::get_if<DataJobMessage>(&poll);
  return message == nullptr ? nullptr : std::get_if<Failed>(message);
}

void request_focus_on(const PumpFrame& frame, ui::WidgetId widget) {
  if (frame.context != nullptr) ui::request_focus(*frame.context, widget);
}

// Focus goes back only when the job asked for it and the player is still in the view that started
// it. Otherwise a finished job would pull focus away from whatever is now in use.
void return_focus_if_current(const JobContextStamp& stamp, const DataSourceState& state,
                             const PumpFrame& frame) {
  if (stamp.focus_context && result_matches_current_view(stamp, state, frame.page)) {
    request_focus_on(frame, stamp.focus_widget);
  }
}

// Ends the markers that live for one job. The mission and frontend cue markers settle their own
// failures first and end the pump there; the owner and the focus request of that job end with it
// rather than outliving it.
void end_job_markers(DataSourceState& state) {
  pending_markers(state).data_operation_owner.reset();
  pending_markers(state).focus_return.reset();
}

// These two numbers tell scheme_to_setup_slot which kind of scheme was loaded: 0 from an options
// file, 1 from a weapons file.
constexpr std::uint8_t kOptionsScheme = 0;
constexpr std::uint8_t kWeaponsScheme = 1;
constexpr std::string_view kUnappliedWeaponEdits =
    "Unapplied weapon changes retained. Load the other scheme again after finishing these edits.";

// A weapon scheme goes to the presets or the scheme editor first; otherwise it replaces the loaded
// scheme on the weapon scheme editor or on Setup, unless weapon edits there wait to be applied.
void apply_weapons_file(DataSourceState& state, PageRef page, WeaponsFileRead result,
                        ResultHandlers& handlers) {
  // A true return means the handler has claimed the file, and nothing below may touch the loaded
  // scheme.
  if (handlers.scheme_editor_takes_weapons(state, result)) return;
  // The sub page is compared only on an editor page, since on other pages it does not tell which
  // editor is open.
  const bool on_weapon_editor = is_editor_page(page.page) && page.sub_page == kSubPageWeaponEditor;
  if (!on_weapon_editor && page.page != kPageSetup) {
    show_data_status(state, DataStatusLine::General,
                     "Weapon import finished outside its setup or editor. Previous scheme retained.");
    return;
  }
  // This check comes before any change, so edits waiting to be applied are never overwritten by a
  // file that finishes loading late.
  if (handlers.unapplied_weapon_edits(state, page)) {
    show_data_status(state, DataStatusLine::General, std::string(kUnappliedWeaponEdits));
    return;
  }
  // Setup may refuse the file. The refusal leaves before the caption and scheme are replaced, so
  // the two keep describing the same earlier scheme.
  if (page.page == kPageSetup) {
    auto applied = handlers.apply_weapons_file_to_setup(state, result);
    if (!applied) {
      show_data_status(state, DataStatusLine::General, std::move(applied.error()));
      return;
    }
  }
  folder_derived(state).weapon_scheme_caption = fmt::format("{} ({} bytes)", result.name, result.byte_count);
  // The name is copied because result is moved into replace_weapon_scheme before the setup slot
  // needs it.
  const std::string name = result.name;
  folder_derived(state).weapon_scheme = result.scheme;
  handlers.replace_weapon_scheme(state, std::move(result), page);
  if (page.page == kPageSetup) handlers.scheme_to_setup_slot(state, kWeaponsScheme, name);
  show_data_status(state, DataStatusLine::General, "Weapon settings loaded. Changes are kept for this run.");
}

// A prepared walk scene replaces the shown one unless one of its textures is larger than the
// display takes.
void apply_walk_scene(DataSourceState& state, const PumpFrame& frame, WalkScenePrepared result,
                      ResultHandlers& handlers) {
  if (result.scene == nullptr) return;
  if (frame.max_texture_side) {
    // All sides are checked before anything is changed, so a refusal leaves the previous scene
    // whole. With a limit of 4096 a side of 4096 passes and one of 4097 refuses the scene. Without
    // a known limit the check is skipped.
    for (const std::uint32_t side : result.scene->texture_sides) {
      if (side > *frame.max_texture_side) {
        show_data_status(
            state, DataStatusLine::General,
            fmt::format("Scene exceeds this display's {}-pixel texture limit. Previous scene retained.",
                        *frame.max_texture_side));
        return;
      }
    }
  }
  FolderDerivedState& derived = folder_derived(state);
  // A scene without a sprite name keeps the name held from before, and the caption below is built
  // from whichever is current, so this must come first.
  if (result.scene->sprite_name) derived.walk_sprite_name = *result.scene->sprite_name;
  derived.walk_caption = fmt::format("Terrain: {}. Tumbet: {} from {}.", result.terrain_path,
                                     derived.walk_sprite_name, result.source);
  auto normalised = assets::normalize_asset_path(result.terrain_path);
  // A terrain path that cannot be normalised clears the stored one, so that it does not go on
  // naming the previous scene's terrain.
  derived.walk_terrain_path =
      normalised ? std::optional<std::string>(std::move(normalised->normalised)) : std::nullopt;
  handlers.clear_selected_terrain_slot(state);
  derived.walk_scene = std::move(result.scene);
  // The upload reads the scene from the derived state because result.scene is empty after the move
  // above.
  handlers.upload_scene_preview_textures(state, *derived.walk_scene);
  show_data_status(state, DataStatusLine::General, "Terrain and tumbet loaded.");
}

// The preview replaces the shown one unless its image is larger than the display takes; a texture
// of the same source and size is kept rather than uploaded again.
void apply_resource_preview(DataSourceState& state, const PumpFrame& frame, ResourcePreviewReady result) {
  // The message carries the preview without its type, and the cast checks nothing at run time. The
  // sender must therefore have put a ResourcePreview there.
  auto preview = std::static_pointer_cast<const ResourcePreview>(result.preview);
  if (preview == nullptr) return;
  const std::optional<PreviewImage>& image = preview->image;
  if (image && frame.max_texture_side &&
      (image->width > *frame.max_texture_side || image->height > *frame.max_texture_side)) {
    show_data_status(
        state, DataStatusLine::General,
        fmt::format("Image exceeds this display's {}-pixel texture limit. Previous preview retained.",
                    *frame.max_texture_side));
    return;
  }
  FolderDerivedState& derived = folder_derived(state);
  // This must be worked out before the key is overwritten below, as it compares the new preview
  // with the stored one. The size may be left over from an earlier image, so a texture must also
  // be present for it to count.
  const bool kept =
      image && same_preview_source(derived.resource_preview_key, preview->key) &&
      derived.resource_preview_texture &&
      derived.resource_preview_size == std::array<std::uint16_t, 2>{image->width, image->height};
  // A preview without an image also comes here, so the picture of the previous resource does not
  // stay beside the new caption.
  if (!kept) derived.resource_preview_texture.reset();
  derived.resource_preview_key = preview->key;
  derived.resource_preview_caption = fmt::format("{}: {}", result.path, preview->description);
  if (image && !image->note.empty()) derived.resource_preview_caption += " " + image->note;
  // Without a context no texture can be made. The caption and preview are still stored, and the
  // texture stays empty.
  if (image && !kept && frame.context != nullptr) {
    // The job never sends an empty image; one here is a broken invariant of the preview job.
    ZK_CHECK(image->width != 0 && image->height != 0, "validated preview dimensions");
    derived.resource_preview_texture = ui::load_ui_texture(
        *frame.context, std::string(kResourcePreviewTexture),
        ui::color_image_from_rgba({image->width, image->height}, image->pixels), ui::TextureOptions{});
    // The size is recorded together with the upload, so it describes the texture now held and lets
    // the next preview of the same source reuse it.
    derived.resource_preview_size = {image->width, image->height};
  }
  // The move comes last because the key, description and image are read through this pointer
  // above.
  derived.resource_preview = std::move(preview);
  show_data_status(state, DataStatusLine::General, "Resource loaded.");
}

// Takes the message by value so that branches can move its contents onward. Some branches return
// early to drop a result that no longer fits, which is silent unless a status sentence is shown
// first.
void dispatch(DataSourceState& state, const PumpFrame& frame, DataJobMessage message,
              ResultHandlers& handlers) {
  const PageRef page = frame.page;
  std::visit(
      [&](auto&& result) {
        using T = std::decay_t<decltype(result)>;
        if constexpr (std::is_same_v<T, MissionProgressLoaded>) {
          // Progress that nobody waits for, or that arrives while another kind of mission job is
          // marked, is dropped and leaves the marker alone.
          if (!state.mission_job() || state.mission_job()->kind != MissionJob::Kind::ProgressLoad) return;
          pending_markers(state).mission_job.reset();
          handlers.mission_progress(state, std::move(result));
        } else if constexpr (std::is_same_v<T, MissionPrepared>) {
          if (!state.mission_job() || state.mission_job()->kind != MissionJob::Kind::Preparation) return;
          // The marker and the start request are both taken out before the result is judged. A
          // result that is then dropped still ends its job, and an old start request cannot launch
          // a later mission.
          const MissionJob job = *std::exchange(pending_markers(state).mission_job, std::nullopt);
          const bool start = std::exchange(pending_markers(state).start_mission_when_prepared, false);
          // The token tells apart two preparations of the same mission, of which only the marked
          // one may be used. The session must also still be open, on the Play or Results page.
          if (result.mission != job.mission || result.token != job.token || !state.missions_session_open() ||
              (page.page != kPagePlay && page.page != kPageResults)) {
            return;
          }
          // The sentence of success is shown before the handler runs, so that a refusal returned
          // by the handler replaces it on the same line.
          show_data_status(state, DataStatusLine::Mission,
                           "Mission prepared. Start does not alter your saved ordinary setup.");
          const std::optional<std::string> refused =
              handlers.mission_prepared(state, std::move(result), start);
          if (refused) show_data_status(state, DataStatusLine::Mission, *refused);
        } else if constexpr (std::is_same_v<T, MissionProgressSaved>) {
          // This is read first because apply_mission_progress_saved clears the marker. Asked
          // afterwards, it would be false and the handler would not hear of the save.
          const bool running =
              state.mission_job() && state.mission_job()->kind == MissionJob::Kind::ProgressSave;
          apply_mission_progress_saved(state, result);
          if (running) handlers.mission_progress_saved(state, result);
        } else if constexpr (std::is_same_v<T, FrontendCueDecoded>) {
          // Both token and slot must match, so a cue that was asked for earlier cannot play in
          // place of the one now awaited. The marker stays for the awaited one.
          if (!state.frontend_cue_job() || state.frontend_cue_job()->token != result.token ||
              state.frontend_cue_job()->slot != result.slot) {
            return;
          }
          const FrontendCueJob job = *std::exchange(pending_markers(state).frontend_cue_job, std::nullopt);
          // The marker is already gone here, so a cue whose view has been left ends quietly: no
          // sound, no focus change and no sentence.
          if (!result_matches_current_view(job.stamp, state, page)) return;
          return_focus_if_current(job.stamp, state, frame);
          const std::string path = result.path;
          // The handler answers with an error code when playback is refused and with nothing when
          // it has started. The path was copied above because result is moved here.
          const std::optional<std::uint8_t> refused = handlers.play_frontend_cue(state, std::move(result));
          show_data_status(state, DataStatusLine::Audio,
                           refused
                               ? fmt::format("Frontend cue could not play: {}. Previous playback retained.",
                                             audio_error_text(*refused))
                               : fmt::format("Playing frontend cue: {}", path));
        } else if constexpr (std::is_same_v<T, FrontendArtworkImported>) {
          handlers.frontend_artwork(state, std::move(result), frame.context);
        } else if constexpr (std::is_same_v<T, FrontendLanguageLoaded>) {
          // A result with another token leaves the marker in place, so the language job still
          // awaited can finish.
          if (!state.language_job() || state.language_job()->token != result.token) return;
          const LanguageJob job = *std::exchange(pending_markers(state).language_job, std::nullopt);
          // A language result has already replaced the saved file of its folder, so a cancel that
          // only raised the revision does not drop it: the same folder and store suffice.
          const bool same = (job.folder.has_value() == state.data_folder().has_value()) &&
                            (!job.folder || same_folder(*job.folder, *state.data_folder())) &&
                            state.asset_store() != nullptr && state.asset_store() == job.store;
          if (!same) {
            show_data_status(state, DataStatusLine::Language,
                             "Language result belongs to a previous folder; accepted text is retained.");
            return;
          }
          show_data_status(
              state, DataStatusLine::Language,
              result.document
                  ? "Language selection saved. Only available supplied labels change; missing labels use "
                    "client "
                    "text. Gameplay and resource identities are unchanged."
                  : "No saved language selection. Import the selected frontend's language resources.");
          handlers.language(state, std::move(result));
        } else if constexpr (std::is_same_v<T, AboutDocumentLoaded>) {
          handlers.about_document(state, std::move(result));
        } else if constexpr (std::is_same_v<T, TerrainFamilyReady>) {
          handlers.terrain_family(state, std::move(result));
        } else if constexpr (std::is_same_v<T, TerrainPrepared>) {
          handlers.terrain_prepared(state, std::move(result), frame.context);
        } else if constexpr (std::is_same_v<T, TerrainAdopted>) {
          handlers.terrain_adopted(state, std::move(result), frame.context);
        } else if constexpr (std::is_same_v<T, TerrainImported>) {
          handlers.terrain_imported(state, std::move(result), frame.context);
        } else if constexpr (std::is_same_v<T, WaveFolderInspected>) {
          handlers.wave_folder(state, std::move(result));
        } else if constexpr (std::is_same_v<T, BankSampleImported>) {
          handlers.bank_sample(state, std::move(result));
        } else if constexpr (std::is_same_v<T, UserContentLoaded>) {
          // A false return from the handler asks for this neutral sentence; after a true one
          // nothing is added here. The saved branch below works the same way.
          if (!handlers.user_content_loaded(state, result))
            show_data_status(state, DataStatusLine::General,
                             "Named user-content operation finished. Previous setup retained.");
        } else if constexpr (std::is_same_v<T, UserContentSaved>) {
          if (!handlers.user_content_saved(state, result))
            show_data_status(state, DataStatusLine::General,
                             "Named user-content operation finished. Previous setup retained.");
        } else if constexpr (std::is_same_v<T, SetupProfileSaved>) {
          show_data_status(state, DataStatusLine::General, "Applied setup profile saved atomically.");
        } else if constexpr (std::is_same_v<T, SetupProfileLoaded>) {
          handlers.setup_profile(state, std::move(result));
        } else if constexpr (std::is_same_v<T, LegacyFileInspected>) {
          // An empty inspection pointer gets the same answer as a wrong page, which also keeps the
          // dereference below valid.
          if (page.page == kPageSetup && result.inspection != nullptr) {
            LegacyInspectionFields& legacy = legacy_inspection_fields(state);
            // The summary has to be made before the next line moves the inspection away.
            legacy.legacy_summary = legacy_inspection_summary(result.file_name, *result.inspection);
            legacy.legacy_inspection = std::move(result.inspection);
            show_data_status(state, DataStatusLine::General, "Legacy file inspection complete.");
          } else {
            show_data_status(state, DataStatusLine::General,
                             "Legacy inspection finished outside its view. Previous record retained.");
          }
        } else if constexpr (std::is_same_v<T, AudioSampleOpened>) {
          // A speech preview is asked about first, so it receives the sample even if an ordinary
          // sample was requested too. With neither request present the opened sample is dropped
          // without a word.
          if (state.speech_preview_request()) {
            handlers.speech_preview(state, std::move(result));
          } else if (state.audio_sample_requested()) {
            // The request is cleared before the page is checked, so a sample that opens outside
            // Settings does not leave a request for a later one to answer.
            pending_markers(state).audio_sample_requested = false;
            if (page.page == kPageSettings) {
              // Path and channel are copied because the handler takes the whole result, while the
              // sentence below still names both.
              const std::string path = result.path;
              const std::uint8_t channel = result.channel;
              const std::optional<std::uint8_t> refused = handlers.play_sample(state, std::move(result));
              show_data_status(state, DataStatusLine::Audio,
                               refused ? std::string(audio_error_text(*refused))
                                       : fmt::format("Playing {} on {}.", path, channel_name(channel)));
            } else {
              show_data_status(state, DataStatusLine::Audio,
                               "Audio finished opening outside Settings. Previous playback retained.");
            }
          }
        } else if constexpr (std::is_same_v<T, DataFolderIndexed>) {
          apply_inspected_data_folder(state, std::move(result), handlers);
        } else if constexpr (std::is_same_v<T, ResourceRead>) {
          show_data_status(state, DataStatusLine::General,
                           fmt::format("Read {} ({} bytes). Format validity has not been checked.",
                                       result.name, result.byte_count));
        } else if constexpr (std::is_same_v<T, SpeechCueCatalogueLoaded>) {
          // The catalogue is accepted only on the Sound banks page; anywhere else the earlier
          // summary, catalogue and selection all stay as they were.
          if (is_editor_page(page.page) && page.sub_page == kSubPageSoundBanks) {
            folder_derived(state).speech_catalogue_summary = fmt::format(
                "{} ({} bytes): {} speech cues.", result.name, result.byte_count, result.cue_count);
            folder_derived(state).speech_cue_catalogue = std::move(result.catalogue);
            // The selection is an index into the catalogue, so one kept from the previous
            // catalogue could point at a different cue or past the end.
            folder_derived(state).speech_cue_selection.reset();
            show_data_status(state, DataStatusLine::General, "Speech cue catalogue loaded.");
          } else {
            show_data_status(state, DataStatusLine::General,
                             "Catalogue finished loading outside Sound banks. Previous catalogue retained.");
          }
        } else if constexpr (std::is_same_v<T, SetupRecordImported>) {
          if (page.page != kPageSetup) {
            show_data_status(state, DataStatusLine::General,
                             "Setup import finished outside Setup. Previous setup retained.");
            return;
          }
          handlers.setup_record(state, std::move(result));
        } else if constexpr (std::is_same_v<T, WeaponsFileRead>) {
          apply_weapons_file(state, page, std::move(result), handlers);
        } else if constexpr (std::is_same_v<T, OptionsFileRead>) {
          // The scheme editor is asked first, as with weapon files. Once it takes the options,
          // Setup and both status lines are left alone.
          if (handlers.scheme_editor_takes_options(state, result)) return;
          auto applied = handlers.apply_options_file_to_setup(state, result);
          if (!applied) {
            show_data_status(state, DataStatusLine::General, std::move(applied.error()));
            return;
          }
          show_data_status(
              state, DataStatusLine::OptionScheme,
              fmt::format("{} ({} bytes): option scheme selected.", result.name, result.byte_count));
          show_data_status(state, DataStatusLine::General, "Option scheme imported.");
          // The slot is told only after Setup has accepted the options, so a refused file never
          // becomes its named scheme.
          handlers.scheme_to_setup_slot(state, kOptionsScheme, result.name);
        } else if constexpr (std::is_same_v<T, TeamPoolRead>) {
          // In the team editor the raw bytes go to the editor and Setup is not touched; on any
          // other page the pool is applied to Setup.
          if (is_editor_page(page.page) && page.sub_page == kSubPageTeamEditor) {
            handlers.import_team_pool_into_editor(state, result.bytes);
            return;
          }
          auto applied = handlers.apply_team_pool_to_setup(state, result);
          if (!applied) {
            show_data_status(state, DataStatusLine::General, std::move(applied.error()));
            return;
          }
          show_data_status(state, DataStatusLine::TeamPool,
                           fmt::format("{} ({} bytes): {} stored teams. Choose teams below.", result.name,
                                       result.byte_count, result.byte_count / kTeamRecordBytes));
          show_data_status(state, DataStatusLine::General,
                           "Team pool imported. No teams selected automatically.");
        } else if constexpr (std::is_same_v<T, ResourcePreviewReady>) {
          apply_resource_preview(state, frame, std::move(result));
        } else if constexpr (std::is_same_v<T, WalkScenePrepared>) {
          apply_walk_scene(state, frame, std::move(result), handlers);
        } else if constexpr (std::is_same_v<T, WalkResourcesReady>) {
          // This result only announces that resources are ready, so away from Settings it is
          // dropped without a sentence.
          if (page.page != kPageSettings) return;
          show_data_status(state, DataStatusLine::General,
                           "Selected terrain and tumbet resources are ready to preview.");
        } else if constexpr (std::is_same_v<T, SceneResourcesChecked>) {
          state.last_scene_check = std::move(result);
          show_data_status(state, DataStatusLine::General, std::string(kSceneResourcesChecked));
        } else if constexpr (std::is_same_v<T, Failed>) {
          show_data_status(state, DataStatusLine::General, std::move(result.text));
        }
      },
      std::move(message));
}

// Overrides nothing, so a result given to it meets the base class's default for that call.
class DroppingHandlers final : public ResultHandlers {};

}  // namespace

ResultHandlers& dropping_result_handlers() {
  // One instance serves all callers and lasts until the program ends, so the returned reference
  // can be kept.
  static DroppingHandlers handlers;
  return handlers;
}

std::string_view audio_error_text(std::uint8_t code) {
  // Codes above 16 do not occur; the last sentence stands for them rather than none.
  const std::optional<audio_store::AudioError> error = audio_store::audio_error_from_code(code);
  return audio_store::message(error.value_or(audio_store::AudioError::OutputNotOpen));
}

// Picks the sentence by the kind of record. Ready-made text for teams or blocks is preferred, and
// a count stands in when there is none, such as "3 selected teams".
std::string legacy_inspection_summary(std::string_view file_name, const LegacyInspection& inspection) {
  if (const auto* session = std::get_if<LegacySession>(&inspection)) {
    const std::string teams =
        session->teams_text ? *session->teams_text : fmt::format("{} selected teams", session->team_count);
    const std::string blocks =
        session->blocks_text ? *session->blocks_text : fmt::format("{} framed blocks", session->block_count);
    return fmt::format(
        "{}: session configuration seed {}, {}, {} retained stream bytes; {}. Match playback is "
        "unavailable.",
        file_name, session->seed, teams, session->stream_bytes, blocks);
  }
  if (const auto* results = std::get_if<LegacyResults>(&inspection)) {
    return fmt::format("{}: {} retained result bytes. Result interpretation is pending.", file_name,
                       results->result_bytes);
  }
  // Only server lists are expected here. A new kind of inspection needs its own branch above,
  // since std::get throws when the variant holds something else.
  return fmt::format("{}: {} stored server entries. Connection support is unavailable.", file_name,
                     std::get<LegacyServers>(inspection).server_entries);
}

// Compares text only and does not ask the file system. "/a/b/" equals "\a//b", while "a/b" differs
// from "/a/b". Case counts, and "." or ".." are not resolved.
bool same_folder(std::string_view a, std::string_view b) {
  return rooted(a) == rooted(b) && components(a) == components(b);
}

// Tells whether a result still belongs to what the player sees. Every test must pass: not
// superseded, same folder, same revision, same page unless the job allows any, and same store.
bool result_matches_current_view(const JobContextStamp& stamp, const DataSourceState& state, PageRef page) {
  if (stamp.superseded) return false;
  if (stamp.folder.has_value() != state.data_folder().has_value()) return false;
  if (stamp.folder && !same_folder(*stamp.folder, *state.data_folder())) return false;
  // A raised revision outdates the stamp even when the folder path is unchanged.
  if (stamp.folder_revision != state.folder_revision()) return false;
  if (!stamp.any_page) {
    if (page.page != stamp.page.page) return false;
    // Moving between two editors counts as leaving the view, while a changed sub page elsewhere
    // does not.
    if (is_editor_page(page.page) && page.sub_page != stamp.page.sub_page) return false;
  }
  // Stores are compared by identity, and a missing store never matches, even if the stamp has none
  // either.
  return state.asset_store() != nullptr && state.asset_store() == stamp.store;
}

void apply_mission_progress_saved(DataSourceState& state, MissionProgressSaved summary) {
  // Without a marked save the summary is ignored, so a stray answer cannot claim that progress was
  // written.
  if (!state.mission_job() || state.mission_job()->kind != MissionJob::Kind::ProgressSave) return;
  const MissionJob job = *std::exchange(pending_markers(state).mission_job, std::nullopt);
  if (summary.record_identity == job.record_identity) {
    show_data_status(state, DataStatusLine::Mission, "Mission progress saved.");
    return;
  }
  // A save that answers another record leaves the pending progress unsaved; saying nothing would
  // let the player believe it was written.
  show_data_status(state, DataStatusLine::Mission,
                   "Saved progress was retained; the latest mission progress is not saved yet.");
}

void pump_data_operation_results(DataSourceState& state, const PumpFrame& frame, DataJobPoll poll,
                                 ResultHandlers& handlers) {
  const bool idle = std::holds_alternative<PollIdle>(poll);
  const bool discarded = std::holds_alternative<PollDiscarded>(poll);
  // Points into poll, which must therefore stay unmoved until the failure paths below have
  // returned. When all three tests are negative, poll holds a finished message.
  const Failed* failed = failure_of(poll);

  if (state.mission_job() && (discarded || failed != nullptr)) {
    // The kind is read before the marker is cleared, as the sentence for a cancelled job depends
    // on it.
    const bool save = state.mission_job()->kind == MissionJob::Kind::ProgressSave;
    pending_markers(state).mission_job.reset();
    // Otherwise a start asked for with this job would be carried over to the next mission
    // prepared.
    pending_markers(state).start_mission_when_prepared = false;
    show_data_status(state, DataStatusLine::Mission,
                     failed != nullptr ? failed->text
                     : save ? "Progress save stopped. Retry saving or reload to confirm saved progress."
                            : "Mission preparation cancelled. Previous selections and progress retained.");
    end_job_markers(state);
    return;
  }
  if (state.frontend_cue_job() && (discarded || failed != nullptr)) {
    // Only the stamp is kept from the marker; it decides whether focus may still return to the
    // view that started the cue.
    const JobContextStamp stamp = std::exchange(pending_markers(state).frontend_cue_job, std::nullopt)->stamp;
    return_focus_if_current(stamp, state, frame);
    show_data_status(state, DataStatusLine::Audio,
                     failed != nullptr ? fmt::format("Frontend cue could not load: {}", failed->text)
                                       : std::string("Frontend cue loading cancelled."));
    end_job_markers(state);
    return;
  }
  if (state.language_job() && (discarded || failed != nullptr)) {
    pending_markers(state).language_job.reset();
    show_data_status(state, DataStatusLine::Language,
                     failed != nullptr
                         ? fmt::format("Language not changed: {}", failed->text)
                         : std::string("Language loading cancelled; accepted text is retained."));
  }
  if (state.about_job() && (discarded || failed != nullptr)) {
    pending_markers(state).about_job = false;
    show_data_status(
        state, DataStatusLine::About,
        failed != nullptr
            ? fmt::format("About document could not be loaded: {}", failed->text)
            : std::string("Document loading cancelled. Retry when the data operation has finished."));
  }
  // Any outcome other than idle means the job is over, so its owner is released on success as
  // well. The two early returns above do this through end_job_markers.
  if (!idle) pending_markers(state).data_operation_owner.reset();
  if (state.menu_art_job() && (discarded || failed != nullptr)) {
    pending_markers(state).menu_art_job.reset();
    show_data_status(state, DataStatusLine::MenuArt,
                     failed != nullptr
                         ? failed->text
                         : std::string("Menu artwork loading was cancelled. Retry from Settings."));
  }
  if (!idle) {
    // The request is taken out even when the player has left Setup. It is then dropped, so it
    // cannot move focus on a later visit.
    const std::optional<ui::WidgetId> widget =
        std::exchange(pending_markers(state).focus_return, std::nullopt);
    if (widget && frame.page.page == kPageSetup) request_focus_on(frame, *widget);
  }
  if (idle) return;
  if (discarded) {
    // A cancelled sample reports on the Audio line in place of the general one, and both audio
    // requests end with it.
    if (state.audio_sample_requested()) {
      pending_markers(state).audio_sample_requested = false;
      pending_markers(state).speech_preview_request = false;
      show_data_status(state, DataStatusLine::Audio, "Audio opening cancelled. Previous playback retained.");
      return;
    }
    show_data_status(state, DataStatusLine::General, std::string(kPumpDiscarded));
    return;
  }
  if (failed != nullptr) {
    // No scheme will arrive from a failed job, so nothing should go on waiting for one.
    pending_markers(state).scheme_load_awaited = false;
    if (state.speech_preview_request()) {
      pending_markers(state).speech_preview_request = false;
      handlers.speech_preview_failed(state, failed->text);
      return;
    }
    // The exchange reads and clears the request in one step and thereby picks the line that shows
    // the failure.
    if (std::exchange(pending_markers(state).audio_sample_requested, false)) {
      show_data_status(state, DataStatusLine::Audio, failed->text);
    } else {
      show_data_status(state, DataStatusLine::General, failed->text);
    }
    return;
  }
  // Idle, discarded and failed polls have all returned by now, so std::get finds a message here.
  dispatch(state, frame, std::get<DataJobMessage>(std::move(poll)), handlers);
}

}  // namespace zk::data_source
