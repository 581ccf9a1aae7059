// The tick services' stand-ins.
#include "zk/tick_testkit/tick_doubles.h"

#include "zk/base/crash.h"

namespace zk::tick_testkit {
namespace {

constexpr std::uint32_t td_kTeleportDepartureSprite = 312;
constexpr std::uint32_t td_kOrdinaryDeathSprite = 14;
// The rate at which the ordinary death plays through once, in about a hundred ticks.
constexpr std::int32_t td_kDeathRate = 0x40000;

}  // namespace

masks::OwnedFootprint solid_footprint(std::uint16_t width, std::uint16_t height) {
  auto footprint = masks::new_mask_plane(width, height);
  ZK_CHECK(footprint.has_value(), "test footprint");
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) footprint->set_pixel(x, y);
  }
  footprint->offset_x = -(width / 2);
  footprint->offset_y = -(height - 1);
  return *footprint;
}

masks::MatchFootprints tumbet_footprints() {
  masks::MatchFootprints footprints;
  footprints.tumbet = solid_footprint(kTumbetFootprintWidth, kTumbetFootprintHeight);
  footprints.projectile = solid_footprint(7, 5);
  return footprints;
}

std::expected<void, base::TextError> EverySprite::load_profile_sprites(std::span<const std::uint32_t>) {
  return {};
}

std::expected<sim::ProviderEntry, base::TextError> EverySprite::lookup_match_sprite(std::uint32_t sprite,
                                                                                    std::int32_t phase) {
  // The Teleport's departure pose plays once, in about a second, as a pose in the game data does: the
  // launch waits for it to end, and at the slow cycle of the other sprites a tumbet would stand in it
  // for longer than a turn.
  if (sprite == td_kTeleportDepartureSprite) return sim::ProviderEntry{phase, sprite, 0x10000, 0, 2};
  if (death_plays_once && sprite == td_kOrdinaryDeathSprite)
    return sim::ProviderEntry{phase, sprite, td_kDeathRate, 0, 8};
  return sim::ProviderEntry{phase, sprite, 0x1000, 1, 8};
}

}  // namespace zk::tick_testkit
