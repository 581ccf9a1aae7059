// The in-match menu's modern cards.
#include "zk/match_menu_modern/modern_match_cards.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "zk/controller_input/controls_page_state.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_scroll.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::match_menu_modern {
namespace {

using ui::Color32;
using ui::Rect;

constexpr Color32 kBodyColor = menu::kLabelBrown;
constexpr Color32 kHeadingColor = menu::kDarkRed;
constexpr Color32 kNameColor = menu::kInk;
constexpr Color32 kFooterLine = Color32::rgba(183, 141, 72, 153);
// Indexed through a modulo in the tally loop, so a colour number past the end wraps: number 6
// takes the first swatch again and number 7 the second. Adding or removing an entry moves every
// wrapped colour.
constexpr std::array<Color32, 6> kSwatches{
    Color32::rgba(232, 49, 63, 255),  Color32::rgba(47, 127, 230, 255), Color32::rgba(63, 178, 75, 255),
    Color32::rgba(232, 181, 31, 255), Color32::rgba(162, 79, 224, 255), Color32::rgba(34, 184, 184, 255)};
// The comfort rows of the battle view section, in their order.
constexpr std::array<std::uint8_t, 4> kBattleComfortRows{3, 5, 4, 2};
// The role handed over with each tally row's description; a row can then be found as a label that
// carries its text, such as "Red Fangs: 2 round wins".
constexpr std::uint8_t kLabelRole = 0;

// One line of the main card, built anew in each frame. The name is only a view, into the caller's
// team list or the fallback constant, so a row must not be kept beyond the frame that made it.
struct TallyRow {
  std::string_view name;
  std::int32_t wins = 0;
  std::size_t colour = 0;
};

// Looks the key up from the front of the list, so the first of two teams with the same key gives
// the name. A key the list lacks gives the shared fallback, which means several rows can carry the
// same name.
std::string_view team_name(std::span<const match_menu::MenuTeam> teams, std::uint64_t key) {
  const auto found = std::ranges::find(teams, key, &match_menu::MenuTeam::key);
  return found != teams.end() ? found->name : kUnlistedTeamName;
}

// A tally row's swatch is the team's colour in the running match: the caller lists the match's
// teams by team number, which the start order gives and the match bar, the tumbets' labels and the
// round outcome colour by. A team the list does not name keeps the colour of its row.
std::size_t tally_colour(std::span<const match_menu::MenuTeam> teams, std::uint64_t key, std::size_t row) {
  // The position in the list is the colour number, not the position in the tally. With teams keyed
  // 7 and 5, a tally entry for 5 on row 0 gets colour 1; an entry for 9 on row 0 is not listed and
  // gets colour 0.
  const auto found = std::ranges::find(teams, key, &match_menu::MenuTeam::key);
  return found != teams.end() ? static_cast<std::size_t>(found - teams.begin()) : row;
}

// The label itself is part of the identity. The main card's button and the focus request made
// after a declined confirmation both go through here, so they agree only while both pass the same
// text, and two choices must not share a label.
ui::WidgetId choice_id(std::string_view label) {
  return ui::widget_id_from_key_pair(kChoiceKey, label);
}

}  // namespace

// The clamp comes before the scale, so the limits 13 and 22 hold for the unscaled unit only. A
// 1280 x 800 screen gives 13.44 + 2.8 = 16.24; 640 x 480 gives 8.4, which is raised to 13, and at
// scale 1.5 the result is 19.5.
float match_menu_unit(float screen_width, float screen_height, float scale) {
  return std::clamp(0.0105F * screen_width + 0.0035F * screen_height, 13.0F, 22.0F) * scale;
}

// The height is in units, not pixels; the caller multiplies it by the unit. The 1.7 per row must
// match the step of the tally rows in the main card, and the five buttons with their 3.4 steps
// take 17 units. No series counts as one row, for the message: 26.3 + 1.7 = 28.
float main_card_height(std::optional<std::size_t> rows) {
  const float n = rows ? static_cast<float>(*rows) : 1.0F;
  return 17.0F + 9.3F + 1.7F * n;
}

// Shows one of three cards, chosen by the fields: a confirmation goes before the options card, and
// the main card is what remains. Buttons only change the fields, so the next card appears a frame
// later. The result is the kind of the confirmation answered with Yes (0, 1 or 2), and in every
// other case the "none" value.
std::uint8_t ModernMatchCards::frame(ui::Ui& ui, const match_menu::ModernLookArgs& args) {
  const ui::UiContext& context = ui.context();
  const std::uint64_t match = args.match;

  // 4. Tally rows, and fields that belong to another match are reset.
  std::optional<std::vector<TallyRow>> rows;
  // An absent tally and an empty one stay different: absent means there is no local series and a
  // message is shown, while empty gives a card with no rows and no message.
  if (args.tally) {
    rows.emplace();
    rows->reserve(args.tally->size());
    // The size is read before the row is added, so it is the new row's own index and serves as the
    // fallback colour. With only team 5 listed, entries for 5 and 9 get colours 0 and 1.
    for (const match_menu::MenuTally& entry : *args.tally)
      rows->push_back(TallyRow{team_name(args.teams, entry.team_key), entry.wins,
                               tally_colour(args.teams, entry.team_key, rows->size())});
  }
  // This runs before anything reads the fields, so a confirmation or an options page left from one
  // match can't be answered in another. The flag covers the very first frame, whatever owner value
  // the fields start with.
  if (!fields_.initialised || fields_.owner != match) {
    fields_ = ModernMatchFields{};
    fields_.initialised = true;
    fields_.owner = match;
  }

  // Read once, before this frame changes the record. Opening or closing further down therefore
  // shows on screen only from the next frame.
  const bool open = match_normal::match_menu_state(context, match).open != 0;
  // 5. The caller keeps the menu closed in this frame.
  if (args.suppressed) {
    // The record is written only when there is something to close, not in each suppressed frame.
    // The two fields below are cleared in either case, so the menu opens on its main card later.
    if (open) match_normal::set_match_menu_open(context, match, false);
    fields_.confirm_kind = kNoConfirmation;
    fields_.options_page = false;
    return match_normal::kMenuChoiceNone;
  }

  // 6. A confirmation whose action went away is dropped; the menu's clock follows the frame.
  if ((fields_.confirm_kind == 0 && !args.sudden_death_available) ||
      (fields_.confirm_kind == 1 && !args.draw_available))
    fields_.confirm_kind = kNoConfirmation;
  const auto [time, step] = ui::with_input(context, [](const ui::InputState& input) {
    return std::pair{input.time, input.time_step};
  });
  // The clock advances for a closed menu too, because the opening branch stamps the card with its
  // time. Every opening stamp below uses this same value.
  menu::update_menu_motion_clock(menu_.motion, time, step, choices_.reduced_motion, choices_.high_contrast);
  const double now = menu_.motion.time;

  // Cues gather in a list during the frame and are played together. The list must be emptied here,
  // or the next frame would play them again.
  const auto play_cues = [this] {
    for (const std::uint8_t cue : menu_.cues) desktop_.play_cached_sound(cue);
    menu_.cues.clear();
  };

  // A closed menu keeps no confirmation, no options page and no pending focus, also when the
  // record was closed by someone else than this class.
  if (!open) {
    fields_.confirm_kind = kNoConfirmation;
    fields_.options_page = false;
    fields_.focus_request.reset();
    // The key press is consumed, not just looked at, so that the press that opens the menu is not
    // seen again as the Back that would close it.
    const bool escape = ui::with_input(context, [](ui::InputState& input) {
      return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape) > 0;
    });
    if (escape) {
      match_normal::set_match_menu_open(context, match, true);
      fields_.card_opened_at = now;
      menu::reset_menu_focus(menu_.focus);
      scheme_files::reset_focus_order(fields_.focus_order);
      menu_.cues.push_back(menu::kCueModalOpened);
      play_cues();
      // The card is not drawn in this frame, so another frame is asked for; otherwise the opened
      // menu might stay invisible until the next input.
      ui::request_repaint(context);
    }
    return match_normal::kMenuChoiceNone;
  }

  // The menu is open: one card on the menu's layer over the whole screen.
  menu::begin_menu_input_frame(menu_, context);
  const Rect screen = ui::screen_rect(context);
  const float u = match_menu_unit(screen.width(), screen.height(), choices_.scale);
  ui::UiBuilder builder;
  builder.layer = ui::LayerId{ui::widget_id_from_key(kLayerKey), kCardLayerOrder};
  builder.max_rect = screen;
  ui::Ui layer = ui::ui_new_child(ui, builder);
  // The caller's region may be a panel of the match page: the cards' layer covers the whole screen,
  // so the pointer and the wheel reach nothing of the page behind it.
  ui::ui_set_clip_rect(layer, screen);
  ui::set_layer_rect(context, *builder.layer, screen);
  menu::MenuFrame frame{layer, menu_.focus, menu_.motion, menu_.cues, menu_.notice, u};

  // A request is always made while another card is showing, so its target exists only now. It is
  // applied before the card draws its buttons and then dropped, which leaves the player free to
  // move on.
  if (fields_.focus_request) {
    menu_.focus.focused = *fields_.focus_request;
    fields_.focus_request.reset();
  }
  // The back request is taken once in this frame.
  const bool back = menu_.focus.actions.back;
  menu_.focus.actions.back = false;

  std::uint8_t chosen = match_normal::kMenuChoiceNone;
  // The card shown at the start of the frame is remembered, so that the end of the frame can tell
  // whether a button switched to another one.
  const bool options_before = fields_.options_page;
  const std::uint8_t confirm_before = fields_.confirm_kind;
  // Both ways out of the menu use this. Clearing the two card fields with the record makes sure
  // that the next opening starts on the main card.
  const auto close_menu = [&] {
    match_normal::set_match_menu_open(context, match, false);
    scheme_files::reset_focus_order(fields_.focus_order);
    fields_.confirm_kind = kNoConfirmation;
    fields_.options_page = false;
  };

  if (fields_.confirm_kind != kNoConfirmation) {
    // The confirmation of a match action.
    const std::uint8_t kind = fields_.confirm_kind;
    // The checked access needs a kind that has an entry in the table. The main card sets only 0, 1
    // and 2, in the table's order.
    const ConfirmationText& text = kConfirmations.at(kind);
    const Rect content = menu::menu_modal_frame(frame, screen, 30.0F * u, 17.0F * u, text.title,
                                                fields_.card_opened_at, choices_.high_contrast);
    (void)menu::paint_menu_body_text(layer.painter(), content.min.x, content.min.y, content.width(),
                                     text.body, u, kBodyColor);
    bool yes = false;
    bool no = false;
    {
      const menu::MenuFocusLayer card(menu_.focus);
      // No is registered first, and the focus request made when the card opens names it as well,
      // so a confirm press on a fresh confirmation lands on No and ends nothing.
      menu::register_focus_order(menu_.focus, ui::widget_id_from_key(kNoKey));
      const float centre = (content.min.x + content.max.x) * 0.5F;
      const float top = content.max.y - 3.0F * u;
      // Both buttons are 9 units wide with one unit between them around the centre. With a unit of
      // 16 and the centre at 640, No spans 488 to 632 and Yes spans 648 to 792.
      const Rect no_rect{{centre - 0.5F * u - 9.0F * u, top}, {centre - 0.5F * u, top + 3.0F * u}};
      const Rect yes_rect{{centre + 0.5F * u, top}, {centre + 0.5F * u + 9.0F * u, top + 3.0F * u}};
      (void)scheme_files::register_focus_order(fields_.focus_order, ui::widget_id_from_key(kNoKey));
      (void)scheme_files::register_focus_order(fields_.focus_order, ui::widget_id_from_key(kYesKey));
      no = menu::menu_button(frame, ui::widget_id_from_key(kNoKey), no_rect, match_menu::kNoText,
                             menu::MenuButtonStyle::Outline, true)
               .activated;
      yes = menu::menu_button(frame, ui::widget_id_from_key(kYesKey), yes_rect, match_menu::kYesText,
                              menu::MenuButtonStyle::Primary, true)
                .activated;
    }
    // Yes is tested first, so it wins over a Back in the same frame. Closing clears the
    // confirmation field, which is why the kind returned here comes from the copy taken above.
    if (yes) {
      menu_.cues.push_back(menu::kCueActivated);
      close_menu();
      chosen = kind;
    } else if (no || back) {
      menu_.cues.push_back(menu::kCueBack);
      fields_.confirm_kind = kNoConfirmation;
      fields_.card_opened_at = now;
      // The focus goes back to the choice that asked, and not to the top of the main card.
      fields_.focus_request = choice_id(text.choice);
    }
  } else if (fields_.options_page) {
    // The options card: the Settings page's rows in a scroll region over a footer.
    fields_.options_frame = ui::frame_number(context);
    // The rows are measured only after the card is laid out, so this uses the height from the
    // frame before. While that is below 12 units, the card is 12 + 7 + 2.6 + 2.8 + 0.8 = 25.2
    // units high.
    const float height =
        std::max(fields_.options_rows_height, 12.0F * u) + 7.0F * u + 2.6F * u + 2.8F * u + 0.8F * u;
    const Rect content = menu::menu_modal_frame(frame, screen, 34.0F * u, height, kOptionsTitle,
                                                fields_.card_opened_at, choices_.high_contrast);
    const float footer = 2.8F * u + 0.8F * u + 2.6F * u;
    // The lower edge never rises above the upper one, so a card too short for its 6.2 unit footer
    // gives an empty viewport and not an inverted one.
    const Rect viewport{content.min, {content.max.x, std::max(content.min.y, content.max.y - footer)}};
    bool done = false;
    {
      const menu::MenuFocusLayer card(menu_.focus);
      float offset = menu::update_menu_scroll(fields_.options_scroll, frame, viewport);
      menu_settings_pages::MenuRowRecord record =
          menu_settings_pages::begin_menu_rows(layer, viewport, offset, settings_.opened, u);
      menu_settings_pages::paint_section_heading(record, layer, u, "Sound");
      menu_settings_pages::audio_settings_rows(desktop_, settings_, frame, record);
      menu_settings_pages::paint_section_heading(record, layer, u, "Battle view");
      menu_settings_pages::battle_framing_row(desktop_, settings_, frame, record);
      presentation::ComfortChoice comfort = desktop_.comfort();
      // The clamp happens before the comparison copy is taken, so it alone never counts as a
      // change. A stored 90 is handed on as 100 only once one of the switches below is changed
      // too.
      comfort.text_percent = std::clamp<std::uint16_t>(comfort.text_percent, 100, 200);
      const presentation::ComfortChoice before = comfort;
      menu_settings_pages::comfort_toggle_rows(frame, record, comfort, kBattleComfortRows);
      // The choices are applied only in a frame where a switch really moved; without this test
      // they would be applied in every frame the card is open.
      if (comfort.reduced_motion != before.reduced_motion ||
          comfort.reduce_flashing != before.reduce_flashing || comfort.captions != before.captions ||
          comfort.smooth_motion != before.smooth_motion || comfort.follow_action != before.follow_action ||
          comfort.high_contrast != before.high_contrast)
        menu_settings_pages::apply_comfort_choices(desktop_, settings_, comfort);
      menu_settings_pages::full_window_battles_row(desktop_, settings_, frame, record);
      menu_settings_pages::paint_section_heading(record, layer, u, "Screen and chat");
      menu_settings_pages::fullscreen_row(desktop_, settings_, frame, record);
      menu_settings_pages::censor_chat_row(desktop_, settings_, frame, record);
      const float rows_height = menu_settings_pages::end_menu_rows(layer, record, settings_.opened);
      // Kept for the next frame, which sizes the card with it.
      fields_.options_rows_height = rows_height;

      // A row that took the focus outside the visible part is scrolled into view.
      menu_settings_pages::keep_focused_row_in_view(record, menu_.focus, fields_.options_last_focus, viewport,
                                                    offset, fields_.options_scroll, u);
      menu::paint_menu_scrollbar(fields_.options_scroll, layer, u, viewport, rows_height);

      // The footer: a line, the settings message, and the way back.
      const float line_y = viewport.max.y + 0.25F * u;
      (void)ui::painter_line_segment(layer.painter(), {content.min.x, line_y}, {content.max.x, line_y},
                                     ui::Stroke{1.0F, kFooterLine});
      const std::string_view message = menu_settings_pages::menu_rows_footer(settings_.footer, record);
      if (!message.empty())
        (void)menu::paint_menu_body_text(layer.painter(), content.min.x, viewport.max.y + 0.5F * u,
                                         content.width(), message, 0.8F * u, kBodyColor);
      const Rect done_rect{{content.min.x, content.max.y - 2.8F * u}, {content.max.x, content.max.y}};
      (void)scheme_files::register_focus_order(fields_.focus_order, ui::widget_id_from_key(kOptionsDoneKey));
      done = menu::menu_button(frame, ui::widget_id_from_key(kOptionsDoneKey), done_rect, kOptionsDoneText,
                               menu::MenuButtonStyle::Primary, true)
                 .activated;
    }
    if (done || back) {
      menu_.cues.push_back(menu::kCueBack);
      // Whatever the rows started must end with the card, since nothing on the main card could
      // stop it. Each flag is cleared with its action, so leaving a second time does not repeat
      // it.
      if (settings_.preview_playing) {
        settings_.preview_playing = false;
        desktop_.stop_track_preview();
      }
      // A key capture that is still waiting is dropped for controls and shortcuts alike, so that
      // it does not outlive the card that asked for it.
      if (settings_.capture_started || settings_.binding.capture_pending) {
        controller_input::GameplayControlsPage& controls = desktop_.gameplay_controls();
        controls.control_capture.reset();
        controls.shortcut_capture.reset();
        settings_.capture_started = false;
        settings_.binding.capture_pending = false;
      }
      // Audio changes are saved once, on the way out, and not at each step of a slider. Leaving
      // without a change saves nothing.
      if (settings_.audio_changed) {
        settings_.audio_changed = false;
        (void)desktop_.save_audio_preferences();
      }
      fields_.options_page = false;
      fields_.card_opened_at = now;
      fields_.focus_request = ui::widget_id_from_key(kOptionsKey);
    }
  } else {
    // The main card with the series' round victories.
    const std::optional<std::size_t> count = rows ? std::optional<std::size_t>(rows->size()) : std::nullopt;
    const Rect content = menu::menu_modal_frame(frame, screen, 28.0F * u, main_card_height(count) * u,
                                                kMainTitle, fields_.card_opened_at, choices_.high_contrast);
    const ui::Painter& painter = layer.painter();
    menu::paint_spaced_caps(painter, u, content.min.x, content.min.y, match_menu::kRoundVictoriesText,
                            kHeadingColor);
    // From here a running position moves down the card. Both branches leave it below their last
    // line, and the buttons start one unit under it, so they follow the number of rows.
    float y = content.min.y + 1.3F * u;
    if (!rows) {
      // The smaller text is centred in a row of 1.7 units: with a unit of 20 the row is 34 high
      // and the text 17, so it starts 8.5 below the row's top.
      const float size = 0.85F * u;
      (void)menu::paint_menu_body_text(painter, content.min.x, y + (1.7F * u - size) * 0.5F, content.width(),
                                       args.network_match ? kNetworkSeriesText : kNoSeriesText, size,
                                       kBodyColor);
      y += 1.7F * u;
    } else {
      for (std::size_t index = 0; index < rows->size(); ++index) {
        const TallyRow& row = (*rows)[index];
        const Rect line{{content.min.x, y}, {content.max.x, y + 1.7F * u}};
        const float centre = y + 0.85F * u;
        const Rect swatch{{content.min.x + 0.1F * u, centre - 0.55F * u},
                          {content.min.x + 0.5F * u, centre + 0.55F * u}};
        // The modulo keeps the checked access in range for any number of teams.
        menu::fill_convex_polygon(painter, menu::rounded_rect_points(swatch, 0.2F * u),
                                  menu::SolidFill{kSwatches.at(row.colour % kSwatches.size())});
        (void)menu::paint_menu_text(painter, content.min.x + u, centre - 0.5F * u, row.name, u,
                                    menu::menu_style(kNameColor, menu::kMenuPlainStyle));
        const std::string wins = std::to_string(row.wins);
        const menu::MenuStyleWord count_style = menu::menu_style(kHeadingColor, menu::kMenuPlainStyle);
        // The number is measured first so that it can end at the right edge: 12 wide with the edge
        // at 900, it starts at 888.
        const ui::Vec2 size = menu::measure_menu_text(painter, wins, 1.1F * u, count_style);
        (void)menu::paint_menu_text(painter, content.max.x - size.x, centre - size.y * 0.5F, wins, 1.1F * u,
                                    count_style);
        std::string label(row.name);
        label += ": ";
        label += wins;
        label += " round wins";
        // The id comes from the row's index and not from its name, because two unlisted teams
        // share one name and would otherwise share one id.
        menu::describe_menu_widget(layer, ui::widget_id_from_key_index(kWinsKey, index), line, kLabelRole,
                                   label, true);
        y += 1.7F * u;
      }
    }

    struct Button {
      std::string_view label;
      ui::WidgetId id;
      menu::MenuButtonStyle style;
      bool enabled;
    };
    // The order is a contract with the code after the loop, which reads the results by index: 0
    // returns, 1 opens the options, and 2 to 4 are the confirmations 0 to 2. A button inserted in
    // between shifts all of them.
    const std::array<Button, 5> buttons{{
        {match_menu::kReturnText, ui::widget_id_from_key(kReturnKey), menu::MenuButtonStyle::Primary, true},
        {kOptionsTitle, ui::widget_id_from_key(kOptionsKey), menu::MenuButtonStyle::Outline, true},
        {kConfirmations[0].choice, choice_id(kConfirmations[0].choice), menu::MenuButtonStyle::Outline,
         args.sudden_death_available},
        {kConfirmations[1].choice, choice_id(kConfirmations[1].choice), menu::MenuButtonStyle::Outline,
         args.draw_available},
        {kConfirmations[2].choice, choice_id(kConfirmations[2].choice), menu::MenuButtonStyle::Outline, true},
    }};
    std::array<bool, 5> activated{};
    {
      const menu::MenuFocusLayer card(menu_.focus);
      menu::register_focus_order(menu_.focus, ui::widget_id_from_key(kReturnKey));
      float top = y + u;
      for (std::size_t index = 0; index < buttons.size(); ++index) {
        const Button& button = buttons[index];
        const Rect rect{{content.min.x, top}, {content.max.x, top + 2.8F * u}};
        (void)scheme_files::register_focus_order(fields_.focus_order, button.id);
        const menu::MenuItemResponse response =
            menu::menu_button(frame, button.id, rect, button.label, button.style, button.enabled);
        activated[index] = response.activated;
        // A disabled choice answers a click or the confirm key by saying why nothing happens (the
        // kit itself queues the refusal cue for the confirm key).
        const bool clicked = response.pointer_fraction.has_value();
        if (!button.enabled && (clicked || (response.focused && menu_.focus.actions.confirm))) {
          if (clicked) menu_.cues.push_back(menu::kCueRefused);
          menu::show_menu_notice(menu_.motion, menu_.notice, std::string(button.label),
                                 std::string(kNotAvailableText));
        }
        // The step is the button's 2.8 units plus a gap of 0.6.
        top += 3.4F * u;
      }
    }
    if (activated[4] || activated[3] || activated[2]) {
      // The kind is the button's index less two: "Draw game" at index 3 gives 1. If several were
      // activated in one frame the last in the list wins, and any of them goes before Options,
      // Return and Back.
      const std::uint8_t kind = activated[4] ? 2 : activated[3] ? 1 : 0;
      menu_.cues.push_back(menu::kCueModalOpened);
      fields_.confirm_kind = kind;
      fields_.card_opened_at = now;
      fields_.focus_request = ui::widget_id_from_key(kNoKey);
    } else if (activated[1]) {
      menu_.cues.push_back(menu::kCueModalOpened);
      settings_.opened = true;
      settings_.footer.clear();
      fields_.options_scroll.offset = 0.0F;
      fields_.options_page = true;
      fields_.card_opened_at = now;
      // No button is requested here, unlike for a confirmation. With the old focus gone, the first
      // row of the options card takes it.
      menu::reset_menu_focus(menu_.focus);
    } else if (activated[0] || back) {
      menu_.cues.push_back(menu::kCueBack);
      close_menu();
    }
  }

  // Another card shows from the next frame: its buttons are counted afresh.
  if (fields_.options_page != options_before || fields_.confirm_kind != confirm_before)
    scheme_files::reset_focus_order(fields_.focus_order);

  // The prompt bar and the notice over the card.
  const std::vector<menu::MenuPromptEntry> prompts{
      {menu::MenuAction::Confirm, fields_.options_page ? "Change" : "Select"},
      {menu::MenuAction::Back, "Back"}};
  // The bar is painted after the card has handled its actions, so what it returns can't act on
  // this frame and is kept in the menu's state.
  menu_.injected_action = menu::paint_prompt_bar(frame, screen, prompts);
  menu::paint_menu_notice(frame, screen);
  play_cues();
  // While the menu is open it asks for a new frame after 16 ms, about 60 a second, so its clock
  // runs on without input. A closed menu returned earlier and asks for none of this.
  ui::request_repaint_after(context, ui::RepaintDelay{.seconds = 0, .nanos = 16000000});
  return chosen;
}

}  // namespace zk::match_menu_modern
