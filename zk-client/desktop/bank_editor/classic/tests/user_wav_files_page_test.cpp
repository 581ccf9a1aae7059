// The user WAV files page through the UI test kit: the guidance before an inspection with Play and
// "Open selected WAV" disabled, the WAV files of an inspected folder in the listing's order, a row
// copied into the file name, the built-in preview captions, and the page's three answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_audio_output.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_frontend/user_wav_files_page.h"
#include "zk/data_source/data_job.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using ui::Role;

// The tests draw the WAV files page in a UI harness with a fake audio output, so no sound device
// is needed. The page reads the folder inspection from the editing state and writes the picked row
// back there as the file name. Its answers to the caller are returned for a single frame, so the
// fixture collects them and a test can look after several frames. The callback captures the
// fixture's address, so the fixture must not be copied or moved.
struct WavPage {
  std::shared_ptr<audio::testing::FakeAudioOutput> output =
      std::make_shared<audio::testing::FakeAudioOutput>();
  audio::AudioHost host{output};
  data_source::DataJobSlot slot;
  bank_editor_storage::BankEditingState state;
  UserWavFilesResponse last;
  std::string data_status;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) {
        UserWavFilesDesk desk{.state = state, .slot = slot, .audio = host, .data_status = data_status};
        const UserWavFilesResponse r = draw_user_wav_files_page(desk, ui.context());
        // Each answer is kept until the test looks at it.
        last.open_selected = last.open_selected || r.open_selected;
        last.cancelled = last.cancelled || r.cancelled;
        last.dismissed = last.dismissed || r.dismissed;
      },
      ui::Vec2{800.0F, 600.0F}};
  // A missing button fails the test here and also returns false. Without that failure, a check
  // that a button is disabled would pass when the button is not there at all.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, name);
    EXPECT_NE(node, nullptr) << name;
    return node != nullptr && !node->disabled;
  }
};

// Builds a real index of the folder, the same kind of listing that an inspection carries.
std::shared_ptr<const assets::AssetStore> listing_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return std::make_shared<const assets::AssetStore>(std::move(*store));
}

TEST(UserWavFilesPage, BeforeAnInspectionItGuidesAndCannotPlayOrOpen) {
  WavPage p;
  p.harness.frames(2);
  EXPECT_NE(p.harness.find_node(Role::Label, kInspectFolderFirst), nullptr);
  EXPECT_FALSE(p.enabled("Play candidate"));
  // Stop stays enabled even when there is nothing to play.
  EXPECT_TRUE(p.enabled("Stop candidate"));
  EXPECT_FALSE(p.enabled(kOpenSelectedWav));
  EXPECT_TRUE(p.enabled(kCancelSoundSelection));
  ASSERT_TRUE(p.harness.click_node(Role::Button, kCancelSoundSelection));
  (void)p.harness.frame();
  // The answers are separate flags: Cancel sets this one and must not count as opening a file.
  EXPECT_TRUE(p.last.cancelled);
  EXPECT_FALSE(p.last.open_selected);
}

TEST(UserWavFilesPage, AnInspectedFolderListsItsWavFilesAndARowBecomesTheFileName) {
  testkit::GameFolder folder;
  // The one-byte contents are not valid WAV data, so the listing goes by the file name, and the
  // extension matches in capitals too.
  folder.add_file("A.WAV", "a");
  folder.add_file("sub/b.wav", "b");
  folder.add_file("notes.txt", "n");
  const auto listing = listing_of(folder);
  EXPECT_EQ(user_wav_files(listing.get()), (std::vector<std::string>{"A.WAV", "sub/b.wav"}));
  // Without a listing the result is empty, so a caller can ask before any inspection was made.
  EXPECT_TRUE(user_wav_files(nullptr).empty());

  WavPage p;
  // Puts the finished inspection straight into the state, so the test needs no worker.
  p.state.wav_inspection = bank_editor_storage::WavFolderInspection{folder.root(), listing};
  p.harness.frames(2);
  // Both buttons follow the inspection: they are enabled here before any row has been clicked.
  EXPECT_TRUE(p.enabled("Play candidate"));
  EXPECT_TRUE(p.enabled(kOpenSelectedWav));
  ASSERT_NE(p.harness.find_node(Role::ListBoxOption, "sub/b.wav"), nullptr);
  EXPECT_EQ(p.harness.find_node(Role::ListBoxOption, "notes.txt"), nullptr);
  ASSERT_TRUE(p.harness.click_node(Role::ListBoxOption, "sub/b.wav"));
  p.harness.frames(1);
  // The whole path below the folder is kept, since "b.wav" alone would not find a file in "sub".
  EXPECT_EQ(p.state.wav_candidate, "sub/b.wav");
  // Clicking a row only fills in the name; opening takes the button.
  EXPECT_FALSE(p.last.open_selected);
  ASSERT_TRUE(p.harness.click_node(Role::Button, kOpenSelectedWav));
  (void)p.harness.frame();
  EXPECT_TRUE(p.last.open_selected);
  EXPECT_FALSE(p.last.dismissed);
  // An empty listing says so.
  testkit::GameFolder empty;
  empty.add_file("readme.txt", "x");
  // Replaces the first inspection, so the page has to follow the state and not keep its old rows.
  p.state.wav_inspection = bank_editor_storage::WavFolderInspection{empty.root(), listing_of(empty)};
  p.harness.frames(2);
  EXPECT_NE(p.harness.find_node(Role::Label, kNoWavFilesFound), nullptr);
  // Escape dismisses.
  p.harness.key(ui::Key::Escape);
  (void)p.harness.frame();
  // This flag was still false above and stays set once raised, so the Escape key is what raised
  // it.
  EXPECT_TRUE(p.last.dismissed);
}

}  // namespace
}  // namespace zk::bank_frontend
