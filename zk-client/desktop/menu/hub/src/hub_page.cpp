// The hub's page: the six destination cards with their entrance, focus lift and art wiggle, the
// Quit button with its icon, the Credits, What's new and update buttons, and the Help shortcut to
// the Play card. Everything is recomputed each frame from the menu's frame and state.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <fmt/format.h>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_hub/hub.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"

namespace zk::menu_hub {
namespace {

using menu::MenuFrame;
using menu::MenuRootEventKind;
using menu::MenuScreen;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Each frame runs in one pass: card rectangles are computed from the screen, the focused card is
// looked up, the cards are drawn with that one last, and the small controls are placed below the
// lowest card. Drawing and input are joined, since each card or button helper paints itself and
// reports whether it was activated. The page acts on a card, Quit, Credits or What's new after the
// drawing is done, by opening a destination or queuing a modal event. Animation progress is kept
// in the frame's motion store under ids derived from each widget, so the helpers hold no state
// themselves.
constexpr float kFocusSpeed = 3.5714285F;
// Width over height from which the cards stand in one row; 4:3 itself still counts as wide.
constexpr float kWideRatio = 1.3333334F;
// Angle of each card's picture while it has no focus, indexed like kHubCards.
constexpr std::array<float, kHubCardCount> kRestingTilt{0.0F, 1.4F, -1.2F, 1.0F, -1.6F, 1.2F};
constexpr Color32 kFocusOutline = menu::kCrimson;
constexpr Color32 kKicker = menu::kDarkRed;
constexpr Color32 kDetail = menu::kLabelBrown;
constexpr Color32 kShade = Color32::rgba(20, 8, 2, 40);
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);
constexpr Color32 kQuitFocused = Color32::rgba(138, 13, 34, 217);
constexpr Color32 kQuitResting = Color32::rgba(20, 8, 2, 153);
constexpr Color32 kQuitOutline = menu::kGold;
constexpr Color32 kQuitLabelCream = menu::kCream;

// Maps 0 to 0 and 1 to 1 but overshoots on the way: t = 0.5 gives about 1.066, and the peak is
// about 1.083 near t = 0.6. Callers must accept results above 1.
float ease_out_back(float t) {
  const float d = t - 1.0F;
  return 1.0F + 2.531422F * d * d * d + 1.531422F * d * d;
}

// Advances the stored focus value towards 1 or 0, then shapes it, so it has to run each frame for
// unfocused widgets too or they would not sink back. Gaining focus uses the overshooting curve.
// Losing it uses one that lets go late: at v = 0.5 the result is still 0.9375.
float emphasis(MenuFrame& frame, ui::WidgetId id, bool focused) {
  const float v = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                      focused ? 1.0F : 0.0F, kFocusSpeed),
                             0.0F, 1.0F);
  if (focused) return ease_out_back(v);
  const float k = 1.0F - v;
  return 1.0F - k * k * k * k;
}

// Grows or shrinks around the centre, so the rectangle's middle stays where the layout put it.
Rect scaled(const Rect& rect, float scale) {
  const Vec2 c = rect.center();
  const Vec2 half{rect.width() * scale / 2.0F, rect.height() * scale / 2.0F};
  return Rect{{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
}

Rect moved(const Rect& rect, float dy) {
  return Rect{{rect.min.x, rect.min.y + dy}, {rect.max.x, rect.max.y + dy}};
}

// Returns a pointer into the frame's art map, not a copy, or null when the frame has no map or the
// name is absent.
const menu::MenuArtTexture* find_art(const MenuFrame& frame, std::string_view name) {
  if (frame.art == nullptr) return nullptr;
  const auto found = frame.art->find(name);
  return found == frame.art->end() ? nullptr : &found->second;
}

// Draws one card; true when it was activated.
bool hub_card(MenuFrame& frame, const menu::MenuState& state, std::size_t index, const Rect& base,
              std::string_view detail, bool any_focused) {
  const HubCard& card = kHubCards[index];
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const ui::WidgetId id = hub_card_id(index);
  if (index == 0) menu::register_focus_order(frame.focus, id);
  // Focus and the description get the resting rectangle, not the animated one, so the area handed
  // to them does not shift while the card grows and lifts.
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, base, menu::MenuItemKind::Plain, true);
  menu::describe_menu_widget(frame.ui, id, base, 1, fmt::format("{}: {}", card.title, detail), true);
  const float f = emphasis(frame, id, response.focused);
  // Entrance progress, staggered by index: card 0 starts 0.08 after the transition and card 5 at
  // 0.305, each taking 0.6. It stays unclamped here, so it is negative before the card's turn and
  // passes 1 afterwards; the repaint test at the end relies on that.
  const double p = ((state.clock - state.transition_start) - 0.08 - 0.045 * static_cast<double>(index)) / 0.6;
  const float e = state.reduced_motion ? 1.0F : ease_out_back(static_cast<float>(std::clamp(p, 0.0, 1.0)));
  // A card enters from 2.2 units below its place, and full focus lifts it 1.6 units above.
  // Everything painted below is placed from this rectangle, so picture and text travel with the
  // card.
  const Rect rect = moved(scaled(base, 1.0F + 0.07F * f), (1.0F - e) * 2.2F * u - 1.6F * u * f);

  menu::paint_paper_card(painter, rect, 1.1F * u, static_cast<std::uint32_t>(100 + index),
                         menu::PaperCardLook{u, state.high_contrast, {}});
  if (response.focused) {
    const Rect grown{{rect.min.x - 4.0F, rect.min.y - 4.0F}, {rect.max.x + 4.0F, rect.max.y + 4.0F}};
    menu::stroke_closed_path(painter, menu::rounded_rect_points(grown, 1.2F * u), 3.0F, kFocusOutline);
  }

  const ui::WidgetId wiggle = ui::widget_id_with_key(id, "wiggle");
  float angle = kRestingTilt[index];
  if (response.focused && !state.reduced_motion) {
    const float w = menu::animate_menu_value(frame.motion, wiggle, 1.0F, 2.0F);
    // A damped swing around -3: it starts at -3, reaches +2 at w = 1/6, -6 at w = 1/2 and -2 at w
    // = 5/6, then rests at -3 when w is 1.
    angle = (1.0F - w) * 6.0F * std::sin(3.0F * std::numbers::pi_v<float> * w) - 3.0F;
  } else {
    (void)menu::animate_menu_value(frame.motion, wiggle, 0.0F, 1'000'000.0F);
  }
  // A missing picture just leaves the card without one. The width test also protects the division
  // that derives the height from the aspect ratio.
  if (const menu::MenuArtTexture* art = find_art(frame, response.focused ? card.focused_art : card.art);
      art != nullptr && art->size.x > 0.0F) {
    const float k = index == 0 ? 0.66F : 0.82F;
    const float aw0 = k * rect.width();
    const float ah0 = aw0 * art->size.y / art->size.x;
    const float aw = aw0 * (1.0F + 0.12F * f);
    const float ah = ah0 * (1.0F + 0.12F * f);
    // The picture's centre sits 0.16 of its unenlarged height below the card's top edge, so at
    // rest about a third of it (0.34) sticks out above. Using ah0 for the anchor and ah for the
    // half height makes the focus growth spread evenly around that centre.
    const float top = rect.min.y + 0.16F * ah0 - ah / 2.0F;
    const Rect box{{rect.center().x - aw / 2.0F, top}, {rect.center().x + aw / 2.0F, top + ah}};
    const Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
    // The shadow is the same picture tinted translucent black and set 0.4 units lower; it must be
    // painted before the picture itself.
    menu::paint_rotated_image(painter, art->texture, moved(box, 0.4F * u), uv, angle,
                              Color32::rgba(0, 0, 0, 70));
    menu::paint_rotated_image(painter, art->texture, box, uv, angle, kWhite);
  }

  const float left = rect.min.x + 1.1F * u;
  const float w = rect.width() - 2.2F * u;
  const menu::MenuStyleWord title_style = menu::menu_style(ui::kTransparent, menu::kMenuTitleStyle);
  // The title starts from 3.4 units on the Play card and 2.3 on the others, and is measured
  // against the inner width so that a long title can be reduced.
  const float s = menu::shrink_to_fit(index == 0 ? 3.4F * u : 2.3F * u, w, [&](float size) {
    return menu::measure_menu_text(painter, card.title, size, title_style).x;
  });
  const Vec2 title = menu::measure_menu_text(painter, card.title, s, title_style);
  const auto galley = ui::layout_wrapped(std::string(detail), ui::menu_font_id(true, 0.8F * u), kDetail, w);
  const float detail_height = galley->rect.height();
  // The text block is laid out upwards from the card's bottom. The 1.4 units are the 1.2 step from
  // kicker to title plus the 0.2 gap before the detail, which leaves the detail ending 1.2 units
  // above the edge. A detail that wraps to more lines pushes kicker and title up.
  const float kicker_top = rect.max.y - 1.2F * u - detail_height - title.y - 1.4F * u;
  menu::paint_spaced_caps(painter, u, left, kicker_top, card.kicker, kKicker);
  menu::paint_menu_text(painter, left, kicker_top + 1.2F * u, card.title, s, title_style);
  ui::painter_galley(painter, {left, kicker_top + 1.2F * u + title.y + 0.2F * u}, galley, kDetail);
  // While some card has focus the others are dimmed. This comes last so the shade also lies over
  // the text, and it takes the same rectangle, 1.1 unit size and number as the paper card above;
  // change them together.
  if (any_focused && !response.focused) {
    menu::fill_convex_polygon(
        painter,
        menu::rough_outline_points(rect, 1.1F * u, 0.32F * u, static_cast<std::uint32_t>(100 + index)),
        menu::SolidFill{kShade});
  }
  // Keeps frames coming until the entrance ends, including the wait before a later card starts to
  // move.
  if (p < 1.0 && !state.reduced_motion) ui::request_repaint(frame.ui.context());
  return response.activated;
}

bool quit_button(MenuFrame& frame, const Rect& base) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const ui::WidgetId id = ui::widget_id_from_key(kHubQuitKey);
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, base, menu::MenuItemKind::Plain, true);
  menu::describe_menu_widget(frame.ui, id, base, 1, "Quit", true);
  // Only the painting grows with focus; the focus item above keeps the base rectangle.
  const Rect rect = scaled(base, 1.0F + 0.05F * emphasis(frame, id, response.focused));
  const std::vector<Vec2> body = menu::rounded_rect_points(rect, 0.8F * u);
  menu::fill_convex_polygon(painter, body, menu::SolidFill{response.focused ? kQuitFocused : kQuitResting});
  if (response.focused) menu::stroke_closed_path(painter, body, 2.0F, kQuitOutline);
  const Rect icon{{rect.min.x + 0.4F * u, rect.min.y + 0.3F * u},
                  {rect.min.x + 3.2F * u, rect.min.y + 0.3F * u + rect.height() - 0.6F * u}};
  (void)menu::paint_menu_art(frame, response.focused ? "234" : "233", icon, 0.0F, kWhite);
  const menu::MenuStyleWord style = menu::menu_style(kQuitLabelCream, menu::kMenuPlainStyle);
  const Vec2 label = menu::measure_menu_text(painter, "Quit", 1.3F * u, style);
  // The label is placed from the icon's rectangle, so it keeps its position whether or not the
  // picture was painted.
  menu::paint_menu_text(painter, icon.max.x + 0.5F * u, rect.center().y - label.y / 2.0F, "Quit", 1.3F * u,
                        style);
  return response.activated;
}

}  // namespace

// Position matters: kRestingTilt, the card rectangles and kTeamsCard use the same indices, and
// index 0 gets the larger title and, in a single row, the larger card.
const std::array<HubCard, kHubCardCount> kHubCards{{
    {"Play", "Local battle", "Hotseat \u00B7 vs Computer \u00B7 up to 6 teams", "s211", "s218",
     MenuScreen::Play, 1},
    {"Online", "Multiplayer", "Internet \u00B7 Local network", "s438", "s439", MenuScreen::Online, 0},
    {"Missions", "Campaign", "45 missions \u00B7 Progress saved", "s262", "s264", MenuScreen::Missions, 2},
    {"Teams", "Barracks", "Your squads and their voices", "s265", "s266", MenuScreen::Teams, 3},
    {"Workshop", "Editors", "Terrain \u00B7 Schemes \u00B7 Voices", "s216", "s217", MenuScreen::Workshop, 4},
    {"Settings", "Options", "Audio \u00B7 Video \u00B7 Controls", "s334", "s335", MenuScreen::Settings, 5},
}};

// The id comes from the title, not the position, so titles must stay distinct, and changing one
// changes the card's id.
ui::WidgetId hub_card_id(std::size_t index) {
  return ui::widget_id_from_key_pair(kHubCardKey, kHubCards[index].title);
}

// Without a count the card's fixed detail is used. A count of 0 is still a count and is printed; 3
// gives "3 teams" and 24 tumbets, at eight per team.
std::string teams_detail_line(std::optional<std::size_t> teams) {
  if (!teams) return std::string(kHubCards[kTeamsCard].detail);
  return fmt::format("{} teams \u00B7 {} tumbets", *teams, 8 * *teams);
}

std::array<Rect, kHubCardCount> hub_card_rects(const Rect& screen, const Rect& content, float u) {
  const float W = screen.width();
  const float H = screen.height();
  const float top = content.min.y + 0.05F * H;
  const float gap = 0.016F * W;
  const float small = std::min(24.0F * u, 0.42F * H);
  const float big = std::min(29.0F * u, 0.5F * H);
  const float bottom = top + 2.0F * u + big;
  std::array<Rect, kHubCardCount> rects{};
  if (H > 0.0F && W / H >= kWideRatio) {
    // Play is 1.55 columns wide and the other five one each, hence 6.55 once the five gaps are
    // removed. With a 1600 by 900 screen, u = 10 and content 1438 wide, the gap is 25.6 and c is
    // 200, so Play takes 310 and the last card ends exactly at 1438. All share one bottom edge,
    // with Play 290 tall and the rest 240.
    const float c = (content.width() - 5.0F * gap) / 6.55F;
    rects[0] = Rect{{content.min.x, bottom - big}, {content.min.x + 1.55F * c, bottom}};
    float x = rects[0].max.x + gap;
    for (std::size_t i = 1; i < kHubCardCount; ++i) {
      rects[i] = Rect{{x, bottom - small}, {x + c, bottom}};
      x += c + gap;
    }
    return rects;
  }
  // Otherwise there are two rows of three equal cards. The extra 3.5 units between the rows leave
  // room for pictures that rise above the second row. With u = 10 and a 1000 by 900 screen, r is
  // 168 and the rows start 30 and 233 below top.
  const float c = (content.width() - 2.0F * gap) / 3.0F;
  const float r = 0.7F * small;
  for (std::size_t i = 0; i < kHubCardCount; ++i) {
    const float x = content.min.x + static_cast<float>(i % 3) * (c + gap);
    const float y = top + 3.0F * u + (i < 3 ? 0.0F : r + 3.5F * u);
    rects[i] = Rect{{x, y}, {x + c, y + r}};
  }
  return rects;
}

void menu_hub_page(HubDesktop& desktop, menu::MenuState& state, MenuFrame& frame, const Rect& content) {
  const float u = frame.unit;
  const Rect screen = ui::screen_rect(frame.ui.context());
  const std::array<Rect, kHubCardCount> rects = hub_card_rects(screen, content, u);

  // The Help action brings the focus back to Play while no dialog covers the hub.
  if (frame.focus.actions.help && frame.focus.floor <= frame.focus.layer) {
    // This runs before the search for the focused card, so Play is already treated as focused in
    // the same frame.
    const ui::WidgetId play = hub_card_id(0);
    if (frame.focus.focused != play) {
      frame.focus.focused = play;
      frame.focus.focus_changed_to = play;
    }
  }

  // Stays empty when the focus is on something other than a card, such as Quit; then no card is
  // dimmed and the drawing order is unchanged.
  std::optional<std::size_t> focused;
  for (std::size_t i = 0; i < kHubCardCount; ++i) {
    if (frame.focus.focused == hub_card_id(i)) {
      focused = i;
      break;
    }
  }
  std::array<std::size_t, kHubCardCount> order{0, 1, 2, 3, 4, 5};
  if (focused) {
    // Moves the focused card to the end so it is painted over its neighbours: with card 2 focused
    // the order becomes 0, 1, 3, 4, 5, 2.
    std::rotate(order.begin() + static_cast<std::ptrdiff_t>(*focused),
                order.begin() + static_cast<std::ptrdiff_t>(*focused) + 1, order.end());
  }
  std::optional<std::size_t> activated;
  // This string must outlive the loop, because the Teams card's detail is only a view into it.
  const std::string teams = teams_detail_line(desktop.team_count());
  for (const std::size_t index : order) {
    const std::string_view detail = index == kTeamsCard ? std::string_view(teams) : kHubCards[index].detail;
    if (hub_card(frame, state, index, rects[index], detail, focused.has_value())) activated = index;
  }

  // The row of small controls stands under the lowest card: in two rows that is the second row's
  // bottom, below the height a single row would reach.
  float bottom = rects[0].max.y;
  for (const Rect& rect : rects) bottom = std::max(bottom, rect.max.y);
  const bool quit = quit_button(
      frame, Rect{{content.min.x, bottom + 1.6F * u}, {content.min.x + 8.0F * u, bottom + 5.6F * u}});
  const float row = bottom + 2.2F * u;
  const Rect credits_rect{{content.min.x + 8.8F * u, row}, {content.min.x + 15.0F * u, row + 2.6F * u}};
  const Rect changelog_rect{{credits_rect.max.x + 0.6F * u, row},
                            {credits_rect.max.x + 8.2F * u, row + 2.6F * u}};
  const bool credits = menu::menu_button(frame, ui::widget_id_from_key(kHubCreditsKey), credits_rect,
                                         "Credits", menu::MenuButtonStyle::Outline, true)
                           .activated;
  const bool changelog = menu::menu_button(frame, ui::widget_id_from_key(kHubChangelogKey), changelog_rect,
                                           "What's new", menu::MenuButtonStyle::Outline, true)
                             .activated;
  // The one automatic check of a run starts when the hub first shows.
  if (desktop.automatic_update_checks() && !desktop.updater().update_check_started()) {
    desktop.updater().start_update_check(frame.ui.context());
  }
  // The status is read after the possible start above, and without a label no update button is
  // drawn.
  if (const std::optional<std::string> label =
          update_button_label(desktop.updater().update_status_snapshot())) {
    const Rect update{{content.max.x - 11.0F * u, row}, {content.max.x, row + 2.6F * u}};
    if (menu::menu_button(frame, ui::widget_id_from_key(kHubUpdateKey), update, *label,
                          menu::MenuButtonStyle::Primary, true)
            .activated) {
      state.events.push_back(
          {MenuRootEventKind::OpenModal, static_cast<std::uint8_t>(menu::HubModal::Update)});
    }
  }
  if (activated) {
    const HubCard& card = kHubCards[*activated];
    desktop.play_cached_sound(card.sound);
    frame.cues.push_back(menu::kCueActivated);
    desktop.open_menu_destination(static_cast<std::uint8_t>(card.screen));
  }
  // Quit does not end anything here; it only queues the confirmation dialog.
  if (quit) {
    frame.cues.push_back(menu::kCueModalOpened);
    state.events.push_back(
        {MenuRootEventKind::OpenModal, static_cast<std::uint8_t>(menu::HubModal::QuitConfirmation)});
  }
  if (credits)
    state.events.push_back(
        {MenuRootEventKind::OpenModal, static_cast<std::uint8_t>(menu::HubModal::Credits)});
  if (changelog)
    state.events.push_back(
        {MenuRootEventKind::OpenModal, static_cast<std::uint8_t>(menu::HubModal::WhatsNew)});
}

// Returns false without drawing for any screen other than Home, which tells the caller that this
// page did not handle it.
bool HubPages::screen_page(menu::MenuState& state, MenuFrame& frame, const Rect& content, MenuScreen screen) {
  if (screen != MenuScreen::Home) return false;
  menu_hub_page(desktop_, state, frame, content);
  return true;
}

void HubPages::modal(menu::MenuState& state, MenuFrame& frame, const Rect& screen, menu::HubModal modal) {
  menu_hub_frame(desktop_, state, frame, screen, modal);
}

}  // namespace zk::menu_hub
