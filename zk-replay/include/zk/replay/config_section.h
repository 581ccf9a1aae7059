// The rules of a match in the state projection: the configuration section ("config." paths) and the
// records that several sections share (blast and fuse, weapon effect, motion, projectile motion
// state). Each encoder appends under a prefix that becomes the first piece of every path; in compact
// mode the prefix is never read, so callers pass an empty one.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/replay/snapshot_writer.h"

namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::weapons {
struct BallisticGroup;
struct MeleeGroup;
struct MineRecord;
}  // namespace zk::weapons
namespace zk::sim {
struct LaunchSettings;
struct PhysicalBody;
}  // namespace zk::sim

namespace zk::replay {

// The fixed computer-player policy values every configuration with a computer part projects.
inline constexpr std::uint32_t kCpuPolicyValues[9] = {1, 128, 8192, 4096, 256, 4, 50, 1, 0};

void project_config_section(SnapshotWriter& writer, const configuration::MatchConfiguration& configuration);

void write_blast_fuse_record(SnapshotWriter& writer, std::string_view prefix,
                             const weapons::MineRecord& record);
void write_weapon_effect_record(SnapshotWriter& writer, std::string_view prefix,
                                const weapons::MeleeGroup& effect);
void write_motion_record(SnapshotWriter& writer, std::string_view prefix,
                         const weapons::BallisticGroup& motion);
void write_motion_record(SnapshotWriter& writer, std::string_view prefix, const sim::LaunchSettings& motion);
void write_projectile_motion_state(SnapshotWriter& writer, std::string_view prefix,
                                   const sim::PhysicalBody& state);

}  // namespace zk::replay
