// The original-style scheme editor pages of the root frame: on the editor pages (10 from the Setup
// page, 11 from the library) with the option or weapon sub-page, and only while the front end's
// backdrop (bitmap 227) is loaded, the scheme editor frame in the 636 x 431 page area, the strip
// below it (files and tools, Undo, Redo, Apply), the editor's modal layer and the
// unapplied-changes questions. Without the backdrop the shell's own scheme editor page is drawn.
#pragma once

#include <memory>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::frontend_root {

class FrontendAudio;

class OriginalSchemeEditor {
 public:
  // True when it drew the page of this frame.
  bool draw(shell::DesktopState& desktop, ui::Ui& root, FrontendAudio& audio,
            const dialog_geometry::FrontendBitmaps& bitmaps);

 private:
  frontend_menu::FrontendStringTables tables_;
  std::shared_ptr<const void> tables_language_;
};

}  // namespace zk::frontend_root
