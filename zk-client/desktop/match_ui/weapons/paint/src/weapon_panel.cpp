// The weapon panel's rows, frame, cells, row labels and information strip, and its captions with
// their readable fallback.
#include "zk/weapon_paint/weapon_panel.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/windows_1252.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::weapon_paint {

namespace {

// The panel in its own units.
constexpr float kPanelWidthUnits = 151.0F;
// Serves as the pitch of the rows and of the cells within a row, so the grid columns below, also
// 29 apart, have to change with it.
constexpr float kRowPitch = 29.0F;
constexpr float kBaseHeight = 22.0F;
// The left inset of 160 plus the right gap of 9: the panel at scale 1 then keeps 9 units free on
// either side.
constexpr float kNeededWidth = 169.0F;
// Covers the base height of 22 and the bottom gap of 22, which leaves 8 units free above the
// panel.
constexpr float kNeededExtraHeight = 52.0F;
// Both insets are measured from the screen's right edge, and their difference, 160 - 9, is the
// panel's width of 151. Changing one of them alone would pull the frame away from the cells and
// separators, which use fixed units.
constexpr float kLeftInset = 160.0F;
constexpr float kRightGap = 9.0F;
constexpr float kBottomGap = 22.0F;
// More than the left inset of 160, so a fully hidden panel lies wholly beyond the right edge of
// the screen.
constexpr std::uint32_t kSlideDistance = 181;
constexpr std::array<float, 4> kGridColumns = {33.0F, 62.0F, 91.0F, 120.0F};
constexpr float kIconLeft = 36.0F;
constexpr float kIconTop = 4.0F;
constexpr float kIconSide = 24.0F;
// Equal to the pitch and wider than the icon, so neighbouring hover areas meet without a dead gap:
// the first cell covers 36 to 65 and the next starts at 65.
constexpr float kHoverSide = 29.0F;
// The crop below ends at pixel 28, so a smaller icon would be sampled outside its image.
constexpr std::uint16_t kSmallestIcon = 28;
constexpr float kIconCropStart = 4.0F;
constexpr float kIconCropEnd = 28.0F;
constexpr float kCaptionSize = 10.0F;

constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kGrey = ui::Color32::rgba(157, 157, 157, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kFocusBlue = ui::Color32::rgba(128, 192, 255, 255);

// The cached icon texture of one weapon and variant.
struct WeaponIconTexture {
  // The record owns the handle, so the texture id given to the painter depends on the record
  // staying in the UI memory.
  ui::TextureHandle handle;
  base::Digest digest{};
};
struct IconUploads {
  std::uint64_t count = 0;
};

[[nodiscard]] ui::WidgetId wp_diagnostic_id() {
  return ui::widget_id_from_key(kPanelDiagnosticKey);
}
// The variant is part of the key, so the plain and highlighted textures of a weapon are cached
// side by side and hovering does not replace one with the other.
[[nodiscard]] ui::WidgetId wp_icon_id(std::uint8_t weapon, bool highlighted) {
  return ui::IdHasher().key(kIconTextureKey).u8(weapon).u8(highlighted ? 1 : 0).finish();
}
[[nodiscard]] ui::WidgetId wp_uploads_id() {
  return ui::widget_id_from_key("original-weapon-icon-uploads");
}

// The panel's unit frame: a point in units becomes a point on the screen.
struct Units {
  ui::Rect panel;
  float s = 1.0F;
  [[nodiscard]] ui::Vec2 at(float x, float y) const { return {panel.min.x + x * s, panel.min.y + y * s}; }
  [[nodiscard]] ui::Rect rect(float x0, float y0, float x1, float y1) const {
    return {at(x0, y0), at(x1, y1)};
  }
};

// Both edges count as inside, so a pointer exactly on a shared border hits two neighbouring cells.
// The frame settles this by keeping the first entry hovered.
[[nodiscard]] bool wp_inside(const ui::Rect& r, ui::Vec2 p) {
  return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}
[[nodiscard]] bool wp_within(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

void wp_outline(const ui::Painter& painter, const ui::Rect& rect, float width, ui::Color32 colour) {
  ui::Shape shape;
  shape.value = ui::RectShape{rect, {}, ui::kTransparent, ui::Stroke{width, colour}, ui::StrokeKind::Inside};
  static_cast<void>(ui::painter_add(painter, std::move(shape)));
}

// The first `limit` characters of a UTF-8 text.
[[nodiscard]] std::string wp_first_characters(std::string_view text, std::size_t limit) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < limit && pos < text.size(); ++n) static_cast<void>(base::next_utf8(text, pos));
  return std::string(text.substr(0, pos));
}

// The first reason stays: later ones are dropped while a non-empty text is stored. Looking and
// storing happen under one guard. For example, with nothing stored and no runtime, the first
// cell's missing icon is noted and the later row label failure is not.
void wp_note_diagnostic(const ui::UiContext& context, std::string_view reason) {
  const ui::WidgetMemoryGuard guard(context);
  const std::optional<std::string> stored = ui::widget_state_get_text(guard.memory(), wp_diagnostic_id());
  if (stored && !stored->empty()) return;
  ui::widget_state_put_text(
      guard.memory(), wp_diagnostic_id(),
      wp_first_characters(fmt::format("{}{}", kDiagnosticPrefix, reason), kDiagnosticCharacters));
}

// The UI font's text in the rectangle: size 10 s, narrowed to fit, white, centred vertically and for
// the missing icon's "?" also horizontally.
void wp_fallback_text(const ui::Painter& painter, const ui::Rect& rect, const std::string& text, bool centred,
                      float scale) {
  // Written as negated comparisons so that a NaN size is refused together with zero and negative
  // ones.
  if (text.empty() || !(rect.width() > 0.0F) || !(rect.height() > 0.0F)) return;
  const std::shared_ptr<ui::TextLayout> layout = ui::context_text_layout(painter.context);
  if (!layout) return;
  ui::FontId font;
  font.size = kCaptionSize * scale;
  std::shared_ptr<const ui::Galley> galley = layout->layout_no_wrap(text, font, kWhite);
  // One proportional step, not a search: a text 142 wide in a rectangle 71 wide goes from size 10
  // to size 5. The clip below cuts whatever still sticks out.
  if (galley->rect.width() > rect.width()) {
    font.size = font.size * rect.width() / galley->rect.width();
    galley = layout->layout_no_wrap(text, font, kWhite);
  }
  // Measured before the galley is moved into the paint call, which leaves the pointer empty.
  const float width = galley->rect.width();
  const float height = galley->rect.height();
  const float x = centred ? rect.center().x - width / 2.0F : rect.min.x;
  const ui::Painter clipped{painter.clip.intersect(rect), painter.context, painter.layer};
  static_cast<void>(
      ui::painter_galley(clipped, {x, rect.center().y - height / 2.0F}, std::move(galley), kWhite));
}

// Returns the cached texture while the digest of the artwork is unchanged; otherwise uploads the
// pixels and replaces the record under the same id. The lookup's guard ends with its block, so the
// widget memory is not held during the upload, and a second guard is taken to store the result.
[[nodiscard]] std::optional<ui::TextureId> wp_icon_texture(const ui::UiContext& context, std::uint8_t weapon,
                                                           bool highlighted, const PanelIcon& icon) {
  const ui::WidgetId id = wp_icon_id(weapon, highlighted);
  {
    const ui::WidgetMemoryGuard guard(context);
    if (const auto* cached = guard.memory().find_value<WeaponIconTexture>(id);
        cached != nullptr && cached->digest == icon.source_digest) {
      return cached->handle.id();
    }
  }
  // The pixel buffer must hold exactly four bytes per pixel, 3136 for an icon of 28 by 28. The
  // product is formed in size_t because two 16-bit sides times four can exceed an int. On a
  // mismatch the caller draws its fallback.
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return std::nullopt;
  WeaponIconTexture record;
  record.handle = ui::load_ui_texture(
      context, fmt::format("original-weapon-{}-{}", weapon, highlighted ? "hi" : "lo"),
      ui::color_image_from_rgba({icon.width, icon.height}, icon.rgba), ui::TextureOptions{});
  record.digest = icon.source_digest;
  // The id is read before the record is moved into the memory.
  const ui::TextureId texture = record.handle.id();
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(id, std::move(record));
  IconUploads uploads = guard.memory().get<IconUploads>(wp_uploads_id()).value_or(IconUploads{});
  ++uploads.count;
  guard.memory().put(wp_uploads_id(), uploads);
  return texture;
}

// Without a runtime the delay is unknown, which differs from a known delay of zero: unknown gives
// neither a highlight nor a dither.
[[nodiscard]] WeaponDelay wp_delay(WeaponPanelRuntime* runtime, std::uint8_t weapon) {
  return runtime != nullptr ? runtime->weapon_delay(weapon) : WeaponDelay{};
}

// What one frame of the panel works with.
struct PanelFrame {
  ui::Ui& region;
  const WeaponMenuView& view;
  WeaponPanelRuntime* runtime;
  Units units;
  ui::Painter painter;
  ui::Rect screen;
  // Read once per frame, so every cell is tested against the same pointer position.
  std::optional<ui::Vec2> pointer;
  std::optional<std::uint8_t> clicked{};
  std::optional<std::size_t> hovered_entry{};
  std::optional<std::size_t> focused_entry{};
  bool hovered_empty = false;
};

// The pointer must also lie inside the region's clip, so a cell whose visible part is cut off does
// not react there.
[[nodiscard]] bool wp_hovered(const PanelFrame& frame, const ui::Rect& hover) {
  return frame.pointer && wp_inside(hover, *frame.pointer) &&
         wp_inside(frame.region.clip_rect(), *frame.pointer);
}

// One entry's cell; whether it is hovered.
bool wp_entry_cell(PanelFrame& frame, std::size_t index, const ui::Rect& hover, const ui::Rect& icon_square,
                   const ui::Rect& outline) {
  const WeaponMenuEntry& entry = frame.view.entries[index];
  const float s = frame.units.s;
  const bool hovered = wp_hovered(frame, hover);
  // A cell reaching past the screen is not clickable, which also blocks clicks on cells that are
  // still partly outside while the panel slides in.
  const bool clickable =
      frame.region.enabled() && entry.available && !frame.view.paused && wp_within(hover, frame.screen);
  const ui::WidgetId id =
      ui::IdHasher().id(frame.region.id()).key(kWeaponCellKey).u8(entry.weapon_id).finish();
  const bool was_enabled = frame.region.enabled();
  // The interaction takes its enabled state from the region, so the region is switched for this
  // one call and then restored. Without the restore, one unusable weapon would disable all the
  // cells after it.
  frame.region.set_enabled(clickable);
  const ui::Response response = ui::ui_interact(frame.region, hover, id, ui::kSenseClickFocusable);
  frame.region.set_enabled(was_enabled);
  const bool focused = ui::response_has_focus(response);
  const WeaponDelay delay = wp_delay(frame.runtime, entry.weapon_id);
  const bool selected = frame.view.has_selection && frame.view.selected_weapon == entry.weapon_id;

  std::vector<std::string> parts;
  if (entry.stock_kind == 1) {
    parts.push_back(entry.stock_count < 0 ? std::string("Stock: unlimited")
                                          : fmt::format("Stock: {}", entry.stock_count));
  }
  if (delay.known) parts.push_back(fmt::format("Delay: {}", delay.turns));
  if (selected) parts.emplace_back("Selected");
  if (frame.view.paused) parts.emplace_back("Paused");
  if (!entry.available) parts.emplace_back("Unavailable");
  std::string description;
  for (const std::string& part : parts) {
    if (!description.empty()) description += " \u00b7 ";
    description += part;
  }

  // The first click of a frame is kept; the weapon id, not the entry index, is what the host
  // receives.
  if (clickable && response.clicked && !frame.clicked) frame.clicked = entry.weapon_id;

  // Depends only on the pointer and a known delay of zero. An unavailable weapon or a paused match
  // can therefore still show the highlighted icon although the cell cannot be clicked.
  const bool highlighted = hovered && delay.known && delay.turns == 0;
  bool icon_drawn = false;
  if (frame.runtime != nullptr) {
    const std::optional<PanelIcon> icon = frame.runtime->weapon_icon_variant(entry.weapon_id, highlighted);
    if (icon && icon->width >= kSmallestIcon && icon->height >= kSmallestIcon) {
      if (const std::optional<ui::TextureId> texture =
              wp_icon_texture(frame.region.context(), entry.weapon_id, highlighted, *icon)) {
        const auto w = static_cast<float>(icon->width);
        const auto h = static_cast<float>(icon->height);
        // Texture coordinates are fractions of the icon's size, so the same 24 by 24 pixels are
        // cut from any icon: a width of 32 gives 0.125 to 0.875, a width of 28 gives 1/7 to 1.
        const ui::Rect uv{{kIconCropStart / w, kIconCropStart / h}, {kIconCropEnd / w, kIconCropEnd / h}};
        static_cast<void>(ui::painter_image(frame.painter, *texture, icon_square, uv, kWhite));
        icon_drawn = true;
      }
    }
  }
  // Reached without a runtime, without an icon, with one that is too small or with a pixel buffer
  // of the wrong size. The accessible description then says so as well.
  if (!icon_drawn) {
    const std::string missing = fmt::format(
        "Original {} icon or its native 4,4 crop unavailable; readable fallback.", highlighted ? "HI" : "LO");
    description = description.empty() ? missing : description + " \u00b7 " + missing;
    paint_weapon_caption(frame.runtime, frame.painter, icon_square, base::text_bytes("?"),
                         caption_kind(CaptionKind::kMissingIcon), s);
  }
  // A checkerboard of black squares, each one unit wide. Even lines start at column 1 and odd
  // lines at column 0, which gives 12 squares a line and 288 in all, gathered in one mesh so that
  // the painter gets a single shape. It is added after the icon in order to cover it.
  if (delay.known && delay.turns != 0) {
    ui::Mesh mesh;
    for (int y = 0; y < static_cast<int>(kIconSide); ++y) {
      for (int x = (y + 1) % 2; x < static_cast<int>(kIconSide); x += 2) {
        const ui::Vec2 p{icon_square.min.x + static_cast<float>(x) * s,
                         icon_square.min.y + static_cast<float>(y) * s};
        ui::mesh_add_rect_with_uv(mesh, ui::Rect{p, {p.x + s, p.y + s}}, ui::Rect{}, kBlack);
      }
    }
    ui::Shape shape;
    shape.value = ui::MeshShape{std::make_shared<const ui::Mesh>(std::move(mesh))};
    static_cast<void>(ui::painter_add(frame.painter, std::move(shape)));
  }
  wp_outline(frame.painter, outline, s,
             !hovered ? kBlack : (delay.known && delay.turns == 0 ? kWhite : kGrey));
  // The focus ring lies one unit inside the icon and is left out under the pointer, where the
  // outline already marks the cell.
  if (!hovered && focused) {
    wp_outline(frame.painter,
               ui::Rect{{icon_square.min.x + s, icon_square.min.y + s},
                        {icon_square.max.x - s, icon_square.max.y - s}},
               s, kFocusBlue);
  }

  ui::ControlInfo info;
  info.kind = ui::kKindButton;
  info.label = entry.name;
  info.enabled = clickable;
  info.selected = selected ? 1 : 0;
  ui::describe_widget_node(frame.region.context(), id, hover, std::move(info));
  // Runs after the node is described, because it adds to that node; the info was moved away by the
  // call above.
  ui::update_widget_node(frame.region.context(), id, [&](ui::AccessNode& node) {
    if (!description.empty()) node.description = description;
    node.selected = selected;
  });
  if (hovered && !frame.hovered_entry) frame.hovered_entry = index;
  if (focused && !frame.focused_entry) frame.focused_entry = index;
  return hovered;
}

// Picks the entry under the pointer, then the focused one, then the selected one. A hovered empty
// cell suppresses the strip altogether, even if a weapon is selected. The selection is looked up
// among all menu entries, so a weapon that got no cell can still be named.
void wp_strip(PanelFrame& frame, std::size_t rows) {
  if (frame.hovered_empty) return;
  std::optional<std::size_t> shown = frame.hovered_entry ? frame.hovered_entry : frame.focused_entry;
  if (!shown && frame.view.has_selection) {
    for (std::size_t i = 0; i < frame.view.entries.size(); ++i) {
      if (frame.view.entries[i].weapon_id == frame.view.selected_weapon) {
        shown = i;
        break;
      }
    }
  }
  if (!shown) return;
  const WeaponMenuEntry& entry = frame.view.entries[*shown];
  const WeaponDelay delay = wp_delay(frame.runtime, entry.weapon_id);
  // Starts 3 units below the rows and is 16 high, so 3 of the 22 base units stay free beneath it.
  // With two rows it spans 61 to 77 in a panel 80 high.
  const float top = kRowPitch * static_cast<float>(rows) + 3.0F;
  const float bottom = top + 16.0F;
  static_cast<void>(
      ui::painter_rect_filled(frame.painter, frame.units.rect(3.0F, top, 148.0F, bottom), kBlack));
  paint_weapon_caption(
      frame.runtime, frame.painter, frame.units.rect(6.0F, top, 148.0F, bottom), base::text_bytes(entry.name),
      caption_kind(delay.known ? CaptionKind::kKnownDelay : CaptionKind::kUnknownDelay, delay.turns),
      frame.units.s);
  // The count shares the strip's right end with the name and is painted over it. It appears only
  // for a weapon that is ready and has a positive counted stock; an unlimited or empty stock shows
  // nothing here.
  if (delay.known && delay.turns == 0 && entry.stock_kind == 1 && entry.stock_count > 0) {
    const std::string count = fmt::format("x{}", entry.stock_count);
    paint_weapon_caption(frame.runtime, frame.painter, frame.units.rect(121.0F, top, 148.0F, bottom),
                         base::text_bytes(count), caption_kind(CaptionKind::kStock), frame.units.s);
  }
}

}  // namespace

// Four consecutive ids form a row: 1 to 4 give row 1, 5 gives (5 - 1) / 4 + 1 = 2, and 48 gives
// row 12. Ids outside 1 to 48 are skipped, and so is a fifth entry of the same row. Rows without
// entries are left out, so the row number and its position on the panel can differ.
std::vector<PanelRow> panel_rows(std::span<const WeaponMenuEntry> entries) {
  std::vector<PanelRow> rows;
  for (std::uint8_t number = 1; number <= kPanelRowsLimit; ++number) {
    PanelRow row;
    row.number = number;
    for (std::size_t i = 0; i < entries.size() && row.entries.size() < kPanelCellsPerRow; ++i) {
      const std::uint8_t id = entries[i].weapon_id;
      if (id >= 1 && id <= kLastWeaponId && (id - 1) / kPanelCellsPerRow + 1 == number)
        row.entries.push_back(i);
    }
    if (!row.entries.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// The tightest of full size, width and height decides. Twelve rows need 29 * 12 + 52 = 400 units
// of height, so a screen of 320 by 200 gives min(1, 1.89, 0.5) = 0.5.
float panel_scale(const ui::Rect& screen, std::size_t rows) noexcept {
  const float needed_height = kRowPitch * static_cast<float>(rows) + kNeededExtraHeight;
  const float s = std::min({1.0F, screen.width() / kNeededWidth, screen.height() / needed_height});
  // The comparison also turns a NaN of a degenerate screen into the smallest scale.
  if (!(s >= std::numeric_limits<float>::min())) return std::numeric_limits<float>::min();
  return s;
}

ui::Rect panel_rect(const ui::Rect& screen, std::size_t rows, std::int32_t progress) noexcept {
  const float s = panel_scale(screen, rows);
  const float height = kRowPitch * static_cast<float>(rows) + kBaseHeight;
  // Computed in unsigned arithmetic, where wrapping is defined. Full progress of 65536 leaves 0
  // hidden and no offset; half progress leaves 32768, and 32768 * 181 >> 16 is 90 whole units to
  // the right, scaled afterwards.
  const std::uint32_t hidden = static_cast<std::uint32_t>(kPanelShown) - static_cast<std::uint32_t>(progress);
  const std::int32_t u = static_cast<std::int32_t>(hidden * kSlideDistance) >> 16;
  const float offset = static_cast<float>(u) * s;
  const float bottom = screen.max.y - kBottomGap * s;
  return ui::Rect{{screen.max.x - kLeftInset * s + offset, bottom - height * s},
                  {screen.max.x - kRightGap * s + offset, bottom}};
}

// Background and grid go first, then the cells with their row labels, and the strip last. The
// order matters for state too: the cells record hover, focus and click in the frame, each label
// needs the hover result of its whole row, and the strip needs that of all rows.
std::optional<std::uint8_t> weapon_panel_paint(ui::Ui& region, const ui::Rect& screen,
                                               const WeaponMenuView& view, WeaponPanelRuntime* runtime,
                                               std::int32_t progress) {
  const std::vector<PanelRow> rows = panel_rows(view.entries);
  const std::size_t n = rows.size();
  const Units units{panel_rect(screen, n, progress), panel_scale(screen, n)};
  const ui::Painter& base = region.painter();
  PanelFrame frame{region,
                   view,
                   runtime,
                   units,
                   ui::Painter{region.clip_rect().intersect(units.panel), base.context, base.layer},
                   screen,
                   ui::with_input(region.context(), [](ui::InputState& input) { return input.pointer; })};
  const float s = units.s;
  const auto rows_f = static_cast<float>(n);

  static_cast<void>(ui::painter_rect_filled(frame.painter, units.panel, kBlack));
  wp_outline(frame.painter, units.panel, s, kGrey);
  for (const float x : kGridColumns) {
    static_cast<void>(ui::painter_rect_filled(
        frame.painter, units.rect(x, 1.0F, x + 1.0F, kRowPitch * rows_f + 2.0F), kGrey));
  }
  for (std::size_t k = 0; k < n; ++k) {
    const float y = kRowPitch * static_cast<float>(k) + 30.0F;
    static_cast<void>(ui::painter_rect_filled(frame.painter,
                                              units.rect(1.0F, y, kPanelWidthUnits - 1.0F, y + 1.0F), kGrey));
  }

  for (std::size_t k = 0; k < n; ++k) {
    const float row_top = kRowPitch * static_cast<float>(k);
    bool row_hovered = false;
    for (std::size_t j = 0; j < kPanelCellsPerRow; ++j) {
      const float x = kIconLeft + kRowPitch * static_cast<float>(j);
      const ui::Rect icon_square =
          units.rect(x, row_top + kIconTop, x + kIconSide, row_top + kIconTop + kIconSide);
      const ui::Rect outline = units.rect(x - 1.0F, row_top + kIconTop - 1.0F, x + kIconSide + 1.0F,
                                          row_top + kIconTop + kIconSide + 1.0F);
      // The fourth cell would reach from 123 to 152, one unit past the panel, hence the
      // intersection.
      const ui::Rect hover =
          units.rect(x, row_top + kIconTop, x + kHoverSide, row_top + kIconTop + kHoverSide)
              .intersect(units.panel);
      // Empty places still react to the pointer: they light the row label and the outline and hide
      // the strip, but are never clickable.
      if (j >= rows[k].entries.size()) {
        const bool hovered = wp_hovered(frame, hover);
        frame.hovered_empty = frame.hovered_empty || hovered;
        row_hovered = row_hovered || hovered;
        wp_outline(frame.painter, outline, s, hovered ? kGrey : kBlack);
        continue;
      }
      const std::size_t index = rows[k].entries[j];
      ZK_CHECK(index < view.entries.size(), "a panel row names an entry of the weapon menu");
      // The call has to stand left of the ||. The other way round, a hovered cell would
      // short-circuit the expression and the remaining cells of the row would not be painted.
      row_hovered = wp_entry_cell(frame, index, hover, icon_square, outline) || row_hovered;
    }
    const ui::Rect label_span = units.rect(1.0F, row_top + 1.0F, 33.0F, row_top + 30.0F);
    // A separate clip keeps a label from running into the first icon column.
    const ui::Painter label_painter{frame.painter.clip.intersect(label_span), frame.painter.context,
                                    frame.painter.layer};
    const std::string label = fmt::format("F{}", rows[k].number);
    paint_weapon_caption(runtime, label_painter, units.rect(6.0F, row_top + 4.0F, 33.0F, row_top + 30.0F),
                         base::text_bytes(label), caption_kind(CaptionKind::kRowLabel, row_hovered ? 1 : 0),
                         s);
  }
  wp_strip(frame, n);
  return frame.clicked;
}

// Settles on a palette selector or a refusal reason, then encodes and draws; success returns at
// once. Every other path notes the reason and falls back to the UI font. The fallback shows the
// text with its delay suffix only if drawing itself was the obstacle; a caption refused earlier
// appears as it was passed in.
void paint_weapon_caption(WeaponPanelRuntime* runtime, const ui::Painter& painter, const ui::Rect& text_rect,
                          std::span<const std::uint8_t> caption, std::uint64_t kind_word, float scale) {
  const std::string text_in(base::bytes_text(caption));
  const auto kind = static_cast<CaptionKind>(static_cast<std::uint32_t>(kind_word));
  const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(kind_word >> 32));
  std::optional<std::string> reason;
  bool drawing_failed = false;
  std::string formatted = text_in;
  std::uint8_t selector = 0;
  // A zero byte is refused with the same sentence as an overlong caption.
  if (caption.size() > kMaxCaptionBytes || std::ranges::find(caption, std::uint8_t{0}) != caption.end()) {
    reason = std::string(kCaptionTooLong);
  } else {
    switch (kind) {
      case CaptionKind::kKnownDelay:
      case CaptionKind::kDelayAlternate:
        // A delay of 3 turns the caption "Name" into "Name(3)" in selector 9, while a delay of 0
        // leaves it unchanged in selector 15.
        selector = value != 0 ? 9 : 15;
        if (value != 0) formatted = fmt::format("{}({})", text_in, value);
        break;
      case CaptionKind::kMissingIcon:
        reason = std::string(kCaptionIconUnavailable);
        break;
      case CaptionKind::kStock:
        selector = 15;
        break;
      case CaptionKind::kRowLabel:
        selector = (value & 1) != 0 ? 7 : 8;
        break;
      case CaptionKind::kUnknownDelay:
      default:
        reason = std::string(kCaptionDelayUnknown);
        break;
    }
  }
  if (!reason) {
    auto encoded = base::encode_windows_1252(formatted);
    if (!encoded) {
      reason = fmt::format("{}{}", kCaptionEncodingPrefix, encoded.error().message());
    } else if (encoded->size() > kMaxEncodedCaptionBytes) {
      reason = std::string(kCaptionTooLong);
    } else if (runtime == nullptr) {
      reason = std::string(kCaptionNoRuntime);
      drawing_failed = true;
    } else {
      auto drawn = runtime->draw_palette_text(painter, selector, *encoded, text_rect.min, scale);
      if (drawn) return;
      reason = std::move(drawn).error();
      drawing_failed = true;
    }
  }
  // Noted before the fallback is drawn, so the reason is kept even if no text layout exists and
  // nothing appears.
  wp_note_diagnostic(painter.context, *reason);
  wp_fallback_text(painter, text_rect, drawing_failed ? formatted : text_in,
                   kind == CaptionKind::kMissingIcon, scale);
}

std::optional<std::string> weapon_palette_diagnostic(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  std::optional<std::string> stored = ui::widget_state_get_text(guard.memory(), wp_diagnostic_id());
  // An empty text counts as none, matching the check made when a reason is stored.
  if (!stored || stored->empty()) return std::nullopt;
  return stored;
}

// Counts uploads, not live textures: changed artwork raises it again, and releasing the textures
// does not lower it.
std::uint64_t weapon_icon_uploads(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory().get<IconUploads>(wp_uploads_id()).value_or(IconUploads{}).count;
}

// Takes the records of both variants of each weapon out of the memory and drops them, handles
// included. An id without a record is simply passed over. The next paint that needs an icon finds
// no cached record and uploads it anew.
void release_weapon_icon_textures(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  for (std::uint8_t weapon = 1; weapon <= kLastWeaponId; ++weapon) {
    for (const bool highlighted : {false, true}) {
      static_cast<void>(guard.memory().take_value<WeaponIconTexture>(wp_icon_id(weapon, highlighted)));
    }
  }
}

}  // namespace zk::weapon_paint
