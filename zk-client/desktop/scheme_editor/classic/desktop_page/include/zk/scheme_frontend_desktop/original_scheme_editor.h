// The original-style scheme editor pages that the root frame draws: on the editor pages (10 from the Setup
// page, 11 from the library) with the option or weapon sub-page, and only while the front end's
// backdrop (bitmap 227) is loaded, the scheme editor frame in the 636 x 431 page area, the strip
// below it (files and tools, Undo, Redo, Apply), the editor's modal layer and the
// unapplied-changes questions. Without the backdrop the shell's own scheme editor page is drawn.
#pragma once

#include <memory>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_ui/scheme_host.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::cue_audio_owner {
class FrontendAudio;
}  // namespace zk::cue_audio_owner

namespace zk::scheme_frontend_desktop {

using cue_audio_owner::FrontendAudio;

class OriginalSchemeEditor {
 public:
  // True when it drew the page of this frame. `match_preparing`: a match is being prepared, as an
  // editor opened from the Setup page needs to know.
  bool draw(shell::DesktopState& desktop, ui::Ui& root, FrontendAudio& audio,
            const dialog_geometry::FrontendBitmaps& bitmaps, bool match_preparing);

  // The unapplied-changes questions over a page the shell drew (the scheme editor page without the
  // backdrop): the leave guard opens them on any scheme editor page, so the frame that drew the page
  // draws them after it, the weapon question first; each draws nothing while closed.
  static void draw_back_choices(shell::DesktopState& desktop, const ui::UiContext& context);

 private:
  // The stored request of a tab for another editor after the frame: dropped for another editor
  // kind, carried out once the leave reached the Setup page, kept while the leave waits for an
  // answer or a save, dropped otherwise.
  static void follow_continuation(shell::DesktopState& desktop, const ui::UiContext& context,
                                  frontend_ui::SchemeHostMode mode, bool match_preparing);

  frontend_menu::FrontendStringTables tables_;
  std::shared_ptr<const void> tables_language_;
};

}  // namespace zk::scheme_frontend_desktop
