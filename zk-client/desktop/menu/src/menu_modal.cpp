// The modal frame and the quit confirmation drawn in it. Closing and quitting are requests to the
// menu root, applied after the frame.
#include "zk/menu/menu_modal.h"

#include <algorithm>
#include <cmath>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr double kOpeningSeconds = 0.45;
// Only the three colour channels are read; the alpha here is replaced each frame by a value that
// climbs to kBackdropAlpha.
constexpr Color32 kBackdrop = Color32::rgba(10, 4, 0, 0);
constexpr float kBackdropAlpha = 140.0F;
constexpr float kWidthShare = 0.9F;
constexpr float kHeightShare = 0.88F;
// The card starts this many units below the centre of the screen and rises as it opens.
constexpr float kRisingDrop = 3.0F;
constexpr float kCardRadius = 1.3F;
constexpr std::uint32_t kCardSeed = 11;
constexpr float kCardTopInset = 1.6F;
constexpr float kTitleSize = 2.2F;
constexpr float kTitleSideInsets = 3.6F;
constexpr float kBelowTitle = 0.8F;
constexpr float kContentSideInset = 1.8F;
constexpr float kIconSize = 8.0F;
constexpr float kIconAboveTop = 0.4F;
constexpr float kIconGap = 0.4F;
constexpr float kContentBottomInset = 1.6F;

constexpr float kQuitWidth = 34.0F;
constexpr float kQuitHeight = 22.0F;
constexpr float kPictureSize = 6.0F;
constexpr float kPictureCentreBelowTop = 3.4F;
constexpr float kMessageBelowPicture = 0.8F;
constexpr float kMessageBand = 1.5F;
constexpr float kButtonsAboveBottom = 3.4F;
constexpr float kButtonWidth = 9.0F;
constexpr float kButtonHeight = 3.0F;
constexpr float kPairHalfGap = 0.5F;
constexpr Color32 kMessageBrown = kLabelBrown;

// Runs from 0 at t = 0 to 1 at t = 1 but overshoots on the way: near t = 0.6 it peaks at about
// 1.083. The card therefore swells about 1.2 percent past its final size and rises a quarter of a
// unit above the centre before it settles. Code that uses the result must accept values above 1.
float ease_out_back(float t) {
  const float d = t - 1.0F;
  return 1.0F + 2.531422F * d * d * d + 1.531422F * d * d;
}

// Everything is placed from the content rectangle that menu_modal_frame returns, so the picture,
// text and buttons travel with the card while it opens; their own sizes depend on the unit alone.
// The frame has to come first, since it paints the card beneath them and drops pointer clicks
// during the opening.
void quit_confirmation(MenuState& state, MenuFrame& frame, const Rect& screen) {
  const float u = frame.unit;
  const Rect content = menu_modal_frame(frame, screen, kQuitWidth * u, kQuitHeight * u, kQuitTitle,
                                        state.modal_opened_at, state.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  const float cx = 0.5F * (content.min.x + content.max.x);

  // The picture changes while the Quit button holds the focus.
  const float picture_bottom = content.min.y + kPictureCentreBelowTop * u + 0.5F * kPictureSize * u;
  // Read before the buttons are registered below, so a focus change they cause shows in the
  // picture from the next frame.
  const bool quit_focused = frame.focus.focused == ui::widget_id_from_key(kQuitGoKey);
  const Rect picture{{cx - 0.5F * kPictureSize * u, picture_bottom - kPictureSize * u},
                     {cx + 0.5F * kPictureSize * u, picture_bottom}};
  (void)paint_menu_art(frame, quit_focused ? "234" : "233", picture, 0.0F, Color32::rgba(255, 255, 255, 255));
  const MenuStyleWord message_style = menu_style(kMessageBrown, kMenuBodyStyle);
  const Vec2 message = measure_menu_text(painter, kQuitMessage, u, message_style);
  // The picture ends 3.4 + 3 = 6.4 units below the content's top, so the band starts at 7.2 units;
  // the text is centred vertically within its 1.5 units.
  const float band_top = picture_bottom + kMessageBelowPicture * u;
  paint_menu_text(painter, cx - 0.5F * message.x, band_top + 0.5F * (kMessageBand * u - message.y),
                  kQuitMessage, u, message_style);

  // With buttons 3 units high, 0.4 units of content remain below them. The pair is 9 + 1 + 9 = 19
  // units wide, centred on the content.
  const float top = content.max.y - kButtonsAboveBottom * u;
  const Rect stay{{cx - (kButtonWidth + kPairHalfGap) * u, top},
                  {cx - kPairHalfGap * u, top + kButtonHeight * u}};
  const Rect go{{cx + kPairHalfGap * u, top},
                {cx + (kButtonWidth + kPairHalfGap) * u, top + kButtonHeight * u}};
  bool stay_activated = false;
  bool go_activated = false;
  {
    // The block limits the guard's lifetime to the two buttons. Items registered outside it take
    // whatever layer was current before, and menu_focus_item gives no response to those below the
    // floor.
    const MenuFocusLayer layer(frame.focus);
    const ui::WidgetId stay_id = ui::widget_id_from_key(kQuitStayKey);
    // The first id registered for a layer is kept, so Stay is the item seeded when the layer has
    // no remembered focus, and a hasty confirm does not quit. It must run inside the layer's block
    // because the entry is filed under the current layer.
    register_focus_order(frame.focus, stay_id);
    stay_activated = menu_button(frame, stay_id, stay, "Stay", MenuButtonStyle::Outline, true).activated;
    go_activated =
        menu_button(frame, ui::widget_id_from_key(kQuitGoKey), go, "Quit", MenuButtonStyle::Primary, true)
            .activated;
  }
  if (stay_activated) state.events.push_back({MenuRootEventKind::CloseModal, 0});
  if (go_activated) state.events.push_back({MenuRootEventKind::Quit, 0});
}

}  // namespace

Rect menu_modal_frame(MenuFrame& frame, const Rect& screen, float max_width, float max_height,
                      std::string_view title, double opened_at, bool high_contrast) {
  return menu_modal_frame(frame, screen, max_width, max_height, title, std::nullopt, opened_at,
                          high_contrast);
}

// The maximum sizes are in points, already multiplied by the unit, and opened_at must be on the
// same clock as motion.time. The result is the area below the title and within the card's insets,
// recomputed each frame from the card's animated size.
Rect menu_modal_frame(MenuFrame& frame, const Rect& screen, float max_width, float max_height,
                      std::string_view title, std::optional<std::string_view> icon, double opened_at,
                      bool high_contrast) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // Progress from 0 to 1; an opened_at later than the current time gives 0. Reduced motion starts
  // at 1, which also skips the dropping of clicks further down.
  const float p =
      frame.motion.reduced_motion
          ? 1.0F
          : static_cast<float>(std::clamp((frame.motion.time - opened_at) / kOpeningSeconds, 0.0, 1.0));

  // The dimming is complete halfway through the opening.
  const Color32 backdrop =
      Color32::rgba(kBackdrop.r(), kBackdrop.g(), kBackdrop.b(),
                    static_cast<std::uint8_t>(std::min(2.0F * p, 1.0F) * kBackdropAlpha));
  ui::painter_rect_filled(painter, screen, backdrop);

  const float e = ease_out_back(p);
  const float scale = 0.85F + 0.15F * e;
  // The screen's limit is applied before the scale, so on a small screen the overshoot can briefly
  // exceed the 90 and 88 percent shares.
  const Vec2 size{scale * std::min(max_width, kWidthShare * screen.width()),
                  scale * std::min(max_height, kHeightShare * screen.height())};
  const Vec2 centre{0.5F * (screen.min.x + screen.max.x),
                    0.5F * (screen.min.y + screen.max.y) + (1.0F - e) * kRisingDrop * u};
  const Rect card{{centre.x - 0.5F * size.x, centre.y - 0.5F * size.y},
                  {centre.x + 0.5F * size.x, centre.y + 0.5F * size.y}};
  paint_paper_card(painter, card, kCardRadius * u, kCardSeed, PaperCardLook{u, high_contrast, {}});

  float cursor = card.min.y + kCardTopInset * u;
  // The icon's centre sits 0.4 units above the card's top edge, so its box ends 3.6 units below
  // that edge and the title starts at 4 units instead of 1.6. If the art is not painted, the
  // cursor stays put and no gap is left for it.
  if (icon) {
    const float half = 0.5F * kIconSize * u;
    const float cy = card.min.y - kIconAboveTop * u;
    const Rect box{{centre.x - half, cy - half}, {centre.x + half, cy + half}};
    if (paint_menu_art(frame, *icon, box, 0.0F, Color32::rgba(255, 255, 255, 255)))
      cursor = box.max.y + kIconGap * u;
  }
  if (!title.empty()) {
    const MenuStyleWord style = menu_style(ui::kTransparent, kMenuTitleStyle);
    // The width allowed is the card's less 1.8 units on each side, matching the content's side
    // insets.
    const float title_size = shrink_to_fit(kTitleSize * u, card.width() - kTitleSideInsets * u, [&](float s) {
      return measure_menu_text(painter, title, s, style).x;
    });
    const Vec2 measured = measure_menu_text(painter, title, title_size, style);
    const Vec2 painted =
        paint_menu_text(painter, centre.x - 0.5F * measured.x, cursor, title, title_size, style);
    cursor += kBelowTitle * u + painted.y;
  }

  // A click cannot fall through to the dialog's buttons while it springs open.
  if (p < 1.0F) {
    // Only pointer buttons are removed. Confirm and back from the keyboard are already in the
    // focus actions and still work during the opening. This must happen before the caller
    // registers its controls.
    ui::with_input(frame.ui.context(), [](ui::InputState& input) {
      input.buttons_pressed = 0;
      input.buttons_released = 0;
      std::erase_if(input.events,
                    [](const ui::InputEvent& event) { return event.kind == ui::EventKind::PointerButton; });
    });
  }
  return Rect{{card.min.x + kContentSideInset * u, cursor},
              {card.max.x - kContentSideInset * u, card.max.y - kContentBottomInset * u}};
}

void menu_hub_frame(MenuState& state, MenuFrame& frame, const Rect& screen, HubModal modal) {
  // The other dialogs come with the hub's controls that open them.
  if (modal == HubModal::QuitConfirmation) quit_confirmation(state, frame, screen);
}

}  // namespace zk::menu
