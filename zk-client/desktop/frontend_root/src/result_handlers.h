// The desktop's handlers of the data jobs' results that the setup and its pages take: the team
// pool, the option and weapon scheme files and the record of which supplied file the draft now
// uses, and the restored setup profile. The root frame installs them into the desktop, which hands
// them to the result pump every frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zk::data_source {
class ResultHandlers;
}
namespace zk::frontend_ui {
struct AboutFields;
}
namespace zk::hotseat {
class LocalMatchFlow;
struct LocalMatchSettings;
}  // namespace zk::hotseat
namespace zk::scene_preview_page {
struct ScenePreviewView;
}
namespace zk::terrain_editor {
enum class ScenePreviewScaleMode : std::uint8_t;
}
namespace zk::shell {
class DesktopState;
class ShellPageServices;
}  // namespace zk::shell

namespace zk::terrain {
struct TerrainBuildRequest;
}  // namespace zk::terrain

namespace zk::play_landscape {
struct PlayTerrainJob;
}  // namespace zk::play_landscape

namespace zk::menu_workshop_screen {
struct ModernBanks;
}  // namespace zk::menu_workshop_screen

namespace zk::team_setup_desk {
struct ModernTeams;
}  // namespace zk::team_setup_desk

namespace zk::frontend_root {

using team_setup_desk::ModernTeams;

// The shell's pages of the desktop: the setup page's default match over the local match flow, which
// must outlive them, the scene preview page over `scene_preview` when it is given, and the team
// editor pages with the speech bank section over `banks` when they are given; every other page keeps
// the shell's own form.
[[nodiscard]] std::unique_ptr<shell::ShellPageServices> desktop_page_services(
    std::shared_ptr<hotseat::LocalMatchFlow> flow,
    std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview = nullptr,
    std::shared_ptr<menu_workshop_screen::ModernBanks> banks = nullptr);

// The scene preview's view mode as the desktop mirrors it: "Classic" while the view draws whole
// pixels, else "Fit scene" while its camera fits the scene and "Smooth" at a chosen zoom; before the
// first camera, the filtering choice alone.
[[nodiscard]] terrain_editor::ScenePreviewScaleMode scene_preview_scale_mode_of(
    const scene_preview_page::ScenePreviewView& view);

// The handlers over `desktop`, which outlives them, and the local match flow whose settings name the
// setup's landscape and sprite archive; the audio results go to `audio` (the desktop's audio, which
// outlives them too) when there is one, and a loaded About document to the front end's `about` fields
// when they are given; the team library's load and save answers go to the modern Teams screen's
// `teams` and a prepared terrain to the Play screen's `play_terrain` when they are given; a loaded
// preview scene goes to the scene preview page's `scene_preview`.
[[nodiscard]] std::unique_ptr<data_source::ResultHandlers> desktop_result_handlers(
    shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow,
    data_source::ResultHandlers* audio = nullptr, std::shared_ptr<frontend_ui::AboutFields> about = nullptr,
    std::shared_ptr<ModernTeams> teams = nullptr,
    std::shared_ptr<play_landscape::PlayTerrainJob> play_terrain = nullptr,
    std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview = nullptr);

}  // namespace zk::frontend_root
