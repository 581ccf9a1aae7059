// The edit history of the user's bank library: the saved library (as last loaded or written), the
// working library the editor changes, and the undo ring of earlier working libraries. Every edit
// works on a copy of the working library and installs it through `finish_library_edit`, which checks
// the file size, takes the undo snapshot and trims the ring to 32 snapshots and to 64 MiB of retained
// bytes (shared buffers counted once), always keeping its newest snapshot. Snapshots share the
// catalogue and audio bytes, so many of them cost little more than their texts and maps.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <string>

#include "zk/bank_library/bank_library.h"

namespace zk::bank_library {

inline constexpr std::size_t kMaxUndoSnapshots = 32;

using BankUndoRing = std::deque<BankLibrary>;

struct BankEditHistory {
  BankLibrary saved_library;
  BankLibrary working_library;
  BankUndoRing undo_history;  // oldest at the front
};

// The saved library is a copy of `library`, the working library `library` itself; no undo.
[[nodiscard]] BankEditHistory new_bank_edit_history(BankLibrary library);

// After a save: the written library becomes the saved one and the undo ring is emptied; the working
// library stays.
void record_saved_library(BankEditHistory& history, BankLibrary library);

// The working library becomes a copy of the saved one and the undo ring is emptied.
void discard_bank_edits(BankEditHistory& history);

// Appends a snapshot and drops the oldest while the ring holds more than 32.
void push_bank_undo_snapshot(BankUndoRing& ring, BankLibrary snapshot);

// Installs `candidate` as the working library, the old one becoming the newest snapshot; false, and
// nothing changed, when the candidate equals the working library.
[[nodiscard]] bool commit_library_edit(BankEditHistory& history, BankLibrary candidate);

// The last step of every edit: refuses a result whose file would pass 32 MiB, commits it, and trims
// the undo ring to its memory budget.
[[nodiscard]] std::expected<void, std::string> finish_library_edit(BankEditHistory& history,
                                                                   BankLibrary edited);

// The newest snapshot becomes the working library; nothing without one. There is no redo.
void undo_bank_edit(BankEditHistory& history);

}  // namespace zk::bank_library
