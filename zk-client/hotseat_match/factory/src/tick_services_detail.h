// The bodies the tick services derive from an actor's obstacle table: the mover bodies a tumbet's
// movement is swept against and the registry bodies its contacts answer from, index for index with
// the table's rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zk/engine/obstacle_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/contact_response.h"

namespace zk::masks {
struct MatchFootprints;
}

namespace zk::factory::tick_services_detail {

// The mover bodies of the table's rows, each with the footprint of its kind (the tumbet footprint
// for the actors), filled into `bodies`. This and the next are the bodies derived afresh, which
// the keeper below always agrees with.
void mover_bodies(std::vector<sim::MoverBody>& bodies, const engine::ObstacleTable& table,
                  const masks::MatchFootprints& footprints);

// The registry bodies of the table's rows: a world body answers a contact with its own velocity,
// an actor row with nothing.
void contacted_bodies(std::vector<sim::ContactedRegistryBody>& bodies, const engine::ObstacleTable& table);

// Whether an actor row of the table stands within the reach of the moving slot's body this tick: its
// speed in whole pixels in both axes, with a margin for the two footprints and the tick's forces.
inline constexpr std::int64_t kReachMargin = 96;
[[nodiscard]] bool actor_within_reach(const engine::ObstacleTable& table,
                                      const sim::MatchActorSlot& slot) noexcept;

// The same bodies, and the rows' places for the reach test, kept from table to table, so that a
// table the builder rewrote in one row costs the bodies of that row alone. A body is made of its
// row's words and the footprints alone; a keeper handed other footprints than last time, or told
// to forget, derives every body again (the footprints are not changed while it keeps bodies of
// them). Otherwise a body is derived again when its row may have changed since: when
// the table's last build followed the build the bodies were derived from, those are the rows the
// build wrote (see ObstacleTableMemo), else the rows whose stamp differs from the stamp the body
// was derived from, or is 0 (a row's stamp stays only while the row keeps its words).
class ObstacleBodies {
 public:
  // Brings every body to the table as it stands; the views below show the table last followed.
  void follow(const engine::ObstacleTable& table, const masks::MatchFootprints& footprints);
  // Makes the next follow() derive every body again, from the footprints as they are then.
  void forget() noexcept { footprints_ = nullptr; }
  [[nodiscard]] std::span<const sim::MoverBody> movers() const noexcept { return movers_; }
  // Mutable for the contact world, which reads the bodies and never writes them: it lists the new
  // velocity of a contacted body apart.
  [[nodiscard]] std::span<sim::ContactedRegistryBody> contacted() noexcept { return contacted_; }
  // What actor_within_reach() tells of the table last followed.
  [[nodiscard]] bool actor_within_reach(const sim::MatchActorSlot& slot) const noexcept;

 private:
  void write(std::size_t i, const engine::ObstacleEntry& row);

  // The bodies, index for index with the rows, the stamps of the rows they were derived from, and
  // the stamp of the build that left the table as the bodies show it (0 for none).
  std::vector<sim::MoverBody> movers_;
  std::vector<sim::ContactedRegistryBody> contacted_;
  std::vector<std::int32_t> points_x_;
  std::vector<std::int32_t> points_y_;
  std::vector<std::uint64_t> stamps_;
  std::uint64_t derived_ = 0;
  const masks::MatchFootprints* footprints_ = nullptr;
  sim::FootprintView tumbet_{};
};

}  // namespace zk::factory::tick_services_detail
