// Save as, the copy under the entered name, and their confirmed overwrite.
#include "zk/bank_editor_storage/save_as.h"

#include <optional>
#include <utility>

#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"

#include "zk/base/ascii.h"

namespace zk::bank_editor_storage {
namespace {

// Wraps reason and text together so that callers can either pass the text on or choose their own
// wording by the reason.
std::unexpected<SaveAsRefused> refused(SaveAsRefusal reason, std::string message) {
  return std::unexpected(SaveAsRefused{reason, std::move(message)});
}

std::unexpected<SaveAsRefused> refused(std::string message) {
  return refused(SaveAsRefusal::Other, std::move(message));
}

// The first bank of `library` whose name equals `name` with the letters A to Z folded.
const bank_library::SoundBank* bank_named(const bank_library::BankLibrary& library, std::string_view name) {
  for (const bank_library::SoundBank& bank : library.banks) {
    if (base::ascii_equal_ignoring_case(bank.name, name)) return &bank;
  }
  return nullptr;
}

}  // namespace

// Works on a copy of the edit history, so a refusal leaves the library, the drafts and the
// selection untouched. With a selected user bank, that bank is copied under the name; without one,
// a bank is made from the catalogue. A name held by another bank creates nothing yet: the edited
// copy is set aside as a snapshot, and ReplaceAsked leaves the rest to confirm_bank_overwrite.
std::expected<SaveAsDone, SaveAsRefused> save_bank_under_name(BankEditingState& state, std::string_view name,
                                                              const SaveAsSources& sources) {
  if (sources.data_job_busy) return refused(SaveAsRefusal::Busy, std::string(kWaitForBankOperation));
  if (auto valid = bank_library::validate_bank_name(name); !valid) return refused(std::move(valid.error()));
  bank_library::BankEditHistory copy = state.library;
  // A selected identity whose bank is not found counts as no selection, so the save then goes the
  // way of the catalogue.
  const std::optional<std::uint64_t> selected =
      selected_user_bank(state) != nullptr ? state.selected_user_bank : std::nullopt;
  // Drafts typed but not applied go into the selected bank of the copy first, so the new bank
  // carries them. The source bank has them too once the copy becomes the library.
  if (selected && state.drafts_dirty) {
    if (auto edited =
            bank_library::edit_bank_library(copy, *selected, state.drafts.bank_name, state.sample_index,
                                            state.drafts.display_name, state.drafts.description);
        !edited)
      return refused(std::move(edited.error()));
  }
  std::expected<std::uint64_t, std::string> made;
  if (selected) {
    // The lookup runs after the drafts were applied, so a bank name just typed counts. If the
    // selected bank is now "Mine" and no other bank has that name, saving as "MINE" finds the bank
    // itself and is refused with OwnName.
    if (const bank_library::SoundBank* named = bank_named(copy.working_library, name)) {
      if (named->identity == *selected)
        return refused(SaveAsRefusal::OwnName, std::string(kChooseDifferentName));
      // Identity and name are copied out here because `named` points into `copy`, which is moved
      // into the snapshot next.
      BankOverwrite overwrite{*selected, named->identity, named->name};
      // The snapshot holds the edited copy beside the values it was made from. The live library
      // does not change while the question is open, and the confirmation can compare each of these
      // values with the current ones.
      state.save_as_snapshot = SaveAsSnapshot{selected,
                                              state.library.working_library,
                                              std::move(copy),
                                              state.drafts,
                                              sources.game.game_data_folder,
                                              state.sample_index,
                                              sources.game.game_data,
                                              sources.game.data_generation};
      state.overwrite = std::move(overwrite);
      state.prompt_focus_pending = true;
      return SaveAsDone::ReplaceAsked;
    }
    made = bank_library::copy_bank_as(copy, *selected, name);
  } else {
    // The catalogue is needed only for a new bank; copying a selected bank works without it.
    if (sources.catalogue == nullptr)
      return refused(SaveAsRefusal::NoCatalogue, std::string(kLoadCatalogueForSaveAs));
    made =
        bank_library::create_bank_from_catalogue(copy, name, *sources.catalogue, sources.source_bank_folder);
  }
  if (!made) return refused(std::move(made.error()));
  state.library = std::move(copy);
  // The condition groups as `(selected || keep_cue_of_new_bank)`. A copy keeps the current phrase
  // index, while a bank from the catalogue starts at phrase 0 unless the caller asked to keep the
  // cue.
  select_bank_sample(state, *made, selected || sources.keep_cue_of_new_bank ? state.sample_index : 0);
  return SaveAsDone::Created;
}

// Success covers two outcomes, and the status changes for just one of them: after ReplaceAsked no
// bank exists yet, so nothing is reported as created.
std::expected<void, std::string> save_user_bank_as(BankEditingState& state, std::string_view name,
                                                   const SaveAsSources& sources) {
  auto saved = save_bank_under_name(state, name, sources);
  if (!saved) return std::unexpected(std::move(saved.error().message));
  if (*saved == SaveAsDone::Created) state.status = std::string(kUserSchemeCreated);
  return {};
}

// Takes the sources by value because two of their fields are overwritten: a new bank is built from
// the selected game bank's folder and keeps the current cue. Success also covers an overwrite
// question still to be answered, and the status is not written here.
std::expected<void, std::string> save_bank_as(BankEditingState& state, std::string_view name,
                                              SaveAsSources sources) {
  sources.source_bank_folder = state.selected_game_bank;
  sources.keep_cue_of_new_bank = true;
  auto saved = save_bank_under_name(state, name, sources);
  if (saved) return {};
  // Two reasons get a wording of their own here; the others keep the message they came with. There
  // is no default, so a compiler that checks enum switches can point out an enumerator left
  // unhandled.
  switch (saved.error().reason) {
    case SaveAsRefusal::OwnName:
      return std::unexpected(std::string(bank_library::kBankNameTaken));
    case SaveAsRefusal::NoCatalogue:
      return std::unexpected(std::string(kLoadCatalogueFirst));
    case SaveAsRefusal::Busy:
    case SaveAsRefusal::Other:
      break;
  }
  return std::unexpected(std::move(saved.error().message));
}

// The sources other than the catalogue stay at their defaults. If the name is taken, the snapshot
// records those defaults, and confirm_bank_overwrite then accepts it only for game sources equal
// to them.
std::expected<void, std::string> save_bank_as(BankEditingState& state, std::string_view name,
                                              const bank_library::SpeechCueCatalogue* catalogue) {
  SaveAsSources sources;
  sources.catalogue = catalogue;
  return save_bank_as(state, name, std::move(sources));
}

// Copies directly in the live history under the bank name from the drafts; unlike
// save_bank_under_name it does not apply the other drafts first. A refusal is both shown as the
// status and returned.
std::expected<CopyAsDone, std::string> copy_bank_as_entered_name(BankEditingState& state) {
  // The message is copied to the status before it is moved into the result; in the other order the
  // status would take a moved-from string.
  const auto refuse = [&state](std::string message) {
    state.status = message;
    return std::unexpected(std::move(message));
  };
  if (!state.selected_user_bank) return refuse(std::string(bank_library::kChooseSoundBank));
  const std::uint64_t selected = *state.selected_user_bank;
  // The name is kept apart from the drafts, which selecting the copy reloads.
  const std::string name = state.drafts.bank_name;
  // A name that finds the selected bank itself raises no overwrite question; copy_bank_as then
  // decides what to answer.
  const bank_library::SoundBank* named = bank_named(state.library.working_library, name);
  if (named != nullptr && named->identity != selected) {
    state.overwrite = BankOverwrite{selected, named->identity, named->name};
    state.prompt_focus_pending = true;
    // A Save as snapshot left from an earlier question is not this question's: the confirmed
    // overwrite is made on the history as it is now.
    state.save_as_snapshot.reset();
    return CopyAsDone::ReplaceAsked;
  }
  auto made = bank_library::copy_bank_as(state.library, selected, name);
  if (!made) return refuse(std::move(made.error()));
  select_bank_sample(state, *made, 0);
  return CopyAsDone::Copied;
}

// Carries out the overwrite that either Save as or the copy under the entered name asked about.
// The snapshot is taken out of the state at once, so it serves one confirmation, whether that
// succeeds or is refused.
std::expected<void, std::string> confirm_bank_overwrite(BankEditingState& state, std::uint64_t source,
                                                        std::uint64_t target, const BankJobSources& game) {
  std::optional<SaveAsSnapshot> snapshot = std::exchange(state.save_as_snapshot, std::nullopt);
  // Without a snapshot the question came from copy_bank_as_entered_name, and the live history is
  // changed directly.
  if (!snapshot) return bank_library::overwrite_bank_with_copy(state.library, source, target);
  // The edited copy would replace the whole library, so a change to any of these values since the
  // question refuses it. If phrase 2 was selected at the question and phrase 3 is selected now,
  // nothing is overwritten.
  const bool unchanged = snapshot->game_data == game.game_data &&
                         same_folder_setting(snapshot->game_data_folder, game.game_data_folder) &&
                         snapshot->data_generation == game.data_generation &&
                         snapshot->working_before == state.library.working_library &&
                         snapshot->selection == state.selected_user_bank &&
                         snapshot->selected_phrase == state.sample_index && snapshot->drafts == state.drafts;
  if (!unchanged) return std::unexpected(std::string(kBankChangedSinceSaveAs));
  // The overwrite happens inside the snapshot's history, so an error here leaves the live library
  // as it was.
  if (auto overwritten = bank_library::overwrite_bank_with_copy(snapshot->edited, source, target);
      !overwritten)
    return overwritten;
  state.library = std::move(snapshot->edited);
  // The drafts went into the edited copy before the question and were just compared as equal, so
  // nothing typed is still waiting to be applied.
  state.drafts_dirty = false;
  return {};
}

}  // namespace zk::bank_editor_storage
