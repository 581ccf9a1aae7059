// The desktop that the modern scheme page's tests draw over: the scheme editor's storage desk with a
// temporary user folder, the real data job slot, an optional game-data folder and the supplied
// scheme lists, and the waits for a running data job's own answer.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/scheme_editor_modern/scheme_page_desk.h"
#include "zk/ui/widget_id.h"

namespace zk::testkit {
class GameFolder;
}
namespace zk::ui_testkit {
class UiHarness;
}

namespace zk::scheme_editor_modern::test {

namespace fs = std::filesystem;

struct TemporaryUserFolder {
  fs::path root;
  TemporaryUserFolder();
  ~TemporaryUserFolder();
  TemporaryUserFolder(const TemporaryUserFolder&) = delete;
  TemporaryUserFolder& operator=(const TemporaryUserFolder&) = delete;
};

struct PageRig {
  TemporaryUserFolder user;
  data_source::DataJobSlot slot;
  std::string status;
  scheme_editor_storage::SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  scheme_navigation::SchemeFileLists supplied;
  scheme_editor_storage::SchemeStorageDesk storage{slot,
                                                   status,
                                                   state,
                                                   documents,
                                                   leave_after_save,
                                                   option_back_choice,
                                                   weapon_back_choice,
                                                   user.root.string()};
  SchemePageDesk desk{storage};

  explicit PageRig(std::uint8_t sub_page = scheme_editor_storage::kOptionsSubPage);
  PageRig(const PageRig&) = delete;
  PageRig& operator=(const PageRig&) = delete;

  // Opens the folder as the game data (a fresh index; the supplied lists are emptied).
  void open_game_data(const testkit::GameFolder& folder);
  // Waits, bounded in wall-clock time, for the running job's answer and hands it to the storage
  // item's handlers as the result pump would.
  void finish_job();
};

// The last frame's node whose label is `label` (any role), or the first whose label starts with it.
[[nodiscard]] std::optional<ui::WidgetId> node_labelled(const ui_testkit::UiHarness& harness,
                                                        std::string_view label, bool prefix = false);
// The number of the last frame's nodes whose label starts with `prefix`.
[[nodiscard]] std::size_t nodes_labelled(const ui_testkit::UiHarness& harness, std::string_view prefix);
// Types `text` into the entry as a user does: focus, select all, delete, type, Enter; a frame each.
void type_into(ui_testkit::UiHarness& harness, ui::WidgetId entry, std::string text);
// The value the entry shows (its node's value).
[[nodiscard]] std::string shown_value(const ui_testkit::UiHarness& harness, ui::WidgetId entry);

}  // namespace zk::scheme_editor_modern::test
