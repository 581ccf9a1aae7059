// The failure values of the simulation core: the failure of one actor's prepared movement
// (PreparedMovementError, which the engine's step error wraps) with the small error types nested
// inside it, and the errors of plane storage, the rope constraint and fixed-point division. Each type is an
// enum of causes plus the fields its causes use; message() writes the fixed sentence, with nested errors
// written in place of their placeholder.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zk/base/text_error.h"

namespace zk::sim {

struct FixedDivisionError {
  enum class Cause : std::uint8_t { DenominatorZero, QuotientOverflow };
  Cause cause = Cause::DenominatorZero;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const FixedDivisionError&, const FixedDivisionError&) = default;
};

struct GroundSearchLimitError {
  std::int32_t limit = 0;
  std::int32_t maximum = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const GroundSearchLimitError&, const GroundSearchLimitError&) = default;
};

// Failures of a slot's movement metadata table (at most 19 records).
struct MovementMetadataError {
  enum class Cause : std::uint8_t {
    TooManyRecords,
    UnsupportedResource,
    LoopWord,
    RepeatedResource,
    NotSupplied
  };
  Cause cause = Cause::NotSupplied;
  std::uint64_t count = 0;    // TooManyRecords
  std::uint64_t maximum = 0;  // TooManyRecords
  std::uint64_t index = 0;    // UnsupportedResource, LoopWord; the first index of RepeatedResource
  std::uint64_t second = 0;   // RepeatedResource
  std::uint32_t resource = 0;
  std::uint32_t word = 0;  // LoopWord

  [[nodiscard]] static MovementMetadataError not_supplied(std::uint32_t resource) noexcept {
    MovementMetadataError e;
    e.cause = Cause::NotSupplied;
    e.resource = resource;
    return e;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const MovementMetadataError&, const MovementMetadataError&) = default;
};

// Failures of the provider queue.
struct ProviderError {
  enum class Cause : std::uint8_t { CursorOutside, DivisorZero, QuotientOverflow, CarriedDelta };
  Cause cause = Cause::DivisorZero;
  std::uint8_t offset = 0;  // 0x1c write cursor, 0x20 read cursor
  std::uint32_t value = 0;
  FixedDivisionError division{};  // CarriedDelta

  [[nodiscard]] static ProviderError cursor_outside(std::uint8_t offset, std::uint32_t value) noexcept {
    return ProviderError{Cause::CursorOutside, offset, value, {}};
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ProviderError&, const ProviderError&) = default;
};

// The error of the journal, queue and resource operations that every movement step uses.
struct PreparedServiceError {
  enum class Cause : std::uint8_t {
    Metadata,
    Profile,
    ActionCapacity,
    RequestCapacity,
    Terrain,
    Provider,
    UnavailableEntry,
    UnavailableEntryTail,
    UnavailableLaunchAngle,
  };
  Cause cause = Cause::RequestCapacity;
  MovementMetadataError metadata{};
  std::string_view profile_text{};  // Profile: always a string constant
  std::uint8_t terrain_flag = 0;    // Terrain: 1 search error, else a footprint code
  GroundSearchLimitError search{};
  std::uint8_t footprint_code = 0;
  ProviderError provider{};
  std::uint32_t from = 0;  // UnavailableEntry
  std::uint32_t to = 0;
  std::uint16_t offset = 0;  // UnavailableEntryTail
  std::uint32_t value = 0;   // UnavailableEntryTail, UnavailableLaunchAngle

  [[nodiscard]] static PreparedServiceError profile(std::string_view text) noexcept {
    PreparedServiceError e;
    e.cause = Cause::Profile;
    e.profile_text = text;
    return e;
  }
  [[nodiscard]] static PreparedServiceError request_capacity() noexcept { return {}; }
  [[nodiscard]] static PreparedServiceError of_metadata(const MovementMetadataError& m) noexcept {
    PreparedServiceError e;
    e.cause = Cause::Metadata;
    e.metadata = m;
    return e;
  }
  [[nodiscard]] static PreparedServiceError of_provider(const ProviderError& p) noexcept {
    PreparedServiceError e;
    e.cause = Cause::Provider;
    e.provider = p;
    return e;
  }
  [[nodiscard]] static PreparedServiceError terrain_footprint(std::uint8_t code) noexcept {
    PreparedServiceError e;
    e.cause = Cause::Terrain;
    e.terrain_flag = 0;
    e.footprint_code = code;
    return e;
  }
  [[nodiscard]] static PreparedServiceError unavailable_entry(std::uint32_t from, std::uint32_t to) noexcept {
    PreparedServiceError e;
    e.cause = Cause::UnavailableEntry;
    e.from = from;
    e.to = to;
    return e;
  }
  [[nodiscard]] static PreparedServiceError unavailable_entry_tail(std::uint16_t offset,
                                                                   std::uint32_t value) noexcept {
    PreparedServiceError e;
    e.cause = Cause::UnavailableEntryTail;
    e.offset = offset;
    e.value = value;
    return e;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const PreparedServiceError&, const PreparedServiceError&) = default;
};

// The movement step's own failures.
struct WalkingMovementError {
  enum class Cause : std::uint8_t {
    GroundQuery,
    PositionAcceptance,
    UnsupportedEvent,
    UnsupportedMode,
    UnsupportedFacing,
    FastFallContinuation,
    WalkingFallContinuation,
    UnsupportedWord,
    Provider,
    Service,
  };
  Cause cause = Cause::Service;
  PreparedServiceError service{};  // GroundQuery, PositionAcceptance, Service
  ProviderError provider{};        // Provider
  std::uint32_t value = 0;         // event, mode, facing word or the word's value
  std::uint16_t offset = 0;        // UnsupportedWord

  [[nodiscard]] static WalkingMovementError of_service(const PreparedServiceError& s) noexcept {
    WalkingMovementError e;
    e.cause = Cause::Service;
    e.service = s;
    return e;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const WalkingMovementError&, const WalkingMovementError&) = default;
};

struct MotionError {
  enum class Cause : std::uint8_t {
    ContactQuery,
    RemainingFraction,
    Displacement,
    NoMagnitude,
    PositionOverflow
  };
  Cause cause = Cause::NoMagnitude;
  PreparedServiceError service{};
  std::uint32_t fraction = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t limit = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const MotionError&, const MotionError&) = default;
};

struct TumbetEntryError {
  enum class Cause : std::uint8_t { Service, Unsupported, UnsupportedTail };
  Cause cause = Cause::Service;
  PreparedServiceError service{};
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::uint32_t value = 0;
  std::uint16_t offset = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const TumbetEntryError&, const TumbetEntryError&) = default;
};

struct LandingError {
  enum class Cause : std::uint8_t {
    UnsupportedMode,
    UnsupportedEdge,
    UnsupportedWord,
    PositionService,
    StateEntry
  };
  Cause cause = Cause::UnsupportedMode;
  std::uint32_t value = 0;  // mode, edge or the word at +0x2a0
  PreparedServiceError service{};
  TumbetEntryError entry{};

  [[nodiscard]] std::string message() const;
  friend bool operator==(const LandingError&, const LandingError&) = default;
};

struct TumbetContactError {
  enum class Cause : std::uint8_t { Landing, BaseResponse };
  Cause cause = Cause::BaseResponse;
  LandingError landing{};
  std::uint32_t word = 0;  // BaseResponse: the unsupported response word

  [[nodiscard]] std::string message() const;
  friend bool operator==(const TumbetContactError&, const TumbetContactError&) = default;
};

struct MovementContactError {
  enum class Cause : std::uint8_t {
    UnsupportedMode,
    UnsupportedEdge,
    Position,
    FullEntry,
    CeilingVoice,
    ContactedHandler,
    BodyPosition,
  };
  Cause cause = Cause::UnsupportedMode;
  std::uint32_t value = 0;  // mode, edge, or the response word of BodyPosition
  PreparedServiceError service{};
  // BodyPosition is either a service failure or an unsupported response word.
  bool unsupported_word = false;

  [[nodiscard]] static MovementContactError with_service(Cause cause,
                                                         const PreparedServiceError& s) noexcept {
    MovementContactError e;
    e.cause = cause;
    e.service = s;
    return e;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const MovementContactError&, const MovementContactError&) = default;
};

struct CommonControlError {
  enum class Cause : std::uint8_t { Walking, UnsupportedMode, VerticalModeRequiresOriginal, EntryService };
  Cause cause = Cause::Walking;
  WalkingMovementError walking{};
  std::uint32_t mode = 0;
  PreparedServiceError service{};

  [[nodiscard]] std::string message() const;
  friend bool operator==(const CommonControlError&, const CommonControlError&) = default;
};

struct ControlReconciliationError {
  enum class Cause : std::uint8_t { Service, UnsupportedMode };
  Cause cause = Cause::Service;
  PreparedServiceError service{};
  std::uint32_t mode = 0;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const ControlReconciliationError&, const ControlReconciliationError&) = default;
};

// The failure of one actor slot's prepared movement.
struct PreparedMovementError {
  enum class Cause : std::uint8_t {
    UnsupportedDryMotionWord,
    UnsupportedWetMotionProfile,
    MotionContactWithoutEdge,
    DryMotionService,
    DryMotionSweep,
    DryMotionContact,
    MovementContact,
    DryMotionAngularWords,
    ControlInputCapacity,
    UnavailableControlInput,
    Walking,
    Provider,
    CommonControl,
    ControlReconciliation,
    UnavailableContactEdge,
  };
  using Inner = std::variant<std::monostate, PreparedServiceError, MotionError, TumbetContactError,
                             MovementContactError, FixedDivisionError, WalkingMovementError, ProviderError,
                             CommonControlError, ControlReconciliationError>;

  Cause cause = Cause::ControlInputCapacity;
  std::uint16_t offset = 0;  // UnsupportedDryMotionWord
  std::uint32_t value = 0;   // UnsupportedDryMotionWord
  std::uint32_t mask = 0;    // UnsupportedWetMotionProfile
  std::int32_t y = 0;
  std::int32_t line = 0;
  std::uint32_t code = 0;  // UnavailableControlInput, UnavailableContactEdge
  Inner inner{};

  [[nodiscard]] static PreparedMovementError simple(Cause cause) noexcept {
    PreparedMovementError e;
    e.cause = cause;
    return e;
  }
  [[nodiscard]] static PreparedMovementError with(Cause cause, Inner inner) noexcept {
    PreparedMovementError e;
    e.cause = cause;
    e.inner = std::move(inner);
    return e;
  }
  // The form most movement operations report their service failures in: Walking(Service(s)).
  [[nodiscard]] static PreparedMovementError walking_service(const PreparedServiceError& s) noexcept {
    return with(Cause::Walking, WalkingMovementError::of_service(s));
  }
  [[nodiscard]] static PreparedMovementError dry_motion_service(const PreparedServiceError& s) noexcept {
    return with(Cause::DryMotionService, s);
  }
  [[nodiscard]] static PreparedMovementError of_provider(const ProviderError& p) noexcept {
    return with(Cause::Provider, p);
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const PreparedMovementError&, const PreparedMovementError&) = default;
};

struct StampExtentError {
  enum class Cause : std::uint8_t { ExceedsSource, ExceedsQueryLimit };
  Cause cause = Cause::ExceedsSource;

  [[nodiscard]] std::string message() const;
  friend bool operator==(const StampExtentError&, const StampExtentError&) = default;
};

struct EncodingError {
  enum class Cause : std::uint8_t { Capacity, LengthOverflow };
  Cause cause = Cause::Capacity;
  std::uint64_t at = 0;
  std::uint64_t needed = 0;      // Capacity
  std::uint64_t capacity = 0;    // Capacity
  std::uint64_t additional = 0;  // LengthOverflow

  [[nodiscard]] std::string message() const;
  friend bool operator==(const EncodingError&, const EncodingError&) = default;
};

// The rope constraint's error.
struct ConstraintError {
  enum class Cause : std::uint8_t { Message, CountExceedsDomain, SegmentOutsideBuffer, FixedDivision };
  Cause cause = Cause::Message;
  std::string text{};       // Message
  std::uint64_t value = 0;  // the count or the segment index
  FixedDivisionError division{};

  [[nodiscard]] std::string message() const;
  friend bool operator==(const ConstraintError&, const ConstraintError&) = default;
};

// A constraint result as the rope operations return it: the byte, or the error's text.
[[nodiscard]] std::expected<std::uint8_t, base::TextError> constraint_result_to_text(
    const std::expected<std::uint8_t, ConstraintError>& result);

// The error of the engine's force constructor (its texts are fixed here; the constructor lives
// with the world objects).
struct ForceConstructorError {
  enum class Cause : std::uint32_t { ZeroForce, AlternatingMinimum, WrappedDomain };
  Cause cause = Cause::ZeroForce;
  std::int32_t force = 0;  // WrappedDomain

  [[nodiscard]] std::string message() const;
  friend bool operator==(const ForceConstructorError&, const ForceConstructorError&) = default;
};

// A three-cause error of the movement layer. It has no sentence of its own: its text is the name
// of its cause, as its debugging form is.
struct ContactGeometryError {
  enum class Cause : std::uint8_t { Target, ShiftedSource, RadiusTooLarge };
  Cause cause = Cause::Target;

  [[nodiscard]] std::string message() const;
  // "Target", "ShiftedSource" or "RadiusTooLarge".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const ContactGeometryError&, const ContactGeometryError&) = default;
};

}  // namespace zk::sim
