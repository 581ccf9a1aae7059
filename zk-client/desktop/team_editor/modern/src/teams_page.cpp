// One frame of the Teams page: visit start, the storage job's loss, library readiness, the pending
// notice and deferred Back, the roster with its footer cards, the form of the selected team, the
// overlays, the shortcuts, and at the end the one action the frame chose.
#include "zk/menu_teams/teams_page.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>

#include "zk/base/sentence.h"
#include "zk/base/windows_1252.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_teams_editor/team_widgets.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_teams {
namespace {

using menu::MenuFrame;
using menu::MenuItemKind;
using ui::Color32;
using ui::Rect;
using ui::Vec2;
using ui::WidgetId;

constexpr Color32 kRed = menu::kCrimson;
using menu::kCream;
using menu::kDarkRed;
constexpr Color32 kPaleGold = menu::kPaper;
constexpr Color32 kBrown = menu::kLabelBrown;
using menu::kInk;
constexpr Color32 kRule = Color32::rgba(183, 141, 72, 255);
// Tenths of a unit, so 45 means 4.5u. It has to match the step of y in roster and the row height
// in roster_content_height, or focus scrolling would aim at the wrong place.
constexpr std::uint32_t kRowStrideTenths = 45;

// The skill also serves as the index of the preset's widget key, so two presets with the same
// skill would share one id.
struct Preset {
  std::string_view label;
  std::int32_t skill;
};
constexpr std::array<Preset, 3> kPresets = {Preset{"Easy", 1}, Preset{"Good", 50}, Preset{"Hard", 100}};

WidgetId key(std::string_view k) {
  return ui::widget_id_from_key(k);
}
// Roster and statistics rows pass the team id here rather than their position, so a row keeps its
// identity when the order of the list changes.
WidgetId key_index(std::string_view k, std::uint64_t i) {
  return ui::widget_id_from_key_index(k, i);
}

Color32 with_alpha(Color32 c, std::uint8_t a) {
  return Color32::rgba(c.r(), c.g(), c.b(), a);
}

// Grows or shrinks around the centre: a width of 100 with s = 1.03 becomes 103, with 1.5 more on
// each side.
Rect scaled(const Rect& r, float s) {
  const Vec2 c = r.center();
  return {{c.x - r.width() * s / 2.0F, c.y - r.height() * s / 2.0F},
          {c.x + r.width() * s / 2.0F, c.y + r.height() * s / 2.0F}};
}

Rect shifted(const Rect& r, float dx, float dy) {
  return {{r.min.x + dx, r.min.y + dy}, {r.max.x + dx, r.max.y + dy}};
}

// Paints a label shrunk to fit `width`; returns its size.
Vec2 fitted_text(const ui::Painter& painter, float x, float y, std::string_view text, float size, float width,
                 menu::MenuStyleWord style) {
  // Measures the text at trial sizes through the callback, so the size found fits the real glyph
  // widths in this style.
  const float s = menu::shrink_to_fit(
      size, width, [&](float t) { return menu::measure_menu_text(painter, text, t, style).x; });
  return menu::paint_menu_text(painter, x, y, text, s, style);
}

void centred_text(const ui::Painter& painter, const Rect& r, std::string_view text, float size,
                  menu::MenuStyleWord style) {
  const Vec2 m = menu::measure_menu_text(painter, text, size, style);
  menu::paint_menu_text(painter, r.center().x - m.x / 2.0F, r.center().y - m.y / 2.0F, text, size, style);
}

// Editing stops for any running data job, not just for a save of this page. Controls test this
// again when activated, as well as being drawn disabled.
bool editing_enabled(const TeamsPageDesktop& desktop, const team_editor_storage::TeamEditorState& pages) {
  return desktop.data_job_idle() && teams_storage_operation(pages) != TeamStorageOperation::Saving;
}

// A record without a speech bank gives an empty string, which team_kind_label then leaves out of
// the label.
std::string voice_of(const TeamRecord& record) {
  const auto view = formats::team_record_from_bytes(record);
  const auto bank = formats::team_speech_bank_text(*view);
  return bank ? base::escape_legacy_text(*bank) : std::string();
}

void refuse(MenuFrame& frame, std::string title, std::string message) {
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, std::move(title), std::move(message));
}

// The page's state frame by frame; the action the widgets chose is kept here until the end.
struct PageFrame {
  // menu_teams_page fills this struct by position, so a change in the order of these fields must
  // be made in its initializer too.
  TeamsPageDesktop& desktop;
  TeamsEditorState& state;
  team_editor_storage::TeamEditorState& pages;
  TeamsPageState& page;
  MenuFrame& frame;
  Rect rect;
  float u = 16.0F;
  // Stays false until the library is ready, because library_ready can itself start a job that
  // affects the answer.
  bool enabled = false;
  // Held back until everything is drawn: applying an action can add or remove teams, which must
  // not happen while roster is walking through them.
  std::optional<std::pair<TeamsPageAction, std::uint64_t>> action;
  // Becomes the return value of menu_teams_page.
  bool leave = false;
};

// Keeps one action for the frame. If a roster card reports Select (rank 0) and the form then
// reports Save (rank 5), Save stays; for equal ranks the later call wins.
void choose(PageFrame& p, TeamsPageAction action, std::uint64_t id) {
  // Save over Cancel over Delete over the roster's choice; Statistics over New team.
  const auto rank = [](TeamsPageAction a) {
    switch (a) {
      case TeamsPageAction::Select:
        return 0;
      case TeamsPageAction::NewTeam:
        return 1;
      case TeamsPageAction::Statistics:
        return 2;
      case TeamsPageAction::AskDelete:
        return 3;
      case TeamsPageAction::Cancel:
        return 4;
      case TeamsPageAction::Save:
        return 5;
    }
    // Reached only by a value outside the enumerators, which gets the lowest rank.
    return 0;
  };
  if (!p.action || rank(action) >= rank(p.action->first)) p.action = std::pair{action, id};
}

// Takes 30 percent of the width left after the gap to the form, held between 15u and 22u. With u =
// 16, a page 1600 wide and a screen 1920 wide, 0.3 * (1600 - 38.4) = 468.48 is cut to 352.
Rect roster_column(const PageFrame& p) {
  const Rect screen = ui::screen_rect(p.frame.ui.context());
  const float width =
      std::min(22.0F * p.u, std::max(15.0F * p.u, (p.rect.width() - 0.02F * screen.width()) * 0.3F));
  return {{p.rect.min.x, p.rect.min.y + 3.5F * p.u}, {p.rect.min.x + width, p.rect.max.y}};
}

// Takes whatever the roster column leaves. The gap of 2 percent of the screen is the same amount
// roster_column subtracts, so the two have to change together.
Rect form_rect(const PageFrame& p) {
  const Rect screen = ui::screen_rect(p.frame.ui.context());
  const Rect column = roster_column(p);
  return {{column.max.x + 0.02F * screen.width(), p.rect.min.y + 3.5F * p.u}, p.rect.max};
}

void loading_panel(PageFrame& p) {
  const Rect content = menu::menu_panel(p.frame, form_rect(p), "Teams", 7);
  menu::paint_menu_text(p.frame.ui.painter(), content.min.x, content.min.y, "Opening your team library…", p.u,
                        menu::menu_style(kBrown, menu::kMenuBodyStyle));
}

void failure_panel(PageFrame& p) {
  const Rect content = menu::menu_panel(p.frame, form_rect(p), "Teams", 7);
  const float height =
      menu::paint_menu_body_text(p.frame.ui.painter(), content.min.x, content.min.y, content.width(),
                                 "Your team library could not be opened. " + p.pages.team_status, p.u, kInk);
  // The button is placed below the measured height of the message, so a long status text pushes it
  // down instead of running into it.
  const float top = content.min.y + height + 1.2F * p.u;
  const WidgetId retry = key(kTeamsRetryKey);
  menu::register_focus_order(p.frame.focus, retry);
  const auto response = menu::menu_button(
      p.frame, retry, Rect{{content.min.x, top}, {content.min.x + 9.0F * p.u, top + 2.8F * p.u}}, "Try again",
      menu::MenuButtonStyle::Primary, true);
  // Both conditions are tested at the press, so a second load cannot be started over one that is
  // still pending or over another data job.
  if (response.activated && p.desktop.data_job_idle() &&
      teams_storage_operation(p.pages) == TeamStorageOperation::Idle) {
    p.state.load_requested = true;
    p.desktop.start_library_load(p.state, p.pages);
  }
}

// Library readiness; true when the page proper is drawn.
bool library_ready(PageFrame& p) {
  // The order of these tests matters: a load in progress hides the page even if the library was
  // ready before, and a ready library is then used without asking for another load.
  if (teams_storage_operation(p.pages) == TeamStorageOperation::Loading) {
    loading_panel(p);
    return false;
  }
  if (p.state.ready) return true;
  // Another data job is still running, so the page waits and tries again on a later frame without
  // marking the load as requested.
  if (!p.desktop.data_job_idle()) {
    loading_panel(p);
    return false;
  }
  // Without user storage there is nothing to read, so the starter teams are put in place and the
  // page is usable in the same frame.
  if (!p.state.user_storage) {
    p.state.load_requested = true;
    seed_starter_teams(p.pages);
    p.state.ready = true;
    return true;
  }
  // A load was requested earlier, none is pending and the library is still not ready, so the
  // attempt failed. Stopping here keeps a failed load from being restarted on each frame; the
  // retry button does that instead.
  if (p.state.load_requested) {
    failure_panel(p);
    return false;
  }
  p.state.load_requested = true;
  p.desktop.start_library_load(p.state, p.pages);
  // No pending job and no ready library right after the start means that the start itself failed,
  // so the failure is shown at once.
  if (teams_storage_operation(p.pages) == TeamStorageOperation::Idle && !p.state.ready) {
    failure_panel(p);
    return false;
  }
  // Covers a load that finishes inside the call, so the page appears without a loading frame.
  if (p.state.ready) return true;
  loading_panel(p);
  return false;
}

// Offset from the top of the list without the 0.5u padding, which follow_roster_focus adds itself.
// Index 3 at u = 16 gives 3 * 4.5 * 16 = 216.
float row_top_offset(std::size_t index, float u) {
  return static_cast<float>(index) * static_cast<float>(kRowStrideTenths) / 10.0F * u;
}

// Draws one card for each team, then the New team and Statistics cards. Scrolling is settled
// before anything is placed, so cards and focus areas use the same offset. Presses are only
// recorded through choose.
void roster(PageFrame& p) {
  const float u = p.u;
  const Rect column = roster_column(p);
  // The clip area reaches beyond the column at the left, right and top, because a focused card
  // grows, moves right and gets a ring. At the column's own edges these would be cut off.
  const ui::Painter painter = ui::make_painter(
      p.frame.ui.context(), p.frame.ui.painter().layer,
      Rect{{column.min.x - 1.5F * u, column.min.y - 0.4F * u}, {column.max.x + 2.0F * u, column.max.y}});
  const auto& entries = p.pages.library_state.current.teams;
  const float visible = column.height();
  const float content = roster_content_height(entries.size(), u);

  // The wheel over the column, then the focused item kept in view.
  if (p.page.overlay == TeamsOverlay::None) {
    // The scroll amount is cleared once used, so that nothing later in the frame scrolls by it as
    // well. The offset may leave its range here; follow_roster_focus clamps it below.
    ui::with_input(p.frame.ui.context(), [&](ui::InputState& input) {
      if (input.pointer && column.contains(*input.pointer) && input.smooth_scroll.y != 0.0F) {
        p.page.roster_scroll -= input.smooth_scroll.y;
        input.smooth_scroll = {};
      }
    });
  }
  std::optional<float> item_top;
  float item_height = 3.9F * u;
  // Acts only when the focus has changed. If it ran on each frame, the list would jump back to the
  // focused card as soon as the wheel moved it out of view.
  if (p.frame.focus.focused != p.page.last_focus && p.frame.focus.focused) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (*p.frame.focus.focused == key_index(kTeamsRosterKey, entries[i].id))
        item_top = row_top_offset(i, u);
    // The two cards after the teams: New team at the end of the rows and Statistics 3.4u further
    // down, which is its 2.8u height plus a gap of 0.6u.
    for (std::size_t k = 0; k < 2; ++k) {
      if (*p.frame.focus.focused == key(k == 0 ? kTeamsNewKey : kTeamsStatsKey)) {
        item_top = row_top_offset(entries.size(), u) + static_cast<float>(k) * 3.4F * u;
        item_height = 2.8F * u;
      }
    }
  }
  // Stored after the comparison above, which needs the value from before.
  p.page.last_focus = p.frame.focus.focused;
  p.page.roster_scroll =
      follow_roster_focus({p.page.roster_scroll, content, visible}, item_top, item_height, u);

  float y = column.min.y + 0.5F * u - p.page.roster_scroll;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LibraryTeam& team = entries[i];
    const bool selected = p.pages.selected_team == team.id;
    std::string name = base::escape_legacy_text(team_library::team_name_bytes(team.record));
    // The record's control word is read as unsigned, so a word with all bits set is shown as
    // 4294967295 rather than -1.
    std::int64_t control = static_cast<std::uint32_t>(team_library::team_controller(team.record));
    std::string voice = voice_of(team.record);
    // The selected card shows the draft, so its label follows the form while the user types. The
    // other cards show their stored records.
    if (selected && p.pages.field_draft) {
      name = p.pages.field_draft->name;
      control = p.pages.field_draft->controller;
      voice = p.pages.field_draft->speech_bank;
    }
    const std::string kind = team_kind_label(control, voice);
    const Rect base{{column.min.x + 0.5F * u, y}, {column.max.x - 0.5F * u, y + 3.9F * u}};
    const WidgetId id = key_index(kTeamsRosterKey, team.id);
    // Cards stay active even when editing is disabled. During a save reselect_team refuses the
    // change, so a press cannot replace the draft that is being worked on.
    const auto response = menu::menu_focus_item(p.frame, id, base, MenuItemKind::Plain, true);
    menu::describe_menu_widget(p.frame.ui, id, base, 1, fmt::format("{}: {}", name, kind), true);
    const float e = menu_teams_editor::team_focus_emphasis(p.frame, id, response.focused);
    // The emphasis e drives both effects: at 1 the card is 3 percent larger and 0.6u further
    // right, at 0 it sits exactly on its focus area.
    const Rect card = shifted(scaled(base, 1.0F + 0.03F * e), 0.6F * u * e, 0.0F);
    if (response.activated) {
      p.frame.cues.push_back(menu::kCueActivated);
      choose(p, TeamsPageAction::Select, team.id);
    }
    // Advanced before the visibility test, so a card that is skipped still takes up its place and
    // the ones below do not move up.
    y += 4.5F * u;
    // A row scrolled out of the column is still a focus item (the keys reach it and scroll it into
    // view) but is not painted.
    if (card.max.y < painter.clip.min.y || card.min.y > painter.clip.max.y) continue;
    menu::paint_paper_card(painter, card, 0.9F * u, static_cast<std::uint32_t>(300 + i),
                           menu::PaperCardLook{u, p.frame.motion.high_contrast, {}});
    if (response.focused) {
      const Rect ring{{card.min.x - 3.0F, card.min.y - 3.0F}, {card.max.x + 3.0F, card.max.y + 3.0F}};
      menu::stroke_closed_path(painter, menu::rounded_rect_points(ring, u), 3.0F, kRed);
    }
    float text_left = card.min.x + 0.9F * u;
    if (selected) {
      const Rect bar{{card.min.x + 0.1F * u, card.min.y + 0.35F * u},
                     {card.min.x + 0.55F * u, card.max.y - 0.35F * u}};
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(bar, 0.2F * u), menu::SolidFill{kRed});
      text_left += 0.3F * u;
    }
    const float width = card.max.x - 0.9F * u - text_left;
    const menu::MenuStyleWord name_style = menu::menu_style(kInk, menu::kMenuPlainStyle);
    const menu::MenuStyleWord kind_style = menu::menu_style(kBrown, menu::kMenuBodyStyle);
    // The size is settled first and the height measured at that size, so a name that was shrunk is
    // still centred together with the line below it.
    const float name_size = menu::shrink_to_fit(
        1.15F * u, width, [&](float s) { return menu::measure_menu_text(painter, name, s, name_style).x; });
    const float name_height = menu::measure_menu_text(painter, name, name_size, name_style).y;
    const float block_top = card.center().y - (name_height + 1.1F * u) / 2.0F;
    menu::paint_menu_text(painter, text_left, block_top, name, name_size, name_style);
    fitted_text(painter, text_left, block_top + name_height, kind, 0.72F * u, width, kind_style);
  }
  y += 0.1F * u;
  // New team follows the editing state because it changes the library, while Statistics below
  // stays available since it only reads.
  const Rect new_card{{column.min.x + 0.5F * u, y}, {column.max.x - 0.5F * u, y + 2.8F * u}};
  if (menu_teams_editor::team_side_card(p.frame, key(kTeamsNewKey), new_card, "+ New team", false, p.enabled)
          .activated &&
      p.enabled)
    choose(p, TeamsPageAction::NewTeam, 0);
  const Rect stats_card = shifted(new_card, 0.0F, 3.4F * u);
  if (menu_teams_editor::team_side_card(p.frame, key(kTeamsStatsKey), stats_card, "Statistics", true, true)
          .activated)
    choose(p, TeamsPageAction::Statistics, 0);
}

// Draws the form from the draft and collects all changes of the frame in a local copy, which is
// written back once at the end. Later parts therefore see what earlier widgets changed in the same
// frame.
void form(PageFrame& p) {
  if (!p.pages.selected_team || !p.pages.field_draft) return;
  const float u = p.u;
  const Rect card = form_rect(p);
  const ui::Painter& painter = p.frame.ui.painter();
  menu::paint_paper_card(painter, card, 1.2F * u, 7,
                         menu::PaperCardLook{u, p.frame.motion.high_contrast, {}});
  const Rect content{{card.min.x + 1.4F * u, card.min.y + 1.3F * u},
                     {card.max.x - 1.4F * u, card.max.y - 1.3F * u}};
  TeamFields copy = *p.pages.field_draft;
  const bool enabled = p.enabled;
  const bool is_new = team_library::is_new_team(p.pages.library_state, *p.pages.selected_team);

  // Header: Randomise, the controller switch and the name field, from the right.
  const float header_bottom = content.min.y + 3.8F * u;
  const float header_middle = content.min.y + 1.9F * u;
  const menu::MenuStyleWord display = menu::menu_style(kDarkRed, menu::kMenuPlainStyle);
  // The 4.8u leave room for the picture: it ends 3.5u from the left edge and the text starts 0.4u
  // later, at 3.9u, so 0.9u stays free on the right.
  const float dice_width = 4.8F * u + menu::measure_menu_text(painter, "Randomise", u, display).x;
  const Rect dice{{content.max.x - dice_width, content.min.y}, {content.max.x, header_bottom}};
  const std::string_view controller = copy.controller != 0 ? "Computer" : "Human";
  const float chip_width = menu::measure_menu_text(painter, controller, u, display).x + 1.8F * u;
  const Rect chip{{dice.min.x - u - chip_width, header_middle - 1.1F * u},
                  {dice.min.x - u, header_middle + 1.1F * u}};
  const Rect name{{content.min.x, header_middle - 1.6F * u}, {chip.min.x - u, header_middle + 1.6F * u}};

  // Names may have up to 16 bytes, but a stored name that is already longer raises its own limit.
  // One of 20 bytes gets a limit of 20, so it can be edited without being over the limit from the
  // start.
  const std::uint64_t limit = std::max<std::uint64_t>(16, copy.name.size());
  (void)menu_teams_editor::team_name_field(p.frame, key(kTeamsNameKey), name, "Team name", copy.name, limit,
                                           2.0F * u, kRed, enabled);
  const auto chip_response = menu_teams_editor::team_choice_chip(p.frame, key(kTeamsControllerKey), chip,
                                                                 controller, true, is_new && enabled);
  // The chip is drawn as disabled for a team that is not new, yet a press on it is still answered
  // here, with a notice that explains why the controller cannot change.
  if (chip_response.activated) {
    if (is_new && enabled) {
      switch_team_controller(p.pages, copy);
    } else {
      refuse(p.frame, "Controller is fixed", "Choose Human or Computer when creating a team.");
    }
  }
  {
    const WidgetId id = key(kTeamsDiceKey);
    const auto response = menu::menu_focus_item(p.frame, id, dice, MenuItemKind::Plain, enabled);
    menu::describe_menu_widget(p.frame.ui, id, dice, 1, "Randomise", enabled);
    const float e = menu_teams_editor::team_focus_emphasis(p.frame, id, response.focused);
    // Blends a colour channel by the emphasis: the red channel runs from 58 to 58 + 197 = 255.
    // Clamping before the conversion keeps an emphasis slightly above 1 from wrapping round to a
    // dark value.
    const auto channel = [&](float from, float span) {
      return static_cast<std::uint8_t>(std::lround(std::clamp(from + span * e, 0.0F, 255.0F)));
    };
    menu::fill_convex_polygon(painter, menu::rounded_rect_points(scaled(dice, 1.0F + 0.06F * e), 0.8F * u),
                              menu::SolidFill{Color32::rgba(channel(58, 197), channel(26, 229),
                                                            channel(8, 247), channel(26, 127))});
    const Rect art{{dice.min.x + 0.3F * u, dice.center().y - 1.6F * u},
                   {dice.min.x + 3.5F * u, dice.center().y + 1.6F * u}};
    // Both the picture set and the single picture may be absent; the button then shows its text
    // alone.
    if (p.frame.art != nullptr) {
      if (const auto found = p.frame.art->find(response.focused ? "s219" : "s212");
          found != p.frame.art->end())
        menu::paint_rotated_image(
            painter, found->second.texture, art, Rect{{0, 0}, {1, 1}}, -12.0F * e,
            enabled ? Color32::rgba(255, 255, 255, 255) : Color32::rgba(255, 255, 255, 128));
    }
    const Vec2 m = menu::measure_menu_text(painter, "Randomise", u, display);
    menu::paint_menu_text(
        painter, art.max.x + 0.4F * u, dice.center().y - m.y / 2.0F, "Randomise", u,
        menu::menu_style(enabled ? kDarkRed : with_alpha(kDarkRed, 128), menu::kMenuPlainStyle));
    if (response.activated && enabled) {
      // The result can be dropped because the helper has already shown a notice on failure, and
      // the write-back at the end compares the copy with the draft anyway.
      static_cast<void>(apply_random_team_names(p.desktop, p.frame, copy, false, 0));
    }
  }

  // The eight tumbet names in two columns.
  const float column_width = (content.width() - 0.9F * u) / 2.0F;
  for (std::size_t i = 0; i < formats::kTeamTumbetSlots; ++i) {
    // Slots fill row by row: i = 5 lands in the right column (5 % 2 = 1) of the third row (5 / 2 =
    // 2), 5.2u below the first row.
    const float left = content.min.x + static_cast<float>(i % 2) * (column_width + 0.9F * u);
    const float top = header_bottom + u + static_cast<float>(i / 2) * 2.6F * u;
    const Rect entry{{left, top}, {left + column_width, top + 2.1F * u}};
    const Vec2 badge{entry.min.x + 0.8F * u, entry.center().y};
    ui::painter_circle_filled(painter, badge, 0.8F * u, kRed);
    centred_text(painter, Rect{{badge.x - u, badge.y - u}, {badge.x + u, badge.y + u}},
                 fmt::format("{}", i + 1), 0.85F * u, menu::menu_style(kCream, menu::kMenuPlainStyle));
    // Leaves room for the number badge on the left and for the 1.7u wide random button, with a
    // gap, on the right.
    const Rect field{{entry.min.x + 2.1F * u, entry.min.y}, {entry.max.x - 2.3F * u, entry.max.y}};
    const std::uint64_t tumbet_limit = std::max<std::uint64_t>(16, copy.member_names[i].size());
    (void)menu_teams_editor::team_name_field(p.frame, key_index(kTeamsTumbetKey, i), field,
                                             fmt::format("Tumbet {} name", i + 1), copy.member_names[i],
                                             tumbet_limit, 1.05F * u, kInk, enabled);
    const Rect die{{entry.max.x - 1.7F * u, entry.center().y - 0.85F * u},
                   {entry.max.x, entry.center().y + 0.85F * u}};
    // The slot index is part of the key, which gives each of the buttons its own id and focus
    // state.
    const WidgetId die_id = key_index(kTeamsTumbetRandomKey, i);
    const auto die_response = menu::menu_focus_item(p.frame, die_id, die, MenuItemKind::Plain, enabled);
    menu::describe_menu_widget(p.frame.ui, die_id, die, 1, fmt::format("Random name for tumbet {}", i + 1),
                               enabled);
    const float e = menu_teams_editor::team_focus_emphasis(p.frame, die_id, die_response.focused);
    ui::painter_circle_filled(painter, die.center(), 0.8F * u * (1.0F + 0.12F * e),
                              die_response.focused ? kRed : Color32::rgba(226, 198, 106, 255));
    centred_text(painter, die, "?", 0.95F * u,
                 menu::menu_style(die_response.focused ? kCream : kInk, menu::kMenuPlainStyle));
    if (die_response.activated && enabled) {
      // Passing true limits the draw to this slot, so the team name and the other members are not
      // the target.
      static_cast<void>(apply_random_team_names(p.desktop, p.frame, copy, true, i));
    }
  }

  // Footer, presets, voice and skill, from the bottom up.
  const float footer_top = content.max.y - 2.6F * u;
  // Read after the controller chip has been handled, so a switch to Computer brings up the skill
  // row and the presets in the same frame.
  const bool computer = copy.controller != 0;
  // The presets take a strip of their own for computer teams only. Their voice row ends 3.2u above
  // the footer, while for a human team it ends 0.9u above it.
  const float presets_top = footer_top - 0.9F * u - 1.9F * u;
  const float rows_bottom = computer ? presets_top - 0.4F * u : footer_top - 0.9F * u;
  const float row_width = (content.width() - u) / 2.0F;
  const Rect voice_row{{content.min.x, rows_bottom - 2.9F * u}, {content.min.x + row_width, rows_bottom}};
  const std::string voice_value = copy.speech_bank.empty() ? std::string("None") : copy.speech_bank;
  // An empty speech bank is shown as "None", but the stepping below works on the stored value and
  // not on that word.
  if (const std::int32_t step =
          menu::menu_value_row(p.frame, key(kTeamsVoiceKey), voice_row, "Voice", voice_value, enabled);
      step != 0 && enabled) {
    if (auto next = step_team_voice(p.desktop.voice_choices(), copy.speech_bank, step)) {
      copy.speech_bank = *next;
      // The counter goes up with each successful step, so successive voices are heard with
      // different samples.
      p.desktop.preview_team_voice(copy.speech_bank, voice_sample_for(p.page.voice_counter++));
    } else {
      p.frame.cues.push_back(menu::kCueRefused);
    }
  }
  if (computer) {
    const Rect skill_row{{voice_row.max.x + u, voice_row.min.y},
                         {voice_row.max.x + u + row_width, voice_row.max.y}};
    if (const std::int32_t step = menu::menu_value_row(p.frame, key(kTeamsSkillKey), skill_row, "CPU skill",
                                                       fmt::format("{}", copy.controller), enabled);
        step != 0 && enabled) {
      // A cue comes back only when the skill is already at its limit, so an ordinary step adds
      // none here.
      if (auto cue = step_computer_skill(copy, step)) p.frame.cues.push_back(*cue);
    }
    // Walks the presets from last to first while moving left from the edge, so they read in table
    // order from left to right although their widths depend on the text.
    float right = content.max.x;
    for (auto it = kPresets.rbegin(); it != kPresets.rend(); ++it) {
      const float width = menu::measure_menu_text(painter, it->label, 0.95F * u, display).x + 1.6F * u;
      const Rect pill{{right - width, presets_top}, {right, presets_top + 1.9F * u}};
      right -= width + 0.4F * u;
      const WidgetId id = key_index(kTeamsPresetKey, static_cast<std::uint64_t>(it->skill));
      const auto response = menu::menu_focus_item(p.frame, id, pill, MenuItemKind::Plain, enabled);
      menu::describe_menu_widget(p.frame.ui, id, pill, 3, it->label, enabled);
      const float e = menu_teams_editor::team_focus_emphasis(p.frame, id, response.focused);
      // Needs an exact match: a skill of 51 marks no preset. The skill row has been handled
      // already, so a step made in this frame counts.
      const bool current = copy.controller == it->skill;
      Color32 fill = response.focused ? kRed : (current ? kBrown : Color32::rgba(58, 26, 8, 26));
      // Halves the opacity of whichever fill was chosen, for example 255 to 127 or 26 to 13.
      if (!enabled) fill = with_alpha(fill, static_cast<std::uint8_t>(fill.a() / 2));
      const Color32 label = response.focused ? kCream : (current ? kPaleGold : kBrown);
      const Rect grown = scaled(pill, 1.0F + 0.06F * e);
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(grown, grown.height() / 2.0F),
                                menu::SolidFill{fill});
      centred_text(painter, grown, it->label, 0.95F * u, menu::menu_style(label, menu::kMenuPlainStyle));
      if (response.activated && enabled) {
        p.frame.cues.push_back(menu::kCueValueStepped);
        copy.controller = it->skill;
      }
    }
  }
  {
    const Rect link{{content.min.x + 0.2F * u, footer_top}, {content.min.x + 8.2F * u, content.max.y}};
    const WidgetId id = key(kTeamsDeleteKey);
    const auto response = menu::menu_focus_item(p.frame, id, link, MenuItemKind::Plain, enabled);
    menu::describe_menu_widget(p.frame.ui, id, link, 1, "Delete team", enabled);
    const Color32 colour = with_alpha(response.focused ? kRed : kDarkRed, enabled ? 255 : 115);
    const Vec2 m = menu::measure_menu_text(painter, "Delete team", 0.9F * u, display);
    const float ty = link.center().y - m.y / 2.0F;
    menu::paint_menu_text(painter, link.min.x, ty, "Delete team", 0.9F * u,
                          menu::menu_style(colour, menu::kMenuPlainStyle));
    ui::painter_line_segment(painter, {link.min.x, ty + m.y}, {link.min.x + m.x, ty + m.y},
                             ui::Stroke{1.5F, colour});
    // Only records the request; nothing is removed until the dialog is confirmed.
    if (response.activated && enabled) choose(p, TeamsPageAction::AskDelete, *p.pages.selected_team);
    const Rect save{{content.max.x - 7.0F * u, footer_top}, {content.max.x, content.max.y}};
    // Save is 7u wide, so a shift of 7.8u leaves a gap of 0.8u between the two buttons.
    const Rect cancel = shifted(save, -7.8F * u, 0.0F);
    if (menu::menu_button(p.frame, key(kTeamsCancelKey), cancel, "Cancel", menu::MenuButtonStyle::Outline,
                          enabled)
            .activated &&
        enabled)
      choose(p, TeamsPageAction::Cancel, *p.pages.selected_team);
    if (menu::menu_button(p.frame, key(kTeamsSaveKey), save, "Save", menu::MenuButtonStyle::Primary, enabled)
            .activated &&
        enabled)
      choose(p, TeamsPageAction::Save, *p.pages.selected_team);
  }

  // Remembers the skill after each way of changing it, including the presets, so that switching to
  // Human and back restores the latest value.
  if (copy.controller != 0) p.pages.last_computer_difficulty = copy.controller;
  // Runs before menu_teams_page applies the chosen action, so a Save pressed in this frame
  // includes the text typed in it. An unchanged copy is not written.
  if (copy != *p.pages.field_draft) replace_working_team(p.pages, std::move(copy));
}

ui::Rect screen_of(const MenuFrame& frame) {
  return ui::screen_rect(frame.ui.context());
}

// Works on delete_id, stored when the question was opened, rather than on the current selection.
// The draft's name is shown in the title only if the two still agree.
void delete_confirmation(PageFrame& p) {
  const float u = p.u;
  const std::string name = p.pages.selected_team == p.page.delete_id && p.pages.field_draft
                               ? p.pages.field_draft->name
                               : std::string();
  const Rect content = menu::menu_modal_frame(p.frame, screen_of(p.frame), 34.0F * u, 17.0F * u,
                                              fmt::format("Delete {}?", name), std::string_view("s265"),
                                              p.page.overlay_opened_at, p.frame.motion.high_contrast);
  const WidgetId keep = key(kTeamsDeleteKeepKey);
  menu::register_focus_order(p.frame.focus, keep);
  const float mid = content.center().x;
  const Rect keep_rect{{mid - 0.5F * u - 9.0F * u, content.max.y - 3.0F * u},
                       {mid - 0.5F * u, content.max.y}};
  const Rect go_rect{{mid + 0.5F * u, content.max.y - 3.0F * u}, {mid + 0.5F * u + 9.0F * u, content.max.y}};
  if (menu::menu_button(p.frame, keep, keep_rect, "Cancel", menu::MenuButtonStyle::Outline, true).activated) {
    p.frame.cues.push_back(menu::kCueBack);
    p.page.overlay = TeamsOverlay::None;
  }
  // The dialog can stay open while a data job begins, so the state of this frame decides whether
  // the deletion may go ahead.
  const bool go_enabled = p.enabled;
  if (!menu::menu_button(p.frame, key(kTeamsDeleteGoKey), go_rect, "Delete team",
                         menu::MenuButtonStyle::Primary, go_enabled)
           .activated ||
      !go_enabled)
    return;
  // Closed before the deletion is tried; a failure is then reported as a notice over the page.
  p.page.overlay = TeamsOverlay::None;
  TeamsEditorState& state = p.state;
  team_editor_storage::TeamEditorState& pages = p.pages;
  const std::uint64_t id = p.page.delete_id;
  if (team_library::is_new_team(pages.library_state, id)) {
    // A team that was never kept: choosing nothing again discards it, and no save starts.
    select_team_for_editing(pages, true, id);
    // The team was selected just before because, without user storage, reselect_team deletes the
    // new team that is selected. With user storage its revert drops the team along with other
    // unsaved changes.
    reselect_team(state, pages, false, 0);
    menu::show_menu_notice(p.frame.motion, p.frame.notice, "Team removed", "");
    p.desktop.sync_play_teams();
  } else {
    // Unsaved edits are dropped first, so the save that follows contains the deletion and not
    // half-finished changes from the form.
    reselect_team(state, pages, true, id);
    if (auto removed = team_library::delete_library_team(pages.library_state, id); !removed) {
      refuse(p.frame, "Not deleted", removed.error());
    } else {
      // The draft belonged to the deleted team, so it has to go before another team is chosen.
      select_team_for_editing(pages, false, 0);
      if (!state.user_storage) {
        menu::show_menu_notice(p.frame.motion, p.frame.notice, "Team removed", "");
        p.desktop.sync_play_teams();
      } else {
        // The job is started from the library as it is after the deletion. The first remaining
        // team is then selected whether or not the start succeeded.
        auto started = p.desktop.start_library_save(pages.library_state);
        if (!pages.library_state.current.teams.empty())
          select_team_for_editing(pages, true, pages.library_state.current.teams.front().id);
        if (started) {
          // The success notice is only queued here; menu_teams_page shows it once the save is over
          // and no unsaved changes remain.
          mark_teams_save(pages);
          pages.team_status = std::string(kSavingTeamLibraryText);
          p.page.pending_notice = "Team deleted";
        } else {
          // The deletion stays in the working library although no save is running, so it goes on
          // counting as an unsaved change.
          pages.team_status = base::end_sentence(started.error()) + std::string(kRetainedSuffix);
          refuse(p.frame, "Not deleted", pages.team_status);
        }
      }
    }
  }
  if (!pages.selected_team) {
    reselect_team(state, pages, false, 0);
    if (auto added = team_library::upsert_team(pages.library_state))
      select_team_for_editing(pages, true, *added);
  }
  // The dialog's buttons are gone from the next frame on, so the focus is moved to a card that
  // will exist.
  if (pages.selected_team) p.frame.focus.focused = key_index(kTeamsRosterKey, *pages.selected_team);
}

// Shows the stored teams as a sorted, scrolling table. The rows are rebuilt from the library on
// each frame, so edits that are still in the draft do not appear in them.
void statistics_overlay(PageFrame& p) {
  const float u = p.u;
  const Rect content = menu::menu_modal_frame(p.frame, screen_of(p.frame), 60.0F * u, 42.0F * u, "Statistics",
                                              p.page.overlay_opened_at, p.frame.motion.high_contrast);
  const ui::Painter& painter = p.frame.ui.painter();
  const WidgetId sort = key(kTeamsSortKey);
  menu::register_focus_order(p.frame.focus, sort);
  const Rect sort_rect{content.min,
                       {content.min.x + std::min(content.width(), 26.0F * u), content.min.y + 2.8F * u}};
  if (const std::int32_t step = menu::menu_value_row(p.frame, sort, sort_rect, "Sort by",
                                                     statistics_column_name(p.page.sort), true);
      step != 0) {
    p.page.sort = step_statistics_sort(p.page.sort, step);
    // A new sort order puts other teams at the old position, so the table goes back to its top.
    p.page.statistics_scroll = 0.0F;
  }
  const float header_top = sort_rect.max.y + 0.9F * u;
  // The name column gets 30 percent of the width and the value columns share the rest equally.
  // Headings and cells use the same two widths, which keeps them in line.
  const float name_width = 0.3F * content.width();
  const float cell_width = (content.width() - name_width) / static_cast<float>(kStatisticsColumns);
  const menu::MenuStyleWord header_style = menu::menu_style(kBrown, menu::kMenuPlainStyle);
  menu::paint_menu_text(painter, content.min.x, header_top, "Team name", 0.78F * u, header_style);
  for (std::size_t c = 0; c < kStatisticsColumns; ++c) {
    const Rect cell{
        {content.min.x + name_width + static_cast<float>(c) * cell_width, header_top},
        {content.min.x + name_width + static_cast<float>(c + 1) * cell_width, header_top + 1.6F * u}};
    // The sort value for column c is c + 1, so value 1 marks the first value column and value 0
    // marks none of them.
    if (static_cast<std::size_t>(p.page.sort) == c + 1) {
      const Rect inset{{cell.min.x + 1.0F, cell.min.y + 1.0F}, {cell.max.x - 1.0F, cell.max.y - 1.0F}};
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(inset, 0.4F * u),
                                menu::SolidFill{Color32::rgba(58, 26, 8, 26)});
    }
    centred_text(painter, cell, statistics_column_name(static_cast<TeamStatisticsSort>(c + 1)), 0.78F * u,
                 header_style);
  }
  const float rule_y = header_top + 1.6F * u;
  ui::painter_line_segment(painter, {content.min.x, rule_y}, {content.max.x, rule_y},
                           ui::Stroke{2.0F, kRule});

  // Placed first because the scrolling area has to end 0.8u above it.
  const Rect close{{content.center().x - 4.5F * u, content.max.y - 2.8F * u},
                   {content.center().x + 4.5F * u, content.max.y}};
  const Rect area{{content.min.x, rule_y + 0.2F * u}, {content.max.x, close.min.y - 0.8F * u}};
  const std::vector<TeamStatisticsRow> rows =
      team_statistics_rows(p.pages.library_state.current.teams, p.page.sort);
  const float row_height = 2.1F * u;
  ui::with_input(p.frame.ui.context(), [&](ui::InputState& input) {
    // Scrolls only with the pointer over the table, and takes the movement so that it is not used
    // twice. The range is restored by the clamp below.
    if (input.pointer && area.contains(*input.pointer) && input.smooth_scroll.y != 0.0F) {
      p.page.statistics_scroll -= input.smooth_scroll.y;
      input.smooth_scroll = {};
    }
  });
  // A row newly in focus is scrolled just into view. With rows 33.6 high, row 12 ends at 436.8, so
  // an area 300 high scrolls to 136.8.
  if (p.frame.focus.focused != p.page.last_focus && p.frame.focus.focused) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (*p.frame.focus.focused != key_index(kTeamsStatRowKey, rows[i].team_id)) continue;
      const float top = static_cast<float>(i) * row_height;
      if (top < p.page.statistics_scroll) {
        p.page.statistics_scroll = top;
      } else if (top + row_height > p.page.statistics_scroll + area.height()) {
        p.page.statistics_scroll = top + row_height - area.height();
      }
    }
  }
  p.page.last_focus = p.frame.focus.focused;
  // Applied after both the wheel and the focus. If all rows fit, the upper bound is 0 and the
  // table cannot scroll.
  p.page.statistics_scroll =
      std::clamp(p.page.statistics_scroll, 0.0F,
                 std::max(0.0F, static_cast<float>(rows.size()) * row_height - area.height()));
  const ui::Painter clipped = ui::make_painter(p.frame.ui.context(), painter.layer, area);
  if (rows.empty()) {
    menu::paint_menu_text(clipped, area.min.x, area.min.y + 0.5F * u, kNoTeamsYet, u,
                          menu::menu_style(kBrown, menu::kMenuBodyStyle));
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TeamStatisticsRow& row = rows[i];
    const float top = area.min.y + static_cast<float>(i) * row_height - p.page.statistics_scroll;
    const Rect rect{{area.min.x, top}, {area.max.x, top + row_height}};
    const WidgetId id = key_index(kTeamsStatRowKey, row.team_id);
    // Rows outside the visible area are registered as well, so the keys can reach them; the
    // clipped painter keeps them from being drawn over the headings and the button.
    const auto response = menu::menu_focus_item(p.frame, id, rect, MenuItemKind::Plain, true);
    menu::describe_menu_widget(p.frame.ui, id, rect, 1, statistics_row_description(row), true);
    if (response.focused) {
      const Rect inset{{rect.min.x + 1.0F, rect.min.y + 1.0F}, {rect.max.x - 1.0F, rect.max.y - 1.0F}};
      const auto points = menu::rounded_rect_points(inset, 0.5F * u);
      menu::fill_convex_polygon(clipped, points, menu::SolidFill{Color32::rgba(255, 255, 255, 140)});
      menu::stroke_closed_path(clipped, points, 2.0F, kRed);
    }
    ui::painter_line_segment(clipped, {rect.min.x, rect.max.y}, {rect.max.x, rect.max.y},
                             ui::Stroke{1.0F, Color32::rgba(183, 141, 72, 179)});
    const menu::MenuStyleWord name_style = menu::menu_style(kInk, menu::kMenuPlainStyle);
    // A computer team gives up 2.6u of its name width to the tag, so a long name shrinks rather
    // than running into it.
    const float available = name_width - 0.8F * u - (row.computer ? 2.6F * u : 0.0F);
    const float size = menu::shrink_to_fit(0.95F * u, available, [&](float s) {
      return menu::measure_menu_text(clipped, row.name, s, name_style).x;
    });
    const Vec2 m = menu::measure_menu_text(clipped, row.name, size, name_style);
    menu::paint_menu_text(clipped, rect.min.x + 0.4F * u, rect.center().y - m.y / 2.0F, row.name, size,
                          name_style);
    if (row.computer) {
      const menu::MenuStyleWord tag = menu::menu_style(kBrown, menu::kMenuBodyStyle);
      const Vec2 t = menu::measure_menu_text(clipped, kCpuTag, 0.65F * u, tag);
      // Starts 0.4u after the end of the name as measured at its final size, which follows from
      // the 0.4u indent plus that gap.
      menu::paint_menu_text(clipped, rect.min.x + 0.8F * u + m.x, rect.center().y - t.y / 2.0F, kCpuTag,
                            0.65F * u, tag);
    }
    for (std::size_t c = 0; c < kStatisticsColumns; ++c) {
      const Rect cell{{area.min.x + name_width + static_cast<float>(c) * cell_width, rect.min.y},
                      {area.min.x + name_width + static_cast<float>(c + 1) * cell_width, rect.max.y}};
      centred_text(clipped, cell, row.cells[c], 0.9F * u, menu::menu_style(kInk, menu::kMenuBodyStyle));
    }
  }
  if (menu::menu_button(p.frame, key(kTeamsStatsCloseKey), close, "Close", menu::MenuButtonStyle::Primary,
                        true)
          .activated) {
    p.frame.cues.push_back(menu::kCueBack);
    p.page.overlay = TeamsOverlay::None;
  }
}

// The question a leave with unsaved edits asks: keep editing, or drop the edits and leave.
void leave_question(PageFrame& p) {
  const float u = p.u;
  const Rect content =
      menu::menu_modal_frame(p.frame, screen_of(p.frame), 34.0F * u, 17.0F * u, kUnsavedTitle,
                             p.page.overlay_opened_at, p.frame.motion.high_contrast);
  menu::paint_menu_body_text(p.frame.ui.painter(), content.min.x, content.min.y, content.width(),
                             kUnsavedText, u, kInk);
  const WidgetId stay = key(kTeamsLeaveStayKey);
  menu::register_focus_order(p.frame.focus, stay);
  const float mid = content.center().x;
  const Rect stay_rect{{mid - 0.5F * u - 11.0F * u, content.max.y - 3.0F * u},
                       {mid - 0.5F * u, content.max.y}};
  const Rect go_rect{{mid + 0.5F * u, content.max.y - 3.0F * u}, {mid + 0.5F * u + 11.0F * u, content.max.y}};
  if (menu::menu_button(p.frame, stay, stay_rect, "Keep editing", menu::MenuButtonStyle::Outline, true)
          .activated) {
    p.frame.cues.push_back(menu::kCueBack);
    p.page.overlay = TeamsOverlay::None;
  }
  if (menu::menu_button(p.frame, key(kTeamsLeaveDiscardKey), go_rect, "Discard",
                        menu::MenuButtonStyle::Primary, true)
          .activated) {
    p.page.overlay = TeamsOverlay::None;
    // The edits are dropped before the page reports that it can be left, so the next visit does
    // not find the old draft again.
    confirm_teams_discard(p.state, p.pages);
    p.leave = true;
  }
}

// The opening time is handed to the modal frame on each frame, so it must be set together with the
// overlay.
void open_overlay(PageFrame& p, TeamsOverlay overlay) {
  p.page.overlay = overlay;
  p.page.overlay_opened_at = p.frame.motion.time;
}

// Back from the page: closes an overlay, waits for a running save, asks before edits are dropped.
void handle_back(PageFrame& p) {
  if (!p.frame.focus.actions.back) return;
  if (p.page.overlay != TeamsOverlay::None) {
    p.frame.cues.push_back(menu::kCueBack);
    p.page.overlay = TeamsOverlay::None;
    // Cleared so that the same press does not close the dialog and then also leave the page.
    menu::clear_menu_actions(p.frame.focus);
    return;
  }
  menu::clear_menu_actions(p.frame.focus);
  switch (request_teams_leave(p.state, p.pages)) {
    case TeamsLeave::WaitForSave:
      // The request is remembered instead of refused. menu_teams_page takes it up when the save
      // has ended and asks again, since a failed save leaves edits that need the question.
      p.page.deferred_back = true;
      return;
    case TeamsLeave::Ask:
      p.frame.cues.push_back(menu::kCueModalOpened);
      open_overlay(p, TeamsOverlay::LeaveQuestion);
      return;
    case TeamsLeave::Leave:
      p.leave = true;
      return;
  }
}

}  // namespace

// Draws names for the whole team, or for the slot at index when one is true. It changes only the
// fields passed in, so the caller has to store them in the draft. On failure the notice has
// already been shown and false comes back.
bool apply_random_team_names(TeamsPageDesktop& desktop, MenuFrame& frame, TeamFields& team, bool one,
                             std::size_t index) {
  auto drawn = desktop.random_names(team, one, index);
  if (!drawn) {
    refuse(frame, "No random names", std::move(drawn).error());
    return false;
  }
  frame.cues.push_back(kCueNamesRandomised);
  // The extra sound belongs to naming a whole team; a single slot has just the cue.
  if (!one) desktop.play_cached_sound(kWholeTeamNamedSound);
  return true;
}

void seed_starter_teams(team_editor_storage::TeamEditorState& pages) {
  // Seeding replaces the whole library, so it is skipped if there are teams, and also if the
  // library is empty because of a change not yet saved, such as a deletion.
  if (!pages.library_state.current.teams.empty() ||
      team_library::has_unsaved_team_changes(pages.library_state))
    return;
  pages.library_state = team_library::open_team_library_document(team_starters::build_starter_teams());
  // The selection and the draft refer to the replaced library, so they are cleared; the visit
  // start chooses a team from the new one.
  pages.selected_team.reset();
  pages.field_draft.reset();
  pages.last_computer_difficulty = kDefaultComputerSkill;
  pages.team_status = std::string(team_starters::kStarterTeamsReady);
}

// Carries out the one action left by choose, after the form has stored its edits. Actions that
// replace the selection go through reselect_team first, which drops unsaved work.
void apply_teams_page_action(TeamsPageDesktop& desktop, TeamsEditorState& state,
                             team_editor_storage::TeamEditorState& pages, TeamsPageState& page,
                             MenuFrame& frame, TeamsPageAction action, std::uint64_t team_id) {
  switch (action) {
    case TeamsPageAction::Select:
      // Pressing the card of the team already being edited skips the reselection, so its unsaved
      // edits remain.
      if (pages.selected_team != team_id) reselect_team(state, pages, true, team_id);
      if (pages.field_draft) desktop.preview_team_voice(pages.field_draft->speech_bank, "Hello.wav");
      frame.focus.focused = ui::widget_id_from_key(kTeamsNameKey);
      return;
    case TeamsPageAction::NewTeam: {
      const std::optional<std::uint64_t> selected = pages.selected_team;
      // Drops unfinished work before adding, so an earlier new team that was not kept does not
      // stay behind beside the next one.
      reselect_team(state, pages, selected.has_value(), selected.value_or(0));
      auto added = team_library::upsert_team(pages.library_state);
      if (!added) {
        refuse(frame, "No room", added.error());
        return;
      }
      select_team_for_editing(pages, true, *added);
      frame.cues.push_back(kCueTeamCreated);
      TeamFields copy = *pages.field_draft;
      // Random names are optional here: if none can be drawn, the new team stays with the fields
      // it was created with and no notice appears.
      if (desktop.random_names(copy, false, 0)) replace_working_team(pages, std::move(copy));
      frame.focus.focused = ui::widget_id_from_key(kTeamsNameKey);
      return;
    }
    case TeamsPageAction::Statistics:
      frame.cues.push_back(menu::kCueModalOpened);
      page.overlay = TeamsOverlay::Statistics;
      page.overlay_opened_at = frame.motion.time;
      page.statistics_scroll = 0.0F;
      return;
    case TeamsPageAction::Cancel: {
      frame.cues.push_back(menu::kCueBack);
      const std::optional<std::uint64_t> selected = pages.selected_team;
      reselect_team(state, pages, selected.has_value(), selected.value_or(0));
      // Without user storage, cancelling the only team while it is new removes it and leaves the
      // library empty. A fresh team is then added so that the form has something to show.
      if (!pages.selected_team) {
        reselect_team(state, pages, false, 0);
        if (auto added = team_library::upsert_team(pages.library_state))
          select_team_for_editing(pages, true, *added);
      }
      return;
    }
    case TeamsPageAction::AskDelete:
      frame.cues.push_back(menu::kCueModalOpened);
      page.overlay = TeamsOverlay::DeleteConfirmation;
      // Keeps the id for the dialog, which may be confirmed many frames later.
      page.delete_id = team_id;
      page.overlay_opened_at = frame.motion.time;
      page.statistics_scroll = 0.0F;
      return;
    case TeamsPageAction::Save: {
      // Trimmed before the check, so the name that is checked is the one that will be stored, and
      // spaces around it do not count.
      trim_working_team_name(pages);
      if (auto checked = check_team_save(pages); !checked) {
        refuse(frame, std::string(kCantSaveYet), checked.error());
        return;
      }
      // Without user storage the draft is only kept in memory, with no job to wait for, so the
      // notice can be shown right away.
      if (!state.user_storage) {
        if (auto kept = validate_team_fields(pages); !kept) {
          refuse(frame, std::string(kCantSaveYet), kept.error());
          return;
        }
        // The current library is recorded as its own saved state, so the kept team no longer
        // counts as an unsaved change.
        team_library::note_library_saved(pages.library_state, pages.library_state.current);
        select_team_for_editing(pages, true, *pages.selected_team);
        menu::show_menu_notice(frame.motion, frame.notice, std::string(kKeptForNow),
                               std::string(kKeptForNowText));
        desktop.sync_play_teams();
        return;
      }
      // Copied before the draft is written into the library. If the job cannot be started, this
      // copy is put back, so the team does not look stored while the draft still holds the user's
      // edits.
      const TeamLibraryDocument before = pages.library_state;
      if (auto written = validate_team_fields(pages); !written) {
        pages.team_status = written.error();
        refuse(frame, std::string(kCantSaveYet), pages.team_status);
        return;
      }
      if (auto started = desktop.start_library_save(pages.library_state); !started) {
        pages.library_state = before;
        pages.team_status = started.error();
        refuse(frame, std::string(kCantSaveYet), pages.team_status);
        return;
      }
      // Marked only after the start succeeded: a mark without a job would be taken for a lost job
      // on the next frame.
      mark_teams_save(pages);
      pages.team_status = std::string(kSavingTeamLibraryText);
      // Reads the draft back from the library just written, so the two agree and the form does not
      // count as edited during the save.
      select_team_for_editing(pages, true, *pages.selected_team);
      page.pending_notice = "Team saved";
      return;
    }
  }
}

// Returns true when the page should be left. Lost jobs and library readiness come first, then the
// visit start and the steps that waited for a save, then drawing, and last Back and the chosen
// action.
bool menu_teams_page(TeamsPageDesktop& desktop, TeamsEditorState& state,
                     team_editor_storage::TeamEditorState& pages, TeamsPageState& page, MenuFrame& frame,
                     const Rect& rect, double entered_at) {
  PageFrame p{desktop, state, pages, page, frame, rect, frame.unit, false, std::nullopt, false};
  // A new visit: overlays close, the roster returns to its top.
  if (!page.visit_marker || *page.visit_marker != entered_at) {
    page.visit_marker = entered_at;
    // Only a flag at this point, because the library may not be loaded yet or a save may still be
    // running. The visit itself starts further down, on the first frame where neither holds.
    page.entering = true;
    page.overlay = TeamsOverlay::None;
    page.roster_scroll = 0.0F;
    page.last_focus.reset();
  }
  // A pending mark while the desktop has no job means that no result will arrive. It is cleared
  // before library_ready, which would otherwise keep showing the loading panel.
  if (teams_storage_operation(pages) != TeamStorageOperation::Idle && desktop.data_job_idle())
    note_lost_team_job(pages, desktop.status_line());

  // The strip of tumbets above the form.
  if (frame.art != nullptr) {
    // The width is tested because the height is worked out by dividing by it, which keeps the
    // picture's proportions.
    if (const auto found = frame.art->find("tumbetStrip");
        found != frame.art->end() && found->second.size.x > 0.0F) {
      const Rect screen = ui::screen_rect(frame.ui.context());
      const float width = std::min(0.38F * screen.width(), 30.0F * p.u);
      const float height = width * found->second.size.y / found->second.size.x;
      const Rect art{{rect.max.x - width, screen.min.y + 5.2F * p.u},
                     {rect.max.x, screen.min.y + 5.2F * p.u + height}};
      // The same picture in translucent black, 0.4u lower, drawn first so that it forms a shadow
      // under the real one.
      ui::painter_image(frame.ui.painter(), found->second.texture, shifted(art, 0.0F, 0.4F * p.u),
                        Rect{{0, 0}, {1, 1}}, Color32::rgba(0, 0, 0, 110));
      ui::painter_image(frame.ui.painter(), found->second.texture, art, Rect{{0, 0}, {1, 1}},
                        Color32::rgba(255, 255, 255, 255));
    }
  }

  if (!library_ready(p)) {
    // There is no form yet and so nothing to ask about: Back leaves at once, even while a load is
    // running.
    if (frame.focus.actions.back) {
      menu::clear_menu_actions(frame.focus);
      return true;
    }
    return false;
  }
  // Computed after library_ready, which may have started or finished a load in this frame.
  p.enabled = editing_enabled(desktop, pages);

  if (page.entering && teams_storage_operation(pages) != TeamStorageOperation::Saving) {
    // Cleared first, so the start of a visit runs once even though this code is reached on each
    // frame.
    page.entering = false;
    start_teams_visit(state, pages);
    desktop.visit_started(state, pages);
    // A library with no team to select gets a new one, so the form is not left empty.
    if (!pages.selected_team) {
      reselect_team(state, pages, false, 0);
      if (auto added = team_library::upsert_team(pages.library_state))
        select_team_for_editing(pages, true, *added);
    }
    if (pages.selected_team) frame.focus.focused = key_index(kTeamsRosterKey, *pages.selected_team);
  }
  // The notice waits for the save to end. Its title is shown only if no unsaved changes remain;
  // otherwise the status text explains why the library was not saved.
  if (page.pending_notice && teams_storage_operation(pages) != TeamStorageOperation::Saving) {
    const std::string_view title = *page.pending_notice;
    page.pending_notice.reset();
    if (!team_library::has_unsaved_team_changes(pages.library_state)) {
      menu::show_menu_notice(frame.motion, frame.notice, std::string(title), "");
      desktop.sync_play_teams();
    } else {
      refuse(frame, std::string(kNotSaved), pages.team_status);
    }
  }
  // Comes after the save result is known: a successful save lets the page close, while edits that
  // remain bring up the question instead.
  if (page.deferred_back && teams_storage_operation(pages) != TeamStorageOperation::Saving) {
    page.deferred_back = false;
    if (request_teams_leave(state, pages) == TeamsLeave::Ask) {
      open_overlay(p, TeamsOverlay::LeaveQuestion);
    } else {
      p.leave = true;
    }
  }
  if (pages.selected_team)
    menu::register_focus_order(frame.focus, key_index(kTeamsRosterKey, *pages.selected_team));

  // Drawn before the form, so the selected card shows the draft as it stood before this frame's
  // typing.
  roster(p);
  form(p);
  const std::uint32_t page_layer = frame.focus.layer;
  // Widgets of an overlay are registered one layer above those of the page. The old value is kept
  // and restored afterwards, also when the overlay closed itself meanwhile.
  if (page.overlay != TeamsOverlay::None) frame.focus.layer = page_layer + 1;
  switch (page.overlay) {
    case TeamsOverlay::DeleteConfirmation:
      delete_confirmation(p);
      break;
    case TeamsOverlay::Statistics:
      statistics_overlay(p);
      break;
    case TeamsOverlay::LeaveQuestion:
      leave_question(p);
      break;
    case TeamsOverlay::None:
      break;
  }
  frame.focus.layer = page_layer;

  // The Extra action randomises the whole working team.
  if (page.overlay == TeamsOverlay::None && frame.focus.actions.extra && p.enabled && pages.field_draft) {
    TeamFields copy = *pages.field_draft;
    if (apply_random_team_names(desktop, frame, copy, false, 0)) replace_working_team(pages, std::move(copy));
  }
  handle_back(p);
  // Last of all, since an action may replace the draft, the selection or the list of teams that
  // everything above was drawn from.
  if (p.action)
    apply_teams_page_action(desktop, state, pages, page, frame, p.action->first, p.action->second);
  return p.leave;
}

}  // namespace zk::menu_teams
