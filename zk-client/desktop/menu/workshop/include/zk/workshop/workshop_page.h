// The Workshop tab's page: its cards, and while a scheme or speech bank tool is open the cards as a
// backdrop with the tool drawn over them. Opening a tool moves the shell from the home page to the
// library page and on to the editor page of the card's kind; the shell and the tools are reached
// through `WorkshopShell`, which the desktop implements.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "zk/ui/geometry.h"
#include "zk/workshop/workshop_cards.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::workshop {

// The shell's pages as the workshop sees them.
inline constexpr std::uint8_t kHomePage = 0;
inline constexpr std::uint8_t kLibraryPage = 7;
inline constexpr std::uint8_t kLibraryEditorPage = 11;
inline constexpr std::uint8_t kWorkshopNavigationSource = 2;

class WorkshopShell {
 public:
  WorkshopShell() = default;
  WorkshopShell(const WorkshopShell&) = delete;
  WorkshopShell& operator=(const WorkshopShell&) = delete;
  virtual ~WorkshopShell() = default;

  [[nodiscard]] virtual std::uint8_t shell_page() const = 0;
  [[nodiscard]] virtual std::uint8_t shell_sub_page() const = 0;
  // Page 7 with the navigation source 2 and no pending pages.
  virtual void enter_library_from_workshop() = 0;
  // From the library page, the editor page of the kind with that editor prepared.
  virtual void open_editor_page(EditorKind kind) = 0;
  virtual void leave_current_page() = 0;

  [[nodiscard]] virtual bool scheme_document_exists(EditorKind kind) const = 0;
  [[nodiscard]] virtual bool data_job_idle() const = 0;
  [[nodiscard]] virtual std::expected<void, std::string> load_original_scheme_defaults(EditorKind kind) = 0;
  virtual void clear_status_line() = 0;

  // The tools' own state blocks and pages.
  virtual void open_terrain_page(double opened_at) = 0;
  virtual void reset_bank_page() = 0;
  virtual void reset_scheme_page(EditorKind kind, bool preselect_default) = 0;
  virtual void draw_scheme_frame(menu::MenuFrame& frame, const ui::Rect& window, EditorKind kind) = 0;
  virtual void draw_banks_page(menu::MenuFrame& frame, const ui::Rect& window) = 0;
};

struct WorkshopPageState {
  bool tool_open = false;
  double opened_at = 0.0;
};

void workshop_page(WorkshopShell& shell, WorkshopPageState& state, menu::MenuFrame& frame,
                   const ui::Rect& area, const WorkshopCardsClock& clock);

}  // namespace zk::workshop
