// The tests' reader and writer of the comfort choice record.
#include "comfort_record.h"

#include "zk/ui/widget_id.h"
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

void store_comfort_record(const ui::UiContext& context, const presentation::ComfortChoice& comfort) {
  const ui::WidgetMemoryGuard guard(context);
  const ui::WidgetId key = ui::widget_id_from_key(kComfortChoiceKey);
  if (comfort.stored()) {
    guard.memory().put(key, comfort);
  } else {
    (void)guard.memory().take_value<presentation::ComfortChoice>(key);
  }
}

}  // namespace testing
}  // namespace zk::frontend_controls
