// The motion record and the projectile motion state as templates over the field appenders, so that
// the projectile table and the graves write them with the mode fixed (ModeOut) and into the same
// staging block as the fields around them. config_section.h's write_motion_record and
// write_projectile_motion_state are the same records for callers that hold a SnapshotWriter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "field_out.h"
#include "zk/sim/launched_body.h"

namespace zk::replay::detail {

// A prefix and the sub-prefix built on it, both only in named mode.
template <typename Out>
[[nodiscard]] std::string sub(const Out& out, std::string_view prefix, std::string_view name) {
  return out.named() ? fmt::format("{}.{}", prefix, name) : std::string();
}

inline constexpr std::array<std::string_view, 10> kMotionWords = {
    "velocity", "wind",         "random",         "gravity",        "bounce",
    "friction", "primary_fuse", "secondary_fuse", "collision_mask", "impact_mask"};

template <typename Out, typename Motion>
void motion_record(Out& out, std::string_view p, const Motion& m, std::uint8_t late_notice) {
  out.u32_list(p, kMotionWords, word(m.velocity), word(m.wind), word(m.random), word(m.gravity),
               word(m.bounce), word(m.friction), word(m.primary_fuse), word(m.secondary_fuse),
               word(m.collision_mask), word(m.impact_mask));
  out.u8(on(p, "late_notice"), late_notice);
}

inline constexpr std::array<std::string_view, 26> kBodyWords = {"x",
                                                                "y",
                                                                "vx",
                                                                "vy",
                                                                "impact_vx",
                                                                "impact_vy",
                                                                "fuse1",
                                                                "fuse2",
                                                                "angular_velocity",
                                                                "angular_phase",
                                                                "motion.vx",
                                                                "motion.vy",
                                                                "motion.a0",
                                                                "motion.a4",
                                                                "motion.a8",
                                                                "motion.b4",
                                                                "motion.b8",
                                                                "motion.bc",
                                                                "motion.direction",
                                                                "mask",
                                                                "force",
                                                                "sleeping",
                                                                "held90",
                                                                "guard_ec",
                                                                "impulse94",
                                                                "wet"};

// The most bytes projectile_motion_state writes: the profile's ten words and its late notice, the
// contact flag and its three words, the 26 body words and four flags. The groups written one after
// another inside its run (see StagedGroup) are the profile with the contact flag, the contact's
// words, and the body.
inline constexpr std::size_t kMotionProfileBytes = 10 * 4 + 1 + 1;
inline constexpr std::size_t kMotionContactBytes = 3 * 4;
inline constexpr std::size_t kMotionBodyBytes = 26 * 4 + 4;
inline constexpr std::size_t kMotionStateBytes = kMotionProfileBytes + kMotionContactBytes + kMotionBodyBytes;

template <typename Out>
void projectile_motion_state(Out& parent, std::string_view p, const sim::PhysicalBody& s) {
  auto run = parent.run(kMotionStateBytes);
  const bool contact = s.contact.present != 0;
  {
    auto out = run.run(kMotionProfileBytes);
    motion_record(out, sub(out, p, "profile"), s.profile, s.profile.late_notice);
    out.flag(on(p, "contact.present"), contact);
  }
  if (contact) {
    auto out = run.run(kMotionContactBytes);
    out.i32(on(p, "contact.edge_mask"), s.contact.edge_mask);
    out.i32(on(p, "contact.reverse_percent"), s.contact.reverse_percent);
    out.i32(on(p, "contact.remaining"), s.contact.remaining);
  }
  auto out = run.run(kMotionBodyBytes);
  out.u32_list(p, kBodyWords, word(s.x), word(s.y), word(s.vx), word(s.vy), word(s.impact_vx),
               word(s.impact_vy), word(s.fuse1), word(s.fuse2), word(s.angular_velocity),
               word(s.angular_phase), word(s.motion.vx), word(s.motion.vy), word(s.motion.a0),
               word(s.motion.a4), word(s.motion.a8), word(s.motion.b4), word(s.motion.b8), word(s.motion.bc),
               word(s.motion.direction), word(s.mask), word(s.force), word(s.sleeping), word(s.held90),
               word(s.guard_ec), word(s.impulse94), word(s.wet));
  out.u8(on(p, "enabled"), s.enabled);
  out.u8(on(p, "detonating"), s.detonating);
  out.u8(on(p, "removed"), s.removed);
  out.u8(on(p, "notice"), s.notice);
}

}  // namespace zk::replay::detail
