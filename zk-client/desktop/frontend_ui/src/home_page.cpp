// The original-style home page, its focus request and what its choices ask of the shell.
#include "zk/frontend_ui/home_page.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_ui/page_frame.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

using dialog_geometry::DialogUnitsRect;

constexpr ui::Color32 kInk = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kPictureTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kFocusRing = ui::Color32::rgba(120, 0, 20, 255);
constexpr float kFocusRingInset = 1.0F;
constexpr std::uint8_t kFocusRingRadius = 2;
constexpr float kHomeScrollBar = 8.0F;

constexpr std::uint16_t kHomeCaptionString = 119;
constexpr std::uint16_t kHeaderBitmapId = 333;
// The negative y lifts the backdrop above the page origin. The part that then stands above the
// page is cut by the clip that draw_page sets.
constexpr ui::Vec2 kBackdropOffset{0.0F, -dialog_geometry::kBackdropBitmapRise};
constexpr ui::Vec2 kHeaderOffset{3.0F, 5.0F};
// The box ends at x = 61 and y = 24 from the page origin, just left of the Library text entry,
// which starts at 66 and has the same bottom edge.
constexpr ui::Rect kCaptionBox = ui::Rect::from_min_size({4.0F, 3.0F}, {57.0F, 21.0F});
constexpr float kCaptionTextIndent = 10.0F;
constexpr float kCaptionClipInset = 2.0F;
constexpr float kCaptionFallbackSize = 11.0F;
constexpr float kHintFallbackSize = 14.0F;
constexpr float kEntryTextSize = 12.0F;
// The Multiplayer picture carries no text of its own: its name sits on a line this far below it.
constexpr float kMultiplayerTextDrop = 7.0F;
// A template rectangle this small for the Multiplayer entry is a placeholder of the earlier game.
constexpr float kPlaceholderExtent = 2.0F;

constexpr std::uint32_t kMenuAreaControl = 1302;
constexpr DialogUnitsRect kMenuAreaRect{2, 15, 419, 218};
constexpr float kMenuAreaDrop = 1.0F;
constexpr std::uint32_t kHintControl = 1003;
constexpr DialogUnitsRect kHintRect{79, 228, 325, 30};
constexpr ui::Rect kHintFallback = ui::Rect::from_min_size({119.0F, 377.0F}, {487.0F, 44.0F});
// In the page's focus order the whole menu stands at the place of this control.
constexpr std::uint32_t kMenuTabControl = 1216;

// The Multiplayer entry's size when its picture is missing; its built-in rectangle is a placeholder.
constexpr ui::Vec2 kMultiplayerBuiltInSize{96.0F, 64.0F};

// One entry drawn from a picture. The control id finds its rectangle in the template, its place in
// the tab order and its activation sound; normal and lit are ids into the resources' bitmaps.
struct ImageEntry {
  HomeAction action;
  std::uint16_t dialog;
  std::uint32_t control;
  DialogUnitsRect default_rect;
  std::uint16_t normal;
  std::uint16_t lit;
  // From the page origin, used when the entry's dialog is missing.
  ui::Vec2 fallback;
};

// The entries are drawn and registered in this order. Exit is the one entry that belongs to the
// page dialog; the other six take their place from the menu dialog nested inside it.
constexpr std::array<ImageEntry, 7> kImageEntries{{
    {HomeAction::Play, kHomeMenuDialogId, 1214, {243, 133, 83, 54}, 211, 218, {368.0F, 241.0F}},
    {HomeAction::Multiplayer, kHomeMenuDialogId, 1215, {1, 1, 1, 1}, 334, 335, {502.0F, 228.0F}},
    {HomeAction::Settings, kHomeMenuDialogId, 1216, {286, 17, 67, 71}, 217, 216, {433.0F, 54.0F}},
    {HomeAction::Credits, kHomeMenuDialogId, 1217, {358, 8, 53, 80}, 212, 219, {540.0F, 37.0F}},
    {HomeAction::QuickTwoPlayer, kHomeMenuDialogId, 1252, {14, 161, 77, 38}, 272, 273, {23.0F, 287.0F}},
    {HomeAction::QuickOnePlayer, kHomeMenuDialogId, 1253, {14, 124, 77, 35}, 270, 271, {22.0F, 227.0F}},
    {HomeAction::Exit, kHomePageDialogId, 1248, {405, 0, 18, 15}, 323, 324, {609.0F, 0.0F}},
}};

// The text entries, in points from the page origin.
struct TextEntry {
  // Only the horizontal edges differ between text entries; top and bottom are shared. Library,
  // from 66 to 136, becomes a button 70 points wide and 22 high.
  HomeAction action;
  float left;
  float right;
};
constexpr float kTextEntryTop = 2.0F;
constexpr float kTextEntryBottom = 24.0F;
// draw_page reads the clicks by position: 0 is Library, 1 is Help and 2 is ComputerVsComputer.
// Reordering this table means changing that code too.
constexpr std::array<TextEntry, 3> kTextEntries{{
    {HomeAction::Library, 66.0F, 136.0F},
    {HomeAction::Help, 139.0F, 196.0F},
    {HomeAction::ComputerVsComputer, 200.0F, 365.0F},
}};

// Without the backdrop the program's heading stands in the free part of the page above the left
// column of the menu.
constexpr ui::Rect kHeadingArea{{24.0F, 44.0F}, {420.0F, 210.0F}};
constexpr float kHeadingGap = 8.0F;

// The label is more than display text: for picture entries it is also part of the widget id, so
// labels have to stay distinct and changing one changes the id.
struct EntryTexts {
  std::string_view label;
  std::string_view hint;
};
// Indexed by the numeric value of HomeAction, so the rows must stay in the order of the enum. A
// new action needs its row here and a matching kHomeActionCount.
constexpr std::array<EntryTexts, 10> kEntryTexts{{
    {"Play", "Set up a local game. Your teams, landscape and rules are retained."},
    {"Multiplayer", "Connect to a multiplayer lobby or host a game."},
    {"Settings", "Game settings, original data, audio, controls and accessibility."},
    {"Credits", "Credits and the supplied About document."},
    {"Help", "Client controls, supplied notes and Help availability."},
    {"Quick 2 Player", "Prepare a two-human local match. Review the setup before starting."},
    {"Quick 1 Player", "Prepare a game against the computer. Choose its difficulty in team details."},
    {"Computer vs computer", "Watch two computer teams play. Review their skills and rules in Setup."},
    {"Library", "Teams, schemes, terrain and sound banks."},
    {"Exit", "Exit Tumbets 2."},
}};

// The front-end sound of an activated control, by its control id.
std::uint32_t activation_sound(std::uint32_t control) {
  // Of the picture entries on this page only Exit, control 1248, has a case of its own and gives
  // 23. The others, such as Play with 1214, fall through to 25.
  switch (control) {
    case 1066:
      return 28;
    case 1121:
      return 9;
    case 1248:
      return 23;
    case 4000:
    case 4001:
      return 17;
    default:
      return 25;
  }
}

ui::Rect offset(const ui::Rect& rect, ui::Vec2 by) {
  return {rect.min + by, rect.max + by};
}

// Moves all four edges inwards, so the result is smaller by twice the amount: 57 by 21 inset by 2
// gives 53 by 17.
ui::Rect inset(const ui::Rect& rect, float by) {
  return {{rect.min.x + by, rect.min.y + by}, {rect.max.x - by, rect.max.y - by}};
}

// A missing map and a missing id look the same to the caller. The pointer leads into the
// resources' own map, so it must not be kept beyond the life of that entry.
const frontend_menu::DialogTemplate* find_dialog(const HomeResources& resources, std::uint16_t id) {
  if (resources.dialogs == nullptr) return nullptr;
  const auto found = resources.dialogs->find(id);
  return found == resources.dialogs->end() ? nullptr : &found->second;
}

// Follows the same rule as find_dialog: null for no map or no such id, otherwise a pointer into
// the map that the resources refer to.
const ui::TextureHandle* find_bitmap(const HomeResources& resources, std::uint16_t id) {
  if (resources.bitmaps == nullptr) return nullptr;
  const auto found = resources.bitmaps->find(id);
  return found == resources.bitmaps->end() ? nullptr : &found->second;
}

ui::Vec2 bitmap_size(const ui::UiContext& context, const ui::TextureHandle& bitmap) {
  const auto size = ui::texture_meta(context, bitmap.id());
  return {static_cast<float>(size[0]), static_cast<float>(size[1])};
}

// The picture at its own size, full uv, white tint.
void paint_picture(const ui::Painter& painter, const ui::UiContext& context, const ui::TextureHandle& bitmap,
                   ui::Vec2 top_left) {
  const ui::Vec2 size = bitmap_size(context, bitmap);
  static_cast<void>(ui::painter_image(painter, bitmap.id(), ui::Rect::from_min_size(top_left, size),
                                      ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kPictureTint));
}

std::string caption_text(const HomeResources& resources) {
  if (resources.texts != nullptr) {
    std::optional<std::string> text = hints::original_string(*resources.texts, kHomeCaptionString);
    // An empty string in the game's texts counts as missing, so the caption box is not left blank
    // while the built-in caption is available.
    if (text && !text->empty()) return *std::move(text);
  }
  return std::string(kHomeCaptionBuiltIn);
}

void apply_dialog_look(ui::Ui& ui, const frontend_menu::DialogTemplate* dialog) {
  font_roles::apply_template_fonts(ui, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(ui);
}

// The font of the caption and the hint line: dialog 102's font as the style carries it, else the
// built-in size.
ui::FontId page_font(const ui::Ui& ui, bool page_dialog, float built_in) {
  // With a page dialog the size passed in is ignored and the style's override font is used. That
  // holds the right font only while the page dialog's look is the one applied last.
  if (!page_dialog) return ui::FontId{ui::FontFamily{}, built_in};
  return ui.style().override_font.value_or(ui::FontId{});
}

// Picture entries are bare interaction areas with no button widget behind them, so their role,
// name and enabled state have to be given to accessibility here.
void describe_button(const ui::Ui& ui, const ui::Response& response, std::string_view label, bool enabled) {
  ui::ControlInfo info;
  info.kind = ui::kKindButton;
  info.label = std::string(label);
  info.enabled = enabled;
  ui::describe_widget_node(ui.context(), response.id, response.rect, std::move(info));
}

void take_requested_focus(const ui::Response& response) {
  ui::request_focus_and_scroll(response);
  ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
}

// Where a missing picture would stand: a classic face with the entry's name, lit like the picture.
void paint_stand_in(const ui::Painter& painter, const ui::Rect& rect, bool lit, bool pressed,
                    std::string_view label, const ui::FontId& font) {
  // The face turns white when lit, which replaces the change of picture as the sign of hover or
  // focus. An empty label paints the bevel alone.
  frontend_controls::paint_bevel(painter, rect, pressed,
                                 lit ? frontend_controls::kWhite : frontend_controls::kButtonFace);
  if (!label.empty()) {
    static_cast<void>(dialog_geometry::paint_text(painter, rect.center(), dialog_geometry::kAlignCentre,
                                                  label, font, kInk));
  }
}

// The state of one frame's drawing.
struct PageFrame {
  // Holds references to the Ui and the input of draw_page, so it must not outlive that call. The
  // drawing functions share it to pass on geometry, tab stops and the frame's outcome.
  ui::Ui& content;
  const HomePageInput& input;
  ui::Vec2 origin;
  ui::Painter painter;
  dialog_geometry::DialogGeometry page;
  dialog_geometry::DialogGeometry menu;
  // The two outcomes settle ties differently: a later clicked picture replaces image_choice, while
  // sound keeps the first activated entry.
  std::optional<HomeAction> image_choice{};
  std::optional<std::uint32_t> sound{};
};

// Has to run before the entries are drawn, since the backdrop or the plain face covers the page
// area and would otherwise be painted over them.
void draw_decorations(PageFrame& f) {
  const HomeResources& resources = f.input.resources;
  const ui::UiContext& context = f.content.context();
  const ui::TextureHandle* backdrop = find_bitmap(resources, dialog_geometry::kBackdropBitmapId);
  if (backdrop != nullptr) {
    paint_picture(f.painter, context, *backdrop, f.origin + kBackdropOffset);
  } else {
    // Black labels and the hint line need a light page under them when the backdrop is missing.
    const ui::Vec2 size = dialog_geometry::dialog_size_points(f.page);
    static_cast<void>(ui::painter_rect_filled(f.painter, ui::Rect::from_min_size(f.origin, size),
                                              frontend_controls::kFace));
  }
  if (const ui::TextureHandle* header = find_bitmap(resources, kHeaderBitmapId))
    paint_picture(f.painter, context, *header, f.origin + kHeaderOffset);

  const ui::Rect box = offset(kCaptionBox, f.origin);
  frontend_controls::paint_bevel(f.painter, box, true, frontend_controls::kWhite);
  const std::string caption = caption_text(resources);
  // Works on a copy of the painter so that the narrower clip holds for the caption alone and the
  // entries drawn later keep the page's clip.
  ui::Painter caption_painter = f.painter;
  // Two points are kept free on each side so that a long caption is cut before it runs over the
  // bevel. The text starts 10 points from the page origin, which is 6 inside the box.
  caption_painter.clip = f.painter.clip.intersect(inset(box, kCaptionClipInset));
  const bool page_dialog = f.page.dialog_template.has_value();
  static_cast<void>(dialog_geometry::paint_text(
      caption_painter, {f.origin.x + kCaptionTextIndent, box.center().y}, dialog_geometry::kAlignLeftCentre,
      caption, page_font(f.content, page_dialog, kCaptionFallbackSize), kInk));
  // The caption is painted by hand, so this interaction exists to provide an id and a response for
  // its accessibility node and its hover text.
  const ui::Response caption_widget = ui::ui_interact(
      f.content, box, ui::widget_id_with_key(f.content.id(), kHomeCaptionKey), ui::kSenseNone);
  ui::ControlInfo info;
  info.kind = ui::kKindLabel;
  info.label = caption;
  ui::describe_widget_node(context, caption_widget.id, box, std::move(info));
  dialog_geometry::describe_on_hover(caption_widget, caption);
}

// The program's heading where the backdrop's own title would be, with the subtitle once a game-data
// folder is open, as the page frame shows them on Home, and what is missing.
void draw_heading(PageFrame& f) {
  // Uses the same test as draw_decorations, so the heading appears exactly when the plain face was
  // painted in place of the backdrop.
  if (find_bitmap(f.input.resources, dialog_geometry::kBackdropBitmapId) != nullptr) return;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(f.content.id(), "original-home-heading");
  builder.max_rect = offset(kHeadingArea, f.origin);
  builder.layout = 1;
  ui::Ui heading = ui::ui_new_child(f.content, builder);
  ui::ui_style_mut(heading).override_text_color = kInk;
  static_cast<void>(ui::ui_label(
      heading, ui::WidgetText{.text = std::string(kPageFrameHeading), .size = kPageFrameHeadingSize},
      ui::kWrapAtWidth));
  if (f.input.game_data_open) {
    static_cast<void>(ui::ui_label(heading, ui::widget_text_from_str(kPageFrameSubtitle), ui::kWrapAtWidth));
  }
  static_cast<void>(ui::ui_allocate_space(heading, 0.0F, kHeadingGap));
  // An empty status falls back to the "not imported" text, so the heading always ends with a
  // reason for the plain page.
  const std::string_view status =
      f.input.artwork_status.empty() ? kArtworkNotImported : f.input.artwork_status;
  static_cast<void>(ui::ui_label(heading, ui::widget_text_from_str(status), ui::kWrapAtWidth));
}

// Finds the entry's rectangle, lets the Ui interact with it, registers focus and tab order, and
// only then paints, because the choice of picture depends on the interaction. The result goes into
// image_choice and sound of the frame.
void draw_image_entry(PageFrame& f, const ImageEntry& entry) {
  const HomeResources& resources = f.input.resources;
  const ui::UiContext& context = f.content.context();
  const EntryTexts& texts = kEntryTexts[static_cast<std::size_t>(entry.action)];
  const bool in_page = entry.dialog == kHomePageDialogId;
  dialog_geometry::DialogGeometry& geometry = in_page ? f.page : f.menu;

  const ui::TextureHandle* normal = find_bitmap(resources, entry.normal);
  // The normal picture sets the size even when the lit one is drawn, so both start at the same top
  // left corner and the entry does not jump when it lights up.
  ui::Vec2 size = normal != nullptr ? bitmap_size(context, *normal) : ui::Vec2{};
  if (normal == nullptr) {
    // The built-in rectangle's size stands in for the missing picture's.
    const ui::Rect built_in = dialog_geometry::template_control_rect({}, entry.control, entry.default_rect);
    // Multiplayer's built-in rectangle is one unit by one and would leave nothing to click, so it
    // has a size of its own.
    size = entry.action == HomeAction::Multiplayer ? kMultiplayerBuiltInSize
                                                   : ui::Vec2{built_in.width(), built_in.height()};
  }
  const ui::Rect fallback = ui::Rect::from_min_size(f.origin + entry.fallback, size);
  ui::Rect rect = fallback;
  bool from_template = false;
  // With a template the rectangle comes from the dialog; without one it is the fallback position
  // with the size found above. from_template remembers which, because the picture is centred only
  // in a template rectangle.
  if (geometry.dialog_template) {
    rect = dialog_geometry::template_control_rect(geometry, entry.control, entry.default_rect);
    from_template = true;
    // One side of 2 points or less is enough to reject the template's rectangle. The entry then
    // behaves as if its dialog were missing, with its position taken from the table and its
    // picture drawn from the top left corner.
    if (entry.action == HomeAction::Multiplayer &&
        (rect.width() <= kPlaceholderExtent || rect.height() <= kPlaceholderExtent)) {
      rect = fallback;
      from_template = false;
    }
  }

  // The label tells the entries apart under the shared menu key and does not change between
  // frames, so focus and press state stay with the right entry.
  const ui::WidgetId id = ui::widget_id_with_key_pair(f.content.id(), kHomeMenuKey, texts.label);
  const ui::Response response = ui::ui_interact(f.content, rect, id, ui::kSenseClickFocusable);
  const dialog_geometry::PressState press = dialog_geometry::dialog_press_state(response);
  const bool enabled = dialog_geometry::press_enabled(press);
  // A disabled entry does not take the requested focus. home_page_frame disables the whole panel
  // while an overlay is up, so the page does not pull the focus away from behind it.
  if (f.input.focus_request == entry.action && enabled) take_requested_focus(response);

  describe_button(f.content, response, texts.label, enabled);
  hints::accessible_text_node(f.content, response, std::string(texts.hint));

  if (in_page) {
    dialog_geometry::register_tab_stop(f.page, entry.control, response);
  } else {
    // A menu entry is registered twice: under its own control in the menu, which orders the
    // entries among themselves, and under the shared menu control in the page, which places the
    // group among the page's other stops.
    dialog_geometry::register_tab_stop(f.menu, entry.control, response);
    dialog_geometry::register_tab_stop(f.page, kMenuTabControl, response);
  }
  // The dialog's default button claims the focus only when nothing else was requested. Otherwise
  // it would compete with the entry the user is being returned to.
  if (!f.input.focus_request && geometry.dialog_template &&
      dialog_geometry::default_button_id(*geometry.dialog_template) == entry.control) {
    frontend_controls::claim_dialog_focus(f.content, response);
  }
  // The first activated entry decides the sound. Nothing else sets it, so a click on a text entry
  // alone leaves the result's sound empty.
  if (!f.sound && frontend_controls::is_activated(f.content, response))
    f.sound = activation_sound(entry.control);

  // Keyboard focus lights an entry just as hovering or pressing does, so the current choice shows
  // without a mouse.
  const bool lit = dialog_geometry::press_hovered(press) || dialog_geometry::press_pressed(press) ||
                   dialog_geometry::press_focused(press);
  const ui::TextureHandle* picture = find_bitmap(resources, lit ? entry.lit : entry.normal);
  if (picture != nullptr) {
    ui::Vec2 top_left = rect.min;
    if (from_template) {
      // Rounding down keeps the picture on whole points from the rectangle's corner. A picture 96
      // wide in a rectangle 101 wide moves right by floor(2.5) = 2; one that is 5 points too wide
      // moves left by 3.
      top_left.x += std::floor((rect.width() - size.x) / 2.0F);
      top_left.y += std::floor((rect.height() - size.y) / 2.0F);
    }
    paint_picture(f.painter, context, *picture, top_left);
  } else {
    const std::string_view name = entry.action == HomeAction::Multiplayer ? std::string_view{} : texts.label;
    paint_stand_in(f.painter, rect, lit, dialog_geometry::press_pressed(press), name,
                   frontend_controls::style_font(f.content));
  }
  if (entry.action == HomeAction::Multiplayer) {
    static_cast<void>(dialog_geometry::paint_text(
        f.painter, {rect.center().x, rect.max.y + kMultiplayerTextDrop}, dialog_geometry::kAlignCentre,
        texts.label, ui::FontId{ui::FontFamily{}, kEntryTextSize}, kInk));
  }
  if (dialog_geometry::press_focused(press)) {
    static_cast<void>(ui::painter_add(f.painter, ui::Shape{ui::RectShape{inset(rect, kFocusRingInset),
                                                                         {kFocusRingRadius, kFocusRingRadius,
                                                                          kFocusRingRadius, kFocusRingRadius},
                                                                         ui::kTransparent,
                                                                         ui::Stroke{1.0F, kFocusRing},
                                                                         ui::StrokeKind::Inside}}));
    // Scrolls only in the frame in which the focus arrives. Doing so for as long as the entry is
    // focused would undo the user's own scrolling.
    if (response.gained_focus) ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  }
  if (response.clicked) {
    f.image_choice = entry.action;
    // Exit asks for the focus at its click, before home_action_request passes the same context to
    // open_exit_confirmation later in the frame.
    if (entry.action == HomeAction::Exit) ui::request_focus(context, response.id);
  }
}

// True when the entry was clicked.
bool draw_text_entry(PageFrame& f, const TextEntry& entry) {
  const EntryTexts& texts = kEntryTexts[static_cast<std::size_t>(entry.action)];
  // Text entries are placed from the page origin whether or not the dialogs are present; no
  // template control is looked up for them.
  const ui::Rect rect{{f.origin.x + entry.left, f.origin.y + kTextEntryTop},
                      {f.origin.x + entry.right, f.origin.y + kTextEntryBottom}};
  ui::ButtonParams params;
  params.text = ui::WidgetText{.text = std::string(texts.label), .size = kEntryTextSize, .color = kInk};
  const ui::Response response = dialog_geometry::put_button_at(f.content, rect, std::move(params));
  // As with the pictures, an entry that cannot be used does not take the requested focus.
  if (f.input.focus_request == entry.action && response.interactive) {
    ui::request_focus_and_scroll(response);
    if (entry.action == HomeAction::Library)
      ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  }
  frontend_controls::paint_focus_cue(f.content, response, kInk, true);
  hints::accessible_text_node(f.content, response, std::string(texts.hint));
  return response.clicked;
}

// Lays out the page, draws its decorations and entries, then settles tab order, hint line and
// result. The order matters: each part is drawn under the look of its own dialog, and the tab
// order needs the stops that the entries register.
HomeResult draw_page(ui::Ui& content, const HomePageInput& input) {
  const frontend_menu::DialogTemplate* page_dialog = find_dialog(input.resources, kHomePageDialogId);
  const frontend_menu::DialogTemplate* menu_dialog = find_dialog(input.resources, kHomeMenuDialogId);

  dialog_geometry::DialogGeometry page;
  if (page_dialog != nullptr) page.dialog_template = *page_dialog;
  const ui::Vec2 page_size = dialog_geometry::dialog_size_points(page);
  // The allocated area is never smaller than the page, so a small window has something to scroll,
  // and in a large one the page is centred. With 1000 points available and a page 640 wide, the
  // origin is 500 - 320 = 180 from the area's left edge.
  const auto [area, area_response] =
      ui::allocate_sized_response(content, std::max(input.available.x, page_size.x),
                                  std::max(input.available.y, page_size.y), ui::kSenseNone);
  static_cast<void>(area_response);
  const ui::Vec2 centre = area.center();
  // The origin is rounded down to whole points, so an odd amount of spare space does not put the
  // pictures on half points.
  page.origin = {std::floor(centre.x - page_size.x / 2.0F), std::floor(centre.y - page_size.y / 2.0F)};
  // Must come before draw_decorations, whose caption reads the page dialog's font from the style.
  apply_dialog_look(content, page_dialog);

  ui::Painter painter = content.painter();
  painter.clip = painter.clip.intersect(ui::Rect::from_min_size(page.origin, page_size));
  // The members are initialised from left to right, so the origin is read before the page geometry
  // is moved. From here on f.page is the one to use; the local page has been moved from.
  PageFrame f{content, input, page.origin, painter, std::move(page), {}};

  // The menu is a dialog nested in the page: its origin is the corner of the page's menu area, one
  // point lower. Moving that control in the page template moves every menu entry placed by its
  // template.
  const ui::Rect nested = dialog_geometry::template_control_rect(f.page, kMenuAreaControl, kMenuAreaRect);
  if (menu_dialog != nullptr) f.menu.dialog_template = *menu_dialog;
  f.menu.origin = {nested.min.x, nested.min.y + kMenuAreaDrop};

  draw_decorations(f);
  draw_heading(f);

  // The menu's look stays in force for the text entries as well, although they are placed from the
  // page origin.
  apply_dialog_look(content, menu_dialog);
  for (const ImageEntry& entry : kImageEntries) draw_image_entry(f, entry);

  std::array<bool, kTextEntries.size()> clicked{};
  // Every entry is drawn even after one was clicked. The clicks are gathered first and weighed
  // below, so a click never makes the rest of the row vanish for a frame.
  for (std::size_t i = 0; i < kTextEntries.size(); ++i) clicked[i] = draw_text_entry(f, kTextEntries[i]);

  // Both calls have to follow the drawing of the picture entries, because that is where the tab
  // stops are registered.
  dialog_geometry::apply_dialog_tab_order(f.page, content);
  dialog_geometry::apply_dialog_tab_order(f.menu, content);

  // Goes back to the page dialog's look, since page_font below takes the hint line's font from the
  // style.
  apply_dialog_look(content, page_dialog);
  const bool has_page_dialog = page_dialog != nullptr;
  const ui::Rect hint = has_page_dialog
                            ? dialog_geometry::template_control_rect(f.page, kHintControl, kHintRect)
                            : offset(kHintFallback, f.origin);
  static_cast<void>(hints::hint_footer(content, hint, kHomeHintKey, {},
                                       page_font(content, has_page_dialog, kHintFallbackSize)));

  HomeResult result;
  result.sound = f.sound;
  // A frame reports one action at most. Should several entries be clicked at once, the rightmost
  // text entry wins and any text entry comes before a picture.
  if (clicked[2]) {
    result.action = HomeAction::ComputerVsComputer;
  } else if (clicked[1]) {
    result.action = HomeAction::Help;
  } else if (clicked[0]) {
    result.action = HomeAction::Library;
  } else {
    result.action = f.image_choice;
  }
  return result;
}

// The entry of a destination, and the destination an entry leads to.
HomeAction destination_entry(HomeDestination destination) {
  // Each destination has one main entry. The return after the switch covers a value outside the
  // enum, for which Play is the answer.
  switch (destination) {
    case HomeDestination::Play:
      return HomeAction::Play;
    case HomeDestination::Multiplayer:
      return HomeAction::Multiplayer;
    case HomeDestination::Library:
      return HomeAction::Library;
    case HomeDestination::Settings:
      return HomeAction::Settings;
  }
  return HomeAction::Play;
}

// This is not the plain reverse of destination_entry, because four entries lead to Play. Credits,
// Help, Exit and unknown values lead to no destination and give nullopt.
std::optional<HomeDestination> entry_destination(std::uint8_t item) {
  switch (item) {
    case static_cast<std::uint8_t>(HomeAction::Play):
    case static_cast<std::uint8_t>(HomeAction::QuickTwoPlayer):
    case static_cast<std::uint8_t>(HomeAction::QuickOnePlayer):
    case static_cast<std::uint8_t>(HomeAction::ComputerVsComputer):
      return HomeDestination::Play;
    case static_cast<std::uint8_t>(HomeAction::Multiplayer):
      return HomeDestination::Multiplayer;
    case static_cast<std::uint8_t>(HomeAction::Settings):
      return HomeDestination::Settings;
    case static_cast<std::uint8_t>(HomeAction::Library):
      return HomeDestination::Library;
    default:
      return std::nullopt;
  }
}

// These bounds guard the casts from stored bytes to the enums in home_focus_request. They must
// grow with the enums, or new values would be taken for "no request".
constexpr std::uint8_t kHomeActionCount = 10;
constexpr std::uint8_t kHomeDestinationCount = 4;

}  // namespace

std::string_view home_label(HomeAction action) {
  // The action indexes the table directly, so it must be one of the ten real entries and not a
  // "none" value cast to the enum.
  return kEntryTexts[static_cast<std::size_t>(action)].label;
}

std::string_view home_hint(HomeAction action) {
  return kEntryTexts[static_cast<std::size_t>(action)].hint;
}

ui::ScrollArea home_scroll_area() {
  ui::ScrollArea area;
  // A fixed key yields the same salt on each call, so an area built afresh every frame is still
  // recognised as the same one.
  area.id_salt = ui::widget_id_from_key("original-home-scroll").value;
  area.bar_thickness = kHomeScrollBar;
  area.scroll_x = true;
  area.scroll_y = true;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_visibility = ui::ScrollBarVisibility::WhenNeeded;
  return area;
}

HomePageOutput original_home_page(ui::Ui& ui, const ui::ScrollArea& scroll, const HomePageInput& input) {
  // draw_page runs inside the scroll area; its result comes back as the inner value, beside the
  // visible rectangle and the scroll offset.
  auto shown = ui::scroll_area_show(ui, scroll, [&](ui::Ui& content) { return draw_page(content, input); });
  return HomePageOutput{shown.inner, shown.rect, shown.state.offset};
}

// Looks first for an explicitly requested entry, then for a destination the user is coming back
// from. It only reads the state; the TakeFocusRequest change clears both sources afterwards.
std::optional<HomeAction> home_focus_request(const HomePageState& state) {
  const std::uint8_t request = state.exit.home_focus_request;
  const std::uint8_t destination = state.home_return_destination;
  // Any value below 10 names an entry and wins over the return destination. Larger values, the "no
  // request" marker among them, fall through.
  if (request < kHomeActionCount) return static_cast<HomeAction>(request);
  if (destination >= kHomeDestinationCount) return std::nullopt;
  const auto left = static_cast<HomeDestination>(destination);
  // Prefers the entry the user really chose. Coming back from Play after Quick 1 Player focuses
  // Quick 1 Player; if the last item was Library or Help, which do not lead to Play, the focus
  // goes to the Play entry.
  if (entry_destination(state.home_last_item) == left) return static_cast<HomeAction>(state.home_last_item);
  return destination_entry(left);
}

// The focused widget is read at the moment of the call, so this has to run before the help window
// takes the focus.
HomeChange open_client_help(const ui::UiContext& context) {
  return HomeChange{.kind = HomeChangeKind::RequestHelp, .focus = ui::focused_widget(context)};
}

// Turns a choice into a request without touching the state: what must be recorded is listed as
// changes, and the rest is left to the caller as fields.
HomeRequest home_action_request(HomeAction action, const HomeFrameFacts& facts,
                                const ui::UiContext& context) {
  HomeRequest request;
  request.item = action;
  // ChooseEntry is added for every action and comes ahead of any change that opens something, so
  // the last item is already recorded when that one is applied.
  request.changes.push_back(
      HomeChange{.kind = HomeChangeKind::ChooseEntry, .item = static_cast<std::uint8_t>(action)});
  switch (action) {
    case HomeAction::Play:
      request.destination = HomeDestination::Play;
      request.open_local_setup = facts.local_setup_artwork;
      break;
    case HomeAction::Multiplayer:
      request.destination = HomeDestination::Multiplayer;
      break;
    case HomeAction::Settings:
      request.destination = HomeDestination::Settings;
      break;
    case HomeAction::Library:
      request.destination = HomeDestination::Library;
      break;
    case HomeAction::Credits:
      request.changes.push_back(HomeChange{.kind = HomeChangeKind::OpenCredits});
      // The load is asked for only while the document is not there yet, so opening the credits
      // again does not repeat it.
      request.start_about_document_load = !facts.about_document_loaded;
      break;
    case HomeAction::Help:
      request.changes.push_back(open_client_help(context));
      break;
    case HomeAction::QuickTwoPlayer:
      // The three quick entries give a preset number and no destination. For the return of focus,
      // entry_destination still counts them under Play.
      request.quick_preset = 0;
      break;
    case HomeAction::QuickOnePlayer:
      request.quick_preset = 1;
      break;
    case HomeAction::ComputerVsComputer:
      request.quick_preset = 2;
      break;
    case HomeAction::Exit:
      request.changes.push_back(open_exit_confirmation(context));
      break;
  }
  return request;
}

// Draws the page for one frame and reports what it asks for. The state is const here: the caller
// has to apply the returned changes, for instance through apply_home_changes, or the same focus
// would be requested again in the next frame.
HomeRequest home_page_frame(const HomePageState& state, const HomeResources& resources,
                            const HomeFrameFacts& facts, ui::Ui& region) {
  const std::optional<HomeAction> focus = home_focus_request(state);
  const ui::Rect whole = region.max_rect();
  // Fills the whole region first, so the space around a page smaller than the window is black.
  static_cast<void>(ui::painter_rect_filled(region.painter(), whole, kInk));
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(region.id(), "central-panel");
  builder.max_rect = whole;
  // Any open overlay disables the entries behind it; the page is still drawn.
  builder.disabled = state.exit.frontend_overlay != kNoFrontendOverlay;
  ui::Ui panel = ui::ui_new_child(region, builder);
  HomePageInput input;
  input.resources = resources;
  input.focus_request = focus;
  input.available = {whole.width(), whole.height()};
  input.game_data_open = facts.game_data_open;
  input.artwork_status = facts.artwork_status;
  const HomePageOutput shown = original_home_page(panel, home_scroll_area(), input);
  static_cast<void>(ui::ui_allocate_space(region, whole.width(), whole.height()));

  HomeRequest request;
  // This assignment replaces the whole request, so the focus change and the sound must be added
  // after it or they would be lost.
  if (shown.result.action) request = home_action_request(*shown.result.action, facts, region.context());
  // The focus request is taken in every frame the page is drawn, before the choice is recorded.
  request.changes.insert(request.changes.begin(), HomeChange{.kind = HomeChangeKind::TakeFocusRequest});
  // Set whether or not an action was chosen, because the sound follows activation and is gathered
  // apart from the clicks.
  request.sound = shown.result.sound;
  return request;
}

}  // namespace zk::frontend_ui
