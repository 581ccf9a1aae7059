// One frame of the Missions page: the entry and the loads, the caches of facts and previews, the
// initial selection, the status message, the flow's automatic preparation and pending start, then
// the tabs, the map and the card, and Back.
#include "zk/menu_missions/missions_page.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_missions {
namespace {

using menu::MenuFrame;
using ui::Color32;
using ui::Rect;
using ui::Vec2;
using ui::WidgetId;

// Runs one frame of the Missions page and keeps the view's caches in step with the desktop. Loads,
// facts, the first selection, status and preview are brought up to date first, then
// missions_frame_flow handles pending work, and drawing comes last. The map is drawn before the
// card, so a node chosen on the map is already the card's mission in the same frame. The selection
// itself lives in the desktop and is read again by each part, while notices, pending starts and
// request bits live in the view. Back resets the visit's fields but keeps the facts and the
// textures.
constexpr Color32 kRed = menu::kCrimson;
using menu::kCream;
using menu::kDarkRed;
using menu::kGold;
constexpr Color32 kBrown = menu::kLabelBrown;
using menu::kInk;
// The index of a tab is the tier number that mission_tier returns, so the order must match
// kTierLabels.
constexpr std::array<std::string_view, 3> kTabs = {"Beginner", "Medium", "Expert"};

// The same mission gives the same id, which lets the page move the focus to a node from outside
// the map's drawing.
WidgetId node_id(std::uint8_t mission) {
  return ui::widget_id_from_key_byte(kMissionNodeKey, mission);
}

Color32 with_alpha(Color32 c, std::uint8_t a) {
  return Color32::rgba(c.r(), c.g(), c.b(), a);
}

// Shapes the animated value with a different curve for each direction. Gaining focus overshoots: v
// = 0.5 gives about 1.07, and the curve still ends at exactly 1. Losing focus follows 1 - (1 -
// v)^4 and stays between 0 and 1. Callers must therefore accept results slightly above 1.
float eased_focus(MenuFrame& frame, WidgetId id, bool focused) {
  const float v = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                      focused ? 1.0F : 0.0F, 1.0F / 0.28F),
                             0.0F, 1.0F);
  if (focused) {
    const float d = v - 1.0F;
    return 1.0F + 2.531422F * d * d * d + 1.531422F * d * d;
  }
  const float k = 1.0F - v;
  return 1.0F - k * k * k * k;
}

// Null when there is no art table or it lacks the name; callers then draw without the picture.
const menu::MenuArtTexture* art_of(const MenuFrame& frame, std::string_view name) {
  if (frame.art == nullptr) return nullptr;
  const auto found = frame.art->find(name);
  return found == frame.art->end() ? nullptr : &found->second;
}

// `inner` fitted inside `outer` with its aspect kept, centred.
Rect fitted(const Rect& outer, Vec2 size) {
  // An empty size would divide by zero below, so the whole outer rectangle is used instead.
  if (size.x <= 0.0F || size.y <= 0.0F) return outer;
  // The smaller ratio wins, so neither side sticks out: 640 × 232 in 200 × 100 takes 0.3125 and
  // becomes 200 × 72.5.
  const float scale = std::min(outer.width() / size.x, outer.height() / size.y);
  const Vec2 c = outer.center();
  return {{c.x - size.x * scale / 2.0F, c.y - size.y * scale / 2.0F},
          {c.x + size.x * scale / 2.0F, c.y + size.y * scale / 2.0F}};
}

void centred(const ui::Painter& painter, Vec2 centre, std::string_view text, float size,
             menu::MenuStyleWord style) {
  const Vec2 m = menu::measure_menu_text(painter, text, size, style);
  menu::paint_menu_text(painter, centre.x - m.x / 2.0F, centre.y - m.y / 2.0F, text, size, style);
}

void refuse(MenuFrame& frame, std::string title, std::string message) {
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, std::move(title), std::move(message));
}

// An outcome that is neither a start nor a refusal means the start is queued, and nothing is shown
// for it.
void show_start(MissionsPageDesktop& desktop, MenuFrame& frame, const MissionStartOutcome& outcome) {
  if (outcome.started) {
    frame.cues.push_back(menu::kCueBattleStarted);
    desktop.play_cached_sound(8);
  } else if (outcome.refusal) {
    refuse(frame, std::string(kCantStartYet), *outcome.refusal);
  }
}

// Works through the nodes twice: first for input, then for drawing. The tier shown is that of the
// selected mission, so changing the tab works by selecting a mission.
void paint_map(MissionsPageDesktop& desktop, MissionsPageView& view, MenuFrame& frame, const Rect& map) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // Read once before the input pass. A node clicked in this frame gets its pointer ring in the
  // next one.
  const std::uint8_t selected = desktop.selected_mission();
  const std::size_t tier = mission_tier(selected);
  const std::uint64_t completed = desktop.completed_missions();
  const std::uint8_t current = desktop.current_mission();
  const auto place = [&](std::size_t index) {
    const Vec2 at = mission_node_position(index);
    return Vec2{map.min.x + map.width() * at.x / 100.0F, map.min.y + map.height() * at.y / 100.0F};
  };
  // The dotted path: a dot every unit, the remainder carried into the next segment.
  float carry = 0.0F;
  // Fifteen nodes make fourteen segments, and each takes its colour from the mission at its start:
  // gold once that mission is completed.
  for (std::size_t i = 0; i + 1 < kMissionsPerTier; ++i) {
    const Vec2 a = place(i);
    const Vec2 b = place(i + 1);
    const auto mission = static_cast<std::uint8_t>(tier * kMissionsPerTier + i + 1);
    const Color32 dot = mission_node_state(completed, current, mission) == MissionNodeState::Completed
                            ? kGold
                            : Color32::rgba(247, 231, 161, 179);
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    float at = carry;
    while (at <= length) {
      ui::painter_circle_filled(painter, {a.x + (b.x - a.x) * at / length, a.y + (b.y - a.y) * at / length},
                                0.19F * u, dot);
      at += u;
    }
    // With u = 10 and a length of 34 the dots fall at 0, 10, 20 and 30, and 40 - 34 leaves 6. The
    // next segment starts at 6, which keeps the spacing of 10 across the corner.
    carry = at - length;
  }
  std::optional<std::uint8_t> focused_node;
  // With draw false the node handles input and may set focused_node; with draw true it is painted
  // from that result.
  const auto draw_node = [&](std::size_t index, bool draw) {
    const auto mission = static_cast<std::uint8_t>(tier * kMissionsPerTier + index + 1);
    const MissionNodeState state = mission_node_state(completed, current, mission);
    const WidgetId id = node_id(mission);
    const Vec2 centre = place(index);
    const Rect base{{centre.x - 2.6F * u, centre.y - 2.6F * u}, {centre.x + 2.6F * u, centre.y + 2.6F * u}};
    if (!draw) {
      const auto response = menu::menu_focus_item(frame, id, base, menu::MenuItemKind::Plain, true);
      menu::describe_menu_widget(frame.ui, id, base, 1, mission_node_label(mission, state), true);
      if (response.focused) focused_node = mission;
      // Moving the focus by other means than the pointer selects the node at once. With the
      // pointer, a node has to be activated to be selected.
      if (response.focus_gained && frame.focus.input_mode != menu::kInputPointer)
        select_menu_mission(view.flow, desktop, mission, frame.motion.time);
      // A locked mission is selected too, so the card can show it, but it answers with a refusal.
      // For any other state the focus jumps to the Play button.
      if (response.activated) {
        select_menu_mission(view.flow, desktop, mission, frame.motion.time);
        if (state == MissionNodeState::Locked) {
          refuse(frame, "Locked", mission_locked_message(mission));
        } else {
          frame.focus.focused = ui::widget_id_from_key(kMissionPlayKey);
        }
      }
      return;
    }
    const float e = eased_focus(frame, id, focused_node == mission);
    // The node grows by 18 per cent at full focus, and briefly by a little more while the eased
    // value overshoots 1.
    const float radius = 2.6F * u * (1.0F + 0.18F * e);
    const std::uint8_t opacity = state == MissionNodeState::Locked ? 166 : 255;
    if (state == MissionNodeState::Open) {
      const double phase = std::fmod(frame.motion.time, 1.4) / 1.4;
      // The sine moves the halo's opacity between 0 and 120 once every 1.4 seconds, so the value
      // fits a byte.
      const auto halo = static_cast<std::uint8_t>(60.0 + 60.0 * std::sin(phase * 6.283185307179586));
      ui::painter_circle_filled(painter, centre, radius * 1.2F, with_alpha(kGold, halo));
    }
    ui::painter_circle_filled(painter, centre, radius, with_alpha(kBrown, opacity));
    ui::painter_circle_filled(painter, centre, radius * 0.88F,
                              with_alpha(Color32::rgba(247, 231, 161, 255), opacity));
    // The picture lies over the plain discs, so a node without art still shows as a disc with its
    // number.
    if (const auto* art = art_of(frame, state == MissionNodeState::Locked ? "s262grey" : "s262");
        art != nullptr) {
      const Rect box = fitted(
          Rect{{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}}, art->size);
      ui::painter_image(painter, art->texture, box, Rect{{0, 0}, {1, 1}},
                        Color32::rgba(255, 255, 255, opacity));
    }
    Color32 fill = kRed;
    Color32 rim = kDarkRed;
    Color32 number = kCream;
    if (state == MissionNodeState::Locked) {
      fill = Color32::rgba(107, 100, 96, 255);
      rim = Color32::rgba(59, 54, 51, 255);
    } else if (state == MissionNodeState::Completed) {
      fill = kGold;
      rim = Color32::rgba(176, 124, 16, 255);
      number = kInk;
    }
    // Hangs on the lower edge of the grown disc, so the number moves down with the node as it
    // gains focus.
    const Rect pill{{centre.x - 1.3F * u, centre.y + radius - 0.9F * u},
                    {centre.x + 1.3F * u, centre.y + radius + 0.5F * u}};
    menu::fill_convex_polygon(painter, menu::rounded_rect_points(pill, 0.7F * u), menu::SolidFill{rim});
    // The inset of 2 leaves the darker pill below visible as a rim.
    const Rect inner{{pill.min.x + 2.0F, pill.min.y + 2.0F}, {pill.max.x - 2.0F, pill.max.y - 2.0F}};
    menu::fill_convex_polygon(painter, menu::rounded_rect_points(inner, 0.6F * u), menu::SolidFill{fill});
    centred(painter, inner.center(), fmt::format("{}", mission), 0.85F * u,
            menu::menu_style(number, menu::kMenuPlainStyle));
    // In pointer mode the ring marks the selection; otherwise it marks the focused node, and no
    // node has a ring when the focus is elsewhere.
    const bool highlighted =
        frame.focus.input_mode == menu::kInputPointer ? mission == selected : focused_node == mission;
    if (highlighted) {
      const float ring = radius + 0.45F * u;
      std::vector<Vec2> points;
      for (int k = 0; k < 48; ++k) {
        const float t = static_cast<float>(k) / 48.0F * 6.2831853F;
        points.push_back({centre.x + ring * std::cos(t), centre.y + ring * std::sin(t)});
      }
      menu::stroke_closed_path(painter, points, 3.0F, kRed);
    }
  };
  // All the input comes first, because the painting needs to know the focused node. That node is
  // painted last so that its enlarged disc lies over its neighbours.
  for (std::size_t i = 0; i < kMissionsPerTier; ++i) draw_node(i, false);
  for (std::size_t i = 0; i < kMissionsPerTier; ++i)
    if (focused_node != tier * kMissionsPerTier + i + 1) draw_node(i, true);
  // Turns the mission number back into a place within its tier: mission 17 gives 16 % 15 = 1.
  if (focused_node) draw_node(static_cast<std::size_t>((*focused_node - 1) % kMissionsPerTier), true);
}

// The selection's option file was looked for in the current game data and not read.
bool selected_files_missing(const MissionsPageView& view, std::uint8_t selected) {
  // Without a store nothing has been looked for yet, so the files do not count as missing. The
  // bounds are checked before the entry is read.
  return view.facts_source != nullptr && selected >= 1 && selected <= view.facts.size() &&
         view.facts[selected - 1].present == 0;
}

// Lays the card out from top to bottom with a running y, at a unit shrunk to fit the card. Each
// block adds its own height and gap to y, so a change to one block moves everything below it.
void paint_card(MissionsPageDesktop& desktop, MissionsPageView& view, MenuFrame& frame, const Rect& card) {
  const float page_unit = frame.unit;
  const std::uint8_t selected = desktop.selected_mission();
  const MissionOptionsEntry entry =
      selected >= 1 && selected <= view.facts.size() ? view.facts[selected - 1] : MissionOptionsEntry{};
  const auto rows = mission_fact_rows(entry);
  // Measured with two rows more than there are facts. Four facts give 15.1u + 6 × 1.55u = 24.4u,
  // so at a unit of 10 a card 195.2 high is drawn at 8.
  const float u = fitted_card_unit(card, std::nullopt, rows.size() + 2, page_unit, card.height());
  // Helpers that take the frame must see the fitted unit as well. The frame belongs to the caller,
  // so the page's unit is put back at the end; a return added in between would have to do the
  // same.
  frame.unit = u;
  const ui::Painter& painter = frame.ui.painter();
  menu::paint_paper_card(painter, card, 1.2F * u, 11, menu::PaperCardLook{u, frame.motion.high_contrast, {}});
  // Used for its insets alone, which do not depend on the number of rows.
  const MissionCardLayout layout = mission_card_layout(card, std::nullopt, rows.size(), u);
  const float left = card.min.x + layout.inset_x;
  const float right = card.max.x - layout.inset_x;
  float y = card.min.y + layout.inset_y;
  const MissionNodeState state =
      mission_node_state(desktop.completed_missions(), desktop.current_mission(), selected);
  menu::paint_spaced_caps(painter, u, left, y, mission_heading(selected, state), kDarkRed);
  y += 1.1F * u + 0.6F * u;
  menu::paint_menu_text(painter, left, y, fmt::format("Mission {}", selected), 2.4F * u,
                        menu::menu_style(kInk, menu::kMenuPlainStyle));
  y += 2.6F * u + 0.6F * u;

  // The terrain preview in a frame of the terrain's aspect.
  const float width = right - left;
  // Full width at 1920 to 696, unless that would leave less than 15u below for the facts and
  // controls. At u = 10 and a width of 212 the wanted height is 76.85.
  const float preview_height = std::min(width * 696.0F / 1920.0F, std::max(0.0F, card.max.y - y - 15.0F * u));
  // A strip lower than 2.5u is left out altogether, and the facts move up into its place.
  if (preview_height >= 2.5F * u) {
    const Rect frame_rect{{left, y}, {right, y + preview_height}};
    // The uploaded terrain comes first, then a stock picture chosen by odd or even mission number,
    // then a plain dark rectangle.
    if (const auto found = view.previews.find(selected); found != view.previews.end()) {
      menu::fill_convex_polygon(
          painter, menu::rounded_rect_points(frame_rect, 0.4F * u),
          menu::VerticalGradientFill{Color32::rgba(24, 36, 72, 255), Color32::rgba(8, 14, 34, 255)});
      ui::painter_image(painter, found->second.texture.id(), fitted(frame_rect, found->second.size),
                        Rect{{0, 0}, {1, 1}}, Color32::rgba(255, 255, 255, 255));
    } else if (const auto* art = art_of(frame, selected % 2 == 1 ? "275" : "278"); art != nullptr) {
      ui::painter_image(painter, art->texture, fitted(frame_rect, art->size), Rect{{0, 0}, {1, 1}},
                        Color32::rgba(255, 255, 255, 255));
    } else {
      ui::painter_rect_filled(painter, frame_rect, Color32::rgba(20, 8, 2, 153));
    }
    if (desktop.preparing_mission() == selected) {
      const Rect band{{frame_rect.min.x, frame_rect.max.y - 1.8F * u}, frame_rect.max};
      ui::painter_rect_filled(painter, band, Color32::rgba(20, 8, 2, 140));
      centred(painter, band.center(), kSurveying, 0.8F * u, menu::menu_style(kCream, menu::kMenuBodyStyle));
      // Asks for another frame, so that the band goes away once the preparation ends, even without
      // input.
      ui::request_repaint(frame.ui.context());
    }
    menu::stroke_closed_path(painter, menu::rounded_rect_points(frame_rect, 0.4F * u), 3.0F, kBrown);
    y += preview_height + 0.6F * u;
  }

  for (const auto& [label, value] : rows) {
    menu::paint_menu_text(painter, left, y, label, 0.85F * u, menu::menu_style(kBrown, menu::kMenuBodyStyle));
    const menu::MenuStyleWord value_style = menu::menu_style(kInk, menu::kMenuBodyStyle);
    // The value is measured first because it is aligned to the right edge.
    const Vec2 m = menu::measure_menu_text(painter, value, 0.85F * u, value_style);
    menu::paint_menu_text(painter, right - m.x, y, value, 0.85F * u, value_style);
    y += 1.55F * u;
  }
  y += 0.6F * u;

  // The team row and the Play button.
  const std::vector<MissionTeamChoice> humans = desktop.human_teams();
  const std::optional<std::uint64_t> team = desktop.mission_team();
  // An unset team matches no entry, and neither does a team that has left the list; both count as
  // having no choice.
  const auto in_list =
      std::ranges::find_if(humans, [&](const MissionTeamChoice& c) { return team == c.team_id; });
  const bool loaded = desktop.teams_and_progress_loaded();
  // An ellipsis while the teams are loading keeps the row from claiming too early that there is no
  // human team.
  const std::string team_value =
      in_list != humans.end() ? in_list->name : (loaded ? std::string("No human team") : std::string("…"));
  const Rect team_row{{left, y}, {right, y + 3.0F * u}};
  if (const std::int32_t step = menu::menu_value_row(frame, ui::widget_id_from_key(kMissionTeamKey), team_row,
                                                     "Play as", team_value, !humans.empty());
      step != 0 && !humans.empty()) {
    // With no valid choice to step from, a step in either direction takes the first team.
    if (in_list == humans.end()) {
      desktop.set_mission_team(humans.front().team_id);
    } else {
      // The sum is signed, so stepping back from the first team gives -1 and is refused. The list
      // does not wrap round at either end.
      const auto index = (in_list - humans.begin()) + step;
      if (index < 0 || index >= static_cast<std::ptrdiff_t>(humans.size())) {
        frame.cues.push_back(menu::kCueRefused);
      } else {
        desktop.set_mission_team(humans[static_cast<std::size_t>(index)].team_id);
      }
    }
  }
  y += 3.0F * u + 0.6F * u;
  const bool pending_here = view.flow.pending != PendingStart::None && view.flow.pending_mission == selected;
  const bool unlocked = mission_unlocked(desktop.completed_missions(), desktop.current_mission(), selected);
  // A mission whose option file the game data lacks cannot be prepared: its button stays disabled
  // and the card says why, instead of offering a start that can only fail.
  const bool files_missing = selected_files_missing(view, selected);
  // Evaluated after the team row, so a team chosen in this frame already counts. A pending start
  // for this mission disables the button, which prevents a second press from queuing it again.
  const bool enabled = !desktop.progress_save_pending() && unlocked && loaded && desktop.mission_team_set() &&
                       !pending_here && !files_missing;
  const Rect play{{left, y}, {right, y + 3.4F * u}};
  const WidgetId play_id = ui::widget_id_from_key(kMissionPlayKey);
  const auto response = menu::menu_button(frame, play_id, play, play_button_label(view.flow, selected),
                                          menu::MenuButtonStyle::Large, enabled);
  if (response.activated && enabled) {
    // A refusal shows twice: as the notice raised here, and as the text under the button, which
    // the flow has stored in its own notice.
    show_start(desktop, frame, start_mission_from_menu(view.flow, desktop, selected));
  } else if (!enabled && !pending_here &&
             ((response.focused && frame.focus.actions.confirm) || response.pointer_fraction)) {
    if (response.pointer_fraction) frame.cues.push_back(menu::kCueRefused);
    // Loading is tested first, because until it ends the progress behind the locked state is not
    // known.
    if (!loaded) {
      menu::show_menu_notice(frame.motion, frame.notice, "One moment",
                             "Your teams and progress are still loading");
    } else if (!unlocked) {
      menu::show_menu_notice(frame.motion, frame.notice, "Locked", mission_locked_message(selected));
    } else if (files_missing) {
      menu::show_menu_notice(frame.motion, frame.notice, std::string(kMissionFilesMissingTitle),
                             mission_files_missing_message(selected));
    } else if (desktop.mission_team_set()) {
      menu::show_menu_notice(frame.motion, frame.notice, "One moment",
                             "Your last mission's progress is being saved");
    } else {
      menu::show_menu_notice(frame.motion, frame.notice, "No human team",
                             "Create a human team in Teams first");
    }
  }
  y += 3.4F * u + 0.6F * u;
  // Read after the button has run, so a refusal from this frame is shown at once. The flow's
  // notice wins over the loading text, and that wins over the missing files.
  const std::string message =
      view.flow.notice
          ? *view.flow.notice
          : (!loaded ? std::string(kLoadingProgress)
                     : (files_missing ? mission_files_missing_message(selected) : std::string()));
  if (!message.empty())
    menu::paint_menu_body_text(painter, left, y, right - left, message, 0.8F * u, kDarkRed);
  frame.unit = page_unit;
}

}  // namespace

// The order of the steps matters: caches and selection are settled before the flow runs, and the
// flow before anything is drawn. Returns true in the frame in which Back was handled, after the
// page has been drawn once more.
bool menu_missions_frame(MissionsPageDesktop& desktop, MissionsPageView& view, MenuFrame& frame,
                         const Rect& area) {
  const double now = frame.motion.time;
  // Runs in the first frame of a visit. Clearing the request bits allows each mission one
  // automatic preparation again.
  if (!view.entered) {
    view.entered = true;
    view.initial_selection_done = false;
    view.flow.prepare_requested = 0;
    // A flow that is already active is joined as it stands. Otherwise the loads start from Home or
    // Play, and on any other shell page the player is told to go back to the menu.
    if (!desktop.mission_flow_active()) {
      if (desktop.shell_at_home()) {
        desktop.open_play_from_home();
        desktop.start_profile_loads();
      } else if (desktop.shell_on_play()) {
        desktop.start_profile_loads();
      } else {
        view.flow.notice = std::string(kReturnToMenuFirst);
      }
    }
  }
  // Checks at most once a second whether the loads have to be started again, so a failed load is
  // not repeated every frame. The starting value far in the past lets the first frame through.
  if (now - view.loads_retry_at > 1.0) {
    view.loads_retry_at = now;
    if (desktop.mission_flow_active() && !desktop.teams_and_progress_loaded() &&
        !desktop.mission_job_running() && !desktop.data_job_busy())
      desktop.start_profile_loads();
  }
  const std::shared_ptr<const assets::AssetStore> store = desktop.asset_store();
  if (store.get() != view.previews_source) {
    view.previews.clear();
    view.previews_source = store.get();
  }
  // The view shares ownership of the store its facts came from. That store therefore stays alive,
  // and a new one cannot turn up at the same address and pass for it.
  if (store && (view.facts.empty() || view.facts_source != store)) {
    view.facts = load_mission_facts(*store);
    view.facts_source = store;
    ++view.facts_reads;
  }
  // Waits for the progress, which names the current mission, and runs once a visit so that it does
  // not override the player's later choices.
  if (desktop.teams_and_progress_loaded() && !view.initial_selection_done) {
    view.initial_selection_done = true;
    select_menu_mission(view.flow, desktop, desktop.current_mission(), now);
    // Reads the selection back from the desktop, because a current mission outside 1 to 45 would
    // have left it unchanged.
    frame.focus.focused = node_id(desktop.selected_mission());
  }
  // Comes after the initial selection, which clears the notice; a status message arriving in the
  // same frame would otherwise be lost.
  take_mission_status(view.flow, desktop.take_status_message());
  // A prepared mission's preview is uploaded once, reduced to 640 pixels wide.
  const std::uint8_t selected_now = desktop.selected_mission();
  // The check for a cached entry keeps the pixels from being reduced and uploaded again every
  // frame. Pixels that cannot be reduced leave no entry.
  if (const PreviewImage* pixels = desktop.prepared_preview(selected_now);
      pixels != nullptr && !view.previews.contains(selected_now)) {
    if (auto image = reduce_mission_preview(pixels->rgba, pixels->width, pixels->height)) {
      ui::ColorImage colour = ui::color_image_from_rgba({image->width, image->height}, image->rgba);
      view.previews.insert_or_assign(
          selected_now,
          MissionsPageView::Preview{
              ui::load_ui_texture(frame.ui.context(), fmt::format("menu-mission-{}", selected_now),
                                  std::move(colour), ui::TextureOptions{}),
              Vec2{static_cast<float>(image->width), static_cast<float>(image->height)}});
      view.flow.previews |= std::uint64_t{1} << (selected_now - 1);
    }
  }
  // No preparation is asked for on its own for a mission the game data lacks: it could only fail.
  if (selected_files_missing(view, selected_now))
    view.flow.prepare_requested |= std::uint64_t{1} << (selected_now - 1);
  // Runs before the drawing, so the button's label and the card already reflect a start that was
  // retried or dropped in this frame.
  if (auto retried = missions_frame_flow(view.flow, desktop, now)) show_start(desktop, frame, *retried);
  // A pending start is retried only when a frame runs, so frames must keep coming even if the
  // player does nothing.
  if (desktop.preparing_mission() || view.flow.pending != PendingStart::None)
    ui::request_repaint_after(frame.ui.context(), ui::RepaintDelay{0, 50'000'000});

  // Layout: the card on the right, the map on the left, the tabs on top.
  const float u = frame.unit;
  const Rect screen = ui::screen_rect(frame.ui.context());
  const float band = area.min.y + 4.6F * u;
  // The card gives up width when the map would get less than 18u. With u = 10, a screen 1000 wide
  // and an area of 430, the map would get 430 - 240 - 20 = 170, so the card shrinks to 180 and the
  // map gets 230.
  const float card_width =
      area.width() - 24.0F * u - 0.02F * screen.width() < 18.0F * u ? 18.0F * u : 24.0F * u;
  const Rect card{{area.max.x - card_width, band}, area.max};
  const Rect map{{area.min.x, band}, {card.min.x - 0.02F * screen.width(), area.max.y}};
  std::size_t tab = mission_tier(desktop.selected_mission());
  if (menu::menu_tab_strip(frame, ui::widget_id_from_key(kMissionTierKey), area.center().x,
                           area.min.y + 0.4F * u, kTabs, tab)) {
    // Tab 1 gives mission 16. The first mission of a tier is never locked, so a change of tab
    // lands on a mission that can be chosen.
    const auto first = static_cast<std::uint8_t>(tab * kMissionsPerTier + 1);
    select_menu_mission(view.flow, desktop, first, now);
    frame.focus.focused = node_id(first);
  }
  // Asks for the selection again, since the tabs may just have changed it.
  menu::register_focus_order(frame.focus, node_id(desktop.selected_mission()));
  paint_map(desktop, view, frame, map);
  paint_card(desktop, view, frame, card);

  // Handled after the drawing, so the last frame of the page is complete.
  if (!frame.focus.actions.back) return false;
  menu::clear_menu_actions(frame.focus);
  desktop.leave_mission_flow();
  view.initial_selection_done = false;
  // A start still waiting must not survive the visit, or the next one would open with the button
  // disabled and take it up again.
  view.flow.pending = PendingStart::None;
  // Makes the next call run the entry steps again.
  view.entered = false;
  view.flow.prepare_requested = 0;
  view.flow.notice.reset();
  return true;
}

}  // namespace zk::menu_missions
