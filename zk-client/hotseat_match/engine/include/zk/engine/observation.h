// The read-only views of the match engine that the presentation and the controls take between
// ticks: the observed entry list (the bodies and scene tasks of the scene task tree in drawing
// order, each checked against its owner), what holds a scene task address, the pre-action banner's
// team, the match status record the match window reads every frame, and whether the acting tumbet's
// team still owns a live world object its weapon can act on. None of them changes the engine.
//
// The engine's turn record is sim::TurnRecord; the turn words these views read map onto it as:
// turn.active = owner_present, turn.team = owner_team, turn.tumbet = owner_member, turn.phase =
// phase, turn.remaining = turn_left_ms, turn.retreat = retreat_left_ms. The turn's control words
// (controls_ended, shooting_acknowledgement, controller_blocked and the per-team selection pauses)
// are the engine's `turn_control`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/projectile_record.h"

namespace zk::engine {

struct MatchEngine;
struct SceneChild;
struct SceneTaskEntry;
class WorldObjectReader;
struct WeaponEntryWords;

// One entry of the observed list.
struct ObservedEntry {
  static constexpr std::uint16_t kWorldEnd = 0;
  static constexpr std::uint16_t kTeamHeader = 1;
  static constexpr std::uint16_t kListEnd = 2;
  static constexpr std::uint16_t kBody = 3;
  static constexpr std::uint16_t kSceneTask = 4;

  std::uint16_t tag = kListEnd;
  std::uint32_t team = 0;        // tag 1
  std::uint16_t scene_task = 0;  // tag 4
  std::uint64_t task_value = 0;  // tag 4
  PhysicalIdentity body{};       // tag 3
  friend bool operator==(const ObservedEntry&, const ObservedEntry&) = default;
};

// The team the pre-action banner names: its pause time and its name, borrowed from the engine's
// configuration (valid while the engine's configuration is unchanged).
struct PreActionBanner {
  std::uint32_t pause_ms = 0;
  std::span<const std::uint8_t> team_name{};
};

using TeamMember = std::pair<std::uint32_t, std::uint32_t>;  // (team number, member number)

struct MatchStatus {
  std::optional<TeamMember> turn_actor{};
  std::optional<std::uint8_t> controls_ended{};
  std::optional<std::uint8_t> shooting_acknowledgement{};
  std::optional<std::int32_t> retreat{};
  std::optional<TeamMember> active_selection{};
  std::optional<std::uint8_t> controller_blocked{};
  std::optional<std::uint32_t> active_holding{};
  std::int32_t remaining = 0;
  friend bool operator==(const MatchStatus&, const MatchStatus&) = default;
};

// What the live-object test reads of the configuration's weapon list: the entry of an index, none
// past the end of the list.
class WeaponListReader {
 public:
  virtual ~WeaponListReader() = default;
  [[nodiscard]] virtual std::optional<WeaponEntryWords> weapon_entry(std::uint64_t index) const = 0;
};

[[nodiscard]] std::expected<std::vector<ObservedEntry>, base::TextError> collect_observed_events(
    const MatchEngine& engine);

// What holds one of the 96 scene task addresses between ticks: the scene task slot there while it is
// taken (a damage text), otherwise the live scene child at the same index (a bubble or a trail puff),
// otherwise nothing. The two tables share the addresses and never hold the same one at once; the
// draw tasks name either by its address. The pointers borrow from the engine.
struct SceneTaskAddressOwner {
  const SceneTaskEntry* task = nullptr;
  const SceneChild* child = nullptr;
};

// The owner of an address 0..95; an address beyond them is a broken invariant.
[[nodiscard]] SceneTaskAddressOwner scene_task_address_owner(const MatchEngine& engine, std::size_t address);

[[nodiscard]] std::expected<PreActionBanner, base::TextError> pre_action_banner_team(
    const MatchEngine& engine, std::uint32_t team);

[[nodiscard]] MatchStatus observe_match_status(const MatchEngine& engine);

// From `cursor` on, the index of the first occupied world object of the team that its weapon can
// act on; the cursor is left just past it, or at the end.
[[nodiscard]] std::optional<std::size_t> next_live_team_object(std::size_t& cursor,
                                                               const ProjectileTable& objects,
                                                               std::uint32_t team,
                                                               const WorldObjectReader& reader,
                                                               const WeaponListReader& weapons);

[[nodiscard]] bool active_actor_has_live_object(const MatchEngine& engine, std::uint64_t slot,
                                                const WorldObjectReader& reader,
                                                const WeaponListReader& weapons);

}  // namespace zk::engine
