// One UI frame around a paint function, for the tests that look at the paint list and the texture
// changes a painter leaves behind.
#pragma once

#include <functional>
#include <utility>

#include "zk/ui/context.h"
#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::presentation::test {

// A desktop whose every frame draws through one function.
class PaintFrameApp final : public ui::DesktopApp {
 public:
  explicit PaintFrameApp(std::function<void(ui::Ui&)> paint) : paint_(std::move(paint)) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& ui, const ui::FrameEnvironment&) override { paint_(ui); }

 private:
  std::function<void(ui::Ui&)> paint_;
};

// Runs one frame of `context` with `input` in which `paint` draws into the root region.
inline ui::FrameOutput run_paint_frame(const ui::UiContext& context,
                                       const std::function<void(ui::Ui&)>& paint, ui::FrameInput input = {}) {
  PaintFrameApp app(paint);
  bool first = true;
  const ui::FrameEnvironment environment;
  return ui::run_ui_frame(context, std::move(input), ui::AppBundle{first, app, environment});
}

// Runs one frame in which `paint` draws through a painter on `layer` clipped to `clip`.
inline ui::FrameOutput paint_on_layer(const ui::UiContext& context, const ui::LayerId& layer,
                                      const ui::Rect& clip,
                                      const std::function<void(const ui::Painter&)>& paint) {
  return run_paint_frame(context, [&](ui::Ui& ui) { paint(ui::make_painter(ui.context(), layer, clip)); });
}

}  // namespace zk::presentation::test
