// The original-style bank editor's main page: the front end's header (Back, the heading, the bank
// library button), the sound-bank tool's main dialog (template 102, or its built-in layout) in a
// raised panel with the tool's background tiled over it, holding the scheme picker with "Save as…"
// and "Delete…", the samples list and the column of Play, Stop, "Set…", "Restore" and "Finish", and
// the status line below. The page keeps nothing of its own: it reads and changes the bank editor's
// state and only raises the flags of the dialogs the window draws over it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/geometry.h"

namespace zk::audio {
class AudioHost;
}  // namespace zk::audio

namespace zk::data_source {
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::bank_frontend {

struct BankToolCache;

// A control of the tool's main dialog; the value is also its hint number.
enum class BankControlRole : std::uint8_t {
  SchemeLabel = 0,
  SamplesLabel = 1,
  SchemePicker = 2,
  SampleList = 3,
  SaveAs = 4,
  Delete = 5,
  Play = 6,
  Stop = 7,
  Set = 8,
  Restore = 9,
  Finish = 10,
};

inline constexpr std::uint16_t kBankMainDialog = 102;
inline constexpr std::uint16_t kBankPanelCaptionString = 1108;
inline constexpr std::string_view kBankPanelCaption = "Sound Configuration";
inline constexpr std::string_view kBankPageHeading = "Sound banks";
inline constexpr std::string_view kBankFilesButton = "Bank library, metadata and sound files";
inline constexpr std::string_view kBankBackKey = "bank-back";
inline constexpr std::string_view kBankFilesKey = "bank-files";
inline constexpr std::string_view kBankSaveAsKey = "bank-save-as";
inline constexpr std::string_view kBankDeleteKey = "bank-delete";
inline constexpr std::string_view kBankActionKey = "original-bank-action";
inline constexpr std::string_view kBankStatusKey = "original-bank-status";
inline constexpr std::string_view kBankSchemeRegionKey = "original-bank-scheme";
// The built-in size of the dialog in dialog units (369 x 286 points).
inline constexpr std::int32_t kBankDialogWidthUnits = 246;
inline constexpr std::int32_t kBankDialogHeightUnits = 176;

// The caption string of a role, none for the picker and the list.
[[nodiscard]] std::optional<std::uint16_t> bank_control_caption_id(BankControlRole role);

// The caption of a control: the tool's caption string for the role without its accelerator marks,
// when the tool's captions are loaded and hold it; otherwise the fallback.
[[nodiscard]] std::string original_caption(const BankToolCache* tool, BankControlRole role,
                                           std::string_view fallback);

// Whether the phrase's sound is not its default game-data WAV ("Data/Wav/" + its kind + "/" + its
// file name); none when that path does not normalise.
[[nodiscard]] std::optional<bool> phrase_differs_from_default(const bank_library::SoundBank& bank,
                                                              const bank_library::BankPhrase& phrase);

// What the page borrows of the window for one frame.
struct BankEditorPageDesk {
  bank_editor_storage::BankEditingState& state;
  // The window's tool resources; none before the window first read them.
  const BankToolCache* tool = nullptr;
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
  bank_editor_storage::BankJobSources sources;
  // A speech cue catalogue is loaded ("Save as…" can then create a bank without one selected).
  bool catalogue_loaded = false;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  // One of the window's dialogs is up: the page is drawn disabled.
  bool dialog_up = false;
  // The top-left corner of the 636 x 431 page area.
  ui::Vec2 origin{};
  bool high_contrast = false;
  // The shell's guarded leave of the page (Back and Finish).
  std::function<void()> request_leave_page{};
};

// Draws the page for one frame and carries out what the user did in it.
void bank_editor_page(BankEditorPageDesk& desk, ui::Ui& ui);

}  // namespace zk::bank_frontend
