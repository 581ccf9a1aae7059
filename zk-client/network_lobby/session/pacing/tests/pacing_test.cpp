// The pacing rules: the host's byte for a lag, the member's lead adjustment after a byte, and the
// input lead of a batch of entries.
#include <gtest/gtest.h>

#include "zk/session_pacing/pacing.h"

namespace zk::session_pacing {
namespace {

TEST(SessionPacing, TheHostsByteForALag) {
  struct Case {
    std::uint64_t lag;
    std::uint8_t flags;
    std::optional<std::uint8_t> byte;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, std::nullopt},
      {2, 0, 2},
      {127, 0, 127},
      {128, 0, 127},
      {300, 0, 127},
      {5, 1, std::nullopt},
      {5, 2, std::nullopt},
      {300, 1, std::nullopt},
      {300, 2, 127},
      {UINT64_MAX, 0, 127},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pacing_byte_for_lag(c.lag, c.flags), c.byte) << c.lag << "/" << int(c.flags);
}

TEST(SessionPacing, TheMembersLeadAdjustmentStaysWithinItsBounds) {
  EXPECT_EQ(adjusted_input_lead(0, 255), 2);
  EXPECT_EQ(adjusted_input_lead(0, 128), 2);
  EXPECT_EQ(adjusted_input_lead(0, 0), 1);
  EXPECT_EQ(adjusted_input_lead(4, 1), 4);
  EXPECT_EQ(adjusted_input_lead(4, 31), 3);
  EXPECT_EQ(adjusted_input_lead(-32, 127), -32);
  EXPECT_EQ(adjusted_input_lead(31, 255), 32);
  EXPECT_EQ(adjusted_input_lead(INT64_MAX, 0), 32);
  std::int64_t lead = 5;
  for (int i = 0; i < 31; ++i) lead = adjusted_input_lead(lead, 0);
  EXPECT_EQ(lead, 32);
}

TEST(SessionPacing, TheBaseLeadFollowsTheRoundTrip) {
  struct Case {
    std::optional<std::uint64_t> round_trip;
    std::uint64_t lead;
  };
  const Case cases[] = {
      {std::nullopt, 8}, {0, 3},    {1, 4},    {20, 4},      {21, 5},          {40, 5},
      {41, 6},           {580, 32}, {581, 32}, {10'000, 32}, {UINT64_MAX, 32},
  };
  for (const Case& c : cases) EXPECT_EQ(base_input_lead(c.round_trip), c.lead) << c.round_trip.value_or(0);
}

TEST(SessionPacing, TheInputLeadKeepsItsAdjustmentWithinTheWindow) {
  struct Case {
    bool host;
    std::optional<std::uint64_t> round_trip;
    std::int64_t adjustment;
    std::uint8_t delay;
    InputLead lead;
  };
  const Case cases[] = {
      // The host never leads and keeps its adjustment as it is.
      {true, std::nullopt, 5, 0, {0, 5}},
      {true, 41, -32, 8, {0, -32}},
      // An unknown round trip: lead 8; with delay 8 the adjustment stops at 15 (lead 23).
      {false, std::nullopt, 0, 0, {8, 0}},
      {false, std::nullopt, 32, 8, {23, 15}},
      {false, std::nullopt, -32, 0, {1, -7}},
      {false, 41, 0, 0, {6, 0}},
      {false, 41, 2, 2, {8, 2}},
      {false, 41, 30, 0, {31, 25}},
      {false, 41, 30, 4, {27, 21}},
      // The largest base lead with the largest delay still leaves a lead of 1 to 23.
      {false, 10'000, 0, 8, {23, -9}},
      {false, 10'000, -40, 8, {1, -31}},
      // A delay the configuration could not hold counts as the largest one.
      {false, std::nullopt, 32, 200, {23, 15}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_lead(c.host, c.round_trip, c.adjustment, c.delay), c.lead)
        << c.host << "/" << c.round_trip.value_or(0) << "/" << c.adjustment << "/" << int(c.delay);
  }
}

}  // namespace
}  // namespace zk::session_pacing
