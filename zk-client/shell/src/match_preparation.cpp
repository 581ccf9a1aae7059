// The match preparation modal: a click-sensing black backdrop over the whole screen on a modal layer
// of its own, and a grey card centred on it with the stage, the reminder and the cancel button. The
// card's size is what the content used in the last frame, kept in the UI memory, so that the box
// settles on the content from the second frame on. Cancelling sets the worker's flag once; the
// worker ends the preparation, and the desktop drops it when its result arrives.
#include "zk/shell/match_preparation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::shell {
namespace {

// While a preparation runs the modal looks again within 10 ms, to follow the worker's stage.
constexpr ui::RepaintDelay kPreparationRepaint{0, 10'000'000};
constexpr std::uint8_t kModalOrder = 2;
constexpr ui::Vec2 kDefaultCardSize{480.0F, 240.0F};
constexpr float kScreenMargin = 24.0F;
constexpr float kContentInset = 10.0F;
constexpr float kMinCardWidth = 80.0F;
constexpr float kMinCardHeight = 32.0F;
constexpr float kMinWrap = 200.0F;
constexpr float kMaxWrap = 420.0F;
constexpr float kWrapMargin = 40.0F;
constexpr std::uint8_t kBackdropAlpha = 160;
constexpr std::uint8_t kCardGrey = 192;

struct ModalIds {
  ui::WidgetId layer;
  ui::WidgetId presence;
  ui::WidgetId size;
  ui::WidgetId backdrop;
};

ModalIds modal_ids() {
  const ui::WidgetId layer = ui::widget_id_from_key(kPreparationLayerKey);
  return {layer, ui::widget_id_with_key(layer, "modal-presence"), ui::widget_id_with_key(layer, "modal-size"),
          ui::widget_id_with_key(layer, "backdrop")};
}

// The frame since which the modal is shown: kept while the modal was shown in this or the previous
// frame, else this frame.
std::uint64_t presence_since(const ui::UiContext& context, const ModalIds& ids, std::uint64_t frame) {
  const ui::WidgetMemoryGuard guard(context);
  std::uint64_t since = frame;
  if (const auto stored = ui::widget_state_get_pair(guard.memory(), ids.presence)) {
    const auto [seen, first] = *stored;
    if (seen == frame || seen + 1 == frame) since = first;
  }
  ui::widget_state_put_pair(guard.memory(), ids.presence, {frame, since});
  return since;
}

bool take_escape(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape) > 0;
  });
}

// A primary press this frame, where it was.
std::optional<ui::Vec2> primary_press(const ui::UiContext& context) {
  return ui::with_input(context, [](const ui::InputState& input) -> std::optional<ui::Vec2> {
    if ((input.buttons_pressed & 1U) == 0) return std::nullopt;
    return input.press_origin ? input.press_origin : input.pointer;
  });
}

}  // namespace

std::string_view preparation_stage_text(std::uint8_t stage) {
  switch (stage) {
    case kStageCheckingResources:
      return "Checking match resources\u2026";
    case kStagePreparingLandscape:
      return "Preparing the landscape and teams\u2026";
    default:
      return "Preparing match graphics\u2026";
  }
}

void match_preparation_modal(DesktopState& desktop, ui::Ui& root) {
  const std::optional<MatchPreparation>& preparation = desktop.match_preparation();
  if (!preparation) return;
  const ui::UiContext& context = root.context();
  ui::request_repaint_after(context, kPreparationRepaint);
  if (preparation->cancel->load()) return;

  const ModalIds ids = modal_ids();
  const std::uint64_t frame = ui::frame_number(context);
  const std::uint64_t since = presence_since(context, ids, frame);
  const ui::LayerId layer{ids.layer, kModalOrder};
  ui::set_modal_layer(context, layer);

  const ui::Rect screen = ui::screen_rect(context);
  ui::Vec2 size = kDefaultCardSize;
  {
    const ui::WidgetMemoryGuard guard(context);
    size = ui::widget_state_get_vec2(guard.memory(), ids.size).value_or(kDefaultCardSize);
  }
  const float width = std::max(1.0F, std::min(size.x, screen.width() - kScreenMargin));
  const float height = std::max(1.0F, std::min(size.y, screen.height() - kScreenMargin));
  const ui::Vec2 corner{std::round(screen.center().x - width / 2.0F),
                        std::round(screen.center().y - height / 2.0F)};
  const ui::Rect box = ui::Rect::from_min_size(corner, {width, height});

  // The backdrop takes every click off the pages below.
  const ui::Painter painter = ui::make_painter(context, layer, screen);
  static_cast<void>(ui::context_interact(context, screen, screen, ids.backdrop, ui::Sense{ui::Sense::kClick},
                                         true, layer, {}));
  ui::painter_rect_filled(painter, screen, ui::Color32::rgba(0, 0, 0, kBackdropAlpha));
  // The card goes under the content; its rectangle is known once the content is laid out.
  const std::size_t card_index = ui::painter_add(painter, ui::Shape{});

  const ui::Rect inner{{box.min.x + kContentInset, box.min.y + kContentInset},
                       {std::max(box.min.x + kContentInset, box.max.x - kContentInset), screen.max.y}};
  ui::Ui content =
      ui::ui_new_child(root, ui::UiBuilder{.id = ids.layer, .layer = layer, .max_rect = inner, .layout = 1});
  ui::ui_set_clip_rect(content, screen);
  const float wrap = std::clamp(screen.width() - kWrapMargin, kMinWrap, kMaxWrap);
  const ui::Rect text_rect = ui::Rect::from_min_size(content.cursor(), {wrap, screen.height()});
  ui::Ui text = ui::ui_new_child(content, ui::UiBuilder{.max_rect = text_rect, .layout = 1});
  ui::ui_label(text, ui::widget_text_from_str(preparation_stage_text(preparation->stage->load())),
               ui::kWrapAtWidth);
  ui::ui_label(text, ui::widget_text_from_str(kPreparationRetainedText), ui::kWrapAtWidth);
  const ui::Response cancel =
      ui::ui_button(text, ui::ButtonParams{.text = ui::widget_text_from_str(kCancelPreparationButton)});
  if (since == frame) ui::request_focus(context, cancel.id);
  static_cast<void>(ui::ui_allocate_space(content, text.used_rect().width(), text.used_rect().height()));

  const ui::Rect used = content.used_rect();
  {
    const ui::WidgetMemoryGuard guard(context);
    ui::widget_state_put_vec2(guard.memory(), ids.size,
                              {std::ceil(std::max(used.width() + 2.0F * kContentInset, kMinCardWidth)),
                               std::ceil(std::max(used.height() + 2.0F * kContentInset, kMinCardHeight))});
  }
  const ui::Rect card{{used.min.x - kContentInset, used.min.y - kContentInset},
                      {used.max.x + kContentInset, used.max.y + kContentInset}};
  ui::painter_set(
      context, card_index,
      ui::Shape{ui::RectShape{.rect = card,
                              .fill = ui::Color32::rgba(kCardGrey, kCardGrey, kCardGrey, 255),
                              .stroke = ui::Stroke{1.0F, ui::Color32::rgba(255, 255, 255, 255)}}});
  ui::set_layer_rect(context, layer, card);

  bool pressed = cancel.clicked;
  const bool escape = take_escape(context);
  const std::optional<ui::Vec2> press = primary_press(context);
  const bool click_outside = frame > since && press && !card.contains(*press);
  if (escape || click_outside) {
    const ui::WidgetMemoryGuard guard(context);
    static_cast<void>(guard.memory().take_value<std::array<std::uint64_t, 2>>(ids.presence));
    pressed = true;
  }
  if (pressed) desktop.request_preparation_cancel();
}

}  // namespace zk::shell
