// Texts of the simulation's error values. Numbers print in decimal, words written {:#x} in
// lower-case hexadecimal with the 0x prefix; nested errors print their own text in place.
#include "zk/sim/errors.h"

#include <fmt/format.h>

#include "zk/sim/fixed_point.h"

namespace zk::sim {

// Divides 16.16 fixed-point values and turns the simulation's typed errors into readable text. A
// message() with several causes picks its sentence by the cause and reads just the fields that
// sentence prints, so whoever builds an error must fill the fields belonging to its cause. Errors
// nest: an outer text either puts the name of its own stage before the inner text or passes the
// inner text on alone. fixed_div is the one calculation here, and it reports a zero denominator or
// an overflowing quotient as an error value.
std::expected<Fixed, FixedDivisionError> fixed_div(Fixed n, Fixed d) noexcept {
  if (d == Fixed{}) return std::unexpected(FixedDivisionError{FixedDivisionError::Cause::DenominatorZero});
  // Scaling the numerator by one whole before dividing keeps the fraction bits. The 64-bit product
  // cannot overflow, since a 32-bit word times 65536 needs at most 48 bits. Division truncates
  // toward zero: 1.0 / 3.0 is 65536 * 65536 / 196608 = 21845, and -1.0 / 3.0 gives -21845.
  const std::int64_t q = (static_cast<std::int64_t>(n.raw()) * Fixed::kRawOne) / d.raw();
  // Small divisors push the quotient out of range: 1.0 divided by the raw value 1 gives
  // 4294967296. The test must come before the narrowing cast below, which would keep just the low
  // 32 bits.
  if (q < INT32_MIN || q > INT32_MAX) {
    return std::unexpected(FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow});
  }
  return Fixed::from_raw(static_cast<std::int32_t>(q));
}

std::string FixedDivisionError::message() const {
  // Without a default label, a compiler that warns about unhandled enumerators can point out a
  // cause that was added without a text.
  switch (cause) {
    case Cause::DenominatorZero:
      return "fixed division denominator is zero";
    case Cause::QuotientOverflow:
      return "fixed division quotient exceeds a signed word";
  }
  // Reached only when cause holds a value that no case names; the text is then empty. The other
  // switches in these message() methods end the same way.
  return {};
}

std::string GroundSearchLimitError::message() const {
  return fmt::format("Ground search limit {} exceeds the supported maximum {}", limit, maximum);
}

std::string MovementMetadataError::message() const {
  switch (cause) {
    case Cause::TooManyRecords:
      return fmt::format("movement metadata has {} records; maximum is {}", count, maximum);
    case Cause::UnsupportedResource:
      return fmt::format("movement metadata record {} has unsupported resource {:#x}", index, resource);
    case Cause::LoopWord:
      return fmt::format("movement metadata record {} has non-normalized loop word {:#x}", index, word);
    // Resource comes first, then index, then second: resource 0x1f with index 2 and second 5 reads
    // "movement metadata resource 0x1f repeats record 2 at 5".
    case Cause::RepeatedResource:
      return fmt::format("movement metadata resource {:#x} repeats record {} at {}", resource, index, second);
    case Cause::NotSupplied:
      return fmt::format("movement metadata resource {:#x} is not supplied", resource);
  }
  return {};
}

std::string ProviderError::message() const {
  switch (cause) {
    case Cause::CursorOutside:
      return fmt::format("provider cursor +{:#x} is outside its sixteen slots: {:#x}", offset, value);
    case Cause::DivisorZero:
      return "provider phase divisor is zero";
    case Cause::QuotientOverflow:
      return "provider phase signed division quotient exceeds a word";
    // The nested division text tells why the carried delta failed. QuotientOverflow above concerns
    // the phase division instead and has a fixed text, so the two overflows stay distinguishable.
    case Cause::CarriedDelta:
      return fmt::format("provider carried delta: {}", division.message());
  }
  return {};
}

std::string PreparedServiceError::message() const {
  switch (cause) {
    // The metadata and provider errors pass through without a prefix because their own texts
    // already begin with "movement metadata" or "provider".
    case Cause::Metadata:
      return metadata.message();
    case Cause::Profile:
      return fmt::format("unavailable prepared movement profile: {}", profile_text);
    case Cause::ActionCapacity:
      return "movement action capacity exceeded";
    case Cause::RequestCapacity:
      return "movement request capacity exceeded";
    case Cause::Terrain:
      // One cause covers two terrain failures. The value 1 selects the nested search error; any
      // other value selects the footprint code, so a search error stored without setting the flag
      // would print an unrelated code.
      if (terrain_flag == 1) return fmt::format("movement terrain search: {}", search.message());
      return fmt::format("movement terrain footprint: {}", footprint_code);
    case Cause::Provider:
      return provider.message();
    case Cause::UnavailableEntry:
      return fmt::format("unavailable prepared entry {:#x}->{:#x}", from, to);
    case Cause::UnavailableEntryTail:
      return fmt::format("unavailable prepared entry tail +{:#x}={:#x}", offset, value);
    case Cause::UnavailableLaunchAngle:
      return fmt::format("unavailable original launch angle {:#x}", value);
  }
  return {};
}

std::string WalkingMovementError::message() const {
  switch (cause) {
    // GroundQuery, PositionAcceptance and Service all read the same service field. The cause alone
    // tells which step failed, and Service adds no step name.
    case Cause::GroundQuery:
      return fmt::format("Walking ground query failed: {}", service.message());
    case Cause::PositionAcceptance:
      return fmt::format("Walking position acceptance failed: {}", service.message());
    case Cause::UnsupportedEvent:
      return fmt::format("unsupported movement event {:#x}", value);
    case Cause::UnsupportedMode:
      return fmt::format("unsupported movement mode {:#x}", value);
    case Cause::UnsupportedFacing:
      return fmt::format("unsupported facing word {:#x}", value);
    case Cause::FastFallContinuation:
      return "fast fall requires the recovered 7d continuation";
    case Cause::WalkingFallContinuation:
      return "walking fall requires the complete 422160 continuation";
    case Cause::UnsupportedWord:
      return fmt::format("unsupported movement word +{:#x}: {:#x}", offset, value);
    case Cause::Provider:
      return provider.message();
    case Cause::Service:
      return service.message();
  }
  return {};
}

std::string MotionError::message() const {
  switch (cause) {
    case Cause::ContactQuery:
      return fmt::format("Motion contact query failed: {}", service.message());
    // 65536 is 1.0 in 16.16, the largest fraction of a step that can remain. The bound is written
    // into the text, so it must change together with the check, whereas the displacement limit
    // below travels in the error.
    case Cause::RemainingFraction:
      return fmt::format("Motion remaining fraction {} exceeds 65536", fraction);
    case Cause::Displacement:
      return fmt::format("Motion displacement ({}, {}) exceeds {} pixels", dx, dy, limit);
    case Cause::NoMagnitude:
      return "Motion displacement has no positive signed magnitude";
    case Cause::PositionOverflow:
      return "Motion position overflows its signed word";
  }
  return {};
}

std::string TumbetEntryError::message() const {
  switch (cause) {
    case Cause::Service:
      return fmt::format("tumbet entry service: {}", service.message());
    case Cause::Unsupported:
      return fmt::format("unsupported tumbet entry {:#x} -> {:#x}", from, to);
    case Cause::UnsupportedTail:
      return fmt::format("unsupported tumbet entry tail +{:#x}: {:#x}", offset, value);
  }
  return {};
}

std::string LandingError::message() const {
  switch (cause) {
    case Cause::UnsupportedMode:
      return fmt::format("unsupported landing mode {:#x}", value);
    case Cause::UnsupportedEdge:
      return fmt::format("unsupported landing edge {:#x}", value);
    // The offset is part of the text because this cause concerns a single word; the walking and
    // dry motion errors carry their offset as a field.
    case Cause::UnsupportedWord:
      return fmt::format("unsupported landing word +0x2a0: {:#x}", value);
    case Cause::PositionService:
      return fmt::format("landing position service: {}", service.message());
    case Cause::StateEntry:
      return fmt::format("landing state entry: {}", entry.message());
  }
  return {};
}

namespace {
// Unlike the other hexadecimal words, this one is padded to a fixed width: the 10 counts the 0x
// prefix, leaving eight digits, so 0x1f prints as 0x0000001f. Sharing the helper keeps the
// sentence the same for both contact errors that use it.
std::string response_word_text(std::uint32_t word) {
  return fmt::format("body contact response word {:#010x} is unsupported", word);
}
}  // namespace

std::string TumbetContactError::message() const {
  switch (cause) {
    case Cause::Landing:
      return fmt::format("tumbet contact landing: {}", landing.message());
    case Cause::BaseResponse:
      return fmt::format("tumbet contact base response: {}", response_word_text(word));
  }
  return {};
}

std::string MovementContactError::message() const {
  switch (cause) {
    case Cause::UnsupportedMode:
      return fmt::format("unsupported movement-contact mode {:#x}", value);
    case Cause::UnsupportedEdge:
      return fmt::format("unsupported movement-contact edge {:#x}", value);
    case Cause::Position:
      return fmt::format("movement-contact position: {}", service.message());
    case Cause::FullEntry:
      return fmt::format("movement-contact full entry: {}", service.message());
    case Cause::CeilingVoice:
      return fmt::format("movement-contact ceiling voice: {}", service.message());
    case Cause::ContactedHandler:
      return fmt::format("movement-contact contacted handler: {}", service.message());
    case Cause::BodyPosition:
      // BodyPosition stands for two failures: a response word that is not supported, held in
      // value, or a failed position service. The flag must be set for the first, or the service
      // text is printed instead.
      if (unsupported_word) return response_word_text(value);
      return fmt::format("body position service: {}", service.message());
  }
  return {};
}

std::string CommonControlError::message() const {
  switch (cause) {
    case Cause::Walking:
      return walking.message();
    case Cause::UnsupportedMode:
      return fmt::format("unsupported common-control mode {:#x}", mode);
    case Cause::VerticalModeRequiresOriginal:
      return fmt::format("common-control vertical mode {:#x} requires original424460", mode);
    case Cause::EntryService:
      return fmt::format("common-control entry service: {}", service.message());
  }
  return {};
}

std::string ControlReconciliationError::message() const {
  switch (cause) {
    case Cause::Service:
      return fmt::format("control reconciliation service: {}", service.message());
    case Cause::UnsupportedMode:
      return fmt::format("unsupported control reconciliation mode {:#x}", mode);
  }
  return {};
}

namespace {
// The text of whatever error a PreparedMovementError carries.
std::string inner_text(const PreparedMovementError::Inner& inner) {
  // The lambda names its return type because std::visit needs the same type from every alternative
  // and because an empty brace return has no type of its own to deduce.
  return std::visit(
      [](const auto& e) -> std::string {
        // An empty Inner has no message() to call. With if constexpr the other branch is not
        // compiled for std::monostate, so a plain if would not build here.
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, std::monostate>) {
          return {};
        } else {
          return e.message();
        }
      },
      inner);
}
}  // namespace

std::string PreparedMovementError::message() const {
  switch (cause) {
    case Cause::UnsupportedDryMotionWord:
      return fmt::format("unsupported dry motion word +{:#x}: {:#x}", offset, value);
    case Cause::UnsupportedWetMotionProfile:
      return fmt::format("unsupported wet motion profile: mask {:#x}, Y {}, line {}", mask, y, line);
    case Cause::MotionContactWithoutEdge:
      return "motion contact has no edge word";
    // If inner was left empty, the texts of this and the next four causes end right after the
    // colon.
    case Cause::DryMotionService:
      return fmt::format("dry motion service: {}", inner_text(inner));
    case Cause::DryMotionSweep:
      return fmt::format("dry motion sweep: {}", inner_text(inner));
    case Cause::DryMotionContact:
      return fmt::format("dry motion contact: {}", inner_text(inner));
    // Prefixes pile up from the outside in. A full request list met while journalling the ceiling
    // voice reads "movement contact: movement-contact ceiling voice: movement request capacity
    // exceeded".
    case Cause::MovementContact:
      return fmt::format("movement contact: {}", inner_text(inner));
    case Cause::DryMotionAngularWords:
      return fmt::format("dry motion angular words: {}", inner_text(inner));
    case Cause::ControlInputCapacity:
      return "prepared control input capacity exceeded";
    case Cause::UnavailableControlInput:
      return fmt::format("unavailable prepared control input {:#x}", code);
    // These four causes add no prefix, so the inner text is the whole message, and an empty inner
    // gives an empty string.
    case Cause::Walking:
    case Cause::Provider:
    case Cause::CommonControl:
    case Cause::ControlReconciliation:
      return inner_text(inner);
    case Cause::UnavailableContactEdge:
      return fmt::format("unavailable prepared contact edge {:#x}", code);
  }
  return {};
}

std::string StampExtentError::message() const {
  switch (cause) {
    case Cause::ExceedsSource:
      return "stamp extent exceeds its source image";
    case Cause::ExceedsQueryLimit:
      return "stamp extent exceeds the pixel-query limit";
  }
  return {};
}

std::string EncodingError::message() const {
  switch (cause) {
    case Cause::Capacity:
      return fmt::format("encoding at byte {} needs {} total bytes; capacity is {}", at, needed, capacity);
    // The position and the additional length are printed separately, not as a total, because it is
    // the length calculation that overflowed.
    case Cause::LengthOverflow:
      return fmt::format("encoding length overflows at byte {} with {} additional bytes", at, additional);
  }
  return {};
}

std::string ConstraintError::message() const {
  switch (cause) {
    // The text was made by whoever built the error and is returned unchanged.
    case Cause::Message:
      return text;
    // The number follows the word without a space, so a value of 300 reads "constraint count300".
    case Cause::CountExceedsDomain:
      return fmt::format("constraint count{} exceeds the bounded256-segment domain", value);
    case Cause::SegmentOutsideBuffer:
      return fmt::format("constraint segment{} is outside the bounded buffer", value);
    case Cause::FixedDivision:
      return division.message();
  }
  return {};
}

std::expected<std::uint8_t, base::TextError> constraint_result_to_text(
    const std::expected<std::uint8_t, ConstraintError>& result) {
  // A success passes through untouched. A failure keeps just its text: the cause and its fields
  // are gone afterwards, so callers that branch on the cause must do so before converting.
  if (result) return *result;
  return std::unexpected(base::TextError(result.error().message()));
}

std::string ForceConstructorError::message() const {
  switch (cause) {
    case Cause::ZeroForce:
      return "constructor198 cannot terminate with zero registry force";
    case Cause::AlternatingMinimum:
      return "constructor198 forceMIN alternates velocityMIN/0 and cannot reach its signed threshold";
    case Cause::WrappedDomain:
      // The adjacent literals join into one format string before formatting, so each piece must
      // carry its own separating space, and the single placeholder takes force.
      return fmt::format(
          "constructor198 force{} requires signed velocity/lookahead overflow before its threshold; that "
          "wrapped "
          "control domain is unavailable",
          force);
  }
  return {};
}

std::string ContactGeometryError::message() const {
  // Both methods return the same bare enumerator name, so a change to debug_string also changes
  // what users of message() see.
  return debug_string();
}

std::string ContactGeometryError::debug_string() const {
  switch (cause) {
    case Cause::Target:
      return "Target";
    case Cause::ShiftedSource:
      return "ShiftedSource";
    case Cause::RadiusTooLarge:
      return "RadiusTooLarge";
  }
  return {};
}

}  // namespace zk::sim
