// The setup page's terrain box (control 1262): the preview of the terrain selected for the next
// match, one control of its own. Activating it regenerates the selected landscape with a fresh seed
// when the terrain generator made that landscape; its context request (secondary click, F2,
// Shift+F10, or the accessibility action) opens the Terrain editor.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/setup_control_rects/setup_control_rect.h"
#include "zk/setup_selectors/setup_text.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::setup_selectors {

inline constexpr std::string_view kTerrainControllerUnavailable =
    "The selected terrain controller is unavailable. Open Terrain editor to inspect or choose terrain.";
// The frontend cue of a started regeneration and of the opened Terrain editor.
inline constexpr std::uint8_t kTerrainCue = 9;

// What the terrain box asks of the terrain editor's jobs, the shell and the audio. The desktop side
// implements it over the whole desktop.
class TerrainBoxServices {
 public:
  TerrainBoxServices() = default;
  TerrainBoxServices(const TerrainBoxServices&) = delete;
  TerrainBoxServices& operator=(const TerrainBoxServices&) = delete;
  virtual ~TerrainBoxServices() = default;

  // Whether the selected landscape can be made again from the retained terrain type preference.
  [[nodiscard]] virtual bool can_regenerate_selected_landscape() = 0;
  // The wall clock as 32-bit Unix seconds, or the clock's sentence.
  [[nodiscard]] virtual std::expected<std::uint32_t, std::string> frontend_clock_seconds() = 0;
  // Starts the regeneration with the seed: none when its job started, else its sentence.
  [[nodiscard]] virtual std::optional<std::string> regenerate_selected_landscape(std::uint32_t seed) = 0;
  // Opens the Terrain editor tab; true when the shell now shows it.
  [[nodiscard]] virtual bool open_terrain_editor() = 0;
  // Queues a frontend cue and, when the queue took it, marks it as the page's interaction.
  virtual void request_frontend_sound(std::uint8_t cue) = 0;
};

// The desktop's fields that the box reads and writes in one frame.
struct TerrainBoxFields {
  // The prepared terrain's preview, when there is one.
  std::optional<ui::TextureId> terrain_preview{};
  bool data_operation_busy = false;
  bool frontend_modal_open = false;
  // A one-shot request for the box to take the keyboard focus; cleared to 0 when used.
  std::uint8_t* focus_terrain_request = nullptr;
  std::string* terrain_status = nullptr;
  bool* regeneration_started = nullptr;
  std::string* page_hint = nullptr;
  // The page's text lookup; string 371 is the box's help, which has no built-in text.
  SetupTextLookup frontend_text{};
  // What the Setup says of its terrain (an adopted user terrain's notice), drawn along the box's
  // lower edge and read with its description; empty for none.
  std::string_view terrain_notice;
};

// Draws the box, registers its tab stop and carries out a click or a context request; the control's
// response is the page's result.
ui::Response setup_terrain_box(ui::Ui& ui, setup_control_rects::SetupPageLayout& layout,
                               TerrainBoxFields& fields, TerrainBoxServices& services);

}  // namespace zk::setup_selectors
