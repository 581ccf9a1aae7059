// The requests with which a panel asks the match runtime to paint for it: a text in an original
// palette font (draw_palette_text) and the team marker beside a screen point (paint_team_marker).
// Both runtime operations return nothing, so the caller hands in a report that the runtime fills:
// whether it painted, the width of what it painted, and the message of a failure. The caller drops
// a message and goes on with its frame; a runtime that cannot paint leaves the report as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zk::ui {
struct Painter;
}  // namespace zk::ui

namespace zk::runtime {

struct PaintReport {
  bool painted = false;
  // The width of the painted text's rectangle, in pixels.
  float width = 0.0F;
  // Empty when nothing went wrong.
  std::string message{};
};

// A palette font text: its Windows-1252 bytes, the palette text kind, the scale (16.16) and the
// top-left point, painted through `painter`.
struct PaletteTextRequest {
  std::span<const std::uint8_t> text{};
  std::uint8_t kind = 0;
  std::int32_t scale = 65536;
  float x = 0.0F;
  float y = 0.0F;
  const ui::Painter* painter = nullptr;
  PaintReport* report = nullptr;
};

// The team marker of the highlighted team, drawn beside the screen point.
struct TeamMarkerRequest {
  float x = 0.0F;
  float y = 0.0F;
  PaintReport* report = nullptr;
};

}  // namespace zk::runtime
