// The play page's scheme rows and the desktop's services behind them.
#include "zk/setup_modern/modern_scheme_picker.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zk/app/app_types.h"
#include "zk/data_source/data_job.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/setup_modern/scheme_application.h"
#include "zk/setup_selectors/scheme_loads.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::setup_modern {
namespace {

using ui::Color32;
using ui::Rect;

constexpr float kFocusSpeed = 3.5714285F;
constexpr std::uint8_t kRoleSchemeRow = 7;
constexpr Color32 kCaption = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kValue = Color32::rgba(138, 13, 34, 255);
constexpr Color32 kIconBackdrop = Color32::rgba(20, 8, 2, 217);

// The fixed texts of one scheme row. Throughout this code kind 1 means weapons and every other
// value means options.
struct KindParts {
  std::string_view key;
  std::string_view caption;
  std::string_view loading_name;
};
constexpr KindParts kOptionParts{"menu-play-options", "Options", "Option scheme"};
constexpr KindParts kWeaponParts{"menu-play-weapons", "Weapons", "Weapon scheme"};

// Turns the animated focus value into the amount the row is painted with, using one curve for
// gaining focus and another for losing it.
float focus_amount(menu::MenuFrame& frame, ui::WidgetId id, bool focused) {
  const float t = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                      focused ? 1.0F : 0.0F, kFocusSpeed),
                             0.0F, 1.0F);
  if (focused) {
    // Runs from 0 to 1 but overshoots on the way: at t = 0.5 it is already about 1.07, peaks near
    // 1.08 and settles back to 1. Code that uses the amount must therefore accept values slightly
    // above 1.
    const float a = t - 1.0F;
    return 1.0F + 2.5314221F * a * a * a + 1.531422F * a * a;
  }
  // Losing focus never overshoots: 1 at t = 1, about 0.94 at t = 0.5 and 0 at t = 0, so most of
  // the change comes at the end.
  const float k = 1.0F - t;
  return 1.0F - k * k * k * k;
}

void refuse(menu::MenuFrame& frame, std::string_view title, std::string_view message) {
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::string(message));
}

// Moves the setup's scheme of `kind` by `step` places. A saved scheme is selected at once, a
// supplied one only starts a load, and every refusal ends in a notice with the setup's scheme
// kept.
void step_scheme(menu::MenuFrame& frame, std::uint8_t kind, std::int32_t step, SchemePickerLists& lists,
                 SchemePickerDesktop& desktop) {
  // Checked before anything is listed or chosen, since a supplied scheme needs the data job slot
  // that is in use.
  if (desktop.data_operation_busy()) {
    refuse(frame, kCantChangeScheme, kWaitForLoadingScheme);
    return;
  }
  const std::optional<std::string> current = desktop.current_file(kind);
  // The lists belong to the folder they were made from: another folder lists its own.
  if (desktop.has_store() && lists.folder != desktop.folder_identity()) {
    // Emptied first so that no file of the former folder survives; the identity is stored
    // afterwards and spares the listing on later steps in the same folder.
    lists = SchemePickerLists{};
    desktop.list_scheme_files(lists);
    lists.folder = desktop.folder_identity();
  }
  // The supplied files first, then the saved schemes by name (a saved name never has the folder a
  // supplied path has, so the two never meet).
  std::vector<std::string> list =
      desktop.has_store() ? (kind == 1 ? lists.weapons : lists.options) : std::vector<std::string>{};
  // Marks the border between the two sources: with three supplied files and two saved schemes,
  // positions 0 to 2 are loaded from the folder and 3 to 4 come from the user's library.
  const std::size_t supplied = list.size();
  std::vector<std::string> saved = desktop.saved_scheme_names(kind);
  list.insert(list.end(), std::make_move_iterator(saved.begin()), std::make_move_iterator(saved.end()));
  // There is no target only when both sources are empty, so the message depends on whether a data
  // folder has been chosen at all.
  const std::optional<std::string> target = scheme_step_target(list, current, step);
  if (!target) {
    refuse(frame, kCantChangeScheme, desktop.has_store() ? kNoSuppliedSchemesHere : kChooseDataFirst);
    return;
  }
  // The target comes back as a name, so its position is looked up again to tell which source it
  // belongs to.
  if (const auto at = std::ranges::find(list, *target);
      at - list.begin() >= static_cast<std::ptrdiff_t>(supplied)) {
    // Saved schemes need neither a data folder nor a job, which is why this branch comes before
    // the check for the store.
    if (auto refusal = desktop.select_saved_scheme(kind, *target)) {
      refuse(frame, kCantChangeScheme, *refusal);
      return;
    }
    frame.cues.push_back(menu::kCueValueStepped);
    return;
  }
  if (!desktop.has_store()) {
    refuse(frame, kCantChangeScheme, kChooseDataFirst);
    return;
  }
  // Success here means that the load has begun, so the cue sounds at its start and the scheme
  // itself changes later.
  if (auto refusal = desktop.start_scheme_load(kind, *target)) {
    refuse(frame, kCantChangeScheme, *refusal);
    return;
  }
  frame.cues.push_back(menu::kCueValueStepped);
}

}  // namespace

// The scheme `step` places from the current one, wrapping at both ends; none only for an empty
// list. A list with one entry returns that entry.
std::optional<std::string> scheme_step_target(const std::vector<std::string>& list,
                                              const std::optional<std::string>& current, std::int32_t step) {
  if (list.empty()) return std::nullopt;
  const auto length = static_cast<std::int64_t>(list.size());
  if (current) {
    const auto found = std::ranges::find(list, *current);
    if (found != list.end()) {
      const std::int64_t i = found - list.begin();
      // The remainder of a negative number is negative in C++, hence the added length: in a list
      // of four, going back from position 0 gives (-1 + 4) % 4 = 3, and going on from position 3
      // gives 0.
      return list[static_cast<std::size_t>(((i + step) % length + length) % length)];
    }
  }
  // A current scheme that is unknown or not in the list has no position, so stepping forward
  // enters at the first entry and stepping back at the last.
  return step < 0 ? list.back() : list.front();
}

// Gives the artwork names of the weapons a scheme enables, in the order of the table below and not
// in that of the scheme's rows. That order decides which icons remain when the row is too narrow.
std::vector<std::string> enabled_menu_weapons(const std::vector<std::uint8_t>& image) {
  struct MenuWeapon {
    std::string_view name;
    std::string_view art;
  };
  // `name` must equal the scheme format's row name exactly, or the weapon never appears; `art` is
  // completed to "weapon-..." when the icon is drawn.
  constexpr std::array<MenuWeapon, 14> kMenuWeapons{{{"Bazooka", "bazooka"},
                                                     {"Homing Missile", "homing"},
                                                     {"Grenade", "grenade"},
                                                     {"Cluster Bomb", "cluster"},
                                                     {"Shotgun", "shotgun"},
                                                     {"Dynamite", "dynamite"},
                                                     {"Sheep", "sheep"},
                                                     {"Zedid Uziv", "rope"},
                                                     {"Banana Bomb", "banana"},
                                                     {"Holy Grenade", "holy"},
                                                     {"Super Sheep", "supersheep"},
                                                     {"Mine", "mine"},
                                                     {"Air Strike", "airstrike"},
                                                     {"Teleport", "teleport"}}};
  std::vector<std::string> enabled;
  // The words below are read at fixed places, so an image of any other size yields no weapons.
  if (image.size() != formats::kWeaponSchemeBytes) return enabled;
  const base::Bytes bytes(image.data(), image.size());
  for (const MenuWeapon& weapon : kMenuWeapons) {
    for (std::size_t row = 0; row < formats::kWeaponRowCount; ++row) {
      if (formats::weapon_row_name(row) != weapon.name) continue;
      // A weapon counts as enabled when the first word of its row is not zero; the size of the
      // number makes no difference.
      if (formats::weapon_word(bytes, row, 0) != 0) enabled.emplace_back(weapon.art);
      break;
    }
  }
  return enabled;
}

// Starts from 1.05 units and grants the value 60% of the inner width, leaving the rest for the
// caption: with a unit of 20 and a width of 400, that is size 21 within 240.
float scheme_value_size(float u, float inner_width, const std::function<float(float)>& width_at) {
  return menu::shrink_to_fit(1.05F * u, 0.6F * inner_width, width_at);
}

// Draws one scheme row and acts on its input in the same call. The focus response comes first
// because the arrows, their click area and the highlight depend on it; input is handled last, once
// the position of the back arrow is known.
void modern_scheme_picker(menu::MenuFrame& frame, const Rect& rect, std::uint8_t kind,
                          SchemePickerLists& lists, SchemePickerDesktop& desktop) {
  const KindParts& parts = kind == 1 ? kWeaponParts : kOptionParts;
  const float u = frame.unit;
  const ui::WidgetId id = ui::widget_id_from_key(parts.key);
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Value, true);
  const std::string label = desktop.current_label(kind);
  menu::describe_menu_widget(
      frame.ui, id, rect, kRoleSchemeRow,
      fmt::format("{}: {}. Left and right change scheme; select for the next one.", parts.caption, label),
      true);
  const float amount = focus_amount(frame, id, response.focused);
  // Where the drawn "‹" lies, while the row shows it: a click on it steps back.
  std::optional<Rect> back_arrow;
  const ui::Painter& painter = frame.ui.painter();
  const menu::MenuStyleWord value_style = menu::menu_style(kValue, menu::kMenuPlainStyle);
  if (kind == 0) {
    const Rect inner = menu::paint_menu_row(frame.ui, u, rect, parts.caption, amount);
    // The forward arrow is shown even without focus, the back arrow only with it.
    const std::string value =
        response.focused ? fmt::format("\u2039 {} \u203a", label) : fmt::format("{} \u203a", label);
    // The measured text includes the arrows, so gaining focus can make a long name slightly
    // smaller.
    const float size = scheme_value_size(
        u, inner.width(), [&](float s) { return menu::measure_menu_text(painter, value, s, value_style).x; });
    const ui::Vec2 extent = menu::measure_menu_text(painter, value, size, value_style);
    (void)menu::paint_menu_text(painter, inner.max.x - extent.x, inner.center().y - extent.y / 2.0F, value,
                                size, value_style);
    // The value is aligned to the right, so its left edge, where the back arrow begins, has to be
    // derived from the measured width.
    if (response.focused) {
      const ui::Vec2 at{inner.max.x - extent.x, inner.center().y - extent.y / 2.0F};
      const float arrow = menu::measure_menu_text(painter, "\u2039 ", size, value_style).x;
      back_arrow = Rect{at, {at.x + arrow, at.y + extent.y}};
    }
  } else {
    // The row gets an empty caption because the weapons row draws its own above the value, leaving
    // the right side free for icons.
    const Rect inner = menu::paint_menu_row(frame.ui, u, rect, "", amount);
    const menu::MenuStyleWord caption_style = menu::menu_style(kCaption, menu::kMenuBodyStyle);
    const ui::Vec2 caption = menu::paint_menu_text(painter, inner.min.x, inner.center().y - 1.15F * u,
                                                   parts.caption, 0.95F * u, caption_style);
    const std::string value = response.focused ? fmt::format("\u2039 {} \u203a", label) : label;
    const ui::Vec2 shown = menu::paint_menu_text(painter, inner.min.x, inner.center().y + 0.2F * u, value,
                                                 0.75F * u, value_style);
    if (response.focused) {
      const ui::Vec2 at{inner.min.x, inner.center().y + 0.2F * u};
      const float arrow = menu::measure_menu_text(painter, "\u2039 ", 0.75F * u, value_style).x;
      // The click area is as wide as the arrow with its space and as high as the value text, using
      // the same size and position as the drawing above.
      back_arrow = Rect{at, {at.x + arrow, at.y + shown.y}};
    }
    const std::vector<std::string> weapons = desktop.enabled_weapons();
    // An icon is 1.5 units wide with a gap of 0.15. The last one needs no gap after it, so that
    // much is added back after the margin of 0.6 units next to the wider text.
    const float room = inner.width() - std::max(caption.x, shown.x) - 0.6F * u + 0.15F * u;
    // With a unit of 10, an inner width of 210 and text 80 wide, the room is 125.5 and 125.5 /
    // 16.5 gives 7 icons. The lower bound of 0 matters because converting a negative float to an
    // unsigned type is undefined.
    const auto fit = static_cast<std::size_t>(std::max(0.0F, std::floor(room / (1.65F * u))));
    const std::size_t count = std::min(fit, weapons.size());
    for (std::size_t i = 0; i < count; ++i) {
      // Icons are placed from the right edge: with three of them, the right sides lie 3.3, 1.65
      // and 0 units from it, keeping the list's order from left to right.
      const float right = inner.max.x - static_cast<float>(count - 1 - i) * 1.65F * u;
      const Rect icon{{right - 1.5F * u, inner.center().y - 0.75F * u},
                      {right, inner.center().y + 0.75F * u}};
      menu::fill_convex_polygon(painter, menu::rounded_rect_points(icon, 0.25F * u),
                                menu::SolidFill{kIconBackdrop});
      const Rect art{{icon.min.x + 0.1F * u, icon.min.y + 0.1F * u},
                     {icon.max.x - 0.1F * u, icon.max.y - 0.1F * u}};
      (void)menu::paint_menu_art(frame, fmt::format("weapon-{}", weapons[i]), art, 0.0F,
                                 Color32::rgba(255, 255, 255, 255));
    }
  }
  // A click on the value's "‹" steps back like Left; the row's own activation (its "›" included)
  // opens the scheme editor where one can be shown, and otherwise takes the next scheme, so that a
  // click on the row always changes something.
  const std::optional<ui::Vec2> clicked =
      response.activated && response.pointer_fraction
          ? std::optional(ui::Vec2{rect.min.x + response.pointer_fraction->x * rect.width(),
                                   rect.min.y + response.pointer_fraction->y * rect.height()})
          : std::nullopt;
  // At most one action is taken per call, and a step from the focus item takes precedence over a
  // click.
  if (response.step != 0) {
    step_scheme(frame, kind, response.step, lists, desktop);
  } else if (clicked && back_arrow && back_arrow->contains(*clicked)) {
    step_scheme(frame, kind, -1, lists, desktop);
  } else if (response.activated) {
    // Tested here as well as in `step_scheme`, because opening the scheme editor would not pass
    // through that check.
    if (desktop.data_operation_busy()) {
      refuse(frame, "Still loading", "Try again in a moment.");
    } else if (desktop.open_scheme_editor(kind)) {
      frame.cues.push_back(menu::kCueModalOpened);
    } else {
      step_scheme(frame, kind, 1, lists, desktop);
    }
  }
}

namespace {

// Answers the row's questions from the desktop's state. It keeps a reference to the desktop, which
// must outlive it.
class DesktopSchemePicker final : public SchemePickerDesktop {
 public:
  explicit DesktopSchemePicker(shell::DesktopState& desktop) : desktop_(desktop) {}

  [[nodiscard]] bool data_operation_busy() const override { return desktop_.data_job_running(); }
  [[nodiscard]] bool has_store() const override { return desktop_.asset_store() != nullptr; }
  // The inspection generation stands for the folder: when it changes, `step_scheme` discards its
  // lists and asks for new ones.
  [[nodiscard]] std::uint64_t folder_identity() const override { return desktop_.inspection_generation(); }
  // Fills the two lists only; the caller records which folder they belong to.
  void list_scheme_files(SchemePickerLists& lists) override {
    setup_selectors::SuppliedSchemeLists supplied;
    setup_selectors::list_scheme_files(supplied, desktop_.asset_store().get());
    lists.options = std::move(supplied.options);
    lists.weapons = std::move(supplied.weapons);
  }
  // Needs both the record and the draft's scheme, because a remembered file name applies only
  // while the setup still holds that scheme.
  [[nodiscard]] std::string current_label(std::uint8_t kind) const override {
    return setup_selectors::scheme_choice_label(record(kind), draft_scheme(kind));
  }
  [[nodiscard]] std::optional<std::string> current_file(std::uint8_t kind) const override {
    return setup_selectors::current_scheme_file(record(kind), draft_scheme(kind));
  }
  // Starts the inspection of a supplied file and tells the desktop what to expect from it. None
  // means that the job is running, not that the scheme is already in the setup.
  [[nodiscard]] std::optional<std::string> start_scheme_load(std::uint8_t kind,
                                                             const std::string& path) override {
    data_source::DataJobSlot& slot = desktop_.data_job_slot();
    const std::optional<std::string> refusal =
        kind == 1 ? setup_selectors::start_weapon_scheme_inspection(slot, desktop_.asset_store(), path)
                  : setup_selectors::start_option_scheme_inspection(slot, desktop_.asset_store(), path);
    // Returns before the desktop is told to wait for anything, so a refused start leaves no
    // awaited file and no loading line behind.
    if (refusal) return refusal;
    desktop_.await_setup_scheme_file(kind_of(kind), path);
    // Attached only after the start has succeeded, so that the fingerprint goes to this job and
    // describes the setup at the time of the request.
    data_source::attach_setup_fingerprint(slot, desktop_.setup_fingerprint());
    desktop_.show_status_line(
        fmt::format("Loading {}\u2026 Previous selection retained until validation succeeds.",
                    kind == 1 ? kWeaponParts.loading_name : kOptionParts.loading_name));
    desktop_.await_scheme_load(data_source::PageRef{data_source::kPageSetup, 0});
    return std::nullopt;
  }
  // The full-window play page has no scheme editor of its own to show over itself: the shell's
  // editor page of the setup would leave the page drawn as it was, or the shell's bare page without
  // the original setup artwork. Its rows take the next scheme instead; the Workshop edits schemes.
  [[nodiscard]] bool open_scheme_editor(std::uint8_t /*kind*/) override { return false; }
  [[nodiscard]] std::vector<std::string> enabled_weapons() const override {
    const shell::ShellState& shell = desktop_.shell();
    // Without a weapon file in the setup there are no icons, whatever bytes the buffer holds.
    if (shell.weapons_file_present == 0) return {};
    return enabled_menu_weapons(shell.weapons_file);
  }
  [[nodiscard]] std::vector<std::string> saved_scheme_names(std::uint8_t kind) const override {
    return setup_selectors::saved_scheme_names(desktop_.scheme_editor().user_scheme_entries, kind_of(kind));
  }
  [[nodiscard]] std::optional<std::string> select_saved_scheme(std::uint8_t kind,
                                                               const std::string& name) override {
    // The notices and file names of this selection go into the picker's own `origins_`, not into
    // those of the setup's restoration.
    return select_saved_setup_scheme(desktop_, origins_, kind_of(kind), name);
  }

 private:
  [[nodiscard]] const setup_selectors::SchemeChoiceRecord& record(std::uint8_t kind) const {
    return kind == 1 ? desktop_.setup_schemes().weapon_record : desktop_.setup_schemes().option_record;
  }
  [[nodiscard]] app::ChoiceRef draft_scheme(std::uint8_t kind) const {
    const app::SetupDraft draft = desktop_.shell().app->setup_draft();
    return kind == 1 ? draft.weapons : draft.options;
  }
  // Maps kinds the same way as `record` and `draft_scheme`; all three must agree, or a row would
  // show one kind and change the other.
  [[nodiscard]] static setup_selectors::SchemeKind kind_of(std::uint8_t kind) {
    return kind == 1 ? setup_selectors::SchemeKind::Weapons : setup_selectors::SchemeKind::Options;
  }

  shell::DesktopState& desktop_;
  SchemeOrigins origins_;
};

}  // namespace

// The caller owns the picker and must drop it before the desktop it refers to goes away.
std::unique_ptr<SchemePickerDesktop> desktop_scheme_picker(shell::DesktopState& desktop) {
  return std::make_unique<DesktopSchemePicker>(desktop);
}

}  // namespace zk::setup_modern
