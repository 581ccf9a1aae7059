// The original-style bank editor's user bank picker: the drop-down at dialog control 1001 that
// proposes one of the working library's user banks, in their stored order, to edit. It only
// proposes: the page compares `chosen` with the selection afterwards and makes the switch.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/ui/ui.h"

namespace zk::bank_library {
struct BankEditHistory;
}  // namespace zk::bank_library

namespace zk::dialog_geometry {
struct DialogGeometry;
}  // namespace zk::dialog_geometry

namespace zk::bank_frontend {

inline constexpr std::uint32_t kUserBankPickerControl = 1001;
inline constexpr std::string_view kUserBankPickerKey = "original-bank-scheme-picker";
inline constexpr std::string_view kUserBankPickerLabel = "User bank to edit";
inline constexpr std::string_view kChooseAUserBank = "Choose a user bank";

struct UserBankPickerDesk {
  // The selected bank at the start of the page.
  std::optional<std::uint64_t> current;
  const bank_library::BankEditHistory& history;
  bool busy = false;
  dialog_geometry::DialogGeometry& geometry;
  // In and out: the page's copy of `current`, replaced by a clicked row's bank.
  std::optional<std::uint64_t>& chosen;
  // Where the anchor's response is left for the page's hint line and focus return.
  ui::Response* anchor_response = nullptr;
};

// Draws the picker in the page's region (keyed "original-bank-scheme" at control 1001). While busy
// the anchor is disabled. The list stays open after a click, so a second row replaces the first
// choice; it closes by the drop-down's own rules.
void user_bank_picker(UserBankPickerDesk& desk, ui::Ui& region);

}  // namespace zk::bank_frontend
