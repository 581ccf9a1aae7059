// The tumbet count and victory target of the setup page.
#include "zk/setup_list_layout/setup_counts.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/numeric_slider.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"

namespace zk::setup_list_layout {

namespace {

// Draws two bevelled sliders with a caption and a value text, and writes the user's changes
// straight into the setup that the caller passes by reference. Both go through the same path: a
// constant placement gives the rectangles, the slider edits a local copy, and a reported change is
// stored and queues a sound cue. The value text is drawn after the store, so it shows the new
// number in the same frame. A hovered or focused slider also replaces the page hint.
constexpr ui::Color32 kBevelFill = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
// Track width in points when there is no template; it fits inside the 97-point slider rectangle of
// the placements below.
constexpr float kUntemplatedTrack = 95.0F;
constexpr std::uint16_t kTumbetCaptionString = 360;
constexpr std::uint16_t kVictoryCaptionString = 361;

// One numeric control: caption, slider (its bevel is the control's rectangle) and value; without the
// template the slider itself sits inside its bevel.
struct CountPlacement {
  std::uint32_t caption_id;
  std::uint32_t slider_id;
  // Measured from the page origin and read only without a template; with one, the slider takes the
  // whole bevel rectangle.
  ui::Vec2 slider_offset, slider_size;
  std::uint32_t value_id;
  // Seeds the child region's widget id. The two controls share a parent, so their keys must differ
  // or their ids would collide.
  std::string_view key;
};

// The slider spans x 31 to 128 and y 198 to 217, inside the bevel's built-in 23 to 135 and 191 to
// 222. A change to the bevel's row in the rectangle table needs a matching change here.
constexpr CountPlacement kTumbets{setup_control_rects::kTumbetCountLabel,
                                  setup_control_rects::kTumbetCountSlider,
                                  {31, 198},
                                  {97, 19},
                                  setup_control_rects::kTumbetCountValue,
                                  "setup-tumbet-count"};
// Here the slider spans x 182 to 279 inside the bevel's 175 to 287, on the same line as the tumbet
// slider.
constexpr CountPlacement kVictories{setup_control_rects::kVictoryTargetLabel,
                                    setup_control_rects::kVictoryTargetSlider,
                                    {182, 198},
                                    {97, 19},
                                    setup_control_rects::kVictoryTargetValue,
                                    "setup-victory-target"};

struct CountRects {
  ui::Rect caption, bevel, slider, value;
};

CountRects count_rects(const setup_roster::SetupPageLayout& layout, const CountPlacement& p) {
  using setup_control_rects::setup_control_rect;
  CountRects r;
  r.caption = setup_control_rect(layout, p.caption_id);
  r.bevel = setup_control_rect(layout, p.slider_id);
  // The bevel's rectangle already follows the template flag; the slider repeats the test because
  // its inset position is not in the shared table.
  r.slider = layout.template_present
                 ? r.bevel
                 : ui::Rect::from_min_size(layout.origin + p.slider_offset, p.slider_size);
  r.value = setup_control_rect(layout, p.value_id);
  return r;
}

// The slider in its child region; true when the user changed `value`.
bool count_slider(ui::Ui& ui, setup_roster::SetupPageLayout& layout, const CountPlacement& p,
                  const CountRects& r, const std::string& caption, std::uint8_t& value, std::uint8_t upper,
                  bool busy, std::optional<std::string_view> description, bool& hovered_or_focused) {
  // Painted with the parent's painter before the child region exists, so the slider is drawn over
  // the bevel.
  frontend_controls::paint_bevel(ui.painter(), r.bevel, true, kBevelFill);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), p.key);
  builder.max_rect = r.slider;
  // While a data operation runs the whole child region is disabled, which keeps the setup from
  // being changed through the slider.
  builder.disabled = busy;
  ui::Ui child = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(child);
  ui::Style& style = ui::ui_style_mut(child);
  // The style is changed on the child, after the original visuals are applied, so the track and
  // height set here are the ones the slider reads.
  style.slider_width = layout.template_present ? r.slider.width() : kUntemplatedTrack;
  if (layout.template_present) style.interact_size.y = r.slider.height();
  // The caption is a control of its own; the slider carries it only as its accessible name.
  const ui::Response response =
      lists::numeric_slider(child, lists::NumericSliderArgs<std::uint8_t>{"", value, 1, upper});
  // The slider gets an empty label, so its accessibility node is filled in afterwards, found by
  // the id in the response. The description is left alone when the caller has none.
  ui::update_widget_node(child.context(), response.id, [&](ui::AccessNode& node) {
    node.role = ui::Role::Slider;
    node.label = caption;
    if (description) node.description = std::string(*description);
  });
  // Registers the slider under its dialog control number, which ties the keyboard order to the
  // dialog geometry.
  dialog_geometry::register_tab_stop(layout.geometry, p.slider_id, response);
  frontend_controls::paint_focus_cue(child, response, kBlack, true);
  // Written on every call, changed or not, so the caller can decide on the hint separately from
  // the returned change flag.
  hovered_or_focused = response.hovered || ui::response_has_focus(response);
  return response.changed;
}

}  // namespace

// For counts starting 3, 3, 5, two teams give "3" and three teams give "Mixed": positions past the
// teams in use do not count.
std::string tumbet_value_text(const setup_roster::TumbetCounts& counts, std::size_t teams) {
  // The team list's length is capped at the number of slots, so the range below cannot run past
  // the array.
  const std::size_t used = std::min(teams, setup_roster::kTeamSlots);
  const bool uniform = std::all_of(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(used),
                                   [&](std::uint8_t c) { return c == counts[0]; });
  if (teams == 0 || uniform) return fmt::format("{}", counts[0]);
  return std::string(kMixedCounts);
}

void tumbet_count_and_victory_target(ui::Ui& ui, setup_roster::SetupPageLayout& layout, SetupCounts counts,
                                     const setup_roster::SetupPageLook& look,
                                     setup_roster::SetupCueQueue& cues,
                                     std::optional<std::string>& page_hint) {
  const ui::FontId caption_font = frontend_controls::classic_caption_font();
  {
    const CountRects r = count_rects(layout, kTumbets);
    const std::string caption =
        setup_roster::frontend_text(look.texts, kTumbetCaptionString, "Tumbets in team").value_or("");
    (void)frontend_controls::original_centered_text(ui, r.caption, caption, caption_font);
    // The upper limit is worked out from the current number of teams in every frame, so it follows
    // teams being added or removed.
    const std::uint8_t upper = setup_roster::most_tumbets_per_team(counts.teams);
    // The slider starts from position 0 even when the counts are mixed. Mixed counts stay as they
    // are until the user moves the slider; then one value replaces them for the teams in use.
    std::uint8_t v = counts.tumbets_per_team[0];
    bool active = false;
    if (count_slider(ui, layout, kTumbets, r, caption, v, upper, counts.data_operation_busy, std::nullopt,
                     active)) {
      counts.tumbets_per_team = setup_roster::uniform_tumbet_counts(counts.teams, v);
      cues.queue_control_cue(kSliderCue);
    }
    // The hint is replaced only while this slider is active. The victory block runs later, so its
    // hint wins if one slider has the focus and the pointer is over the other.
    if (active)
      page_hint =
          "Choose how many tumbets enter for each selected team, within the original per-team and "
          "eighteen-tumbet "
          "limits.";
    (void)frontend_controls::original_text_owned(ui, r.value,
                                                 tumbet_value_text(counts.tumbets_per_team, counts.teams));
  }
  {
    const CountRects r = count_rects(layout, kVictories);
    const std::string caption =
        setup_roster::frontend_text(look.texts, kVictoryCaptionString, "Victories required").value_or("");
    (void)frontend_controls::original_centered_text(ui, r.caption, caption, caption_font);
    // A copy, so that the range check runs before anything reaches the caller's setup.
    std::uint8_t v = counts.victory_target;
    bool active = false;
    if (count_slider(
            ui, layout, kVictories, r, caption, v, kMostVictories, counts.data_operation_busy,
            "Choose one through nine round victories for the next local series. Missions retain their "
            "separate one-win rule.",
            active)) {
      // The slider is given the limits 1 and 9, so a value outside them is a programming error,
      // not user input.
      ZK_CHECK(v >= kFewestVictories && v <= kMostVictories, "victory target outside one through nine");
      counts.victory_target = v;
      cues.queue_control_cue(kSliderCue);
    }
    if (active)
      page_hint =
          "Choose how many round victories win the next local series. This value stays fixed until returning "
          "to "
          "setup.";
    (void)frontend_controls::original_text_owned(ui, r.value, fmt::format("{}", counts.victory_target));
  }
}

}  // namespace zk::setup_list_layout
