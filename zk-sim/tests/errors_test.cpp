// The texts of the simulation's error values and the fixed-point rules.
#include <gtest/gtest.h>

#include "zk/sim/errors.h"
#include "zk/sim/fixed_point.h"
#include "zk/terrain/bit_plane.h"

namespace zk::sim {
namespace {

// The contact response word is padded to eight hex digits, so 0x2a prints as 0x0000002a. The entry
// and resource words checked in NestedTexts print unpadded, as in 0x65.
TEST(SimErrors, ResponseWordPrintsEightDigits) {
  TumbetContactError e;
  e.cause = TumbetContactError::Cause::BaseResponse;
  e.word = 0x2a;
  EXPECT_EQ(e.message(),
            "tumbet contact base response: body contact response word 0x0000002a is unsupported");
  MovementContactError b;
  b.cause = MovementContactError::Cause::BodyPosition;
  // With this flag set, message() prints value and adds no "body position service" prefix.
  // Cleared, as below, it prints the text of service behind that prefix, and the 0x2a still held
  // in value no longer shows.
  b.unsupported_word = true;
  b.value = 0x2a;
  EXPECT_EQ(b.message(), "body contact response word 0x0000002a is unsupported");
  b.unsupported_word = false;
  b.service = PreparedServiceError::terrain_footprint(1);
  EXPECT_EQ(b.message(), "body position service: movement terrain footprint: 1");
}

TEST(SimErrors, NestedTexts) {
  // The inner error is taken by value and moved into the wrapper, so one helper serves the sweep,
  // contact and common-control errors below.
  const auto wrap = [](PreparedMovementError::Cause c, PreparedMovementError::Inner inner) {
    return PreparedMovementError::with(c, std::move(inner)).message();
  };
  // The walking wrapper passes the service text on bare, while the dry-motion wrapper puts "dry
  // motion service: " in front.
  EXPECT_EQ(
      PreparedMovementError::walking_service(PreparedServiceError::profile("match health binding")).message(),
      "unavailable prepared movement profile: match health binding");
  EXPECT_EQ(PreparedMovementError::dry_motion_service(PreparedServiceError::request_capacity()).message(),
            "dry motion service: movement request capacity exceeded");
  // Both numbers print in hex: offset 0x1c with a plus sign, and the second argument 16 as 0x10.
  EXPECT_EQ(PreparedMovementError::of_provider(ProviderError::cursor_outside(0x1c, 16)).message(),
            "provider cursor +0x1c is outside its sixteen slots: 0x10");
  // The last member holds the division error whose own text follows the "provider carried delta: "
  // prefix.
  ProviderError carried{
      ProviderError::Cause::CarriedDelta, 0, 0, {FixedDivisionError::Cause::QuotientOverflow}};
  EXPECT_EQ(carried.message(), "provider carried delta: fixed division quotient exceeds a signed word");
  EXPECT_EQ(PreparedServiceError::unavailable_entry(0x73, 0x65).message(),
            "unavailable prepared entry 0x73->0x65");
  EXPECT_EQ(PreparedServiceError::unavailable_entry_tail(0x22c, 5).message(),
            "unavailable prepared entry tail +0x22c=0x5");
  EXPECT_EQ(PreparedServiceError::of_metadata(MovementMetadataError::not_supplied(0x25)).message(),
            "movement metadata resource 0x25 is not supplied");
  // The limits in search supply the numbers here, 70 asked for against 64 supported, and they
  // print in decimal.
  PreparedServiceError search;
  search.cause = PreparedServiceError::Cause::Terrain;
  search.terrain_flag = 1;
  search.search = GroundSearchLimitError{70, 64};
  EXPECT_EQ(search.message(),
            "movement terrain search: Ground search limit 70 exceeds the supported maximum 64");
  MotionError displacement{MotionError::Cause::Displacement, {}, 0, -3, 4, 16};
  EXPECT_EQ(wrap(PreparedMovementError::Cause::DryMotionSweep, displacement),
            "dry motion sweep: Motion displacement (-3, 4) exceeds 16 pixels");
  // The mask prints in hex, but Y and the line print in signed decimal, hence 0xff beside -2.
  PreparedMovementError wet =
      PreparedMovementError::simple(PreparedMovementError::Cause::UnsupportedWetMotionProfile);
  wet.mask = 0xff;
  wet.y = -2;
  wet.line = 7;
  EXPECT_EQ(wet.message(), "unsupported wet motion profile: mask 0xff, Y -2, line 7");
  // Three levels of nesting: the entry error sits in the landing error, that in the contact error,
  // and that in the movement error. Each level puts its own prefix before the inner text,
  // outermost first. The arrow has spaces around it here, unlike the prepared entry 0x73->0x65
  // above.
  LandingError landing;
  landing.cause = LandingError::Cause::StateEntry;
  landing.entry = TumbetEntryError{TumbetEntryError::Cause::Unsupported, {}, 0x65, 0x74, 0, 0};
  TumbetContactError contact{TumbetContactError::Cause::Landing, landing, 0};
  EXPECT_EQ(wrap(PreparedMovementError::Cause::DryMotionContact, contact),
            "dry motion contact: tumbet contact landing: landing state entry: unsupported tumbet entry 0x65 "
            "-> 0x74");
  // The common-control cause passes the inner text on without a prefix, unlike the dry-motion
  // sweep and contact causes.
  CommonControlError vertical;
  vertical.cause = CommonControlError::Cause::VerticalModeRequiresOriginal;
  vertical.mode = 0x66;
  EXPECT_EQ(wrap(PreparedMovementError::Cause::CommonControl, vertical),
            "common-control vertical mode 0x66 requires original424460");
}

TEST(SimErrors, StorageConstraintAndOtherTexts) {
  using M = terrain::MonochromeStorageError;
  // The members are expected length first, then actual, but the message names the actual one
  // first: {16, 12} reads "has 12 bytes; expected 16". The debug string keeps the member order.
  EXPECT_EQ((M{M::Cause::WrongStorageLength, 16, 12}).message(), "mask storage has 12 bytes; expected 16");
  EXPECT_EQ((M{M::Cause::WrongStorageLength, 16, 12}).debug_string(),
            "WrongStorageLength { expected: 16, actual: 12 }");
  EXPECT_EQ((M{M::Cause::WrongPackedStorageLength, 4, 3}).message(), "packed source has 3 bytes; expected 4");
  EXPECT_EQ((M{M::Cause::TooLarge}).message(), "invalid monochrome storage: TooLarge");
  EXPECT_EQ((M{M::Cause::EmptyDimensions}).debug_string(), "EmptyDimensions");

  ConstraintError count{ConstraintError::Cause::CountExceedsDomain, {}, 300, {}};
  EXPECT_EQ(count.message(), "constraint count300 exceeds the bounded256-segment domain");
  ConstraintError segment{ConstraintError::Cause::SegmentOutsideBuffer, {}, 9, {}};
  EXPECT_EQ(segment.message(), "constraint segment9 is outside the bounded buffer");
  // A result that holds a value passes through unchanged. An error becomes a text: a Message cause
  // gives its own string, and a FixedDivision cause gives the division text with no prefix.
  EXPECT_EQ(constraint_result_to_text(std::expected<std::uint8_t, ConstraintError>(7)).value(), 7);
  EXPECT_EQ(constraint_result_to_text(
                std::unexpected(ConstraintError{ConstraintError::Cause::Message, "rope", 0, {}}))
                .error()
                .message(),
            "rope");
  EXPECT_EQ(
      constraint_result_to_text(
          std::unexpected(ConstraintError{
              ConstraintError::Cause::FixedDivision, {}, 0, {FixedDivisionError::Cause::DenominatorZero}}))
          .error()
          .message(),
      "fixed division denominator is zero");
  EXPECT_EQ((EncodingError{EncodingError::Cause::Capacity, 3, 10, 8, 0}).message(),
            "encoding at byte 3 needs 10 total bytes; capacity is 8");
  EXPECT_EQ((StampExtentError{StampExtentError::Cause::ExceedsQueryLimit}).message(),
            "stamp extent exceeds the pixel-query limit");
  // The signed value follows "force" without a space, so the minus of -5 reads like a hyphen.
  EXPECT_EQ(
      (ForceConstructorError{ForceConstructorError::Cause::WrappedDomain, -5}).message(),
      "constructor198 force-5 requires signed velocity/lookahead overflow before its threshold; that wrapped "
      "control domain is unavailable");
}

// Raw values have 16 fraction bits, so 65,536 is 1.0. Percentages truncate toward zero: 60 gives
// 39,321.6 and becomes 39,321; -1 gives -655.36 and becomes -655, where rounding down would give
// -656.
TEST(SimFixedPoint, PercentagesProductsAndDivision) {
  EXPECT_EQ(Fixed::from_percent(100).raw(), 65536);
  EXPECT_EQ(Fixed::from_percent(60).raw(), 39321);
  EXPECT_EQ(Fixed::from_percent(-1).raw(), -655);
  EXPECT_EQ(Fixed::from_percent(std::uint8_t{60}).raw(), 39321);
  EXPECT_EQ(Fixed::from_raw(-1).floor(), -1);
  // The product -1 is shifted down by 16 bits and floors to -1; truncation would give 0. Division
  // rounds the other way, so the two rules must not be merged.
  EXPECT_EQ((Fixed::from_raw(-1) * Fixed::from_raw(1)).raw(), -1);  // floor
  const auto raw = [](std::int32_t v) { return Fixed::from_raw(v); };
  EXPECT_EQ(fixed_div(raw(1), raw(0)).error().cause, FixedDivisionError::Cause::DenominatorZero);
  // The dividend is scaled by 65,536 before dividing, so this quotient far exceeds 32 bits and
  // comes back as an error instead of wrapping.
  EXPECT_EQ(fixed_div(raw(0x7FFF0000), raw(1)).error().cause, FixedDivisionError::Cause::QuotientOverflow);
  EXPECT_EQ(fixed_div(raw(-1), raw(2)).value().raw(), -32768);
  // -65,536 / 3 is -21,845.33; rounding down would give -21,846.
  EXPECT_EQ(fixed_div(raw(-1), raw(3)).value().raw(), -21845);  // truncation toward zero
}

// These errors carry no further data, and for RadiusTooLarge message() gives the same bare name as
// debug_string().
TEST(SimErrors, ContactGeometryNames) {
  using Cause = ContactGeometryError::Cause;
  EXPECT_EQ(ContactGeometryError{Cause::Target}.debug_string(), "Target");
  EXPECT_EQ(ContactGeometryError{Cause::ShiftedSource}.debug_string(), "ShiftedSource");
  EXPECT_EQ(ContactGeometryError{Cause::RadiusTooLarge}.debug_string(), "RadiusTooLarge");
  EXPECT_EQ(ContactGeometryError{Cause::RadiusTooLarge}.message(), "RadiusTooLarge");
}

}  // namespace
}  // namespace zk::sim
