// A stand-in for the round series' supply preview: it hands back the preview and the page a test
// sets, and counts how often the view asked for it.
#pragma once

#include <utility>

#include "zk/results_views/round_supplies_view.h"

namespace zk::results_views::testing {

class SupplyPreviewDouble final : public SupplyPreviewSource {
 public:
  [[nodiscard]] SupplyPreview stockpile_supply_preview() const override {
    ++calls;
    return preview;
  }
  [[nodiscard]] bool results_page() const override { return on_results_page; }

  SupplyPreview preview{};
  bool on_results_page = false;
  mutable int calls = 0;
};

}  // namespace zk::results_views::testing
