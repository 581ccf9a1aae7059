// The engine's deterministic generator, the three generator words a match carries, and the
// draw-without-replacement bags that several engine records keep. Only the match engine draws from
// these; cosmetic randomness of the UI and audio has generators of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "zk/base/crash.h"

namespace zk::sim {

inline constexpr std::uint32_t kRandomMultiplier = 1664525u;
inline constexpr std::uint32_t kRandomIncrement = 1013904223u;

// One linear congruential word; a copy continues the same sequence independently.
struct EngineRandom {
  std::uint32_t state = 0;

  // Advances once and returns the new state.
  std::uint32_t draw() noexcept {
    state = state * kRandomMultiplier + kRandomIncrement;
    return state;
  }
  // Advances by k draws at once with the composed multiplier and increment.
  std::uint32_t draw_many(std::uint32_t k) noexcept;
  friend bool operator==(const EngineRandom&, const EngineRandom&) = default;
};

// The multiplier and increment of k draws composed (k = 2: 389569705 and 1196435762).
[[nodiscard]] constexpr std::pair<std::uint32_t, std::uint32_t> composed_draws(std::uint32_t k) noexcept {
  std::uint32_t a = 1, c = 0;
  for (std::uint32_t i = 0; i < k; ++i) {
    a = a * kRandomMultiplier;
    c = c * kRandomMultiplier + kRandomIncrement;
  }
  return {a, c};
}

inline std::uint32_t EngineRandom::draw_many(std::uint32_t k) noexcept {
  const auto [a, c] = composed_draws(k);
  state = state * a + c;
  return state;
}

// The match's three words: `setup` while the match is prepared, `effects` for cosmetic and physical
// effects, `play` for the rules of play.
struct EngineRandomSet {
  EngineRandom setup{};
  EngineRandom effects{};
  EngineRandom play{};

  [[nodiscard]] static EngineRandomSet seeded(std::uint32_t seed) noexcept {
    return EngineRandomSet{{seed}, {seed}, {seed}};
  }
  friend bool operator==(const EngineRandomSet&, const EngineRandomSet&) = default;
};

// Which 16 bits of the selector a bag instance uses.
enum class SelectorBits : std::uint8_t { Low, Middle };  // bits 0..15, or 8..23

// Draw without replacement: the hole left by a drawn value is filled by the last drawable value;
// when the last value is drawn the bag refills with its values in draw order.
template <typename T, std::size_t N, SelectorBits kBits = SelectorBits::Low>
struct ShuffleBag {
  static_assert(N >= 1 && N <= 255);
  std::array<T, N> available{};
  std::array<T, N> dealt{};
  std::uint8_t available_len = 0;
  std::uint8_t dealt_len = 0;

  [[nodiscard]] static std::uint32_t selector_bits(std::uint32_t selector) noexcept {
    return kBits == SelectorBits::Low ? (selector & 0xFFFFu) : ((selector >> 8) & 0xFFFFu);
  }

  // Draws one value; the caller makes sure a value is available.
  T draw(std::uint32_t selector) noexcept {
    ZK_CHECK(available_len > 0 && std::size_t{available_len} + dealt_len <= N, "shuffle bag holds a value");
    const std::size_t index = selector_bits(selector) % available_len;
    const T v = available[index];
    dealt[dealt_len] = v;
    ++dealt_len;
    --available_len;
    available[index] = available[available_len];
    if (available_len == 0) {
      for (std::size_t i = 0; i < dealt_len; ++i) available[i] = dealt[i];
      available_len = dealt_len;
      dealt_len = 0;
    }
    return v;
  }

  // The form for bags that may be empty: nothing and no change when no value is available.
  std::optional<T> try_draw(std::uint32_t selector) noexcept {
    if (available_len == 0) return std::nullopt;
    return draw(selector);
  }
  friend bool operator==(const ShuffleBag&, const ShuffleBag&) = default;
};

// The instances the engine keeps.
using MineDeck = ShuffleBag<std::uint32_t, 16>;
using SettlementBag = ShuffleBag<std::uint32_t, 6>;
using WorldEventBag = ShuffleBag<std::uint32_t, 2, SelectorBits::Middle>;
using BytePairBag = ShuffleBag<std::pair<std::uint8_t, std::uint8_t>, 16, SelectorBits::Middle>;

}  // namespace zk::sim
