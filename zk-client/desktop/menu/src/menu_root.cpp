// The menu root's frame: the game-data gate that forces Welcome until a usable folder is open, the
// layout unit, the black screen with the vignette over it, and the screen on top of the stack.
#include "zk/menu/menu_root.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "controls_choice_screen.h"
#include "title_screen.h"
#include "welcome_screen.h"
#include "zk/menu/bitmap_title.h"
#include "zk/menu/menu_modal.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu {
namespace {

// The screens a run starts on, before the hub.
[[nodiscard]] bool first_run_screen(MenuScreen screen) {
  return screen == MenuScreen::Welcome || screen == MenuScreen::Title || screen == MenuScreen::ControlsChoice;
}

using ui::Color32;
using ui::Rect;
using ui::Vec2;

struct FirstPage {
  std::string_view value;
  std::array<MenuScreen, 2> stack;
  std::size_t depth;
  std::optional<MenuScreen> hub_tab;
};

constexpr std::array<FirstPage, 8> kFirstPages{{
    {"hub", {MenuScreen::Home, MenuScreen::Home}, 1, std::nullopt},
    {"play", {MenuScreen::Home, MenuScreen::Home}, 1, MenuScreen::Play},
    {"online", {MenuScreen::Home, MenuScreen::Home}, 1, MenuScreen::Online},
    {"onboarding", {MenuScreen::Home, MenuScreen::ControlsChoice}, 2, std::nullopt},
    {"missions", {MenuScreen::Home, MenuScreen::Missions}, 2, std::nullopt},
    {"teams", {MenuScreen::Home, MenuScreen::Teams}, 2, std::nullopt},
    {"workshop", {MenuScreen::Home, MenuScreen::Workshop}, 2, std::nullopt},
    {"settings", {MenuScreen::Home, MenuScreen::Settings}, 2, std::nullopt},
}};

constexpr float kUnitWidthShare = 1.05F;
constexpr float kUnitHeightShare = 0.35F;
constexpr float kUnitMin = 13.0F;
constexpr float kUnitMax = 22.0F;
constexpr int kVignetteColumns = 16;
constexpr int kVignetteRows = 10;
constexpr Color32 kAboveHomeCover = Color32::rgba(8, 4, 12, 105);
constexpr Color32 kBlack = Color32::rgba(0, 0, 0, 255);
// The root redraws continuously while it is shown, so that its motion runs without input.
constexpr ui::RepaintDelay kMenuRepaint{0, 16'000'000};

void set_stack(MenuState& state, std::vector<MenuScreen> stack, bool backward = false) {
  state.stack = std::move(stack);
  state.transition_start = state.clock;
  state.transition_backward = backward;
  reset_menu_focus(state.ui.focus);
}

bool is_top_only(const MenuState& state, MenuScreen screen) {
  return state.stack.size() == 1 && state.stack.front() == screen;
}

}  // namespace

MenuStart menu_start_from(std::optional<std::string_view> value) {
  MenuStart start;
  if (!value) return start;
  for (const FirstPage& page : kFirstPages) {
    if (page.value != *value) continue;
    start.stack.assign(page.stack.begin(), page.stack.begin() + static_cast<std::ptrdiff_t>(page.depth));
    start.hub_tab = page.hub_tab;
    if (page.hub_tab) start.pending_destination = static_cast<std::uint8_t>(*page.hub_tab);
    start.known = true;
    return start;
  }
  return start;
}

MenuState new_menu_state(const MenuStart& start) {
  MenuState state;
  state.stack = start.stack;
  state.pending_destination = start.pending_destination;
  state.title_dismissed = start.known;
  return state;
}

MenuScreen menu_top(const MenuState& state) {
  return state.stack.empty() ? MenuScreen::Home : state.stack.back();
}

float menu_layout_unit(Vec2 screen_size, float size_factor) {
  const float base = (kUnitWidthShare * screen_size.x + kUnitHeightShare * screen_size.y) / 100.0F;
  return std::clamp(base, kUnitMin, kUnitMax) * size_factor;
}

std::uint8_t vignette_alpha(int column, int row) {
  const float cx = static_cast<float>(column) / static_cast<float>(kVignetteColumns);
  const float ry = static_cast<float>(row) / static_cast<float>(kVignetteRows);
  // A radial falloff around a point slightly above the centre, and a band at the top and the bottom.
  const float d = std::hypot(2.0F * (cx - 0.5F), 2.0F * (ry - 0.45F)) / 1.4142135F;
  const float k = std::clamp((d - 0.55F) / 0.45F, 0.0F, 1.0F);
  const float b = std::clamp((0.18F - ry) / 0.18F, 0.0F, 1.0F);
  const float a = std::clamp((ry - 0.8F) / 0.2F, 0.0F, 1.0F);
  const float f = (1.0F - 0.55F * k) * (1.0F - 0.35F * b) * (1.0F - 0.45F * a);
  return static_cast<std::uint8_t>(std::lround(255.0F * std::clamp(1.0F - f, 0.0F, 1.0F)));
}

void paint_vignette(const ui::Painter& painter, const Rect& screen) {
  auto mesh = std::make_shared<ui::Mesh>();
  constexpr auto kStride = static_cast<std::uint32_t>(kVignetteColumns + 1);
  mesh->vertices.reserve(static_cast<std::size_t>(kStride) * (kVignetteRows + 1));
  for (int r = 0; r <= kVignetteRows; ++r) {
    for (int c = 0; c <= kVignetteColumns; ++c) {
      const Vec2 at{screen.min.x + screen.width() * static_cast<float>(c) / kVignetteColumns,
                    screen.min.y + screen.height() * static_cast<float>(r) / kVignetteRows};
      mesh->vertices.push_back({at, {}, Color32::rgba(0, 0, 0, vignette_alpha(c, r))});
    }
  }
  mesh->indices.reserve(static_cast<std::size_t>(kVignetteColumns) * kVignetteRows * 6);
  for (std::uint32_t r = 0; r < kVignetteRows; ++r) {
    for (std::uint32_t c = 0; c < kVignetteColumns; ++c) {
      const std::uint32_t i = r * kStride + c;
      mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + kStride + 1, i, i + kStride + 1, i + kStride});
    }
  }
  ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

void hold_menu_tab_presses(MenuState& state, ui::FrameInput& input) {
  state.held_tab_presses.clear();
  // Past the first screens the menu draws nothing, and the page drawn in its place cycles its own
  // focus with Tab.
  if (!state.modern || !first_run_screen(menu_top(state))) return;
  std::erase_if(input.events, [&](const ui::InputEvent& event) {
    if (event.kind != ui::EventKind::Key || event.key != ui::Key::Tab) return false;
    state.held_tab_presses.push_back(event);
    return true;
  });
}

std::uint8_t quit_fade_alpha(double start, double now) {
  const double e = std::clamp((now - start) / kQuitFadeSeconds, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(255.0 * e));
}

bool quit_fade_finished(double start, double now) {
  // The float closest below 1 still counts as the end, so rounding cannot hold the fade open.
  constexpr double kFadeEnd = 0.99999997;
  return std::clamp((now - start) / kQuitFadeSeconds, 0.0, 1.0) >= kFadeEnd;
}

void apply_menu_root_events(MenuState& state) {
  std::vector<MenuRootEvent> events = std::exchange(state.events, {});
  MenuFocus& focus = state.ui.focus;
  for (const MenuRootEvent& event : events) {
    const auto screen = static_cast<MenuScreen>(event.value);
    switch (event.kind) {
      case MenuRootEventKind::Push: {
        std::vector<MenuScreen> stack = state.stack.empty() ? std::vector{MenuScreen::Home} : state.stack;
        stack.push_back(screen);
        set_stack(state, std::move(stack));
        break;
      }
      case MenuRootEventKind::Section:
        set_stack(state,
                  screen == MenuScreen::Home ? std::vector{MenuScreen::Home}
                                             : std::vector{MenuScreen::Home, screen},
                  true);
        break;
      case MenuRootEventKind::OpenModal:
        state.modal_saved_focus = focus.focused;
        state.modal = event.value;
        state.modal_opened_at = state.clock;
        // A dialog opens on its default button, never on what was focused in an earlier one.
        std::erase_if(focus.remembered, [](const auto& entry) { return entry.first > 0; });
        state.ui.cues.push_back(kCueModalOpened);
        break;
      case MenuRootEventKind::CloseModal:
        state.modal = kNoModal;
        if (state.modal_saved_focus) focus.focused = std::exchange(state.modal_saved_focus, std::nullopt);
        state.ui.cues.push_back(kCueBack);
        break;
      case MenuRootEventKind::Quit:
        state.modal = kNoModal;
        state.modal_saved_focus.reset();
        state.quit_fade_active = true;
        state.quit_fade_start = state.clock;
        break;
      case MenuRootEventKind::Back:
        if (state.modal != kNoModal) {
          state.modal = kNoModal;
          if (state.modal_saved_focus) focus.focused = std::exchange(state.modal_saved_focus, std::nullopt);
          state.ui.cues.push_back(kCueBack);
        }
        // Leaving a screen for the one below it comes with the screens that have one.
        break;
    }
  }
}

bool menu_root_frame(MenuState& state, const MenuDesktopView& desktop, ui::Ui& root) {
  MenuDesktopRequests ignored;
  return menu_root_frame(state, desktop, root, ignored);
}

bool menu_root_frame(MenuState& state, const MenuDesktopView& desktop, ui::Ui& root,
                     MenuDesktopRequests& requests) {
  if (!state.modern) return false;
  const ui::UiContext& context = root.context();
  if (!state.held_tab_presses.empty()) {
    ui::with_input(context, [&](ui::InputState& input) {
      input.events.insert(input.events.end(), state.held_tab_presses.begin(), state.held_tab_presses.end());
    });
    state.held_tab_presses.clear();
  }
  const auto [time, step] = ui::with_input(context, [](const ui::InputState& input) {
    return std::pair{input.time, input.time_step};
  });
  state.clock = time;
  update_menu_motion_clock(state.ui.motion, time, step, state.reduced_motion, state.high_contrast);
  update_menu_art(state.art, context, desktop.asset_store, desktop.frontend_art_import, state.art_starter);
  publish_bitmap_title_face(context, state.game_font_titles ? state.art.title_face : nullptr);

  // Until a usable folder is open only Welcome is shown, and only while the shell is at Home.
  if (!desktop.game_data_open) {
    if (!desktop.shell_at_home) return false;
    if (!is_top_only(state, MenuScreen::Welcome)) set_stack(state, {MenuScreen::Welcome});
  } else if (menu_top(state) == MenuScreen::Welcome) {
    if (desktop.problem_files.empty()) {
      set_stack(state, {MenuScreen::Title});
    } else if (!desktop.shell_at_home) {
      return false;
    }
  }
  // The pages of the other shell pages are not the menu's.
  if (!desktop.shell_at_home) return false;
  // The menu has no hub of its own yet: once the first screens are passed, shell Home belongs to
  // the original-style home page, so that a new user comes from the title to that page.
  const MenuScreen top = menu_top(state);
  if (!first_run_screen(top)) return false;
  state.current_screen = static_cast<std::uint8_t>(top);
  const Rect screen = ui::screen_rect(context);
  const float unit = menu_layout_unit({screen.width(), screen.height()}, state.size_factor);
  const ui::Painter& painter = root.painter();
  ui::painter_rect_filled(painter, screen, kBlack);
  if (static_cast<std::uint8_t>(top) >= static_cast<std::uint8_t>(MenuScreen::Play)) {
    ui::painter_rect_filled(painter, screen, kAboveHomeCover);
  }
  paint_vignette(painter, screen);

  // The menu has no sounds yet: the cues of the previous frame are dropped unheard, and the queue
  // holds this frame's cues once it has drawn.
  state.ui.cues.clear();
  begin_menu_input_frame(state.ui, context);
  MenuFrame menu{root, state.ui.focus,     state.ui.motion, state.ui.cues, state.ui.notice,
                 unit, &state.art.textures};
  const WelcomeFrame frame{
      &painter, screen, unit, state.clock, state.transition_start, state.reduced_motion, state.high_contrast};
  if (top == MenuScreen::Welcome) {
    welcome_screen(frame, menu, desktop, state, requests);
  } else if (top == MenuScreen::Title) {
    title_screen(frame, menu, state, desktop);
  } else if (top == MenuScreen::ControlsChoice) {
    controls_choice_screen(frame, menu, state, requests);
  }
  if (state.modal != kNoModal) {
    menu_hub_frame(state, menu, screen, static_cast<HubModal>(state.modal));
    // Back that nothing on the screen used closes the dialog.
    if (menu.focus.actions.back) {
      menu.focus.actions.back = false;
      state.events.push_back({MenuRootEventKind::Back, 0});
    }
  }

  if (state.quit_fade_active) {
    ui::painter_rect_filled(painter, screen,
                            Color32::rgba(0, 0, 0, quit_fade_alpha(state.quit_fade_start, state.clock)));
    if (quit_fade_finished(state.quit_fade_start, state.clock)) {
      state.quit_fade_active = false;
      requests.cancel_data_job = requests.cancel_data_job || desktop.data_job_running;
      requests.close_window = true;
    }
  }
  apply_menu_root_events(state);

  ui::request_repaint_after(context, kMenuRepaint);
  return true;
}

}  // namespace zk::menu
