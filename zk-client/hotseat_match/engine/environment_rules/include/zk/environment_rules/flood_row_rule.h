// The flooding of one row as the turn settlement's water row rule.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"
#include "zk/engine/team_bars.h"
#include "zk/environment_rules/flooding.h"

namespace zk::environment_rules {

// Floods each row the rising water reaches with flood_terrain_row over the context's records.
class FloodRowRule final : public engine::WaterRowRule {
 public:
  explicit FloodRowRule(const FloodContext& context) noexcept : context_(context) {}
  [[nodiscard]] std::expected<void, base::TextError> apply_water_row(std::int32_t row) override {
    return flood_terrain_row(context_, row);
  }

 private:
  FloodContext context_;
};

}  // namespace zk::environment_rules
