// The missions map: 45 missions in three tiers of fifteen, their locked, open and completed states
// from the player's progress, the nodes' places on the map, the facts of each mission read once per
// asset store from its option file, the detail card's height and the terrain preview reduced to at
// most 640 pixels wide before it is uploaded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/formats/mission_lev.h"
#include "zk/ui/geometry.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
struct Galley;
}

namespace zk::menu_missions {

inline constexpr std::uint8_t kMissionCount = 45;
inline constexpr std::uint8_t kMissionsPerTier = 15;
inline constexpr std::array<std::string_view, 3> kTierLabels = {"Beginner", "Medium", "Expert"};
inline constexpr std::string_view kNoFact = "\u2014";

enum class MissionNodeState : std::uint8_t { Locked, Open, Completed };

// The tier (0 to 2) of a mission; 0 for mission 0.
[[nodiscard]] std::size_t mission_tier(std::uint8_t mission) noexcept;
// Completed when its bit (m - 1) is set; open when 1, 16 or 31, after a completed mission or the
// progress's current mission; locked otherwise. Numbers outside 1 to 45 are locked.
[[nodiscard]] MissionNodeState mission_node_state(std::uint64_t completed, std::uint8_t current,
                                                  std::uint8_t mission) noexcept;
[[nodiscard]] bool mission_unlocked(std::uint64_t completed, std::uint8_t current,
                                    std::uint8_t mission) noexcept;
// Why a mission whose option file is missing from the game-data folder, or cannot be read, cannot
// be played: the card's sentence and the message of the notice a press of its Play button shows.
[[nodiscard]] std::string mission_files_missing_message(std::uint8_t mission);
inline constexpr std::string_view kMissionFilesMissingTitle = "Mission files missing";

// The heading of the detail card: the tier label, with " · Completed" or " · Locked".
[[nodiscard]] std::string mission_heading(std::uint8_t mission, MissionNodeState state);
// "Win Mission {n-1} to unlock it".
[[nodiscard]] std::string mission_locked_message(std::uint8_t mission);
// The accessible name of a node: "Mission {n}" with ", completed" or ", locked".
[[nodiscard]] std::string mission_node_label(std::uint8_t mission, MissionNodeState state);
// The node's place in per cent of the map: index 0 to 14 of its tier on three snaking rows.
[[nodiscard]] ui::Vec2 mission_node_position(std::size_t index) noexcept;

// One mission's facts: present when its option file was read and parsed.
struct MissionOptionsEntry {
  std::uint32_t present = 0;
  std::array<std::uint32_t, formats::kMissionDescriptorKeys> options{};
};

// Appends mission n's entry ("Data/Mission/{n}/MISSION.DAT" read whole and parsed) and returns the
// new length; a number outside 1 to 45 or a file that cannot be read or parsed gives an absent
// entry without an error.
std::size_t push_mission_options(std::vector<MissionOptionsEntry>& list, const assets::AssetStore& store,
                                 std::uint8_t mission);
// The 45 entries of a store, read once.
[[nodiscard]] std::vector<MissionOptionsEntry> load_mission_facts(const assets::AssetStore& store);

// The card's fact rows, label and value: "Turn time", "Round time", "Your team", "Computer team"
// and, for an artillery mission, "Movement"; an absent entry shows "—" in the first four.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> mission_fact_rows(
    const MissionOptionsEntry& entry);

struct MissionCardLayout {
  float inset_x = 0.0F;
  float inset_y = 0.0F;
  std::shared_ptr<const ui::Galley> description{};
  float gap = 0.0F;
  float wrap_width = 0.0F;
  float height = 0.0F;
};
// The detail card's layout at unit u: 15.1u, 1.55u per row, and the description (body face at
// 0.8u wrapped at the card's width less 2.8u) with a gap.
[[nodiscard]] MissionCardLayout mission_card_layout(const ui::Rect& card,
                                                    const std::optional<std::string>& description,
                                                    std::size_t rows, float u);
// The unit the card is drawn at so that it fits `space`: u, or u × max(space / height, 0.5).
[[nodiscard]] float fitted_card_unit(const ui::Rect& card, const std::optional<std::string>& description,
                                     std::size_t rows, float u, float space);

// RGBA pixels with their size.
struct PreviewImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
inline constexpr std::uint32_t kPreviewUploadWidth = 640;
// Unscaled when at most 640 wide (or 0 high), which needs exactly width × height × 4 bytes;
// otherwise reduced to 640 × ceil(640·h / w) by nearest-neighbour sampling, which needs at least
// that many. None when the bytes do not fit.
[[nodiscard]] std::optional<PreviewImage> reduce_mission_preview(std::span<const std::uint8_t> rgba,
                                                                 std::uint32_t width, std::uint32_t height);

}  // namespace zk::menu_missions
