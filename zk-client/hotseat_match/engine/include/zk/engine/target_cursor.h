// The target cursor: whether a point of the map that the acting tumbet aims a weapon at is an
// admissible target, and, for the teleport and the girder, where exactly the target lands. The
// teleport takes the nearest free row within 31 pixels above or below the click in the clicked
// column; the girder is slid inside the 1,920 by 696 pixel playfield and checked against the girder
// reach and everything that stands in the way. Both questions read the engine between ticks and
// never change it.
//
// The acting slot is (turn team - 1) * 8 + (turn tumbet - 1), each factor in 8-bit arithmetic; the
// turn record names them `owner_present`, `owner_team` and `owner_member`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/engine/holder_profiles.h"
#include "zk/sim/trig.h"

namespace zk::engine {

class HolderConstraints;
struct MatchEngine;

// Present means admitted.
using CursorPoint = std::optional<sim::FixedPair>;

inline constexpr std::int32_t kGirderPlayfieldWidth = 1920;
inline constexpr std::int32_t kGirderPlayfieldHeight = 696;
inline constexpr std::int32_t kTeleportSearchRows = 31;
// Below a roof the rows 0 to 7 are never tried.
inline constexpr std::int32_t kTeleportRoofRows = 7;
inline constexpr std::uint8_t kTeleportWeaponId = 32;
// The bodies a teleported tumbet may not overlap: categories 9, 10, 13, 14, 18 and 23.
inline constexpr std::uint32_t kTeleportHolderCategories = 0x846600;

inline constexpr std::string_view kNoClickedTargetOwner = "There is no active clicked-target owner.";
inline constexpr std::string_view kClickedTargetActorUnavailable = "The clicked-target actor is unavailable.";
inline constexpr std::string_view kNoFreeTeleportPosition =
    "There is no free Teleport position within 31 pixels above or below this point.";
inline constexpr std::string_view kNoGirderTargetOwner = "There is no active Girder target owner.";
inline constexpr std::string_view kGirderSourceImageUnavailable =
    "The selected Girder source image is unavailable.";
inline constexpr std::string_view kGirderCannotBePlaced =
    "Girder cannot be placed here (blocked or out of range).";
inline constexpr std::string_view kGirderSourceDimensionsInvalid =
    "The selected Girder source dimensions are invalid.";

// What the controls layer keeps per actor slot for targeting.
struct SlotTargeting {
  std::uint8_t targeting = 0;         // non-zero while the selected weapon aims at a point
  std::uint64_t selected_weapon = 0;  // index into the configuration's weapon list
  std::uint32_t girder_image = 0;     // 0 ..= 17
  friend bool operator==(const SlotTargeting&, const SlotTargeting&) = default;
};

// The controls layer's per-slot targeting state (its inventory).
class TargetingControls {
 public:
  virtual ~TargetingControls() = default;
  [[nodiscard]] virtual SlotTargeting slot_targeting(std::uint64_t slot) const = 0;
};

struct GirderImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const GirderImageSize&, const GirderImageSize&) = default;
};

// The girder bank of the match resources: the 18 images, present as a whole, with their sizes.
struct CursorGirderImages {
  const GirderBank* bank = nullptr;
  std::array<GirderImageSize, kGirderImages> sizes{};
};

// What resolving a target needs beside the engine: the controls' targeting state, the world-object
// layer's registry build and its report of the world objects and graves, the match resources'
// footprints, and the girder bank (null when the match has none).
struct TargetCursorWorld {
  const TargetingControls* controls = nullptr;
  const HolderConstraints* holders = nullptr;
  std::span<const HolderWorldObject> world_objects{};
  std::span<const GraveEntry> graves{};
  const HolderFootprints* footprints = nullptr;
  const CursorGirderImages* girders = nullptr;
};

// The point as an admissible target of the acting tumbet's weapon: absent without an active turn,
// for an acting slot above 47 or a slot that does not target; the teleport's point is the accepted
// world position; any other weapon's point must lie inside the terrain.
[[nodiscard]] CursorPoint query_target_cursor(const MatchEngine& engine, const TargetingControls& controls,
                                              std::int32_t x, std::int32_t y);

// Where the target lands: the teleport's nearest free row, the girder's slid and checked position, or
// the point unchanged when neither flag is set (the teleport flag wins). A refusal gives an absent
// point and puts its text in `refusal`, replacing what it held; an admitted point leaves `refusal`
// alone. An active turn whose acting slot lies above 47 is a broken invariant.
[[nodiscard]] CursorPoint resolve_target_cursor(std::optional<std::string>& refusal,
                                                const MatchEngine& engine, const TargetCursorWorld& world,
                                                std::int32_t x, std::int32_t y, bool teleport, bool girder);

}  // namespace zk::engine
