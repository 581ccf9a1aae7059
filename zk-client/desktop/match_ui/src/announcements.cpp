// One announcement on the earlier game's 640 x 480 screen, and the announcement diagnostic.
#include "zk/match_ui/announcements.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/formats/palette_font.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_ui {

namespace {

// Paints one announcement with a palette font darkened by a fade, gives it a label in the
// accessibility tree, and keeps one diagnostic text per ui context. paint_announcement checks the
// surface and both fonts first, then builds a faded style, renders the text and describes the
// rectangle it got back. It returns failures to its caller and stores none itself. The diagnostic
// functions share one slot in widget memory, where the first text noted stays until it is cleared.
constexpr std::int64_t kAnFadeOne = 65536;
constexpr std::uint8_t kAnBorderGrey = 157;
constexpr std::int32_t kAnMaxSurfaceWidth = 4096;

constexpr std::string_view kAnBadSurface = "The original announcement surface is invalid.";
constexpr std::string_view kAnNoMeasureFont = "Original announcement initial font23 is unavailable.";
constexpr std::string_view kAnNoSelectedFont = "The selected original announcement font is unavailable.";

// A palette font of the HUD's list: selectors 1 to 8 and 16 to 27.
[[nodiscard]] bool an_palette_selector(std::uint8_t selector) noexcept {
  return (selector >= 1 && selector <= 8) || (selector >= 16 && selector <= 27);
}

// c - ceil(c x f / 65536).
[[nodiscard]] std::uint8_t an_faded(std::uint8_t channel, std::int64_t fade) noexcept {
  // Rounds the amount taken away upwards, so any fade above zero darkens a non-zero channel by at
  // least one. With channel 157 and fade 32768 the exact share is 78.5, 79 is taken away and 78 is
  // left. Fade 65536 gives 0.
  const std::int64_t product = std::int64_t{channel} * fade;
  return static_cast<std::uint8_t>(channel - (product + kAnFadeOne - 1) / kAnFadeOne);
}

// The whole part of a 16.16 value: its upper 16 bits as a signed number.
[[nodiscard]] std::int32_t an_whole(std::int32_t fixed) noexcept {
  // Going through the upper bits rounds down, not towards zero: -98304, which is -1.5, gives -2.
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(fixed) >> 16);
}

[[nodiscard]] bool an_ascii(std::string_view text) noexcept {
  // The cast matters where char is signed, since bytes of 0x80 and above would otherwise be
  // negative and pass. Empty text counts as ASCII.
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[nodiscard]] ui::WidgetId an_diagnostic_id() {
  // The id comes from the key alone, without a ui's id, so all callers on one context reach the
  // same slot.
  return ui::widget_id_from_key(kAnnouncementDiagnosticKey);
}

}  // namespace

std::expected<ui::Rect, base::TextError> paint_announcement(ui::Ui& ui, const ui::Rect& surface,
                                                            std::int32_t surface_width, AnnouncementSpec spec,
                                                            const AnnouncementFonts& fonts,
                                                            const std::int32_t& fade) {
  const bool finite = std::isfinite(surface.min.x) && std::isfinite(surface.min.y) &&
                      std::isfinite(surface.max.x) && std::isfinite(surface.max.y);
  if (!finite || surface.max.x <= surface.min.x || surface.max.y <= surface.min.y || surface_width < 1 ||
      surface_width > kAnMaxSurfaceWidth) {
    return std::unexpected(base::TextError(kAnBadSurface));
  }
  const formats::FontStyle* measure = fonts.palette_font(kAnnouncementMeasureSelector);
  if (measure == nullptr) return std::unexpected(base::TextError(kAnNoMeasureFont));
  // The cache height comes from a space measured in the measuring font, so it does not change with
  // the selected font.
  const std::uint8_t space[] = {' '};
  auto measured = map_font_glyphs(*measure, space);
  if (!measured) return std::unexpected(std::move(measured).error());
  const formats::FontStyle* font =
      an_palette_selector(spec.selector) ? fonts.palette_font(spec.selector) : nullptr;
  if (font == nullptr) return std::unexpected(base::TextError(kAnNoSelectedFont));

  // an_faded needs this range: a negative fade or one above 65536 would take the channel outside 0
  // to 255 and wrap it in the cast.
  const std::int64_t f = std::clamp<std::int64_t>(fade, 0, kAnFadeOne);
  TextCacheStyle style;
  style.cache_width = spec.cache_width;
  style.cache_height = measured->height + 1;
  style.background = ui::Color32::rgba(0, 0, 0, 255);
  const std::uint8_t grey = an_faded(kAnBorderGrey, f);
  style.border = ui::Color32::rgba(grey, grey, grey, 255);
  // The faded colours keep the palette's order, since glyph pixels pick their colour by position.
  style.colours.reserve(font->source_palette.size());
  for (const formats::FontColour& c : font->source_palette)
    style.colours.push_back({an_faded(c.red, f), an_faded(c.green, f), an_faded(c.blue, f)});

  // The reference screen is centred on the surface horizontally, its top on the surface's top.
  const ui::Vec2 centre{surface.center().x + static_cast<float>(an_whole(spec.x)),
                        surface.min.y + static_cast<float>(kAnnouncementScreenHeight / 2) +
                            static_cast<float>(an_whole(spec.y))};
  const ui::Painter& region = ui.painter();
  // The clip is the overlap of three areas, so text placed partly off the surface is cut at its
  // edge.
  const ui::Painter painter{region.clip.intersect(surface).intersect(ui.clip_rect()), region.context,
                            region.layer};
  auto crop = render_original_font_text(*font, painter, spec.selector, base::text_bytes(spec.text), centre,
                                        1.0F, style);
  // Returning here keeps a failed announcement out of the accessibility tree.
  if (!crop) return crop;

  // The announcement is a label of the tree; it takes no input.
  const ui::WidgetId id = ui::widget_id_with_key_index(ui.id(), spec.widget_key, spec.id_number);
  (void)ui::ui_interact(ui, *crop, id, ui::kSenseNone);
  std::string plain = an_ascii(spec.text) ? spec.text : spec.fallback_accessible_text;
  ui::ControlInfo info;
  info.kind = ui::kKindLabel;
  std::optional<std::string> description;
  // With a label of its own, the node is named by that label and the shown text becomes its
  // description; otherwise the shown text is the name.
  if (spec.accessible_label) {
    info.label = std::move(spec.accessible_label);
    description = std::move(plain);
  } else {
    info.label = std::move(plain);
  }
  ui::describe_widget_node(ui.context(), id, *crop, std::move(info));
  if (description) {
    ui::update_widget_node(ui.context(), id, [&](ui::AccessNode& node) { node.description = *description; });
  }
  return crop;
}

void clear_announcement_diagnostic(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  // An empty string marks the slot as free; the two functions below treat it like a missing entry.
  guard.memory().put(an_diagnostic_id(), std::string());
}

void note_announcement_diagnostic(const ui::UiContext& context, std::string_view text) {
  const ui::WidgetMemoryGuard guard(context);
  const std::optional<std::string> stored = guard.memory().get<std::string>(an_diagnostic_id());
  // The first text wins, so later ones in the same span are dropped until the slot is cleared.
  if (stored && !stored->empty()) return;
  std::size_t end = 0;
  // Steps over whole characters, so the cut at the limit cannot split a multi-byte one.
  for (std::size_t characters = 0; end < text.size() && characters < kAnnouncementDiagnosticChars;
       ++characters)
    (void)base::next_utf8(text, end);
  guard.memory().put(an_diagnostic_id(), std::string(text.substr(0, end)));
}

std::optional<std::string> announcement_diagnostic(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  std::optional<std::string> stored = guard.memory().get<std::string>(an_diagnostic_id());
  // Reading leaves the text in place, so repeated calls give the same answer until it is cleared.
  if (!stored || stored->empty()) return std::nullopt;
  return stored;
}

}  // namespace zk::match_ui
