// The match HUD: the clock box and its digits, the team health rows and the wind indicator, each
// painted as runs of equal colour one unit high, and their accessibility nodes.
#include "zk/match_health_bar/match_hud.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zk/base/sha256.h"
#include "zk/formats/palette_font.h"
#include "zk/match_ui/announcements.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/match_ui/palette_text.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_health_bar {

namespace {

// The earlier game's screen the layout is given in.
constexpr float kFrameWidthHalf = 320.0F;
constexpr float kFrameHeight = 480.0F;
// The wind panel is 151 units wide and starts 160 units in from the HUD's right edge, so 9 units
// stay free beside it.
constexpr float kWindRightInset = 160.0F;

// The clock box.
constexpr float kClockBoxX = 10.0F;
constexpr std::int32_t kClockBoxWidth = 56;
constexpr std::int32_t kClockBoxHeight = 42;
// The middle of the clock box: 10 + 56 / 2. Both clocks centre their digits here.
constexpr float kClockCentreX = 38.0F;
constexpr float kTurnDigitsY = 22.0F;
constexpr float kTurnDigitsAboveRoundY = 16.0F;
constexpr float kRoundDigitsY = 31.0F;
constexpr float kRoundRectTop = 26.0F;
constexpr float kRoundRectBottom = 36.0F;
constexpr std::int32_t kClockCacheWidth = 64;
constexpr std::uint8_t kTurnMeasureSelector = 25;
constexpr std::uint8_t kRoundMeasureSelector = 15;
// Both values are milliseconds of remaining turn time: the last 5,000 are cut into slices of 250,
// and the odd slices take the other font of the pair.
constexpr std::int32_t kBlinkWindow = 5000;
constexpr std::int32_t kBlinkPeriod = 250;

// The team rows.
constexpr float kRowUnit = 28.0F;
// Row positions are worked out on a larger grid and scaled by this factor. One row step of 28 grid
// units becomes 17.5 frame units, and the name's left edge at 360 becomes 225.
constexpr float kRowScale = 0.625F;
constexpr float kNameLeft = 360.0F;
constexpr float kBarLeft = 526.0F;
// Scaled, this is 478.75, just above the frame's bottom at 480. A row is therefore visible in full
// only with a negative y: y = -1 puts its top at 461.25.
constexpr float kRowTop = 766.0F;
constexpr float kNameWidth = 100.0F;
constexpr float kNameHeight = 15.625F;
constexpr float kBarReach = 102.5F;
constexpr std::int32_t kBarHeight = 17;
constexpr std::int32_t kNameCacheWidth = 256;
constexpr std::int32_t kNameCacheHeight = 15;
constexpr float kNameInset = 1.25F;
constexpr float kNameFontSize = 14.375F;
constexpr float kNameShrinkLimit = 0.95F;
constexpr int kNameLayouts = 8;

// The wind indicator.
constexpr std::int32_t kWindWidth = 151;
constexpr std::int32_t kWindHeight = 17;
constexpr std::int32_t kWindCentre = 75;
constexpr std::int32_t kWindStripeTop = 2;
constexpr std::int32_t kWindStripeHeight = 13;
// The last stripe row, 2 + 13 - 1. It has to follow the stripe top and height when either changes,
// since the black corner pixel of the bar's end is placed by it.
constexpr std::int32_t kWindStripeBottom = 14;
constexpr std::int32_t kWindTop = 232;
constexpr std::int32_t kFixedOne = 65536;

constexpr std::uint8_t kGrey = 157;
// Indexed by team number minus one, or by team font selector minus 9. Callers check the range
// first, as there is no entry for selector 15.
constexpr std::array<std::array<std::uint8_t, 3>, 6> kTeamColours = {{
    {255, 128, 128},
    {128, 128, 255},
    {128, 255, 128},
    {255, 255, 128},
    {255, 128, 255},
    {128, 255, 255},
}};

// Sums in 32 bits as the earlier game did, wrapping instead of overflowing.
[[nodiscard]] constexpr std::int32_t hud_wrap_add(std::int32_t a, std::int32_t b) noexcept {
  // Signed overflow is undefined in C++, so the sum is taken unsigned and converted back.
  // 2,147,483,647 + 999 gives -2,147,482,650.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr std::int32_t hud_wrap_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Rectangles one unit high gathered into one mesh of solid quads, so a piece of pixel art costs one
// paint-list entry.
class RunMesh {
 public:
  void add(const ui::Rect& rect, ui::Color32 colour) {
    ui::mesh_add_rect_with_uv(mesh_, rect, ui::Rect{}, colour);
  }
  // Paints the runs of one row of values, value 0 skipped.
  void add_row(float left, float top, std::span<const std::uint8_t> row,
               std::span<const ui::Color32> colours) {
    // Each run is the half-open range from start to end of equal values. The row 0, 2, 2, 1 adds
    // two rectangles, columns 1 to 3 and 3 to 4. Every non-zero value in the row must have an
    // entry in the colours.
    std::size_t start = 0;
    while (start < row.size()) {
      std::size_t end = start + 1;
      while (end < row.size() && row[end] == row[start]) ++end;
      if (row[start] != 0) {
        add(ui::Rect{{left + static_cast<float>(start), top}, {left + static_cast<float>(end), top + 1.0F}},
            colours[row[start]]);
      }
      start = end;
    }
  }
  void paint(const ui::Painter& painter) {
    // An empty mesh adds no shape, so a row or bar without runs costs no paint-list entry.
    if (mesh_.vertices.empty()) return;
    ui::Shape shape;
    shape.value = ui::MeshShape{std::make_shared<const ui::Mesh>(std::move(mesh_))};
    static_cast<void>(ui::painter_add(painter, std::move(shape)));
    // The mesh was moved into the shape, so a fresh one replaces it and the same object can be
    // filled and painted again. The wind indicator relies on this to paint its panel below the
    // stripes and its end pixels above them.
    mesh_ = ui::Mesh{};
  }

 private:
  ui::Mesh mesh_{};
};

// Where the frame's units land in the HUD rectangle.
struct Anchors {
  ui::Rect hud;
  [[nodiscard]] float left(float x) const { return hud.min.x + x; }
  // The frame keeps its size and is not stretched: in a HUD from 0 to 1,000 its middle falls on
  // 500, so x = 225 lands at 405.
  [[nodiscard]] float centre(float x) const { return (hud.min.x + hud.max.x) / 2.0F - kFrameWidthHalf + x; }
  [[nodiscard]] float right(float x) const { return hud.max.x - kWindRightInset + x; }
  [[nodiscard]] float bottom(float y) const { return hud.max.y - kFrameHeight + y; }
};

// The comparisons are strict, so rectangles that merely touch along an edge do not overlap.
[[nodiscard]] bool hud_overlaps(const ui::Rect& a, const ui::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The element's rectangle clipped to the HUD, or the whole HUD when they do not meet.
[[nodiscard]] ui::Rect hud_node_rect(const ui::Rect& element, const ui::Rect& hud) {
  // An element slid out of view still needs a rectangle for its node. At slide 0 the clock box
  // starts 9 units below the HUD, so its node takes the whole HUD.
  return hud_overlaps(element, hud) ? element.intersect(hud) : hud;
}

// A palette font by selector: 9 to 15 the team fonts, 1 to 8 and 16 to 27 the HUD's artwork.
using FoundFont = match_ui::FoundPaletteFont;
[[nodiscard]] FoundFont hud_font(std::uint8_t selector, const HudTeamFonts& team,
                                 const match_ui_resources::MatchUiResources& resources) {
  return match_ui::find_palette_font(&resources, team.fonts, team.failures, selector);
}

// The colours keep the order of the source palette, so the glyphs' colour numbers still point at
// the right entries after fading.
[[nodiscard]] std::vector<formats::FontColour> hud_faded_palette(const formats::FontStyle& font,
                                                                 const HudColourTransform& transform) {
  std::vector<formats::FontColour> colours;
  colours.reserve(font.source_palette.size());
  for (const formats::FontColour& c : font.source_palette) {
    const ui::Color32 faded = transform.apply(c.red, c.green, c.blue);
    colours.push_back(formats::FontColour{faded.r(), faded.g(), faded.b()});
  }
  return colours;
}

[[nodiscard]] bool hud_operand_true(std::size_t index, const ClockOperand& operand) noexcept {
  constexpr std::size_t kNonZeroOperand = 3;
  // Just the low half is tested. The engine's roster view packs the active selection with the team
  // there and the member above, so a selection of team 0, member 3 counts as false although the
  // whole value is not 0.
  if (index == kNonZeroOperand) return static_cast<std::uint32_t>(operand.value) != 0;
  return operand.value == 0;
}

// The clock condition: false when an available operand is false, true when all six are available
// and true, none otherwise.
[[nodiscard]] std::optional<bool> hud_clock_condition(const MatchObserverStatus& status) noexcept {
  bool all_available = true;
  for (std::size_t i = 0; i < status.operands.size(); ++i) {
    const ClockOperand& operand = status.operands[i];
    if (!operand.available) {
      // A missing operand does not end the loop, because a later one may still settle the answer.
      // With the first missing and the fifth available with value 1, the result is false, not
      // unknown.
      all_available = false;
      continue;
    }
    if (!hud_operand_true(i, operand)) return false;
  }
  if (all_available) return true;
  return std::nullopt;
}

// Team 0 stands for no team, so a set flag alone is not enough. Both clock selectors ask this
// before anything else.
[[nodiscard]] bool hud_owner_accepted(const MatchObserverStatus& status) noexcept {
  return status.owner_flag == 1 && status.owning_team != 0;
}

// The texts a clock's failures read, in the order they are checked.
struct ClockTexts {
  std::string_view no_owner;
  std::string_view operand;
  std::string_view selected_font;
  std::string_view measuring_font;
};
constexpr ClockTexts kTurnTexts{kTurnNoOwner, kTurnOperandUnavailable, kTurnFontUnavailable,
                                kTurnMeasureUnavailable};
constexpr ClockTexts kRoundTexts{kRoundNoOwner, kRoundOperandUnavailable, kRoundFontUnavailable,
                                 kRoundMeasureUnavailable};

// Draws a clock's digits in its selected font inside a text-cache box as high as the measuring
// font's line; the failure text when they cannot be drawn.
[[nodiscard]] std::optional<std::string> hud_clock_digits(
    const ui::Painter& painter, const ClockFont& choice, std::uint8_t measure_selector,
    const std::string& text, ui::Vec2 centre, const ClockTexts& texts, bool round_font_failure_fixed,
    const HudColourTransform& transform, const HudTeamFonts& team,
    const match_ui_resources::MatchUiResources& resources) {
  // The checks run from the choice of font to the drawing, and the first failure is returned. The
  // caller puts it in the clock's accessibility node, so a clock that cannot be drawn still
  // reports its time.
  if (choice.failure) return std::string(*choice.failure);
  const FoundFont selected = hud_font(choice.selector, team, resources);
  if (selected.font == nullptr) {
    // The round clock names its missing font with its own sentence only.
    if (!round_font_failure_fixed && selected.failure) return std::string(*selected.failure);
    return std::string(texts.selected_font);
  }
  const FoundFont measuring = hud_font(measure_selector, team, resources);
  if (measuring.font == nullptr) {
    if (!round_font_failure_fixed && measuring.failure) return std::string(*measuring.failure);
    return std::string(texts.measuring_font);
  }
  // One mapped space is enough to learn the measuring font's line height. Because the box height
  // comes from this font and not from the selected one, it stays the same when the turn clock
  // switches between selectors 24 to 27.
  constexpr std::array<std::uint8_t, 1> kSpace = {' '};
  auto run = match_ui::map_font_glyphs(*measuring.font, kSpace);
  if (!run) return run.error().message();
  match_ui::TextCacheStyle style;
  style.cache_width = kClockCacheWidth;
  style.cache_height = run->height + 1;
  style.colours = hud_faded_palette(*selected.font, transform);
  // The renderer takes bytes, not characters. The view points into the caller's string, which
  // outlives the call.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto drawn = match_ui::render_original_font_text(*selected.font, painter, choice.selector,
                                                   std::span(bytes, text.size()), centre, 1.0F, style);
  if (!drawn) return drawn.error().message();
  return std::nullopt;
}

// A label node: the label, then the value and a longer note, then the label applied once more as
// the node's name.
void hud_describe(ui::Ui& ui, ui::WidgetId id, const ui::Rect& rect, std::string label,
                  std::optional<std::string> value, std::optional<std::string> note) {
  // The element senses no input; the call registers its rectangle and id before the node is
  // described.
  static_cast<void>(ui::ui_interact(ui, rect, id, ui::kSenseNone));
  ui::ControlInfo info;
  info.kind = ui::kKindLabel;
  // This has to be a copy, because the label itself is moved into the node further down.
  info.label = label;
  info.value_text = std::move(value);
  ui::describe_widget_node(ui.context(), id, rect, std::move(info));
  ui::update_widget_node(ui.context(), id, [&](ui::AccessNode& node) {
    // Without a note the description is left as the call above set it.
    if (note) node.description = std::move(*note);
    node.label = std::move(label);
  });
}

void hud_clock_box(RunMesh& runs, const Anchors& at, float top, ui::Color32 team, ui::Color32 black) {
  const float left = at.left(kClockBoxX);
  // Columns are half-open, so the range 1 to 55 covers columns 1 to 54.
  const auto row_rect = [&](std::int32_t row, std::int32_t from, std::int32_t to) {
    return ui::Rect{{left + static_cast<float>(from), top + static_cast<float>(row)},
                    {left + static_cast<float>(to), top + static_cast<float>(row) + 1.0F}};
  };
  const std::int32_t last_row = kClockBoxHeight - 1;
  const std::int32_t last_column = kClockBoxWidth - 1;
  for (std::int32_t r = 0; r < kClockBoxHeight; ++r) {
    // The outline has rounded corners. The first and last rows leave out columns 0 and 55, the
    // rows next to them are two team pixels thick at both ends, and the rest have one at each end
    // with black between. No pixel is covered twice.
    if (r == 0 || r == last_row) {
      runs.add(row_rect(r, 1, last_column), team);
    } else if (r == 1 || r == last_row - 1) {
      runs.add(row_rect(r, 0, 2), team);
      runs.add(row_rect(r, 2, last_column - 1), black);
      runs.add(row_rect(r, last_column - 1, kClockBoxWidth), team);
    } else {
      runs.add(row_rect(r, 0, 1), team);
      runs.add(row_rect(r, 1, last_column), black);
      runs.add(row_rect(r, last_column, kClockBoxWidth), team);
    }
  }
}

void hud_turn_clock(ui::Ui& ui, const ui::Painter& painter, const Anchors& at, float top,
                    const RosterView& roster, const HudColourTransform& transform, const HudTeamFonts& team,
                    const match_ui_resources::MatchUiResources& resources, bool reduce_flashing) {
  const ui::Rect box = ui::Rect::from_min_size(
      {at.left(kClockBoxX), top}, {static_cast<float>(kClockBoxWidth), static_cast<float>(kClockBoxHeight)});
  // A team outside 1 to 6 has no colour and gets no box, but its digits and its node are still
  // made below.
  if (roster.owner_present && roster.owning_team >= 1 && roster.owning_team <= kTeamColours.size()) {
    const auto& c = kTeamColours[roster.owning_team - 1u];
    RunMesh runs;
    hud_clock_box(runs, at, top, transform.apply(c[0], c[1], c[2]), transform.apply(0, 0, 0));
    runs.paint(painter);
  }
  const std::string seconds = turn_clock_text(roster.turn_time);
  // With the round clock shown the turn digits move up from 22 to 16, which makes room for the
  // round digits at 31 in the same box.
  const float digits_y = roster.round_clock_shown ? kTurnDigitsAboveRoundY : kTurnDigitsY;
  ClockFont choice = turn_clock_selector(roster.status, roster.turn_time, reduce_flashing);
  const std::optional<std::string> failure = hud_clock_digits(painter, choice, kTurnMeasureSelector, seconds,
                                                              {at.left(kClockCentreX), top + digits_y},
                                                              kTurnTexts, false, transform, team, resources);
  // The id is built from the region's id and fixed keys, so the node is the same one from frame to
  // frame while its text changes.
  const ui::WidgetId id = ui::widget_id_with_key_pair(ui.id(), kHudKey, kTurnClockKey);
  hud_describe(ui, id, hud_node_rect(box, at.hud),
               fmt::format("Turn time remaining: {} milliseconds", roster.turn_time), seconds, failure);
}

void hud_round_clock(ui::Ui& ui, const ui::Painter& painter, const Anchors& at, float top,
                     const RosterView& roster, const HudColourTransform& transform, const HudTeamFonts& team,
                     const match_ui_resources::MatchUiResources& resources) {
  // The node covers a 10-unit band inside the clock box, rows 26 to 36, so it can be told apart
  // from the turn clock's node around it.
  const ui::Rect rect{{at.left(kClockBoxX), top + kRoundRectTop},
                      {at.left(kClockBoxX + static_cast<float>(kClockBoxWidth)), top + kRoundRectBottom}};
  const std::string text = round_clock_text(roster.round_time);
  const ClockFont choice = round_clock_selector(roster.status, roster.round_time);
  // The argument true makes font failures read with the round clock's own sentences, whatever text
  // the font lookup gave.
  const std::optional<std::string> failure = hud_clock_digits(painter, choice, kRoundMeasureSelector, text,
                                                              {at.left(kClockCentreX), top + kRoundDigitsY},
                                                              kRoundTexts, true, transform, team, resources);
  std::string note;
  if (failure) {
    // Unlike the turn clock, the round clock also hands its failure to the announcement
    // diagnostics.
    match_ui::note_announcement_diagnostic(ui.context(), *failure);
    note = fmt::format("Actual round timer: {}", *failure);
  } else {
    note = std::string(kRoundTimerNote);
  }
  const ui::WidgetId id = ui::widget_id_with_key_pair(ui.id(), kHudKey, kRoundClockKey);
  hud_describe(ui, id, hud_node_rect(rect, at.hud),
               fmt::format("Round time remaining: {} milliseconds", roster.round_time), text,
               std::move(note));
}

// The name in the UI's own font inside the name box, shrunk until it fits.
void hud_fallback_name(const ui::Painter& clip_painter, const ui::Rect& box, const std::string& name,
                       ui::Color32 text, ui::Color32 outline) {
  // The box and its outline are painted before the text is looked at, so an empty name or a
  // missing text layout still leaves a visible name box.
  static_cast<void>(ui::painter_rect_filled(clip_painter, box, ui::Color32::rgba(0, 0, 0, 255)));
  ui::Shape frame;
  frame.value = ui::RectShape{box, {}, ui::kTransparent, ui::Stroke{1.0F, outline}, ui::StrokeKind::Inside};
  static_cast<void>(ui::painter_add(clip_painter, std::move(frame)));
  const ui::Rect inner{{box.min.x + kNameInset, box.min.y + kNameInset},
                       {box.max.x - kNameInset, box.max.y - kNameInset}};
  // The clip is narrowed to the inner box, so no glyph pixel can cover the outline.
  const ui::Painter inner_painter{clip_painter.clip.intersect(inner), clip_painter.context,
                                  clip_painter.layer};
  if (name.empty()) return;
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(clip_painter.context);
  if (!layout) return;
  ui::FontId font;
  font.size = kNameFontSize;
  // Text need not shrink exactly with its font size, so the name is laid out again after each
  // step. A name 195 units wide in the 97.5-unit inner box has a ratio of 0.5 and goes from size
  // 14.375 to 7.1875. After eight layouts without a fit no text is painted.
  for (int attempt = 0; attempt < kNameLayouts; ++attempt) {
    std::shared_ptr<const ui::Galley> galley = layout->layout_no_wrap(name, font, text);
    const float width = galley->rect.width();
    const float height = galley->rect.height();
    // An empty extent counts as fitting, which also avoids dividing by zero.
    const float ratio =
        std::min(width > 0.0F ? inner.width() / width : 1.0F, height > 0.0F ? inner.height() / height : 1.0F);
    if (ratio >= 1.0F) {
      const ui::Vec2 pos{inner.center().x - width / 2.0F, inner.center().y - height / 2.0F};
      static_cast<void>(ui::painter_galley(inner_painter, pos, std::move(galley), text));
      return;
    }
    // A ratio just under 1 would hardly change the size, so each step takes off at least 5
    // percent.
    font.size *= std::min(ratio, kNameShrinkLimit);
  }
}

void hud_team_rows(ui::Ui& ui, const ui::Painter& painter, const Anchors& at, const RosterView& roster,
                   const HudColourTransform& transform, const HudTeamFonts& team,
                   const match_ui_resources::MatchUiResources& resources, ui::Color32 white) {
  // Indexed by the values of the bar image: none, black, grey and fill. The fill starts out white
  // and may be replaced for each row below.
  const std::array<ui::Color32, 4> bar_base = {ui::kTransparent, transform.apply(0, 0, 0),
                                               transform.apply(kGrey, kGrey, kGrey), white};
  const std::size_t count = std::min(roster.team_rows.size(), kHealthRowLimit);
  for (std::size_t n = 0; n < count; ++n) {
    const match_normal::TeamRosterRow& row = roster.team_rows[n];
    // Row positions are 16.16 fixed point: 98,304 means 1.5 rows or columns.
    const float x = static_cast<float>(row.x) / static_cast<float>(kFixedOne);
    const float y = static_cast<float>(row.y) / static_cast<float>(kFixedOne);
    const float name_left = at.centre((x * kRowUnit + kNameLeft) * kRowScale);
    const float top = at.bottom((y * kRowUnit + kRowTop) * kRowScale);
    const float bar_left = at.centre((x * kRowUnit + kBarLeft) * kRowScale);
    const ui::Rect name_box{{name_left, top}, {name_left + kNameWidth, top + kNameHeight}};
    const float leftmost = std::min(name_left, bar_left);
    const float rightmost = std::max(name_box.max.x, bar_left + kBarReach);
    // A row wholly outside the HUD is skipped before any text is rendered, and it gets no node
    // either. The extent used here is the widest the row can have, as the real bar length is not
    // known yet.
    if (name_box.max.y < at.hud.min.y || name_box.min.y > at.hud.max.y || leftmost > at.hud.max.x ||
        rightmost < at.hud.min.x) {
      continue;
    }

    // This colour is used by the fallback name alone; a palette font paints with its own faded
    // palette.
    ui::Color32 text = white;
    // Bit 0 says whether a colour is present. The word 0x00FF8001 has it set and reads red 128,
    // green 255, blue 0.
    if ((row.text_colour & match_normal::kTextColourPresent) != 0) {
      text = transform.apply(static_cast<std::uint8_t>(row.text_colour >> 8),
                             static_cast<std::uint8_t>(row.text_colour >> 16),
                             static_cast<std::uint8_t>(row.text_colour >> 24));
    }
    const std::uint8_t v = row.palette_index;
    // Together the ranges accept 1 to 27. Index 0 or anything above 27 names no font, so the row
    // goes straight to the fallback name.
    const bool palette_selector = (v >= 1 && v <= 8) || (v >= 9 && v <= 15) || (v >= 16 && v <= 27);
    const formats::FontStyle* font = palette_selector ? hud_font(v, team, resources).font : nullptr;
    bool drawn = false;
    if (font != nullptr) {
      match_ui::TextCacheStyle style;
      style.cache_width = kNameCacheWidth;
      style.cache_height = kNameCacheHeight;
      style.background = transform.apply(0, 0, 0);
      style.border = transform.apply(kGrey, kGrey, kGrey);
      style.colours = hud_faded_palette(*font, transform);
      drawn =
          match_ui::render_original_font_text(*font, painter, v, row.raw_name, name_box.center(), 1.0F, style)
              .has_value();
    }
    // The fallback covers both a missing font and a failed rendering. The palette font is given
    // the raw name, this one the readable name.
    if (!drawn) hud_fallback_name(painter, name_box, row.name, text, white);

    std::array<ui::Color32, 4> colours = bar_base;
    // Selectors 9 to 14 match the six team colours, so 10 takes the second entry. Selector 15 and
    // the artwork selectors keep the white fill.
    if (v >= 9 && v <= 14) {
      const auto& c = kTeamColours[v - 9u];
      colours[3] = transform.apply(c[0], c[1], c[2]);
    }
    const std::optional<std::int32_t> length = health_bar_length(row.health_fraction);
    // The node first takes the row's widest extent. It keeps it when the health fraction gives no
    // bar length, in which case no bar is painted.
    ui::Rect node{{leftmost, top}, {rightmost, name_box.max.y}};
    if (length) {
      const std::vector<std::uint8_t> image = health_bar_image(*length);
      // This must equal the row width health_bar_image uses, since the image is cut into rows by
      // it.
      const auto w = static_cast<std::size_t>(*length + 4);
      RunMesh runs;
      for (std::int32_t r = 0; r < kBarHeight; ++r) {
        runs.add_row(bar_left, top + static_cast<float>(r),
                     std::span(image).subspan(static_cast<std::size_t>(r) * w, w), colours);
      }
      runs.paint(painter);
      // With a bar the node ends at what was painted. For length 50 the bar is 54 wide and 17
      // high, so it reaches below the name box, which is 15.625 high.
      node.max = {std::max(name_box.max.x, bar_left + static_cast<float>(w)),
                  std::max(name_box.max.y, top + static_cast<float>(kBarHeight))};
    }
    // The id depends on the team's key and not on its place in the list, so a team keeps its node
    // when the rows change order.
    const ui::WidgetId id =
        ui::IdHasher().id(ui.id()).key(kHudKey).key(kTeamHealthKey).u64(row.team_key).finish();
    // The number is the row's position counted from 1, not the team's own number. Skipped rows are
    // counted too.
    std::string label = fmt::format("Team {}: {}; health {}", n + 1, row.name, row.total_health);
    hud_describe(ui, id, node, std::move(label), std::nullopt, std::nullopt);
  }
}

// The cached texture of one wind direction.
struct WindTexture {
  // The digest and the key record which artwork and which transform the handle's pixels were made
  // from; a cached record is usable as it stands only when both match.
  ui::TextureHandle handle;
  base::Digest digest{};
  std::uint64_t key = 0;
};
// The count of wind textures registered or refilled in the context.
struct WindUploads {
  std::uint64_t count = 0;
};

[[nodiscard]] ui::WidgetId hud_wind_texture_id(std::uint8_t direction) {
  return ui::widget_id_from_key_byte(kWindTextureKey, direction);
}
[[nodiscard]] ui::WidgetId hud_wind_uploads_id() {
  return ui::widget_id_from_key("round67-original-wind-uploads");
}

[[nodiscard]] ui::ColorImage hud_faded_wind(const match_ui_resources::ResourceImage& image,
                                            const HudColourTransform& transform) {
  const preview::DecodedImage& source = image.image;
  // Fading works on a copy of the pixels, so each new fade starts from the original colours and
  // rounding losses do not add up.
  std::vector<std::uint8_t> rgba = source.pixels;
  for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
    const ui::Color32 faded = transform.apply(rgba[p], rgba[p + 1], rgba[p + 2]);
    // Red, green and blue are replaced; the alpha byte keeps its source value although the
    // transform returns an opaque colour.
    rgba[p] = faded.r();
    rgba[p + 1] = faded.g();
    rgba[p + 2] = faded.b();
  }
  return ui::color_image_from_rgba({source.width, source.height}, rgba);
}

// The direction's texture: reused while both the artwork and the transform are the same, refilled
// when only the transform changed, registered anew otherwise.
[[nodiscard]] ui::TextureId hud_wind_texture(const ui::UiContext& context, std::uint8_t direction,
                                             const match_ui_resources::ResourceImage& image,
                                             const HudColourTransform& transform) {
  const ui::WidgetId id = hud_wind_texture_id(direction);
  std::optional<WindTexture> cached;
  {
    // The guard ends with this block, so widget memory is not held while the image is faded and
    // uploaded. A second guard stores the result.
    const ui::WidgetMemoryGuard guard(context);
    cached = guard.memory().get<WindTexture>(id);
  }
  // Only the transform's key is compared, not its function or fade. The caller must change the key
  // whenever either changes, or the old colours stay on screen.
  if (cached && cached->digest == image.source_digest && cached->key == transform.key)
    return cached->handle.id();
  WindTexture record;
  if (cached && cached->digest == image.source_digest) {
    // Refilling keeps the handle, so a running fade changes the pixels of one texture and does not
    // register a new one for every step.
    ui::set_ui_texture(cached->handle, hud_faded_wind(image, transform), ui::TextureOptions{});
    record.handle = cached->handle;
  } else {
    record.handle = ui::load_ui_texture(context, fmt::format("original-wind-{}", direction),
                                        hud_faded_wind(image, transform), ui::TextureOptions{});
  }
  record.digest = image.source_digest;
  record.key = transform.key;
  // The id is read before the record is moved into the memory.
  const ui::TextureId texture = record.handle.id();
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(id, std::move(record));
  WindUploads uploads = guard.memory().get<WindUploads>(hud_wind_uploads_id()).value_or(WindUploads{});
  // Refills and new registrations both count. A reused texture returned earlier and leaves the
  // count alone.
  ++uploads.count;
  guard.memory().put(hud_wind_uploads_id(), uploads);
  return texture;
}

void hud_wind(ui::Ui& ui, const ui::Painter& painter, const Anchors& at, const RosterView& roster,
              const HudColourTransform& transform, const HudWindState& wind,
              const match_ui_resources::MatchUiResources& resources, ui::Color32 white) {
  const ui::Vec2 origin{at.right(0.0F), at.bottom(static_cast<float>(wind_top(transform.slide)))};
  const ui::Color32 black = transform.apply(0, 0, 0);
  // Indexed by the row values below: 0 is left out, 1 is the black ground, 2 the white outline and
  // the centre line.
  const std::array<ui::Color32, 3> colours = {ui::kTransparent, black, white};
  RunMesh runs;
  std::array<std::uint8_t, kWindWidth> row{};
  for (std::int32_t r = 0; r < kWindHeight; ++r) {
    row.fill(1);
    if (r == 0 || r == kWindHeight - 1) {
      row.fill(2);
      row.front() = 0;
      row.back() = 0;
    } else {
      row.front() = 2;
      row.back() = 2;
      row[kWindCentre] = 2;
      // The second and the second-last row get one more white pixel at each end, which closes the
      // outline around the four missing corner pixels.
      if (r == 1 || r == kWindHeight - 2) {
        row[1] = 2;
        row[kWindWidth - 2] = 2;
      }
    }
    runs.add_row(origin.x, origin.y + static_cast<float>(r), row, colours);
  }
  // The panel goes to the painter before the stripes, which would otherwise be hidden under its
  // black ground.
  runs.paint(painter);

  std::optional<std::string> failure;
  const WindBar bar = wind_bar(wind.wind, wind.animation_time);
  if (bar.side != WindDirection::kCalm) {
    // The artwork has two entries, 0 for left and 1 for right. This is not the enum's own value,
    // in which right is 2.
    const std::size_t side = bar.side == WindDirection::kLeft ? 0 : 1;
    const std::optional<match_ui_resources::ResourceImage>& image = resources.wind_images[side];
    if (!image) {
      failure = resources.wind_failures[side].value_or(std::string(kWindArtworkUnavailable));
    } else if (image->image.width < bar.phase + bar.length || image->image.height < kWindStripeHeight) {
      failure = std::string(kWindCropFailure);
    } else {
      const ui::TextureId texture =
          hud_wind_texture(ui.context(), static_cast<std::uint8_t>(side), *image, transform);
      const auto w = static_cast<float>(image->image.width);
      const auto h = static_cast<float>(image->image.height);
      const ui::Rect rect = ui::Rect::from_min_size(
          {origin.x + static_cast<float>(bar.start), origin.y + static_cast<float>(kWindStripeTop)},
          {static_cast<float>(bar.length), static_cast<float>(kWindStripeHeight)});
      // The phase moves the crop within the artwork while the target rectangle stays put, and that
      // makes the stripes travel.
      const ui::Rect uv{
          {static_cast<float>(bar.phase) / w, 0.0F},
          {static_cast<float>(bar.phase + bar.length) / w, static_cast<float>(kWindStripeHeight) / h}};
      // The tint is plain white because the fade is already in the texture's pixels; a faded tint
      // would darken them twice.
      static_cast<void>(ui::painter_image(painter, texture, rect, uv, ui::Color32::rgba(255, 255, 255, 255)));
      // This is the outermost stripe column on either side. Painting its top and bottom pixels
      // black over the stripes rounds the end of the bar.
      const float end = origin.x + static_cast<float>(kWindCentre + bar.half);
      runs.add(ui::Rect{{end, origin.y + kWindStripeTop}, {end + 1.0F, origin.y + kWindStripeTop + 1.0F}},
               black);
      runs.add(
          ui::Rect{{end, origin.y + kWindStripeBottom}, {end + 1.0F, origin.y + kWindStripeBottom + 1.0F}},
          black);
      runs.paint(painter);
    }
  }

  const ui::Rect box =
      ui::Rect::from_min_size(origin, {static_cast<float>(kWindWidth), static_cast<float>(kWindHeight)});
  std::string note = fmt::format(
      "Observed scene wind: {}; phase {}; visibility {}. Original source stripes, recovered RGB roles and "
      "saved "
      "receiver-prefix placement; later native bitmap flags and clipping remain unproved.{}",
      wind.wind, wind.animation_time, wind.visibility, failure ? " " + *failure : std::string());
  const ui::WidgetId id = ui::widget_id_with_key_pair(ui.id(), kHudKey, kWindKey);
  // The label follows the roster's direction, which engine_roster_view takes from the sign of the
  // wind. A wind of 100 is labelled "Right" although wind_bar finds it too weak for any stripes.
  hud_describe(ui, id, box, fmt::format("Wind: {}", wind_direction_name(roster.wind_direction)), std::nullopt,
               std::move(note));
}

}  // namespace

std::string_view wind_direction_name(WindDirection direction) noexcept {
  switch (direction) {
    case WindDirection::kLeft:
      return "Left";
    case WindDirection::kRight:
      return "Right";
    case WindDirection::kCalm:
      break;
  }
  return "Calm";
}

std::uint32_t fade_colour(std::int32_t fade, std::uint32_t rgb) noexcept {
  // A fade below 0 leaves the colour as it is, and one above 65,536 gives black.
  const std::int64_t f = std::clamp<std::int64_t>(fade, 0, kFixedOne);
  std::uint32_t result = 0;
  for (unsigned shift = 0; shift < 24; shift += 8) {
    const std::int64_t c = (rgb >> shift) & 0xFFu;
    // The division drops the fraction: 255 at fade 32,768 becomes 127. Bits 24 to 31 of the input
    // do not reach the result.
    result |= static_cast<std::uint32_t>(c * (kFixedOne - f) / kFixedOne) << shift;
  }
  return result;
}

ui::Color32 HudColourTransform::apply(std::uint8_t red, std::uint8_t green,
                                      std::uint8_t blue) const noexcept {
  const std::uint32_t rgb = std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
  // Without a function the colour passes unchanged, so a default transform shows the overlay
  // unfaded.
  const std::uint32_t out = function != nullptr ? function(fade, rgb) : rgb;
  return ui::Color32::rgba(static_cast<std::uint8_t>(out), static_cast<std::uint8_t>(out >> 8),
                           static_cast<std::uint8_t>(out >> 16), 255);
}

std::string turn_clock_text(std::int32_t turn_time) {
  // Adding 999 rounds up, so 5,000 ms reads "5", 5,001 reads "6", and "0" does not appear while at
  // least 1 ms is left.
  return std::to_string(hud_wrap_add(turn_time, 999) / 1000);
}

std::string round_clock_text(std::uint32_t round_time) {
  // The sum is taken in 64 bits, so it cannot wrap. Minutes are not capped and may need more than
  // two digits: the largest input reads "71582:48".
  const std::uint64_t t = std::uint64_t{round_time} + 999;
  return fmt::format("{:02}:{:02}", t / 60000, (t / 1000) % 60);
}

std::int32_t clock_top(std::int32_t slide) noexcept {
  constexpr std::int64_t kHidden = 17'694'720;
  constexpr std::int64_t kTravel = 60;
  constexpr std::int64_t kBase = 219;
  // 17,694,720 is 270 in 16.16, so half a slide of 32,768 gives 270 - 30 + 219 = 459. The product
  // is formed in 64 bits and cannot overflow for any slide.
  return static_cast<std::int32_t>(((kHidden - kTravel * slide) >> 16) + kBase);
}

std::int32_t wind_top(std::int32_t slide) noexcept {
  constexpr std::int64_t kHidden = 17'072'128;
  constexpr std::int64_t kTravel = 32;
  // The start value is 260.5 in 16.16, and the shift drops the half: 232 + 260 = 492 when hidden,
  // and 232 + 244 = 476 at half slide.
  return static_cast<std::int32_t>(kWindTop + ((kHidden - kTravel * slide) >> 16));
}

ClockFont turn_clock_selector(const MatchObserverStatus& status, std::int32_t turn_time,
                              bool reduce_flashing) noexcept {
  if (!hud_owner_accepted(status)) return ClockFont{0, kTurnNoOwner};
  // Zero is tested before the condition, so an expired clock gets its font even when operands are
  // unavailable.
  if (turn_time == 0) return ClockFont{24, std::nullopt};
  const std::optional<bool> condition = hud_clock_condition(status);
  if (!condition) return ClockFont{0, kTurnOperandUnavailable};
  auto selector = static_cast<std::uint8_t>(*condition ? 25 : 27);
  // The time is cut into 250 ms slices, and the odd ones take the font one below: 25 becomes 24
  // and 27 becomes 26. At 5,000 the slice is 20 and the font steady; from 4,999 to 4,750 it is 19
  // and the font changes. Zero and negative times do not blink.
  if (turn_time > 0 && turn_time <= kBlinkWindow && !reduce_flashing && (turn_time / kBlinkPeriod) % 2 == 1) {
    --selector;
  }
  return ClockFont{selector, std::nullopt};
}

ClockFont round_clock_selector(const MatchObserverStatus& status, std::uint32_t round_time) noexcept {
  if (!hud_owner_accepted(status)) return ClockFont{0, kRoundNoOwner};
  // As with the turn clock, zero needs no operands. Selectors 9 and 15 come from the team fonts,
  // 16 from the match resources, so a missing team font can affect this clock alone.
  if (round_time == 0) return ClockFont{9, std::nullopt};
  const std::optional<bool> condition = hud_clock_condition(status);
  if (!condition) return ClockFont{0, kRoundOperandUnavailable};
  return ClockFont{static_cast<std::uint8_t>(*condition ? 15 : 16), std::nullopt};
}

WindBar wind_bar(std::int32_t wind, std::uint32_t animation_time) noexcept {
  constexpr std::int32_t kWindSpan = 147;
  constexpr std::int32_t kLeftThreshold = -4;
  constexpr std::int32_t kRightThreshold = 6;
  constexpr std::uint32_t kPhaseShift = 13;
  constexpr std::uint32_t kPhaseMask = 7;
  // The wind is tripled in 64 bits and then limited, so the bar is full from a wind of 21,846 in
  // either direction and stronger winds look the same.
  const std::int64_t c = std::clamp<std::int64_t>(std::int64_t{3} * wind, -kFixedOne, kFixedOne);
  // The shift rounds down but the halving below rounds towards zero. A wind of 10,000 gives f = 67
  // and h = 33, while -10,000 gives f = -68 and h = -34.
  const auto f = static_cast<std::int32_t>((c * kWindSpan) >> 16);
  const std::int32_t h = f / 2;
  const auto p = static_cast<std::int32_t>((animation_time >> kPhaseShift) & kPhaseMask);
  WindBar bar;
  bar.half = h;
  // Values from -3 to 5 stay calm with length 0. At the thresholds the bar is already visible: f =
  // -4 gives length 1 and f = 6 gives length 2, so a drawn bar is not empty.
  if (f <= kLeftThreshold) {
    bar.side = WindDirection::kLeft;
    bar.phase = p;
    bar.length = -h - 1;
    // Left stripes run from column 75 + h to column 73, which leaves column 74 black beside the
    // centre line. With h = -34 they fill 41 to 73.
    bar.start = kWindCentre + h;
  } else if (f >= kRightThreshold) {
    bar.side = WindDirection::kRight;
    // The phase counts down on this side, so the stripes travel to the right here and to the left
    // on the other side.
    bar.phase = static_cast<std::int32_t>(kPhaseMask) - p;
    bar.length = h - 1;
    // Column 76 stays black, as 74 does on the left. With h = 33 the stripes fill columns 77 to
    // 108.
    bar.start = kWindCentre + 2;
  }
  return bar;
}

std::optional<std::int32_t> health_bar_length(std::int32_t fraction) noexcept {
  constexpr std::int32_t kFull = 100;
  // The shift rounds down: 32,768 gives 50 and 65,535 gives 99. A fraction of -1 gives -1 and so
  // has no bar, while 0 gives a length of 0, which is still drawn as an empty frame.
  const std::int32_t length = hud_wrap_mul(fraction, kFull) >> 16;
  if (length < 0 || length > kFull) return std::nullopt;
  return length;
}

std::vector<std::uint8_t> health_bar_image(std::int32_t length) {
  // The four extra columns are one of grey frame and one of black gap on each side, so the fill is
  // exactly as many columns wide as the length.
  const std::int32_t w = std::clamp(length, 0, 100) + 4;
  const std::int32_t h = kBarHeight;
  // The image starts all black. What the later steps leave untouched becomes the gap between frame
  // and fill.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(w * h), 1);
  const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
    return image[static_cast<std::size_t>(y * w + x)];
  };
  for (std::int32_t x = 1; x <= w - 2; ++x) {
    at(x, 0) = 2;
    at(x, h - 1) = 2;
  }
  for (std::int32_t y = 1; y <= h - 2; ++y) {
    at(0, y) = 2;
    at(w - 1, y) = 2;
  }
  at(1, 1) = at(w - 2, 1) = at(1, h - 2) = at(w - 2, h - 2) = 2;
  // At length 0 the width is 4 and there is no column to fill. Length 1 fills column 2 alone.
  if (w >= 5) {
    for (std::int32_t y = 2; y <= h - 3; ++y)
      for (std::int32_t x = 2; x <= w - 3; ++x) at(x, y) = 3;
  }
  // This must follow the fill, as it turns the fill's four corner pixels back to black. At width 4
  // it touches pixels that are black already.
  at(2, 2) = at(w - 3, 2) = at(2, h - 3) = at(w - 3, h - 3) = 1;
  // The frame loops skip the outer corners, which are still black here; 0 leaves them unpainted,
  // so the frame looks rounded.
  at(0, 0) = at(w - 1, 0) = at(0, h - 1) = at(w - 1, h - 1) = 0;
  return image;
}

void paint_match_hud(ui::Ui& ui, const ui::Rect& hud, const RosterView& roster,
                     const HudColourTransform& transform, const HudTeamFonts& team_fonts,
                     const HudWindState& wind, const match_ui_resources::MatchUiResources& resources,
                     bool reduce_flashing) {
  // Written as negated comparisons so that a NaN size also returns, along with zero and negative
  // ones. Nothing is painted or described then.
  if (!(hud.width() > 0.0F) || !(hud.height() > 0.0F)) return;
  const ui::Painter& region = ui.painter();
  // The clip is the overlap of the region's own clip and the HUD, so an element sliding out
  // disappears at the HUD's edge.
  const ui::Painter painter{region.clip.intersect(hud), region.context, region.layer};
  const Anchors at{hud};
  const ui::Color32 white = transform.apply(255, 255, 255);
  // Both clocks share this top, so the round digits stay in their place inside the box while it
  // slides.
  const float top = at.bottom(static_cast<float>(clock_top(transform.slide)));
  if (roster.turn_clock_shown) {
    hud_turn_clock(ui, painter, at, top, roster, transform, team_fonts, resources, reduce_flashing);
  }
  hud_team_rows(ui, painter, at, roster, transform, team_fonts, resources, white);
  hud_wind(ui, painter, at, roster, transform, wind, resources, white);
  // The round clock has to come after the turn clock, whose black box would otherwise cover its
  // digits. engine_roster_view shows it only together with the turn clock.
  if (roster.round_clock_shown)
    hud_round_clock(ui, painter, at, top, roster, transform, team_fonts, resources);
  if (roster.sudden_death) {
    // Sudden death paints nothing here; it gets a node over the whole HUD for accessibility.
    const ui::WidgetId id = ui::widget_id_with_key_pair(ui.id(), kHudKey, kRoundStatusKey);
    hud_describe(ui, id, hud, "Sudden death", std::nullopt, std::nullopt);
  }
}

void release_match_hud_textures(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  for (std::uint8_t direction = 0; direction < 2; ++direction) {
    // Taking the record out and dropping it gives up its texture handle, and the next paint of
    // that direction registers a new texture. The upload count stays, so it goes on counting
    // across matches.
    static_cast<void>(guard.memory().take_value<WindTexture>(hud_wind_texture_id(direction)));
  }
}

std::uint64_t wind_texture_uploads(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  // A context in which no wind texture was made yet has no record and reads 0.
  return guard.memory().get<WindUploads>(hud_wind_uploads_id()).value_or(WindUploads{}).count;
}

}  // namespace zk::match_health_bar
