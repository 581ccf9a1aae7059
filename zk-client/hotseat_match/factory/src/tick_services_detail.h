// The bodies the tick services derive from an actor's obstacle table: the mover bodies a tumbet's
// movement is swept against and the registry bodies its contacts answer from, index for index with
// the table's rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zk/engine/obstacle_table.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/contact_response.h"

namespace zk::masks {
struct MatchFootprints;
}

namespace zk::factory::tick_services_detail {

// The mover bodies of the table's rows, each with the footprint of its kind (the tumbet footprint
// for the actors), filled into `bodies`.
void mover_bodies(std::vector<sim::MoverBody>& bodies, const engine::ObstacleTable& table,
                  const masks::MatchFootprints& footprints);

// The registry bodies of the table's rows: a world body answers a contact with its own velocity,
// an actor row with nothing.
void contacted_bodies(std::vector<sim::ContactedRegistryBody>& bodies, const engine::ObstacleTable& table);

// The same bodies kept from table to table, so that a table the builder rewrote in one row costs
// the bodies of that row alone. A body is made of its row's words and the footprints alone; a
// keeper handed other footprints than last time derives every body again. Otherwise a body is
// derived again when its row may have changed since: when the table's last build followed the
// build the bodies were derived from, those are the rows the build wrote (see ObstacleTableMemo),
// else the rows whose stamp differs from the stamp the body was derived from, or is 0 (a row's
// stamp stays only while the row keeps its words).
class ObstacleBodies {
 public:
  [[nodiscard]] std::span<const sim::MoverBody> movers(const engine::ObstacleTable& table,
                                                       const masks::MatchFootprints& footprints);
  // Mutable for the contact world, which reads the bodies and never writes them: it lists the new
  // velocity of a contacted body apart.
  [[nodiscard]] std::span<sim::ContactedRegistryBody> contacted(const engine::ObstacleTable& table);

 private:
  // Each kind of body with the stamps of the rows it was derived from, and the stamp of the build
  // that left the table as the bodies show it (0 for none).
  std::vector<sim::MoverBody> movers_;
  std::vector<std::uint64_t> mover_stamps_;
  std::uint64_t movers_derived_ = 0;
  const masks::MatchFootprints* footprints_ = nullptr;
  std::vector<sim::ContactedRegistryBody> contacted_;
  std::vector<std::uint64_t> contacted_stamps_;
  std::uint64_t contacted_derived_ = 0;
};

}  // namespace zk::factory::tick_services_detail
