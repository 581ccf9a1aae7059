// The composition root of the desktop's two front ends and the routing of their pages: the classic
// pages drawn over the imported menu artwork and the modern menu's screens (Play, Online, Results,
// Settings, the Workshop's tools and Teams), which the root frame builds, keeps and lends to the
// desktop. The root frame is the one entry through which the desktop draws everything below the
// window chrome, once per frame. It applies the display and comfort choices, pumps the front end's
// audio once per frame number, lets the match host take the match and results pages, offers the
// frame to the modern menu, routes the Escape key, draws the page that the shell selects from its
// dispatch table (falling back to the scrollable page frame) and then the exit confirmation.
//
// The frame keeps little of its own between frames: the multiplayer status line, the graphics
// notice, the imported menu bitmaps and the weapon editor's focus fields of the page frame; the
// frame whose once-per-frame work ran is remembered in the UI context's memory. Everything else it
// reads and writes lives in the desktop: the home page's record with the exit confirmation in the
// shell's page fields, the shell state, the comfort and display choices.
//
// The audio, the match host and the multiplayer pages are reached through small interfaces whose
// base forms do nothing, so that tests can run the frame whole with only the parts they look at.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/cue_audio_owner/frontend_audio.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/match_hosting/desktop_match_host.h"
#include "zk/shell/shell_pages.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat
namespace zk::scheme_page {
class SchemeLibraryStore;
}
namespace zk::bank_editor_storage {
class BankLibraryStore;
}

namespace zk::platform {
class AudioOutput;
}  // namespace zk::platform

namespace zk::frontend_ui {
struct AboutFields;
struct AboutDesktop;
}  // namespace zk::frontend_ui

namespace zk::scene_preview_page {
struct ScenePreviewView;
}  // namespace zk::scene_preview_page
namespace zk::terrain_frontend {
struct TerrainPageResources;
}

namespace zk::play_landscape {
struct PlayTerrainJob;
}  // namespace zk::play_landscape

namespace zk::workshop_terrain_screen {
struct ModernTerrain;
}  // namespace zk::workshop_terrain_screen

namespace zk::menu_workshop_screen {
struct WorkshopSchemeSelections;
}  // namespace zk::menu_workshop_screen

namespace zk::team_setup_desk {
struct ModernTeams;
}  // namespace zk::team_setup_desk

namespace zk::frontend_root {

inline constexpr std::string_view kConnectionCancelled =
    "Connection cancelled. Your local Setup is retained.";
// What a shell page says when nothing drew its content in the frame, so that the user never faces
// a bare frame.
inline constexpr std::string_view kPageNotAvailable =
    "This page is not available in this version yet. Back returns to the previous page.";
// What the multiplayer page says when the frame's multiplayer pages draw nothing (their base form;
// the installed front end's pages always draw it).
inline constexpr std::string_view kNetworkPlayUnavailable =
    "Network play is not available in this version. Local battles stay open from Play.";
inline constexpr std::string_view kGraphicsNotice =
    "Graphics device unavailable. Your scene and setup are retained; restart the application to restore "
    "rendering.";

// The front end's audio, which the pages and the frame reach; its base form plays nothing.
using cue_audio_owner::FrontendAudio;

// The program's audio over its output device `facility` (the null form gives a run without sound).
[[nodiscard]] std::unique_ptr<FrontendAudio> desktop_frontend_audio(
    std::shared_ptr<platform::AudioOutput> facility);

// The multiplayer pages and their network session. The base form draws nothing (the page frame then
// shows the page) and has no connection step of its own.
class MultiplayerPages {
 public:
  MultiplayerPages() = default;
  MultiplayerPages(const MultiplayerPages&) = delete;
  MultiplayerPages& operator=(const MultiplayerPages&) = delete;
  virtual ~MultiplayerPages() = default;

  // True when the pages drew the frame's central panel themselves.
  [[nodiscard]] virtual bool multiplayer_pages(shell::DesktopState& /*desktop*/, ui::Ui& /*panel*/) {
    return false;
  }
  // A pending connection or a lobby state in which the page handles Escape itself.
  [[nodiscard]] virtual bool handles_escape() const { return false; }
  virtual void leave_network_session(shell::DesktopState& /*desktop*/) {}
};

// The parts of the frame that the program (or a test) supplies; an absent part takes its base form.
struct RootFrameParts {
  std::unique_ptr<FrontendAudio> audio;
  std::unique_ptr<match_hosting::MatchHost> match_host;
  std::unique_ptr<MultiplayerPages> multiplayer;
  // A page that stands for the settings page ahead of the frame's own settings page, true when it
  // drew the frame. The program runs without one; the program-level tests draw their pages of
  // controls through it, so that the frame's own steps (the display and comfort choices, the audio
  // pump, the Escape routing) run around a page of their own.
  std::function<bool(shell::DesktopState&, ui::Ui&)> settings_stand_in;
  // The desktop's one local match flow: the setup page starts matches through it, and the frame
  // collects its finished preparation before the match host drives the match. Shared so that the
  // match host may report the end of a match to it.
  std::shared_ptr<hotseat::LocalMatchFlow> local_match;
  // The desktop's side of the automatic demonstration (its launch with the user's state parked, and
  // its stop). Without it the front end plays no demonstration.
  std::unique_ptr<frontend_ui::DemonstrationServices> demonstration;
  // The store of the user's speech banks; without one they are kept in the bank library file of the
  // user's content folder.
  std::shared_ptr<bank_editor_storage::BankLibraryStore> bank_library;
  // The store of the user's saved schemes; without one the workshop's schemes are edited and applied
  // for the run, and saving them says that user storage is unavailable.
  std::shared_ptr<scheme_page::SchemeLibraryStore> scheme_library;
  // The workshop's terrain tool record; a new one when none is given.
  std::shared_ptr<workshop_terrain_screen::ModernTerrain> terrain;
};

using team_setup_desk::ModernTeams;

// The desktop's root frame for both front ends: the classic pages and the modern menu's screens it
// routes to are its records, built once with the frame.
class OriginalRootFrame final : public shell::FrontendRoot {
 public:
  explicit OriginalRootFrame(RootFrameParts parts = {});
  OriginalRootFrame(const OriginalRootFrame&) = delete;
  OriginalRootFrame& operator=(const OriginalRootFrame&) = delete;
  ~OriginalRootFrame() override;

  void frontend_root_frame(shell::DesktopState& desktop, ui::Ui& root) override;
  void clear_demonstration_idle_clock() override;
  [[nodiscard]] bool demonstration_running() const override;
  void end_demonstration(shell::DesktopState& desktop, const ui::UiContext& context) override;

  // The multiplayer status line, and whether Escape asked the multiplayer page to refresh.
  [[nodiscard]] const std::string& multiplayer_status() const { return multiplayer_status_; }
  [[nodiscard]] bool multiplayer_refresh_requested() const { return multiplayer_refresh_; }
  // Adds an imported menu bitmap, registered as a texture, under its front-end bitmap id: 227 lets
  // the original-style pages be drawn over the menu backdrop, 248 the original local setup page.
  // An installed artwork import takes the place of these bitmaps while it is installed.
  void import_frontend_bitmap(std::uint16_t id, ui::TextureHandle texture);
  // The notice shown at the top of the page frame once the graphics device was lost.
  [[nodiscard]] const std::optional<std::string_view>& graphics_notice() const { return graphics_notice_; }
  [[nodiscard]] hotseat::LocalMatchFlow& local_match_flow() { return *parts_.local_match; }
  // The supplied About document, its load and the help and credits pages' fields; the result
  // handlers share them to accept a loaded document.
  [[nodiscard]] const std::shared_ptr<frontend_ui::AboutFields>& about_fields() const;
  // The modern Teams screen's records, shared with the result handlers that take the library's
  // load and save answers.
  [[nodiscard]] const std::shared_ptr<ModernTeams>& modern_teams() const;
  // The Play screen's terrain preparation, shared with the result handlers that install it.
  [[nodiscard]] const std::shared_ptr<play_landscape::PlayTerrainJob>& play_terrain_job() const;
  // The schemes the Workshop's tools applied for the setup, which the setup's upkeep selects.
  [[nodiscard]] menu_workshop_screen::WorkshopSchemeSelections& workshop_selections();
  // The scene preview page's view, whose anchor the setup's own scene load uses.
  void use_scene_preview(std::shared_ptr<const scene_preview_page::ScenePreviewView> view);

 private:
  // The front end's own upkeep of every frame off the match pages: the front-end samples and the
  // menu artwork of the open folder.
  void frontend_upkeep(shell::DesktopState& desktop, const ui::UiContext& context);
  void route_escape(shell::DesktopState& desktop, const ui::UiContext& context);
  void release_ended_match_textures(const shell::DesktopState& desktop, const ui::UiContext& context);
  // The pages draw the installed artwork's menu bitmaps once there are any.
  void take_installed_bitmaps(const shell::DesktopState& desktop);
  void dispatch_page(shell::DesktopState& desktop, ui::Ui& root);
  // The original-style terrain page on the terrain editor pages; false when it cannot be drawn.
  [[nodiscard]] bool draw_terrain_page(shell::DesktopState& desktop, ui::Ui& root);
  [[nodiscard]] terrain_frontend::TerrainPageResources terrain_page_resources(shell::DesktopState& desktop);
  void home_branch(shell::DesktopState& desktop, ui::Ui& root);
  [[nodiscard]] frontend_ui::AboutDesktop about_desktop(shell::DesktopState& desktop);
  void framed_page(shell::DesktopState& desktop, ui::Ui& region);
  void draw_exit_confirmation(shell::DesktopState& desktop, const ui::UiContext& context);
  // The demonstration's turn in the frame: true when it ends the frame.
  [[nodiscard]] bool demonstration_turn(shell::DesktopState& desktop, ui::Ui& root, bool first_pass);

  RootFrameParts parts_;
  // The imported menu artwork and the weapon editor's focus fields of the page frame.
  struct Records;
  std::unique_ptr<Records> records_;
  std::string multiplayer_status_;
  bool multiplayer_refresh_ = false;
  std::optional<std::string_view> graphics_notice_;
  // The match whose HUD and weapon panel textures the UI context holds; once it has ended (or
  // another took its place) the frame releases them.
  std::optional<std::uint64_t> textured_match_;
  frontend_ui::DemonstrationState demonstration_;
  // What the demonstration decided in the first pass of this frame, for the passes after it.
  std::uint8_t demonstration_turn_ = 0;
};

// Installs the root frame with these parts into the desktop; the program and the program-level tests
// call it once after the desktop is built. Without a local match flow or a match host of its own the
// desktop's are taken, with the desktop's user data folder; the match host then reports the end of
// each match to the flow. An audio part with the desktop's audio steps the desktop's match music,
// plays the results of its frontend cue loads and gives the desktop flow's matches their sound.
void install_frontend_root(shell::DesktopState& desktop, RootFrameParts parts = {});

}  // namespace zk::frontend_root
