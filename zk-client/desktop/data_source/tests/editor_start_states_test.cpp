// The editors' start states and the first canonical folder among candidates.
#include "zk/data_source/editor_start_states.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "zk/testkit/game_folder.h"

namespace zk::data_source {
namespace {

TEST(EditorStartStates, TheirTextsAndTheDefaultBankName) {
  // The texts are compared whole, so a change of wording in the start states has to be made here
  // too.
  const BankEditorStartState bank = initial_bank_editor_state();
  EXPECT_EQ(bank.draft_bank_name, "My voices");
  EXPECT_EQ(bank.status, "Save user banks to keep edits after restarting. Original sounds remain read-only.");
  EXPECT_EQ(initial_team_editor_state().status,
            "Save the library to keep teams after restarting. Cancel discards unsaved changes.");
}

TEST(FirstCanonicalFolder, TheFirstCandidateThatExists) {
  const testkit::GameFolder folder;
  const std::filesystem::path root = folder.root();
  std::filesystem::create_directories(root / "wav");
  // The missing folder is listed first, so the result shows that it was skipped and not simply
  // that the first entry was returned.
  const std::string missing = (root / "absent").string();
  // A second entry spelled with "." and ".." components comes back canonical.
  const std::string present = (root / "wav" / "." / ".." / "wav").string();
  // The expected path goes through `canonical` as well, because the root itself may lie behind a
  // symbolic link and would then differ from the spelling returned.
  EXPECT_EQ(first_canonical_folder({missing, present}), std::filesystem::canonical(root / "wav").string());
  EXPECT_EQ(first_canonical_folder({}), std::nullopt);
  // A list with no existing folder ends like an empty list, in no value and not in the last
  // candidate tried.
  EXPECT_EQ(first_canonical_folder({missing, (root / "also-absent").string()}), std::nullopt);
}

}  // namespace
}  // namespace zk::data_source
