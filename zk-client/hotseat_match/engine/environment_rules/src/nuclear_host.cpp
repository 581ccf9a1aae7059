// The nuclear host. See the header for the rules.
#include "zk/environment_rules/nuclear_host.h"

#include <algorithm>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/weapon_commands.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::environment_rules {

using base::TextError;

namespace {

constexpr std::int64_t kRowScale = 65536;

// The product is formed in 64 bits, so the check sees the true value before it is narrowed. Levels
// from -32768 to 32767 fit; 696 becomes 45613056.
std::int32_t level_as_row(std::int64_t level) {
  const std::int64_t row = level * kRowScale;
  ZK_CHECK(row >= std::numeric_limits<std::int32_t>::min() && row <= std::numeric_limits<std::int32_t>::max(),
           "water level has a 16.16 row");
  return static_cast<std::int32_t>(row);
}

// Everything of the context that the step changes outside the actor table and the journal.
struct HostWords {
  std::uint8_t pending = 0;
  std::uint8_t nuclear_flag = 0;
  NuclearMark mark{};
  // Filled by position in save_words and read back by index in restore_words; both must keep the
  // same order.
  std::array<std::int32_t, 6> rise{};
  std::uint32_t step_counter = 0;
};

HostWords save_words(const NuclearHostContext& c) {
  const engine::EnvironmentWords& w = *c.water.words;
  return HostWords{*c.pending,
                   *c.nuclear_flag,
                   *c.mark,
                   {w.water_start, w.water_target, w.water_progress, w.water_coefficient,
                    w.environmental_progress, w.environmental_value},
                   *c.water.step_counter};
}

// Writes back through the same pointers that save_words read, so the context must still point at
// the same records.
void restore_words(NuclearHostContext& c, const HostWords& saved) {
  engine::EnvironmentWords& w = *c.water.words;
  *c.pending = saved.pending;
  *c.nuclear_flag = saved.nuclear_flag;
  *c.mark = saved.mark;
  w.water_start = saved.rise[0];
  w.water_target = saved.rise[1];
  w.water_progress = saved.rise[2];
  w.water_coefficient = saved.rise[3];
  w.environmental_progress = saved.rise[4];
  w.environmental_value = saved.rise[5];
  *c.water.step_counter = saved.step_counter;
}

// Whether the weapon the actor's slot retains (its selected weapon) is the Nuclear Bomb. A
// selection outside the weapon list retains nothing.
bool retains_nuclear_bomb(const NuclearHostContext& c) {
  // The slot indexes the controls directly. go_off reads the slot's position first, which already
  // fails for a vacant slot or one outside the table.
  const std::uint32_t index = c.inventory->actor_controls[c.slot].selected_weapon;
  return index < c.weapons.size() && c.weapons[index].id == engine::kNuclearBombWeapon;
}

// Writes its words as it goes and may still fail afterwards; step_nuclear_host puts them back, so
// this must run inside its transaction.
std::expected<void, TextError> go_off(NuclearHostContext& c) {
  *c.pending = 0;
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  *c.nuclear_flag = 1;

  const std::uint64_t packed = ZK_TRY_WITH(actor_slot_position(c), engine::session_text);
  // Only x, the low half, comes from the actor; y is replaced by the water level. The two have
  // different scales: x stays in 16.16, while the level is a whole row.
  const NuclearPoint point{static_cast<std::int32_t>(static_cast<std::uint32_t>(packed)), c.water_level};
  *c.mark = NuclearMark{1, point, point};

  if (!retains_nuclear_bomb(c)) return std::unexpected(TextError(kNuclearLostSelection));
  start_nuclear_water_rise(c.water, c.water_level, c.rise_amount);

  // The actor's effect sound: flushed before and after it is queued.
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  return engine::raise_slot_sound(*c.journal, *c.actors, c.slot, kNuclearEffectSound);
}

}  // namespace

// Packs x into the low and y into the high 32 bits. The casts through uint32_t keep a negative x
// from spreading its sign into the y half. For x = 300 * 65536 + 7 and y = 410 * 65536 the result
// is 0x019A'0000'012C'0007.
std::expected<std::uint64_t, engine::MovementSessionError> actor_slot_position(
    const NuclearHostContext& context) {
  ZK_CHECK(context.actors != nullptr && context.actors->slots != nullptr,
           "nuclear host holds the actor table");
  const auto position = engine::actor_slot_position(*context.actors->slots, context.slot);
  if (!position) return std::unexpected(engine::actor_slot_error());
  return std::uint64_t{static_cast<std::uint32_t>(position->first)} |
         (std::uint64_t{static_cast<std::uint32_t>(position->second)} << 32);
}

void start_nuclear_water_rise(const WaterRise& water, std::int32_t level, std::int32_t rise) {
  ZK_CHECK(water.words != nullptr && water.step_counter != nullptr, "water rise holds its words");
  // Rows count downwards, so rising water lowers the number: level 696 with a rise of 64 ends at
  // 632, and level 40 stops at 0 instead of -24.
  const std::int64_t target = std::max<std::int64_t>(std::int64_t{level} - rise, 0);
  engine::EnvironmentWords& w = *water.words;
  w.water_start = level_as_row(level);
  w.water_target = level_as_row(target);
  w.water_progress = 0;
  w.water_coefficient = kNuclearRiseSeconds;
  w.environmental_progress = 0;
  w.environmental_value = kNuclearRiseSeconds;
  *water.step_counter = kNuclearRiseStepCounter;
}

// In every mode the idle provider is restarted first; the bomb goes off only in
// kNuclearActionMode.
std::expected<void, TextError> step_nuclear_host(NuclearHostContext& c, sim::MovementMode mode) {
  ZK_CHECK(c.modes != nullptr && c.actors != nullptr && c.actors->slots != nullptr && c.journal != nullptr &&
               c.inventory != nullptr && c.pending != nullptr && c.nuclear_flag != nullptr &&
               c.mark != nullptr && c.water.words != nullptr && c.water.step_counter != nullptr,
           "nuclear host context holds its records");
  // The transaction is given just the journal and the actor table, so the other words have to be
  // saved before it starts.
  const HostWords saved = save_words(c);
  auto result = engine::run_actor_transaction(*c.journal, *c.actors, [&]() -> std::expected<void, TextError> {
    ZK_TRY(engine::restart_actor_idle_provider(*c.modes, *c.actors, *c.journal, c.slot, mode));
    if (mode != kNuclearActionMode) return {};
    return go_off(c);
  });
  if (!result) restore_words(c, saved);
  return result;
}

}  // namespace zk::environment_rules
