// The family type applied to the five cards: Random draws each card's cavern flag from the stream
// in the order 0, 4, 3, 2, 1; Open and Cavern set every border scalar; drawn cards keep their
// drawings and are passed over by the thumbnail pass; card 0's own type changes nothing; every
// refusal keeps the family, the stream and the job slot.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family_types/family_types.h"
#include "zk/terrain_editor_refresh/family_refresh.h"
#include "zk/ui/context.h"

namespace zk::terrain_editor_family_types {
namespace {

using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// The terrain page with a family of five cards of type Open (card 2 drawn); preparations are held.
struct TypeRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Preparations that were started but not run, so a test sees the refresh job exactly as
  // apply_family_type left it.
  std::vector<std::function<void()>> held;
  // The cues played, in order; an empty list proves that a refusal or an unchanged type made no
  // sound.
  std::vector<std::uint8_t> cues;
  // Built from the three members above, so it has to be declared after them.
  TerrainDesktop desktop{editor,
                         data,
                         random,
                         terrain_editor_jobs::kSetupEditorPage,
                         terrain_editor_jobs::kTerrainSubPage,
                         false,
                         "data/land.dat",
                         "Data/Gfx/Tumbets.dir"};
  ui::UiContext context;

  TypeRig() {
    data_source::test_support::open_folder_fields(data).asset_store = std::make_shared<assets::AssetStore>();
    // The same path as the family's stamp further down; if the two differ, the type change is
    // refused.
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    desktop.frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
    // A recognisable theme and water in the draft, so that the tests can see the cards take them
    // from there.
    editor.request_draft.theme = "Data/Level/Draft";
    editor.request_draft.water = "Data/Water/Draft";
    terrain_editor::TerrainFamily family;
    for (std::size_t k = 0; k < family.cards.size(); ++k) {
      terrain_editor::TerrainFamilyCard& card = family.cards[k];
      card.request = terrain_editor::initial_request_draft();
      // Seeds 100, 102, 104, 106 and 108 and roughness 10 to 14 differ from card to card, so a
      // value that is lost or moved to another card is noticed.
      card.request.shape_seed = static_cast<std::uint32_t>(100 + 2 * k);
      card.request.roughness_short = static_cast<std::uint8_t>(10 + k);
      card.request.cavern = 0;
      card.request.top_border = 0;
      // Type 1 is Open and agrees with the cleared cavern flag and border above. Asking this rig
      // for type 1 is therefore the unchanged case.
      card.preference = 1;
      card.label = std::make_shared<const std::string>("Card " + std::to_string(k));
    }
    // Card 2 is the drawn one, whose drawing has to survive a change of type.
    family.cards[2].request.drawing_mode = 1;
    family.cards[2].drawing = std::make_shared<const terrain_editor::TerrainFamilyPicture>(
        terrain_editor::TerrainFamilyPicture{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0x0F),
                                             terrain::kDrawingWidth, terrain::kDrawingHeight});
    family.folder_stamp = "/games/data";
    editor.terrain_family = std::move(family);
  }
  // Valid only after a type change that started its refresh; otherwise there is no job to
  // dereference.
  [[nodiscard]] const terrain_editor::FamilyRefreshJob& job() const {
    return *editor.terrain_job.family_refresh;
  }
};

TEST(FamilyTypes, RandomDrawsEachCardsFlagInTheOrder04321) {
  TypeRig rig;
  // Replaces the starting state after construction; the desktop refers to this member and sees the
  // new value.
  rig.random = 0x2468ACE1U;
  const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
  ASSERT_TRUE(apply_family_type(rig.desktop, &rig.context, 0).has_value());
  // A second stream from the same start replays the draws. Its loop must visit the cards in the
  // same order as the code, or the flags would be compared with the wrong cards.
  terrain::FrontendRandom stream{0x2468ACE1U};
  for (const std::size_t k : {0U, 4U, 3U, 2U, 1U}) {
    (void)stream.next();
    const terrain_editor::TerrainFamilyCard& card = rig.job().cards[k];
    const std::uint8_t cavern = (stream.state & 0x10000U) == 0 ? 1 : 0;
    EXPECT_EQ(card.request.cavern, cavern) << k;
    EXPECT_EQ(card.request.top_border, cavern) << k;
    EXPECT_EQ(card.preference, 0U);
    EXPECT_EQ(card.request.theme, "Data/Level/Draft");
    EXPECT_EQ(card.request.water, "Data/Water/Draft");
    EXPECT_EQ(card.request.shape_seed, before.cards[k].request.shape_seed) << "seeds stay";
    EXPECT_EQ(card.request.roughness_short, before.cards[k].request.roughness_short);
    EXPECT_EQ(*card.label, *before.cards[k].label);
  }
  // The replay has advanced once per card, so equal states mean exactly as many draws in the code,
  // with none left over or missing.
  EXPECT_EQ(rig.job().random_state, stream.state) << "five draws";
  EXPECT_EQ(rig.random, 0x2468ACE1U) << "the stream waits for the refresh";
  // Compares the shared pointers, so the job must hold the same drawing object and not an equal
  // copy.
  EXPECT_EQ(rig.job().cards[2].drawing, before.cards[2].drawing);
  // The thumbnail order differs from the order of the draws: card 1 is made first, while card 0
  // draws first.
  EXPECT_EQ(rig.job().card_order, (std::vector<std::size_t>{1, 4, 0, 3, 2}));
  EXPECT_TRUE(rig.job().finish_with_centre);
  // The cursor is a position in card_order and not a card number: position 0 holds card 1.
  EXPECT_EQ(rig.job().cursor, 0U) << "card 1's thumbnail first";
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyRefresh);
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{24}));
  // The family itself waits for the refresh.
  EXPECT_EQ(rig.editor.terrain_family->cards[0].preference, 1U);
  EXPECT_EQ(rig.editor.terrain_family->cards[0].request.theme, before.cards[0].request.theme);
}

TEST(FamilyTypes, OpenAndCavernSetEveryBorderScalar) {
  for (const std::uint8_t type : {std::uint8_t{2}, std::uint8_t{1}}) {
    TypeRig rig;
    // Puts the cards into the opposite type first: for type 1 they start as Cavern with flag and
    // border 1. Otherwise card 0 would already have the wanted type and the call would return
    // without a job.
    for (terrain_editor::TerrainFamilyCard& card : rig.editor.terrain_family->cards) {
      card.preference = type == 1 ? 2 : 1;
      card.request.cavern = type == 1 ? 1 : 0;
      card.request.top_border = card.request.cavern;
    }
    ASSERT_TRUE(apply_family_type(rig.desktop, &rig.context, type).has_value());
    for (const terrain_editor::TerrainFamilyCard& card : rig.job().cards) {
      EXPECT_EQ(card.request.top_border, type == 2 ? 1U : 0U);
      EXPECT_EQ(card.request.cavern, type == 2 ? 1U : 0U);
      EXPECT_EQ(card.preference, type);
    }
    // The rig's stream starts at 1, and the job has to carry that state on unchanged.
    EXPECT_EQ(rig.job().random_state, 1U) << "no draws";
  }
}

TEST(FamilyTypes, CardZerosOwnTypeChangesNothing) {
  TypeRig rig;
  // The call succeeds, so the proof that nothing happened lies in the checks below: no job, no
  // held worker, no cue, the same stream and no outstanding request.
  ASSERT_TRUE(apply_family_type(rig.desktop, &rig.context, 1).has_value());
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_TRUE(rig.held.empty());
  EXPECT_TRUE(rig.cues.empty());
  EXPECT_EQ(rig.random, 1U);
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
}

TEST(FamilyTypes, EveryRefusalKeepsTheFamilyAndTheStream) {
  struct Case {
    const char* name;
    std::function<void(TypeRig&)> change;
    std::uint8_t type;
    std::string message;
  };
  // Most cases ask for type 2, because the rig is Open and type 1 would return early as a success.
  // Each one breaks a single condition.
  const std::vector<Case> cases{
      {"another page", [](TypeRig& rig) { rig.desktop.sub_page = 1; }, 2, std::string(kFinishBeforeTypeText)},
      {"a terrain job", [](TypeRig& rig) { rig.editor.terrain_job.kind = TerrainJobKind::TerrainImport; }, 2,
       std::string(kFinishBeforeTypeText)},
      {"a data operation",
       [](TypeRig& rig) {
         // Occupies the data slot with an unrelated job whose worker is never run, so the
         // operation still counts as running when the type is applied.
         ASSERT_TRUE(
             data_source::data_inspection_job_start(rig.data.slot, [](const data_source::DataJobContext&) {
               return data_source::DataJobMessage{};
             }).has_value());
       },
       2, std::string(kFinishBeforeTypeText)},
      {"type 3", [](TypeRig&) {}, 3, std::string(kChooseFamilyTypeText)},
      {"no family", [](TypeRig& rig) { rig.editor.terrain_family.reset(); }, 2,
       std::string(kLoadChoicesFirstText)},
      {"another folder",
       [](TypeRig& rig) {
         data_source::test_support::open_folder_fields(rig.data).data_folder = "/games/other";
       },
       2, std::string(kReloadChoicesText)},
      {"no game data",
       [](TypeRig& rig) { data_source::test_support::open_folder_fields(rig.data).asset_store.reset(); }, 2,
       "Choose original data first."},
      {"identities exhausted", [](TypeRig& rig) { rig.editor.document.request_counter = ~std::uint64_t{0}; },
       2, "Terrain request identities exhausted."},
      {"the first job cannot start",
       [](TypeRig& rig) {
         // The latest refusal of the table: the cards are built and the request is numbered before
         // the thread fails to start. Type 0 is used so that draws have been made by then, and the
         // unchanged stream below shows that they were discarded.
         rig.data.slot.start_thread = [](std::string_view,
                                         std::function<void()>) -> std::expected<void, std::string> {
           return std::unexpected(std::string("no threads"));
         };
       },
       0, "Could not start data inspection: no threads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeRig rig;
    c.change(rig);
    // Read after the change, since one case sets a job kind itself; the refusal has to keep
    // whatever was there.
    const std::optional<terrain_editor::TerrainJobKind> kind = rig.editor.terrain_job.kind;
    const auto applied = apply_family_type(rig.desktop, &rig.context, c.type);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error(), c.message);
    EXPECT_EQ(rig.editor.terrain_job.kind, kind);
    EXPECT_EQ(rig.random, 1U);
    EXPECT_TRUE(rig.cues.empty());
    // Matters most for the thread that cannot start, where a request had already been numbered and
    // has to be cleared again.
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    // The case without a family has no cards to look at; in the others the cards must still be
    // Open with their border at 0.
    if (rig.editor.terrain_family) {
      for (const terrain_editor::TerrainFamilyCard& card : rig.editor.terrain_family->cards) {
        EXPECT_EQ(card.preference, 1U);
        EXPECT_EQ(card.request.top_border, 0U);
      }
    }
  }
}

}  // namespace
}  // namespace zk::terrain_editor_family_types
