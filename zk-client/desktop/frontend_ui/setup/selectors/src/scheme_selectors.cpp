// The scheme selectors and the section frames of the setup page.
#include "zk/setup_selectors/scheme_selectors.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "zk/assets/asset_store.h"

#include "zk/base/crash.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/setup_selectors/scheme_loads.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::setup_selectors {
namespace {

namespace rects = setup_control_rects;

constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
// A template gives a frame's or caption's rectangle from the top of its text; the frame line runs
// through the middle of the caption, this far below.
constexpr float kCaptionDrop = 6.0F;
// The closed drop-down's height; a template's rectangle is as tall as the open list.
constexpr float kClosedDropDownHeight = 23.0F;

// What differs between the weapon selector and the option selector. default_caption is more than a
// fallback text: it also serves as the popup's widget key, as the id of the child region and as
// part of the hint and the loading notice. The two kinds therefore need different values, and a
// new wording changes all of those.
struct KindParts {
  std::uint32_t dropdown_id;
  std::uint32_t caption_id;
  std::uint16_t caption_string;
  std::string_view default_caption;
};

constexpr KindParts kWeaponParts{rects::kWeaponSchemeDropDown, rects::kWeaponSchemeCaption, 139,
                                 "Weapon scheme"};
constexpr KindParts kOptionParts{rects::kOptionSchemeDropDown, rects::kOptionSchemeCaption, 101,
                                 "Option scheme"};

struct SectionFrame {
  std::uint32_t control_id;
  std::uint16_t caption_string;
  std::string_view default_caption;
};

constexpr std::array<SectionFrame, 2> kSectionFrames = {{
    {rects::kPlayerRosterFrame, 39, "Player roster"},
    {rects::kSelectedTerrainFrame, 162, "Selected terrain"},
}};

// The text of a string id by the language rule, else the built-in caption.
std::string caption_text(const SetupTextLookup& lookup, std::uint16_t id, std::string_view fallback) {
  // The lookup may be an empty function, may not know the id, or may return an empty text. In all
  // three cases the built-in caption is used, so a frame does not lose its words.
  if (lookup) {
    if (auto text = lookup(id); text && !text->empty()) return std::move(*text);
  }
  return std::string(fallback);
}

// Only the top edge moves, so the bottom stays in place and the rectangle loses the same height:
// one from 100 to 150 becomes one from 106 to 150.
ui::Rect lowered_top(ui::Rect rect) {
  rect.min.y += kCaptionDrop;
  return rect;
}

// With a template the bottom edge is replaced, not reduced: a top at 167 gives a bottom at 190
// however tall the open list is. Without a template the rectangle is used as it comes.
ui::Rect dropdown_rect(const rects::SetupPageLayout& layout, std::uint32_t dropdown_id) {
  ui::Rect rect = rects::setup_control_rect(layout, dropdown_id);
  if (layout.template_present) rect.max.y = rect.min.y + kClosedDropDownHeight;
  return rect;
}

}  // namespace

std::vector<std::string> saved_scheme_names(const scheme_library::SchemeLibrary& library, SchemeKind kind) {
  std::vector<std::string> names;
  // The loop has no step of its own. The call must move the cursor past the record it returns, and
  // an empty result, as for an empty library, ends the loop.
  for (auto at = library.cbegin();;) {
    std::optional<scheme_library::SchemeRecord> record =
        scheme_library::next_record_of_kind(at, library.cend(), kind);
    if (!record) break;
    names.push_back(std::move(record->name));
  }
  return names;
}

// Looks the name up again at the moment of the choice, since the popup holds only copies of names.
// The outcome goes to the terrain status; when that pointer is null the selection still takes
// place, without a message.
void select_saved_scheme(SchemeSelectorDesktop& desktop, SchemeKind kind, std::string_view name) {
  if (desktop.saved == nullptr || !desktop.select_saved) return;
  // Kind and name must both match: an option scheme called My_rules is not found when a weapon
  // scheme of that name is asked for. Of duplicates the first in library order wins.
  const auto found = std::ranges::find_if(*desktop.saved, [&](const scheme_library::SchemeRecord& record) {
    return record.kind() == kind && record.name == name;
  });
  // The library changed under the popup: the name it showed is gone, and nothing is chosen.
  if (found == desktop.saved->end()) {
    if (desktop.terrain_status != nullptr) *desktop.terrain_status = std::string(kSavedSchemeGone);
    return;
  }
  // The name is read from the library again for the message below, so select_saved must leave the
  // library's records where they are.
  const std::optional<std::string> refusal = desktop.select_saved(kind, *found);
  if (desktop.terrain_status == nullptr) return;
  if (refusal) {
    *desktop.terrain_status = *refusal;
  } else {
    *desktop.terrain_status = kind == SchemeKind::Weapons
                                  ? fmt::format("Saved weapon scheme {} selected.", found->name)
                                  : fmt::format("Saved option scheme {} selected.", found->name);
  }
}

void setup_section_frames(const SchemeSelectorDesktop& desktop, ui::Ui& ui,
                          const rects::SetupPageLayout& layout) {
  const ui::FontId font = frontend_controls::classic_caption_font();
  for (const SectionFrame& frame : kSectionFrames) {
    const ui::Rect rect = layout.template_present
                              ? lowered_top(rects::setup_control_rect(layout, frame.control_id))
                              : rects::setup_control_rect(layout, frame.control_id);
    frontend_controls::original_group_frame(
        ui, rect, caption_text(desktop.frontend_text, frame.caption_string, frame.default_caption), font);
  }
}

// Draws one closed control with its list and reports by writing through the popup's pointers; it
// selects and loads nothing itself. A pointer that is null simply loses that report, and a target
// is written only when its row is clicked.
void scheme_choice_popup(ui::Ui& ui, const SchemeChoicePopup& popup) {
  const ui::Rect rect = dropdown_rect(*popup.layout, popup.dropdown_id);
  const ui::WidgetId key = ui::widget_id_from_key(popup.widget_key);
  ui::ChoicePopup choice{key, ui::widget_text_from_string(popup.current_label), rect.width()};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(choice), [&](ui::Ui& list) {
    const bool no_supplied = popup.supplied == nullptr || popup.supplied->empty();
    // The explaining label replaces the rows only when both lists are empty. A single saved scheme
    // is enough to suppress it, even with no game data open.
    if (no_supplied && popup.saved.empty()) {
      (void)ui::ui_label(list, std::string(popup.store_present ? kNoSuppliedSchemes : kChooseOriginalData));
      return;
    }
    if (!no_supplied) {
      for (const std::string& path : *popup.supplied) {
        // Supplied rows compare current_file with a whole path, and the saved rows below compare
        // the same field with a bare name, so it can mark a row in either list. When it is empty
        // no row is checked.
        const bool checked = popup.current_file && *popup.current_file == path;
        if (ui::popup_row(list, checked, scheme_file_label(path)).clicked && popup.picked != nullptr) {
          *popup.picked = path;
        }
      }
    }
    for (const std::string& name : popup.saved) {
      const bool checked = popup.current_file && *popup.current_file == name;
      if (ui::popup_row(list, checked, name).clicked && popup.picked_saved != nullptr) {
        *popup.picked_saved = name;
      }
    }
  });
  const ui::Response& anchor = response.anchor;
  ui::update_widget_node(ui.context(), anchor.id, [&](ui::AccessNode& node) {
    node.role = ui::Role::ComboBox;
    node.label = popup.caption;
    node.value = popup.current_label;
    node.disabled = !anchor.interactive;
  });
  frontend_controls::paint_focus_cue(ui, anchor, kCueBlack, true);
  if (popup.page_hint != nullptr && (anchor.hovered || ui::response_has_focus(anchor))) {
    *popup.page_hint = fmt::format("Choose the {}. Failed imports preserve the previously selected scheme.",
                                   popup.widget_key);
  }
}

// One frame of one selector: draw the caption and the popup, then act on the pick, if there is
// one. A saved scheme is selected at once. A supplied file only starts a background read, and the
// draft and the record are left as they are here.
void setup_scheme_selector(SchemeSelectorDesktop& desktop, ui::Ui& ui, const rects::SetupPageLayout& layout,
                           SchemeKind kind, std::string* page_hint) {
  ZK_CHECK(desktop.schemes != nullptr && desktop.data != nullptr,
           "a scheme selector draws over the desktop's fields");
  const bool weapons = kind == SchemeKind::Weapons;
  const KindParts& parts = weapons ? kWeaponParts : kOptionParts;
  const SetupSchemeFields& schemes = *desktop.schemes;
  const SchemeChoiceRecord& record = weapons ? schemes.weapon_record : schemes.option_record;
  // Without a draft the choice is empty, which the label shows as "Choose a scheme" whatever the
  // record holds.
  const app::ChoiceRef draft_scheme = desktop.draft == nullptr
                                          ? app::ChoiceRef{}
                                          : (weapons ? desktop.draft->weapons : desktop.draft->options);
  const data_source::DataSourceState& data = *desktop.data;

  const std::string caption =
      caption_text(desktop.frontend_text, parts.caption_string, parts.default_caption);
  const ui::Rect caption_rect = layout.template_present
                                    ? lowered_top(rects::setup_control_rect(layout, parts.caption_id))
                                    : rects::setup_control_rect(layout, parts.caption_id);
  frontend_controls::original_group_frame(ui, caption_rect, caption,
                                          frontend_controls::classic_caption_font());

  const ui::Rect rect = dropdown_rect(layout, parts.dropdown_id);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(parts.default_caption);
  builder.max_rect = rect;
  // Both selectors look at the same job slot, so a running load of either kind, or another job in
  // that slot, disables both until the slot is empty again.
  builder.disabled = !data.slot.empty();
  ui::Ui child = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(child);

  std::optional<std::string> picked;
  std::optional<std::string> picked_saved;
  const std::vector<std::string>& supplied = weapons ? schemes.supplied.weapons : schemes.supplied.options;
  SchemeChoicePopup popup;
  popup.layout = &layout;
  popup.dropdown_id = parts.dropdown_id;
  popup.widget_key = parts.default_caption;
  popup.current_label = scheme_choice_label(record, draft_scheme);
  popup.supplied = &supplied;
  popup.current_file = current_scheme_file(record, draft_scheme);
  popup.picked = &picked;
  if (desktop.saved != nullptr) popup.saved = saved_scheme_names(*desktop.saved, kind);
  popup.picked_saved = &picked_saved;
  popup.store_present = data.asset_store() != nullptr;
  popup.caption = caption;
  popup.page_hint = page_hint;
  scheme_choice_popup(child, popup);

  // A saved scheme needs no game data and no background load: its bytes are the library's.
  if (picked_saved) {
    select_saved_scheme(desktop, kind, *picked_saved);
    return;
  }
  // A pick without an open data folder has nothing to load from and is dropped.
  if (!picked || data.asset_store() == nullptr) return;
  // Without the fingerprint a setup change could not cancel the load it no longer fits.
  ZK_CHECK(desktop.setup_fingerprint != nullptr, "a scheme load records the setup fingerprint");
  ZK_CHECK(
      desktop.slot != nullptr && desktop.await_scheme_load != nullptr && desktop.await_scheme_file != nullptr,
      "a scheme load starts in the desktop's job slot");
  data_source::DataJobSlot& slot = *desktop.slot;
  // Starting comes first. A refused start returns before the pending path, the fingerprint or the
  // awaited load is recorded, so the earlier choice stands and nothing waits for a result that
  // will not come.
  const std::optional<std::string> refusal =
      weapons ? start_weapon_scheme_inspection(slot, data.asset_store(), *picked)
              : start_option_scheme_inspection(slot, data.asset_store(), *picked);
  if (refusal) {
    if (desktop.terrain_status != nullptr) *desktop.terrain_status = *refusal;
    return;
  }
  desktop.await_scheme_file(kind, *std::move(picked));
  data_source::attach_setup_fingerprint(slot, desktop.setup_fingerprint());
  if (desktop.terrain_status != nullptr) {
    *desktop.terrain_status = fmt::format(
        "Loading {}… Previous selection retained until validation succeeds.", parts.default_caption);
  }
  desktop.await_scheme_load(data_source::PageRef{data_source::kPageSetup, 0});
}

}  // namespace zk::setup_selectors
