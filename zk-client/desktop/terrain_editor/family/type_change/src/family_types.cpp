// The family type applied to the five cards and the refresh it starts.

#include "zk/terrain_editor_family_types/family_types.h"

#include <array>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_family.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_refresh/family_refresh.h"

namespace zk::terrain_editor_family_types {

namespace {

using terrain_editor::TerrainEditorState;
using terrain_editor_jobs::TerrainDesktop;

// Copies the text into an owned string, so a refusal does not depend on the lifetime of the view
// it was made from.
std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The cards take the type in this order, which is the order a Random type draws their flags in.
constexpr std::array<std::size_t, terrain_editor::kFamilyCards> kTypeOrder{0, 4, 3, 2, 1};

}  // namespace

// Builds the changed cards in a refresh job and hands that over; the family in the editor is only
// read here. The checks run from page and running jobs to type, family and folder, so the first
// one that fails decides the sentence.
std::expected<void, std::string> apply_family_type(TerrainDesktop& desktop, const ui::UiContext* context,
                                                   std::uint8_t type) {
  TerrainEditorState& editor = desktop.editor;
  const bool editor_page = (desktop.page == terrain_editor_jobs::kSetupEditorPage ||
                            desktop.page == terrain_editor_jobs::kLibraryEditorPage) &&
                           desktop.sub_page == terrain_editor_jobs::kTerrainSubPage;
  if (!editor_page || terrain_editor_jobs::data_operation_running(desktop) || !editor.terrain_job.none())
    return failure(kFinishBeforeTypeText);
  // Cavern is the highest type, so 3 is refused here. This also keeps the cast in the switch below
  // within the named values.
  if (type > static_cast<std::uint8_t>(terrain_editor::TerrainFamilyType::Cavern))
    return failure(kChooseFamilyTypeText);
  if (!editor.terrain_family) return failure(kLoadChoicesFirstText);
  const terrain_editor::TerrainFamily& family = *editor.terrain_family;
  if (family.folder_stamp != desktop.data.data_folder()) return failure(kReloadChoicesText);
  // Card 0 stands for the whole family; the other cards are not compared. This is a success
  // without a job, so nothing is drawn and no cue sounds.
  if (family.cards[0].preference == type) return {};

  terrain_editor::FamilyRefreshJob job;
  job.cards = family.cards;
  job.thumbnails = terrain_editor::clone_family_thumbnails(family.thumbnails);
  job.pictures = terrain_editor::clone_family_pictures(family.pictures);
  // Theme and water come from the current draft, not from the cards, and replace those of all five
  // cards.
  job.theme = editor.request_draft.theme;
  job.water = editor.request_draft.water;
  // A local copy of the stream. Its advanced state travels in the job, so a refusal further down
  // leaves the desktop's state untouched.
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  for (const std::size_t k : kTypeOrder) {
    terrain_editor::TerrainFamilyCard& card = job.cards[k];
    card.preference = type;
    switch (static_cast<terrain_editor::TerrainFamilyType>(type)) {
      case terrain_editor::TerrainFamilyType::Cavern:
        card.request.cavern = 1;
        break;
      case terrain_editor::TerrainFamilyType::Open:
        card.request.cavern = 0;
        break;
      case terrain_editor::TerrainFamilyType::Random:
        (void)stream.next();
        // Tests bit 16 of the state after the draw: 0x00010000 has it set and gives 0, 0x00000000
        // has it clear and gives 1.
        card.request.cavern = (stream.state & 0x10000U) == 0 ? 1 : 0;
        break;
    }
    // Follows the flag just chosen, so it has to come after the switch.
    card.request.top_border = card.request.cavern;
    card.request.theme = job.theme;
    card.request.water = job.water;
  }
  // Checked before a request identity is taken, so this refusal does not use one up.
  if (desktop.data.asset_store() == nullptr) return failure(terrain_editor_jobs::kChooseOriginalDataText);
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) return failure(ticket.error().message());
  job.folder_stamp = desktop.data.data_folder();
  job.asset_store = desktop.data.asset_store();
  job.request_id = ticket->identity;
  job.revision = ticket->revision;
  // The order in which thumbnails are made, separate from kTypeOrder, which only fixes the order
  // of the draws.
  job.card_order.assign(std::begin(terrain_editor_refresh::kTypeChangeOrder),
                        std::end(terrain_editor_refresh::kTypeChangeOrder));
  job.random_state = stream.state;
  job.finish_with_centre = true;
  if (std::expected<void, std::string> started =
          terrain_editor_refresh::advance_family_refresh(desktop, context, std::move(job));
      !started) {
    // The refresh did not start, so no answer will come for this request; left in place, it would
    // look as if one were still awaited.
    editor.document.outstanding_request.reset();
    editor.document.code_for_request.reset();
    return started;
  }
  // Comes last, so that a refusal stays silent. The sound callback may be unset.
  if (desktop.frontend_sound) desktop.frontend_sound(kFamilyTypeCue);
  return {};
}

}  // namespace zk::terrain_editor_family_types
