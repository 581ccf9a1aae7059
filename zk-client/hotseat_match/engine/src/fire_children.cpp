// The fire children's entry: one request run against its context, then closed like every fire
// request (the first deferred error, else the flush of the actor requests).
//
// A request checks what it can before it changes anything (a scene bubble and an explosion of a
// power above 255 leave no trace). Failures later on end the request with what its earlier steps
// did still in the tick's working records; the engine tick, which works on copies, drops them.
#include "zk/engine/fire_children.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/common_children.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/flame_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/session_error.h"
#include "zk/sim/random.h"

namespace zk::engine {

using base::TextError;

namespace {

// A name burst: the small explosion 10 pixels under the name, then one fan of power 5 every 24
// pixels, two more for every 12 characters of the name, 33 pixels above it.
constexpr std::int32_t fc_kNameExplosionDrop = base::Fixed::from_int(10).raw();
constexpr std::int32_t fc_kNameExplosionPower = 30;
constexpr std::int32_t fc_kNameExplosionKnock = 100;
constexpr std::int32_t fc_kNameSourceKind = 1;
constexpr std::int32_t fc_kNameFanPower = 5;
constexpr std::int32_t fc_kNameFanSpacing = base::Fixed::from_int(24).raw();
constexpr std::int32_t fc_kNameFanRise = base::Fixed::from_int(33).raw();
constexpr std::size_t fc_kNameCharactersPerFanPair = 12;

// A new flame falls at 4 pixels per tick and bursts with sprite 27.
constexpr std::int32_t fc_kFlameFallSpeed = base::Fixed::from_int(4).raw();

// "PowerOutside(256)": the power variant of the explosion's terrain error, as its debug form reads.
std::string fc_power_outside(std::int32_t power) {
  return fmt::format("PowerOutside({})", static_cast<std::uint32_t>(power));
}
// The crater staging variant of the same error, with the staging's text quoted.
std::string fc_staging_failed(const TextError& error) {
  return fmt::format("Staging({})", base::quoted(error.message()));
}
TextError fc_explosion_failed(const std::string& debug) {
  return TextError(fmt::format(fmt::runtime(kExplosionFireFailure), debug));
}

// The number of characters of a name: up to its first zero byte, or all of it.
std::size_t fc_name_length(const std::vector<std::uint8_t>& text) noexcept {
  return static_cast<std::size_t>(std::ranges::find(text, std::uint8_t{0}) - text.begin());
}

std::expected<void, TextError> fc_fall_sprite(FireContext& context, const fire_child::FallSprite& request) {
  const std::expected<bool, MovementSessionError> queued =
      queue_fall_sprite(*context.journal, *context.actors, *context.sprites, request.request);
  if (!queued) return std::unexpected(session_text(queued.error()));
  return {};
}

std::expected<void, TextError> fc_name_burst(FireContext& context, const fire_child::NameBurst& request) {
  FireTerrainNotice notice;
  notice.x = request.x;
  notice.y = request.y + fc_kNameExplosionDrop;
  notice.source_kind = fc_kNameSourceKind;
  notice.knock = fc_kNameExplosionKnock;
  notice.power = fc_kNameExplosionPower;
  ZK_TRY(apply_fire_terrain_effects(context, notice, 0));

  const auto k = static_cast<std::int32_t>(fc_name_length(request.text) / fc_kNameCharactersPerFanPair);
  const std::int32_t fans = 2 * k + 3;
  const std::int32_t first = request.x - fc_kNameFanSpacing - fc_kNameFanSpacing * k;
  for (std::int32_t i = 0; i < fans; ++i) {
    ZK_TRY(emit_explosion_fan(context, fc_kNameSourceKind, fc_kNameFanPower, first + fc_kNameFanSpacing * i,
                              request.y - fc_kNameFanRise));
  }
  static_cast<void>(context.random->play.draw());
  return {};
}

std::expected<void, TextError> fc_explosion_fire(FireContext& context,
                                                 const fire_child::ExplosionFire& request) {
  const BlastNotice& notice = request.notice;
  // The power word is read unsigned: a negative power is out of range too.
  if (static_cast<std::uint32_t>(notice.power) > static_cast<std::uint32_t>(kFireMaxPower)) {
    return std::unexpected(fc_explosion_failed(fc_power_outside(notice.power)));
  }
  queue_explosion_burst(context, request.source_kind, notice.x, notice.y);
  if (auto staged = stage_fire_crater(context, notice); !staged) {
    return std::unexpected(fc_explosion_failed(fc_staging_failed(staged.error())));
  }
  spawn_explosion_debris(context, notice.x, notice.y, notice.power);
  return emit_explosion_fan(context, request.source_kind, notice.power, notice.x, notice.y);
}

std::expected<void, TextError> fc_flame(FireContext& context, const fire_child::Flame& request) {
  FlameRequest flame;
  flame.x = request.x;
  flame.y = request.y;
  flame.vx = 0;
  flame.vy = fc_kFlameFallSpeed;
  flame.direction = 0;
  flame.burn_weight = request.burn_weight;
  flame.child_delay = request.child_delay;
  flame.generation = request.generation_byte >> 1;
  ZK_TRY(construct_flame(context, flame));
  queue_fire_burst(context, FireBurst{request.x, request.y, kFlameBurstSprite, kFlameBurstCount});
  return {};
}

// One tick of the flame on a working copy of its part, written back when the tick succeeded (the
// tick may add split flames to the table, so no reference into it is held across the tick).
std::expected<bool, TextError> fc_flame_step(FireContext& context, const fire_child::FlameStep& request) {
  ProjectileTable& table = *context.projectiles;
  ZK_CHECK(request.index < table.size() && !table[request.index].vacant() &&
               table[request.index].flame.present != 0,
           "a flame step names a live flame record");
  FlamePart flame = table[request.index].flame;
  const bool lives = ZK_TRY(step_flame(context, request.index, flame));
  (*context.projectiles)[request.index].flame = flame;
  return lives;
}

}  // namespace

FireChildRequest explosion_fire_request(const BlastNotice& notice, FireChildProfile profile) {
  ZK_CHECK(profile.first == kFireExplosionTag, "an explosion's child profile asks for its fire part");
  return FireChildRequest{fire_child::ExplosionFire{static_cast<std::int32_t>(profile.second), notice}};
}

std::expected<bool, TextError> construct_fire_children(FireContext& context,
                                                       const FireChildRequest& request) {
  bool lives = true;
  const std::expected<void, TextError> ran = std::visit(
      [&](const auto& payload) -> std::expected<void, TextError> {
        using Payload = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<Payload, fire_child::FallSprite>) {
          return fc_fall_sprite(context, payload);
        } else if constexpr (std::is_same_v<Payload, fire_child::SceneBubble>) {
          return std::unexpected(TextError(kSceneBubbleRefusal));
        } else if constexpr (std::is_same_v<Payload, fire_child::NameBurst>) {
          return fc_name_burst(context, payload);
        } else if constexpr (std::is_same_v<Payload, fire_child::RetainedChildren>) {
          return step_common_children(context, payload);
        } else if constexpr (std::is_same_v<Payload, fire_child::ExplosionFire>) {
          return fc_explosion_fire(context, payload);
        } else if constexpr (std::is_same_v<Payload, fire_child::LiveSpark>) {
          spawn_live_spark(context, payload.spark, true);
          return {};
        } else if constexpr (std::is_same_v<Payload, fire_child::Flame>) {
          return fc_flame(context, payload);
        } else {
          static_assert(std::is_same_v<Payload, fire_child::FlameStep>);
          lives = ZK_TRY(fc_flame_step(context, payload));
          return {};
        }
      },
      request.payload);
  if (!ran) return std::unexpected(ran.error());

  ZK_TRY(close_fire_request(context));
  if (!lives) {
    if (context.owner->live_flames == 0) return std::unexpected(TextError(kLiveFlameCountInconsistent));
    context.owner->live_flames -= 1;
  }
  return lives;
}

}  // namespace zk::engine
