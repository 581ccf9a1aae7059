// The scheme pages' Escape order, the supplied scheme file lists and the focus memory of the scheme
// controls.
#include "zk/scheme_navigation/scheme_navigation.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_editor_storage/scheme_storage_drafts.h"
#include "zk/ui/context.h"
#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"

namespace zk::scheme_navigation {

namespace ses = scheme_editor_storage;

bool close_scheme_modal_on_escape(ses::SchemeStorageDesk& desk) {
  const bool editor_page =
      desk.shell_page == ses::kSetupEditorPage || desk.shell_page == ses::kLibraryEditorPage;
  const bool scheme_sub_page = desk.sub_page == ses::kOptionsSubPage || desk.sub_page == ses::kWeaponsSubPage;
  if (!editor_page || !scheme_sub_page) return false;
  ses::SchemeEditorState& state = desk.state;
  // The reserved-name notice asks for an answer of its own; Escape is taken and changes nothing.
  if (state.reserved_name_notice != ses::kReservedNoticeHidden) return true;
  if (state.replace_confirmation) {
    state.replace_confirmation.reset();
    // Inside the tools page the save-as button is not drawn, so focus goes back there only without it.
    state.save_as_focus_return = !state.tools_open;
    return true;
  }
  if (state.delete_choice) {
    state.delete_choice.reset();
    state.delete_focus_return = true;
    return true;
  }
  if (state.save_as_open) {
    ses::withdraw_scheme_save(desk);
    state.save_as_open = false;
    state.save_as_focus_return = true;
    return true;
  }
  if (state.tools_open) {
    state.tools_open = false;
    state.tools_focus_return = true;
    return true;
  }
  return false;
}

namespace {

// Byte order of the lower-cased paths, a prefix first; the stable sort keeps the index order of
// paths that differ only in letter case.
void sort_by_lower_case(std::vector<std::string>& paths) {
  std::ranges::stable_sort(paths, base::case_insensitive_name_order);
}

}  // namespace

void list_scheme_files(SchemeFileLists& lists, const assets::AssetStore* store) {
  if (store == nullptr || lists.listed) return;
  lists.options.clear();
  lists.weapons.clear();
  for (const auto& [key, entry] : store->index) {
    if (entry.stamp.directory) continue;
    const std::string lower = base::ascii_lowered(entry.path);
    if (lower.size() < 8) continue;
    if (lower.starts_with("options/") && lower.ends_with(".opt")) lists.options.push_back(entry.path);
    if (lower.starts_with("weapons/") && lower.ends_with(".wep")) lists.weapons.push_back(entry.path);
  }
  sort_by_lower_case(lists.options);
  sort_by_lower_case(lists.weapons);
  lists.listed = true;
}

bool track_control_focus(const ui::Response& response, ses::SchemeFocusMemory& memory) {
  const ui::UiContext& context = response.context;
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  if (focused == response.id) memory.focused = response.id;
  bool applied = false;
  if (memory.request == response.id && response.interactive && !ui::focus_moved_in_frame(context)) {
    ui::request_focus_and_scroll(response);
    memory.request.reset();
    ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
    applied = true;
  }
  // A control the pointer works on stays where the user put it; one reached by keyboard is brought
  // fully into view, centred. The interaction rectangle is the part of the control inside its clip.
  if (!response.pressed && !applied && ui::focused_widget(context) == response.id) {
    const bool clipped = response.interact_rect.min.x != response.rect.min.x ||
                         response.interact_rect.min.y != response.rect.min.y ||
                         response.interact_rect.max.x != response.rect.max.x ||
                         response.interact_rect.max.y != response.rect.max.y;
    if (clipped) ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  }
  return applied;
}

}  // namespace zk::scheme_navigation
