// The presentation state of a running match and its base visit. Each base visit (one per step
// credit) advances the presentation by one fixed step: the pause and configuration dims, the music
// ducking and fade, the camera target and its smoothing, the environment emission with its random
// source, the falling environment particles, the per-visit control work and the outer presentation
// fade with its counter. After each engine tick the match step also runs the per-tick bookkeeping
// (camera timers and coordinates, the music cue flag, hold poses and the drift list).
//
// All arithmetic is 16.16 fixed point on the engine's values, so a replay or a peer that runs the
// same visits reaches the same presentation. A visit works on a copy and stores it only when every
// part succeeded.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/runtime/frame_pacing.h"

namespace zk::engine {
struct MatchEngine;
struct TickOutput;
}  // namespace zk::engine

namespace zk::runtime {

inline constexpr std::string_view kFixedDivisionByZero = "fixed division denominator is zero";
inline constexpr std::string_view kFixedQuotientOverflow = "fixed division quotient exceeds a signed word";
inline constexpr std::string_view kTargetPlaneIneligible = "The original target camera plane is ineligible.";
inline constexpr std::string_view kCameraPlaneIneligible = "The original camera plane is ineligible.";
inline constexpr std::string_view kCameraIdentityUnbound =
    "The original local-player camera identity is not bound for this session context.";
inline constexpr std::string_view kNoEmissionProfile =
    "The original scene emission profile has no supplied GAME detail byte.";

// The scene generator's constants (the match's linear congruential generator) and the combined
// constants of two of its steps.
inline constexpr std::uint32_t kSceneMultiplier = 1664525;
inline constexpr std::uint32_t kSceneIncrement = 1013904223;
inline constexpr std::uint32_t kSceneTwoStepMultiplier = 389569705;
inline constexpr std::uint32_t kSceneTwoStepIncrement = 1196435762;
// A dead particle's y.
inline constexpr std::int32_t kDeadParticleY = static_cast<std::int32_t>(0xFF000000u);
// The world's width in 16.16, whose right bound mirrors the left one.
inline constexpr std::int64_t kWorldWidthFixed = std::int64_t{1920} * 65536;
inline constexpr std::size_t kFocusCandidates = 14;

// The text of a failed fixed division.
[[nodiscard]] std::string_view fixed_division_error(bool quotient) noexcept;
// a / b in 16.16, or the division's failure.
[[nodiscard]] std::expected<std::int32_t, base::TextError> fixed_divide(std::int32_t a, std::int32_t b);

struct CameraRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t plane_distance = 0;
  std::int32_t depth = 65536;
  friend bool operator==(const CameraRecord&, const CameraRecord&) = default;
};

// The camera target and smoothing state: x, y, the zoom word and a fourth word that is kept.
struct CameraTarget {
  std::array<std::int32_t, 4> words{};
  friend bool operator==(const CameraTarget&, const CameraTarget&) = default;
};

struct FocusBox {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const FocusBox&, const FocusBox&) = default;
};

struct ProjectedPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t scale = 0;
  std::int32_t depth_factor = 0;
  friend bool operator==(const ProjectedPoint&, const ProjectedPoint&) = default;
};

struct EnvironmentParticle {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t drift = 0;
  std::int32_t phase = 0;
  std::int32_t phase_step = 0;
  friend bool operator==(const EnvironmentParticle&, const EnvironmentParticle&) = default;
};

struct EmissionRecord {
  bool emitted = false;
  std::uint8_t variant = 0;  // 1 to 4
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const EmissionRecord&, const EmissionRecord&) = default;
};

enum class OuterFadeState : std::uint8_t { kIdle = 0, kRising = 1, kHeld = 2, kFalling = 3 };

struct OuterFade {
  OuterFadeState state = OuterFadeState::kIdle;
  std::int32_t level = 0;
  bool hold_at_top = false;
  std::uint32_t counter = 0;  // the outer presentation counter
  friend bool operator==(const OuterFade&, const OuterFade&) = default;
};

// One entry of the presentation's drift list (nine words).
struct DriftEntry {
  std::array<std::int32_t, 9> words{};
  friend bool operator==(const DriftEntry&, const DriftEntry&) = default;
};

// The hold pose of an actor slot and its blend towards the engine's angle.
struct HoldPose {
  std::optional<std::uint8_t> pose{};
  std::int32_t blend = 0;
  std::int32_t angle = 0;
  friend bool operator==(const HoldPose&, const HoldPose&) = default;
};

struct PresentationState {
  std::uint8_t scene_ready = 0;
  std::uint32_t phase_word = 0;  // the low three bits are the scene phase
  std::int32_t pause_dim = 0;
  std::int32_t configuration_dim = 0;
  std::int32_t music_duck_target = 0;
  std::int32_t music_fade = 0;
  bool music_cue = false;
  CameraRecord camera{};
  CameraTarget target{};
  CameraTarget smoothing{};
  std::uint32_t target_hold = 0;
  std::optional<std::size_t> chosen_candidate{};
  std::uint64_t chosen_at_tick = 0;
  std::optional<std::string_view> camera_notice{};
  std::vector<EnvironmentParticle> particles{};
  std::uint32_t scene_random = 0;  // its low 16 bits are the scene counter
  EmissionRecord emission{};
  OuterFade outer{};
  std::uint64_t hold_counter = 0;  // suspends the consumption of visit credits
  std::int32_t interpolation = 65536;
  // The per-tick bookkeeping.
  std::array<std::int32_t, 6> camera_timers{};
  std::int32_t camera_weight = 0;
  std::int32_t camera_weight_target = 0;
  std::array<std::int32_t, 6> camera_coordinates{};
  std::array<std::int32_t, 6> camera_coordinate_targets{};
  std::vector<DriftEntry> drift{};
  std::int32_t drift_reference = 0;
  std::int32_t wind = 0;
  std::array<HoldPose, 48> hold_poses{};
  std::array<std::uint16_t, 48> previous_modes{};
  // The team highlight: the active team's index (0 to 5) and its level (16.16).
  std::optional<std::uint8_t> highlight_team{};
  std::int32_t highlight_level = 0;
  std::array<std::uint8_t, 3> highlight_turn{};  // turn state, team and member it was set for
  friend bool operator==(const PresentationState&, const PresentationState&) = default;
};

// What a base visit reads of the engine.
struct PresentationInputs {
  ControllerProfile profile = ControllerProfile::kOrdinaryOffline;
  bool dim_while_not_ready = false;
  bool emission_profile = false;
  std::int32_t emission_height = 0;  // 16.16
  std::int32_t particle_limit = 0;   // whole pixels
  std::int32_t left_bound = 0;       // 16.16
  std::int32_t wind = 0;             // 16.16
  bool round_end = false;
  std::uint64_t tick = 0;
  // Objects in flight, the engine's fixed focus box and the focus candidates, in order.
  std::vector<FocusBox> in_flight{};
  std::optional<FocusBox> fixed_focus{};
  std::array<std::optional<FocusBox>, kFocusCandidates> candidates{};
};

[[nodiscard]] PresentationInputs presentation_inputs(const engine::MatchEngine& engine,
                                                     ControllerProfile profile);

// The per-visit control work of the controls (detached requests and the control draws).
class VisitControls {
 public:
  VisitControls() = default;
  VisitControls(const VisitControls&) = delete;
  VisitControls& operator=(const VisitControls&) = delete;
  virtual ~VisitControls() = default;

  [[nodiscard]] virtual std::expected<void, base::TextError> run_visit_controls(
      const PresentationState& presentation) = 0;
};

// What a visit hands back: the camera it left.
struct VisitResult {
  CameraRecord camera{};
  friend bool operator==(const VisitResult&, const VisitResult&) = default;
};

// Projects a world point onto the camera plane; the notice of an ineligible plane is the failure.
[[nodiscard]] std::expected<ProjectedPoint, base::TextError> project_to_camera_plane(
    const CameraRecord& camera, std::int32_t depth_offset, std::int32_t x, std::int32_t y);
// The camera kept inside the world's horizontal bounds.
[[nodiscard]] std::expected<CameraRecord, base::TextError> fit_camera_to_bounds(const CameraRecord& camera,
                                                                                std::uint32_t flags,
                                                                                std::int32_t left_bound);

// The scene generator's next state.
[[nodiscard]] constexpr std::uint32_t scene_step(std::uint32_t state) noexcept {
  return state * kSceneMultiplier + kSceneIncrement;
}
// The emission that a state gives: the variant and x (16.16).
[[nodiscard]] EmissionRecord scene_emission(std::uint32_t state, std::int32_t height) noexcept;

// One base visit. `pacing` gives the visit credits that a live visit consumes and the profile note.
[[nodiscard]] std::expected<VisitResult, base::TextError> update_presentation_state(
    PresentationState& presentation, const PresentationInputs& inputs, bool live, std::uint32_t emission_flag,
    std::uint64_t emission_word, PacingState& pacing, VisitControls* controls);

// The per-tick bookkeeping after an engine tick.
void presentation_after_tick(PresentationState& presentation, const engine::MatchEngine& engine,
                             const engine::TickOutput& output);

}  // namespace zk::runtime
