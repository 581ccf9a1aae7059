// The Results section's choice of what to show, its shared bookkeeping and the mission card.
#include "zk/menu_results/results_page.h"

#include <fmt/format.h>

#include <algorithm>

#include "results_paint.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_results {
namespace {

using detail::body_galley;
using detail::fresh_focus;
using detail::kBrown;
using detail::kCrimson;
using detail::kInk;
using detail::paint_galley;

using menu::MenuFrame;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Decides from the desktop's state which results view a frame shows, and draws the mission card
// itself. results_page_kind only reads that state; results_page compares its answer with the view
// shown before, resets focus and the leave question on a change, and passes control to the
// matching page. For a mission, mission_card_texts derives the wording from the result facts
// alone, and mission_results_card lays it out and handles its buttons. The card adds up its height
// before drawing, so a change to one of its parts has to be made in both places.
constexpr std::int32_t kLastMission = 45;

// Upper bounds are inclusive: 15 is Beginner, 16 and 30 are Medium, 31 is Expert. Numbers outside
// the range are not rejected here; the caller checks for 1 to 45 first.
std::string_view tier_of(std::int32_t mission) {
  if (mission <= 15) return "Beginner";
  if (mission <= 30) return "Medium";
  return "Expert";
}

std::string_view save_sentence(ProgressSave save) {
  switch (save) {
    case ProgressSave::Saved:
      return "Your progress is saved.";
    case ProgressSave::Failed:
      return "Your progress has not been saved yet.";
    // Leaves the switch to share the final return, which also serves as the answer for a value
    // outside the listed ones.
    case ProgressSave::Saving:
      break;
  }
  return "Saving your progress\u2026";
}

}  // namespace

// The tests run from the strongest claim to the weakest, and an empty result means that nothing is
// drawn. A replay playing in a running match rules out all the views.
std::optional<ResultsPageKind> results_page_kind(const ResultsDesktop& desktop) {
  if (desktop.match_running() && desktop.action_replay_playing()) return std::nullopt;
  const OnlineSessionState session = desktop.online_session();
  // Between network rounds the multiplayer page shows the rounds panel. The results page falls
  // through to the tests below, so the last round's outcome can still be looked at there, and
  // other pages show nothing.
  if (desktop.between_rounds_lobby() &&
      (session == OnlineSessionState::Lobby || session == OnlineSessionState::Starting)) {
    if (desktop.shell_page() == kShellMultiplayerPage)
      return ResultsPageKind{ResultsPageKindCode::NetworkRounds, {}};
    if (desktop.shell_page() != kShellResultsPage) return std::nullopt;
  }
  if (desktop.shell_page() != kShellResultsPage) return std::nullopt;
  // A mission result takes precedence over a round outcome and does not need a running match.
  if (desktop.mission_result() != nullptr) return ResultsPageKind{ResultsPageKindCode::MissionResult, {}};
  const std::optional<RoundKey> references = desktop.round_references();
  // The outcome page needs the running match, the outcome, its references and the series together,
  // with nothing blocking the results. If one of them is absent, no view is chosen.
  if (!desktop.match_running() || desktop.round_outcome() == nullptr || !references ||
      desktop.round_series() == nullptr || desktop.results_blocked()) {
    return std::nullopt;
  }
  return ResultsPageKind{ResultsPageKindCode::RoundOutcome, *references};
}

void results_page(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuState& menu, MenuFrame& frame,
                  const Rect& page) {
  const std::optional<ResultsPageKind> kind = results_page_kind(desktop);
  if (!kind) return;
  // Runs on the first draw and whenever the view changes, before the page draws, so that its
  // widgets start from fresh focus and an old leave question does not reappear. A frame without a
  // view returns earlier and leaves the remembered one in place.
  if (!results.shown || *results.shown != *kind) {
    results.shown = *kind;
    results.leave_confirmation_open = false;
    fresh_focus(frame.focus);
  }
  // The full report belongs to the round outcome, so any other view closes it, in each frame and
  // not just on a change.
  if (kind->code != ResultsPageKindCode::RoundOutcome) results.full_report.open = false;
  switch (kind->code) {
    case ResultsPageKindCode::RoundOutcome:
      round_outcome_page(desktop, results, menu, frame, page, kind->references);
      break;
    case ResultsPageKindCode::MissionResult:
      mission_results_card(desktop, menu, frame, page);
      break;
    case ResultsPageKindCode::NetworkRounds:
      network_rounds_page(desktop, results, menu, frame, page);
      break;
  }
}

// Covers four cases in order: lost, won with a mission to follow, won without one, which counts as
// the final mission, and a state that is neither, which shows a waiting text. Only the two winning
// texts include the save sentence.
MissionCardTexts mission_card_texts(const MissionResultFacts& facts) {
  MissionCardTexts texts;
  if (facts.state == kMissionLost) {
    texts.title = "Mission failed";
    texts.message = "Progress is unchanged. Try the mission again from Missions.";
  } else if (facts.state == kMissionWon && facts.has_next) {
    texts.title = "Mission complete!";
    texts.message =
        fmt::format("Mission {} is unlocked. {}", facts.unlocked_mission, save_sentence(facts.save));
  } else if (facts.state == kMissionWon) {
    texts.title = "Final mission complete!";
    texts.message = fmt::format("You have won all 45 missions. {}", save_sentence(facts.save));
  } else {
    texts.title = "Mission over";
    texts.message = "Waiting for the mission's result\u2026";
  }
  // The level is named only for a known result with a number from 1 to 45, so mission 16 reads
  // "Medium · Mission 16". Otherwise the heading is plain "Mission".
  const bool result = facts.state == kMissionLost || facts.state == kMissionWon;
  texts.heading =
      result && facts.mission_number >= 1 && facts.mission_number <= kLastMission
          ? fmt::format("{} \u00B7 Mission {}", tier_of(facts.mission_number), facts.mission_number)
          : std::string("Mission");
  return texts;
}

// Draws the card from top to bottom with a running y and then acts on its buttons. It returns
// without drawing when there is no mission result.
void mission_results_card(ResultsDesktop& desktop, menu::MenuState& menu, MenuFrame& frame,
                          const Rect& page) {
  const MissionResultFacts* facts = desktop.mission_result();
  if (facts == nullptr) return;
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const MissionCardTexts texts = mission_card_texts(*facts);
  const bool won = facts->state == kMissionWon;
  const bool next_mission = won && facts->has_next;
  const bool retry_shown = facts->retryable_failure;

  // The card is at most 36 u wide and shrinks with the page. A margin of 1.8 u on each side leaves
  // 32.4 u for the content at full width.
  const float c = std::min(36.0F * u, page.width());
  const float inner_width = c - 3.6F * u;
  const auto message = body_galley(texts.message, 1.0F * u, kInk, inner_width);
  // A null galley stands for no save message, and both the height sum and the drawing below test
  // for it.
  const auto save_message =
      facts->save_message.empty() ? nullptr : body_galley(facts->save_message, 0.8F * u, kBrown, inner_width);
  // Top margin, picture, heading and title with their gaps come to 13 u, followed by the message
  // and its gap. Retry adds 3.3 u, the large button 3.4 u, a second button 3.3 u and the bottom
  // margin 1.4 u. The steps of y further down repeat these numbers.
  float height = 1.4F * u + 5.6F * u + 0.7F * u + 1.1F * u + 0.7F * u + 2.8F * u + 0.7F * u +
                 message->rect.height() + 0.7F * u;
  if (save_message) height += save_message->rect.height() + 0.7F * u;
  if (retry_shown) height += 2.6F * u + 0.7F * u;
  height += 3.4F * u;
  if (next_mission) height += 0.7F * u + 2.6F * u;
  // The card begins 2 u below the page's top, so this limit keeps its lower edge within the page.
  height = std::min(height + 1.4F * u, page.height() - 2.0F * u);
  const float left = page.center().x - c / 2.0F;
  const Rect card{{left, page.min.y + 2.0F * u}, {left + c, page.min.y + 2.0F * u + height}};
  menu::paint_paper_card(painter, card, 1.3F * u, 61, menu_results_report::report_card_look(frame));

  const float inner_left = card.min.x + 1.8F * u;
  float y = card.min.y + 1.4F * u;
  const Rect art{{card.center().x - 2.8F * u, y}, {card.center().x + 2.8F * u, y + 5.6F * u}};
  (void)menu::paint_menu_art(frame, won ? "s262" : "s262grey", art, won ? -8.0F : 0.0F,
                             Color32::rgba(255, 255, 255, 255));
  y = art.max.y + 0.7F * u;
  {
    const menu::MenuStyleWord style = menu::menu_style(kCrimson, menu::kMenuBodyStyle);
    const Vec2 size = menu::measure_menu_text(painter, texts.heading, 0.72F * u, style);
    (void)menu::paint_menu_text(painter, card.center().x - size.x / 2.0F, y + (1.1F * u - size.y) / 2.0F,
                                texts.heading, 0.72F * u, style);
  }
  y += 1.1F * u + 0.7F * u;
  {
    const menu::MenuStyleWord style = menu::menu_style(kInk, menu::kMenuTitleStyle);
    // The title starts at 2.4 u and is made smaller if it is wider than the content. It is
    // measured again afterwards because centring needs the extent at the final size.
    const float size = menu::shrink_to_fit(2.4F * u, inner_width, [&](float s) {
      return menu::measure_menu_text(painter, texts.title, s, style).x;
    });
    const Vec2 extent = menu::measure_menu_text(painter, texts.title, size, style);
    (void)menu::paint_menu_text(painter, card.center().x - extent.x / 2.0F, y + (2.8F * u - extent.y) / 2.0F,
                                texts.title, size, style);
    // The description joins title and message, so one widget carries the whole result.
    menu::describe_menu_widget(frame.ui, ui::widget_id_from_key("menu-results-mission-title"),
                               Rect{{inner_left, y}, {inner_left + inner_width, y + 2.8F * u}}, 0,
                               texts.title + ". " + texts.message, true);
  }
  y += 2.8F * u + 0.7F * u;
  const float message_height = message->rect.height();
  paint_galley(painter, {card.center().x - message->rect.width() / 2.0F, y}, message, kInk);
  y += message_height + 0.7F * u;
  if (save_message) {
    const float h = save_message->rect.height();
    paint_galley(painter, {inner_left, y}, save_message, kBrown);
    y += h + 0.7F * u;
  }
  if (retry_shown) {
    const Rect at{{inner_left, y}, {inner_left + inner_width, y + 2.6F * u}};
    if (menu::menu_button(frame, ui::widget_id_from_key(kRetrySaveKey), at, "Retry saving progress",
                          menu::MenuButtonStyle::Outline, !facts->save_job_running)
            .activated) {
      // Tests the conditions again next to the call, so that a second save is not requested while
      // one is running.
      if (facts->retryable_failure && !facts->save_job_running) desktop.retry_mission_progress_save();
    }
    y = at.max.y + 0.7F * u;
  }
  const ui::WidgetId continue_id = ui::widget_id_from_key(kMissionContinueKey);
  menu::register_focus_order(frame.focus, continue_id);
  const Rect continue_rect{{inner_left, y}, {inner_left + inner_width, y + 3.4F * u}};
  const bool continued =
      menu::menu_button(frame, continue_id, continue_rect, next_mission ? "Next mission" : "Back to missions",
                        menu::MenuButtonStyle::Large, true)
          .activated;
  bool back = false;
  // The second button is needed only when the large one leads to the next mission. In the other
  // cases the large button itself goes back to the missions.
  if (next_mission) {
    const Rect at{{inner_left, continue_rect.max.y + 0.7F * u},
                  {inner_left + inner_width, continue_rect.max.y + 0.7F * u + 2.6F * u}};
    back = menu::menu_button(frame, ui::widget_id_from_key(kMissionBackKey), at, "Back to missions",
                             menu::MenuButtonStyle::Outline, true)
               .activated;
  }
  // The Back action is treated like the button, but not while a modal is open, and it is cleared
  // so that it is handled once.
  if (frame.focus.actions.back && menu.modal == menu::kNoModal) {
    frame.focus.actions.back = false;
    back = true;
  }
  menu.page_prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Confirm, "Select"},
                                                         {menu::MenuAction::Back, "Missions"}};
  // Back is tested first, so if both choices fall in one frame no new mission is selected.
  if (back) {
    frame.cues.push_back(menu::kCueBack);
    desktop.leave_mission_results();
  } else if (continued) {
    // The missions page opens on the mission the win unlocked.
    if (won && facts->unlocked_mission >= 1 && facts->unlocked_mission <= kLastMission &&
        facts->unlocked_mission != desktop.selected_mission()) {
      desktop.select_mission(facts->unlocked_mission);
    }
    desktop.leave_mission_results();
  }
}

}  // namespace zk::menu_results
