// The tests' reader of the comfort choice record, which the classic controls under the team editor read for their look: the
// root frame stores the record every frame and the comfort and display choices define the reader;
// until they do, the tests read it as the controls' own tests do.
#include "zk/frontend_controls/comfort.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_controls {

presentation::ComfortChoice comfort_choice(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory()
      .get<presentation::ComfortChoice>(ui::widget_id_from_key(kComfortChoiceKey))
      .value_or(presentation::ComfortChoice{});
}

}  // namespace zk::frontend_controls
