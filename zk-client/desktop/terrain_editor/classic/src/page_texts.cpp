// The terrain page's texts from the front-end strings, its templates, cues and desktop view.
#include "page_texts.h"

#include "zk/hints/accessible_text.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"

namespace zk::terrain_frontend {

// Lets the page's code ask for strings, templates and sounds without checking first whether the
// resources are there: a missing table gives the fallback, no value or a null pointer, and an
// unset sound callback gives silence.
std::string page_text_or(const TerrainPageResources& resources, std::uint16_t id, std::string_view fallback) {
  if (resources.strings == nullptr || id == 0) return std::string(fallback);
  return terrain_editor::frontend_text_or(*resources.strings, id, fallback);
}

std::optional<std::string> page_help_text(const TerrainPageResources& resources, std::uint16_t id) {
  if (resources.strings == nullptr) return std::nullopt;
  std::optional<std::string> text = hints::original_string(*resources.strings, id);
  if (text && text->empty()) text.reset();
  return text;
}

const frontend_menu::DialogTemplate* page_template(const TerrainPageResources& resources,
                                                   std::uint16_t number) {
  if (resources.templates == nullptr) return nullptr;
  const auto found = resources.templates->find(number);
  // The pointer leads into the template map itself, so it holds only while that map keeps the
  // entry.
  return found == resources.templates->end() ? nullptr : &found->second;
}

void play_cue(const TerrainPageResources& resources, std::uint8_t cue) {
  if (resources.frontend_sound) resources.frontend_sound(cue);
}

terrain_editor_jobs::TerrainDesktop page_terrain_desktop(shell::DesktopState& desktop,
                                                         const TerrainPageResources& resources) {
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
  // Set after the view is built, so that the page's callback replaces whatever sound the desktop's
  // own view carried.
  view.frontend_sound = resources.frontend_sound;
  return view;
}

}  // namespace zk::terrain_frontend
