// The original-style bank editor's samples list: the rows of the selected user bank inside dialog
// control 1005, black with cyan text and the selected row yellow with red text, a blue marker for a
// user sound, each row's size at the last sixth, a vertical scroll with its 8-point bar, keyboard
// navigation, and the pick and double click it reports to the page. It keeps only its scroll offset
// and its last click in the UI memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zk/bank_frontend/bank_sample_rows.h"
#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"

namespace zk::dialog_geometry {
struct DialogGeometry;
}  // namespace zk::dialog_geometry

namespace zk::bank_frontend {

// The dialog control the list stands for, and the list's keys.
inline constexpr std::uint32_t kBankSamplesControl = 1005;
inline constexpr std::string_view kBankSamplesKey = "original-bank-samples";
inline constexpr std::string_view kBankSampleKey = "original-bank-sample";
inline constexpr std::string_view kBankLastClickKey = "original-bank-last-click";
inline constexpr std::string_view kBankSamplesLabel = "Bank samples";
inline constexpr float kBankSampleRowHeight = 16.0F;
// Two clicks on one row at most half a second apart make a double click. The gap between two input
// times is taken in whole milliseconds, so that the rounding of the clock's readings cannot move a
// gap of exactly half a second to either side.
inline constexpr long long kBankSampleDoubleClickMilliseconds = 500;

struct BankSamplesListInput {
  ui::Rect rect{};
  std::span<const BankSampleRow> rows{};
  bool bank_selected = false;
  std::uint64_t selected_phrase = 0;
  bool busy = false;
  bool high_contrast = false;
};

struct BankSamplesListOutput {
  // The row responses in display order.
  std::vector<ui::Response> rows;
  // The phrase clicked or reached by the keys in this frame; a key move overrides a click.
  std::optional<std::uint64_t> picked;
  // A click completed a double click on its row.
  bool activated = false;
};

[[nodiscard]] BankSamplesListOutput bank_samples_list(dialog_geometry::DialogGeometry& geometry, ui::Ui& ui,
                                                      const BankSamplesListInput& input);

}  // namespace zk::bank_frontend
