// The error every engine step returns (MovementSessionError) and the adapter that turns a step's
// result into the display text the engine modules around the steps report. The error stays small:
// the one large payload, the failure of an actor's prepared movement, is kept in a box, because
// the error travels by value through every step while that failure is rare.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/base/boxed.h"
#include "zk/base/text_error.h"
#include "zk/sim/errors.h"

namespace zk::engine {

struct MovementSessionError {
  enum class Cause : std::uint8_t { ActorSlot, Invalid, TickExhausted, UnavailableInput };
  std::string_view text{};                                         // Invalid: always a string constant
  std::optional<base::Boxed<sim::PreparedMovementError>> inner{};  // ActorSlot
  std::uint64_t slot = 0;                                          // ActorSlot
  std::uint32_t code = 0;                                          // UnavailableInput
  Cause cause = Cause::Invalid;

  [[nodiscard]] static MovementSessionError invalid(std::string_view text) noexcept {
    MovementSessionError e;
    e.cause = Cause::Invalid;
    e.text = text;
    return e;
  }
  [[nodiscard]] static MovementSessionError actor_slot(std::uint64_t slot, sim::PreparedMovementError inner) {
    MovementSessionError e;
    e.cause = Cause::ActorSlot;
    e.slot = slot;
    e.inner = base::Boxed<sim::PreparedMovementError>(std::move(inner));
    return e;
  }
  [[nodiscard]] static MovementSessionError unavailable_input(std::uint32_t code) noexcept {
    MovementSessionError e;
    e.cause = Cause::UnavailableInput;
    e.code = code;
    return e;
  }
  [[nodiscard]] static MovementSessionError tick_exhausted() noexcept {
    MovementSessionError e;
    e.cause = Cause::TickExhausted;
    return e;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const MovementSessionError&, const MovementSessionError&) = default;
};

// A result of an engine step with its error replaced by the error's display text, for the steps
// that report texts to the engine modules around them.
[[nodiscard]] std::expected<void, base::TextError> movement_error_text(
    const std::expected<void, MovementSessionError>& result);

// The same for an error already taken out of its result.
[[nodiscard]] base::TextError session_text(const MovementSessionError& error);

}  // namespace zk::engine
