// The scene tasks that show the health a tumbet lost as a floating number: the table of 96 scene
// task slots with its task order counter, and the operation that adds one damage text to it.
//
// A damage text takes the first free slot. A full table is not an error: the text is simply not
// shown. A refused call leaves the table and its order counter as they were.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/fixed.h"
#include "zk/base/text_error.h"

namespace zk::engine {
struct RequestJournal;
}

namespace zk::environment_rules {

inline constexpr std::size_t kSceneTaskSlots = 96;
inline constexpr std::uint8_t kSceneTaskFree = 255;
inline constexpr std::uint8_t kSceneTaskDamageText = 2;
// The decimal digits of the amount, padded with zero bytes.
inline constexpr std::size_t kDamageTextBytes = 16;
// The style byte is the team number plus this (9 to 14 for teams 1 to 6).
inline constexpr std::uint8_t kDamageTextStyleBase = 8;
inline constexpr std::uint32_t kFirstTextTeam = 1;
inline constexpr std::uint32_t kLastTextTeam = 6;
// The three trailing words of a new damage text; the middle one is its starting scale, 1.2.
namespace damage_text_detail {
using namespace base::fixed_literals;
inline constexpr base::Fixed kStartScale = 1.2_fx;
}  // namespace damage_text_detail
inline constexpr std::array<std::int64_t, 3> kDamageTextWords{0, damage_text_detail::kStartScale.raw(), 0};

inline constexpr std::string_view kDamageTextTeamFont = "The removed damage text has no checked team font.";

struct SceneTask {
  std::uint8_t kind = kSceneTaskFree;
  std::uint8_t style = 0;
  std::int32_t value = 0;  // the caller's value for the task
  std::array<std::uint8_t, kDamageTextBytes> text{};
  std::uint64_t order = 0;   // taken from the table's counter
  std::uint64_t anchor = 0;  // the caller's anchor word
  std::array<std::int64_t, 3> words{};
  friend bool operator==(const SceneTask&, const SceneTask&) = default;
};

struct SceneTaskTable {
  std::array<SceneTask, kSceneTaskSlots> tasks{};
  std::uint64_t next_order = 0;
  friend bool operator==(const SceneTaskTable&, const SceneTaskTable&) = default;
};

// The anchor word of a position: x (16.16) in the low half, y (16.16) in the high half.
[[nodiscard]] std::uint64_t damage_text_anchor(std::int32_t x, std::int32_t y) noexcept;

// Adds a damage text for team 1..6 (else "The removed damage text has no checked team font.") to
// the first free slot and journals it as a scene child (slot index, order). An exhausted order
// counter fails with "Scene child order exhausted."; a refused journal fails with its own text
// ("The match task event budget is exhausted.").
[[nodiscard]] std::expected<void, base::TextError> spawn_damage_text_task(
    SceneTaskTable& table, std::uint64_t anchor, std::uint32_t amount, std::uint32_t team, std::int32_t value,
    engine::RequestJournal& journal);

// The damage text of an actor removed at (x, y) (16.16), as the actor step asks for it: anchored
// at that position, the value being the rank of the actor's identity in the registry.
[[nodiscard]] std::expected<void, base::TextError> construct_damage_text_task(
    SceneTaskTable& table, engine::RequestJournal& journal, std::int32_t x, std::int32_t y,
    std::uint32_t damage, std::uint32_t team, std::uint64_t rank);

}  // namespace zk::environment_rules
