// Opening an editor from the setup page, where it edits the setup's own material, or from the
// library page, where it edits the user's libraries: the shell moves to the editor page of the kind
// and the editor is prepared to start from the right document. The scheme editors' documents are
// filled here from the setup's schemes; the team, terrain and sound bank editors keep their states
// with their own items, which this reaches through `SetupEditorServices`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/app/app_types.h"

namespace zk::shell {
class SetupShell;
}  // namespace zk::shell

namespace zk::scheme_editor {
struct SchemeEditorDocuments;
}  // namespace zk::scheme_editor

namespace zk::setup_modern {

inline constexpr std::string_view kDefaultSchemeFileName = "My_scheme";
// The team editor's numeric field when the library holds no team to start from.
inline constexpr std::uint32_t kEmptyLibraryTeamField = 50;

// The editors' states that belong to their own items.
class SetupEditorServices {
 public:
  SetupEditorServices() = default;
  SetupEditorServices(const SetupEditorServices&) = delete;
  SetupEditorServices& operator=(const SetupEditorServices&) = delete;
  virtual ~SetupEditorServices() = default;

  // The team editor: its requests, selection flags and popup reset; its draft the library team of
  // `team` (none: cleared, its numeric field then `numeric_field`).
  virtual void prepare_team_editor(std::optional<std::uint64_t> team, std::uint32_t numeric_field) = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> first_library_team() const = 0;
  // The terrain editor starts from the library's terrain request, or the setup's when it is the
  // user's selected terrain of this game-data folder.
  virtual void prepare_terrain_editor(bool from_library) = 0;
  // The sound bank editor's windows, drafts, job and selection reset, and its library's first load.
  virtual void prepare_bank_editor(bool start_library_load) = 0;
};

// What the scheme editors share of their state.
struct SchemeEditorOpening {
  scheme_editor::SchemeEditorDocuments* documents = nullptr;
  std::string* file_name = nullptr;
  bool* discard_prompt_open = nullptr;
  // Resets the windows and questions of the scheme pages, on every opening of either scheme editor.
  std::function<void()> reset_dialogs;
};

struct EditorOpeningDesktop {
  shell::SetupShell* shell = nullptr;
  SchemeEditorOpening schemes{};
  SetupEditorServices* editors = nullptr;
  bool match_preparation = false;
  bool bank_library_load_attempted = false;
};

// Only on the setup (2) or library (7) page; a refused editor opening on the setup page changes
// nothing.
void open_setup_editor(const EditorOpeningDesktop& desktop, app::EditorKind kind);

}  // namespace zk::setup_modern
