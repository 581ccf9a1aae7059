// The original-style bank editor's metadata dialog: the bank's display name and the selected
// sample's display name and description, which the sound-bank tool has no place for, edited in a
// draft and applied to the working library only while nothing the draft was opened on has changed.
#pragma once

#include <string_view>

#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::data_source {
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::bank_frontend {

inline constexpr std::string_view kMetadataDialogKey = "original-bank-metadata";
inline constexpr std::string_view kMetadataNameKey = "bank-metadata-name";
inline constexpr std::string_view kMetadataSampleKey = "bank-metadata-sample";
inline constexpr std::string_view kMetadataDescriptionKey = "bank-metadata-description";
inline constexpr std::string_view kApplyMetadata = "Apply metadata";
inline constexpr std::string_view kCancelMetadata = "Cancel metadata";
inline constexpr std::string_view kOpenMetadataFirst = "Open bank metadata first.";
inline constexpr std::string_view kMetadataSourcesChanged =
    "The selected bank or sample changed. Cancel and reopen metadata.";
inline constexpr std::string_view kMetadataApplied =
    "Metadata applied to the working bank. Save the library to retain it.";

struct BankMetadataDesk {
  bank_editor_storage::BankEditingState& state;
  data_source::DataJobSlot& slot;
  // The opened game data, its folder and generation now.
  bank_editor_storage::BankJobSources sources;
};

// Applies the draft's texts when nothing it was opened on changed; reports through `status`.
void apply_bank_metadata(BankMetadataDesk& desk);

// Draws the dialog while `metadata_dialog` is present and carries out its buttons.
void draw_bank_metadata_dialog(BankMetadataDesk& desk, const ui::UiContext& context);

}  // namespace zk::bank_frontend
