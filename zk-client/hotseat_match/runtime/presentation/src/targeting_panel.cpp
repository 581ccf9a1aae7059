// The targeting panel, built top to bottom: the girder rows, the strike direction rows, the target
// entries with their acceptance and the choose-on-map switch, then the nudges. The groups share one
// claim per frame, so a change higher up the panel wins over every later one of the same frame.
#include "zk/presentation/targeting_panel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "targeting_widgets.h"
#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/numeric_entry.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::presentation {

namespace tw = targeting_widgets;

namespace {

// Builds the panel's widgets and turns their clicks into changes of TargetingState. Girder and
// strike choices are only left there as pending values, while the target entries, the map switch
// and the nudges change the state directly. An accepted target is the one result that leaves
// through the output reference, after the resolver has agreed to it. Girder, target and nudge
// clicks compete for the claim in claim_targeting_frame; the strike rows have a separate one, and
// edits in the number entries need none.
constexpr std::int64_t kTpWorldPixel = 0x10000;

// A nudge is a step in whole world pixels; y grows downward, so the up entry has the negative dy.
struct TpNudge {
  std::string_view text;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};
constexpr std::array<TpNudge, 4> kTpNudges{{
    {kTargetLeftText, -kTargetNudge, 0},
    {kTargetRightText, kTargetNudge, 0},
    {kTargetUpText, 0, -kTargetNudge},
    {kTargetDownText, 0, kTargetNudge},
}};

// The largest whole pixel of a world side; the world is at least one pixel on each side.
[[nodiscard]] std::uint16_t tp_last_pixel(std::uint16_t side) noexcept {
  // A side of 0 is caught because 0 - 1u would come out as 65535; a side of 1920 gives 1919.
  return side == 0 ? 0 : static_cast<std::uint16_t>(side - 1u);
}

// A whole pixel of a 16.16 coordinate (truncated toward zero) as a target coordinate; a target
// never wraps around when it lies before the world's edge or beyond the 16-bit range.
[[nodiscard]] std::uint16_t tp_target_pixel(std::int32_t fixed) noexcept {
  const std::int64_t whole = fixed / kTpWorldPixel;
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(whole, 0, 0xFFFF));
}

[[nodiscard]] ui::Response tp_button(ui::Ui& ui, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  return ui::ui_button(ui, std::move(params));
}

void tp_girder_group(const TargetingPanelInput& input, ui::Ui& panel) {
  TargetingState& state = input.state;
  const std::int32_t variant = input.engine.slots[input.active_slot].girder_variant;
  // One number holds both choices, as size * kGirderOrientations + orientation; division and
  // remainder take it apart here, and each click puts it together again.
  std::int32_t size = variant / kGirderOrientations;
  std::int32_t orientation = variant - kGirderOrientations * size;
  const ui::UiContext& context = panel.context();

  {
    ui::Ui row = tw::wrapping_row(panel);
    static_cast<void>(ui::ui_label(row, std::string(kGirderSizeText)));
    const std::array<std::string_view, 2> sizes{kSmallGirderText, kLargeGirderText};
    for (std::int32_t s = 0; s < 2; ++s) {
      const bool selected = size == s;
      ui::Response response = ui::popup_row(row, selected, sizes[static_cast<std::size_t>(s)]);
      if (response.clicked && !selected) {
        // The local copy changes at once, so the rows still to be drawn in this frame, the
        // orientation rows included, already go by the new size.
        size = s;
        response.changed = true;
      }
      // The claim is asked for only after a click, since asking takes it. A click on the row
      // already selected also claims the frame and sends its variant again.
      if (response.clicked && claim_targeting_frame(state, context))
        state.pending_girder_variant = size * kGirderOrientations + orientation;
      tw::keep_visible(row, response);
    }
    tw::end_region(panel, row);
  }

  ui::Ui row = tw::wrapping_row(panel);
  static_cast<void>(ui::ui_label(row, std::string(kGirderOrientationText)));
  for (std::int32_t k = 0; k < kGirderOrientations; ++k) {
    const bool selected = k == orientation;
    const std::string text = std::string(kOrientationRowPrefix) + std::to_string(k + 1);
    ui::Response response = ui::popup_row(row, selected, text);
    if (response.clicked && !selected) {
      orientation = k;
      response.changed = true;
    }
    // When a size row was clicked in the same frame, the claim is gone and this click sends
    // nothing.
    if (response.clicked && claim_targeting_frame(state, context))
      state.pending_girder_variant = size * kGirderOrientations + orientation;
    tw::keep_visible(row, response);
  }
  tw::end_region(panel, row);
}

// Whether a strike row's click counts: once per UI frame, through the claim word both rows share.
[[nodiscard]] bool tp_claim_strike_click(const ui::UiContext& context) {
  const std::uint64_t frame = ui::frame_number(context);
  const ui::WidgetId key = ui::widget_id_from_key(kStrikeDirectionClaimKey);
  // The guard is held over both the read and the write, so the test and the claim form one step.
  // The word lives in the context's widget memory and not in TargetingState, so a strike click
  // neither uses up nor waits for the claim of the other groups.
  ui::WidgetMemoryGuard guard(context);
  const std::optional<std::uint64_t> claimed = ui::widget_state_get_word(guard.memory(), key);
  if (claimed && *claimed == frame) return false;
  ui::widget_state_put_word(guard.memory(), key, frame);
  return true;
}

void tp_strike_group(const TargetingPanelInput& input, ui::Ui& panel) {
  const std::int32_t direction = input.engine.slots[input.active_slot].strike_direction;
  // Every value other than kStrikeFromRight is shown as from the left. The value comes from the
  // engine facts, so a click changes the label only once those facts carry the new direction.
  const bool from_right = direction == kStrikeFromRight;
  ui::Ui group = ui::child_region(panel, ui::widget_id_with_key(panel.id(), kStrikeDirectionKey));
  const ui::Response label =
      ui::ui_label(group, std::string(from_right ? kStrikeFromRightLabel : kStrikeFromLeftLabel));
  ui::set_node_parent(group.context(), label.id, group.id());

  // Only these rows take availability into account; the other groups of the panel do not read it.
  ui::Ui choices = ui::child_region(group, ui::ui_next_auto_id(group), !input.available);
  ui::Ui row = tw::wrapping_row(choices);
  const ui::Response left = ui::popup_row(row, !from_right, kStrikeFromLeftText);
  tw::keep_visible(row, left);
  const ui::Response right = ui::popup_row(row, from_right, kStrikeFromRightText);
  tw::keep_visible(row, right);
  // Regions are closed from the innermost outward, and the clicks are looked at only after all
  // three are closed.
  tw::end_region(choices, row);
  tw::end_region(group, choices);
  tw::end_region(panel, group);

  // Either row's click counts once per frame, the first one in panel order.
  if (left.clicked && tp_claim_strike_click(panel.context()))
    input.state.pending_strike_direction = kStrikeFromLeft;
  if (right.clicked && tp_claim_strike_click(panel.context()))
    input.state.pending_strike_direction = kStrikeFromRight;
}

void tp_target_entry(ui::Ui& row, std::string_view text, std::uint16_t& value, std::uint16_t last) {
  const ui::Response label = ui::ui_label(row, std::string(text));
  ui::NumericEntry<std::uint16_t> bound;
  // The entry is bound to the state's own field, so an edit lands there directly, without a claim
  // and without going through the resolver.
  bound.value = &value;
  bound.label = std::string(text);
  bound.range = ui::NumericRange<std::uint16_t>{0, last};
  const ui::Response entry = ui::numeric_entry(row, std::move(bound));
  ui::set_widget_labelled_by(entry, label.id);
  tw::keep_visible(row, entry);
}

void tp_use_world_target(const TargetingPanelInput& input) {
  TargetingState& state = input.state;
  // The resolver works in 16.16, so pixel 300 is passed as 300 * 65536 = 19660800.
  const auto x = static_cast<std::int32_t>(std::int64_t{state.target_x} * kTpWorldPixel);
  const auto y = static_cast<std::int32_t>(std::int64_t{state.target_y} * kTpWorldPixel);
  const std::optional<sim::FixedPair> point = input.resolver.resolve_target(
      state.pending_refusal, x, y, input.weapon_id == kTeleportWeapon, input.girder);
  // On a refusal the resolver's text stays in pending_refusal, and the entered target, the map
  // mode and the awaiting flag are left as they were.
  if (!point) return;
  state.target_x = tp_target_pixel(point->x);
  state.target_y = tp_target_pixel(point->y);
  state.choose_on_map = false;
  state.awaiting_target = false;
  // The output keeps the resolver's exact point with its fraction, while the entries above receive
  // only its whole pixels.
  input.output = ChosenTarget{1, point->x, point->y};
}

void tp_target_group(const TargetingPanelInput& input, ui::Ui& panel) {
  TargetingState& state = input.state;
  const ui::UiContext& context = panel.context();
  ui::Ui group = ui::child_region(panel, ui::ui_next_auto_id(panel));
  {
    ui::Ui row = tw::wrapping_row(group);
    tp_target_entry(row, kTargetXText, state.target_x, tp_last_pixel(input.world_width));
    tp_target_entry(row, kTargetYText, state.target_y, tp_last_pixel(input.world_height));
    tw::end_region(group, row);
  }
  const ui::Response use = tp_button(group, kUseWorldTargetText);
  tw::keep_visible(group, use);
  // The entries were handled first, so the button submits numbers edited earlier in the same
  // frame.
  if (use.clicked && claim_targeting_frame(state, context)) tp_use_world_target(input);

  if (state.immersive) {
    static_cast<void>(ui::ui_label(group, std::string(kImmersiveTargetHint)));
  } else {
    // The switch works on a copy, so a change that loses the claim is dropped. Without that, a use
    // click in the same frame could clear the map mode and the switch turn it on again.
    bool choose = state.choose_on_map;
    const ui::Response toggle = ui::toggle_button(group, ui::widget_text_from_str(kChooseOnMapText), choose);
    tw::keep_visible(group, toggle);
    if (toggle.changed && claim_targeting_frame(state, context)) state.choose_on_map = choose;
  }
  tw::end_region(panel, group);
}

// Nudges move only the entered target; nothing is resolved or sent until the use button is
// clicked.
void tp_nudge_group(const TargetingPanelInput& input, ui::Ui& panel) {
  TargetingState& state = input.state;
  ui::Ui row = tw::wrapping_row(panel);
  for (const TpNudge& nudge : kTpNudges) {
    const ui::Response response = tp_button(row, nudge.text);
    tw::keep_visible(row, response);
    if (!response.clicked || !claim_targeting_frame(state, panel.context())) continue;
    // The sum is taken in 32 signed bits, so stepping left from 0 goes negative and is clamped to
    // 0 instead of wrapping to the far side.
    const std::int32_t x = std::int32_t{state.target_x} + nudge.dx;
    const std::int32_t y = std::int32_t{state.target_y} + nudge.dy;
    // Both axes are clamped on every nudge, so a vertical step also brings an x beyond the world
    // back to its last pixel.
    state.target_x =
        static_cast<std::uint16_t>(std::clamp<std::int32_t>(x, 0, tp_last_pixel(input.world_width)));
    state.target_y =
        static_cast<std::uint16_t>(std::clamp<std::int32_t>(y, 0, tp_last_pixel(input.world_height)));
  }
  tw::end_region(panel, row);
}

}  // namespace

// Returns true for the first caller in a frame and false for the rest, and a true result already
// takes the claim. The context is compared as well as the frame number, because two contexts can
// be at the same number. Call it only when there is a click to spend it on.
bool claim_targeting_frame(TargetingState& state, const ui::UiContext& context) {
  const std::uint64_t frame = ui::frame_number(context);
  if (state.claim_context && *state.claim_context == context && state.claim_frame == frame) return false;
  state.claim_context = context;
  state.claim_frame = frame;
  return true;
}

void targeting_overlays(const TargetingPanelInput& input, ui::Ui& ui) {
  // The girder and strike groups index the slot table with active_slot, so the check has to come
  // before either is built.
  ZK_CHECK(input.active_slot < kTargetingSlots,
           "the targeting panel is drawn for an actor slot of the table");
  if (input.girder) tp_girder_group(input, ui);
  if (input.strike.first_word != kNoStrikeBlock && input.strike.direction_choice != 0)
    tp_strike_group(input, ui);
  tp_target_group(input, ui);
  tp_nudge_group(input, ui);
}

}  // namespace zk::presentation
