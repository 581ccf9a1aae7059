// Test doubles of the clock and of the running match that pacing drives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/runtime/frame_pacing.h"
#include "zk/runtime/monotonic_clock.h"

namespace zk::runtime::testing {

// A clock that reads what the test sets; nothing while `reading` is empty.
class FakeClock final : public MonotonicClock {
 public:
  [[nodiscard]] std::optional<Duration> now() const override { return reading; }
  // An empty reading counts as zero, so advancing also brings a stopped clock back. The addition
  // saturates instead of overflowing.
  void advance(Duration by) { reading = saturating_add(reading.value_or(Duration{}), by); }

  // Starts at zero, which is a valid reading; a test must reset it to make the clock fail.
  std::optional<Duration> reading = Duration{};
};

// Records what pacing asked of the match and answers its queries from plain fields.
class RecordingPacingHost final : public PacingHost {
 public:
  [[nodiscard]] ControllerProfile controller_profile() const override { return profile; }
  [[nodiscard]] bool match_result_open() const override { return result_open; }
  [[nodiscard]] std::uint8_t turn_phase() const override { return phase; }
  [[nodiscard]] std::expected<std::uint32_t, base::TextError> outer_presentation_counter() const override {
    // An empty counter makes the query fail, while 0 is an ordinary answer.
    if (!counter)
      return std::unexpected(base::TextError("Original outer presentation counter unavailable: test"));
    return *counter;
  }
  [[nodiscard]] BaseVisitScene base_visit_scene() const override { return scene; }
  [[nodiscard]] bool host_presentation_handoff_retained() const override { return handoff_retained; }
  // Stored as raw fixed-point words, so tests compare exact integers.
  void set_interpolation_factor(base::Fixed factor) override { factors.push_back(factor.raw()); }
  [[nodiscard]] bool cue_events_waiting() const override { return cues_waiting; }

  [[nodiscard]] std::expected<void, base::TextError> admit_base_visit(
      const BaseVisitCommand& command) override {
    // A refused visit is not recorded, so visits lists admitted commands only.
    if (visit_refusal) return std::unexpected(base::TextError(*visit_refusal));
    visits.push_back(command);
    return {};
  }
  [[nodiscard]] std::expected<void, base::TextError> run_match_step() override {
    // A set failure returns before the count and the callback, so steps holds successful steps
    // only.
    if (step_failure) return std::unexpected(base::TextError(*step_failure));
    ++steps;
    // Runs after the count is raised, so the callback already sees its own step; on the first call
    // steps is 1.
    if (on_step) on_step();
    return {};
  }

  ControllerProfile profile = ControllerProfile::kOrdinaryOffline;
  bool result_open = true;
  std::uint8_t phase = 1;
  std::optional<std::uint32_t> counter = 0;
  BaseVisitScene scene{};
  bool handoff_retained = true;
  bool cues_waiting = false;
  // While set, each admission fails with this text until the test clears it.
  std::optional<std::string> visit_refusal{};
  std::optional<std::string> step_failure{};
  std::function<void()> on_step{};

  std::vector<BaseVisitCommand> visits{};
  std::vector<std::int32_t> factors{};
  std::uint32_t steps = 0;
};

}  // namespace zk::runtime::testing
