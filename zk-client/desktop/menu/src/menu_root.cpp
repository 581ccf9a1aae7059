// The menu root's frame: the game-data gate that forces Welcome until a usable folder is open, the
// layout unit, the black screen with the vignette over it, and the screen on top of the stack.
#include "zk/menu/menu_root.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "controls_choice_screen.h"
#include "title_screen.h"
#include "welcome_screen.h"
#include "zk/base/ascii.h"
#include "zk/diorama_scene/diorama_scene.h"
#include "zk/menu/bitmap_title.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/vector_flags.h"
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

// The stack array has a fixed size so that the table can be constexpr; depth says how many of its
// entries count. With depth 1 the second Home is filler that menu_start_from does not copy.
struct FirstPage {
  std::string_view value;
  std::array<MenuScreen, 2> stack;
  std::size_t depth;
  std::optional<MenuScreen> hub_tab;
};

// Every stack starts with Home, so Back from a named first page has the hub to return to. "play"
// and "online" open on the hub as well: their tab becomes a pending destination, which
// menu_root_frame hands out once game data is open.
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

// Both shares are percentages: menu_layout_unit adds the weighted width and height and divides by
// 100.
constexpr float kUnitWidthShare = 1.05F;
constexpr float kUnitHeightShare = 0.35F;
constexpr float kUnitMin = 13.0F;
constexpr float kUnitMax = 22.0F;
// These count cells, not vertices: the vignette mesh has one more vertex than cells in each
// direction, 17 by 11.
constexpr int kVignetteColumns = 16;
constexpr int kVignetteRows = 10;
constexpr Color32 kAboveHomeCover = Color32::rgba(8, 4, 12, 105);
constexpr Color32 kBlack = Color32::rgba(0, 0, 0, 255);
// The root redraws continuously while it is shown, so that its motion runs without input.
constexpr ui::RepaintDelay kMenuRepaint{0, 16'000'000};

// Takes a finished stack instead of editing the old one, so callers copy state.stack, change the
// copy and move it in. Each call restarts the slide and resets the focus, so menu_root_frame
// checks that the screen really changes before calling it. state.clock must already hold this
// frame's time.
void set_stack(MenuState& state, std::vector<MenuScreen> stack, bool backward = false) {
  state.stack = std::move(stack);
  state.transition_start = state.clock;
  state.transition_backward = backward;
  reset_menu_focus(state.ui.focus);
  // The covered screen's items are gone: nothing of them is seeded in the first frame of the next.
  state.ui.focus.previous_items.clear();
  state.ui.focus.items.clear();
}

// The uncovered screen shows the item that was focused when it was covered.
void restore_remembered_focus(MenuState& state) {
  // Looks up the screen that is on top now, so the covering screen must have been removed first. A
  // screen without a stored item leaves the remembered focus as it is.
  const auto found = state.focus_per_screen.find(static_cast<std::uint8_t>(menu_top(state)));
  // Key 0 belongs to the page itself; the entries above 0 are the ones erased when a dialog opens.
  if (found != state.focus_per_screen.end()) state.ui.focus.remembered[0] = found->second;
}

// The slide and side values are shares of the screen width, while top and bottom are multiples of
// the layout unit, so the header and the prompt bar keep their room at any unit size.
constexpr float kSlideSeconds = 0.55F;
constexpr float kSlideForward = 0.06F;
constexpr float kSlideBackward = -0.04F;
constexpr float kContentSideShare = 0.04F;
constexpr float kContentTop = 6.2F;
constexpr float kContentBottom = 5.5F;

Rect content_rect(const MenuState& state, const Rect& screen, float u) {
  // Reduced motion pins t at 1, which makes k zero and puts the page at its resting place from the
  // first frame.
  const float t =
      state.reduced_motion
          ? 1.0F
          : static_cast<float>(std::clamp((state.clock - state.transition_start) / kSlideSeconds, 0.0, 1.0));
  // k is the part of the slide still to go, and its fourth power makes the page rush in and settle
  // gently. On a screen 1000 wide a forward slide starts 60 to the right, is 3.75 away at half
  // time and ends at 0; a backward one starts 40 to the left.
  const float k = 1.0F - t;
  const float slide =
      k * k * k * k * screen.width() * (state.transition_backward ? kSlideBackward : kSlideForward);
  const float side = kContentSideShare * screen.width();
  // The slide is added to both the left and the right edge, so the page moves without changing its
  // width and its layout stays stable during the transition.
  return Rect{{screen.min.x + side + slide, screen.min.y + kContentTop * u},
              {screen.max.x - side + slide, screen.max.y - kContentBottom * u}};
}

constexpr Color32 kCrumbColour = Color32::rgba(255, 250, 240, 166);
constexpr Color32 kChipFocused = Color32::rgba(138, 13, 34, 217);
constexpr Color32 kChipResting = Color32::rgba(20, 8, 2, 158);
constexpr Color32 kChipOutlineFocused = kGold;
constexpr Color32 kChipOutlineResting = Color32::rgba(255, 250, 240, 64);
constexpr Color32 kFlagBacking = kInk;
constexpr float kChipFocusSpeed = 3.5714285F;

// Maps a linear 0 to 1 progress onto the growth of a focused item. Gaining focus overshoots: the
// cubic starts at about 0, peaks near 1.083 at v = 0.6 and ends at 1. Losing focus has no
// overshoot: at v = 0.5 it still gives 0.9375, so the item shrinks slowly first and faster towards
// the end.
float focus_ease(float v, bool focused) {
  if (focused) {
    const float d = v - 1.0F;
    return 1.0F + 2.5314221F * d * d * d + 1.531422F * d * d;
  }
  const float k = 1.0F - v;
  return 1.0F - k * k * k * k;
}

Rect scaled_about_centre(const Rect& rect, float scale) {
  const Vec2 c = rect.center();
  const Vec2 half{rect.width() * scale / 2.0F, rect.height() * scale / 2.0F};
  return Rect{{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
}

// The logo, the breadcrumb of the stack and the player chip; the header does not slide.
void paint_menu_header(MenuState& state, MenuFrame& frame, const MenuDesktopView& desktop,
                       const Rect& screen) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  const float left = screen.min.x + kContentSideShare * screen.width();
  float crumb_x = left;
  // A logo of zero height is treated like a missing one, because the width below divides by it. In
  // both cases the breadcrumb starts at the left margin.
  if (const auto logo = state.art.textures.find("logo");
      logo != state.art.textures.end() && logo->second.size.y > 0.0F) {
    const float height = 4.4F * u;
    // The height is fixed and the width follows the picture's proportions: with a unit of 20, a
    // 200 by 100 picture is drawn 88 high and 176 wide.
    const float width = height * logo->second.size.x / logo->second.size.y;
    const Rect rect{{left, screen.min.y + 0.4F * u}, {left + width, screen.min.y + 0.4F * u + height}};
    const Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
    // The shadow is the same picture tinted black and moved down a quarter unit. It has to be
    // painted before the logo, which then covers most of it.
    paint_rotated_image(painter, logo->second.texture,
                        Rect{{rect.min.x, rect.min.y + 0.25F * u}, {rect.max.x, rect.max.y + 0.25F * u}}, uv,
                        -4.0F, Color32::rgba(0, 0, 0, 90));
    paint_rotated_image(painter, logo->second.texture, rect, uv, -4.0F, Color32::rgba(255, 255, 255, 255));
    crumb_x = rect.max.x + 1.2F * u;
  }

  std::vector<std::string_view> names;
  // Screens without a name are left out here, so the loop below can find the last crumb by
  // counting names and draws no arrow next to an empty one.
  for (const MenuScreen screen_code : state.stack) {
    const std::string_view name = menu_screen_name(screen_code);
    if (!name.empty()) names.push_back(name);
  }
  const float last_size = 2.1F * u;
  const float small_size = 0.7F * last_size;
  const MenuStyleWord crumb_style = menu_style(kCrumbColour, kMenuPlainStyle);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const float size = last ? last_size : small_size;
    // Smaller crumbs are pushed down by 0.7 of the size difference, so their lower edge comes
    // closer to that of the large last name. With a unit of 20 the sizes are 42 and 29.4, and the
    // small ones start 8.82 lower.
    const float top = screen.min.y + 1.6F * u + 0.7F * (last_size - size);
    const Vec2 painted = paint_menu_text(painter, crumb_x, top, names[i], size,
                                         last ? menu_style(kCream, kMenuHeadingStyle) : crumb_style);
    if (last) break;
    crumb_x += painted.x + 0.6F * u;
    const Vec2 arrow = paint_menu_text(painter, crumb_x, top, "\u203A", size, crumb_style);
    crumb_x += arrow.x + 1.4F * u;
  }

  // The player chip.
  const std::string_view name =
      desktop.player_name.empty() ? std::string_view("Player") : desktop.player_name;
  const MenuStyleWord name_style = menu_style(kCream, kMenuPlainStyle);
  const Vec2 measured = measure_menu_text(painter, name, 1.1F * u, name_style);
  const float right = screen.max.x - kContentSideShare * screen.width();
  // The right edge is fixed and the chip grows to the left with the name. Of the 5 units beside
  // the text, 3.5 lie before it for the flag and its gaps and 1.5 after it. The offsets of the
  // flag and the name below depend on this split.
  const Rect base{{right - 5.0F * u - measured.x, screen.min.y + u}, {right, screen.min.y + 4.0F * u}};
  const ui::WidgetId id = ui::widget_id_from_key(kProfileChipKey);
  // Under a modal or an open tool the chip is inert, and says so.
  const bool reachable = frame.focus.layer >= frame.focus.floor;
  const MenuItemResponse response = menu_focus_item(frame, id, base, MenuItemKind::Plain, reachable);
  describe_menu_widget(frame.ui, id, base, 1, fmt::format("Player card: {}", name), reachable);
  const float v = std::clamp(animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                response.focused ? 1.0F : 0.0F, kChipFocusSpeed),
                             0.0F, 1.0F);
  // Only the painted shape grows. Focus and description were given the unscaled base, so the area
  // that reacts does not change with the animation.
  const Rect chip = scaled_about_centre(base, 1.0F + 0.08F * focus_ease(v, response.focused));
  const std::vector<Vec2> outline = rounded_rect_points(chip, chip.height() / 2.0F);
  fill_convex_polygon(painter, outline, SolidFill{response.focused ? kChipFocused : kChipResting});
  stroke_closed_path(painter, outline, 2.0F, response.focused ? kChipOutlineFocused : kChipOutlineResting);
  const Vec2 flag_centre{chip.min.x + 1.7F * u, chip.center().y};
  const Rect flag{{flag_centre.x - 1.2F * u, flag_centre.y - u},
                  {flag_centre.x + 1.2F * u, flag_centre.y + u}};
  // Without art for the nation the backing is left out too. The name is placed from the flag's
  // rectangle, so it stays where it was.
  if (const std::optional<NationFlagArt> art = nation_flag_art(&state.art.textures, desktop.player_nation)) {
    const Rect backing{{flag.min.x - 1.0F, flag.min.y - 1.0F}, {flag.max.x + 1.0F, flag.max.y + 1.0F}};
    fill_convex_polygon(painter, rounded_rect_points(backing, 0.3F * u), SolidFill{kFlagBacking});
    paint_nation_flag(painter, flag, *art);
  }
  paint_menu_text(painter, flag.max.x + 0.6F * u, chip.center().y - measured.y / 2.0F, name, 1.1F * u,
                  name_style);
  // The dialog is not opened here: the event waits in state.events until apply_menu_root_events
  // runs at the end of the frame.
  if (response.activated) {
    frame.cues.push_back(kCueModalOpened);
    state.events.push_back({MenuRootEventKind::OpenModal, kPlayerCardModal});
  }
}

// Lets menu_root_frame put Welcome up once. Without this test it would set the stack on every
// frame, restarting the transition and dropping the focus each time.
bool is_top_only(const MenuState& state, MenuScreen screen) {
  return state.stack.size() == 1 && state.stack.front() == screen;
}

}  // namespace

std::string_view menu_screen_name(MenuScreen screen) {
  switch (screen) {
    case MenuScreen::Home:
      return "Home";
    case MenuScreen::Play:
      return "Play";
    case MenuScreen::Online:
      return "Online";
    case MenuScreen::Missions:
      return "Missions";
    case MenuScreen::Teams:
      return "Teams";
    case MenuScreen::Workshop:
      return "Workshop";
    case MenuScreen::Settings:
      return "Settings";
    case MenuScreen::Results:
      return "Results";
    case MenuScreen::Terrain:
      return "Terrain";
    // The first-run screens have no breadcrumb; paint_menu_header skips a screen whose name is
    // empty.
    case MenuScreen::Welcome:
    case MenuScreen::Title:
    case MenuScreen::ControlsChoice:
      return {};
  }
  return {};
}

std::vector<MenuPromptEntry> menu_screen_prompts(MenuScreen screen, bool modal_open) {
  using A = MenuAction;
  // An open dialog takes Confirm and Back for itself, so its hints replace those of whatever
  // screen lies under it.
  if (modal_open) return {{A::Confirm, "Select"}, {A::Back, "Close"}};
  switch (screen) {
    case MenuScreen::Welcome:
      return {{A::Confirm, "Select"}, {A::Back, "Quit"}};
    case MenuScreen::Title:
      return {{A::Confirm, "Start"}};
    case MenuScreen::ControlsChoice:
      return {{A::Confirm, "Choose"}, {A::Back, "Skip"}};
    case MenuScreen::Home:
      return {{A::Confirm, "Select"}, {A::Back, "Quit"}};
    case MenuScreen::Play:
      return {
          {A::Confirm, "Select"}, {A::Extra, "New terrain"}, {A::Help, "Start battle"}, {A::Back, "Back"}};
    case MenuScreen::Online:
      return {{A::NextTab, "Switch tab"}, {A::Confirm, "Join"}, {A::Back, "Back"}};
    case MenuScreen::Missions:
      return {{A::NextTab, "Tier"}, {A::Confirm, "Play"}, {A::Back, "Back"}};
    case MenuScreen::Teams:
      return {{A::Confirm, "Edit"}, {A::Extra, "Randomise"}, {A::Back, "Back"}};
    case MenuScreen::Workshop:
      return {{A::Confirm, "Open"}, {A::Back, "Back"}};
    case MenuScreen::Settings:
      return {{A::NextTab, "Switch tab"}, {A::Confirm, "Change"}, {A::Back, "Back"}};
    case MenuScreen::Results:
      return {{A::Confirm, "Select"}, {A::Back, "Back"}};
    case MenuScreen::Terrain:
      return {{A::Confirm, "Select"}, {A::Back, "Cancel"}};
  }
  return {};
}

// Reduces everything that happened in a frame to one rumble, the strongest. A focus move (0.12)
// together with an impact of 1.0 (0.4) gives the impact; a battle start (0.6) would beat both.
// With no rated cue and no impact the result is empty.
std::optional<MenuRumble> menu_rumble(std::span<const std::uint8_t> cues, std::span<const float> impacts) {
  std::optional<MenuRumble> best;
  for (const std::uint8_t cue : cues) {
    MenuRumble r;
    switch (cue) {
      case kCueFocusMoved:
        r = {0.12F, 40};
        break;
      case 3:
        r = {0.25F, 70};
        break;
      case 4:
      case 5:
        r = {0.18F, 50};
        break;
      case kCueBattleStarted:
        r = {0.6F, 300};
        break;
      default:
        // This continues the loop over the cues, not the switch, so a cue without a rating is not
        // compared and cannot replace the best one with an empty rumble.
        continue;
    }
    // On equal strength the later cue wins.
    if (!best || r.strength >= best->strength) best = r;
  }
  // The test is needed because max_element returns the end iterator for an empty range, which must
  // not be dereferenced.
  if (!impacts.empty()) {
    const float largest = *std::max_element(impacts.begin(), impacts.end());
    // Impacts are capped at 1.5 before scaling, so the strength does not exceed about 0.6 however
    // hard the hit was.
    const MenuRumble impact{std::min(largest, 1.5F) * 0.4F, 180};
    if (!best || impact.strength >= best->strength) best = impact;
  }
  return best;
}

bool menu_music_due(const MenuState& state, const std::shared_ptr<const assets::AssetStore>& store,
                    bool results_page, bool track_file, bool output_open) {
  // Stores are compared by pointer, not by content: opening another store makes the music due
  // again, and it stays due until music_started_for holds that same store.
  if (store == nullptr || state.music_started_for == store || results_page) return false;
  return track_file && output_open;
}

void keep_each_cue_once(std::vector<std::uint8_t>& cues) {
  std::array<bool, 256> seen{};
  // The exchange returns the old flag and sets it in one step, so the first occurrence stays and
  // later ones go: 3, 1, 3, 1 becomes 3, 1. The 256 flags cover every value a cue byte can have,
  // so the index needs no check.
  std::erase_if(cues, [&](std::uint8_t cue) { return std::exchange(seen[cue], true); });
}

MenuStart menu_start_from(std::optional<std::string_view> value) {
  MenuStart start;
  if (!value) return start;
  for (const FirstPage& page : kFirstPages) {
    // The match is exact, including letter case. An unknown value gives the same default start as
    // no value at all, with known not set by this function.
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
  // A recognised first page counts as having passed the title. menu_root_frame also relies on this
  // to decide whether the starting stack is kept behind Welcome.
  state.title_dismissed = start.known;
  state.diorama = std::make_shared<diorama_scene::DioramaScene>();
  return state;
}

diorama_scene::DioramaScene& menu_diorama(MenuState& state) {
  // Creates the scene on first use for a state that was not built by new_menu_state, so callers
  // that may change the state can rely on the reference.
  if (!state.diorama) state.diorama = std::make_shared<diorama_scene::DioramaScene>();
  return *state.diorama;
}

void select_diorama_scene(MenuState& state, std::string_view key) {
  diorama_scene::set_diorama_theme(menu_diorama(state), key);
}

namespace {

// The catalogue entry whose folder is the path's last name, in any letter case.
const menu_art_frontend::MenuThemeEntry* theme_entry_for_folder(const MenuState& state,
                                                                std::string_view theme_folder) {
  // The state is const here, so a missing scene cannot be created as menu_diorama does; it simply
  // means that no theme is known yet.
  if (!state.diorama) return nullptr;
  const auto last_name = [](std::string_view path) {
    // Both kinds of slash separate names, so "data\Themes\Snow" and "themes/snow" lead to the same
    // entry. A path without a slash is used whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  };
  const std::string_view wanted = last_name(theme_folder);
  for (const menu_art_frontend::MenuThemeEntry& entry : state.diorama->themes) {
    // The first matching entry wins. The pointer refers into the scene's theme list, which is why
    // both callers copy the string they need instead of passing the pointer on.
    if (base::ascii_equal_ignoring_case(last_name(entry.folder), wanted)) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> diorama_scene_for_theme(const MenuState& state, std::string_view theme_folder) {
  const menu_art_frontend::MenuThemeEntry* entry = theme_entry_for_folder(state, theme_folder);
  return entry ? std::optional<std::string>(entry->key) : std::nullopt;
}

std::optional<std::string> menu_theme_title(const MenuState& state, std::string_view theme_folder) {
  const menu_art_frontend::MenuThemeEntry* entry = theme_entry_for_folder(state, theme_folder);
  // An entry with an empty title is reported like a missing entry, so a caller does not have to
  // test for an empty string as well.
  return entry && !entry->title.empty() ? std::optional<std::string>(entry->title) : std::nullopt;
}

MenuScreen menu_top(const MenuState& state) {
  // An empty stack counts as Home. The Push event follows the same rule when it builds its new
  // stack.
  return state.stack.empty() ? MenuScreen::Home : state.stack.back();
}

float menu_layout_unit(Vec2 screen_size, float size_factor) {
  // At 1280 by 720 this gives (1344 + 252) / 100 = 15.96. At 1920 by 1080 it gives 23.94, which is
  // limited to 22, and at 800 by 600 it gives 10.5, which is raised to 13.
  const float base = (kUnitWidthShare * screen_size.x + kUnitHeightShare * screen_size.y) / 100.0F;
  // The factor is applied after the limits, so it still has its full effect on very large and very
  // small screens and can take the unit outside the range.
  return std::clamp(base, kUnitMin, kUnitMax) * size_factor;
}

// Gives the darkness of one mesh vertex; column runs from 0 to 16 and row from 0 to 10, both ends
// included. The middle vertex (8, 5) gets 0, the top left corner 171 and the bottom left corner
// 192.
std::uint8_t vignette_alpha(int column, int row) {
  const float cx = static_cast<float>(column) / static_cast<float>(kVignetteColumns);
  const float ry = static_cast<float>(row) / static_cast<float>(kVignetteRows);
  // A radial falloff around a point slightly above the centre, and a band at the top and the bottom.
  const float d = std::hypot(2.0F * (cx - 0.5F), 2.0F * (ry - 0.45F)) / 1.4142135F;
  // k stays 0 up to a distance of 0.55 from the centre, which keeps the middle of the screen
  // clear, and reaches 1 at a distance of 1.
  const float k = std::clamp((d - 0.55F) / 0.45F, 0.0F, 1.0F);
  const float b = std::clamp((0.18F - ry) / 0.18F, 0.0F, 1.0F);
  const float a = std::clamp((ry - 0.8F) / 0.2F, 0.0F, 1.0F);
  // Each factor is the share of light that one effect lets through. Multiplying them lets the
  // corners add up the falloff and a band without going below zero.
  const float f = (1.0F - 0.55F * k) * (1.0F - 0.35F * b) * (1.0F - 0.45F * a);
  return static_cast<std::uint8_t>(std::lround(255.0F * std::clamp(1.0F - f, 0.0F, 1.0F)));
}

void paint_vignette(const ui::Painter& painter, const Rect& screen) {
  auto mesh = std::make_shared<ui::Mesh>();
  constexpr auto kStride = static_cast<std::uint32_t>(kVignetteColumns + 1);
  // Sized once and written through pointers: the vignette is redrawn on every frame of the menus.
  mesh->vertices.resize(static_cast<std::size_t>(kStride) * (kVignetteRows + 1));
  ui::Vertex* vertex = mesh->vertices.data();
  for (int r = 0; r <= kVignetteRows; ++r) {
    for (int c = 0; c <= kVignetteColumns; ++c) {
      const Vec2 at{screen.min.x + screen.width() * static_cast<float>(c) / kVignetteColumns,
                    screen.min.y + screen.height() * static_cast<float>(r) / kVignetteRows};
      *vertex++ = {at, {}, Color32::rgba(0, 0, 0, vignette_alpha(c, r))};
    }
  }
  // Each of the 160 cells takes two triangles of three indices, 960 in all.
  mesh->indices.resize(static_cast<std::size_t>(kVignetteColumns) * kVignetteRows * 6);
  std::uint32_t* index = mesh->indices.data();
  for (std::uint32_t r = 0; r < kVignetteRows; ++r) {
    for (std::uint32_t c = 0; c < kVignetteColumns; ++c, index += 6) {
      const std::uint32_t i = r * kStride + c;
      // Both triangles share the diagonal from the cell's top left to its bottom right. The first
      // cell becomes 0, 1, 18 and 0, 18, 17.
      index[0] = i;
      index[1] = i + 1;
      index[2] = i + kStride + 1;
      index[3] = i;
      index[4] = i + kStride + 1;
      index[5] = i + kStride;
    }
  }
  ui::painter_add(painter, ui::Shape{ui::MeshShape{std::move(mesh)}});
}

// Takes the Tab key events out of the frame's input and keeps them until menu_root_frame puts them
// back, so it has to run before that input reaches the context. Presses still held from an earlier
// frame are dropped first.
void hold_menu_tab_presses(MenuState& state, ui::FrameInput& input) {
  state.held_tab_presses.clear();
  // With the modern menu off the input stays untouched, since menu_root_frame would return before
  // giving the presses back.
  if (!state.modern) return;
  std::erase_if(input.events, [&](const ui::InputEvent& event) {
    if (event.kind != ui::EventKind::Key || event.key != ui::Key::Tab) return false;
    state.held_tab_presses.push_back(event);
    return true;
  });
}

std::uint8_t quit_fade_alpha(double start, double now) {
  // The clamp gives 0 for a time before the start and holds full black after the end. A quarter of
  // the way through, the alpha is 64.
  const double e = std::clamp((now - start) / kQuitFadeSeconds, 0.0, 1.0);
  return static_cast<std::uint8_t>(std::lround(255.0 * e));
}

bool quit_fade_finished(double start, double now) {
  // The float closest below 1 still counts as the end, so rounding cannot hold the fade open.
  constexpr double kFadeEnd = 0.99999997;
  // Tests the elapsed share rather than the alpha, which already rounds to 255 at about 99.8
  // percent of the fade.
  return std::clamp((now - start) / kQuitFadeSeconds, 0.0, 1.0) >= kFadeEnd;
}

void apply_menu_root_events(MenuState& state) {
  // Moving the list out empties state.events, so an event is applied once even though this
  // function can run twice in a frame.
  std::vector<MenuRootEvent> events = std::exchange(state.events, {});
  MenuFocus& focus = state.ui.focus;
  for (const MenuRootEvent& event : events) {
    // Only Push and Section carry a screen in their value. OpenModal reads the same byte as a
    // dialog, so this cast means nothing there.
    const auto screen = static_cast<MenuScreen>(event.value);
    switch (event.kind) {
      case MenuRootEventKind::Push: {
        // Must happen before set_stack, which resets the focus and changes which screen is on top.
        // restore_remembered_focus reads this entry when the screen is uncovered again.
        if (focus.focused)
          state.focus_per_screen[static_cast<std::uint8_t>(menu_top(state))] = *focus.focused;
        std::vector<MenuScreen> stack = state.stack.empty() ? std::vector{MenuScreen::Home} : state.stack;
        stack.push_back(screen);
        set_stack(state, std::move(stack));
        break;
      }
      case MenuRootEventKind::Section:
        // A section replaces the whole stack instead of growing it: from Home, Missions, Results a
        // change to Teams leaves Home, Teams, and the next Back leads to the hub.
        set_stack(state,
                  screen == MenuScreen::Home ? std::vector{MenuScreen::Home}
                                             : std::vector{MenuScreen::Home, screen},
                  true);
        break;
      case MenuRootEventKind::OpenModal:
        // The focused item is saved before the dialog takes over, so that closing it can return
        // the focus to where the player was.
        state.modal_saved_focus = focus.focused;
        state.modal = event.value;
        state.modal_opened_at = state.clock;
        state.modal_scroll_offset = 0.0F;
        // A dialog opens on its default button, never on what was focused in an earlier one.
        std::erase_if(focus.remembered, [](const auto& entry) { return entry.first > 0; });
        state.ui.cues.push_back(kCueModalOpened);
        break;
      case MenuRootEventKind::CloseModal:
        state.modal = kNoModal;
        // The exchange clears the saved item as it is restored, so a later close cannot bring back
        // an outdated one. If nothing was focused on opening, the current focus stays.
        if (state.modal_saved_focus) focus.focused = std::exchange(state.modal_saved_focus, std::nullopt);
        state.ui.cues.push_back(kCueBack);
        break;
      case MenuRootEventKind::Quit:
        // Quitting only drops the dialog and starts the fade. The window is asked to close by
        // menu_root_frame, once the fade is over and no save is running.
        state.modal = kNoModal;
        state.modal_saved_focus.reset();
        state.quit_fade_active = true;
        state.quit_fade_start = state.clock;
        break;
      case MenuRootEventKind::Back:
        // Back undoes the topmost thing first. With a dialog open over Home, Missions, three Backs
        // close the dialog, return to Home and then ask about quitting. On a lone first-run screen
        // none of the cases applies and nothing happens.
        if (state.modal != kNoModal) {
          state.modal = kNoModal;
          if (state.modal_saved_focus) focus.focused = std::exchange(state.modal_saved_focus, std::nullopt);
          state.ui.cues.push_back(kCueBack);
        } else if (state.stack.size() >= 2 && menu_top(state) != MenuScreen::Home) {
          std::vector<MenuScreen> stack = state.stack;
          stack.pop_back();
          set_stack(state, std::move(stack), true);
          // Has to follow set_stack: before it, the top would still be the screen being left.
          restore_remembered_focus(state);
          state.ui.cues.push_back(kCueBack);
        } else if (menu_top(state) == MenuScreen::Home) {
          state.modal_saved_focus = focus.focused;
          state.modal = kQuitConfirmationModal;
          state.modal_opened_at = state.clock;
          state.modal_scroll_offset = 0.0F;
          std::erase_if(focus.remembered, [](const auto& entry) { return entry.first > 0; });
          state.ui.cues.push_back(kCueModalOpened);
        }
        break;
    }
  }
}

bool shell_editor_return_target(const MenuState& state, const MenuDesktopView& desktop) {
  if (desktop.shell_sub_page != kTerrainEditorKind) return false;
  // In the library the terrain tool belongs to the menu only if it was opened from the Workshop,
  // which the flag records.
  if (desktop.shell_page == kShellLibraryEditorPage) return state.workshop_return;
  // The Play screen stands for the Setup page with or without the original setup artwork, so the
  // terrain tool that its preview opens is the menu's as well: never the shell's bare editor page.
  if (desktop.shell_page == kShellSetupEditorPage) return true;
  return false;
}

// The first match wins, so an open missions menu or waiting results take precedence over the page
// the shell is on. An empty result means either Home or a page without a modern screen; the caller
// tells the two apart.
std::optional<MenuScreen> menu_shell_target(const MenuState& state, const MenuDesktopView& desktop) {
  if (desktop.shell_at_home) return std::nullopt;
  if (desktop.missions_menu_open) return MenuScreen::Missions;
  if (desktop.results_to_show) return MenuScreen::Results;
  // Welcome is not displaced by the shell's page, because it may be showing the problems of the
  // folder that is open.
  if (desktop.shell_at_setup && desktop.game_data_open && menu_top(state) != MenuScreen::Welcome)
    return MenuScreen::Play;
  if (desktop.shell_at_multiplayer && desktop.game_data_open && menu_top(state) != MenuScreen::Welcome)
    return MenuScreen::Online;
  const std::uint8_t sub = desktop.shell_sub_page;
  if (desktop.shell_page == kShellSetupEditorPage) {
    if ((sub == 1 || sub == 2) && desktop.setup_dialog_open) return MenuScreen::Play;
    if (shell_editor_return_target(state, desktop)) return MenuScreen::Terrain;
  }
  if (desktop.shell_page == kShellLibraryEditorPage) {
    if ((sub == 1 || sub == 2 || sub == 4) && state.workshop_return) return MenuScreen::Workshop;
    if (shell_editor_return_target(state, desktop)) return MenuScreen::Terrain;
  }
  return std::nullopt;
}

bool menu_root_frame(MenuState& state, const MenuDesktopView& desktop, ui::Ui& root) {
  // Requests made during the frame, such as closing the window, are discarded with this local.
  MenuDesktopRequests ignored;
  return menu_root_frame(state, desktop, root, ignored);
}

bool menu_root_frame(MenuState& state, const MenuDesktopView& desktop, ui::Ui& root,
                     MenuDesktopRequests& requests) {
  // Returning false tells the caller that nothing was painted; all the early returns come before
  // the first paint call.
  if (!state.modern) return false;
  const ui::UiContext& context = root.context();
  if (!state.held_tab_presses.empty()) {
    ui::with_input(context, [&](ui::InputState& input) {
      // The held presses are appended, so they come after the other events of this frame.
      input.events.insert(input.events.end(), state.held_tab_presses.begin(), state.held_tab_presses.end());
    });
    state.held_tab_presses.clear();
  }
  const auto [time, step] = ui::with_input(context, [](const ui::InputState& input) {
    return std::pair{input.time, input.time_step};
  });
  // The clock is set before any stack change below, because set_stack takes it as the start of the
  // transition.
  state.clock = time;
  update_menu_motion_clock(state.ui.motion, time, step, state.reduced_motion, state.high_contrast);
  update_menu_art(state.art, context, desktop.asset_store, desktop.frontend_art_import, state.art_starter);
  // Another folder reloads the diorama with one of its themes; none leaves the curtain. With the
  // live background off the menu stands on its curtain, so nothing is loaded and nothing is reported
  // about the folder's themes until the player turns it on.
  diorama_scene::DioramaScene& diorama = menu_diorama(state);
  if (state.live_background) diorama_scene::follow_diorama_game_data(diorama, desktop.asset_store);
  publish_bitmap_title_face(context, state.game_font_titles ? state.art.title_face : nullptr);

  // Until a usable folder is open only Welcome is shown, and only while the shell is at Home.
  // The screens the run was started on wait behind Welcome while the first folder is read, so that
  // the environment's first page is still where the menu opens.
  // A folder whose inspection found problems is held on Welcome also when that inspection ended
  // before the menu's first frame: whether the menu sees it on Welcome must not depend on how fast
  // the worker was.
  const bool opened_with_problems_at_start =
      desktop.game_data_open && !desktop.problem_files.empty() && state.current_screen == kNoScreen;
  if (!desktop.game_data_open || opened_with_problems_at_start) {
    if (!desktop.shell_at_home) return false;
    if (!is_top_only(state, MenuScreen::Welcome)) {
      // Applies only before the first drawn frame and for a recognised first page. Starting with
      // "missions", the stack Home, Missions is put aside here and returns when the folder opens
      // without problems. If a folder is closed later, nothing is kept and the menu goes on to
      // Title.
      if (state.current_screen == kNoScreen && state.title_dismissed)
        state.stack_behind_welcome = state.stack;
      set_stack(state, {MenuScreen::Welcome});
    }
  } else if (menu_top(state) == MenuScreen::Welcome) {
    if (desktop.problem_files.empty()) {
      // The exchange empties the waiting stack, so it is used for the first folder and not for a
      // later one.
      set_stack(state, state.stack_behind_welcome.empty() ? std::vector{MenuScreen::Title}
                                                          : std::exchange(state.stack_behind_welcome, {}));
    } else if (!desktop.shell_at_home) {
      return false;
    }
  }
  // The way back from a workshop tool: over the Library page the shell is led on to Home, and the
  // flag ends once the shell is there.
  bool at_home = desktop.shell_at_home;
  if (state.workshop_return && !at_home && desktop.shell_page == kShellLibraryPage &&
      desktop.pages != nullptr)
    at_home = desktop.pages->leave_shell_page();
  if (state.workshop_return && at_home) state.workshop_return = false;
  // Away from Home the menu follows the shell onto the pages that have a modern screen (the shell's
  // Setup page is the Play screen's); the original-style front end draws the others.
  const std::optional<MenuScreen> shell_target = at_home ? std::nullopt : menu_shell_target(state, desktop);
  if (!at_home && !shell_target) return false;
  if (shell_target) {
    // The Play screen opens the Teams screen over itself for a team of the battle; the shell stays
    // on Setup meanwhile.
    const bool teams_over_play = *shell_target == MenuScreen::Play && state.stack.size() >= 2 &&
                                 menu_top(state) == MenuScreen::Teams &&
                                 state.stack[state.stack.size() - 2] == MenuScreen::Play;
    // The terrain tool opened from the Workshop goes back to it.
    const bool terrain_over_workshop =
        *shell_target == MenuScreen::Terrain && menu_top(state) == MenuScreen::Workshop;
    if (terrain_over_workshop) {
      std::vector<MenuScreen> stack = state.stack;
      // Terrain goes on top of the existing stack rather than replacing it, so the Workshop is
      // still underneath when the tool closes.
      stack.push_back(MenuScreen::Terrain);
      set_stack(state, std::move(stack));
    } else if (menu_top(state) != *shell_target && !teams_over_play) {
      // Reached only when the shell's page and the top screen differ; doing it on each frame would
      // keep the page at the start of its slide.
      set_stack(state, {MenuScreen::Home, *shell_target});
    }
  } else if (state.pending_destination != kNoDestination && desktop.game_data_open &&
             menu_top(state) != MenuScreen::Welcome) {
    // The exchange hands the destination out once. It waits until a folder is open and Welcome is
    // gone, as the tab's page needs the game data.
    requests.open_destination = std::exchange(state.pending_destination, kNoDestination);
  }
  // Back at Home, the screens that mirror a shell page give way to the hub.
  if (!shell_target) {
    const MenuScreen top = menu_top(state);
    if (top == MenuScreen::Play || top == MenuScreen::Online || top == MenuScreen::Results) {
      set_stack(state, {MenuScreen::Home}, true);
    } else if (top == MenuScreen::Terrain) {
      std::vector<MenuScreen> stack = state.stack;
      // Terrain is popped, not replaced by Home, because the Workshop may lie under it and gets
      // its focus back.
      stack.pop_back();
      set_stack(state, std::move(stack), true);
      restore_remembered_focus(state);
    }
  }
  if (state.current_screen == kNoScreen && state.title_dismissed && menu_top(state) == MenuScreen::Title) {
    // A run with a named page that would still begin on Title moves to Home here. The event is
    // applied at once, so Title is not drawn even for one frame.
    state.events.push_back({MenuRootEventKind::Section, static_cast<std::uint8_t>(MenuScreen::Home)});
    apply_menu_root_events(state);
  }

  // The screen is fixed for the rest of the frame. Events raised while drawing change the stack at
  // the end and become visible on the next frame.
  const MenuScreen top = menu_top(state);
  const Rect screen = ui::screen_rect(context);
  const float unit = menu_layout_unit({screen.width(), screen.height()}, state.size_factor);
  // The queue holds this frame's cues once it has drawn; the previous frame's were played.
  state.ui.cues.clear();
  begin_menu_input_frame(state.ui, context);
  // From here on the state no longer counts as before its first frame, which ends the startup
  // cases tested above.
  state.current_screen = static_cast<std::uint8_t>(top);
  const ui::Painter& painter = root.painter();
  ui::painter_rect_filled(painter, screen, kBlack);
  diorama.live = state.live_background;
  diorama_scene::set_diorama_parallax_target(
      diorama, state.ui.focus.pointer_seen ? std::optional(state.ui.focus.pointer_position) : std::nullopt,
      state.ui.focus.input_mode == kInputPointer, screen);
  diorama_scene::paint_diorama(diorama, context, painter, screen);
  // Compares enum values, so the order in which MenuScreen is declared decides which screens
  // darken the diorama. Home lies below Play and keeps the clear view.
  if (static_cast<std::uint8_t>(top) >= static_cast<std::uint8_t>(MenuScreen::Play)) {
    ui::painter_rect_filled(painter, screen, kAboveHomeCover);
  }
  paint_vignette(painter, screen);

  MenuFrame menu{root, state.ui.focus,     state.ui.motion, state.ui.cues, state.ui.notice,
                 unit, &state.art.textures};
  // A theme that failed to load leaves the picture that was shown; the notice names the failure.
  if (std::optional<std::string> error = diorama_scene::take_diorama_error(diorama)) {
    show_menu_notice(menu.motion, menu.notice, std::string(kDioramaErrorTitle), *std::move(error));
  }
  const WelcomeFrame frame{
      &painter, screen, unit, state.clock, state.transition_start, state.reduced_motion, state.high_contrast};
  const bool hub_and_above = !first_run_screen(top);
  if (top == MenuScreen::Welcome) {
    welcome_screen(frame, menu, desktop, state, requests);
  } else if (top == MenuScreen::Title) {
    title_screen(frame, menu, state, desktop);
  } else if (top == MenuScreen::ControlsChoice) {
    controls_choice_screen(frame, menu, state, requests);
  } else {
    paint_menu_header(state, menu, desktop, screen);
    if (desktop.pages != nullptr) {
      (void)desktop.pages->screen_page(state, menu, content_rect(state, screen, unit), top);
    }
  }
  // Dialogs are drawn after the page so that they cover it; without a page provider the hub draws
  // them itself.
  if (state.modal != kNoModal) {
    if (desktop.pages != nullptr) {
      desktop.pages->modal(state, menu, screen, static_cast<HubModal>(state.modal));
    } else {
      menu_hub_frame(state, menu, screen, static_cast<HubModal>(state.modal));
    }
  }
  // Back that the page did not use: the root's own Back (a dialog closes, a screen pops, Home asks
  // before quitting).
  if (menu.focus.actions.back && (hub_and_above || state.modal != kNoModal)) {
    // Clearing the action marks it as used. The event is applied at the end of the frame, after
    // the prompt bar has been drawn for the current state.
    menu.focus.actions.back = false;
    state.events.push_back({MenuRootEventKind::Back, 0});
  }
  // The first screens carry their own hints.
  if (hub_and_above) {
    // Hints set by the page are used for this frame only, as they are reset below; a page that
    // wants its own must set them each time it draws. A dialog overrides them.
    std::vector<MenuPromptEntry> prompts = state.page_prompts && state.modal == kNoModal
                                               ? std::move(*state.page_prompts)
                                               : menu_screen_prompts(top, state.modal != kNoModal);
    // The action chosen on the bar is stored in state.ui, which begin_menu_input_frame receives on
    // the next frame.
    state.ui.injected_action = paint_prompt_bar(menu, screen, prompts);
  }
  state.page_prompts.reset();
  paint_menu_notice(menu, screen);

  // Painted last so that the black also covers dialogs and notices. The start time is kept while a
  // save is awaited, so a finished fade stays fully black.
  if (state.quit_fade_active || state.quit_waiting_for_save) {
    ui::painter_rect_filled(painter, screen,
                            Color32::rgba(0, 0, 0, quit_fade_alpha(state.quit_fade_start, state.clock)));
  }
  if (state.quit_fade_active || state.quit_waiting_for_save || state.close_requested) {
    // A requested close skips the fade but still goes through the check for a running save.
    if (state.close_requested ||
        (state.quit_fade_active && quit_fade_finished(state.quit_fade_start, state.clock))) {
      state.quit_fade_active = false;
      state.close_requested = false;
      // A save in flight would be lost with the window: the black screen holds until it is in.
      state.quit_waiting_for_save = desktop.data_job_running && desktop.data_job_is_save;
      if (!state.quit_waiting_for_save) {
        // A job that is not a save may be cancelled. The old value is kept in the expression so
        // that a cancel requested by a page in this frame is not lost.
        requests.cancel_data_job = requests.cancel_data_job || desktop.data_job_running;
        requests.close_window = true;
      }
    } else if (state.quit_waiting_for_save && !desktop.data_job_running) {
      // The wait ends once no data job is running at all, and the close that was held back is
      // requested.
      state.quit_waiting_for_save = false;
      requests.close_window = true;
    }
  }
  // Runs after the fade code, so a Quit raised in this frame starts darkening the screen on the
  // next one.
  apply_menu_root_events(state);

  const std::vector<float> impacts = diorama_scene::take_diorama_impacts(diorama);
  for (std::size_t i = 0; i < impacts.size(); ++i) state.ui.cues.push_back(kCueDioramaImpact);
  // The comparison relies on the pad modes being declared from kInputLetteredPad upwards; a player
  // on another input gets no rumble even with a pad connected.
  if (state.rumble && state.ui.focus.input_mode >= kInputLetteredPad && desktop.gamepad_connected) {
    requests.rumble = menu_rumble(state.ui.cues, impacts);
  }
  // The same cue can come from several places: the player chip and the OpenModal event both add
  // kCueModalOpened, and each impact adds its own. Without this the sound would be queued more
  // than once.
  keep_each_cue_once(state.ui.cues);

  ui::request_repaint_after(context, kMenuRepaint);
  return true;
}

}  // namespace zk::menu
