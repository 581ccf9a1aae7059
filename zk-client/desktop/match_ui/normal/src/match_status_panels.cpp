// The projectile, fire and fire-presentation panels of the normal match view.
#include "zk/match_normal/match_status_panels.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <string>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::match_normal {

namespace {

// The choice is kept as two bytes, the animation flag first.
using StoredChoice = std::array<std::uint8_t, 2>;

// Writes each flag as 0 or 1 in the order in which stored_fire_presentation reads them back; the
// two functions must change together.
void sp_store_choice(const ui::UiContext& context, FirePresentation choice) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(ui::widget_id_from_key(kFirePresentationChoiceKey),
                     StoredChoice{static_cast<std::uint8_t>(choice.reduce_fire_animation ? 1 : 0),
                                  static_cast<std::uint8_t>(choice.reduce_fire_effects ? 1 : 0)});
}

// Admits the first call of a frame: false when the panels were drawn in this frame already.
bool sp_admit_frame(const ui::UiContext& context) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetMemoryGuard guard(context);
  const ui::WidgetId key = ui::widget_id_from_key(kStatusAdmittedFrameKey);
  // The read is an optional, and an empty one never equals a number, so the very first call is
  // admitted whatever the frame number is.
  if (guard.memory().get<std::uint64_t>(key) == frame) return false;
  guard.memory().put<std::uint64_t>(key, frame);
  return true;
}

// A burning object counts whatever its phase and live flag say, while phase Zero or One counts
// only together with the live flag. One such object is enough, and an empty list gives false.
bool sp_fire_live(const MatchPresentationState& state) {
  return std::ranges::any_of(state.objects, [](const StatusObject& object) {
    return object.burning ||
           ((object.fire_phase == FirePhase::Zero || object.fire_phase == FirePhase::One) && object.live);
  });
}

// Each line gets a child region under its own key, so the lines need different keys within one
// parent. The node is marked polite so that a screen reader can announce a changed count without
// cutting off its current speech.
void sp_polite_line(ui::Ui& ui, std::string_view key, std::string text) {
  ui::Ui panel = ui::child_region(ui, ui::widget_id_with_key(ui.id(), key));
  const ui::Response line = ui::ui_label(panel, ui::widget_text_from_string(text), 255);
  ui::update_widget_node(panel.context(), line.id,
                         [](ui::AccessNode& node) { node.live = ui::LiveRegion::Polite; });
  ui::take_used_space(ui, panel);
}

// The button flips the caller's flag in place, so the caller must store the flag after this call.
// The longer text goes only to the accessibility node.
void sp_toggle(ui::Ui& panel, std::string_view text, std::string_view accessible, bool& flag) {
  const ui::Response response = ui::toggle_button(panel, ui::widget_text_from_str(text), flag);
  ui::update_widget_node(panel.context(), response.id,
                         [&](ui::AccessNode& node) { node.description = std::string(accessible); });
  // A toggle reached by the keyboard outside the visible part of its scroll areas is brought to
  // their centre, so that the focus never rests on a hidden control.
  const ui::Rect clip = panel.clip_rect();
  // Touching the edge still counts as inside, but a partly cut control does not: with a clip from
  // y 0 to 100, a toggle from 90 to 110 is outside and gets scrolled when focused.
  const bool inside = response.rect.min.x >= clip.min.x && response.rect.min.y >= clip.min.y &&
                      response.rect.max.x <= clip.max.x && response.rect.max.y <= clip.max.y;
  if (ui::response_has_focus(response) && !inside)
    ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
}

}  // namespace

FirePresentation stored_fire_presentation(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  const std::optional<StoredChoice> stored =
      guard.memory().get<StoredChoice>(ui::widget_id_from_key(kFirePresentationChoiceKey));
  // Before the first store this gives the default choice, so callers need no case of their own for
  // an empty memory.
  if (!stored) return {};
  return FirePresentation{(*stored)[0] != 0, (*stored)[1] != 0};
}

// Answers with the fire presentation to use, or with none when there is neither live fire nor
// sparks. The immersive view is the exception and gets the stored choice in either case. The
// projectile line is drawn on the first call of a frame outside that view; the fire line and
// toggles follow only with live fire.
std::optional<FirePresentation> match_status_panels(ui::Ui& ui, const MatchPresentationState& state) {
  const ui::UiContext& context = ui.context();
  // This comes before the frame is admitted, so a call in the immersive view does not use up the
  // frame's one drawing.
  if (ui::stored_flag(context, kImmersiveMatchFlagKey)) return stored_fire_presentation(context);
  const bool fire = sp_fire_live(state);
  const bool sparks = state.decorative_sparks != 0;
  if (!sp_admit_frame(context)) {
    // A repeated call reads what the first one stored, so both give the same answer even in the
    // frame where a toggle was clicked.
    if (fire || sparks) return stored_fire_presentation(context);
    return std::nullopt;
  }

  std::size_t in_flight = 0;
  std::size_t mortar_children = 0;
  for (const StatusProjectile& projectile : state.projectiles) {
    if (!projectile.in_flight) continue;
    ++in_flight;
    // The owner is an index into the objects and may lie past their end, so it is checked before
    // the lookup; such a projectile still counts as in flight. Mortar children are counted in both
    // numbers.
    if (projectile.child && projectile.owner < state.objects.size() &&
        state.objects[projectile.owner].weapon_slot == kMortarWeaponSlot) {
      ++mortar_children;
    }
  }
  sp_polite_line(ui, "normal-projectile-status",
                 fmt::format("Projectiles in flight: {} \u00B7 Mortar impact children in flight: {}",
                             in_flight, mortar_children));
  // Sparks alone need the stored choice but offer no toggles, and the memory is left unwritten.
  if (!fire) {
    if (sparks) return stored_fire_presentation(context);
    return std::nullopt;
  }

  sp_polite_line(ui, "normal-fire-status",
                 fmt::format("Live fire hazards: {} \u00B7 Decorative sparks: {}", state.live_fire_hazards,
                             state.decorative_sparks));
  // The toggles work on this local copy, which is stored after both have run, so a click already
  // shows in this frame's answer.
  FirePresentation choice = stored_fire_presentation(context);
  ui::Ui panel = ui::child_region(ui, ui::widget_id_with_key(ui.id(), "normal-fire-presentation"));
  sp_toggle(panel, kReduceFireAnimation, kReduceFireAnimationText, choice.reduce_fire_animation);
  sp_toggle(panel, kReduceFireEffects, kReduceFireEffectsText, choice.reduce_fire_effects);
  ui::take_used_space(ui, panel);
  sp_store_choice(context, choice);
  return choice;
}

}  // namespace zk::match_normal
