// The terrain pages' preparations from the editor document: the refusals before anything starts,
// the request identity taken and given back on a refusal, the job on the slot with the setup's
// fingerprint and the page's sentence, the five starting terrains' checks and the library reload.
#include "zk/terrain_page_operations/terrain_page_operations.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain_page_operations {
namespace {

using data_source::DataJobSlot;
using terrain_document::TerrainDocument;

// A request that passes validation as it stands; tests spoil one field at a time to get a refusal.
// The default cavern of 0 agrees with the even shape seed 1234.
terrain::TerrainRequest request_of(std::uint8_t cavern = 0) {
  terrain::TerrainRequest request;
  request.theme = "Fixture";
  request.water = "blue";
  request.shape_seed = 1234;
  request.decoration_seed = 99;
  request.roughness_short = 40;
  request.roughness_long = 60;
  request.object_amount = 50;
  request.cavern = cavern;
  return request;
}

// Waits for the slot's job and folds the other poll outcomes into a Failed message, so callers
// handle one type. The texts "discarded" and "no answer" tell those outcomes apart. Taking the
// answer also frees the slot for the next preparation.
data_source::DataJobMessage finish(DataJobSlot& slot) {
  data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the terrain operation's answer");
  if (auto* message = std::get_if<data_source::DataJobMessage>(&poll)) return std::move(*message);
  if (std::holds_alternative<data_source::PollDiscarded>(poll)) return data_source::Failed{"discarded"};
  return data_source::Failed{"no answer"};
}

// Gives each test its own game folder and a store opened on it. The folder is declared before the
// store, so it is destroyed after it. The fingerprint is filled with 7 so that it differs from the
// zeroed default and a match shows it was really carried over.
class TerrainPageOperations : public ::testing::Test {
 protected:
  TerrainPageOperations() {
    testkit::fixture_theme().write_theme_folder(folder_);
    store_ = data_source::test_support::store_of(folder_);
    fingerprint_.fill(7);
  }
  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_;
  std::array<std::uint8_t, 32> fingerprint_{};
};

TEST_F(TerrainPageOperations, PreparationStartsOnTheSlotWithItsSentence) {
  TerrainDocument document;
  DataJobSlot slot;
  // The place holds the slot by reference, so the calls below all act on this one slot, which must
  // outlive the place.
  const PreparationPlace place{slot, store_, fingerprint_};
  const auto started = prepare_document_terrain(
      document, place, {request_of(1), nullptr, PreparedTerrainKind::OriginalStart, 2});
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(*started, "Preparing original terrain 2… Previous Setup retained until Apply.");
  EXPECT_FALSE(slot.empty());
  ASSERT_TRUE(slot.fingerprint.has_value());
  EXPECT_EQ(*slot.fingerprint, fingerprint_);
  ASSERT_TRUE(document.outstanding_request.has_value());
  // The counter starts at 0 and the first ticket is 1. The ticket also records the document's
  // revision at the time of the request.
  EXPECT_EQ(document.outstanding_request->identity, 1U);
  EXPECT_EQ(document.outstanding_request->revision, document.revision);

  // While that job runs, nothing else starts and nothing changes.
  const auto busy =
      prepare_document_terrain(document, place, {request_of(), nullptr, PreparedTerrainKind::Mission, 4});
  // The slot is checked before an identity is taken, so the counter is still 1 after the refusal.
  EXPECT_EQ(busy.error(), kJobRunningText);
  EXPECT_EQ(document.request_counter, 1U);

  // The job answers once, and the slot is free again.
  const data_source::DataJobMessage answer = finish(slot);
  // This asks just that the job answered at all: a finished terrain, a failure with another text
  // or a discarded job would each pass.
  EXPECT_FALSE(std::holds_alternative<data_source::Failed>(answer) &&
               std::get<data_source::Failed>(answer).text == "no answer");

  const auto mission =
      prepare_document_terrain(document, place, {request_of(), nullptr, PreparedTerrainKind::Mission, 4});
  ASSERT_TRUE(mission) << mission.error();
  EXPECT_EQ(*mission, "Preparing mission 4's terrain… Previous Setup retained until Apply.");
  // The identity is 2 and not 3, because the refused attempt in between spent none.
  EXPECT_EQ(document.outstanding_request->identity, 2U);
  // Waits for the second job, so that it does not run on while the slot and the game folder are
  // being destroyed.
  static_cast<void>(finish(slot));
}

TEST_F(TerrainPageOperations, RefusalsLeaveTheSlotEmpty) {
  TerrainDocument document;
  DataJobSlot slot;
  // The missing store is noticed before an identity is taken, hence the counter of 0.
  const auto no_data =
      prepare_document_terrain(document, PreparationPlace{slot, nullptr, fingerprint_},
                               {request_of(), nullptr, PreparedTerrainKind::OriginalStart, 1});
  EXPECT_EQ(no_data.error(), kNoGameDataText);
  EXPECT_EQ(document.request_counter, 0U);

  // A request that does not check spends its identity (identities never repeat) and leaves no
  // outstanding request behind.
  terrain::TerrainRequest bad = request_of();
  // A roughness of 101 fails the check, which runs after the ticket is issued: the counter goes
  // from 0 to 1 while the ticket and its code are cleared.
  bad.roughness_short = 101;
  const auto refused = prepare_document_terrain(document, PreparationPlace{slot, store_, fingerprint_},
                                                {bad, nullptr, PreparedTerrainKind::Mission, 1});
  ASSERT_FALSE(refused);
  // The expected sentence comes from the validator itself, so rewording it does not break this
  // test. Both sides check the same request, since a mission's top border is not rewritten.
  EXPECT_EQ(refused.error(), terrain::validate_terrain_request(bad).error().message());
  EXPECT_EQ(document.request_counter, 1U);
  EXPECT_FALSE(document.outstanding_request.has_value());
  EXPECT_FALSE(document.code_for_request.has_value());
  EXPECT_TRUE(slot.empty());
  EXPECT_FALSE(slot.fingerprint.has_value());

  // Spent identities refuse with the document's own sentence.
  document.request_counter = UINT64_MAX;
  EXPECT_EQ(prepare_document_terrain(document, PreparationPlace{slot, store_, fingerprint_},
                                     {request_of(), nullptr, PreparedTerrainKind::Mission, 1})
                .error(),
            "Terrain request identities exhausted.");
  EXPECT_TRUE(slot.empty());
}

TEST_F(TerrainPageOperations, AStartingTerrainIsChosenFromTheLibraryOfThisFolder) {
  StartingTerrainLibrary library;
  // The library's folder and the current one are spelled differently on purpose: the doubled slash
  // in "/games//earlier" adds no component, so the two still match.
  library.folder = std::filesystem::path("/games/earlier");
  // The entries carry neither landscape nor drawing; the choice passes on the request and the
  // drawing, and a null drawing is allowed.
  for (int i = 0; i < 5; ++i) library.terrains.push_back({request_of(), nullptr, nullptr});
  const std::optional<std::filesystem::path> here = std::filesystem::path("/games//earlier");
  TerrainDocument document;
  DataJobSlot slot;
  const PreparationPlace place{slot, store_, fingerprint_};

  struct Case {
    const StartingTerrainLibrary* library;
    std::optional<std::filesystem::path> folder;
    std::optional<std::size_t> choice;
    std::string_view text;
  };
  // A copy of the library that differs just in having no folder, to cover the unset value on the
  // library's side as well as on the caller's.
  StartingTerrainLibrary unplaced = library;
  unplaced.folder.reset();
  // Each row breaks one condition and keeps the rest valid, so the sentence identifies the check
  // that refused. Choice 5 is the first index past the five terrains.
  const Case refusals[] = {
      {nullptr, here, 0, kNoLibraryText},
      {&library, std::filesystem::path("/games/other"), 0, kOtherFolderText},
      {&library, std::nullopt, 0, kOtherFolderText},
      {&unplaced, here, 0, kOtherFolderText},
      {&library, here, std::nullopt, kNoChoiceText},
      {&library, here, 5, kNoChoiceText},
  };
  for (const Case& c : refusals) {
    EXPECT_EQ(choose_starting_terrain(document, place, c.library, c.folder, c.choice).error(), c.text);
  }
  EXPECT_TRUE(slot.empty());
  // The library checks run ahead of the preparation, so six refusals have spent no identity.
  EXPECT_EQ(document.request_counter, 0U);

  const auto chosen = choose_starting_terrain(document, place, &library, here, 2);
  ASSERT_TRUE(chosen) << chosen.error();
  // The zero-based choice 2 is announced as terrain 3.
  EXPECT_EQ(*chosen, "Preparing original terrain 3… Previous Setup retained until Apply.");
  static_cast<void>(finish(slot));
}

// Starts from a library that matches in both folder and identity, then changes one input at a
// time, so each true result has a single cause.
TEST(StartingTerrainLibraryReload, WhenThereIsNoneOrItIsAnotherFoldersOrDatas) {
  StartingTerrainLibrary library;
  library.folder = std::filesystem::path("/games/earlier");
  library.identity.fill(3);
  std::array<std::uint8_t, 32> same{};
  same.fill(3);
  std::array<std::uint8_t, 32> other{};
  other.fill(4);
  const std::filesystem::path folder("/games/earlier");
  EXPECT_TRUE(starting_library_needs_reload(nullptr, same, folder));
  EXPECT_FALSE(starting_library_needs_reload(&library, same, folder));
  // The "." is removed before the call; the component comparison would not drop it by itself and
  // would ask for a reload.
  EXPECT_FALSE(starting_library_needs_reload(&library, same,
                                             std::filesystem::path("/games/./earlier").lexically_normal()));
  EXPECT_TRUE(starting_library_needs_reload(&library, other, folder));
  // Letter case counts: "Earlier" and "earlier" are different folders here. An unset current
  // folder asks for a reload too, even though the identity matches.
  EXPECT_TRUE(starting_library_needs_reload(&library, same, std::filesystem::path("/games/Earlier")));
  EXPECT_TRUE(starting_library_needs_reload(&library, same, std::nullopt));
}

// Apply drafts: the drafts' request and the page's drawing replace the current terrain; a refusal
// keeps the document as it was.
TEST(ApplyTerrainDrafts, TheDraftsRequestAndTheDrawingBecomeTheCurrentTerrain) {
  TerrainDocument document;
  // The document has no terrain yet, so the refusal comes before the drafts are parsed. The kind
  // is left at its default, a shape code.
  EXPECT_EQ(apply_terrain_drafts(document, {.code = "4321", .decoration = "7"}).error(),
            "Choose or generate terrain first.");

  std::vector<std::uint8_t> bits(terrain::plane_row_bytes(terrain::kDrawingWidth) * terrain::kDrawingHeight,
                                 0);
  // Four set pixels make the drawing distinguishable from an empty one when its bytes are compared
  // at the end.
  bits[100] = 0xF0;
  const terrain::OneBitPlane drawing{bits, terrain::kDrawingWidth, terrain::kDrawingHeight};
  auto start = terrain::import_editor_drawing(request_of(), drawing);
  ASSERT_TRUE(start.has_value()) << start.error().message();
  terrain_document::replace_terrain_document(document, *start);
  // Takes a ticket so that there is an outstanding request to watch: the refused drafts must keep
  // it, and the accepted ones must drop it.
  ASSERT_TRUE(terrain_document::next_terrain_request_id(document).has_value());
  const std::uint64_t revision = document.revision;

  // A code that is no number is refused whole.
  const auto refused = apply_terrain_drafts(document, {.code = "forty", .decoration = "7"});
  // The decoration "7" would be acceptable alone, but the bad code stops both drafts: revision,
  // seed and ticket are all as before.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(document.revision, revision);
  EXPECT_EQ(document.current->request.shape_seed, 1234U);
  EXPECT_TRUE(document.outstanding_request.has_value());

  ASSERT_TRUE(apply_terrain_drafts(document, {.code = "4321", .decoration = "7"}).has_value());
  ASSERT_TRUE(document.current.has_value());
  EXPECT_EQ(document.current->request.shape_seed, 4321U);
  // The cavern flag goes with the lowest bit of the shape seed: 4321 is odd and gives 1, where the
  // even 1234 stood with 0.
  EXPECT_EQ(document.current->request.cavern, 1);
  EXPECT_EQ(document.current->request.decoration_seed, 7U);
  ASSERT_NE(document.current->drawing, nullptr);
  // The drafts replace the request but not the drawing, whose bytes come through the rebuild
  // unchanged.
  EXPECT_EQ(*document.current->drawing, bits);
  EXPECT_GT(document.revision, revision);
  EXPECT_FALSE(document.outstanding_request.has_value());
  EXPECT_FALSE(document.code_for_request.has_value());
  // One entry: the terrain installed before the drafts. The refused attempt added none.
  EXPECT_EQ(document.undo_history.size(), 1U) << "the previous terrain can be brought back";
}

}  // namespace
}  // namespace zk::terrain_page_operations
