// The terrain editor's block of the desktop state: the document around the edited terrain, the text
// fields every terrain page reads and edits, the one terrain job beside the desktop's data
// operation, the five-card terrain family and the Setup's terrain as the editor keeps it. The small
// operations here keep the fields, the drawing and the family's centre card in step with the
// document's current terrain. Everything runs on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/landscape_view.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_jobs/canvas_jobs.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::frontend_menu {
struct FrontendStringTables;
}
namespace zk::terrain {
struct TerrainBuildResult;
}
namespace zk::chooser {
class FamilyPreparationSlot;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor {

using TerrainChoice = terrain::SavedTerrain;
using ShapeCodeKind = terrain::TerrainCodeKind;

inline constexpr std::string_view kDefaultTheme = "Data/LEVEL/CHEESE";
inline constexpr std::string_view kDefaultWater = "Data/Water/Purple";
inline constexpr std::string_view kDefaultImportFile = "Data/land.dat";
inline constexpr std::string_view kInitialEditorStatus =
    "Choose original text or the compatible decimal seed profile, or import terrain. Apply returns the "
    "checked landscape to Setup.";
inline constexpr std::uint16_t kDefaultBrushRadius = 8;
inline constexpr std::uint32_t kDrawingCursorStartX = 960;
inline constexpr std::uint32_t kDrawingCursorStartY = 348;

inline constexpr std::string_view kDataOperationBusyText =
    "Wait for the current terrain operation or cancel it first.";
inline constexpr std::string_view kNoTerrainToInvertText = "Choose terrain before inverting.";
inline constexpr std::string_view kTerrainInvertedText =
    "Terrain inverted. Update preview to regenerate texture and placements. Setup changes only after Apply.";

// The kinds of the editor's one terrain job, by the byte each is known by.
enum class TerrainJobKind : std::uint8_t {
  VariationSelection = 0,
  FamilyRefresh = 1,
  TerrainPreparation = 2,
  TerrainImport = 3,
  SetupRegeneration = 4,
  SetupAdoption = 5,
  UserTerrainLoad = 6,
  UserTerrainSave = 7,
  NamedLibrary = 8,
  FamilyFile = 9,
};

// What a kind 2 job keeps: what to do with the prepared terrain and the values to install when it
// succeeds.
struct TerrainPreparationJob {
  std::uint8_t follow_up = 5;  // 5 prepares the result for the Setup; else a storage action
  bool has_type_preference = false;
  std::uint8_t type_preference = 0;
  std::uint64_t request_id = 0;
  std::uint64_t revision = 0;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::optional<std::uint32_t> random_state;
  std::optional<std::string> game_data_folder;
  terrain::TerrainRequest request;
};

// What a kind 4 job keeps: the regeneration of the Setup's selected landscape through the starting
// library.
struct StartLibraryRegenerationJob {
  std::uint32_t variation_word = 0;
  std::uint64_t request_id = 0;
  std::uint64_t revision = 0;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::optional<std::string> game_data_folder;
  std::optional<TerrainChoice> retained_terrain;
};

// What a kind 5 job keeps: the adoption of the editor's terrain as the Setup's.
struct SetupAdoptionJob {
  std::uint64_t request_id = 0;
  std::uint64_t revision = 0;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::optional<std::uint32_t> random_state;
  std::optional<std::string> game_data_folder;
  TerrainChoice terrain;
};

// What a kind 0 job keeps: the chosen outer card, prepared as the new centre, and the variation
// that replaces it once both are ready.
struct VariationJob {
  std::size_t chosen_index = 0;
  TerrainFamilyCard chosen;
  TerrainFamilyCard replacement;
  std::optional<ui::TextureHandle> chosen_thumbnail;
  std::optional<std::string> folder_stamp;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::uint64_t request_id = 0;
  std::uint64_t revision = 0;
  std::uint32_t random_state = 0;
  // The replacement's thumbnail when it needs no thumbnail job of its own (a drawn replacement keeps
  // the chosen card's drawing, and with it its thumbnail).
  std::optional<ui::TextureHandle> replacement_thumbnail;
  // The chosen card's complete landscape, kept while the replacement's thumbnail is prepared.
  std::shared_ptr<const terrain::TerrainBuildResult> landscape;
};

// What a kind 1 job keeps: the family's cards, thumbnails and silhouettes being refreshed one
// preparation at a time, the cards in `card_order` first (drawn cards keep theirs), then, with
// `finish_with_centre`, the complete centre. Every preparation answers `request_id`; the family
// takes the working copies only when the refresh ends.
struct FamilyRefreshJob {
  FamilyThumbnails thumbnails;
  std::array<TerrainFamilyCard, kFamilyCards> cards;
  std::string theme;
  std::string water;
  std::optional<std::string> folder_stamp;
  std::shared_ptr<const assets::AssetStore> asset_store;
  std::vector<std::size_t> card_order;
  std::uint64_t request_id = 0;
  std::uint64_t revision = 0;
  FamilyPictures pictures;
  std::size_t cursor = 0;
  std::uint32_t random_state = 0;
  bool finish_with_centre = false;
  bool centre_started = false;
};

// What a kind 9 job keeps: a save of the family file, or a restore with the game-data folder the
// restored family must belong to and the slot its worker leaves the checked family in.
struct FamilyFileJob {
  bool save = false;
  std::optional<std::string> folder_stamp;
  std::shared_ptr<chooser::FamilyPreparationSlot> slot;
};
// What the user terrain file's load worker prepares for the editor: the decoded terrain, the look of
// its embedded landscape, that landscape's digest, and the file's length and last 32 bytes (its
// stored digest), by which the answer is matched to this preparation.
struct UserTerrainSnapshot {
  TerrainChoice terrain;
  TerrainPreview preview;
  std::array<std::uint8_t, 32> landscape_digest{};
  std::uint64_t file_length = 0;
  std::array<std::uint8_t, 32> file_digest{};
};

// The slot the load worker and the editor share: the worker replaces what it holds, the editor
// takes it out. Each holds the lock only for that.
class UserTerrainSlot {
 public:
  void put(UserTerrainSnapshot snapshot) {
    const std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
  }
  [[nodiscard]] std::optional<UserTerrainSnapshot> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(snapshot_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<UserTerrainSnapshot> snapshot_;
};

// What the named library's load worker prepares: the file's entries, its length and its last 32
// bytes (the SHA-256 of all before them, which the worker's reader checked); with an entry to select, its
// decoded terrain, the look of its embedded landscape, that landscape's digest and the last 32 bytes of its
// record.
struct NamedLibrarySelection {
  TerrainChoice terrain;
  std::optional<TerrainPreview> preview;
  std::array<std::uint8_t, 32> landscape_digest{};
  std::array<std::uint8_t, 32> record_digest{};
};
struct NamedLibrarySnapshot {
  std::vector<terrain::LibraryEntry> entries;
  std::uint64_t file_length = 0;
  std::array<std::uint8_t, 32> file_digest{};
  std::optional<NamedLibrarySelection> selection;
};

// The slot the named library's load worker and the editor share, as the user terrain's.
class NamedLibrarySlot {
 public:
  void put(NamedLibrarySnapshot snapshot) {
    const std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
  }
  [[nodiscard]] std::optional<NamedLibrarySnapshot> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(snapshot_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<NamedLibrarySnapshot> snapshot_;
};

// What a kind 8 job keeps: a load (the name to select, if any, and the slot its worker fills; the
// selection's request identity and revision are the job's own), or a save (the list written, the
// name added or replaced, none for a delete, and the terrain stored under it).
struct NamedLibraryJob {
  bool save = false;
  std::optional<std::string> select_name;
  std::shared_ptr<NamedLibrarySlot> slot;
  std::vector<terrain::LibraryEntry> entries;
  std::optional<std::string> changed_name;
  std::optional<TerrainChoice> stored;
};

// A question the named library waits on the user for: delete an entry, or replace one by a terrain.
struct LibraryDelete {
  std::string name;
};
struct LibraryReplace {
  std::string name;
  TerrainChoice terrain;
};
using PendingLibraryChange = std::variant<std::monostate, LibraryDelete, LibraryReplace>;

// The named terrain library as the editor keeps it; `entries` is valid once `loaded` is set.
struct NamedTerrainLibrary {
  std::vector<terrain::LibraryEntry> entries;
  std::string current_name;
  std::string name_error;
  std::optional<std::string> selected_name;
  std::optional<std::string> typed_name;
  PendingLibraryChange pending_change;
  bool loaded = false;
  bool load_requested = false;
  bool name_error_shown = false;
  // One-shot requests to the pages: move the keyboard focus to the save control or the name field.
  bool focus_save_control = false;
  bool focus_name_field = false;
};

// The editor's one terrain job: none, or one kind with the identities it expects back. The kinds
// 0, 2, 4, 5, 6, 7, 8 and 9 keep their records beside.
struct TerrainJob {
  std::optional<TerrainJobKind> kind;
  std::uint64_t request_id = 0;
  std::uint64_t revision = 0;
  std::optional<VariationJob> variation;
  std::optional<TerrainPreparationJob> preparation;
  std::optional<StartLibraryRegenerationJob> regeneration;
  std::optional<SetupAdoptionJob> adoption;
  std::optional<FamilyFileJob> family_file;
  // Kind 6: the slot the user terrain's load worker fills.
  std::shared_ptr<UserTerrainSlot> user_terrain_slot;
  // Kind 7: the terrain being written to the user terrain file.
  std::optional<TerrainChoice> saving_terrain;
  std::optional<NamedLibraryJob> named_library;
  std::optional<FamilyRefreshJob> family_refresh;

  [[nodiscard]] bool none() const noexcept { return !kind.has_value(); }
};

struct DrawingCursor {
  std::uint32_t x = kDrawingCursorStartX;
  std::uint32_t y = kDrawingCursorStartY;
};

[[nodiscard]] terrain::TerrainRequest initial_request_draft();

// The original-style terrain page's landscape code dialog while it is open: the typed text, the
// refusal shown under its buttons, the one-shot focus request of its field, and the kind of code
// typed (3 Windows-1252 text, any other value original text).
struct LandscapeCodeDialog {
  std::string draft;
  std::string problem;
  bool focus_draft = false;
  std::uint8_t code_kind = 2;
};

struct TerrainEditorState {
  terrain_document::TerrainDocument document;
  std::optional<std::uint64_t> mask_texture_revision;
  std::optional<ui::WidgetId> saved_focus;

  // The uploaded appearance of the terrain or its preview.
  std::optional<ui::TextureHandle> appearance_texture;
  std::optional<std::array<std::uint8_t, 32>> appearance_fingerprint;
  std::uint64_t appearance_flags = 0;
  std::uint64_t appearance_revision = 0;
  terrain::SharedBytes appearance_terrain;

  std::optional<TerrainFamily> pending_terrain_family;
  std::optional<TerrainFamily> terrain_family;
  // The family's silhouettes the choosers last tried to paint as thumbnails, by card.
  std::array<const void*, kFamilyCards> family_previews_tried{};
  // The look of a terrain being prepared for the Setup, shown once the Setup adopts it.
  std::shared_ptr<const TerrainPreview> setup_preview;

  // The live canvas's helpers, kept across frames and pages: the theme's land texture for the theme
  // last asked for, and the colour picture of the current terrain's source with the drawing as it
  // was then. Each runs at most one thread "terrain-live-canvas" at a time.
  terrain_jobs::ThemeLookLoader theme_texture_cache;
  terrain_jobs::LiveCanvasWorker live_canvas_worker;

  terrain::TerrainRequest request_draft = initial_request_draft();
  std::string shape_code_text = "0";
  std::string decoration_seed_text = "0";
  std::string import_file{kDefaultImportFile};
  std::string import_root;
  TerrainImportKind import_kind = TerrainImportKind::CompleteLandscape;
  std::string editor_status{kInitialEditorStatus};
  // What the Setup says of its terrain once the editor's terrain was adopted for it.
  std::string setup_terrain_notice;
  std::optional<LandscapeCodeDialog> code_dialog;
  bool files_panel_open = false;
  bool focus_files_button = false;
  bool focus_code_button = false;

  std::optional<TerrainChoice> retained_setup_terrain;
  std::optional<std::string> retained_setup_terrain_folder;
  std::optional<TerrainChoice> handoff_terrain;
  // The terrain last written to the user terrain file in this run.
  std::optional<TerrainChoice> stored_terrain;
  TerrainJob terrain_job;
  NamedTerrainLibrary named_library;
  std::optional<std::pair<std::int32_t, std::int32_t>> last_brush_point;

  bool family_dirty = false;
  bool family_save_disabled = false;
  bool regeneration_pending = false;
  bool user_terrain_load_started = false;
  bool start_library_reload_requested = false;
  bool family_load_in_progress = false;
  bool leave_after_save = false;
  bool family_load_attempted = false;
  // The original-style terrain page shows its Select landscape tab, and its chooser has asked for
  // a landscape: the five starting terrains, once loaded, go on to the preparation of their centre.
  bool select_tab_open = false;
  bool family_load_requested = false;
  // The original-style terrain page's other tab is Edit drawing rather than Preview.
  bool drawing_tab_chosen = false;
  // A data operation was started from inside the terrain page's files window.
  bool operation_from_files = false;

  std::uint8_t brush_mode = 0;  // 0 paints, 1 erases
  std::uint16_t brush_radius = kDefaultBrushRadius;
  // The original-style drawing tab's brush diameter (20 to 160); absent until the tab is first shown.
  std::optional<std::uint16_t> brush_diameter;
  // The original-style Preview tab's object code field while it is edited, and the decoration seed
  // whose eight-digit text the field was last given.
  std::optional<std::string> object_code_edit;
  std::optional<std::uint32_t> object_code_shown;
  DrawingCursor drawing_cursor;
  ShapeCodeKind shape_code_kind = ShapeCodeKind::ShapeCode;
  // The Preview tab's full landscape viewport: its offset and its two drags.
  LandscapeViewState landscape_view;
};

// The unsigned decimal text of a 32-bit value: no sign, no leading zeros.
[[nodiscard]] std::string decimal_text(std::uint32_t value);

// The shape code a request shows: its seed with the lowest bit replaced by its cavern flag.
[[nodiscard]] std::uint32_t shown_shape_code(const terrain::TerrainRequest& request) noexcept;

// Rewrites the text fields from the document's current terrain, then keeps the family's centre card
// in step and forces a new mask upload. Without a current terrain the fields stay as they are.
void refresh_terrain_fields(TerrainEditorState& editor);

// Brings card 0 of the family in step with the current terrain; a change empties its label, drops
// its thumbnail and marks the family for saving.
void sync_family_center(TerrainEditorState& editor);

// The inversion of the current drawing, every pixel swapping solid and empty.
[[nodiscard]] std::expected<void, std::string> invert_document_drawing(TerrainEditorState& editor);

// The "Invert" command: refused while a data operation runs; the outcome in `editor_status`.
void invert_terrain_drawing(TerrainEditorState& editor, bool data_operation_running);

// What the workshop's terrain page shows for one card.
struct WorkshopTerrainCard {
  std::optional<ui::TextureId> thumbnail;
  std::array<float, 2> thumbnail_size{};
  std::string code;
  std::optional<std::string> label;
  bool cavern = false;
  bool has_theme = false;
};

[[nodiscard]] WorkshopTerrainCard workshop_terrain_card(const TerrainFamilyCard& card,
                                                        const ui::TextureHandle* thumbnail,
                                                        const ui::UiContext* context);

// The earlier game's front-end text `id` by the language rule, or `fallback`.
[[nodiscard]] std::string frontend_text_or(const frontend_menu::FrontendStringTables& texts, std::uint16_t id,
                                           std::string_view fallback);

}  // namespace zk::terrain_editor
