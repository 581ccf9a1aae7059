// The options and weapons tools of the workshop: a modal card over the workshop cards on which the
// user picks a scheme (a saved one, the original defaults or a game file), edits its values with
// undo and redo, saves it under a name into the saved scheme library and applies it to the next
// battles. The card edits the scheme editor's own documents; the saved scheme library, its jobs and
// the shell are reached through `SchemePageDesktop`, which the program implements.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_scroll.h"
#include "zk/ui/geometry.h"
#include "zk/workshop_controls/scheme_value_row.h"
#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::menu {
struct MenuFrame;
}
namespace zk::scheme_editor {
struct SchemeEditorDocuments;
}
namespace zk::frontend_menu {
struct FrontendStringTables;
struct DialogTemplate;
}

namespace zk::scheme_page {

using workshop_schemes::SchemeKind;

inline constexpr std::string_view kSchemePageKey = "workshop-scheme";
inline constexpr std::string_view kChooseSchemeToBegin = "Choose a scheme to begin.";
inline constexpr std::string_view kLoadingText = "Loading\u2026";
inline constexpr std::string_view kWorkingText = "Working\u2026";
inline constexpr std::string_view kCantSaveTitle = "Can't save";
inline constexpr std::string_view kSchemeSavedTitle = "Scheme saved";
inline constexpr std::string_view kJobLostSuffix = " Previous complete draft and selection retained.";
inline constexpr std::string_view kOriginalDefaultsSelected = "Original defaults selected.";
inline constexpr std::string_view kLoadingScheme = "Loading the scheme\u2026";
inline constexpr std::string_view kAppliedStatus = "Applied. Your next battles use this scheme.";
inline constexpr std::string_view kDeletingScheme = "Deleting the saved scheme\u2026";
inline constexpr std::string_view kDefaultLabel = "Default";
inline constexpr std::size_t kWeaponSlots = 38;
// The shell's pages and the scheme editor sub-pages as the card sees them.
inline constexpr std::uint8_t kHomePage = 0;
inline constexpr std::uint8_t kLibraryPage = 7;
inline constexpr std::uint8_t kSetupEditorPage = 10;
inline constexpr std::uint8_t kLibraryEditorPage = 11;

enum class SchemePageAction : std::uint8_t {
  None,
  OpenPicker,
  Undo,
  Redo,
  Delete,
  ToggleNameEditing,
  Save,
  Apply,
  Close,
  AskUnapplied,
};

enum class SchemePrompt : std::uint8_t { None, Unapplied, Delete };

// The card's own fields, kept by the menu across frames.
// A refused name and its sentence; the sentence stands beside the name field until the name changes.
struct NameRefusal {
  std::string name;
  std::string sentence;
};

struct SchemePageState {
  std::optional<NameRefusal> name_refusal;
  std::optional<std::string> pending_saved_name;
  std::optional<std::string> last_picked_label;
  SchemePrompt prompt = SchemePrompt::None;
  std::string prompt_name;
  bool picker_open = false;
  std::size_t picker_highlight = 0;
  bool name_editing = false;
  std::size_t selected_weapon = 0;
  menu::MenuScroll body_scroll{};
  menu::MenuScroll weapon_scroll{};
  menu::MenuScroll field_scroll{};
  double opened_at = 0.0;
};

// The opening state of the card; `preselect_default` names "Default" as the last picked entry (the
// workshop has just loaded the original defaults into a missing document).
void reset_scheme_page_state(SchemePageState& state, bool preselect_default);

// The saved scheme that the user last chose in the picker.
struct RememberedScheme {
  std::string name;
  SchemeKind kind = SchemeKind::Options;
  std::vector<std::uint8_t> payload;
};

struct SchemePickerEntry {
  enum class Source : std::uint8_t { Default = 0, Saved = 1, GameFile = 2 };
  Source source = Source::Default;
  std::string name;
  std::string label;
  bool enabled = true;
};

// What the card asks of the program beyond the save drafts' questions.
class SchemePageDesktop : public workshop_schemes::SchemeDraftDesktop {
 public:
  [[nodiscard]] virtual const scheme_editor::SchemeEditorDocuments& documents() const = 0;
  // The documents handed to `edit` for one call, which changes them in place.
  virtual void edit_documents(const std::function<void(scheme_editor::SchemeEditorDocuments&)>& edit) = 0;
  [[nodiscard]] virtual const frontend_menu::FrontendStringTables& string_tables() const = 0;
  // The front-end import's weapon page templates by dialog id (4900 + weapon slot); null while no
  // front-end import is installed.
  [[nodiscard]] virtual const std::map<std::uint16_t, frontend_menu::DialogTemplate>* weapon_page_templates()
      const = 0;
  [[nodiscard]] virtual std::string& name_field() = 0;
  [[nodiscard]] virtual std::optional<RememberedScheme>& remembered_selection() = 0;
  // The record of a running scheme operation of the library; dropping it also clears the
  // library-operation marker.
  [[nodiscard]] virtual bool scheme_job_recorded() const = 0;
  virtual void drop_scheme_job() = 0;
  // The saved library's first load of the run was asked for; it is asked for once.
  [[nodiscard]] virtual bool library_load_requested() const = 0;
  virtual void note_library_load_requested() = 0;
  [[nodiscard]] virtual bool original_weapon_defaults_present() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> load_original_scheme_defaults(SchemeKind kind) = 0;
  // The game data's scheme files of the kind, read again from the opened game data.
  [[nodiscard]] virtual std::vector<std::string> scheme_files(SchemeKind kind) = 0;
  // Starts the game-file load job; none when no game data is open, else whether it started.
  [[nodiscard]] virtual std::optional<std::expected<void, std::string>> start_scheme_file_load(
      SchemeKind kind, const std::string& file) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> request_saved_scheme_deletion(
      SchemeKind kind, const std::string& name) = 0;
  // The earlier game's own weapon scheme name and its refusal sentence, when the tables have them.
  [[nodiscard]] virtual std::optional<std::string> reserved_scheme_name() const = 0;
  [[nodiscard]] virtual std::optional<std::string> reserved_name_refusal() const = 0;
  virtual void mark_reserved_name_refusal() = 0;
  // Commits the working copy of the kind and leaves the editor page.
  virtual void finish_scheme_editing(SchemeKind kind) = 0;
  // The play setup's scheme of the kind becomes `bytes`, and the last battle setup record is stored
  // with it; the error of the store when it failed.
  [[nodiscard]] virtual std::expected<void, std::string> apply_scheme_to_setup(
      SchemeKind kind, const std::vector<std::uint8_t>& bytes) = 0;
  virtual void leave_current_page() = 0;
  // The workshop shows its tool cards again.
  virtual void clear_tool_open() = 0;
};

// The per-frame view of the card that the body draws.
struct SchemePageView {
  std::optional<std::string> selected_name;
  bool has_document = false;
  bool dirty = false;
  bool busy = false;
  bool can_undo = false;
  bool can_redo = false;
  std::string status;
  std::optional<std::string> replace_name;
  bool is_options = false;
  bool editable = false;
  bool name_editing = false;
  float unit = 16.0F;
  ui::Rect header{};
  ui::Rect body{};
  std::optional<ui::Rect> name_row;
  ui::Rect status_row{};
  ui::Rect button_row{};
  // Written by the body.
  SchemePageAction action = SchemePageAction::None;
  std::string action_name;
  std::optional<ui::Rect> picker_anchor;
};

// The view of the kind as the frame builds it (without the layout).
[[nodiscard]] SchemePageView scheme_page_view(SchemePageDesktop& desktop, const SchemePageState& state,
                                              SchemeKind kind);
// The saved scheme that the working copy equals: the remembered one when it still matches, else
// the first in library order.
[[nodiscard]] std::optional<std::string> selected_scheme_name(SchemePageDesktop& desktop, SchemeKind kind);
[[nodiscard]] std::vector<SchemePickerEntry> scheme_picker_entries(SchemePageDesktop& desktop,
                                                                   SchemeKind kind);
// The picker button's label.
[[nodiscard]] std::string scheme_picker_label(const SchemePageView& view, const SchemePageState& state);

// The option words of the seven groups of the options card, in order, and their titles.
struct OptionGroup {
  std::string_view title;
  std::uint16_t string_id = 0;
  std::vector<std::uint8_t> words;
};
[[nodiscard]] const std::vector<OptionGroup>& option_groups();
// A group's title: the earlier game's front-end string of the group's id (from the language's table
// when one is imported, id 3500 always from the front-end import's), else the built-in title.
[[nodiscard]] std::string option_group_title(const OptionGroup& group,
                                             const frontend_menu::FrontendStringTables& tables);
// The earlier game's own weapon scheme name (front-end string 99), which no saved user scheme may
// take, and its sentence refusing it (string 157), when the tables have them.
[[nodiscard]] std::optional<std::string> frontend_reserved_scheme_name(
    const frontend_menu::FrontendStringTables& tables);
[[nodiscard]] std::optional<std::string> frontend_reserved_name_refusal(
    const frontend_menu::FrontendStringTables& tables);
// One row per word of the option document's working copy.
[[nodiscard]] std::vector<workshop_controls::SchemeValueRow> option_scheme_rows(
    const std::vector<std::uint8_t>& words, const std::vector<std::uint8_t>& image,
    const frontend_menu::FrontendStringTables& tables);
// The word numbers of the fields that the earlier game's weapon page of a slot shows, in word order:
// those whose label control its template (dialog 4900 + slot) holds, every field when the templates
// or that slot's template are missing, none when the template has no field.
[[nodiscard]] std::vector<std::size_t> weapon_field_list(
    std::size_t slot, const std::map<std::uint16_t, frontend_menu::DialogTemplate>* templates);
// The rows of a weapon slot's fields, shaped by its weapon page template when one was imported.
[[nodiscard]] std::vector<workshop_controls::SchemeValueRow> weapon_scheme_rows(SchemePageDesktop& desktop,
                                                                                std::size_t slot);
[[nodiscard]] std::string weapon_slot_name(const frontend_menu::FrontendStringTables& tables,
                                           std::size_t slot);

// The card's body for one frame: writes at most one action and the picker anchor into the view and
// applies value edits to the document.
void workshop_scheme_page(SchemePageDesktop& desktop, SchemePageState& state, SchemePageView& view,
                          menu::MenuFrame& frame, SchemeKind kind);

// One frame of the card over the window rectangle.
void workshop_scheme_frame(SchemePageDesktop& desktop, SchemePageState& state, menu::MenuFrame& frame,
                           const ui::Rect& window, SchemeKind kind);

// The actions the frame carries out, also reachable from tests.
void undo_scheme(SchemePageDesktop& desktop, SchemeKind kind);
void redo_scheme(SchemePageDesktop& desktop, SchemeKind kind);
// The Save button: the name rule, the reserved name, then the save draft; the refusal sentence.
[[nodiscard]] std::expected<void, std::string> save_scheme(SchemePageDesktop& desktop, SchemePageState& state,
                                                           SchemeKind kind);
void apply_scheme(SchemePageDesktop& desktop, SchemeKind kind);
void close_scheme(SchemePageDesktop& desktop);
// A picker entry chosen: carried out only while no data job runs, and only then is its label kept.
void choose_picker_entry(SchemePageDesktop& desktop, SchemePageState& state, SchemeKind kind,
                         const SchemePickerEntry& entry);

}  // namespace zk::scheme_page
