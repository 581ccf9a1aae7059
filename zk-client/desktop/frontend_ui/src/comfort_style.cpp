// Applying the comfort choices to the UI context's style.
#include "zk/frontend_ui/comfort_style.h"

#include <algorithm>
#include <memory>

#include "zk/ui/context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::frontend_ui {
namespace {

constexpr std::uint8_t kContrastOn = 1;

// Raises a thin stroke to the given width and keeps a wider one; the colour is replaced in both
// cases.
ui::Stroke at_least(const ui::Stroke& base, float width, ui::Color32 color) {
  return ui::Stroke{std::max(base.width, width), color};
}

// Members not set here keep their base values. The outline is passed in because hovered and
// pressed widgets use another colour than resting ones.
ui::WidgetLook contrast_widget_look(const ui::WidgetLook& base, const ui::Stroke& outline) {
  ui::WidgetLook look = base;
  look.bg_stroke = outline;
  look.fg_stroke = at_least(base.fg_stroke, kContrastMinimumStroke, kContrastWhite);
  look.bg_fill = kContrastBlack;
  look.weak_bg_fill = kContrastBlack;
  return look;
}

// A copy of the context style changed by `change`, installed in place of the shared one; the style
// that other holders of the old pointer see stays as it was.
template <class Change>
void rewrite_context_style(const ui::UiContext& context, Change change) {
  // Without a current style the copy starts from the default one.
  const std::shared_ptr<const ui::Style> current = ui::context_style(context);
  auto copy = current ? std::make_shared<ui::Style>(*current) : std::make_shared<ui::Style>();
  change(*copy);
  ui::set_context_style(context, std::move(copy));
}

// Sizes are computed from the saved base, not from the current style, so that changes do not pile
// up: a 14 point font becomes 21 at 150 percent and then 17.5 at 125 percent, not 26.25.
void apply_text_percent(const ui::UiContext& context, std::uint16_t percent) {
  const ui::WidgetId applied_id = ui::widget_id_from_key(kAppliedTextPercentKey);
  const ui::WidgetId base_id = ui::widget_id_from_key(kBaseTextStylesKey);
  {
    const ui::WidgetMemoryGuard guard(context);
    // The style is copied and replaced only when the percentage differs from the one last applied.
    if (ui::widget_state_get_u16(guard.memory(), applied_id) == percent) return;
  }
  std::optional<BaseTextStyles> base;
  {
    const ui::WidgetMemoryGuard guard(context);
    base = guard.memory().get<BaseTextStyles>(base_id);
  }
  if (!base) {
    // Runs before the first scaling, so the sizes kept are the unscaled ones. Once stored, the
    // base is not taken again.
    const std::shared_ptr<const ui::Style> current = ui::context_style(context);
    base.emplace();
    if (current) base->assign(current->text_styles.begin(), current->text_styles.end());
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put(base_id, *base);
  }
  rewrite_context_style(context, [&](ui::Style& style) {
    for (const auto& [name, font] : *base) {
      ui::FontId scaled = font;
      scaled.size = font.size * static_cast<float>(percent) / 100.0F;
      // Only names found in the base are written; a text style added later keeps its own size.
      style.text_styles.insert_or_assign(name, scaled);
    }
  });
  // The applied value is recorded after the style has been installed, so the record does not run
  // ahead of the style.
  const ui::WidgetMemoryGuard guard(context);
  ui::widget_state_put_u16(guard.memory(), applied_id, percent);
}

// Works like the text size: compare with the applied value, save the base look once, then write
// the wanted look.
void apply_contrast(const ui::UiContext& context, bool contrast) {
  const ui::WidgetId applied_id = ui::widget_id_from_key(kAppliedContrastKey);
  const ui::WidgetId base_id = ui::widget_id_from_key(kBaseVisualsKey);
  const std::uint8_t wanted = contrast ? kContrastOn : 0;
  std::optional<ComfortLook> base;
  {
    const ui::WidgetMemoryGuard guard(context);
    if (ui::widget_state_get_byte(guard.memory(), applied_id) == wanted) return;
    base = guard.memory().get<ComfortLook>(base_id);
  }
  if (!base) {
    const std::shared_ptr<const ui::Style> current = ui::context_style(context);
    base = current ? comfort_look_of(*current) : comfort_look_of(ui::Style{});
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put(base_id, *base);
  }
  // Switching contrast off writes the saved look back, so a change made elsewhere to one of these
  // members since the base was saved is replaced too.
  const ComfortLook look = contrast ? high_contrast_look(*base) : *base;
  rewrite_context_style(context, [&](ui::Style& style) { write_comfort_look(style, look); });
  const ui::WidgetMemoryGuard guard(context);
  ui::widget_state_put_byte(guard.memory(), applied_id, wanted);
}

}  // namespace

// The values follow the member order of ComfortLook. write_comfort_look must cover the same
// members, or contrast would leave a part of the style that switching it off cannot restore.
ComfortLook comfort_look_of(const ui::Style& style) {
  return ComfortLook{style.widgets,     style.focus_stroke,      style.selection,
                     style.window_fill, style.thin_scroll_track, style.override_text_color};
}

void write_comfort_look(ui::Style& style, const ComfortLook& look) {
  style.widgets = look.widgets;
  style.focus_stroke = look.focus_stroke;
  style.selection = look.selection;
  style.window_fill = look.window_fill;
  style.thin_scroll_track = look.thin_scroll_track;
  style.override_text_color = look.override_text_color;
}

// Expects the base look, not one already in contrast, since resting widgets derive their strokes
// from it.
ComfortLook high_contrast_look(const ComfortLook& base) {
  ComfortLook look = base;
  // Resting widgets keep a base outline that is wider than the minimum, while hovered and active
  // ones get a fixed width below.
  const auto white_outline = [](const ui::WidgetLook& w) {
    return at_least(w.bg_stroke, kContrastMinimumStroke, kContrastWhite);
  };
  look.widgets.noninteractive =
      contrast_widget_look(base.widgets.noninteractive, white_outline(base.widgets.noninteractive));
  look.widgets.inactive = contrast_widget_look(base.widgets.inactive, white_outline(base.widgets.inactive));
  look.widgets.hovered =
      contrast_widget_look(base.widgets.hovered, ui::Stroke{kContrastHoveredStroke, kContrastYellow});
  look.widgets.active =
      contrast_widget_look(base.widgets.active, ui::Stroke{kContrastPressedStroke, kContrastYellow});
  look.focus_stroke = ui::Stroke{kContrastFocusStroke, kContrastYellow};
  look.selection.bg_fill = kContrastSelectionFill;
  look.window_fill = kContrastBlack;
  look.thin_scroll_track = kContrastScrollTrack;
  look.override_text_color = kContrastWhite;
  return look;
}

void apply_comfort_to_style(const ui::UiContext& context,
                            const frontend_settings::ComfortDisplayState& state) {
  frontend_settings::publish_comfort_choice(context, state);
  // The text size and the contrast each rewrite a copy of the style current at that moment and
  // touch different members, so the second keeps what the first has set.
  apply_text_percent(context, frontend_settings::text_percent_of_scale(state.text_scale));
  // Only the exact value 1 switches contrast on; any other value counts as off.
  apply_contrast(context, state.comfort.high_contrast == kContrastOn);
}

}  // namespace zk::frontend_ui
