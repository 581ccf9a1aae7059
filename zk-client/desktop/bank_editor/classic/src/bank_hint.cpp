// The hint box in a layer of its own above the modal and popup layers, in the front end's 8-point
// "MS Sans Serif", resolved once through the template font cache of the context.
#include "zk/bank_frontend/bank_hint.h"

#include <array>
#include <string>

#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/font_roles/font_roles.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::bank_frontend {
namespace {

// Hint numbers 2 to 12 and their string ids.
constexpr std::array<std::uint16_t, 11> kHintStrings{1010, 1009, 1011, 1012, 1007, 1018,
                                                     1008, 1017, 1013, 1015, 1016};
// Index 0 of the table belongs to this number, so hint 2 gives 1010 and hint 12, at index 10,
// gives 1016.
constexpr std::uint8_t kFirstHint = 2;
constexpr std::uint8_t kHintLayerOrder = 3;
constexpr ui::Color32 kHintFill = ui::Color32::rgba(255, 255, 225, 255);
constexpr ui::Color32 kHintInk = ui::Color32::rgba(0, 0, 0, 255);

// A plain description of the font with nothing loaded here. show_bank_hint hands it to the
// resolver when a box is actually drawn.
frontend_menu::TemplateFont hint_font() {
  return frontend_menu::TemplateFont{
      .point_size = 8, .weight = 400, .italic = 0, .charset = 1, .typeface = "MS Sans Serif"};
}

}  // namespace

// The lower bound is tested first, so the subtraction below it cannot go negative before the cast
// to an unsigned size. Hint 13 would be index 11 of 11 entries and gives no id, as do 0 and 1.
std::optional<std::uint16_t> bank_hint_string_id(std::uint8_t hint) {
  if (hint < kFirstHint || static_cast<std::size_t>(hint - kFirstHint) >= kHintStrings.size()) return std::nullopt;
  return kHintStrings[hint - kFirstHint];
}

// Called while the control is drawn, with that control's response. It first attaches the text for
// accessibility, then runs a hover timer kept in widget memory, and paints the box once the timer
// has passed the delay. A missing tool, string table, hint number or string ends the call with
// nothing drawn and no timer touched.
void show_bank_hint(const BankToolCache* tool, ui::Ui& ui, const ui::Response& response, std::uint8_t hint) {
  if (tool == nullptr || !tool->resources || !tool->resources->hint_texts) return;
  const std::optional<std::uint16_t> id = bank_hint_string_id(hint);
  if (!id) return;
  const auto found = tool->resources->hint_texts->find(*id);
  if (found == tool->resources->hint_texts->end()) return;
  const std::string& text = found->second;
  const ui::UiContext& context = ui.context();
  // Set before the hover test, so the description is there even when the pointer is elsewhere and
  // no box shows.
  ui::update_widget_node(context, response.id, [&](ui::AccessNode& node) { node.description = text; });

  // Derived from the control's own id, so neighbouring controls keep separate timers. The same key
  // names the box's layer further down.
  const ui::WidgetId key = ui::widget_id_with_key(response.id, kBankHintKey);
  // Time and pointer are copied out together before the memory guard is taken, so the input is not
  // read while the guard is held.
  const auto [now, pointer] = ui::with_input(context, [](const ui::InputState& input) {
    return std::pair{input.time, input.pointer};
  });
  double start = now;
  {
    const ui::WidgetMemoryGuard guard(context);
    // Leaving the control discards the start time. The next hover therefore waits out the full
    // delay again.
    if (!response.hovered) {
      (void)guard.memory().take_value<double>(key);
      return;
    }
    // The first hovered frame finds nothing stored and starts at the present time. Later frames
    // read that same start back and store it unchanged, so the wait is measured from when the
    // hover began.
    start = guard.memory().get<double>(key).value_or(now);
    guard.memory().put(key, start);
  }
  // A resting pointer produces no input that would bring another frame, so one is requested for
  // the box to appear without further movement.
  if (now - start < kBankHintDelaySeconds) {
    ui::request_repaint_after(context, ui::RepaintDelay{0, 500'000'000});
    return;
  }
  // The box is placed from the pointer, so without a position there is nowhere to draw it. The
  // timer stays as it is.
  if (!pointer) return;
  const ui::FontId font =
      font_roles::resolve_template_font(context, hint_font(), font_roles::installed_font_resolver()).font;
  const std::shared_ptr<const ui::Galley> galley =
      ui::context_text_layout(context)->layout_no_wrap(text, font, kHintInk);
  // The box hangs 20 points below the pointer and leaves 4 points beside the text and 2 above and
  // below. With the pointer at (100, 50) and a text of 60 by 11, the box runs from (100, 70) to
  // (168, 85) and the text starts at (104, 72).
  const ui::Vec2 corner{pointer->x, pointer->y + 20.0F};
  const ui::Rect box{corner,
                     {corner.x + galley->rect.width() + 8.0F, corner.y + galley->rect.height() + 4.0F}};
  const ui::Painter painter = ui::layer_painter(context, ui::LayerId{key, kHintLayerOrder});
  (void)ui::painter_add(painter, ui::Shape{ui::RectShape{.rect = box,
                                                         .corner_radius = {},
                                                         .fill = kHintFill,
                                                         .stroke = ui::Stroke{1.0F, kHintInk},
                                                         .stroke_kind = ui::StrokeKind::Inside}});
  (void)ui::painter_galley(painter, {corner.x + 4.0F, corner.y + 2.0F}, galley, kHintInk);
}

}  // namespace zk::bank_frontend
