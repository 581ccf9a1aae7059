// The hint footer, context help and the status footer.
#include "zk/hints/hint_footer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/font_roles/font_roles.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::hints {

namespace {

constexpr std::string_view kEllipsis = "...";
// Taken off the footer's width before a help is shortened: a footer 100 points wide fits its line
// into 95.
constexpr float kFooterMargin = 5.0F;
constexpr ui::Color32 kFooterInk = ui::Color32::rgba(0, 0, 0, 255);

[[nodiscard]] float line_width(std::string text, const ui::FontId& font) {
  return ui::layout_no_wrap(std::move(text), font, kFooterInk)->rect.width();
}

// The guard ends with the function, so callers work on the returned record without holding the
// memory.
[[nodiscard]] std::optional<HintFooterRecord> read_footer(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<HintFooterRecord>(ui::widget_id_from_key(kHintFooterKey));
}

[[nodiscard]] std::optional<ContextHelpRecord> read_help(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<ContextHelpRecord>(ui::widget_id_from_key(kContextHelpKey));
}

}  // namespace

// Tries the whole text first, then searches by halves for the longest prefix that fits with the
// dots. The search relies on the width not shrinking as characters are added.
std::string fit_hint_line(std::string_view text, const ui::FontId& font, float available) {
  if (line_width(std::string(text), font) <= available) return std::string(text);
  if (line_width(std::string(kEllipsis), font) > available) return {};
  // The byte offsets at which each character begins, and the end.
  std::vector<std::size_t> boundaries;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a cut never splits a
  // character. Two two-byte characters give the offsets 0 and 2, and the end adds 4.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U) boundaries.push_back(i);
  // The end offset lets a count of all characters index the list, and keeps the list non-empty so
  // that size() - 1 below cannot wrap.
  boundaries.push_back(text.size());
  auto candidate_text = [&](std::size_t chars) {
    std::string out(text.substr(0, boundaries[chars]));
    out.append(kEllipsis);
    return out;
  };
  // Throughout the loop, lo characters plus the dots fit and more than hi do not. Zero characters
  // fit because the dots alone were measured above.
  std::size_t lo = 0;
  std::size_t hi = boundaries.size() - 1;
  while (lo < hi) {
    // Rounds up so that the loop ends: with lo 3 and hi 4, rounding down would test 3 again and
    // leave lo unchanged.
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (line_width(candidate_text(mid), font) <= available) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return candidate_text(lo);
}

ui::Response hint_footer(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string default_text,
                         const ui::FontId& font) {
  const ui::UiContext& context = ui.context();
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), key);
  const ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseNone);
  ui::ControlInfo info;
  info.kind = ui::kKindLabel;
  info.enabled = ui.enabled();
  // Copied here because the text itself is moved into the record below.
  info.label = default_text;
  ui::describe_widget_node(context, id, rect, std::move(info));
  ui::Painter slot_painter = ui.painter();
  // The clip keeps wrapped text that is taller than the footer from painting outside it.
  slot_painter.clip = rect.intersect(ui.clip_rect());
  // The empty shape holds the footer's place in paint order, and its slot number lets later calls
  // in the pass replace it.
  const std::size_t slot = ui::painter_add(slot_painter, ui::Shape{ui::NoopShape{}});
  HintFooterRecord record{font, std::move(default_text), ui::pass_count(context), id, slot, rect};
  {
    // The inner scope closes this guard before paint_hint_footer() opens its own to read the
    // record back.
    ui::WidgetMemoryGuard guard(context);
    guard.memory().put(ui::widget_id_from_key(kHintFooterKey), std::move(record));
  }
  // Paints at once, which also picks up help from controls drawn before the footer in this pass.
  paint_hint_footer(ui);
  return response;
}

void context_help(ui::Ui& ui, const ui::Response& response, std::string_view help) {
  if (!response.interactive) return;
  const ui::UiContext& context = ui.context();
  if (!response.hovered && ui::focused_widget(context) != response.id) return;
  const std::uint64_t pass = ui::pass_count(context);
  const std::optional<ContextHelpRecord> stored = read_help(context);
  // Focus gives way only to a hover stored in this same pass. A hovered control always writes, so
  // the order in which the two are drawn does not matter.
  const bool keep = !response.hovered && stored && stored->pass == pass && stored->hovered;
  if (!keep) {
    ContextHelpRecord record;
    // Empty help still stores a record, one without text, which makes the footer fall back to its
    // default line.
    if (!help.empty()) record.text = std::string(help);
    record.pass = pass;
    record.hovered = response.hovered;
    ui::WidgetMemoryGuard guard(context);
    guard.memory().put(ui::widget_id_from_key(kContextHelpKey), std::move(record));
  }
  // The footer may already have been painted in this pass with older text, so it is filled in
  // again.
  paint_hint_footer(ui);
}

std::optional<std::string> current_context_help(const ui::Ui& ui) {
  const std::optional<ContextHelpRecord> stored = read_help(ui.context());
  // A record from an earlier pass counts as none, so help disappears without a reset once no
  // control supplies it.
  if (!stored || stored->pass != ui::pass_count(ui.context())) return std::nullopt;
  return stored->text;
}

void paint_hint_footer(const ui::Ui& ui) {
  const ui::UiContext& context = ui.context();
  const std::optional<HintFooterRecord> footer = read_footer(context);
  // The slot number belongs to the paint list of its own pass, so an old record must not be used
  // to write into the current one.
  if (!footer || footer->pass != ui::pass_count(context)) return;
  const std::optional<std::string> help = current_context_help(ui);
  const std::string chosen = help ? *help : footer->default_text;
  std::string shown = chosen;
  // Only one-line help is shortened. The default line and help with a line break keep their full
  // text and wrap at the footer's width.
  if (help && help->find('\n') == std::string::npos)
    shown = fit_hint_line(*help, footer->font, std::max(footer->rect.width() - kFooterMargin, 0.0F));
  ui::TextShape text;
  text.galley = ui::layout_wrapped(std::move(shown), footer->font, kFooterInk, footer->rect.width());
  text.pos = footer->rect.min;
  text.fallback_color = kFooterInk;
  ui::painter_set(context, footer->paint_slot, ui::Shape{std::move(text)});
  ui::update_widget_node(context, footer->footer, [&](ui::AccessNode& node) {
    // The node gets the full text even when the painted line was cut.
    node.value = chosen;
    node.live = ui::LiveRegion::Polite;
  });
}

ui::Response original_status_help(ui::Ui& ui, std::string text) {
  const ui::Style& style = ui.style();
  ui::FontId font = font_roles::regular_body_font().font;
  // The style's override font comes first, then its "body" entry, and the regular body font serves
  // when neither is set.
  if (style.override_font) {
    font = *style.override_font;
  } else if (const auto body = style.text_styles.find("body"); body != style.text_styles.end()) {
    font = body->second;
  }
  const float width = ui.available_width();
  // A cursor already below the region's bottom edge gives height 0 instead of a negative one.
  const float height = std::max(ui.max_rect().max.y - ui.cursor().y, 0.0F);
  const ui::WidgetId auto_id = ui::ui_take_auto_id(ui);
  const ui::Rect rect = ui::ui_allocate_space(ui, width, height);
  (void)ui::ui_interact(ui, rect, auto_id, ui::kSenseNone);
  return hint_footer(ui, rect, kStatusHelpKey, std::move(text), font);
}

}  // namespace zk::hints
