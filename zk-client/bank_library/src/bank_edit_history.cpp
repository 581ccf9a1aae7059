// The edit history's commit rule and its two bounds.
#include "zk/bank_library/bank_edit_history.h"

#include <unordered_set>
#include <utility>

#include "zk/bank_library/bank_sizes.h"

namespace zk::bank_library {
namespace {

// What the ring's snapshots, the working and the saved library retain together, in that order, each
// shared buffer counted the first time the measure meets it.
std::uint64_t retained_size(const BankEditHistory& history) {
  std::unordered_set<const void*> seen;
  std::uint64_t total = 0;
  for (const BankLibrary& snapshot : history.undo_history)
    total = bank_snapshot_retained_size(seen, total, snapshot.banks);
  total = bank_snapshot_retained_size(seen, total, history.working_library.banks);
  return bank_snapshot_retained_size(seen, total, history.saved_library.banks);
}

}  // namespace

BankEditHistory new_bank_edit_history(BankLibrary library) {
  BankEditHistory history;
  history.saved_library = library;
  history.working_library = std::move(library);
  return history;
}

// The working library stays as it is, so edits made while the save was running are not lost. The
// snapshots go, and undo cannot step back past a save.
void record_saved_library(BankEditHistory& history, BankLibrary library) {
  history.saved_library = std::move(library);
  history.undo_history.clear();
}

void discard_bank_edits(BankEditHistory& history) {
  history.working_library = history.saved_library;
  history.undo_history.clear();
}

void push_bank_undo_snapshot(BankUndoRing& ring, BankLibrary snapshot) {
  ring.push_back(std::move(snapshot));
  while (ring.size() > kMaxUndoSnapshots) ring.pop_front();
}

// A candidate equal to the working library gives false and leaves no snapshot, so one undo step
// stands for one real change.
bool commit_library_edit(BankEditHistory& history, BankLibrary candidate) {
  if (candidate == history.working_library) return false;
  BankLibrary old = std::exchange(history.working_library, std::move(candidate));
  push_bank_undo_snapshot(history.undo_history, std::move(old));
  return true;
}

std::expected<void, std::string> finish_library_edit(BankEditHistory& history, BankLibrary edited) {
  // The size is checked before anything is installed, so a refusal leaves the working library and
  // the snapshots untouched.
  if (bank_library_file_size(edited.banks) > kMaxBankLibraryBytes)
    return std::unexpected(std::string(kEditedLibraryTooLarge));
  // An edit that changes nothing still counts as a success, only without an undo step.
  if (!commit_library_edit(history, std::move(edited))) return {};
  // The oldest snapshots go first. The last one stays even when the total is still over the bound,
  // so that the edit just made can be undone.
  while (history.undo_history.size() > 1 && retained_size(history) > kMaxBankHistoryBytes)
    history.undo_history.pop_front();
  return {};
}

// The library being left is overwritten and not kept, so an undone edit cannot be redone. With no
// snapshot left this does nothing.
void undo_bank_edit(BankEditHistory& history) {
  if (history.undo_history.empty()) return;
  history.working_library = std::move(history.undo_history.back());
  history.undo_history.pop_back();
}

}  // namespace zk::bank_library
