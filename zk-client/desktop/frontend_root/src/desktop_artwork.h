// The menu artwork kept in step with the open game-data folder, over the desktop: every frame on the
// front-end pages the waiting or uploading artwork is settled, what was imported for a previous
// folder is dropped, and the import starts by itself on the home and settings pages once per folder,
// on the data worker. The import's result reaches the desktop through the result pump, whose handler
// accepts it (held while a pointer interaction is in progress).
#pragma once

#include "zk/frontend_ui/artwork_upkeep.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::data_source {
struct FrontendArtworkImported;
}  // namespace zk::data_source

namespace zk::frontend_ui {
struct AboutFields;
}  // namespace zk::frontend_ui

namespace zk::frontend_samples {
struct FrontendSampleFields;
}  // namespace zk::frontend_samples

namespace zk::frontend_root {

// Once per frame, before the page is drawn. A folder change also stops the front-end samples.
void keep_menu_artwork(frontend_ui::ArtworkFields& fields, shell::DesktopState& desktop,
                       frontend_ui::AboutFields& about, frontend_samples::FrontendSampleFields& samples,
                       const ui::UiContext& context);

// The first installation of menu artwork on the home page, with no front-end window or page over it
// and no focus request pending: the keyboard focus on a destination card of the shell's own home
// page goes to the home item of the same destination; a home item keeps the focus it holds; with no
// focus the home page starts on Play.
void focus_home_after_first_installation(shell::DesktopState& desktop, const ui::UiContext& context);

// The result pump's handler of a finished import. Without a UI context the result waits as if a
// pointer interaction were in progress, and the next frame installs it.
void accept_imported_artwork(shell::DesktopState& desktop, data_source::FrontendArtworkImported imported,
                             const ui::UiContext* context);

}  // namespace zk::frontend_root
