// The import of a chosen gameplay effect into the selected user bank. The effect file lies in the
// game data, so it is read on the data-job worker by the bank WAV import and added to the bank when
// the job's result is applied in a later frame; then the added sound, the bank's last, is selected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/bank_editor/effect_choice.h"
#include "zk/bank_library/bank_edit_history.h"

namespace zk::data_source {
struct BankSampleImported;
struct DataSourceState;
}  // namespace zk::data_source

namespace zk::bank_editor {

// The bank library and the bank editor as the effect import uses them; the bank library item
// provides them.
class BankEffectTarget {
 public:
  BankEffectTarget() = default;
  BankEffectTarget(const BankEffectTarget&) = delete;
  BankEffectTarget& operator=(const BankEffectTarget&) = delete;
  virtual ~BankEffectTarget() = default;

  // Appends the effect, whose bytes the data job read and checked, at the end of the user bank's
  // sounds under its file name and sound text; the library's refusal text otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> import_bank_sound_file(
      std::size_t bank, std::string_view file_name, std::string_view text,
      std::span<const std::uint8_t> bytes) = 0;
  // With `has_bank` and a bank of that id: selects the bank and the sound at the index, clamped to
  // its last sound; otherwise clears the editor's selected bank.
  virtual void select_bank_sample(bool has_bank, std::size_t bank, std::uint64_t sound) = 0;
};

// The effect target of the bank library: the effect becomes an Effects phrase of the bank in the
// working library (`add_effect_sound`, undoable), playing the game-data file the job read and
// checked; the selection is the editor's selected bank and phrase.
class LibraryEffectTarget final : public BankEffectTarget {
 public:
  LibraryEffectTarget(bank_library::BankEditHistory& history, std::optional<std::uint64_t>& selected_bank,
                      std::uint64_t& selected_phrase) noexcept
      : history_(history), selected_bank_(selected_bank), selected_phrase_(selected_phrase) {}

  [[nodiscard]] std::expected<void, std::string> import_bank_sound_file(
      std::size_t bank, std::string_view file_name, std::string_view text,
      std::span<const std::uint8_t> bytes) override;
  void select_bank_sample(bool has_bank, std::size_t bank, std::uint64_t sound) override;

 private:
  bank_library::BankEditHistory& history_;
  std::optional<std::uint64_t>& selected_bank_;
  std::uint64_t& selected_phrase_;
};

// The game-data path the effect is read from.
[[nodiscard]] std::string bank_effect_path(std::string_view file_name);

// Starts the pending import, if any, as the bank sound data job over the open game data; the
// request then waits as the running import. A refused start (no game data open, the slot busy) puts
// its reason into the editor's message and drops the request.
void start_bank_effect_import(BankEffectChoiceState& state, data_source::DataSourceState& data);

// Applies a bank sound result: when it is the running import's, the effect is added to its bank and
// selected, or the library's refusal becomes the editor's message. Returns whether it took the
// result.
bool apply_bank_effect_result(BankEffectChoiceState& state, BankEffectTarget& target,
                              const data_source::BankSampleImported& result);

// Called every frame: when the worker has stopped without a result for the running import (it
// failed or was cancelled), the import ends and the editor's message says why.
void settle_bank_effect_import(BankEffectChoiceState& state, const data_source::DataSourceState& data);

}  // namespace zk::bank_editor
