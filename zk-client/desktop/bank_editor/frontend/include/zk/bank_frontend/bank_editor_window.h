// The original-style bank editor window's share of the front end's back handling, and the test of
// whether one of its dialogs is up (the page then disables its controls). A back request closes
// exactly one dialog, the topmost; with none open it is left to the front end's later handlers, which
// finally ask to leave the page.
#pragma once

#include <cstdint>

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::data_source {
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::bank_editor_storage {
struct BankEditingState;
}  // namespace zk::bank_editor_storage

namespace zk::bank_frontend {

// The shell's editor pages and the bank sub-page.
inline constexpr std::uint8_t kSetupEditorPage = 10;
inline constexpr std::uint8_t kLibraryEditorPage = 11;
inline constexpr std::uint8_t kBankSubPage = 4;

struct BankWindowDesk {
  bank_editor_storage::BankEditingState& state;
  std::uint8_t shell_page = 0;
  std::uint8_t sub_page = 0;
  // What stopping the preview needs: the data job slot (a pending preview read is cancelled) and the
  // audio host (the preview's voices stop).
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
};

// Whether the shell shows the bank sub-page of an editor page.
[[nodiscard]] bool bank_editor_page_shown(std::uint8_t shell_page, std::uint8_t sub_page);

// A dialog that disables the page is up: the unsaved-changes or replace confirmation, the metadata
// dialog, the user WAV files page or one of the bank files window's two confirmations.
[[nodiscard]] bool bank_window_dialog_up(const bank_editor_storage::BankEditingState& state);

// A back request while the window is up; true when it was used here. The unsaved-changes
// confirmation uses it up without effect; the replace confirmation leaves it to the later handlers;
// otherwise the topmost of the metadata dialog, the user WAV files page (its preview stopped), the
// two confirmations before opening the saved library, the new scheme dialog, the remove bank
// dialog and the bank files window closes, and the button that opened it takes the focus next.
[[nodiscard]] bool bank_editor_back(BankWindowDesk& desk);

}  // namespace zk::bank_frontend
