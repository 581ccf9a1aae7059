// The preparation submissions and the ends of unanswered and abandoned jobs.

#include "zk/terrain_editor_jobs/preparation_jobs.h"

#include <chrono>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/sentence.h"
#include "zk/base/text_error.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_jobs/chooser_jobs.h"
#include "zk/terrain_jobs/terrain_jobs.h"

namespace zk::terrain_editor_jobs {

namespace {

using terrain_editor::TerrainEditorState;
using terrain_editor::TerrainJob;
using terrain_editor::TerrainJobKind;

// Copies the text into an owned string, so the error outlives the view it was made from. The
// unexpected value converts to both result types used here, the one that carries seconds and the
// one that carries nothing.
std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The outstanding ticket and the code stored for it belong together, so both are dropped. The
// document's current terrain and revision are left alone. A result that still arrives for the
// dropped ticket no longer matches and is refused by apply_terrain_preparation_result.
void clear_pending_preparation(terrain_document::TerrainDocument& document) {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

// Only 1 and 2 select a fixed mode. Zero and any value above 2 fall through to Random, so an
// unexpected byte is never an error.
terrain::LandscapeMode landscape_mode(std::uint8_t preference) {
  switch (preference) {
    case 1:
      return terrain::LandscapeMode::Open;
    case 2:
      return terrain::LandscapeMode::Cavern;
    default:
      return terrain::LandscapeMode::Random;
  }
}

// Two empty stamps count as the same folder, while an empty stamp and a set one differ. Set stamps
// are compared as exact text, so two spellings of one path do not match.
bool same_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a == b;
}

// A family card as a terrain the document can show while the card is prepared.
terrain::SavedTerrain card_terrain(const terrain_editor::TerrainFamilyCard& card) {
  terrain::SavedTerrain terrain;
  terrain.request = card.request;
  // The bytes are copied into a new shared buffer, so the terrain does not depend on the card's
  // lifetime. A card without a drawing leaves the pointer null.
  if (card.drawing != nullptr)
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(card.drawing->bytes);
  terrain.landscape_type = card.preference;
  return terrain;
}

}  // namespace

// Turns a count of 100-nanosecond intervals into whole seconds since 1970, rounding down:
// kUnixEpochIntervals itself gives 0, and 25,000,000 intervals more give 2. The lower bound must
// be tested before the subtraction, because the unsigned difference would otherwise wrap to a huge
// number. The upper bound is tested before the cast to 32 bits.
std::expected<std::uint32_t, std::string> frontend_clock_seconds_at(std::uint64_t intervals) {
  if (intervals < kUnixEpochIntervals) return failure(kClockBeforeEpochText);
  if (intervals > kLastClockInterval) return failure(kClockBeyondWordText);
  return static_cast<std::uint32_t>((intervals - kUnixEpochIntervals) / 10'000'000ULL);
}

std::expected<std::uint32_t, std::string> frontend_clock_seconds() {
  // The system clock counts from 1970; a reading before it is negative and stays below the epoch.
  const auto since_1970 =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
          std::chrono::system_clock::now().time_since_epoch());
  const std::int64_t ticks = since_1970.count();
  // Tested while the value is still signed, since a sum below zero would become a huge unsigned
  // count in the conversion that follows. Readings between this limit and 1970 pass here and are
  // refused by frontend_clock_seconds_at: a tick of -1 arrives there as kUnixEpochIntervals - 1.
  if (ticks < -static_cast<std::int64_t>(kUnixEpochIntervals)) return failure(kClockBeforeEpochText);
  return frontend_clock_seconds_at(
      static_cast<std::uint64_t>(ticks + static_cast<std::int64_t>(kUnixEpochIntervals)));
}

// Shared last step of the quick game, the direct regeneration and the centre card. Up to the
// successful start only the document changes, and that change can be undone; the draft, the flags
// and the job record are written afterwards. A returned error therefore means that the editor is
// as it was before the call.
std::expected<void, std::string> submit_terrain_job(TerrainDesktop& desktop, TerrainPreparationOrder order) {
  TerrainEditorState& editor = desktop.editor;
  terrain::TerrainRequest request = std::move(order.request);
  // Derived from the cavern flag before validation and formatting, so that the check, the code
  // text and the submitted request all see the same border.
  request.top_border = request.cavern;
  if (std::expected<void, base::TextError> valid = terrain::validate_terrain_request(request); !valid)
    return failure(valid.error().message());
  // The request is written as text and parsed back, so the code kept in the document and the text
  // put in the shape field come from one string and cannot disagree.
  const std::string code_text = terrain::format_terrain_code(request);
  std::expected<terrain::TerrainCode, base::TextError> code =
      terrain::parse_canonical_terrain_code(code_text);
  if (!code) return failure(code.error().message());
  if (order.asset_store == nullptr) return failure(kChooseOriginalDataText);
  terrain::SharedBytes drawing;
  // A drawing is passed on only if the request is in a drawing mode and a retained terrain exists.
  // Otherwise the pointer stays null and the preparation gets no drawing.
  if (order.retained_terrain && request.drawing_mode != 0) drawing = order.retained_terrain->drawing;

  // The document's buffers are shared, so the copy is cheap; every failure from here puts it back.
  terrain_document::TerrainDocument previous = editor.document;
  terrain_document::replace_terrain_document(editor.document, order.retained_terrain);
  // The ticket is taken from the document after its replacement, because the result is accepted
  // only while this document's outstanding request and revision still equal the ticket's.
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) {
    editor.document = std::move(previous);
    return failure(ticket.error().message());
  }
  editor.document.code_for_request = terrain_document::RequestCode{*ticket, *code};
  std::expected<void, std::string> started = terrain_jobs::start_terrain_preparation(
      desktop.data.slot, order.asset_store,
      terrain_document::terrain_preparation_request(request, drawing, ticket->identity));
  if (!started) {
    editor.document = std::move(previous);
    return std::unexpected(std::move(started.error()));
  }

  // The draft, code text, code kind and seed text describe one request and are changed together.
  // The request is copied here because it is moved into the job record further down.
  if (order.show_in_editor) {
    editor.request_draft = request;
    editor.shape_code_text = code_text;
    editor.shape_code_kind = terrain_editor::ShapeCodeKind::Canonical;
    editor.decoration_seed_text = terrain_editor::decimal_text(request.decoration_seed);
  }
  // On the Setup page this flag is what lets the later stages run: the result, the adoption, the
  // conclusion and the discarding all test it there. It stays set until the adoption is accepted
  // or the work is ended.
  editor.regeneration_pending = true;
  if (order.discard_pending) {
    editor.pending_terrain_family.reset();
    editor.setup_preview.reset();
  }
  // Starting from an empty job removes the payload of any earlier kind. That matters because
  // accept_adopted_terrain looks for the adoption payload without testing the kind.
  editor.terrain_job = TerrainJob{};
  editor.terrain_job.kind = TerrainJobKind::TerrainPreparation;
  editor.terrain_job.request_id = ticket->identity;
  editor.terrain_job.revision = ticket->revision;
  // The follow-up sends an accepted result on to prepare_terrain_for_setup. The folder and store
  // are recorded so that a result is refused if either has changed meanwhile. The random state is
  // only carried here and becomes the desktop's when the terrain is adopted. The request is moved
  // last, after its final use.
  editor.terrain_job.preparation = terrain_editor::TerrainPreparationJob{
      kFollowUpSetup,     order.has_type_preference,  order.type_preference,
      ticket->identity,   ticket->revision,           order.asset_store,
      order.random_state, desktop.data.data_folder(), std::move(request)};
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  data_source::show_data_status(desktop.data, data_source::DataStatusLine::General,
                                std::move(order.status_text));
  return {};
}

// Builds a random request from a fixed template and hands it to submit_terrain_job. It needs the
// Setup page with no data operation, match, terrain job or pending regeneration, because the
// submission would overwrite the one job record.
std::expected<void, std::string> prepare_quick_game_landscape(TerrainDesktop& desktop,
                                                              std::uint32_t variation_word) {
  TerrainEditorState& editor = desktop.editor;
  if (desktop.page != kSetupPage || data_operation_running(desktop) || desktop.running_match ||
      !editor.terrain_job.none() || editor.regeneration_pending)
    return failure(kQuickGameBusyText);
  if (desktop.data.asset_store() == nullptr) return failure(kChooseOriginalDataText);
  const std::vector<std::string> themes = terrain_editor::list_terrain_themes(
      desktop.data.asset_store().get(), desktop.data.derived().additional_themes_shown);
  const std::vector<std::string> waters =
      terrain_editor::list_water_folders(desktop.data.asset_store().get());
  // Both lists must have an entry: front() on an empty list is undefined, and so is the remainder
  // by a size of zero in the choices below.
  if (themes.empty() || waters.empty()) return failure(kQuickGameCatalogText);
  terrain::TerrainRequest template_request;
  template_request.theme = themes.front();
  template_request.water = waters.front();
  template_request.object_amount = 50;
  // A local copy of the generator. The desktop's state does not advance here, so a quick game that
  // fails or is cancelled leaves the random sequence where it was.
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  terrain::TerrainRequest request = terrain::random_terrain_descriptor(
      template_request, variation_word, terrain::LandscapeMode::Random, stream);
  // The template's theme and water are replaced by two further draws, theme first. The order of
  // the draws decides the outcome for a given state. With 5 themes, a draw of 17 picks index 2.
  request.theme = themes[stream.next() % themes.size()];
  request.water = waters[stream.next() % waters.size()];
  TerrainPreparationOrder order;
  order.request = std::move(request);
  order.retained_terrain = editor.retained_setup_terrain;
  order.random_state = stream.state;
  order.asset_store = desktop.data.asset_store();
  order.status_text = std::string(kQuickGameStatus);
  // Preference 0 is a recorded choice, not a missing one: landscape_mode reads it as Random,
  // whereas a terrain without any preference takes other paths in regenerate_selected_landscape.
  order.has_type_preference = true;
  order.type_preference = 0;
  order.discard_pending = true;
  return submit_terrain_job(desktop, std::move(order));
}

// Takes one of two routes. The library route imports the start library and records a
// SetupRegeneration job that holds the variation word for later. The direct route derives a new
// request from the retained terrain at once and goes through submit_terrain_job.
std::expected<void, std::string> regenerate_selected_landscape(TerrainDesktop& desktop,
                                                               std::uint32_t variation_word) {
  TerrainEditorState& editor = desktop.editor;
  if (!can_regenerate_selected_landscape(desktop)) return failure(kCannotRegenerateText);
  const std::optional<terrain::SavedTerrain>& retained = editor.retained_setup_terrain;
  // The library route applies when the Setup's path names the original landscape file in any
  // letter case, or when the retained terrain was drawn but has no recorded type. An undrawn
  // terrain without a type takes the direct route and is refused there.
  const bool through_library =
      base::ascii_equal_ignoring_case(desktop.setup_terrain_path, kOriginalLandscapeFile) ||
      (retained && retained->request.drawing_mode != 0 && !retained->landscape_type);
  if (through_library) {
    if (desktop.data.asset_store() == nullptr) return failure(kChooseOriginalDataText);
    // The same undo scheme as in submit_terrain_job: the document is emptied for the import and
    // put back if the ticket or the start fails. The flags and the job are touched only after the
    // start.
    terrain_document::TerrainDocument previous = editor.document;
    terrain_document::replace_terrain_document(editor.document, std::nullopt);
    std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
        terrain_document::next_terrain_request_id(editor.document);
    if (!ticket) {
      editor.document = std::move(previous);
      return failure(ticket.error().message());
    }
    std::expected<void, std::string> started = terrain_jobs::start_game_data_import(
        desktop.data.slot, desktop.data.asset_store(),
        chooser::ChooserImportRequest{std::string(kStartLibraryFile), ticket->identity,
                                      chooser::ChooserImportKind::StartLibrary});
    if (!started) {
      editor.document = std::move(previous);
      return std::unexpected(std::move(started.error()));
    }
    editor.regeneration_pending = true;
    editor.pending_terrain_family.reset();
    editor.setup_preview.reset();
    editor.terrain_job = TerrainJob{};
    editor.terrain_job.kind = TerrainJobKind::SetupRegeneration;
    editor.terrain_job.request_id = ticket->identity;
    editor.terrain_job.revision = ticket->revision;
    // The retained terrain travels along only if it was drawn. For an undrawn one, or when the
    // original landscape file is selected with nothing retained, the last member is empty.
    editor.terrain_job.regeneration = terrain_editor::StartLibraryRegenerationJob{
        variation_word,
        ticket->identity,
        ticket->revision,
        desktop.data.asset_store(),
        desktop.data.data_folder(),
        retained && retained->request.drawing_mode != 0 ? retained : std::nullopt};
    data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
    data_source::show_data_status(desktop.data, data_source::DataStatusLine::General,
                                  std::string(kLibraryRegenerationStatus));
    return {};
  }
  if (!retained) return failure(kNoGeneratedTerrainText);
  if (!retained->landscape_type) return failure(kNoTypePreferenceText);
  const std::uint8_t preference = *retained->landscape_type;
  // Works on a copy of the random state, so the refusal for a missing store below costs no draws.
  // The new state travels in the order.
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  terrain::TerrainRequest request = terrain::random_terrain_descriptor(retained->request, variation_word,
                                                                       landscape_mode(preference), stream);
  if (desktop.data.asset_store() == nullptr) return failure(kChooseDataFolderText);
  TerrainPreparationOrder order;
  order.request = std::move(request);
  order.retained_terrain = retained;
  order.random_state = stream.state;
  order.asset_store = desktop.data.asset_store();
  order.status_text = std::string(kRegenerationStatus);
  order.has_type_preference = true;
  order.type_preference = preference;
  order.show_in_editor = true;
  return submit_terrain_job(desktop, std::move(order));
}

// Prepares card 0, the centre of the family. Unlike the submitting functions it returns nothing:
// each refusal, including one from submit_terrain_job, ends up as the editor's status text.
void check_starting_terrain_library(TerrainDesktop& desktop) {
  TerrainEditorState& editor = desktop.editor;
  if (!editor.terrain_family) {
    editor.editor_status = std::string(kNoStartingLibraryText);
    return;
  }
  // Cards made for one data folder are not prepared against another, so the family's stamp must
  // equal the folder in use now.
  if (!same_folder(editor.terrain_family->folder_stamp, desktop.data.data_folder())) {
    editor.editor_status = std::string(kStartingLibraryOtherFolderText);
    return;
  }
  if (data_operation_running(desktop)) {
    editor.editor_status = std::string(terrain_editor::kDataOperationBusyText);
    return;
  }
  const terrain_editor::TerrainFamilyCard& centre = editor.terrain_family->cards[0];
  TerrainPreparationOrder order;
  order.request = centre.request;
  // A drawn centre is sent with its drawing; otherwise the document keeps showing its terrain.
  order.retained_terrain =
      centre.drawing != nullptr ? std::optional(card_terrain(centre)) : editor.document.current;
  order.asset_store = desktop.data.asset_store();
  // The submission shows the order's text as the data status. Passing the present line keeps that
  // text, and it is copied to the editor's status once the job has started.
  order.status_text = desktop.data.status_line();
  order.has_type_preference = true;
  order.type_preference = centre.preference;
  order.show_in_editor = true;
  if (std::expected<void, std::string> started = submit_terrain_job(desktop, std::move(order)); !started) {
    editor.editor_status = std::move(started.error());
    return;
  }
  editor.editor_status = desktop.data.status_line();
}

void submit_landscape_job(TerrainDesktop& desktop, std::size_t index) {
  submit_landscape_job(desktop, index, frontend_clock_seconds());
}

void submit_landscape_job(TerrainDesktop& desktop, std::size_t index,
                          std::expected<std::uint32_t, std::string> clock) {
  TerrainEditorState& editor = desktop.editor;
  // Index 0 is routed before the clock is examined, so a clock that cannot be read does not stop
  // the centre card from being prepared. The outer cards need the clock as their variation word.
  if (index == 0) {
    check_starting_terrain_library(desktop);
    return;
  }
  if (!clock) {
    editor.editor_status = std::move(clock.error());
    return;
  }
  const bool editor_page = desktop.page == kSetupEditorPage || desktop.page == kLibraryEditorPage;
  if (!editor_page || desktop.sub_page != kTerrainSubPage || data_operation_running(desktop) ||
      !editor.terrain_job.none()) {
    editor.editor_status = std::string(kVariationBusyText);
    return;
  }
  // Must come before the first use of the index, which selects both a card and a thumbnail below.
  // Together with the test for 0 it leaves 1 to kFamilyCards - 1.
  if (index >= terrain_editor::kFamilyCards) {
    editor.editor_status = std::string(kOuterVariationText);
    return;
  }
  if (!editor.terrain_family) {
    editor.editor_status = std::string(kNoFamilyText);
    return;
  }
  const terrain_editor::TerrainFamily& family = *editor.terrain_family;
  if (!same_folder(family.folder_stamp, desktop.data.data_folder())) {
    editor.editor_status = std::string(kFamilyOtherFolderText);
    return;
  }
  const terrain_editor::TerrainFamilyCard& card = family.cards[index];
  // The chosen card is a copy, so the family itself is unchanged. It keeps its own shape but takes
  // the theme and water from the editor's draft, and its border follows its cavern flag.
  terrain_editor::TerrainFamilyCard chosen = card;
  chosen.request.theme = editor.request_draft.theme;
  chosen.request.water = editor.request_draft.water;
  chosen.request.top_border = chosen.request.cavern;
  if (std::expected<void, base::TextError> valid = terrain::validate_terrain_request(chosen.request);
      !valid) {
    editor.editor_status = valid.error().message();
    return;
  }
  terrain::FrontendRandom stream{desktop.frontend_random_state};
  terrain_editor::TerrainFamilyCard replacement = card;
  // The replacement is derived from the card's own request, not from the chosen copy, so the
  // draft's theme and water do not enter it. The clock seconds vary it within the mode of the
  // card's preference.
  replacement.request =
      terrain::random_terrain_descriptor(card.request, *clock, landscape_mode(card.preference), stream);
  // A new empty label rather than a null pointer; the copied card would otherwise share the old
  // card's label.
  replacement.label = std::make_shared<const std::string>();
  if (desktop.data.asset_store() == nullptr) {
    editor.editor_status = std::string(kChooseOriginalDataText);
    return;
  }
  std::expected<terrain_document::TerrainRequestTicket, base::TextError> ticket =
      terrain_document::next_terrain_request_id(editor.document);
  if (!ticket) {
    editor.editor_status = ticket.error().message();
    return;
  }
  terrain::SharedBytes drawing;
  if (card.drawing != nullptr)
    drawing = std::make_shared<const std::vector<std::uint8_t>>(card.drawing->bytes);
  std::expected<void, std::string> started = terrain_jobs::start_terrain_preparation(
      desktop.data.slot, desktop.data.asset_store(),
      terrain_document::terrain_preparation_request(chosen.request, drawing, ticket->identity));
  // Only the ticket and its code have to go. The document's terrain was not replaced on this path,
  // so there is no earlier copy to restore.
  if (!started) {
    clear_pending_preparation(editor.document);
    editor.editor_status = std::move(started.error());
    return;
  }
  data_source::attach_setup_fingerprint(desktop.data.slot, desktop.setup_fingerprint);
  editor.terrain_job = TerrainJob{};
  editor.terrain_job.kind = TerrainJobKind::VariationSelection;
  editor.terrain_job.request_id = ticket->identity;
  editor.terrain_job.revision = ticket->revision;
  // A drawn replacement keeps the chosen card's drawing, so its thumbnail is the card's own.
  std::optional<ui::TextureHandle> replacement_thumbnail;
  if (replacement.drawing != nullptr) replacement_thumbnail = family.thumbnails[index];
  // Carries what is needed to finish the selection: both cards, their thumbnails, the folder and
  // store they belong to, the ticket and the advanced random state. Neither the family nor the
  // desktop's random state is changed here.
  editor.terrain_job.variation = terrain_editor::VariationJob{index,
                                                              std::move(chosen),
                                                              std::move(replacement),
                                                              family.thumbnails[index],
                                                              family.folder_stamp,
                                                              desktop.data.asset_store(),
                                                              ticket->identity,
                                                              ticket->revision,
                                                              stream.state,
                                                              std::move(replacement_thumbnail),
                                                              nullptr};
  editor.editor_status = std::string(kVariationStatus);
  // The sound callback is optional, and an empty one is skipped. The cue sounds only after the job
  // has started, so refusals are silent.
  if (desktop.frontend_sound) desktop.frontend_sound(kVariationCue);
}

// Cleans up a job that is still recorded although no data operation is running. With an operation
// under way, or without a job, it does nothing, which makes repeated calls harmless.
void finish_unanswered_terrain_job(TerrainDesktop& desktop) {
  TerrainEditorState& editor = desktop.editor;
  if (data_operation_running(desktop) || editor.terrain_job.none()) return;
  bool family_load = false;
  if (editor.terrain_job.kind == TerrainJobKind::FamilyFile) {
    editor.family_save_disabled = true;
    // Read before the job is cleared. An unanswered load keeps its in-progress flag, because the
    // original start library is loaded in its place; in the other cases the flag is cleared.
    family_load = editor.family_load_in_progress;
  }
  editor.terrain_job = TerrainJob{};
  clear_pending_preparation(editor.document);
  if (!family_load) editor.family_load_in_progress = false;
  editor.regeneration_pending = false;
  editor.leave_after_save = false;
  editor.pending_terrain_family.reset();
  editor.setup_preview.reset();
  editor.editor_status = base::end_sentence(desktop.data.status_line()) + std::string(kUnansweredSuffix);
  // Comes last, so that the resets and the status text above cannot wipe out what this load
  // records.
  if (family_load) load_original_start_library(desktop);
}

void conclude_setup_regeneration(TerrainDesktop& desktop) {
  TerrainEditorState& editor = desktop.editor;
  if (desktop.page != kSetupPage || !editor.regeneration_pending || data_operation_running(desktop)) return;
  // This returns early if the job has already been cleared, for example by a refused result. The
  // resets below therefore repeat some of its work, so that the pending state ends in that case
  // too. The status text left by that refusal is then shown on the Setup page.
  finish_unanswered_terrain_job(desktop);
  editor.regeneration_pending = false;
  editor.pending_terrain_family.reset();
  editor.setup_preview.reset();
  data_source::show_data_status(desktop.data, data_source::DataStatusLine::General, editor.editor_status);
}

// Cancels a pending regeneration on the Setup page and returns the document to the retained
// terrain, or to none if nothing was retained. The desktop's random state needs no undoing,
// because the submissions carry their advanced state in the job.
void discard_terrain_edits(TerrainDesktop& desktop) {
  TerrainEditorState& editor = desktop.editor;
  if (desktop.page != kSetupPage || !editor.regeneration_pending) return;
  if (data_operation_running(desktop)) data_source::cancel_data_job(desktop.data.slot);
  editor.terrain_job = TerrainJob{};
  editor.pending_terrain_family.reset();
  editor.setup_preview.reset();
  terrain_document::replace_terrain_document(editor.document, editor.retained_setup_terrain);
  // Runs after the document has been replaced, so that the refresh sees the restored terrain and
  // not the abandoned one.
  terrain_editor::refresh_terrain_fields(editor);
  editor.regeneration_pending = false;
  data_source::show_data_status(desktop.data, data_source::DataStatusLine::General,
                                std::string(kRegenerationCancelledText));
}

}  // namespace zk::terrain_editor_jobs
