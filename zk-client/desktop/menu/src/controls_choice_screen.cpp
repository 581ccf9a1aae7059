// The controls choice: two cards side by side, Classic first and focused, each growing a little
// when it takes focus; choosing one (or Skip, which takes Classic) asks the desktop to put that
// preset in force and goes Home. Sizes are multiples of the layout unit u.
#include "controls_choice_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

struct ChoiceCard {
  std::uint8_t value;
  std::string_view name;
  std::string_view description;
};

// The order here is the order on screen, and index 0 is the card registered for focus. It isn't
// the order of the stored values: Classic is 1 but sits at index 0, so a value must never be used
// as an index.
constexpr std::array<ChoiceCard, 2> kChoiceCards{{
    {kClassicControlsValue, "Classic controls",
     "Exactly the original game's keys, shortcuts and mouse. The arrows walk and aim, Space fires."},
    {kModernControlsValue, "Modern controls",
     "The classic keys plus WASD. The mouse aims, a click fires, the wheel picks tumbets and the screen "
     "edges "
     "move the camera."},
}};

constexpr std::string_view kChoiceHeading = "Before you play";
constexpr std::string_view kChoiceTitle = "Choose your controls";
constexpr std::string_view kChoiceSubtitle = "Change this any time in Settings \u2192 Controls.";
constexpr std::string_view kChoiceDefaultTag = "Default";

constexpr Color32 kChoiceRed = kDarkRed;
constexpr Color32 kChoiceBrown = kLabelBrown;
constexpr Color32 kChoiceInk = kInk;
// The fill moves between these two colours as a card gains or loses focus; both are translucent,
// so the paper shows through.
constexpr Color32 kChoiceCardIdle = Color32::rgba(58, 26, 8, 20);
constexpr Color32 kChoiceCardFocused = Color32::rgba(255, 255, 255, 150);
constexpr Color32 kChoiceCardOutline = kCrimson;

constexpr float kChoiceWidth = 46.0F;
constexpr float kChoiceHeight = 25.0F;
// The two shares are fractions of the screen and cap the card when the unit is large for the
// window.
constexpr float kChoiceWidthShare = 0.92F;
constexpr float kChoiceHeightShare = 0.8F;
constexpr float kChoiceRadius = 1.3F;
constexpr std::uint32_t kChoiceSeed = 7;
constexpr float kChoiceEaseSeconds = 0.6F;
constexpr float kChoiceEaseDrop = 3.0F;
constexpr float kChoiceInsetX = 2.2F;
constexpr float kChoiceInsetY = 1.8F;
constexpr float kChoiceTitleTop = 1.3F;
constexpr float kChoiceTitleSize = 2.6F;
// This share multiplies the title size after fitting, while the next constant multiplies the unit,
// so a shrunken title pulls the subtitle up.
constexpr float kSubtitleBelowTitleShare = 1.25F;
constexpr float kSubtitleBelowTitle = 0.4F;
constexpr float kChoiceCardsBelowSubtitle = 1.0F;
constexpr float kChoiceCardGap = 1.0F;
constexpr float kChoiceCardMinHeight = 6.0F;
constexpr float kChoiceFocusSpeed = 3.5714285F;
constexpr float kChoiceGrowth = 0.03F;
constexpr float kChoiceCardRadius = 0.9F;
// Passed to the stroke as it stands, not multiplied by the unit, so the outline doesn't thicken
// with the layout.
constexpr float kChoiceOutlineWidth = 3.0F;
constexpr float kChoiceCardInsetX = 1.1F;
constexpr float kChoiceCardInsetTop = 1.0F;
constexpr float kChoiceNameBelowTop = 1.2F;
constexpr float kChoiceNameSize = 1.5F;
constexpr float kChoiceDescriptionSize = 0.9F;
constexpr float kChoiceDescriptionBelowName = 1.3F;

float choice_ease_out_back(float t) {
  const float s = t - 1.0F;
  return 1.0F + 2.5314221F * s * s * s + 1.531422F * s * s;
}

// The share e can exceed 1 because of the overshoot. From 58 to 255 at 1.083 the sum is about 271,
// which the clamp brings back to 255; converting it unclamped to a byte would be undefined.
std::uint8_t choice_mix_channel(std::uint8_t a, std::uint8_t b, float e) {
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * e;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0F, 255.0F));
}

Color32 choice_mix(Color32 a, Color32 b, float e) {
  return Color32::rgba(choice_mix_channel(a.r(), b.r(), e), choice_mix_channel(a.g(), b.g(), e),
                       choice_mix_channel(a.b(), b.b(), e), choice_mix_channel(a.a(), b.a(), e));
}

}  // namespace

// Any value other than Classic's is given the Modern name.
std::string_view controls_choice_name(std::uint8_t value) {
  return value == kClassicControlsValue ? kChoiceCards[0].name : kChoiceCards[1].name;
}

// Width and height are capped separately, so the proportions can change. On a 1280 by 720 screen
// with a unit of 30, the width is min(1380, 1177.6) = 1177.6 and the height min(750, 576) = 576.
Rect controls_choice_card_rect(const Rect& screen, float unit) {
  const float width = std::min(kChoiceWidth * unit, kChoiceWidthShare * screen.width());
  const float height = std::min(kChoiceHeight * unit, kChoiceHeightShare * screen.height());
  const Vec2 c = screen.center();
  return {{c.x - width / 2.0F, c.y - height / 2.0F}, {c.x + width / 2.0F, c.y + height / 2.0F}};
}

void controls_choice_screen(const WelcomeFrame& frame, MenuFrame& menu, MenuState& state,
                            MenuDesktopRequests& requests) {
  const ui::Painter& painter = *frame.painter;
  const float u = frame.unit;
  // Clamped at both ends, so the card holds its starting place before the transition begins and
  // rests once the time is up.
  const float t =
      std::clamp(static_cast<float>((frame.clock - frame.transition_start) / kChoiceEaseSeconds), 0.0F, 1.0F);
  // The card starts 3 units low, rises about a quarter of a unit past its resting place and
  // settles back. Reduced motion puts it in place at once.
  const float drop = frame.reduced_motion ? 0.0F : (1.0F - choice_ease_out_back(t)) * kChoiceEaseDrop * u;
  Rect card = controls_choice_card_rect(frame.screen, u);
  // Everything below is laid out from the shifted card, so the text and the choices' hit areas
  // travel with it.
  card.min.y += drop;
  card.max.y += drop;
  paint_paper_card(painter, card, kChoiceRadius * u, kChoiceSeed, PaperCardLook{u, frame.high_contrast, {}});

  const Rect content{{card.min.x + kChoiceInsetX * u, card.min.y + kChoiceInsetY * u},
                     {card.max.x - kChoiceInsetX * u, card.max.y - kChoiceInsetY * u}};
  const float width = content.width();
  paint_spaced_caps(painter, u, content.min.x, content.min.y, kChoiceHeading, kChoiceRed);
  const float title_top = content.min.y + kChoiceTitleTop * u;
  const MenuStyleWord title_style = menu_style(ui::kTransparent, kMenuTitleStyle);
  // The fitted size is kept because the subtitle's position depends on it.
  const float title_size = shrink_to_fit(kChoiceTitleSize * u, width, [&](float size) {
    return measure_menu_text(painter, kChoiceTitle, size, title_style).x;
  });
  paint_menu_text(painter, content.min.x, title_top, kChoiceTitle, title_size, title_style);
  const float subtitle_top = title_top + kSubtitleBelowTitleShare * title_size + kSubtitleBelowTitle * u;
  // Painting also returns the height used, which places the cards below the subtitle however tall
  // it turns out.
  const float subtitle_height =
      paint_menu_body_text(painter, content.min.x, subtitle_top, width, kChoiceSubtitle, u, kChoiceBrown);

  const float cards_top = subtitle_top + subtitle_height + kChoiceCardsBelowSubtitle * u;
  const float card_width = (width - kChoiceCardGap * u) / 2.0F;
  // The cards fill what remains of the content, but the floor of 6 units keeps their height
  // positive when the text leaves little or no room.
  const float card_height = std::max(content.max.y - cards_top, kChoiceCardMinHeight * u);
  std::optional<std::uint8_t> taken;
  for (std::size_t i = 0; i < kChoiceCards.size(); ++i) {
    const ChoiceCard& choice = kChoiceCards[i];
    const float left = content.min.x + static_cast<float>(i) * (card_width + kChoiceCardGap * u);
    const Rect rect{{left, cards_top}, {left + card_width, cards_top + card_height}};
    // The id is built from the stored value rather than the loop index, so it stays with the
    // preset if the cards are reordered.
    const ui::WidgetId id = ui::widget_id_from_key_byte(kControlsChoiceKey, choice.value);
    if (i == 0) register_focus_order(menu.focus, id);
    // Focus and activation use the resting rectangle, not the enlarged one painted below. The hit
    // area therefore stays put while the card grows.
    const MenuItemResponse response = menu_focus_item(menu, id, rect, MenuItemKind::Plain, true);
    describe_menu_widget(menu.ui, id, rect, ui::kKindButton,
                         std::string(choice.name) + ". " + std::string(choice.description), true);
    const float v = animate_menu_value(menu.motion, ui::widget_id_with_key(id, "focus"),
                                       response.focused ? 1.0F : 0.0F, kChoiceFocusSpeed);
    // Gaining focus uses the overshooting curve, losing it a quartic without overshoot. Both give
    // 0 at 0 and 1 at 1; at v = 0.5 they give about 1.066 and 0.9375.
    const float e = response.focused ? choice_ease_out_back(v) : 1.0F - std::pow(1.0F - v, 4.0F);
    // A focused card settles 3% larger, after peaking at about 3.2% during the overshoot.
    const float s = 1.0F + kChoiceGrowth * e;
    const Vec2 c = rect.center();
    const Rect drawn{{c.x - rect.width() * s / 2.0F, c.y - rect.height() * s / 2.0F},
                     {c.x + rect.width() * s / 2.0F, c.y + rect.height() * s / 2.0F}};
    const std::vector<Vec2> points = rounded_rect_points(drawn, kChoiceCardRadius * u);
    fill_convex_polygon(painter, points, SolidFill{choice_mix(kChoiceCardIdle, kChoiceCardFocused, e)});
    if (response.focused) stroke_closed_path(painter, points, kChoiceOutlineWidth, kChoiceCardOutline);

    const float inner_left = drawn.min.x + kChoiceCardInsetX * u;
    const float inner_width = drawn.width() - 2.0F * kChoiceCardInsetX * u;
    const float inner_top = drawn.min.y + kChoiceCardInsetTop * u;
    // Only Classic has the tag, but the name below is offset the same way on both cards, so the
    // names start level at equal scale.
    if (choice.value == kClassicControlsValue) {
      paint_spaced_caps(painter, u, inner_left, inner_top, kChoiceDefaultTag, kChoiceRed);
    }
    const float name_top = inner_top + kChoiceNameBelowTop * u;
    const MenuStyleWord name_style = menu_style(kChoiceInk, kMenuPlainStyle);
    const float name_size = shrink_to_fit(kChoiceNameSize * u, inner_width, [&](float size) {
      return measure_menu_text(painter, choice.name, size, name_style).x;
    });
    paint_menu_text(painter, inner_left, name_top, choice.name, name_size, name_style);
    paint_menu_body_text(painter, inner_left, name_top + kChoiceDescriptionBelowName * name_size, inner_width,
                         choice.description, kChoiceDescriptionSize * u, kChoiceBrown);
    // The first activated card wins, and the loop goes on so that both cards are still painted
    // this frame.
    if (response.activated && !taken) taken = choice.value;
  }

  // Skip takes the Classic preset.
  if (menu.focus.actions.back && menu.focus.layer >= menu.focus.floor) {
    // Clearing the action stops code that runs later in the frame from going back a second time.
    // This choice also replaces any card activated in the same frame.
    menu.focus.actions.back = false;
    taken = kClassicControlsValue;
  }
  if (!taken) return;
  menu.cues.push_back(kCueActivated);
  // The screen only records the choice in the request; putting the preset in force is left to the
  // desktop. None of these lines run until a choice exists, so an undecided frame changes neither
  // the request nor the done flag.
  requests.controls_choice = *taken;
  state.controls_choice_done = true;
  state.events.push_back({MenuRootEventKind::Section, static_cast<std::uint8_t>(MenuScreen::Home)});
}

}  // namespace zk::menu
