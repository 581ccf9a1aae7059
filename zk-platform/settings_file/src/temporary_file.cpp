// The save through a temporary slot, in its fixed order of stages.
#include "zk/settings_file/temporary_file.h"

#include <utility>

#include <fmt/format.h>

namespace zk::settings_file {
namespace {

// Runs a save as a fixed chain: claim a slot, ask the gate, write and sync, check again, rename.
// The first stage to fail ends the chain and is reported with its cause, and the temporary file's
// destructor cleans up behind it. The small helpers here shape those errors and let an empty check
// pass.
[[nodiscard]] std::unexpected<TemporarySaveError> io_failure(std::string_view stage, SystemError error) {
  return std::unexpected(TemporarySaveError{TemporarySaveCause::Io, stage, std::move(error), {}});
}

[[nodiscard]] std::unexpected<TemporarySaveError> refusal(std::string text) {
  return std::unexpected(TemporarySaveError{TemporarySaveCause::Message, {}, {}, std::move(text)});
}

[[nodiscard]] std::expected<void, std::string> run(const SaveGate& check) {
  // Calling an empty std::function would throw, so a check that was not supplied counts as passed.
  if (!check) return {};
  return check();
}

}  // namespace

std::string io_error_text(const SystemError& error) {
  // Code 0 marks a refusal in words, returned unchanged. Code 2 gives "No such file or directory
  // (os error 2)".
  if (error.code == 0) return error.text;
  return fmt::format("{} (os error {})", std::error_code(error.code, std::generic_category()).message(),
                     error.code);
}

std::string io_error_text(std::error_code error) {
  return io_error_text(SystemError{error.value(), error.message()});
}

std::expected<TemporaryFile, TemporarySaveError> create_temporary_file(const std::string& destination) {
  auto created = TemporarySibling::create(destination);
  if (created) return std::move(*created);
  // Full slots get their own cause because no system error stands behind them.
  if (created.error().step == ReplaceStep::NoFreeSlot)
    return std::unexpected(TemporarySaveError{TemporarySaveCause::SlotsOccupied, {}, {}, {}});
  return io_failure(kCreateTemporaryStage, SystemError{created.error().error_number, {}});
}

std::expected<void, TemporarySaveError> save_via_temporary_file(const std::string& destination,
                                                                std::span<const std::uint8_t> bytes,
                                                                const SaveGate& gate,
                                                                const PreReplaceChecks& checks) {
  // Every return before the rename releases the temporary file, which deletes it.
  auto temporary = create_temporary_file(destination);
  if (!temporary) return std::unexpected(std::move(temporary).error());
  // Code 0 lets the gate's own text stand in for a system message.
  if (auto open = run(gate); !open) return io_failure(kWriteStage, SystemError{0, std::move(open).error()});
  if (auto written = temporary->write_and_sync(bytes); !written) {
    // Writing and syncing are one call, so the failed step decides which stage is named.
    const std::string_view stage = written.error().step == ReplaceStep::Sync ? kSyncStage : kWriteStage;
    return io_failure(stage, SystemError{written.error().error_number, {}});
  }
  if (auto placed = run(checks.destination); !placed) return refusal(std::move(placed).error());
  // The gate is asked again because its answer may have changed during the write.
  if (auto open = run(gate); !open) return refusal(std::move(open).error());
  // A newer program that saved the file while these bytes were written is never overwritten.
  if (auto kept = run(checks.stored_version); !kept) return refusal(std::move(kept).error());
  if (auto committed = temporary->commit(destination); !committed)
    return io_failure(kReplaceStage, SystemError{committed.error().error_number, {}});
  return {};
}

}  // namespace zk::settings_file
