// The scheme page tests' desktop.
#include "scheme_page_rig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>
#include <variant>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_editor_modern::test {

// Gives the page tests a private user folder, a desk wired to it, and helpers that wait for jobs
// and type into controls. The folder's name joins the process id and a clock reading, so
// concurrent test processes do not share one. Job answers reach the editor state when finish_job
// polls the slot, and a page shows them after another frame. The node helpers read the harness's
// last drawn tree and see nothing newer.
TemporaryUserFolder::TemporaryUserFolder() {
  root = fs::temp_directory_path() /
         ("zk-scheme-page-" + std::to_string(::getpid()) + "-" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(root);
}

TemporaryUserFolder::~TemporaryUserFolder() {
  // The error_code overload reports a failed removal instead of throwing, which would end the
  // program from a destructor.
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

PageRig::PageRig(std::uint8_t sub_page) {
  storage.shell_page = scheme_editor_storage::kLibraryEditorPage;
  storage.sub_page = sub_page;
  desk.supplied = [this](const assets::AssetStore* store) -> const scheme_navigation::SchemeFileLists& {
    scheme_navigation::list_scheme_files(supplied, store);
    return supplied;
  };
}

void PageRig::open_game_data(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().message();
  desk.game_data = std::make_shared<const assets::AssetStore>(*std::move(store));
  // Clears the listed flag too; otherwise list_scheme_files would return early and keep the
  // previous folder's files.
  supplied = {};
}

void PageRig::finish_job() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A job that a handler starts in the same slot is waited for as well, within the same 20
  // seconds.
  while (!slot.empty() && std::chrono::steady_clock::now() < deadline) {
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    if (auto* message = std::get_if<data_source::DataJobMessage>(&poll)) {
      // The storage handler gets each message first; an option file read or a failure that it does
      // not take is dealt with here.
      if (!scheme_editor_storage::apply_scheme_storage_result(storage, *message)) {
        if (auto* read = std::get_if<data_source::OptionsFileRead>(message))
          (void)scheme_editor_storage::apply_loaded_option_file(storage, read->bytes);
        if (auto* failed = std::get_if<data_source::Failed>(message)) status = failed->text;
      }
    }
    if (!slot.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(slot.empty()) << "the data job never answered";
}

std::optional<ui::WidgetId> node_labelled(const ui_testkit::UiHarness& harness, std::string_view label,
                                          bool prefix) {
  for (const auto& [id, node] : harness.tree().nodes) {
    if (!node.label) continue;
    // A prefix for a numbered label should include the space after the number: "OPT word 1 " does
    // not match a label that begins with "OPT word 10".
    if (*node.label == label || (prefix && node.label->starts_with(label))) return id;
  }
  return std::nullopt;
}

std::size_t nodes_labelled(const ui_testkit::UiHarness& harness, std::string_view prefix) {
  std::size_t count = 0;
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.label && node.label->starts_with(prefix)) ++count;
  }
  return count;
}

void type_into(ui_testkit::UiHarness& harness, ui::WidgetId entry, std::string text) {
  harness.push(ui::InputEvent::accessibility_action(entry, ui::kActionFocus));
  // The focus request is processed in this frame, so that the keys that follow reach the entry.
  harness.frame();
  harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
  harness.key(ui::Key::Backspace);
  harness.frame();
  harness.push(ui::InputEvent::text_event(std::move(text)));
  harness.frame();
  harness.key(ui::Key::Enter);
  harness.frame();
}

std::string shown_value(const ui_testkit::UiHarness& harness, ui::WidgetId entry) {
  const ui::AccessNode* node = harness.node(entry);
  // The marker covers a missing node and a node without a value, and keeps both apart from an
  // entry that shows empty text.
  return node != nullptr && node->value ? *node->value : std::string("<none>");
}

}  // namespace zk::scheme_editor_modern::test
