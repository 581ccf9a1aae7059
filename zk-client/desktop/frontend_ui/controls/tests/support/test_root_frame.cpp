// The test host of the classic controls and the tests' reader of the comfort choice record.
#include "test_root_frame.h"

#include <utility>

#include "zk/frontend_controls/comfort.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_controls {

// Reads the record as the comfort and display choices do: the value stored under the key, else a
// record that says nothing is stored.
presentation::ComfortChoice comfort_choice(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory()
      .get<presentation::ComfortChoice>(ui::widget_id_from_key(kComfortChoiceKey))
      .value_or(presentation::ComfortChoice{});
}

namespace testing {

TestRootFrame::TestRootFrame(TestPage page, ui::Vec2 screen)
    : page_(std::move(page)),
      harness_(std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { draw(ui); }, screen)) {}

void TestRootFrame::draw(ui::Ui& ui) {
  if (first_call_this_frame(ui.context(), ui::widget_id_from_key("test-root-frame-duties"))) {
    ++duties_run_;
    const ui::WidgetMemoryGuard guard(ui.context());
    const ui::WidgetId key = ui::widget_id_from_key(kComfortChoiceKey);
    if (comfort_.stored()) {
      guard.memory().put(key, comfort_);
    } else {
      (void)guard.memory().take_value<presentation::ComfortChoice>(key);
    }
  }
  ++passes_drawn_;
  if (page_) page_(ui, current_pass(ui.context()));
}

}  // namespace testing
}  // namespace zk::frontend_controls
