// The terrain tool of the program's workshop over the desktop's data job slot and game data.
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "zk/app/app_types.h"
#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/base/text_error.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_focus.h"
#include "zk/play_landscape/play_terrain_job.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/start_library/game_start_library.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/mission_catalogue.h"
#include "zk/terrain_editor/starting_family.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_names.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_family/chooser_previews.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_jobs/import_results.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/terrain_editor_jobs/setup_adoption_operation.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/terrain_editor_live/live_editor.h"
#include "zk/terrain_editor_live/live_texture.h"
#include "zk/terrain_editor_pump/terrain_job_pump.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/terrain_jobs/canvas_jobs.h"
#include "zk/terrain_jobs/chooser_jobs.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::workshop_terrain_screen {
namespace {

namespace page = workshop_terrain_page;

constexpr std::string_view kPreparing =
    "Preparing terrain\u2026 Current terrain retained on error or cancellation.";
constexpr std::string_view kTerrainMade = "Terrain ready. Paint with the left button, erase with the right.";
constexpr std::string_view kNoGameData = "Choose your original game-data folder first.";
constexpr std::string_view kWaitForJob = "Wait for the current terrain operation first.";
constexpr std::string_view kNoTerrain = "Choose or generate terrain first.";
constexpr std::string_view kForSetup =
    "Preparing terrain for Setup\u2026 Previous terrain remains selected until preparation succeeds.";
constexpr std::string_view kNoClassicTerrains = "The classic terrains are not available in this version.";
constexpr std::string_view kWaitForImport = "Wait for the current terrain operation or cancel it first.";
constexpr std::string_view kAppearanceTexture = "terrain-editor-appearance";
constexpr std::uint32_t kAppearanceWidth = 1920;
constexpr std::uint32_t kAppearanceHeight = 696;
// While the theme's land texture or the source's picture loads the page is drawn again this often to
// show it when it comes.
constexpr ui::RepaintDelay kLookPoll{0, 50'000'000};

class DesktopTerrainEditor final : public page::TerrainEditorPages {
 public:
  DesktopTerrainEditor(shell::DesktopState& desktop, terrain_editor::TerrainEditorState& editor,
                       ModernTerrain& terrain, const ui::UiContext* context = nullptr)
      : desktop_(desktop), t_(terrain), e_(editor), context_(context) {
    // A theme or water the opened game data does not hold (the block's first draft names the
    // earlier game's own) gives way to the first one it lists, once for each game data.
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr || t_.resources_checked_for == store) return;
    t_.resources_checked_for = store;
    const auto listed = [](const std::vector<std::string>& folders, const std::string& folder) {
      return std::ranges::any_of(
          folders, [&folder](const std::string& f) { return base::ascii_equal_ignoring_case(f, folder); });
    };
    const std::vector<std::string> themes = list_terrain_themes();
    const std::vector<std::string> waters = list_water_folders();
    if (!listed(themes, e_.request_draft.theme) && !themes.empty()) e_.request_draft.theme = themes.front();
    if (!listed(waters, e_.request_draft.water) && !waters.empty()) e_.request_draft.water = waters.front();
  }

  page::TerrainPageSnapshot terrain_page_snapshot() const override {
    page::TerrainPageSnapshot s;
    s.theme = e_.request_draft.theme;
    s.water = e_.request_draft.water;
    // The field takes the earlier game's landscape text; a code of another kind in the block shows
    // as the draft's canonical code.
    const bool typed =
        e_.shape_code_kind == terrain::TerrainCodeKind::OriginalAscii && !e_.shape_code_text.empty();
    s.code = typed ? e_.shape_code_text : terrain::format_terrain_code(e_.request_draft);
    // A terrain drawn on is no longer what any code makes: the field is left empty for a new code.
    s.drawn = e_.document.current && e_.document.current->request.drawing_mode != 0;
    if (s.drawn) s.code.clear();
    s.status = e_.editor_status;
    s.busy = !desktop_.data().slot.empty();
    s.has_terrain = e_.document.current.has_value();
    s.preview_current = s.has_terrain;
    s.unsaved = e_.document.current
                    ? !(t_.committed && terrain::terrain_request_eq(*e_.document.current, *t_.committed))
                    : t_.committed.has_value();
    s.cavern = e_.request_draft.cavern != 0;
    // The saved terrains are the editor's named library, which every terrain page shows.
    const terrain_editor::NamedTerrainLibrary& library = e_.named_library;
    if (library.loaded) {
      s.saved_names.emplace();
      for (const terrain::LibraryEntry& entry : library.entries) s.saved_names->push_back(entry.name);
    }
    s.selected_saved = library.selected_name;
    if (const auto* replace = std::get_if<terrain_editor::LibraryReplace>(&library.pending_change))
      s.replace_name = replace->name;
    s.save_pending = library.typed_name.has_value();
    return s;
  }
  terrain_document::TerrainDocument& terrain_document() override { return e_.document; }
  terrain_editor_live::ThemeLook theme_look() override { return look(); }
  std::optional<ui::TextureId> current_appearance() override {
    const std::optional<terrain::SavedTerrain>& current = e_.document.current;
    // A terrain whose drawing or request changed since it was prepared no longer looks like it.
    if (!t_.appearance || t_.appearance_terrain == nullptr || !current || current->stale != 0 ||
        current->landscape != t_.appearance_terrain)
      return std::nullopt;
    return t_.appearance->id();
  }
  void prepare_live_source() override {
    const std::optional<terrain::SavedTerrain>& current = e_.document.current;
    if (!current || current->landscape == nullptr || current->drawing == nullptr) return;
    const std::string& theme = current->request.theme;
    if (!terrain_jobs::live_worker_is_for(e_.live_canvas_worker, theme, current->landscape)) {
      terrain_jobs::start_live_canvas_worker(
          e_.live_canvas_worker, t_.live_thread, theme, current->landscape,
          std::make_shared<const std::vector<std::uint8_t>>(*current->drawing));
    }
    static_cast<void>(look());
  }
  std::optional<terrain_editor_live::LiveSource> live_source() override {
    const std::optional<terrain::SavedTerrain>& current = e_.document.current;
    if (!current ||
        !terrain_jobs::live_worker_is_for(e_.live_canvas_worker, current->request.theme, current->landscape))
      return std::nullopt;
    terrain::SharedBytes picture = terrain_jobs::poll_live_worker_result(e_.live_canvas_worker);
    if (picture == nullptr) return std::nullopt;
    return terrain_editor_live::LiveSource{std::move(picture), e_.live_canvas_worker.drawing};
  }
  void pump_terrain_jobs() override {
    // The editor block's one pump, as every terrain page runs it: a job whose data operation ended
    // without its answer is over, the user terrain file is restored once a run and a changed family
    // is saved on an idle frame.
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    const terrain_editor_storage::TerrainStorageServices services{
        desktop_.user_folder(), [this] { leave_tool(); }, {}};
    terrain_editor_pump::pump_terrain_jobs(view, services, context_);
    // A code load whose job ended without installing a terrain is over.
    if (e_.terrain_job.none()) t_.code_load_pending = false;
    const data_source::DataSourceState& data = desktop_.data();
    if (!data.slot.empty()) return;
    // A preparation that ended without its answer (failed or cancelled) is over.
    if (t_.preparing) {
      t_.preparing.reset();
      if (!data.status_line().empty()) e_.editor_status = data.status_line();
    }
    // The terrain used over the battle setup: once the Setup has adopted it the page leaves; a
    // refusal or a cancellation left its sentence in the status.
    if (t_.using_for_setup && e_.terrain_job.none()) {
      t_.using_for_setup = false;
      if (adopted_by_setup()) {
        t_.committed = e_.document.current;
        leave_tool();
        return;
      }
    }
    // The terrain in use: once it is the setup's landscape the page leaves, else it says why not.
    if (const std::optional<std::uint64_t> tag = std::exchange(t_.using_tag, std::nullopt)) {
      const play_landscape::PlayTerrainJob& play = *t_.play;
      const bool installed = !play.pending && play.request_tag == *tag && play.installed != nullptr &&
                             data.user_terrain().landscape == play.installed;
      if (installed) {
        t_.committed = e_.document.current;
        leave_tool();
      } else {
        e_.editor_status = data.status_line();
      }
    }
  }
  // The saved terrains are the editor's named library: its load, its save under the typed name (a
  // name it holds in any letter case asks first), and the answer to that question are the editor's
  // operations, which the original-style pages call as well.
  bool named_library_requested() const override { return e_.named_library.load_requested; }
  // A name picked from the saved terrains is the selection, whose terrain the load installs.
  void start_named_terrain_library_load(std::optional<std::string> name) override {
    if (name) e_.named_library.selected_name = name;
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_library::start_named_terrain_library_load(view, desktop_.user_folder(), name);
    t_.library_job_started = e_.terrain_job.kind == terrain_editor::TerrainJobKind::NamedLibrary;
  }
  void save_named_terrain() override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_library::save_named_terrain(view, desktop_.user_folder());
    t_.library_job_started = e_.terrain_job.kind == terrain_editor::TerrainJobKind::NamedLibrary;
  }
  // A name the library refused is acknowledged here: its sentence is handed to the page, and the
  // name is no longer waiting to be saved.
  std::optional<std::string> take_named_terrain_refusal() override {
    terrain_editor::NamedTerrainLibrary& library = e_.named_library;
    if (!library.name_error_shown) return std::nullopt;
    library.name_error_shown = false;
    library.typed_name.reset();
    return std::exchange(library.name_error, std::string());
  }
  void resolve_named_terrain_confirmation(bool replace) override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_library::confirm_named_library_change(view, desktop_.user_folder(), replace);
    t_.library_job_started = e_.terrain_job.kind == terrain_editor::TerrainJobKind::NamedLibrary;
  }
  void commit_terrain_drafts(page::TerrainCommitPurpose purpose) override {
    if (!e_.document.current) {
      e_.editor_status = std::string(kNoTerrain);
      return;
    }
    // Saving under a name begins the library's name entry with the name in the field, once the
    // drafts are the current terrain: a drawing edited since it was prepared is prepared first.
    if (purpose == page::TerrainCommitPurpose::SaveUnderName) {
      terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
      terrain_editor_storage::commit_terrain_drafts(
          view, shell::terrain_storage_services(desktop_),
          terrain_editor_storage::TerrainStorageAction::BeginNameEntry);
      return;
    }
    if (const std::shared_ptr<hotseat::LocalMatchFlow> flow = t_.flow.lock();
        purpose == page::TerrainCommitPurpose::PrepareForSetup && flow != nullptr) {
      use_for_setup(*flow);
      return;
    }
    if (t_.play == nullptr) {
      e_.editor_status = std::string(kNoTerrain);
      return;
    }
    const terrain_document::SavedTerrain& current = *e_.document.current;
    terrain::TerrainRequest request = current.request;
    // A terrain whose drawing was painted is prepared from that drawing.
    const bool drawn = current.stale != 0 || current.request.drawing_mode != 0 || !current.landscape;
    if (drawn) request.drawing_mode = 1;
    terrain::TerrainBuildRequest build =
        terrain_document::terrain_preparation_request(request, drawn ? current.drawing : nullptr, 0);
    const terrain::LandscapeMode mode =
        request.cavern != 0 ? terrain::LandscapeMode::Cavern : terrain::LandscapeMode::Open;
    if (auto started =
            start_setup_landscape_build(desktop_, *t_.play, request, std::move(build), mode, kForSetup);
        !started) {
      e_.editor_status = std::move(started.error());
      return;
    }
    t_.using_tag = t_.play->request_tag;
    e_.editor_status = std::string(kForSetup);
  }
  // "Load code" and "New terrain" (an empty code) go through the live editor: the code is checked,
  // stored in the block and prepared as the block's terrain job, whose result the editor installs.
  std::expected<void, std::string> load_terrain_code_text(std::string_view code) override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    auto loaded = terrain_editor_live::load_live_terrain_code(view, code);
    t_.code_load_pending = loaded.has_value();
    return loaded;
  }
  // The type is the draft's cavern flag, carried in a decimal shape code's lowest bit. A terrain in
  // the editor takes it through the code entry, as one undoable change marked as edited (the drawing
  // is prepared again before it is saved or used); a code that no longer describes the changed
  // request makes the request the document's pending generation instead. A refusal of both puts
  // the flag and the code back.
  std::expected<void, std::string> change_terrain_type(bool cavern) override {
    const std::uint8_t old_cavern = e_.request_draft.cavern;
    std::string old_code = e_.shape_code_text;
    e_.request_draft.cavern = cavern ? 1 : 0;
    if (e_.shape_code_kind == terrain::TerrainCodeKind::ShapeCode)
      e_.shape_code_text = terrain_editor::shape_code_with_type(e_.shape_code_text, cavern);
    if (!e_.document.current) return {};
    terrain::TerrainRequest request = e_.request_draft;
    request.drawing_mode = 1;
    if (!terrain_editor_jobs::apply_terrain_code_entry(e_, request, e_.shape_code_kind, e_.shape_code_text)) {
      if (std::expected<void, base::TextError> begun =
              terrain_document::begin_terrain_generation(e_.document, request);
          !begun) {
        e_.request_draft.cavern = old_cavern;
        e_.shape_code_text = std::move(old_code);
        return fail(begun.error().message());
      }
    }
    terrain_editor::refresh_terrain_fields(e_);
    return {};
  }
  std::vector<std::string> list_terrain_themes() const override {
    return terrain_editor::list_terrain_themes(desktop_.asset_store().get(),
                                               desktop_.data().derived().additional_themes_shown);
  }
  std::vector<std::string> list_water_folders() const override {
    return terrain_editor::list_water_folders(desktop_.asset_store().get());
  }
  // The live editor's change on the block: the current terrain and the family's cards take the
  // folders, and a refusal puts the whole draft back.
  std::expected<void, std::string> change_terrain_resources(std::optional<std::string> theme,
                                                            std::optional<std::string> water) override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    return terrain_editor_live::change_live_terrain_resources(view, std::move(theme), std::move(water));
  }
  // The bitmap is the user's own file. It goes through the terrain editor's one import: the block's
  // import fields name it (its folder as the user import folder, the bitmap format) and the import
  // job indexes that folder under the import bounds and reads it once from there (16 MiB at most);
  // nothing is written anywhere. The terrain job pump and the import result handler apply what it
  // reads, as for every terrain page.
  std::expected<void, std::string> start_bitmap_import(const std::string& folder,
                                                       const std::string& file) override {
    if (!desktop_.data().slot.empty()) return fail(kWaitForImport);
    if (desktop_.asset_store() == nullptr) return fail(kNoGameData);
    e_.import_root = folder;
    e_.import_file = file;
    e_.import_kind = terrain_editor::TerrainImportKind::MonochromeBitmap;
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_jobs::start_terrain_import(view);
    if (e_.terrain_job.kind != terrain_editor::TerrainJobKind::TerrainImport) return fail(e_.editor_status);
    t_.importing = e_.terrain_job.request_id;
    t_.import_refused = false;
    return {};
  }
  std::string& name_draft() override { return e_.named_library.current_name; }
  void set_terrain_status(std::string status) override { e_.editor_status = std::move(status); }
  // A stroke makes the current terrain a drawn one, to be prepared again from its drawing; the
  // request draft follows it as the editor's painter has it, so that the drafts the editor prepares
  // before a save are the drawing, not the code that made the terrain.
  void drawing_edited() override {
    if (e_.document.current) {
      e_.document.current->request.drawing_mode = 1;
      e_.document.current->stale = 1;
      e_.request_draft.drawing_mode = 1;
    }
  }
  // Only a refusal of the named terrain library plays a sound, and this version has none.
  void request_frontend_sound(std::uint8_t /*sound*/) override {}
  // The editor page of the battle setup with the terrain editor as its sub-page.
  bool stacked_on_setup() const override {
    return desktop_.page() == shell::ShellPage::SetupEditor &&
           desktop_.shell().sub_page == static_cast<std::uint8_t>(app::EditorKind::Terrain);
  }
  void leave_current_page() override { leave_tool(); }
  // Edits of a terrain that was saved, loaded or used are dropped: the document goes back to that
  // terrain, its histories emptied, and the request draft and the name follow it. A terrain that
  // was never committed has no saved form to go back to and stays as it is, so nothing made is lost.
  void discard_terrain_edits() override {
    if (!t_.committed || !terrain_page_snapshot().unsaved) return;
    terrain_document::replace_terrain_document(e_.document, t_.committed);
    e_.request_draft = t_.committed->request;
    e_.shape_code_text.clear();
    if (e_.named_library.selected_name) e_.named_library.current_name = *e_.named_library.selected_name;
  }
  // The menu chose the terrain screen for the shell page of this frame's start; a job that ended
  // since may have left that page.
  bool terrain_page_shown() const override {
    return desktop_.page() == shown_page_ &&
           desktop_.shell().sub_page == static_cast<std::uint8_t>(app::EditorKind::Terrain);
  }

  // The chooser. The Classic tab loads the earlier game's five starting terrains into the editor
  // block's family and prepares the one chosen; the family's saved file is not read in this
  // version; the mission landscapes are read from the game data and a chosen one is prepared on the
  // data job slot.
  // The editor block's family as the chooser reads it; a family made from the earlier game's
  // starting terrains also gives the Classic tab its five terrains.
  page::ChooserFamily terrain_family() const override {
    page::ChooserFamily family;
    const std::optional<terrain_editor::TerrainFamily>& held = e_.terrain_family;
    if (!held) return family;
    family.loaded = true;
    if (held->folder_stamp == desktop_.data().data_folder()) {
      family.folder = game_data_folder();
    } else if (held->folder_stamp) {
      family.folder = std::filesystem::path(*held->folder_stamp);
    }
    for (std::size_t k = 0; k < page::kFamilyChoices; ++k) {
      family.choices[k] = chooser_terrain(held->cards[k]);
      if (held->thumbnails[k])
        family.previews[k] = page::ChooserPreviewSlot{held->thumbnails[k]->id(), thumbnail_size(*held, k)};
    }
    if (held->starting_landscapes) family.start_library = classic_library(*held);
    return family;
  }
  std::optional<std::filesystem::path> game_data_folder() const override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr) return std::nullopt;
    return std::filesystem::path(store->root);
  }
  std::optional<std::uint64_t> asset_store_identity() const override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr) return std::nullopt;
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(store.get()));
  }
  terrain_editor::MissionReader mission_reader() const override {
    return terrain_editor::game_mission_reader(desktop_.asset_store(),
                                               std::make_shared<const start_library::GameStartLibrary>());
  }
  terrain_editor::ThreadStarter mission_thread_starter() const override {
    return terrain_editor::platform_thread_starter();
  }
  // A card whose silhouette has no thumbnail yet (a restored family's, or a variation's without a
  // texture) is painted once as the chooser paints a preview, where the display can show it.
  void build_chooser_previews() override {
    if (context_ == nullptr) return;
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_family::build_chooser_previews(view, *context_);
  }
  // The run's one restore of the saved family; later requests load the starting terrains.
  void start_terrain_family_load() override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_family::start_terrain_family_load(view, {desktop_.user_folder()});
  }
  void load_original_start_library() override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_jobs::load_original_start_library(view);
  }
  void submit_landscape_job(std::size_t choice) override {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    terrain_editor_jobs::submit_landscape_job(view, choice);
    keep_preparation_in_editor();
  }
  void adopt_original_terrain(const page::OriginalTerrainChoice& choice) override {
    if (choice.origin == page::OriginalTerrainChoice::Origin::Classic) {
      adopt_classic_terrain(choice.number);
      return;
    }
    if (!choice.landscape) {
      e_.editor_status = std::string(kNoClassicTerrains);
      return;
    }
    const data_source::DataSourceState& data = desktop_.data();
    if (!data.slot.empty()) {
      e_.editor_status = std::string(kWaitForJob);
      return;
    }
    if (data.asset_store() == nullptr) {
      e_.editor_status = std::string(kNoGameData);
      return;
    }
    terrain::TerrainBuildRequest build = *choice.landscape;
    build.request_tag = ++t_.request_tag;
    terrain::TerrainRequest request;
    request.theme = build.theme;
    request.water = build.water;
    request.shape_seed = build.shape_seed;
    request.decoration_seed = build.decoration_seed;
    request.top_border = build.top_border;
    request.roughness_short = build.roughness_short;
    request.roughness_long = build.roughness_long;
    request.object_amount = build.object_amount;
    request.cavern = static_cast<std::uint8_t>(build.shape_seed & 1U);
    request.drawing_mode = build.drawing != nullptr ? 1 : 0;
    if (auto started = terrain_jobs::start_terrain_preparation(desktop_.data_job_slot(), data.asset_store(),
                                                               std::move(build));
        !started) {
      e_.editor_status = std::move(started.error());
      return;
    }
    e_.request_draft = request;
    e_.shape_code_text.clear();
    t_.preparing = request;
    e_.editor_status = std::string(kPreparing);
  }
  std::shared_ptr<const void> current_terrain_identity() const override {
    if (!e_.document.current) return nullptr;
    if (e_.document.current->landscape) return e_.document.current->landscape;
    return e_.document.current->drawing;
  }
  bool terrain_job_running() const override {
    return (t_.preparing.has_value() || !e_.terrain_job.none()) && !desktop_.data().slot.empty();
  }

 private:
  std::unexpected<std::string> fail(std::string_view text) {
    e_.editor_status = std::string(text);
    return std::unexpected(std::string(text));
  }
  // The editor's view of the desktop with the Setup's terrain file, its sprite archive and the local
  // match's own preparation, which the adoption is prepared with and checked against.
  terrain_editor_jobs::TerrainDesktop setup_view(hotseat::LocalMatchFlow& flow) {
    hotseat::LocalMatchSettings& settings = flow.state().settings;
    return shell::terrain_desktop_of(desktop_, settings.landscape_path, flow.state().preparation.has_value(),
                                     settings.tumbet_archive_path);
  }
  // "Use terrain" over the battle setup: a complete terrain is adopted by the Setup as
  // "UserTerrain/Selected.lnd" at once; a drawing edited since it was prepared (or never prepared)
  // is prepared from the drawing first, and its result goes on to the adoption. Either job runs on
  // the data slot under the Setup's fingerprint, so a setup change cancels it; until the adoption
  // succeeds the Setup keeps its terrain. A refusal's sentence is the status.
  void use_for_setup(hotseat::LocalMatchFlow& flow) {
    terrain_editor_jobs::TerrainDesktop view = setup_view(flow);
    const terrain_document::SavedTerrain& current = *e_.document.current;
    if (current.stale == 0 && current.landscape != nullptr) {
      terrain_editor_jobs::prepare_terrain_for_setup(view, std::nullopt);
      t_.using_for_setup = terrain_editor_jobs::adoption_pending(view);
      return;
    }
    terrain_editor_jobs::TerrainPreparationOrder order;
    order.request = current.request;
    order.request.drawing_mode = 1;
    order.retained_terrain = terrain::copy_terrain_request(current);
    order.asset_store = desktop_.asset_store();
    order.status_text = std::string(kForSetup);
    order.has_type_preference = current.landscape_type.has_value();
    order.type_preference = current.landscape_type.value_or(0);
    if (std::expected<void, std::string> started =
            terrain_editor_jobs::submit_terrain_job(view, std::move(order));
        !started) {
      e_.editor_status = std::move(started.error());
      return;
    }
    t_.using_for_setup = true;
    e_.editor_status = std::string(kForSetup);
  }
  // Whether the Setup's terrain is the adopted "UserTerrain/Selected.lnd" holding the editor's
  // current landscape.
  bool adopted_by_setup() const {
    const std::optional<terrain_document::SavedTerrain>& current = e_.document.current;
    const data_source::DataSourceState& data = desktop_.data();
    const std::shared_ptr<hotseat::LocalMatchFlow> flow = t_.flow.lock();
    return flow != nullptr && current && current->landscape != nullptr &&
           flow->state().settings.landscape_path == terrain::kSelectedUserTerrain &&
           data.user_terrain().name ==
               std::optional<std::string>(std::string(terrain::kSelectedUserTerrain)) &&
           data.user_terrain().landscape == current->landscape;
  }
  // From the battle setup's editor page back to the setup; from the tool's editor page back to the
  // Library page, and on to Home.
  void leave_tool() {
    if (desktop_.page() == shell::ShellPage::SetupEditor) {
      desktop_.leave_current_page();
      return;
    }
    if (desktop_.page() == shell::ShellPage::LibraryEditor) desktop_.leave_current_page();
    if (desktop_.page() == shell::ShellPage::Library) desktop_.leave_current_page();
  }
  // The land texture of the terrain's theme, from the open game data; none until its thread has
  // loaded it (the canvas shows the drawing's mask meanwhile) and none without game data.
  terrain_editor_live::ThemeLook look() {
    const std::string& theme =
        e_.document.current ? e_.document.current->request.theme : e_.request_draft.theme;
    if (theme.empty()) return nullptr;
    return terrain_jobs::theme_look_for(e_.theme_texture_cache, t_.look_thread, desktop_.asset_store(),
                                        theme);
  }

  // Classic terrain `number` of the starting terrains prepared as a complete landscape for the
  // editor. A refusal's sentence is the status.
  void adopt_classic_terrain(std::uint8_t number) {
    const std::optional<terrain_editor::TerrainFamily>& family = e_.terrain_family;
    if (!family || !family->starting_landscapes || number >= page::kClassicTerrains) {
      e_.editor_status = std::string(terrain_editor_jobs::kNoStartingLibraryText);
      return;
    }
    const terrain_editor::TerrainFamilyCard card =
        terrain_editor::starting_choice_card((*family->starting_landscapes)[number]);
    terrain::SavedTerrain shown;
    shown.request = card.request;
    if (card.drawing != nullptr)
      shown.drawing = std::make_shared<const std::vector<std::uint8_t>>(card.drawing->bytes);
    shown.landscape_type = card.preference;
    terrain_editor_jobs::TerrainPreparationOrder order;
    order.request = card.request;
    order.retained_terrain = std::move(shown);
    order.asset_store = desktop_.asset_store();
    order.status_text = std::string(kPreparing);
    order.has_type_preference = true;
    order.type_preference = card.preference;
    order.show_in_editor = true;
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    if (std::expected<void, std::string> started =
            terrain_editor_jobs::submit_terrain_job(view, std::move(order));
        !started) {
      e_.editor_status = std::move(started.error());
      return;
    }
    keep_preparation_in_editor();
    e_.editor_status = std::string(kPreparing);
  }
  // A terrain the tool prepares becomes the editor's when it arrives; "Use terrain" (which the
  // chooser runs by itself when it was opened on the battle setup) takes it on to the Setup.
  void keep_preparation_in_editor() {
    if (!e_.terrain_job.preparation) return;
    e_.terrain_job.preparation->follow_up = 0;
    e_.regeneration_pending = false;
  }
  static page::ChooserTerrain chooser_terrain(const terrain_editor::TerrainFamilyCard& card) {
    page::ChooserTerrain terrain;
    if (card.label != nullptr) terrain.name = *card.label;
    terrain.code = terrain::format_terrain_code(card.request);
    terrain.cavern = card.request.cavern != 0;
    terrain.drawn = card.request.drawing_mode != 0;
    return terrain;
  }
  static ui::Vec2 thumbnail_size(const terrain_editor::TerrainFamily& family, std::size_t k) {
    if (family.starting_landscapes) {
      if (const std::optional<terrain::ResourceImage>& image = (*family.starting_landscapes)[k].preview.image)
        return ui::Vec2{static_cast<float>(image->width), static_cast<float>(image->height)};
    }
    return ui::Vec2{static_cast<float>(terrain_editor::kFamilyThumbnailWidth),
                    static_cast<float>(terrain_editor::kFamilyThumbnailHeight)};
  }
  // The Classic tab's five terrains with their previews, made again only for another library.
  std::shared_ptr<const page::ChooserStartLibrary> classic_library(
      const terrain_editor::TerrainFamily& family) const {
    if (t_.classic_library != nullptr && t_.classic_library->identity == family.digest)
      return t_.classic_library;
    auto library = std::make_shared<page::ChooserStartLibrary>();
    library->identity = family.digest;
    for (std::size_t k = 0; k < page::kClassicTerrains; ++k) {
      const chooser::StartChoice& landscape = (*family.starting_landscapes)[k];
      page::ChooserStartEntry& entry = library->entries[k];
      entry.terrain = chooser_terrain(terrain_editor::starting_choice_card(landscape));
      const std::optional<terrain::ResourceImage>& image = landscape.preview.image;
      if (image && image->width <= 0xFFFFU && image->height <= 0xFFFFU) {
        entry.preview_width = static_cast<std::uint16_t>(image->width);
        entry.preview_height = static_cast<std::uint16_t>(image->height);
        entry.preview_rgba = std::make_shared<const std::vector<std::uint8_t>>(image->rgba);
      }
    }
    t_.classic_library = library;
    return library;
  }

  shell::DesktopState& desktop_;
  ModernTerrain& t_;
  terrain_editor::TerrainEditorState& e_;
  const ui::UiContext* context_;
  shell::ShellPage shown_page_ = desktop_.page();
};

// The tool's import is over once the block's terrain job no longer waits for it: the import result
// handler installed the drawing, or the job ended without one (a file that could not be read or used,
// or a cancellation) and its sentence is the status line; then the page sounds the refusal.
void finish_import(const terrain_editor::TerrainEditorState& editor, ModernTerrain& terrain) {
  if (!terrain.importing) return;
  const terrain_editor::TerrainJob& job = editor.terrain_job;
  if (job.kind == terrain_editor::TerrainJobKind::TerrainImport && job.request_id == *terrain.importing)
    return;
  terrain.importing.reset();
  if (editor.editor_status != terrain_editor_jobs::kTerrainImportedText) terrain.import_refused = true;
}

// The waiting picture of a prepared terrain becomes the texture "terrain-editor-appearance"
// (created once, then replaced in place); a display that cannot take it leaves no appearance.
void upload_appearance(ModernTerrain& terrain, const ui::UiContext& context) {
  std::optional<std::vector<std::uint8_t>> pixels = std::exchange(terrain.appearance_pixels, std::nullopt);
  if (!pixels) return;
  if (!terrain_editor_live::live_texture_fits(context)) {
    terrain.appearance.reset();
    terrain.appearance_terrain.reset();
    return;
  }
  ui::ColorImage image = ui::color_image_from_rgba({kAppearanceWidth, kAppearanceHeight}, *pixels);
  if (terrain.appearance) {
    ui::set_ui_texture(*terrain.appearance, std::move(image), ui::TextureOptions{});
  } else {
    terrain.appearance =
        ui::load_ui_texture(context, std::string(kAppearanceTexture), std::move(image), ui::TextureOptions{});
  }
}

}  // namespace

void modern_terrain_page(shell::DesktopState& desktop, ModernTerrain& terrain, menu::MenuFrame& frame,
                         const ui::Rect& window, std::vector<page::TerrainHint>* hints) {
  desktop.edit_terrain_editor([&](terrain_editor::TerrainEditorState& block) {
    DesktopTerrainEditor editor(desktop, block, terrain, &frame.ui.context());
    finish_import(block, terrain);
    upload_appearance(terrain, frame.ui.context());
    page::terrain_workshop_page(editor, terrain.page, frame, window, hints);
    finish_import(block, terrain);
    if (std::exchange(terrain.import_refused, false)) frame.cues.push_back(menu::kCueRefused);
    // The theme's look, and once the drawing is edited the source's picture, are shown when they
    // come.
    if (terrain_jobs::theme_look_loading(block.theme_texture_cache) ||
        (block.live_canvas_worker.running.has_value() && !editor.current_appearance()))
      ui::request_repaint_after(frame.ui.context(), kLookPoll);
  });
}

bool take_workshop_terrain(terrain_editor::TerrainEditorState& editor, ModernTerrain& terrain,
                           const data_source::TerrainPrepared& prepared) {
  const auto result = std::static_pointer_cast<const terrain::TerrainBuildResult>(prepared.preparation);
  if (result == nullptr || result->request_tag < kWorkshopTerrainTags) return false;
  if (!terrain.preparing || result->request_tag != terrain.request_tag) return true;
  const terrain::TerrainRequest request = *std::exchange(terrain.preparing, std::nullopt);
  if (result->encoded == nullptr) {
    editor.editor_status = "The terrain could not be prepared.";
    return true;
  }
  auto made = terrain::import_lnd_into_request(request, result->encoded);
  if (!made) {
    editor.editor_status = made.error().message();
    return true;
  }
  made->from_request = 1;
  terrain_document::install_current_terrain(editor.document, std::move(*made));
  editor.editor_status = std::string(kTerrainMade);
  // The reopened landscape's picture shows the terrain until its drawing is edited.
  const std::optional<terrain::ResourceImage>& image = result->resource.image;
  if (image && image->width == kAppearanceWidth && image->height == kAppearanceHeight &&
      image->rgba.size() == std::size_t{kAppearanceWidth} * kAppearanceHeight * 4) {
    terrain.appearance_pixels = image->rgba;
    terrain.appearance_terrain = editor.document.current->landscape;
  } else {
    terrain.appearance_pixels.reset();
    terrain.appearance.reset();
    terrain.appearance_terrain.reset();
  }
  return true;
}

void keep_workshop_appearance(terrain_editor::TerrainEditorState& editor, ModernTerrain& terrain,
                              const terrain::SharedBytes& before, const terrain::TerrainBuildResult& result) {
  if (!std::exchange(terrain.code_load_pending, false) || result.encoded == nullptr) return;
  const std::optional<terrain::SavedTerrain>& current = editor.document.current;
  if (!current || current->landscape == nullptr || current->landscape == before) return;
  editor.editor_status = std::string(kTerrainMade);
  const std::optional<terrain::ResourceImage>& image = result.resource.image;
  if (image && image->width == kAppearanceWidth && image->height == kAppearanceHeight &&
      image->rgba.size() == std::size_t{kAppearanceWidth} * kAppearanceHeight * 4) {
    terrain.appearance_pixels = image->rgba;
    terrain.appearance_terrain = current->landscape;
  } else {
    terrain.appearance_pixels.reset();
    terrain.appearance.reset();
    terrain.appearance_terrain.reset();
  }
}

bool take_terrain_storage_result(shell::DesktopState& desktop, ModernTerrain& terrain,
                                 const data_source::DataJobMessage& result) {
  bool applied = false;
  desktop.edit_terrain_editor([&](terrain_editor::TerrainEditorState& editor) {
    const std::optional<terrain_editor::NamedLibraryJob>& library = editor.terrain_job.named_library;
    const bool library_job =
        editor.terrain_job.kind == terrain_editor::TerrainJobKind::NamedLibrary && library;
    const bool save = library_job && library->save;
    const bool selection = library_job && !library->save && library->select_name.has_value();
    const terrain::SharedBytes before =
        editor.document.current ? editor.document.current->landscape : terrain::SharedBytes{};
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
    if (!terrain_editor_storage::apply_terrain_storage_result(view, shell::terrain_storage_services(desktop),
                                                              nullptr, result))
      return;
    applied = true;
    const std::optional<terrain::SavedTerrain>& current = editor.document.current;
    const bool written = save && editor.editor_status == terrain_editor_library::kLibrarySavedText;
    const bool installed = selection && current && current->landscape != before;
    if (written || installed) terrain.committed = current;
    // The tool keeps its own words for the answers to the library's jobs it started: a load says
    // nothing (its list shows what it read), a save names the terrain it saved. Refusals and failures
    // keep the editor's sentences, and so do the original-style pages' own jobs.
    if (library_job && std::exchange(terrain.library_job_started, false)) {
      if (!save && editor.editor_status == terrain_editor_library::kLibraryLoadedText)
        editor.editor_status.clear();
      if (written && editor.named_library.selected_name)
        editor.editor_status = "Saved terrain \u201c" + *editor.named_library.selected_name + "\u201d.";
    }
  });
  return applied;
}

}  // namespace zk::workshop_terrain_screen
