// The replay frame's accessibility node and the world pointer record in the UI memory.
#include "zk/match_ui/match_overlay_nodes.h"

#include <optional>
#include <string>
#include <utility>

#include "zk/match_ui_resources/match_ui_resources.h"

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_ui {

namespace {

// A record this many frames old or older belongs to a presentation that no longer draws.
constexpr std::uint64_t kWpStaleAge = 2;

[[nodiscard]] ui::WidgetId wp_id() {
  return ui::widget_id_from_key(kWorldPointerKey);
}

}  // namespace

void store_world_pointer(WorldPointer pointer, const ui::UiContext& context) {
  pointer.frame = ui::frame_number(context);
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(wp_id(), pointer);
}

std::optional<WorldPointer> world_pointer(const ui::UiContext& context) {
  const std::uint64_t now = ui::frame_number(context);
  std::optional<WorldPointer> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<WorldPointer>(wp_id());
  }
  if (!stored) return std::nullopt;
  const std::uint64_t age = stored->frame > now ? 0 : now - stored->frame;
  if (age >= kWpStaleAge) return std::nullopt;
  return stored;
}

void describe_replay_frame(std::uint32_t shown, ui::Ui& ui, const ui::Rect& frame,
                           const match_ui_resources::MatchUiResources& resources) {
  if (shown == 0 || !(frame.max.x > frame.min.x) || !(frame.max.y > frame.min.y)) return;
  // The frame is artwork: it is a node of the tree but takes no input.
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), kReplayFrameKey);
  (void)ui::ui_interact(ui, frame, id, ui::kSenseNone);
  ui::ControlInfo info;
  info.kind = ui::kKindLabel;
  info.label = std::string(kReplayFrameLabel);
  ui::describe_widget_node(ui.context(), id, frame, std::move(info));

  std::string description(kReplayFrameDescription);
  const auto append = [&description](const std::optional<std::string>& failure) {
    if (!failure) return;
    description += ' ';
    description += *failure;
  };
  for (const std::optional<std::string>& failure : resources.replay_border_failures) append(failure);
  append(resources.replay_animation_failure);
  // The description is also the node's hover text, so one assignment serves both.
  ui::update_widget_node(ui.context(), id,
                         [&description](ui::AccessNode& node) { node.description = std::move(description); });
}

}  // namespace zk::match_ui
