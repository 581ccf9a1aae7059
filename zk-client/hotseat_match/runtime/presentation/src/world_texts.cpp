// The health notices, name labels, moving texts and font texts of the world paint: their checks
// against the engine, the palette-font passes with their text-cache styles, and the UI fallback.
#include "zk/presentation/world_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "zk/base/byte_text.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"
#include "zk/base/windows_1252.h"
#include "zk/presentation/world_paint.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::presentation {

namespace {

// World coordinates are 16.16 fixed point, so dividing by this gives world units: 0x18000 becomes
// 1.5.
constexpr double kWtFixedOne = 65536.0;
// Slots 0 to 47 can name an actor. A higher slot is treated as having no actor, and the engine is
// not asked about it.
constexpr std::size_t kWtActorSlots = 48;
constexpr std::int64_t kWtTeams = 6;
constexpr std::uint32_t kWtNoRowHeightBound = 9;
constexpr std::uint32_t kWtNoWhiteFontBound = 1;
constexpr ui::Color32 kWtBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWtWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr std::string_view kWtComputerSuffix = " (CPU)";
constexpr std::string_view kWtMiddleDot = " \u00B7 ";
// The letter before the tumbet number in the visible label.
constexpr char kWtTumbetMark = 'M';

// A text refused with one of these messages is reported to the caller before anything of it is
// drawn. An unusable font is not among them, because that leads to the UI fallback instead.
constexpr std::string_view kWtNoticeNoActor = "The admitted health notice has no actor.";
constexpr std::string_view kWtNoticeSelector = "The health notice team is outside the font selector domain.";
constexpr std::string_view kWtLabelNoActor = "The admitted label has no live actor.";
constexpr std::string_view kWtLabelNoTeam = "The admitted label has no checked team identity.";
constexpr std::string_view kWtLabelNoRecord = "The admitted label has no retained team record.";
constexpr std::string_view kWtLabelNoHealth = "The admitted label has no health owner.";
constexpr std::string_view kWtLabelNoTumbet = "The admitted label has no checked tumbet identity.";
constexpr std::string_view kWtLabelNoName = "The admitted tumbet label has no retained raw name.";
constexpr std::string_view kWtMovingStale = "The admitted moving-text bitmap cache has a stale recipient.";

// The font files of the colour indices 9 to 15.
constexpr std::array<std::string_view, 7> kWtFontFiles = {
    "data\\fnt\\stdred1.fnt", "data\\fnt\\stdblu1.fnt", "data\\fnt\\stdgrn1.fnt", "data\\fnt\\stdyel1.fnt",
    "data\\fnt\\stdppl1.fnt", "data\\fnt\\stdcyn1.fnt", "data\\fnt\\stdwht1.fnt"};

// Invalid UTF-8 sequences become U+FFFD.
[[nodiscard]] std::string wt_lossy_text(std::span<const std::uint8_t> bytes) {
  const std::string_view raw = base::bytes_text(bytes);
  std::string text;
  text.reserve(raw.size());
  // The loop has no step of its own: next_utf8 moves `at` past what it decoded, so one pass may
  // consume several bytes.
  for (std::size_t at = 0; at < raw.size();) base::append_utf8(text, base::next_utf8(raw, at));
  return text;
}

// Projects the fixed-point world point through the plane of the view, then scales by the zoom and
// adds the screen origin. A projected x of 0x18000 with zoom 2 and origin 10 lands on 1.5 * 2 + 10
// = 13. A failed projection is passed on as the error, so callers ask for the point before they
// paint.
[[nodiscard]] std::expected<ui::Vec2, base::TextError> wt_screen_point(const EntityView& view,
                                                                       WorldPoint at) {
  const sim::FixedPair p =
      ZK_TRY(project_view_point(view.plane_flag, view.plane, sim::FixedPair{at.x, at.y}));
  // The division and the zoom run in double, because kWtFixedOne is a double. Only the finished
  // offset is narrowed to float, which keeps the fraction of large coordinates as long as
  // possible.
  return ui::Vec2{view.screen_origin[0] + static_cast<float>(p.x / kWtFixedOne * view.zoom),
                  view.screen_origin[1] + static_cast<float>(p.y / kWtFixedOne * view.zoom)};
}

// Null has one meaning for the callers, whether the colour is out of range or the engine has no
// such font: use the UI font. The range is tested first, so the engine is only asked for
// palette-font colours.
[[nodiscard]] const PaletteFont* wt_usable_font(const WorldTextEngine& engine, std::uint8_t colour) {
  if (colour < kFirstPaletteFontColour || colour > kLastPaletteFontColour) return nullptr;
  return engine.palette_font(colour);
}

// Builds the style that the text-cache renderer needs for one text. The current fade goes into the
// grey second colour and into the palette, while the black first colour is left as it is.
[[nodiscard]] TextCacheStyle wt_cache_style(const WorldPaintFrame& frame, const PaletteFont& font,
                                            std::uint32_t max_width, std::uint32_t max_height) {
  TextCacheStyle style;
  style.max_width = max_width;
  style.max_height = max_height;
  style.first_colour = kWtBlack;
  style.second_colour =
      world_fade_colour(frame.fade, ui::Color32::rgba(kTextCacheGrey, kTextCacheGrey, kTextCacheGrey, 255));
  // No value means there is no faded copy to use, and then the bytes of the font's own palette are
  // copied. Either way the style gets a vector of its own and the font's palette is left
  // unchanged, which matters because other texts draw from the same font.
  std::optional<std::vector<std::uint8_t>> faded = faded_palette_copy(frame.inputs.fade, font.palette, 3);
  style.palette =
      faded ? *std::move(faded) : std::vector<std::uint8_t>(font.palette.begin(), font.palette.end());
  return style;
}

// Whether the palette-font pass paints its text or only measures where it would.
enum class WtPass : std::uint8_t { kPaint, kMeasure };

// The palette-font pass of a health notice, a name label or a moving text: the rectangle the
// text-cache renderer drew (or, measuring, would draw), or none when the font is not usable or the
// renderer refused.
[[nodiscard]] std::optional<ui::Rect> wt_palette_text(const WorldPaintFrame& frame,
                                                      const WorldTextServices& services, std::uint8_t colour,
                                                      std::span<const std::uint8_t> text, ui::Vec2 point,
                                                      float scale, std::uint32_t max_width,
                                                      std::uint32_t max_height, WtPass pass = WtPass::kPaint) {
  const PaletteFont* font = wt_usable_font(services.engine, colour);
  if (font == nullptr) return std::nullopt;
  const TextCacheStyle style = wt_cache_style(frame, *font, max_width, max_height);
  const ui::Painter& painter = *frame.inputs.painter;
  // Both calls must keep the same arguments. place_tumbet_label measures with one and
  // paint_tumbet_label_line paints with the other, and labels would be laid out by the wrong size
  // if the two drifted apart.
  auto drawn = pass == WtPass::kPaint
                   ? services.renderer.render_original_font_text(painter, *font, style, colour, text, point, scale)
                   : services.renderer.original_font_text_rect(painter, *font, style, colour, text, point, scale);
  // The reason of a refusal is dropped here. The caller sees the same empty result as for a
  // missing font and goes on to its UI fallback.
  if (!drawn) return std::nullopt;
  return *drawn;
}

// The body-font galley of the UI fallback; none when no text layout is installed.
[[nodiscard]] std::shared_ptr<const ui::Galley> wt_fallback_galley(const ui::Ui& ui, std::string text,
                                                                   ui::Color32 colour) {
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(ui.context());
  if (layout == nullptr) return nullptr;
  return layout->layout_no_wrap(std::move(text), ui::resolve_font_id(ui.style(), "body"), colour);
}

// Centres the galley on the point: a galley of 40 by 10 at (100, 50) gives the rectangle from (80,
// 45) to (120, 55). Without a galley the rectangle has no size and sits on the point, so callers
// still get a position.
[[nodiscard]] ui::Rect wt_centred(const ui::Galley* galley, ui::Vec2 point) {
  if (galley == nullptr) return ui::Rect{point, point};
  const ui::Vec2 size{galley->rect.width(), galley->rect.height()};
  return ui::Rect{{point.x - size.x / 2.0F, point.y - size.y / 2.0F},
                  {point.x + size.x / 2.0F, point.y + size.y / 2.0F}};
}

[[nodiscard]] std::string wt_decimal(std::int64_t value) {
  return fmt::format("{}", value);
}

// A font text, kinds 11 and 12 alike once the view is anchored.
[[nodiscard]] std::expected<void, base::TextError> wt_font_text(const WorldPaintFrame& frame,
                                                                std::uint8_t colour, WorldPoint at,
                                                                const std::string& text,
                                                                const EntityView& view,
                                                                const WorldTextServices& services) {
  // The point comes first, so a projection error is returned before either font has painted.
  const ui::Vec2 point = ZK_TRY(wt_screen_point(view, at));
  const ui::Painter& painter = *frame.inputs.painter;
  // A zoom that is NaN, infinite, zero or negative skips the glyph pass, and the text is then
  // drawn in the UI font, whose size does not depend on the zoom.
  if (const PaletteFont* font = wt_usable_font(services.engine, colour);
      font != nullptr && std::isfinite(view.zoom) && view.zoom > 0.0F) {
    // This local has to outlive the paint call, because the palette below may be a span into it.
    const std::optional<std::vector<std::uint8_t>> faded =
        faded_palette_copy(frame.inputs.fade, font->palette, 3);
    const std::span<const std::uint8_t> palette =
        faded ? std::span<const std::uint8_t>(*faded) : font->palette;
    // A faded palette of another length than the font's own is not handed to the renderer. That
    // case, and a renderer that returns false, both fall through to the UI text below, so the text
    // is painted by one path or the other.
    if (palette.size() == font->palette.size() &&
        services.renderer.paint_font_glyphs(painter, *font, palette, base::text_bytes(text), point,
                                            view.zoom)) {
      return {};
    }
  }
  (void)paint_centred_text(painter, frame.ui, wt_lossy_text(base::text_bytes(text)),
                           frame.ui.style().block.text_color, point);
  return {};
}

// A name label line checked against the engine: its texts, the tumbet's shown name, its team and
// its point on the screen (before the labels' layout moves it).
struct WtLabelLine {
  TumbetLabelTexts texts;
  // The raw name bytes for the palette font, with the computer suffix where it applies. The names
  // inside `texts` are escaped for UI text and can differ from these.
  std::vector<std::uint8_t> name;
  std::int32_t team = 0;
  bool health_line = false;
  ui::Vec2 point{};

  // What the palette font shows: the health for line 1, the name for line 0.
  [[nodiscard]] std::span<const std::uint8_t> shown() const {
    // The span points into this object, so the line must stay alive and unchanged while a renderer
    // reads it.
    return health_line ? base::text_bytes(texts.health_text) : std::span<const std::uint8_t>(name);
  }
  [[nodiscard]] std::uint32_t max_width() const { return health_line ? kLabelHealthWidth : kLabelNameWidth; }
  // What the UI font shows instead.
  [[nodiscard]] std::string fallback_text() const {
    // The fallback of the name line carries the health as well, for example "Reds · Ann (T2 M3) ·
    // Health: 100", while the health line shows only "100".
    return health_line ? texts.health_text
                       : fmt::format("{}{}Health: {}", texts.visible_label, kWtMiddleDot, texts.health_text);
  }
};

// The shared first step of measuring and painting a label. Since place_tumbet_label and
// paint_tumbet_label_line both start here, they refuse the same packets and work from the same
// texts and the same unshifted point. The checks run in an order where each one guards the next:
// the slot before the actor, the team before its record, the health before it is read.
[[nodiscard]] std::expected<WtLabelLine, base::TextError> wt_label_line(const TumbetLabelPacket& label,
                                                                        const EntityView& view,
                                                                        const WorldTextServices& services) {
  const std::optional<TextActorFacts> actor =
      label.slot < kWtActorSlots ? services.engine.actor(label.slot) : std::nullopt;
  if (!actor) return std::unexpected(base::TextError(kWtLabelNoActor));
  if (actor->team < 1 || actor->team > kWtTeams) return std::unexpected(base::TextError(kWtLabelNoTeam));
  const std::optional<TumbetTeamRecord> record = services.engine.team_record(actor->team);
  if (!record) return std::unexpected(base::TextError(kWtLabelNoRecord));
  if (!actor->health) return std::unexpected(base::TextError(kWtLabelNoHealth));
  // This colour follows from the actor's team, not from the colour in the packet. The packet's
  // colour is used later, when the callers choose the palette font.
  const auto team_colour = static_cast<std::uint8_t>(actor->team + kTeamLabelColourBase);
  std::optional<TumbetLabelTexts> texts =
      tumbet_label_texts(actor->team, team_colour, *record, actor->member, *actor->health);
  // An empty result also covers a record whose team number differs from the actor's team, not only
  // a tumbet number out of range.
  if (!texts) return std::unexpected(base::TextError(kWtLabelNoTumbet));
  std::optional<std::vector<std::uint8_t>> name =
      tumbet_display_name(*record, actor->member, services.engine.computer_team(actor->team));
  if (!name) return std::unexpected(base::TextError(kWtLabelNoName));
  WtLabelLine line;
  line.texts = *std::move(texts);
  line.name = *std::move(name);
  line.team = actor->team;
  line.health_line = label.line == 1;
  line.point = ZK_TRY(wt_screen_point(view, label.point));
  return line;
}

}  // namespace

// Composes the texts only when all identities agree: the record has a team from 1 to 6, `team` is
// that same team, `colour` is the label colour base plus its number, and the tumbet counts from 1
// to kTumbetsPerTeam. One mismatch gives no value at all, never a partly filled set of texts.
std::optional<TumbetLabelTexts> tumbet_label_texts(std::int32_t team, std::uint8_t colour,
                                                   const TumbetTeamRecord& record, std::int32_t tumbet,
                                                   std::int32_t health) {
  if (record.team_number < 1 || record.team_number > kWtTeams) return std::nullopt;
  // The sign is tested before the cast, so the unsigned comparison only sees a team that is not
  // negative.
  if (team < 0 || static_cast<std::uint32_t>(team) != record.team_number) return std::nullopt;
  if (colour != kTeamLabelColourBase + record.team_number) return std::nullopt;
  if (tumbet < 1 || tumbet > static_cast<std::int32_t>(kTumbetsPerTeam)) return std::nullopt;
  const std::string team_name = base::escape_legacy_text(record.team_name);
  // Tumbet numbers start at 1 and the names at index 0, so tumbet 1 reads entry 0. The range check
  // above is what keeps this index inside the array.
  const std::string tumbet_name =
      base::escape_legacy_text(record.tumbet_names[static_cast<std::size_t>(tumbet - 1)]);
  TumbetLabelTexts texts;
  // Team 2 "Reds" with tumbet 3 "Ann" gives "Reds · Ann (T2 M3)". The accessible text for the same
  // tumbet with 100 health is "Team 2: Reds; tumbet 3: Ann; health 100".
  texts.visible_label =
      fmt::format("{}{}{} (T{} {}{})", team_name, kWtMiddleDot, tumbet_name, team, kWtTumbetMark, tumbet);
  texts.accessible_text =
      fmt::format("Team {}: {}; tumbet {}: {}; health {}", team, team_name, tumbet, tumbet_name, health);
  texts.health_text = wt_decimal(health);
  // Team 1 takes the first file, stdred1.fnt, and team 6 the sixth, stdcyn1.fnt. The white font at
  // the end of the table belongs to no team.
  texts.font_file = kWtFontFiles[record.team_number - 1];
  return texts;
}

// Returns the name as raw bytes, unescaped, since the palette font draws bytes and not UTF-8 text.
// For a computer team "Ann" becomes "Ann (CPU)". The record is not matched against a team here;
// tumbet_label_texts does that for the labels.
std::optional<std::vector<std::uint8_t>> tumbet_display_name(const TumbetTeamRecord& record,
                                                             std::int32_t tumbet, bool computer) {
  if (tumbet < 1 || tumbet > static_cast<std::int32_t>(kTumbetsPerTeam)) return std::nullopt;
  const std::span<const std::uint8_t> name = record.tumbet_names[static_cast<std::size_t>(tumbet - 1)];
  std::vector<std::uint8_t> shown(name.begin(), name.end());
  if (computer) shown.insert(shown.end(), kWtComputerSuffix.begin(), kWtComputerSuffix.end());
  return shown;
}

// The white font sets the bound for every colour, whichever font then draws the text. A row height
// of 12 gives 13, the special value -1 gives 9, and a missing white font gives 1.
std::uint32_t text_cache_height_bound(const WorldTextEngine& engine) {
  const PaletteFont* white = engine.palette_font(kLastPaletteFontColour);
  if (white == nullptr) return kWtNoWhiteFontBound;
  if (white->row_height == -1) return kWtNoRowHeightBound;
  // A negative row height other than -1 gives a bound of 0 or less, which the renderer refuses.
  return static_cast<std::uint32_t>(std::max(0, white->row_height + 1));
}

// Returns the rectangle even when no text layout is installed and nothing is painted; it is then
// an empty one at the point.
ui::Rect paint_centred_text(const ui::Painter& painter, const ui::Ui& ui, std::string text,
                            ui::Color32 colour, ui::Vec2 point) {
  std::shared_ptr<const ui::Galley> galley = wt_fallback_galley(ui, std::move(text), colour);
  // The rectangle has to be taken before the next line, which moves the galley away.
  const ui::Rect rect = wt_centred(galley.get(), point);
  if (galley != nullptr) (void)ui::painter_galley(painter, rect.min, std::move(galley), colour);
  return rect;
}

// Measures with the same layout and centring as paint_centred_text, so the rectangle matches what
// that function would cover. The colour passed on is only there because the layout asks for one.
ui::Rect centred_text_rect(const ui::Ui& ui, std::string text, ui::Vec2 point) {
  const std::shared_ptr<const ui::Galley> galley =
      wt_fallback_galley(ui, std::move(text), ui.style().block.text_color);
  return wt_centred(galley.get(), point);
}

// Shows the actor's notice amount as a plain number in the font of its team. Both the amount and
// the team are read from the engine when painting; the packet supplies only the slot and the
// point.
std::expected<void, base::TextError> paint_health_notice(const WorldPaintFrame& frame,
                                                         const HealthNoticePacket& notice,
                                                         const EntityView& view,
                                                         const WorldTextServices& services) {
  const std::optional<TextActorFacts> actor =
      notice.slot < kWtActorSlots ? services.engine.actor(notice.slot) : std::nullopt;
  if (!actor) return std::unexpected(base::TextError(kWtNoticeNoActor));
  // The sum is made in 64 bits so that an extreme team value cannot wrap before the range check.
  // The check only ensures that the colour fits a byte: a colour inside the byte but outside the
  // palette fonts is no error, and wt_palette_text then yields nothing and the white UI text is
  // drawn.
  const std::int64_t colour = std::int64_t{kTeamLabelColourBase} + actor->team;
  if (colour < 0 || colour > 255) return std::unexpected(base::TextError(kWtNoticeSelector));
  const std::string text = wt_decimal(actor->notice_amount);
  const ui::Vec2 point = ZK_TRY(wt_screen_point(view, notice.point));
  if (wt_palette_text(frame, services, static_cast<std::uint8_t>(colour), base::text_bytes(text), point,
                      view.zoom, kHealthNoticeWidth, text_cache_height_bound(services.engine))) {
    return {};
  }
  (void)paint_centred_text(*frame.inputs.painter, frame.ui, text, kWtWhite, point);
  return {};
}

// Finds where a label line would be drawn without painting it, so that the layout can move labels
// apart beforehand. The shift is therefore not applied here, and the choice between palette font
// and fallback must stay the same as in paint_tumbet_label_line.
std::expected<TumbetLabelPlace, base::TextError> place_tumbet_label(const WorldPaintFrame& frame,
                                                                    const TumbetLabelPacket& label,
                                                                    const EntityView& view,
                                                                    const WorldTextServices& services) {
  WtLabelLine line = ZK_TRY(wt_label_line(label, view, services));
  TumbetLabelPlace place;
  place.team = line.team;
  if (const std::optional<ui::Rect> rect =
          wt_palette_text(frame, services, label.colour, line.shown(), line.point, view.zoom, line.max_width(),
                          text_cache_height_bound(services.engine), WtPass::kMeasure)) {
    place.rect = *rect;
  } else {
    place.rect = centred_text_rect(frame.ui, line.fallback_text(), line.point);
  }
  return place;
}

// Paints one line of a label and registers it for accessibility. The widget id is made from the
// slot and the line, so the name and the health of one tumbet become two separate nodes.
std::expected<TumbetLabelDrawn, base::TextError> paint_tumbet_label_line(const WorldPaintFrame& frame,
                                                                         const TumbetLabelPacket& label,
                                                                         const EntityView& view,
                                                                         const WorldTextServices& services) {
  WtLabelLine line = ZK_TRY(wt_label_line(label, view, services));
  // The labels of tumbets that stand close together are laid out apart before the walk.
  line.point.y += tumbet_label_shift(frame, label.slot);
  TumbetLabelDrawn drawn;
  if (const std::optional<ui::Rect> rect =
          wt_palette_text(frame, services, label.colour, line.shown(), line.point, view.zoom,
                          line.max_width(), text_cache_height_bound(services.engine))) {
    drawn.rect = *rect;
    drawn.description = kLabelDrawnInPaletteFont;
    drawn.palette_font = true;
  } else {
    drawn.rect = paint_centred_text(*frame.inputs.painter, frame.ui, line.fallback_text(),
                                    frame.ui.style().block.text_color, line.point);
    drawn.description = kLabelSelectorUnavailable;
  }
  // Moved out only after both drawing branches are done with `line`. From here on the text lives
  // in `drawn`.
  drawn.accessible_text = std::move(line.texts.accessible_text);

  // The label is a node of the accessibility tree; it takes no input. Its description says which
  // font drew it.
  const ui::WidgetId id =
      ui::widget_id_with_key_index_u32(frame.ui.id(), kTumbetLabelKey, label.slot, label.line);
  (void)ui::ui_interact(frame.ui, drawn.rect, id, ui::kSenseNone);
  ui::ControlInfo info;
  // This has to be a copy, because `drawn` is returned to the caller with its own text.
  info.label = drawn.accessible_text;
  info.kind = ui::kKindLabel;
  ui::describe_widget_node(frame.ui.context(), id, drawn.rect, std::move(info));
  ui::update_widget_node(frame.ui.context(), id,
                         [&](ui::AccessNode& node) { node.description = std::string(drawn.description); });
  return drawn;
}

// For callers that need only success or failure: the rectangle and the texts of the drawn line are
// dropped and an error is passed on.
std::expected<void, base::TextError> paint_tumbet_label(const WorldPaintFrame& frame,
                                                        const TumbetLabelPacket& label,
                                                        const EntityView& view,
                                                        const WorldTextServices& services) {
  auto drawn = paint_tumbet_label_line(frame, label, view, services);
  if (!drawn) return std::unexpected(std::move(drawn).error());
  return {};
}

std::expected<void, base::TextError> paint_moving_text(const WorldPaintFrame& frame,
                                                       const MovingTextPacket& text, const EntityView& view,
                                                       const WorldTextServices& services) {
  // The queue makes every moving text without a crop, so a packet carries no crop words to refuse.
  const std::optional<std::uint64_t> identity =
      text.text_slot < kMovingTextSlots ? services.engine.moving_text_identity(text.text_slot) : std::nullopt;
  // The identity tells whether the slot still holds the text this packet was made for. If the slot
  // has been emptied or given to another text, the packet is refused rather than drawn from the
  // wrong bitmap cache.
  if (!identity || *identity != text.identity) return std::unexpected(base::TextError(kWtMovingStale));
  // The text ends at its first zero byte. Without one the whole array is used, and a zero at the
  // start gives an empty text.
  const auto end = std::ranges::find(text.text, std::uint8_t{0});
  const std::span<const std::uint8_t> bytes(text.text.begin(), end);
  const ui::Vec2 point = ZK_TRY(wt_screen_point(view, text.point));
  // The size limits come from the packet's own box, unlike those of notices and labels, which take
  // their height from text_cache_height_bound.
  if (wt_palette_text(frame, services, text.colour, bytes, point, view.zoom, text.box_width,
                      text.box_height)) {
    return {};
  }
  (void)paint_centred_text(*frame.inputs.painter, frame.ui, wt_lossy_text(bytes), kWtWhite, point);
  return {};
}

// The packet source is left unnamed because this kind draws with the view as given; only the
// anchored kind looks up a motion record.
std::expected<void, base::TextError> paint_font_text(const WorldPaintFrame& frame, const WorldPacketSource&,
                                                     const FontTextPacket& text, const EntityView& view,
                                                     const WorldTextServices& services) {
  return wt_font_text(frame, text.colour, text.point, text.text, view, services);
}

std::expected<void, base::TextError> paint_anchored_font_text(const WorldPaintFrame& frame,
                                                              const WorldPacketSource& source,
                                                              const AnchoredFontTextPacket& text,
                                                              const EntityView& view,
                                                              const WorldTextServices& services) {
  // A copy, since the caller's view is const and goes on being used for other packets. It stays
  // unchanged for sources that are not anchored.
  EntityView anchored = view;
  // Only a common entity whose index fits 16 bits is anchored. Without the bound the cast below
  // would turn index 65536 into 0 and look up the motion of a different entity.
  if (source.kind == WorldPacketSource::kCommonEntity &&
      source.index <= std::numeric_limits<std::uint16_t>::max()) {
    const MotionKey key =
        MotionKey::entity(MotionTag::CommonEntity, static_cast<std::uint16_t>(source.index), source.identity);
    // The motion is interpolated to the fraction of the current frame first, and the view is
    // anchored to that result, so the text follows the entity between its steps. If anchoring
    // fails, the error is returned and no text is drawn.
    anchored = ZK_TRY(anchor_entity_view(view, interpolate_motion(frame.presentation.motion_records, key,
                                                                  frame.inputs.interpolation_fraction)));
  }
  return wt_font_text(frame, text.colour, text.point, text.text, anchored, services);
}

}  // namespace zk::presentation
