// An idle tumbet whose sprite queue has no room left for its base pose (a long descent after a jump
// queues the jump's apex and descent again on every tick it falls): the return to idle starts from
// an emptied queue, which plays the base at once, instead of failing the tick; a queue with room
// keeps what waits in it.
#include <gtest/gtest.h>

#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_resources.h"

namespace zk::engine {
namespace {

constexpr std::uint32_t kRoomWalkSprite = 37;
constexpr std::uint32_t kRoomBaseSprite = 40;
constexpr std::uint32_t kRoomApexSprite = 29;
constexpr std::uint32_t kRoomDescentSprite = 28;

class RoomSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 65536, 0, 1};
  }
};

// An idle tumbet playing a walk sprite with `waiting` jump sprites queued behind it.
sim::MatchActorSlot room_actor(std::size_t waiting) {
  sim::MatchActorSlot slot = sim::new_actor_slot(2, 1, 100, 0, 0);
  sim::ProviderQueue& q = slot.movement.provider;
  q.current = sim::ProviderEntry{0, kRoomWalkSprite, 65536, 0, 1};
  for (std::size_t n = 0; n < waiting; ++n) {
    q.queue[q.queue_write] =
        sim::ProviderEntry{0, n % 2 == 0 ? kRoomApexSprite : kRoomDescentSprite, 65536, 1, 1};
    q.queue_write = (q.queue_write + 1) % sim::kProviderQueueSlots;
  }
  return slot;
}

std::vector<std::uint32_t> room_queued(const sim::MatchActorSlot& slot) {
  std::vector<std::uint32_t> sprites;
  const sim::ProviderQueue& q = slot.movement.provider;
  for (std::uint32_t i = q.queue_read; i != q.queue_write; i = (i + 1) % sim::kProviderQueueSlots)
    sprites.push_back(q.queue[i].sprite);
  return sprites;
}

TEST(IdleQueueRoom, AFullQueueStartsOverWithTheBasePose) {
  RoomSprites sprites;
  sim::MatchActorSlot slot = room_actor(sim::kProviderQueueSlots - 1);
  ASSERT_EQ(provider_queue_room(slot.movement.provider), 0u);
  const auto returned = return_to_idle(3, slot, EngineInventory{}, sprites);
  ASSERT_TRUE(returned.has_value()) << returned.error().message();
  // The emptied queue plays the base at once.
  EXPECT_EQ(slot.movement.provider.current.sprite, kRoomBaseSprite);
  EXPECT_TRUE(room_queued(slot).empty());
}

TEST(IdleQueueRoom, AQueueWithRoomKeepsWhatWaits) {
  RoomSprites sprites;
  sim::MatchActorSlot slot = room_actor(sim::kProviderQueueSlots - 2);
  ASSERT_EQ(provider_queue_room(slot.movement.provider), 1u);
  ASSERT_TRUE(return_to_idle(3, slot, EngineInventory{}, sprites).has_value());
  const std::vector<std::uint32_t> waiting = room_queued(slot);
  ASSERT_EQ(waiting.size(), sim::kProviderQueueSlots - 1);
  EXPECT_EQ(waiting.front(), kRoomApexSprite);
  EXPECT_EQ(waiting.back(), kRoomBaseSprite);
}

}  // namespace
}  // namespace zk::engine
