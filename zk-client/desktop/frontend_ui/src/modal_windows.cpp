// The root frame's modal frame and its two windows.
#include "zk/frontend_ui/modal_windows.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "zk/frontend_controls/frame_bound.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

constexpr ui::Vec2 kDefaultWindowSize{480.0F, 240.0F};
constexpr ui::Vec2 kSmallestWindowSize{80.0F, 32.0F};
constexpr float kWindowScreenMargin = 12.0F;
constexpr float kWindowInnerMargin = 12.0F;
constexpr float kTitleSize = 22.0F;
constexpr ui::Color32 kWindowBackdrop = ui::Color32::rgba(0, 0, 0, 160);
constexpr std::uint8_t kWindowLayerOrder = 2;
constexpr std::uint8_t kWindowSetupPage = 2;
constexpr std::uint8_t kWindowScenePreviewPage = 3;
constexpr std::uint8_t kWindowSetupEditorPage = 10;

constexpr std::array<HomeItemInformation, kHomeInformationItems> kHomeInformation{{
    {"Play", "Set up a local game. Your teams, landscape and rules are retained."},
    {"Multiplayer", "Connect to a multiplayer lobby or host a game."},
    {"Settings", "Game settings, original data, audio, controls and accessibility."},
    {"Credits", "Credits and the supplied About document."},
    {"Help", "Client controls, supplied notes and Help availability."},
    {"Quick 2 Player", "Prepare a two-human local match. Review the setup before starting."},
    {"Quick 1 Player", "Prepare a game against the computer. Choose its difficulty in team details."},
    {"Computer vs computer", "Watch two computer teams play. Review their skills and rules in Setup."},
    {"Library", "Teams, schemes, terrain and sound banks."},
}};

float window_to_pixels(float value, float scale) {
  // Halves away from zero, as std::round does.
  return std::round(value * scale) / scale;
}

float window_up_to_pixels(float value, float scale) {
  return std::ceil(value * scale) / scale;
}

struct WindowIds {
  explicit WindowIds(std::string_view key)
      : window(ui::widget_id_from_key(key)),
        presence(ui::widget_id_with_key(window, "modal-presence")),
        size(ui::widget_id_with_key(window, "modal-size")),
        backdrop(ui::widget_id_with_key(window, "backdrop")),
        content(ui::widget_id_with_key(window, "content")) {}
  ui::WidgetId window;
  ui::WidgetId presence;
  ui::WidgetId size;
  ui::WidgetId backdrop;
  ui::WidgetId content;
};

// Records this frame as shown; true in the first frame of an opening.
bool note_presence(const ui::UiContext& context, const WindowIds& ids) {
  return frontend_controls::note_window_presence(context, ids.presence);
}

bool window_button(ui::Ui& content, std::string_view key, std::string_view text) {
  ui::ButtonParams button;
  button.id = ui::widget_id_with_key(content.id(), key);
  button.text = ui::widget_text_from_str(text);
  const ui::Response response = ui::ui_button(content, button);
  frontend_controls::claim_dialog_focus(content, response);
  return response.clicked;
}

void title(ui::Ui& content, std::string_view text) {
  ui::WidgetText heading = ui::widget_text_from_str(text);
  heading.size = kTitleSize;
  static_cast<void>(ui::ui_label(content, heading, 0));
}

}  // namespace

const std::array<HomeItemInformation, kHomeInformationItems>& home_item_information() {
  return kHomeInformation;
}

ui::Vec2 modal_window_size(std::optional<ui::Vec2> stored, const ui::Rect& screen) {
  ui::Vec2 size = stored.value_or(kDefaultWindowSize);
  size.x = std::max(std::min(size.x, screen.width() - 2.0F * kWindowScreenMargin), 1.0F);
  size.y = std::max(std::min(size.y, screen.height() - 2.0F * kWindowScreenMargin), 1.0F);
  return size;
}

bool root_window_open(bool more_options_open, std::uint8_t frontend_modal) {
  return more_options_open || frontend_modal < kHomeInformationItems;
}

ModalClose modal_frame(const ui::UiContext& context, std::string_view key,
                       const std::function<bool(ui::Ui& content)>& contents) {
  const WindowIds ids(key);
  const bool first_frame = note_presence(context, ids);
  const ui::LayerId layer{ids.window, kWindowLayerOrder};
  ui::set_modal_layer(context, layer);

  const ui::Rect screen = ui::screen_rect(context);
  const float scale = ui::display_scale(context);
  std::optional<ui::Vec2> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = ui::widget_state_get_vec2(guard.memory(), ids.size);
  }
  const ui::Vec2 size = modal_window_size(stored, screen);
  const ui::Vec2 top_left{window_to_pixels(screen.min.x + (screen.width() - size.x) / 2.0F, scale),
                          window_to_pixels(screen.min.y + (screen.height() - size.y) / 2.0F, scale)};

  const ui::Painter backdrop_painter = ui::make_painter(context, layer, screen);
  static_cast<void>(ui::painter_rect_filled(backdrop_painter, screen, kWindowBackdrop));
  const ui::Response backdrop = ui::context_interact(context, screen, screen, ids.backdrop,
                                                     ui::Sense{ui::Sense::kClick}, true, layer, {});
  const std::size_t frame_slot = ui::painter_add(backdrop_painter, ui::Shape{ui::NoopShape{}});

  ui::UiBuilder builder;
  builder.id = ids.content;
  builder.layer = layer;
  builder.max_rect =
      ui::Rect{{top_left.x + kWindowInnerMargin, top_left.y + kWindowInnerMargin},
               {top_left.x + size.x - kWindowInnerMargin, top_left.y + size.y - kWindowInnerMargin}};
  ui::Ui content = ui::ui_new(context, ids.content, builder);
  frontend_controls::apply_original_visuals(content);
  const bool button = contents(content);

  const ui::Rect used = content.used_rect();
  const ui::Rect frame{{used.min.x - kWindowInnerMargin, used.min.y - kWindowInnerMargin},
                       {used.max.x + kWindowInnerMargin, used.max.y + kWindowInnerMargin}};
  {
    const ui::Vec2 measured{
        window_up_to_pixels(std::max(used.width() + 2.0F * kWindowInnerMargin, kSmallestWindowSize.x), scale),
        window_up_to_pixels(std::max(used.height() + 2.0F * kWindowInnerMargin, kSmallestWindowSize.y),
                            scale)};
    const ui::WidgetMemoryGuard guard(context);
    ui::widget_state_put_vec2(guard.memory(), ids.size, measured);
  }
  ui::painter_set(context, frame_slot,
                  ui::Shape{ui::RectShape{frame,
                                          {},
                                          content.style().window_fill,
                                          content.style().widgets.noninteractive.bg_stroke,
                                          ui::StrokeKind::Inside}});
  ui::set_layer_rect(context, layer, frame);

  // The window takes Escape before anything behind it can see it.
  const bool escape = ui::with_input(context, [](ui::InputState& input) {
    return ui::consume_key(input, ui::Modifiers{}, ui::Key::Escape) > 0;
  });
  // The click that opened the window never closes it.
  const bool pointer_outside = [&] {
    const auto pointer = ui::with_input(context, [](ui::InputState& input) { return input.pointer; });
    return !pointer || !frame.contains(*pointer);
  }();
  const bool outside = backdrop.clicked && pointer_outside && !first_frame;
  if (escape || outside) {
    const ui::WidgetMemoryGuard guard(context);
    static_cast<void>(guard.memory().take_value<std::array<std::uint64_t, 2>>(ids.presence));
  }
  if (escape) return ModalClose::Escape;
  if (outside) return ModalClose::Outside;
  return button ? ModalClose::Button : ModalClose::Open;
}

ModalClose home_information_window(const ui::UiContext& context, std::uint8_t& frontend_modal,
                                   std::uint8_t& home_focus_request, bool about_document_open) {
  if (frontend_modal >= kHomeInformationItems) return ModalClose::Open;
  const std::uint8_t item = frontend_modal;
  const HomeItemInformation& information = kHomeInformation[item];
  const ModalClose closed = modal_frame(context, kMenuInformationKey, [&](ui::Ui& content) {
    title(content, information.title);
    static_cast<void>(
        ui::ui_label(content, ui::widget_text_from_str(information.description), ui::kWrapAtWidth));
    return window_button(content, "information-back", kInformationBack);
  });
  if (closed != ModalClose::Open && !about_document_open) {
    frontend_modal = kNoHomeInformation;
    home_focus_request = item;
  }
  return closed;
}

ModalClose setup_more_options_window(const ui::UiContext& context, MoreOptionsFields& fields,
                                     const std::function<std::uint8_t()>& shell_page,
                                     const std::function<void(ui::Ui&)>& strike_setup) {
  if (!fields.open) return ModalClose::Open;
  const ui::Rect screen = ui::screen_rect(context);
  ModalClose closed = modal_frame(context, kSetupMoreOptionsKey, [&](ui::Ui& content) {
    const float width = std::clamp(screen.width() - 40.0F, 240.0F, 680.0F);
    // The contents keep their width whatever the strike setup draws.
    static_cast<void>(ui::ui_allocate_space(content, width, 0.0F));
    title(content, kMoreSetupOptionsTitle);
    ui::ScrollArea scroll;
    scroll.max_height = std::max(screen.height() - 130.0F, 120.0F);
    scroll.max_width = width;
    static_cast<void>(ui::scroll_area_show(content, scroll, [&](ui::Ui& inner) {
      if (strike_setup) strike_setup(inner);
      return 0;
    }));
    return window_button(content, "return-to-game-controls", kReturnToGameControls);
  });
  const std::uint8_t page = shell_page();
  if (closed == ModalClose::Open && page != kWindowSetupPage) closed = ModalClose::Button;
  if (closed == ModalClose::Open) return closed;
  fields.open = false;
  if (page == kWindowSetupPage) {
    const bool second = fields.opener == 1;
    fields.focus_requests = {!second, second};
  } else {
    fields.focus_requests = {false, false};
  }
  fields.reopen = page == kWindowSetupEditorPage || page == kWindowScenePreviewPage;
  return closed;
}

}  // namespace zk::frontend_ui
