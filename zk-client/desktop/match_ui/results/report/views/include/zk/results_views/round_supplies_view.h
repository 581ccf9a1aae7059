// The supplies each team starts a round with, in a section the user opens and closes: on the setup
// pages those of the setup about to be played, after a round those of the next round or, once the
// series is decided, what remained; with the option scheme's settings that shape them. The figures
// come from the round series' supply preview, asked afresh every frame; the view only lays them out
// and keeps nothing but whether its section is open.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::results_views {

inline constexpr std::size_t kSupplySlots = 48;
// A count of this or more is unlimited.
inline constexpr std::uint8_t kUnlimitedSupply = 128;
inline constexpr std::string_view kRoundSuppliesKey = "retained-round-supplies";

using SupplyCounts = std::array<std::uint8_t, kSupplySlots>;

// What one team will have, by weapon slot 0 to 47.
struct TeamSupplyPreview {
  std::string name{};
  std::uint64_t key = 0;
  // What the team had left at the end of the last round, when known.
  std::optional<SupplyCounts> remaining{};
  // What the team will start with.
  SupplyCounts prepared{};
};

// The figures of a preview.
struct SupplyFigures {
  bool stockpiling = false;
  // The shell is not on the results page, or a series is under way that is not decided yet.
  bool next_round_follows = false;
  bool secret_weapons = false;
  std::uint8_t crate_chance = 0;
  std::uint8_t intelligent_crates = 0;
  std::uint8_t crate_health_difference = 0;
  std::vector<TeamSupplyPreview> teams{};
};

struct SupplyPreviewError {
  std::string message{};
};

// Nothing to show (no setup or no selected team), an error, or the figures.
using SupplyPreview = std::variant<std::monostate, SupplyPreviewError, SupplyFigures>;

// The round series' preview of the supplies over the desktop it was made for, and the page the
// desktop shows.
class SupplyPreviewSource {
 public:
  SupplyPreviewSource() = default;
  SupplyPreviewSource(const SupplyPreviewSource&) = delete;
  SupplyPreviewSource& operator=(const SupplyPreviewSource&) = delete;
  virtual ~SupplyPreviewSource() = default;
  [[nodiscard]] virtual SupplyPreview stockpile_supply_preview() const = 0;
  // Whether the shell shows the results page.
  [[nodiscard]] virtual bool results_page() const = 0;
};

// The section's title for the page and the preview.
[[nodiscard]] std::string_view round_supplies_title(bool results_page, bool next_round_follows);
// A count as the view writes it: "Unlimited" from 128 on, else the number.
[[nodiscard]] std::string supply_count_text(std::uint8_t count);
// The weapon name of supply slot 0 to 47.
[[nodiscard]] std::string_view supply_slot_name(std::size_t slot);

void round_supplies_view(ui::Ui& ui, const SupplyPreviewSource& source);

}  // namespace zk::results_views
