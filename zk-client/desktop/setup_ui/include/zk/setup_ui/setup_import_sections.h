// The body of the strike setup column's "Teams and schemes" section: the imports of a team pool, an
// option scheme and a weapon scheme from the game-data folder, each a data job, with what they
// brought: the six team-slot choices and their apply button, the option scheme's summary and the
// starting health, the weapon choice with its initial stock and executable settings; and, at its
// end, the collapsible "Legacy files" section.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/setup_ui/legacy_inspection.h"
#include "zk/setup_ui/team_slots.h"
#include "zk/ui/status_line.h"

namespace zk::formats {
class TeamPool;
}  // namespace zk::formats

namespace zk::setup_ui {

inline constexpr std::size_t kWeaponChoiceRows = 38;
inline constexpr std::size_t kWeaponImageBytes = 5'344;
inline constexpr std::string_view kLegacySectionTitle = "Legacy files";
inline constexpr std::string_view kTeamsImportKey = "setup-import-teams";
inline constexpr std::string_view kOptionsImportKey = "setup-import-options";
inline constexpr std::string_view kWeaponsImportKey = "setup-import-weapons";
inline constexpr std::string_view kWeaponChoiceKey = "setup-weapon-choice";

struct OptionSummary {
  std::uint16_t round_time = 0;
  std::uint16_t turn_time = 0;
  std::uint8_t wind_strength = 0;
  // The stored value: one less than the shots shown.
  std::uint8_t default_shots = 0;
  std::uint8_t water_rise = 0;
  bool oil_drums = false;
};

// The two summary lines of an option scheme.
[[nodiscard]] std::array<std::string, 2> option_summary_lines(const OptionSummary& summary);

// The row label of a frontend weapon slot 0..37: the long name of the GAME slot behind it.
[[nodiscard]] std::string_view weapon_choice_label(std::size_t frontend_slot);

// "Initial stock: {}" for the chosen row of a 5,344-byte weapon scheme image: "Unlimited" for the
// word 10, else the word's low byte.
[[nodiscard]] std::string initial_stock_line(const std::array<std::uint8_t, kWeaponImageBytes>& image,
                                             std::size_t frontend_slot);

// The executable weapon setting view as the section reads it.
struct WeaponSettingLine {
  enum class Kind : std::uint8_t { None, DividesByZero, Present };
  Kind kind = Kind::None;
  std::uint64_t game_offset = 0;
  std::uint32_t delay = 0;
  std::uint32_t crate_weight = 0;
};
[[nodiscard]] std::optional<std::string> weapon_setting_text(const WeaponSettingLine& line);

struct SetupImportFields {
  ui::StatusLine setup_status;
  std::string& team_pool_filename;
  std::string& option_scheme_filename;
  std::string& weapon_scheme_filename;
  const std::string& team_pool_note;
  const std::string& option_scheme_note;
  const std::string& weapon_scheme_note;
  const formats::TeamPool* team_pool = nullptr;
  TeamSlotEntries& team_picks;
  std::optional<OptionSummary> option_summary{};
  const std::array<std::uint8_t, kWeaponImageBytes>* applied_weapon_scheme = nullptr;
  // Edits of the weapon scheme are waiting to be applied.
  bool weapon_edits_pending = false;
  std::uint64_t& chosen_weapon_slot;
  LegacyInspectionFields legacy;
};

class SetupImportServices : public LegacyInspectionServices {
 public:
  [[nodiscard]] virtual std::expected<void, std::string> start_team_pool_import(std::string file_name) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_option_scheme_import(
      std::string file_name) = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_weapon_scheme_import(
      std::string file_name) = 0;
  // Applies the picks to the setup; the setup draft's team entry count, or the refusal's sentence.
  [[nodiscard]] virtual std::expected<std::size_t, std::string> apply_imported_team_pool(
      const TeamSlotEntries& picks) = 0;
  // The starting health of the resolved rules; none when they are unavailable or refused.
  [[nodiscard]] virtual std::optional<std::uint16_t> starting_health() const = 0;
  [[nodiscard]] virtual WeaponSettingLine weapon_setting_line(std::size_t frontend_slot) const = 0;
  // Keeps the control that started a job, for the focus to return to it.
  virtual void set_job_return_focus(std::uint64_t /*widget*/) {}
};

void setup_import_sections(SetupImportFields fields, SetupImportServices& services, ui::Ui& ui);

}  // namespace zk::setup_ui
