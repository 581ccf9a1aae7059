// What a mission's own data decides about its match: the sixteen descriptor words checked against
// the ranges a mission may use, the mission's option scheme built from its option file and its
// descriptor, the two teams of its pool, its fixed seed and the hotseat counts it imposes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/mission_progress/mission_progress.h"

namespace zk::mission_setup {

inline constexpr std::size_t kDescriptorWords = 16;
using DescriptorWords = std::array<std::int32_t, kDescriptorWords>;
using TeamRecord = std::array<std::uint8_t, formats::kTeamRecordBytes>;
using MissionOptions = std::array<std::uint8_t, formats::kOptionFullBytes>;

inline constexpr std::string_view kHumanTeamText = "Choose a human team before starting a mission.";
inline constexpr std::string_view kComputerTeamText =
    "This mission computer-team profile is not supported. Your previous selection is retained.";
inline constexpr std::string_view kTimerHazardCrateText =
    "Mission descriptor has an unsupported timer, hazard or crate profile.";

// The checked descriptor; word i holds the value of the i-th key of the mission's option text.
class MissionDescriptor {
 public:
  enum Word : std::uint8_t {
    RoundTime,
    TurnTime,
    MineCount,
    TumbetSelect,
    Artillery,
    ForcePlayerFirst,
    HumanTumbets,
    CpuTumbets,
    HumanEnergy,
    CpuEnergy,
    SecretWeapons,
    Boobytraps,
    CrateDrops,
    EnergyReduce,
    WaterRise,
    Oildrums,
  };
  [[nodiscard]] std::int32_t operator[](Word word) const noexcept { return words_[word]; }
  [[nodiscard]] const DescriptorWords& words() const noexcept { return words_; }
  friend bool operator==(const MissionDescriptor&, const MissionDescriptor&) = default;

 private:
  friend std::expected<MissionDescriptor, std::string> check_mission_descriptor(const DescriptorWords& words);
  explicit MissionDescriptor(const DescriptorWords& words) noexcept : words_(words) {}
  DescriptorWords words_{};
};

// The words checked in a fixed order: the 0/1 words, the tumbet counts, the health, then the timer,
// hazard and crate words; the first failure decides the sentence.
[[nodiscard]] std::expected<MissionDescriptor, std::string> check_mission_descriptor(
    const DescriptorWords& words);

// The mission's 135-byte option scheme: the mission file's words with the descriptor's in their
// places, every word inside the option ranges.
[[nodiscard]] std::expected<MissionOptions, std::string> build_mission_options(
    const MissionDescriptor& descriptor, base::Bytes option_file);

// The computer team of a mission's team pool: its first record, whose control byte must be 1 to
// 128. A pool of partial or more than 100 records comes from damaged mission files and is refused
// with the pool's sentence.
[[nodiscard]] std::expected<TeamRecord, std::string> mission_computer_team(base::Bytes pool);

// Refuses a record controlled by the computer.
[[nodiscard]] std::expected<void, std::string> check_mission_human_team(const TeamRecord& record);

// The human team's record followed by the computer team's.
[[nodiscard]] std::vector<std::uint8_t> two_team_pool(const TeamRecord& human, const TeamRecord& computer);

// The fixed seed of mission n and its decimal text for the setup.
[[nodiscard]] std::uint32_t mission_seed(mission_progress::OriginalMissionNumber mission) noexcept;
[[nodiscard]] std::string mission_seed_text(mission_progress::OriginalMissionNumber mission);

// The nine hotseat count bytes a mission imposes: the two teams' tumbets, four unused slots, the
// player-first flag, 100 and 3.
[[nodiscard]] std::array<std::uint8_t, 9> mission_tumbet_counts(const MissionDescriptor& descriptor) noexcept;

// "MissionTerrain/{n}.lnd", the label a mission's landscape is prepared under.
[[nodiscard]] std::string mission_terrain_label(mission_progress::OriginalMissionNumber mission);

}  // namespace zk::mission_setup
