// The status lines beside the battlefield in the normal match view: how many projectiles are in
// flight and, while fire burns, how many live fire hazards and decorative sparks there are, with the
// two choices that tone the fire presentation down. The panels draw once per UI frame, whoever
// calls them first, and hand back the stored choice, which the match presentation applies to its
// fire sprites. Nothing here changes the match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::match_normal {

inline constexpr std::string_view kImmersiveMatchFlagKey = "immersive-match";
inline constexpr std::string_view kStatusAdmittedFrameKey = "normal-match-status-admitted-frame";
inline constexpr std::string_view kFirePresentationChoiceKey = "zk-normal-fire-presentation";
inline constexpr std::string_view kReduceFireAnimation = "Reduce fire animation";
inline constexpr std::string_view kReduceFireEffects = "Reduce fire effects";
inline constexpr std::string_view kReduceFireAnimationText =
    "Keep live flames visible with steady sprites; omit decorative moving sparks.";
inline constexpr std::string_view kReduceFireEffectsText =
    "Hide decorative fire sparks; live hazards and damage stay visible.";
// The weapon slot of the mortar, whose impact children the projectile line counts.
inline constexpr std::uint8_t kMortarWeaponSlot = 3;

// The user's fire presentation choice; both flags clear until the user sets one.
struct FirePresentation {
  bool reduce_fire_animation = false;
  bool reduce_fire_effects = false;
  friend bool operator==(const FirePresentation&, const FirePresentation&) = default;
};

// One projectile record: empty or in flight, with the object record that owns it and whether it is
// a child of another weapon.
struct StatusProjectile {
  bool in_flight = false;
  std::size_t owner = 0;
  bool child = false;
};

enum class FirePhase : std::uint8_t { None = 0, Zero = 1, One = 2, Later = 3 };

// One object record of the world.
struct StatusObject {
  std::uint8_t weapon_slot = 0;  // 0 to 48
  bool burning = false;
  FirePhase fire_phase = FirePhase::None;
  bool live = false;
};

// What the panels read of the match presentation state.
struct MatchPresentationState {
  std::span<const StatusProjectile> projectiles{};
  std::span<const StatusObject> objects{};
  std::int32_t live_fire_hazards = 0;
  std::uint32_t decorative_sparks = 0;
};

// The stored choice, or both flags clear when none is stored.
[[nodiscard]] FirePresentation stored_fire_presentation(const ui::UiContext& context);

// Draws the panels into the Ui once per UI frame and gives the stored (possibly just changed) choice,
// or nothing when neither fire nor sparks exist. With the immersive match view nothing is drawn and
// the stored choice is given.
[[nodiscard]] std::optional<FirePresentation> match_status_panels(ui::Ui& ui,
                                                                  const MatchPresentationState& state);

}  // namespace zk::match_normal
