// The save of a user file through a temporary slot beside it. The new bytes go into the first free
// of the destination's slots (".{name}.tmp.0" to ".{name}.tmp.7"), are forced to the disk, the
// destination is checked once more, and the slot is renamed over the destination in one step. A
// reader therefore sees the complete old file or the complete new one; a failed, refused or
// cancelled save leaves the old file untouched and its slot removed.
//
// The slots are the record writer's temporary siblings: each is held under its lock while it is
// written, so a slot that nobody holds is a leftover of a killed save and is removed before the
// search instead of using up the destination's slots for good.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "zk/settings_file/temporary_sibling.h"

namespace zk::settings_file {

// The stages of a save that fail with a system error, as the sentences that report them name them.
inline constexpr std::string_view kCreateTemporaryStage = "create temporary file for";
inline constexpr std::string_view kWriteStage = "write";
inline constexpr std::string_view kSyncStage = "sync";
inline constexpr std::string_view kReplaceStage = "replace";

// An error of the operating system, or a refusal that stands in for one (code 0 and its text).
struct SystemError {
  int code = 0;
  std::string text{};
  friend bool operator==(const SystemError&, const SystemError&) = default;
};

// The system's message for the code followed by " (os error N)"; an error that carries a text
// instead (code 0) is that text alone.
[[nodiscard]] std::string io_error_text(const SystemError& error);
[[nodiscard]] std::string io_error_text(std::error_code error);

enum class TemporarySaveCause : std::uint8_t {
  SlotsOccupied,  // every slot of the destination is held by another save
  Io,             // a stage failed with a system error
  Message,        // a check or the gate refused just before the replace
};

struct TemporarySaveError {
  TemporarySaveCause cause = TemporarySaveCause::SlotsOccupied;
  std::string_view stage{};  // Io: one of the stage texts above
  SystemError error{};       // Io
  std::string text{};        // Message
  friend bool operator==(const TemporarySaveError&, const TemporarySaveError&) = default;
};

// The open temporary file of one save. Released unsaved, it is closed and deleted.
using TemporaryFile = TemporarySibling;

// The first free slot of `destination`, created as a new file. Every slot held gives
// SlotsOccupied; any other failure to create a slot stops the search at once (Io, stage
// "create temporary file for").
[[nodiscard]] std::expected<TemporaryFile, TemporarySaveError> create_temporary_file(
    const std::string& destination);

// A check the caller supplies: nothing, or why the save must stop.
using SaveGate = std::function<std::expected<void, std::string>()>;

// What is checked of the destination just before the replace, around the gate's second run; an
// empty check passes.
struct PreReplaceChecks {
  SaveGate destination{};     // before the gate: the entry may still be replaced
  SaveGate stored_version{};  // after the gate: the stored file was not written by a newer version
};

// Saves `bytes` as `destination` through a temporary slot. The gate (empty: always passes) runs
// before the bytes are written (a refusal is Io at stage "write" carrying the gate's text) and again
// before the replace (a refusal is Message). The old file is never opened for writing: only the
// rename replaces it, and the folder is flushed after the rename so that the new name lasts. The
// caller has checked the folder; this routine creates none.
[[nodiscard]] std::expected<void, TemporarySaveError> save_via_temporary_file(
    const std::string& destination, std::span<const std::uint8_t> bytes, const SaveGate& gate,
    const PreReplaceChecks& checks = {});

}  // namespace zk::settings_file
