// Applying an adopted terrain: every staleness condition drops the result silently; on the terrain
// editor a success makes the prepared terrain current and returns the focus there; on Setup with
// its apply request the fields and the appearance are refreshed and the focus goes back to the
// terrain control; a failed adoption on Setup shows its text twice and keeps the current terrain.
#include "zk/data_source/adopted_terrain.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "zk/assets/asset_store.h"

namespace zk::data_source {
namespace {

// Stands in for the terrain editor's adoption operation.
class RecordingEditor final : public TerrainEditorAdoption {
 public:
  // An empty refusal lets the adoption succeed; a test that sets a text makes the next adoption
  // fail with it.
  std::optional<std::string> refusal;
  std::optional<std::string> upload_refusal;
  // The counters are not touched by SetUp, so they add up across all calls within one test.
  int adoptions = 0;
  int refreshes = 0;
  int uploads = 0;
  std::expected<void, std::string> adopt(TerrainEditorAdoptionState&, TerrainAdopted&) override {
    ++adoptions;
    // The call is counted before the refusal, so a failed adoption still shows in the counter.
    if (refusal) return std::unexpected(*refusal);
    return {};
  }
  void refresh_fields(TerrainEditorAdoptionState&) override { ++refreshes; }
  std::optional<std::string> upload_appearance(const ui::UiContext*, BoxedRecord) override {
    ++uploads;
    // The upload's refusal is handed back as a plain text, separate from the adoption's own
    // outcome.
    return upload_refusal;
  }
};

class AdoptedTerrainTest : public ::testing::Test {
 public:
  // Puts the record and the editor into a state in which the result below is current. The
  // staleness test calls it again before each case, so every field that a case changes must be set
  // here.
  void SetUp() override {
    data_source::test_support::open_folder_fields(state_).asset_store = store_;
    data_source::test_support::open_folder_fields(state_).data_folder = "/games/t2";
    // The pending folder ends in a slash and the open folder does not, yet the pair has to count
    // as the same folder: the successful tests depend on it. The request number 21 is the one that
    // result() carries.
    editor_.pending = {.kind = PendingTerrainRequest::Kind::Adoption,
                       .store = store_,
                       .document = 4,
                       .folder = "/games/t2/",
                       .request = request_,
                       .value = 9,
                       .request_id = 21};
    editor_.preparation_state = 1;
    editor_.prepared_from = store_;
    // Current and shown document both equal the pending document 4; moving one of them away is
    // enough to make the result stale.
    editor_.current_document = 4;
    editor_.shown_document = 4;
    editor_.editor_request = request_;
    editor_.pending_text = "Preparing…";
    editor_.prepared_terrain = prepared_;
    editor_.prepared_appearance = std::make_shared<const int>(2);
  }
  // The terrain itself is null because the recording editor ignores it; store and request number
  // are what tie the result to the pending request.
  TerrainAdopted result() const { return {.terrain = nullptr, .store = store_, .request_id = 21}; }
  void apply(PageRef page) { apply_adopted_terrain(state_, editor_, page, nullptr, result(), recording_); }

  // The one store is shared by the open folder, the pending request, the preparation and the
  // result, so a case can break the match by putting another store in a single place.
  std::shared_ptr<const assets::AssetStore> store_ = std::make_shared<const assets::AssetStore>();
  terrain::TerrainRequest request_{
      .theme = "Data/Level/Fixture", .water = "Data/Water/Blue", .shape_seed = 6};
  // An integer in a box is enough, since the tests compare the pointer and not the content.
  BoxedRecord prepared_ = std::make_shared<const int>(1);
  DataSourceState state_;
  TerrainEditorAdoptionState editor_;
  RecordingEditor recording_;
};

// The pending request and the preparation are used up, and the prepared record moves over to the
// current one.
TEST_F(AdoptedTerrainTest, OnTheTerrainEditorTheTerrainBecomesCurrent) {
  apply({kPageEditor, kSubPageTerrainEditor});
  EXPECT_EQ(recording_.adoptions, 1);
  EXPECT_EQ(editor_.pending.kind, PendingTerrainRequest::Kind::None);
  EXPECT_EQ(editor_.preparation_state, 0);
  EXPECT_FALSE(editor_.pending_text.has_value());
  EXPECT_EQ(editor_.current_terrain, prepared_);
  // The prepared pointer is emptied once it has become current, so the same terrain is not held in
  // both places.
  EXPECT_EQ(editor_.prepared_terrain, nullptr);
  EXPECT_EQ(editor_.current_request, request_);
  // The folder is recorded in the spelling of the open folder, without the slash that the pending
  // request carries.
  EXPECT_EQ(editor_.current_folder, std::optional<std::string>("/games/t2"));
  EXPECT_EQ(editor_.selection_value, 9U);
  EXPECT_EQ(editor_.focus_return, 3);
  // The field refresh belongs to the Setup path, so it must not happen here.
  EXPECT_EQ(recording_.refreshes, 0);
}

TEST_F(AdoptedTerrainTest, StaleResultsAreDroppedSilently) {
  // Each entry breaks one condition of an otherwise matching state. The replacement stores are
  // default-built like the original, so what sets them apart is their identity.
  const std::vector<std::function<void(AdoptedTerrainTest&)>> staleness{
      [](AdoptedTerrainTest& t) { t.editor_.pending.kind = PendingTerrainRequest::Kind::Other; },
      [](AdoptedTerrainTest& t) { t.editor_.preparation_state = 0; },
      [](AdoptedTerrainTest& t) { t.editor_.prepared_from = std::make_shared<const assets::AssetStore>(); },
      [](AdoptedTerrainTest& t) { t.editor_.shown_document = 5; },
      [](AdoptedTerrainTest& t) { t.editor_.editor_request->shape_seed = 7; },
      // Another game-data folder was opened after the adoption started.
      [](AdoptedTerrainTest& t) {
        data_source::test_support::open_folder_fields(t.state_).data_folder = "/games/other";
        data_source::test_support::open_folder_fields(t.state_).asset_store =
            std::make_shared<const assets::AssetStore>();
      },
      [](AdoptedTerrainTest& t) { t.editor_.pending.request_id = 22; },
  };
  for (std::size_t i = 0; i < staleness.size(); ++i) {
    // The fixture is rebuilt for each case so that the change made by the previous one does not
    // hide the condition under test.
    SetUp();
    staleness[i](*this);
    apply({kPageEditor, kSubPageTerrainEditor});
    // The counter runs on through the loop, so zero also holds for the cases before this one.
    EXPECT_EQ(recording_.adoptions, 0) << i;
    // A dropped result leaves the prepared terrain and the pending text as they were, which tells
    // dropping from failing.
    EXPECT_EQ(editor_.prepared_terrain, prepared_) << i;
    EXPECT_EQ(editor_.pending_text, std::optional<std::string>("Preparing…")) << i;
  }
  // Another sub-page of the editor, and Setup without its apply request.
  SetUp();
  apply({kPageEditor, 1});
  // The state is still fresh after the first call, because a dropped result changes nothing; the
  // second call therefore needs no new SetUp.
  apply({kPageSetup, 0});
  EXPECT_EQ(recording_.adoptions, 0);
}

TEST_F(AdoptedTerrainTest, OnSetupTheFieldsAndTheAppearanceAreRefreshed) {
  editor_.setup_apply_terrain = true;
  // The adoption itself succeeds here; only the display's upload is refused, and its text must
  // reach the status without stopping the rest of the step.
  recording_.upload_refusal = "The display cannot show this terrain.";
  apply({kPageSetup, 0});
  EXPECT_EQ(recording_.refreshes, 1);
  EXPECT_EQ(recording_.uploads, 1);
  EXPECT_EQ(editor_.status, "The display cannot show this terrain.");
  EXPECT_EQ(editor_.setup_terrain_focus_return, 1);
  // The terrain editor's focus value stays at zero, where the success on the editor's own page
  // sets 3; the two pages return the focus through separate fields.
  EXPECT_EQ(editor_.focus_return, 0);
  // The request is consumed, so a later result on Setup does not count as asked for.
  EXPECT_FALSE(editor_.setup_apply_terrain);
}

TEST_F(AdoptedTerrainTest, AFailedAdoptionOnSetupShowsItsTextTwice) {
  editor_.setup_apply_terrain = true;
  const BoxedRecord current = std::make_shared<const int>(0);
  // The current terrain gets a record of its own, so that the check below can tell a kept terrain
  // from the prepared one.
  editor_.current_terrain = current;
  recording_.refusal = "Terrain resource selection changed during preparation. Previous selection retained.";
  apply({kPageSetup, 0});
  // The same text goes to the record's status line and to the editor's status.
  EXPECT_EQ(state_.status_line(), *recording_.refusal);
  EXPECT_EQ(editor_.status, *recording_.refusal);
  EXPECT_EQ(editor_.current_terrain, current);
  // The failure drops the prepared terrain and its appearance, in contrast to a stale result,
  // which leaves them.
  EXPECT_EQ(editor_.prepared_terrain, nullptr);
  EXPECT_EQ(editor_.prepared_appearance, nullptr);
  EXPECT_FALSE(editor_.setup_apply_terrain);
}

}  // namespace
}  // namespace zk::data_source
