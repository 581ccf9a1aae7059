// The workshop's terrain tool: one card with the terrain's theme, water, type and landscape code, the
// live canvas the user paints and erases on, the brush settings, "New terrain" and "Import bitmap…",
// the saved terrains with a name field and "Save", and Cancel and "Use terrain" to leave. Everything
// the page edits belongs to the desktop's terrain editor, reached through `TerrainEditorPages`; the
// page starts its jobs, shows that one runs, and announces their outcome.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/terrain_editor/mission_catalogue.h"
#include "zk/terrain_editor_live/live_canvas.h"
#include "zk/terrain_editor_live/live_texture.h"
#include "zk/ui/geometry.h"
#include "zk/workshop_terrain_page/terrain_chooser_state.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::workshop_terrain_page {

inline constexpr std::string_view kTerrainPageKey = "menu-terrain";
inline constexpr std::string_view kImportDialogTitle = "Import bitmap";
inline constexpr std::string_view kImportDialogFilter = "Monochrome bitmap";
inline constexpr std::string_view kCantImportTitle = "Can't import this bitmap";
inline constexpr std::string_view kUnusablePath = "That file's path cannot be used.";
inline constexpr std::string_view kFileDialogUnavailable =
    "The file dialog could not open on this desktop. Type the bitmap's path in the field below the "
    "drawing instead. The terrain is unchanged.";
inline constexpr std::string_view kImportPathLabel = "Bitmap file";
inline constexpr std::string_view kImportPathPlaceholder = "Full path of a monochrome .bmp file";
inline constexpr std::string_view kNotAFullPath =
    "Type the full path of the bitmap, with its folders and its file name.";
inline constexpr std::string_view kCantSaveTitle = "Can't save";
inline constexpr std::string_view kLibraryNotLoaded = "The saved terrain library is not available yet.";
inline constexpr std::string_view kTerrainSavedTitle = "Terrain saved";
inline constexpr std::string_view kCantChangeTypeTitle = "Can't change the type";
inline constexpr std::string_view kWaitForTerrainJob = "Wait for the current terrain operation first.";
inline constexpr std::string_view kCantLoadCodeTitle = "Can't load this code";
inline constexpr std::string_view kCantMakeTerrainTitle = "Can't make terrain";
inline constexpr std::string_view kNotNowTitle = "Not now";
inline constexpr std::string_view kDrawnCodePlaceholder = "Drawn terrain: no code makes it";
inline constexpr std::string_view kEmptyCanvasText = "Choose New terrain, Load code or Browse to begin.";
inline constexpr std::int32_t kDefaultBrushSize = 30;

// Menu cues of this page besides the menu's own.
inline constexpr std::uint8_t kCuePaintDab = 4;
inline constexpr std::uint8_t kCueTerrainSaved = 9;
inline constexpr std::uint8_t kSoundSaveRefused = 21;

// What "Use terrain" and a save ask the terrain editor to do once its drafts are a terrain.
enum class TerrainCommitPurpose : std::uint8_t { PrepareForSetup = 1, SaveUnderName = 3, ChooseAndLeave = 4 };

// The terrain editor's state as the page reads it at the start of a frame.
struct TerrainPageSnapshot {
  std::string theme;
  std::string water;
  std::string code;
  std::string status;
  std::optional<std::vector<std::string>> saved_names;  // absent while the library is not loaded
  std::optional<std::string> selected_saved;
  std::optional<std::string> replace_name;
  bool busy = false;
  bool has_terrain = false;
  bool preview_current = false;
  bool unsaved = false;
  bool cavern = false;
  bool save_pending = false;
  bool drawn = false;  // the current terrain was drawn on, so no code describes it
};

// The desktop's terrain editor: its document, drafts, named terrain library and jobs.
class TerrainEditorPages {
 public:
  TerrainEditorPages() = default;
  TerrainEditorPages(const TerrainEditorPages&) = delete;
  TerrainEditorPages& operator=(const TerrainEditorPages&) = delete;
  virtual ~TerrainEditorPages() = default;

  [[nodiscard]] virtual TerrainPageSnapshot terrain_page_snapshot() const = 0;
  [[nodiscard]] virtual terrain_document::TerrainDocument& terrain_document() = 0;
  // The theme's 256 × 256 land texture as RGBA bytes, or none while it is not loaded.
  [[nodiscard]] virtual terrain_editor_live::ThemeLook theme_look() = 0;
  // The editor's appearance texture (1920 × 696) while it shows the current terrain as it is: the
  // texture was made for this terrain and its drawing has not been edited since.
  [[nodiscard]] virtual std::optional<ui::TextureId> current_appearance() = 0;
  // Starts decoding the picture of the current terrain's source for its theme, unless that was
  // started for the same theme and source, and asks for the theme's look.
  virtual void prepare_live_source() = 0;
  // The decoded picture of the current terrain's source with the drawing as it was when decoding
  // began, once it has arrived for the current theme and source.
  [[nodiscard]] virtual std::optional<terrain_editor_live::LiveSource> live_source() = 0;

  // Applies finished jobs and starts queued work.
  virtual void pump_terrain_jobs() = 0;
  [[nodiscard]] virtual bool named_library_requested() const = 0;
  virtual void start_named_terrain_library_load(std::optional<std::string> name) = 0;
  // Saves the pending name, or raises a replace confirmation for a name in the library.
  virtual void save_named_terrain() = 0;
  // When the library refused the pending name: acknowledges that, drops the name and gives the
  // library's message, leaving it empty.
  [[nodiscard]] virtual std::optional<std::string> take_named_terrain_refusal() = 0;
  virtual void resolve_named_terrain_confirmation(bool replace) = 0;
  virtual void commit_terrain_drafts(TerrainCommitPurpose purpose) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> load_terrain_code_text(std::string_view code) = 0;
  // Sets the cavern flag (a decimal shape code's lowest bit follows it) and applies it to the
  // terrain; a refusal puts the flag and the code back.
  [[nodiscard]] virtual std::expected<void, std::string> change_terrain_type(bool cavern) = 0;
  [[nodiscard]] virtual std::vector<std::string> list_terrain_themes() const = 0;
  [[nodiscard]] virtual std::vector<std::string> list_water_folders() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> change_terrain_resources(
      std::optional<std::string> theme, std::optional<std::string> water) = 0;
  // Starts reading a monochrome bitmap of the user's as the drawing; a refusal is the status line.
  [[nodiscard]] virtual std::expected<void, std::string> start_bitmap_import(const std::string& folder,
                                                                             const std::string& file) = 0;
  [[nodiscard]] virtual std::string& name_draft() = 0;
  virtual void set_terrain_status(std::string status) = 0;
  // The edited drawing's mark and text drafts after a stroke changed the document.
  virtual void drawing_edited() = 0;
  virtual void request_frontend_sound(std::uint8_t sound) = 0;
  // Whether the page is stacked on the battle setup rather than opened from the workshop.
  [[nodiscard]] virtual bool stacked_on_setup() const = 0;
  virtual void leave_current_page() = 0;
  // Cancel: the edits since the terrain was last saved, loaded or used are dropped, so that the
  // editor opens again on that terrain and a later save or use under its name never takes them.
  virtual void discard_terrain_edits() = 0;
  // Whether the terrain workshop is still the shell's screen; a job that ended in this frame may have
  // left the page, which then draws nothing more.
  [[nodiscard]] virtual bool terrain_page_shown() const { return true; }

  // What the terrain chooser reads and asks of the terrain editor.
  [[nodiscard]] virtual ChooserFamily terrain_family() const = 0;
  // The open game-data folder, and the identity of its asset store; none without game data.
  [[nodiscard]] virtual std::optional<std::filesystem::path> game_data_folder() const = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> asset_store_identity() const = 0;
  // The mission landscape reader over the open game data, and the thread it runs on.
  [[nodiscard]] virtual terrain_editor::MissionReader mission_reader() const = 0;
  [[nodiscard]] virtual terrain_editor::ThreadStarter mission_thread_starter() const = 0;
  // Keeps the preview textures of the five family choices, a few at a time.
  virtual void build_chooser_previews() = 0;
  // Starts reading the saved terrain family; a refusal is left in the status line.
  virtual void start_terrain_family_load() = 0;
  // Starts reading the earlier game's start library, which also resets the family's random choices.
  virtual void load_original_start_library() = 0;
  // Prepares family choice `choice` (0 to 4) as a terrain job; a refusal is the status line.
  virtual void submit_landscape_job(std::size_t choice) = 0;
  // Prepares a classic terrain or a mission landscape as a terrain job; a refusal is the status line.
  virtual void adopt_original_terrain(const OriginalTerrainChoice& choice) = 0;
  // The identity of the current terrain, which a newly arrived terrain changes; none without one.
  [[nodiscard]] virtual std::shared_ptr<const void> current_terrain_identity() const = 0;
  [[nodiscard]] virtual bool terrain_job_running() const = 0;
};

enum class TerrainListKind : std::uint8_t { Theme = 0, Water = 1, Saved = 2 };

// The page's own fields, kept by the menu across frames.
// A refused name and its sentence; the sentence stands beside the name field until the name changes.
struct TerrainNameRefusal {
  std::string name;
  std::string sentence;
};

struct TerrainWorkshopState {
  std::optional<TerrainNameRefusal> name_refusal;
  terrain_editor::MissionLandscapeCatalogue mission_catalogue;
  std::optional<TerrainChooserState> chooser;  // present while "Choose terrain" is open
  std::string code_entry;
  std::string code_shown;
  std::optional<std::string> save_notice_name;
  terrain_editor_live::LiveStroke stroke;
  bool primary_on_canvas = false;  // the primary press began on the canvas and is still held
  bool keyboard_painting = false;
  terrain_editor_live::BrushPoint cursor{};
  TerrainListKind list_kind = TerrainListKind::Theme;
  bool list_open = false;
  float list_scroll = 0.0F;
  std::int32_t brush_size = kDefaultBrushSize;
  bool erase = false;
  bool square = false;
  bool import_dialog_open = false;
  // The typed path of a bitmap to import, shown while the desktop offers no file dialog.
  std::optional<std::string> import_path;
  terrain_editor_live::LiveCanvasTexture canvas;
};

// A new visit: every field as the page first shows it (the canvas texture is kept). Opened from the
// battle setup, the chooser shows at once from `chooser_opened_at`.
void open_terrain_page(TerrainWorkshopState& state, std::optional<double> chooser_opened_at = std::nullopt);

// The "Size" row's steps: up to the next multiple of 5, down to the previous one, within 1 to 100.
[[nodiscard]] std::int32_t step_brush_size(std::int32_t size, bool up);

// The one action of a frame, the first that applies in this order.
enum class TerrainWorkshopAction : std::uint8_t {
  OpenList = 0,
  ChangeType = 1,
  LoadCode = 2,
  NewTerrain = 3,
  Browse = 4,
  ImportBitmap = 5,
  Save = 6,
  Cancel = 7,
  UseTerrain = 8,
};
struct TerrainControlsActed {
  bool use = false;
  bool cancel = false;
  bool save = false;
  bool saved_list = false;
  bool import = false;
  bool browse = false;
  bool new_terrain = false;
  bool load_code = false;
  bool type = false;
  bool theme_or_water = false;
  bool shortcut = false;
};
[[nodiscard]] std::optional<TerrainWorkshopAction> terrain_workshop_action(const TerrainControlsActed& acted);

// The input hints: pairs of a menu input code and its label.
struct TerrainHint {
  std::uint8_t input = 0;
  std::string_view label;
  friend bool operator==(const TerrainHint&, const TerrainHint&) = default;
};
[[nodiscard]] std::vector<TerrainHint> terrain_page_hints(bool keyboard_painting, bool covered,
                                                          bool chooser_open = false);

// Where the canvas shows the drawing on a page over `rect` with the unit `u`.
[[nodiscard]] ui::Rect terrain_canvas_rect(const ui::Rect& rect, float u);

// One frame of the page over `rect`; the hints of the frame are left in `hints`.
void terrain_workshop_page(TerrainEditorPages& editor, TerrainWorkshopState& state, menu::MenuFrame& frame,
                           const ui::Rect& rect, std::vector<TerrainHint>* hints = nullptr);

}  // namespace zk::workshop_terrain_page
