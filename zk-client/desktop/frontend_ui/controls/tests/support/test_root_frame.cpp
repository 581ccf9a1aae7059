// The test host of the classic controls.
#include "test_root_frame.h"

#include <utility>

#include "comfort_record.h"
#include "zk/ui/context.h"

namespace zk::frontend_controls::testing {

// Runs the page inside a harness whose callback holds this object's address, so a host must stay
// where it was built.
TestRootFrame::TestRootFrame(TestPage page, ui::Vec2 screen)
    : page_(std::move(page)),
      harness_(std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { draw(ui); }, screen)) {}

void TestRootFrame::draw(ui::Ui& ui) {
  // Stored before the page draws, so that the page's first pass already sees the record.
  if (first_call_this_frame(ui.context(), ui::widget_id_from_key("test-root-frame-duties"))) {
    ++duties_run_;
    store_comfort_record(ui.context(), comfort_);
  }
  ++passes_drawn_;
  if (page_) page_(ui, current_pass(ui.context()));
}

}  // namespace zk::frontend_controls::testing
