// The classic tumbet labels: the detail mode, the label texts, the palette glyph path with its badge
// and the ordinary-font fallback with its ink swatches, and the label's accessibility node.
#include "zk/match_ui/classic_labels.h"

#include <fmt/format.h>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <expected>
#include <memory>
#include <utility>

#include "zk/base/windows_1252.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_ui {

namespace {

// Places a name and health label above an actor, either in the team's palette font or, when that
// cannot be used, in the ui's ordinary font. cl_plan gathers what both ways need, and
// classic_label_extent and draw_classic_label start from it and share the layout helpers, so
// measuring and drawing follow the same geometry. The detail mode lives in the context's widget
// memory and is read again for each plan. Drawing ends with an accessibility node that carries the
// full text and a note on which font was used.
constexpr std::uint8_t kLabelModes = 3;
// A font's glyph table holds at most this many glyphs.
constexpr std::size_t kMaxLabelGlyphs = 256;
// Team numbers start at 1, so team 1 has selector 9, which is kFirstTeamSelector and font slot 0.
// These two constants must change together.
constexpr std::uint8_t kTeamFontSelectorBase = 8;
constexpr std::uint8_t kFirstTeamSelector = 9;
constexpr float kAnchorLift = 4.0F;
constexpr float kBadgeMargin = 2.0F;
constexpr std::uint8_t kBadgeRadius = 2;
constexpr float kSwatchGap = 1.0F;
constexpr float kSwatchHeight = 3.0F;
constexpr float kSwatchStripMinimum = 32.0F;
constexpr float kSwatchStripMaximum = 96.0F;
constexpr float kHostFontSize = 14.0F;
constexpr std::string_view kComputerSuffix = " (CPU)";
constexpr ui::Color32 kWhiteBadge = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kBlackBadge = ui::Color32::rgba(0, 0, 0, 255);

ui::Rect cl_union(const ui::Rect& a, const ui::Rect& b) {
  return ui::Rect{{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
                  {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

ui::Rect cl_grow(const ui::Rect& rect, float by) {
  return ui::Rect{{rect.min.x - by, rect.min.y - by}, {rect.max.x + by, rect.max.y + by}};
}

void cl_badge(const ui::Painter& painter, const ui::Rect& around, ui::Color32 team) {
  ui::RectShape badge;
  // The margin is added outside the label's bounds, and classic_label_extent grows its result by
  // the same amount to cover the badge.
  badge.rect = cl_grow(around, kBadgeMargin);
  badge.corner_radius = {kBadgeRadius, kBadgeRadius, kBadgeRadius, kBadgeRadius};
  badge.fill = label_contrast_colour(team);
  (void)ui::painter_add(painter, ui::Shape{badge});
}

double cl_linear(std::uint8_t channel) {
  // Undoes the sRGB curve, giving linear light from 0 to 1. The luminance weights in
  // label_contrast_colour apply to linear values, not to stored channel bytes.
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The palette glyph path laid out: the two lines of the label in the team font, their centres and
// the bounds they take.
struct ClPaletteLayout {
  GlyphRun name_run;
  GlyphRun health_run;
  ui::Vec2 name_centre{};
  ui::Vec2 health_centre{};
  ui::Rect bounds{};
};

// Lays the two lines out without painting them; the status sentence that sends the label to the
// ordinary font when they cannot be drawn.
std::expected<ClPaletteLayout, std::string> cl_palette_layout(
    const ui::Ui& ui, const LabelTeamFont& team_font, std::uint8_t selector,
    std::span<const std::uint8_t> name, std::uint8_t mode, const std::string& health, ui::Vec2 anchor) {
  const formats::FontStyle& font = *team_font.font;
  // These are the selectors accepted for a label: 9 to 16 and 24 to 27. Any other sends the label
  // to the ordinary font before its glyphs are touched.
  const bool selector_known =
      (selector >= kFirstTeamSelector && selector <= 16) || (selector >= 24 && selector <= 27);
  if (!selector_known) return std::unexpected(std::string("Unproved original font selector."));
  // Health only has no name line, so that mode always falls back to the ordinary font.
  const std::span<const std::uint8_t> name_text =
      mode == kLabelNameAndHealth ? name : std::span<const std::uint8_t>{};
  auto name_run = layout_font_label(font, ui.context(), name_text);
  if (!name_run) return std::unexpected(name_run.error().message());
  const std::span<const std::uint8_t> health_bytes{reinterpret_cast<const std::uint8_t*>(health.data()),
                                                   health.size()};
  auto health_run = layout_font_label(font, ui.context(), health_bytes);
  if (!health_run) return std::unexpected(health_run.error().message());
  const std::size_t colours = font.source_palette.size();
  // Each glyph is checked once, however often the two lines repeat it.
  std::bitset<kMaxLabelGlyphs> checked;
  for (const GlyphRun* run : {&*name_run, &*health_run}) {
    for (const GlyphPlacement& placement : run->placements) {
      // Glyph numbers beyond the bitset are still checked, but each time they occur.
      if (placement.glyph < kMaxLabelGlyphs) {
        if (checked.test(placement.glyph)) continue;
        checked.set(placement.glyph);
      }
      for (const std::uint8_t pixel : font.glyphs[placement.glyph].pixels) {
        // Pixel 0 carries no ink and pixel n uses palette entry n - 1. With three colours, 3 is
        // the highest valid pixel, and 4 fails here before anything has been painted.
        if (pixel != 0 && static_cast<std::size_t>(pixel - 1) >= colours)
          return std::unexpected(std::string("Font glyph index has no registered source colour."));
      }
    }
  }
  const std::int32_t height = font.font_height;
  if (height < 1 || height > kFontTextureBound) return std::unexpected(std::string(kLabelHeightUnsupported));
  const float h = static_cast<float>(height);
  ClPaletteLayout layout;
  // The two lines sit one font height apart with the lower one resting on the anchor. With height
  // 10 and an anchor at y 100, the name is centred at 85 and the health at 95.
  layout.name_centre = {anchor.x, anchor.y - 1.5F * h};
  layout.health_centre = {anchor.x, anchor.y - 0.5F * h};
  // Must come before the moves below, which take the placements out of the two runs.
  layout.bounds = cl_union(glyph_run_bounds(*name_run, layout.name_centre),
                           glyph_run_bounds(*health_run, layout.health_centre));
  layout.name_run = *std::move(name_run);
  layout.health_run = *std::move(health_run);
  return layout;
}

// The palette glyph path: the two lines of the label in the team font. Gives the label rectangle,
// or the status sentence that sends the label to the ordinary font.
std::expected<ui::Rect, std::string> cl_palette_label(const ui::Ui& ui, const ui::Painter& world,
                                                      const LabelTeamFont& team_font, std::uint8_t selector,
                                                      std::span<const std::uint8_t> name, std::uint8_t mode,
                                                      const std::string& health,
                                                      std::optional<ui::Color32> team_colour,
                                                      ui::Vec2 anchor) {
  // A layout failure returns before the first shape is added, so the caller can draw the
  // ordinary-font label on an untouched spot.
  auto layout = cl_palette_layout(ui, team_font, selector, name, mode, health, anchor);
  if (!layout) return std::unexpected(std::move(layout).error());
  const formats::FontStyle& font = *team_font.font;
  // The badge is added before the glyphs so that it lies beneath them.
  if (team_colour) cl_badge(world, layout->bounds, *team_colour);
  auto painted_name = paint_prepared_glyphs(font, world, selector, std::move(layout->name_run),
                                            layout->name_centre, 1.0F, font.source_palette);
  if (!painted_name) return std::unexpected(painted_name.error().message());
  auto painted_health = paint_prepared_glyphs(font, world, selector, std::move(layout->health_run),
                                              layout->health_centre, 1.0F, font.source_palette);
  if (!painted_health) return std::unexpected(painted_health.error().message());
  return layout->bounds;
}

// The ordinary-font label laid out on one line, centred on the anchor with its bottom on it, in the
// team colour or the Ui's text colour.
struct ClHostLayout {
  std::shared_ptr<const ui::Galley> galley;
  ui::Rect rect{};
  ui::Color32 colour{};
};

ClHostLayout cl_host_layout(const ui::Ui& ui, std::string text, std::optional<ui::Color32> team_colour,
                            ui::Vec2 anchor) {
  const ui::Style& style = ui.style();
  ui::FontId font{ui::FontFamily{}, kHostFontSize};
  // The style's override font comes first, then its "body" style, then the default family at
  // kHostFontSize.
  if (style.override_font) {
    font = *style.override_font;
  } else if (const auto body = style.text_styles.find("body"); body != style.text_styles.end()) {
    font = body->second;
  }
  ClHostLayout layout;
  layout.colour = team_colour.value_or(style.override_text_color.value_or(style.block.text_color));
  layout.galley = ui::context_text_layout(ui.context())->layout_no_wrap(std::move(text), font, layout.colour);
  const ui::Vec2 size{layout.galley->rect.width(), layout.galley->rect.height()};
  // Centres the text across the anchor and rests its bottom on it: a 60 by 14 text at anchor (100,
  // 50) starts at (70, 36).
  layout.rect = ui::Rect::from_min_size({anchor.x - size.x / 2.0F, anchor.y - size.y}, size);
  return layout;
}

// The ordinary-font label, on the badge when the team has a colour.
ui::Rect cl_host_label(const ui::Ui& ui, const ui::Painter& world, std::string text,
                       std::optional<ui::Color32> team_colour, ui::Vec2 anchor) {
  ClHostLayout layout = cl_host_layout(ui, std::move(text), team_colour, anchor);
  // As on the palette path, the badge goes in first so that the text is drawn over it.
  if (team_colour) cl_badge(world, layout.rect, *team_colour);
  (void)ui::painter_galley(world, layout.rect.min, std::move(layout.galley), layout.colour);
  return layout.rect;
}

// The strip of ink swatches under an ordinary-font label.
ui::Rect cl_swatch_strip(const ui::Rect& label) {
  // The strip starts at the label's left edge but is held between 32 and 96 wide. A label 20 wide
  // gets a strip of 32 that reaches past its right edge, and one 200 wide gets 96.
  const float strip = std::clamp(label.width(), kSwatchStripMinimum, kSwatchStripMaximum);
  const float top = label.max.y + kSwatchGap;
  return ui::Rect{{label.min.x, top}, {label.min.x + strip, top + kSwatchHeight}};
}

// A strip of one swatch per ink colour under the ordinary-font label.
void cl_ink_swatches(const ui::Painter& world, const ui::Rect& label,
                     std::span<const formats::FontColourUse> ink) {
  const ui::Rect strip = cl_swatch_strip(label);
  // Needs at least one ink colour, or this divides by zero; the caller draws swatches only for two
  // or more. A strip 60 wide with three colours gives swatches of 20.
  const float width = strip.width() / static_cast<float>(ink.size());
  for (std::size_t i = 0; i < ink.size(); ++i) {
    const float left = strip.min.x + width * static_cast<float>(i);
    const formats::FontColour c = ink[i].colour;
    (void)ui::painter_rect_filled(world, ui::Rect{{left, strip.min.y}, {left + width, strip.max.y}},
                                  ui::Color32::rgba(c.red, c.green, c.blue, 255));
  }
}

std::string cl_palette_list(std::span<const formats::FontColourUse> ink) {
  if (ink.empty()) return "no observed nonzero ink";
  std::string list;
  for (const formats::FontColourUse& use : ink) {
    if (!list.empty()) list += ", ";
    // Each colour reads like "#FF0000: 12 ink pixels", with a comma between entries.
    list += fmt::format("#{:02X}{:02X}{:02X}: {} ink pixels", use.colour.red, use.colour.green,
                        use.colour.blue, use.pixels);
  }
  return list;
}

// What a label shows and where, worked out before anything is painted; none when no label is drawn
// (the mode hides labels, or the actor has no team, record, health or detail record).
struct ClPlan {
  std::uint8_t mode = kLabelNameAndHealth;
  std::uint8_t selector = 0;
  std::size_t font_slot = 0;
  // Points into the caller's resources, so a plan must not outlive them. The pointer is set in
  // every plan cl_plan returns, but the optional behind it may be empty.
  const std::optional<LabelTeamFont>* team_font = nullptr;
  TumbetLabelDetail detail;
  std::optional<ui::Color32> team_colour;
  ui::Vec2 anchor{};
  std::optional<std::vector<std::uint8_t>> raw;
};

std::optional<ClPlan> cl_plan(const ui::Ui& ui, const ClassicLabelResources& resources,
                              const LabelActor& actor, const ui::Rect& actor_rect) {
  ClPlan plan;
  plan.mode = label_detail_mode(ui.context());
  if (plan.mode >= kLabelHidden) return std::nullopt;
  // Must stay ahead of the lookups below: the team number serves as an index into both the fonts
  // and the computer flags.
  if (actor.team < 1 || actor.team > kLabelTeams || !actor.health) return std::nullopt;
  const auto record = std::ranges::find(resources.teams, actor.team, &LabelTeamRecord::team_number);
  if (record == resources.teams.end()) return std::nullopt;
  plan.selector = static_cast<std::uint8_t>(actor.team + kTeamFontSelectorBase);
  // Team 3 has selector 11 and so slot 2. The same slot finds the team's failure text in
  // draw_classic_label.
  plan.font_slot = plan.selector - kFirstTeamSelector;
  plan.team_font = &resources.fonts[plan.font_slot];
  const std::optional<LabelTeamFont>& team_font = *plan.team_font;
  std::optional<TumbetLabelDetail> detail =
      tumbet_label_detail(actor.team, plan.selector, *record, actor.member, *actor.health,
                          team_font ? team_font->path : std::nullopt);
  if (!detail) return std::nullopt;
  plan.detail = *std::move(detail);
  // Only a font with exactly one ink colour gives the team a colour, and with it a badge. With two
  // or more, the ordinary-font label gets swatches instead; with none it gets neither.
  if (team_font && team_font->ink.size() == 1) {
    const formats::FontColour c = team_font->ink.front().colour;
    plan.team_colour = ui::Color32::rgba(c.red, c.green, c.blue, 255);
  }
  // The anchor is the label's bottom centre, 4 above the top of the actor's rectangle.
  plan.anchor = {actor_rect.center().x, actor_rect.min.y - kAnchorLift};
  // tumbet_label_detail has already rejected a member out of range, so this gives a label for
  // every plan that gets this far.
  plan.raw = raw_member_label(*record, actor.member, resources.computer[actor.team - 1u]);
  return plan;
}

// The ordinary-font label's text in the plan's mode.
std::string cl_host_text(const ClPlan& plan) {
  return plan.mode == kLabelNameAndHealth
             ? fmt::format("{} \u00B7 Health: {}", plan.detail.display_text, plan.detail.health_text)
             : fmt::format("Health: {}", plan.detail.health_text);
}

}  // namespace

std::uint8_t label_detail_mode(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  // A context that has stored no mode shows both name and health.
  return ui::widget_state_get_byte(guard.memory(), ui::widget_id_from_key(kLabelDetailKey))
      .value_or(kLabelNameAndHealth);
}

void cycle_label_detail_mode(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  const ui::WidgetId key = ui::widget_id_from_key(kLabelDetailKey);
  const std::optional<std::uint8_t> stored = ui::widget_state_get_byte(guard.memory(), key);
  const std::uint8_t next =
      stored ? static_cast<std::uint8_t>((*stored + 1) % kLabelModes) : kLabelHealthOnly;
  ui::widget_state_put_byte(guard.memory(), key, next);
}

std::optional<TumbetLabelDetail> tumbet_label_detail(std::uint8_t team, std::uint8_t selector,
                                                     const LabelTeamRecord& record, std::uint8_t member,
                                                     std::int32_t health,
                                                     std::optional<std::string> font_path) {
  // The record must belong to the team asked for, and the selector must be the one derived from
  // that team; a mismatch gives no detail instead of a label with mixed names.
  if (team < 1 || team > kLabelTeams || record.team_number != team) return std::nullopt;
  if (selector != team + kTeamFontSelectorBase || member < 1 || member > kLabelMembers) return std::nullopt;
  const std::string team_name = base::escape_legacy_text(record.name);
  const std::string member_name = base::escape_legacy_text(record.members[member - 1u]);
  TumbetLabelDetail detail;
  // Member 3, "Ann", of team 1, "Reds", shows as "Ann · Reds (T1 W3)". With health 80 the
  // accessibility text is "Team 1: Reds; tumbet 3: Ann; health 80".
  detail.display_text = fmt::format("{} \u00B7 {} (T{} W{})", member_name, team_name, team, member);
  detail.health_text = fmt::format("{}", health);
  detail.accessibility_text =
      fmt::format("Team {}: {}; tumbet {}: {}; health {}", team, team_name, member, member_name, health);
  detail.font_path = std::move(font_path);
  detail.selector = selector;
  return detail;
}

std::optional<std::vector<std::uint8_t>> raw_member_label(const LabelTeamRecord& record, std::uint8_t member,
                                                          bool computer) {
  if (member < 1 || member > kLabelMembers) return std::nullopt;
  // A copy, so the suffix does not change the record. The bytes stay unescaped because the palette
  // font looks its glyphs up by byte, unlike the escaped names in tumbet_label_detail.
  std::vector<std::uint8_t> label = record.members[member - 1u];
  if (computer) label.insert(label.end(), kComputerSuffix.begin(), kComputerSuffix.end());
  return label;
}

ui::Rect glyph_run_bounds(const GlyphRun& run, ui::Vec2 centre) {
  // Placements are relative to this top left corner, which lies half the advance and half the
  // height from the centre.
  const ui::Vec2 origin{centre.x - static_cast<float>(run.advance) / 2.0F,
                        centre.y - static_cast<float>(run.height) / 2.0F};
  // Starts from the advance box, so a run without glyphs still has bounds. A negative advance or
  // height counts as zero size.
  ui::Rect bounds = ui::Rect::from_min_size(
      origin, {static_cast<float>(std::max(run.advance, 0)), static_cast<float>(std::max(run.height, 0))});
  for (const GlyphPlacement& placement : run.placements) {
    // A glyph may reach outside the advance box. With advance 40 centred at x 100 the box ends at
    // 120, and a glyph at x 38 that is 5 wide moves the right edge to 123.
    bounds = cl_union(
        bounds,
        ui::Rect::from_min_size(
            {origin.x + static_cast<float>(placement.x), origin.y + static_cast<float>(placement.top)},
            {static_cast<float>(placement.width), static_cast<float>(placement.height)}));
  }
  return bounds;
}

ui::Color32 label_contrast_colour(ui::Color32 team) {
  const double luminance =
      0.2126 * cl_linear(team.r()) + 0.7152 * cl_linear(team.g()) + 0.0722 * cl_linear(team.b());
  // Compares the contrast of white and of black against the team colour and takes the higher; a
  // tie gives black. Pure blue has luminance 0.0722, so white scores about 8.6 against 2.4 and
  // wins. Pure red has 0.2126, so black wins with about 5.3 against 4.0.
  return 1.05 / (luminance + 0.05) > (luminance + 0.05) / 0.05 ? kWhiteBadge : kBlackBadge;
}

std::optional<ui::Rect> classic_label_extent(const ui::Ui& ui, const ClassicLabelResources& resources,
                                             const LabelActor& actor, const ui::Rect& actor_rect) {
  const std::optional<ClPlan> plan = cl_plan(ui, resources, actor, actor_rect);
  if (!plan) return std::nullopt;
  const std::optional<LabelTeamFont>& team_font = *plan->team_font;
  const auto badged = [&](const ui::Rect& label) {
    return plan->team_colour ? cl_grow(label, kBadgeMargin) : label;
  };
  // This test and the swatch test below must stay the same as those in draw_classic_label, or the
  // extent would describe a different label from the one drawn.
  if (team_font && team_font->font != nullptr && plan->raw) {
    auto layout = cl_palette_layout(ui, *team_font, plan->selector, *plan->raw, plan->mode,
                                    plan->detail.health_text, plan->anchor);
    if (layout) return badged(layout->bounds);
  }
  const ui::Rect label = cl_host_layout(ui, cl_host_text(*plan), plan->team_colour, plan->anchor).rect;
  ui::Rect extent = badged(label);
  // Two or more inks mean no team colour, so there is no badge here and the strip is the only
  // addition to the label's rectangle.
  if (team_font && team_font->ink.size() >= 2) extent = cl_union(extent, cl_swatch_strip(label));
  return extent;
}

void draw_classic_label(ui::Ui& ui, const ui::Painter& world, const ClassicLabelResources& resources,
                        const LabelActor& actor, std::size_t label_index, const ui::Rect& actor_rect) {
  const std::optional<ClPlan> plan = cl_plan(ui, resources, actor, actor_rect);
  if (!plan) return;
  const std::optional<LabelTeamFont>& team_font = *plan->team_font;
  const TumbetLabelDetail* detail = &plan->detail;
  const std::optional<ui::Color32>& team_colour = plan->team_colour;
  const std::size_t font_slot = plan->font_slot;

  std::string status;
  std::optional<ui::Rect> label;
  if (team_font && team_font->font != nullptr && plan->raw) {
    auto painted = cl_palette_label(ui, world, *team_font, plan->selector, *plan->raw, plan->mode,
                                    detail->health_text, team_colour, plan->anchor);
    if (painted) {
      status = std::string(kLabelPrepared);
      label = *painted;
    } else {
      // The reason for the failure is kept for the node's description, while label stays empty and
      // leads to the ordinary font below.
      status = std::move(painted).error();
    }
  } else {
    status = std::string(kLabelSourceUnavailable);
  }
  // Reached both when there is no usable palette font and when the palette path failed, so the
  // node below has a rectangle either way.
  if (!label) {
    label = cl_host_label(ui, world, cl_host_text(*plan), team_colour, plan->anchor);
    if (team_font && team_font->ink.size() >= 2) cl_ink_swatches(world, *label, team_font->ink);
  }

  std::string first;
  if (team_font) {
    // The description opens with the font and its inks, or with the failure recorded for the slot
    // when no font was loaded, and then gives the status of the palette path.
    first = fmt::format("Original font {} palette: {}", detail->font_path.value_or("unknown"),
                        cl_palette_list(team_font->ink));
  } else {
    first = resources.font_failures[font_slot].value_or(std::string(kLabelPaletteUnavailable));
  }
  std::string diagnostic = fmt::format("{}; {}", first, status);

  // label_index must differ between labels under the same ui, or two actors would share one node.
  const ui::WidgetId id = ui::widget_id_with_key_index(ui.id(), kTumbetLabelKey, label_index);
  const ui::Response response = ui::ui_interact(ui, *label, id, ui::kSenseNone);
  ui::ControlInfo info;
  // The name holds the team, member and health in every visible mode, even when only the health is
  // drawn.
  info.label = detail->accessibility_text;
  info.kind = ui::kKindLabel;
  ui::describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
  ui::update_widget_node(ui.context(), response.id,
                         [&](ui::AccessNode& node) { node.description = std::move(diagnostic); });
}

}  // namespace zk::match_ui
