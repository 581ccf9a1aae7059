// The random stream of landscape generation: one 32-bit state per build, advanced by
// state × 1664525 + 1013904223. It is the match generator's recurrence but never the match's state,
// so generating terrain cannot disturb a match and equal requests give equal landscapes.
#pragma once

#include <cstdint>

namespace zk::terrain {

struct TerrainRandom {
  std::uint32_t state = 0;

  [[nodiscard]] static constexpr std::uint32_t step(std::uint32_t s) noexcept {
    return s * 1664525u + 1013904223u;
  }
  // Equal to two and to three single steps.
  [[nodiscard]] static constexpr std::uint32_t step2(std::uint32_t s) noexcept {
    return s * 389569705u + 1196435762u;
  }
  [[nodiscard]] static constexpr std::uint32_t step3(std::uint32_t s) noexcept {
    return s * 2940799637u - 775096599u;
  }
  // The single step's constants reduced modulo 65536, applied to a low half alone.
  [[nodiscard]] static constexpr std::uint16_t step16(std::uint16_t low) noexcept {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(low) * 26125u + 62303u);
  }

  // One step, then the high half (0 ..= 65535) or the low half of the new state.
  constexpr std::uint32_t draw_high() noexcept {
    state = step(state);
    return state >> 16;
  }
  constexpr std::uint32_t draw_low() noexcept {
    state = step(state);
    return state & 0xFFFFu;
  }
};

}  // namespace zk::terrain
