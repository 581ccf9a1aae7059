// The payloads of a strike without a carrier (the MB Bomb, the Donkey), which all fall at the launch
// itself. The launch is the strike stage's, inside the principals' step, so the payloads are built
// there: by the engine's strike payload constructors over the explosion root world of the step's
// records, the same constructors and profiles the carrier drops of the deferred step use. A payload
// flagged to go off at once goes off through the step's explosion, whose craters join the step's
// change log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "principal_explosion.h"
#include "world_steps_parts.h"
#include "zk/base/text_error.h"
#include "zk/engine/strike_host.h"

namespace zk::factory {

// The strike payload services of one principals' step call; the root world is built on the first
// payload. Not copyable: the parts point into it.
class UncarriedStrikePayloads final : public engine::StrikePayloadServices {
 public:
  explicit UncarriedStrikePayloads(PrincipalExplosion& explosion) noexcept : explosion_(explosion) {}
  UncarriedStrikePayloads(const UncarriedStrikePayloads&) = delete;
  UncarriedStrikePayloads& operator=(const UncarriedStrikePayloads&) = delete;

  // The table must be the step's projectile table (the explosion cells' world objects).
  [[nodiscard]] std::expected<std::size_t, base::TextError> construct_payload(
      engine::ProjectileTable& table, std::uint64_t weapon, const engine::StrikePayloadDrop& drop) override;
  [[nodiscard]] std::expected<void, base::TextError> detonate_flagged_projectiles(
      engine::ProjectileTable& table, std::string_view owner_text) override;
  // The root world's terrain copy follows the step's change log; the step's own terrain is rebuilt
  // from the log by its terrain suffix.
  [[nodiscard]] std::expected<void, base::TextError> refresh_terrain_copy() override;

 private:
  [[nodiscard]] engine::ConstructedStrikePayloads& payloads();

  PrincipalExplosion& explosion_;
  std::optional<world_steps_detail::RootEmissionWorld> root_{};
  std::optional<engine::ConstructedStrikePayloads> payloads_{};
};

}  // namespace zk::factory
