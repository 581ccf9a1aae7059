// The texts of the engine step error. Numbers print in decimal, codes in lower-case hexadecimal
// with the 0x prefix; the boxed actor failure prints its own text in place.
#include "zk/engine/session_error.h"

#include <fmt/format.h>

namespace zk::engine {

std::string MovementSessionError::message() const {
  switch (cause) {
    case Cause::ActorSlot: {
      // An actor-slot error made without its failure reads as the default failure, as it always has.
      const std::string failure = inner ? (**inner).message() : sim::PreparedMovementError{}.message();
      return fmt::format("movement actor slot {}: {}", slot, failure);
    }
    case Cause::Invalid:
      return fmt::format("movement session: invalid {}", text);
    case Cause::TickExhausted:
      return "movement session tick exhausted";
    case Cause::UnavailableInput:
      return fmt::format("unavailable movement input {:#x}", code);
  }
  return {};
}

base::TextError session_text(const MovementSessionError& error) {
  return base::TextError(error.message());
}

std::expected<void, base::TextError> movement_error_text(
    const std::expected<void, MovementSessionError>& result) {
  if (!result) return std::unexpected(session_text(result.error()));
  return {};
}

}  // namespace zk::engine
