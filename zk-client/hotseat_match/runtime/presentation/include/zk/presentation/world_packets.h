// The world queue's packets and the producers that turn a tumbet into them.
//
// Everything the world paint draws over the terrain is one WorldPacket: a source reference (which
// entity asked for it, so that the paint can make it follow that entity between ticks), a kind with
// its payload and a depth key; the queue is drawn greatest key first. The producers here read an
// actor through PacketEngineView, the named values the engine and the controls keep for a tumbet,
// and append its health notice, direction line, off-world arrow with its distance, name labels, aim
// crosshair, charge dots, turn marker and rope. A producer either appends its packets or fails with
// a sentence and leaves the queue as it found it.
//
// Positions and keys are signed 16.16 fixed-point words (65,536 is one world pixel); above means a
// smaller y.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/ui/geometry.h"

namespace zk::presentation {

// One world pixel in 16.16.
inline constexpr std::int32_t kWorldPixel = 0x10000;
// Bit 18 of a sprite word draws the sprite mirrored.
inline constexpr std::uint32_t kSpriteMirrored = 1u << 18;

// Team-dependent sprites are these bases plus the team number 1..6.
inline constexpr std::uint32_t kRopeHookSprite = 474;
inline constexpr std::uint32_t kDirectionLineEndSprite = 475;
inline constexpr std::uint32_t kChargeDotSprite = 603;
inline constexpr std::uint32_t kAimCrosshairSpriteBase = 603;
inline constexpr std::uint32_t kTurnMarkerSpriteBase = 609;
inline constexpr std::uint32_t kOffWorldArrowSpriteBase = 615;

// Label and text colour indices: a team's label is 8 + team.
inline constexpr std::uint8_t kTeamLabelColourBase = 8;
inline constexpr std::uint8_t kWhiteTextColour = 15;
inline constexpr std::uint8_t kUrgentFuseColour = 9;

// The depth keys of the actor and projectile packets; the rank-dependent ones add 4 x rank (2 x
// rank for the fuse text) to their base.
inline constexpr std::int32_t kHealthNoticeKeyBase = 0xB0103;
inline constexpr std::int32_t kLabelLine0KeyBase = 0xB0101;
inline constexpr std::int32_t kLabelLine1KeyBase = 0xB0100;
inline constexpr std::int32_t kActorArrowKeyBase = 0xB0001;
inline constexpr std::int32_t kProjectileArrowKeyBase = 0x50001;
inline constexpr std::int32_t kDistanceTextKeyBase = 0xB0000;
inline constexpr std::int32_t kPointListKey = 0xC0000;
inline constexpr std::int32_t kRopeHookKey = 0xBFFFF;
inline constexpr std::int32_t kChargeDotKeyBase = 0xA0000;
inline constexpr std::int32_t kDirectionLineEndKey = 0x40000;
inline constexpr std::int32_t kTurnMarkerKey = 0x30000;
inline constexpr std::int32_t kAimCrosshairKey = 0x10000;
inline constexpr std::int32_t kFuseTextKeyBase = 0x50000;

inline constexpr std::size_t kPacketActorSlots = 48;
// A rope holds between 1 and this many 8-pixel segments.
inline constexpr std::uint32_t kMaxRopeSegments = 256;
// The most charge dots (charge >> 12) an aim may show.
inline constexpr std::int32_t kMaxChargeDots = 16;

// A 16.16 world point.
struct WorldPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

// The entity reference that produced a packet: an actor slot, a common entity (a projectile or a
// world object task, by its index), a grave, or none; with the entity's 64-bit identity.
struct WorldPacketSource {
  static constexpr std::uint8_t kActor = 0;
  static constexpr std::uint8_t kCommonEntity = 1;
  static constexpr std::uint8_t kGrave = 2;
  static constexpr std::uint8_t kNone = 255;

  std::uint8_t kind = kNone;
  std::uint32_t index = 0;  // the actor slot, entity index or grave index
  std::uint64_t identity = 0;
  friend bool operator==(const WorldPacketSource&, const WorldPacketSource&) = default;
};

// The payloads, one type per kind in kind order, so that the variant's index is the kind.
struct HudCuePacket {    // kind 0
  std::uint8_t cue = 0;  // 0..5
  std::uint32_t value = 0;
  std::uint64_t index = 0;
  friend bool operator==(const HudCuePacket&, const HudCuePacket&) = default;
};
struct PreActionBannerPacket {  // kind 1
  std::uint32_t team = 0;
  friend bool operator==(const PreActionBannerPacket&, const PreActionBannerPacket&) = default;
};
struct ReplayBorderPacket {  // kind 2
  WorldPoint point{};
  std::uint32_t piece = 0;
  std::int32_t step = 0;
  friend bool operator==(const ReplayBorderPacket&, const ReplayBorderPacket&) = default;
};
// A scene record of the theme artwork: its layer (0 the terrain, 1 a scene record), the record's
// index, its variant and, for variants other than 0, the budget size the record states.
struct BackdropLayerPacket {  // kind 3
  std::uint8_t layer = 0;
  std::uint32_t index = 0;
  std::uint8_t variant = 0;
  std::uint32_t stored_size = 0;
  friend bool operator==(const BackdropLayerPacket&, const BackdropLayerPacket&) = default;
};
// An entity draw record: sub-kind 0 a tumbet, 1 a projectile record, 2 a grave, with the entity's
// index and the default sprite word, phase and position that flag bit 0 selects.
struct WorldEntityPacket {  // kind 4
  std::uint8_t sub_kind = 0;
  std::uint32_t index = 0;
  std::uint32_t flags = 0;
  std::uint32_t sprite = 0;
  std::int32_t phase = 0;
  WorldPoint point{};
  friend bool operator==(const WorldEntityPacket&, const WorldEntityPacket&) = default;
};
struct PointListPacket {  // kind 5
  std::vector<WorldPoint> points;
  friend bool operator==(const PointListPacket&, const PointListPacket&) = default;
};
struct EffectSpritePacket {  // kind 6
  std::uint32_t sprite = 0;  // sprite id in the low 16 bits, kSpriteMirrored
  std::int32_t phase = 0;    // phase or angle word
  WorldPoint point{};
  friend bool operator==(const EffectSpritePacket&, const EffectSpritePacket&) = default;
};
struct GirderPreviewPacket {  // kind 7
  std::uint32_t cell = 0;
  WorldPoint point{};
  friend bool operator==(const GirderPreviewPacket&, const GirderPreviewPacket&) = default;
};
struct HealthNoticePacket {  // kind 8
  std::uint32_t slot = 0;
  WorldPoint point{};
  friend bool operator==(const HealthNoticePacket&, const HealthNoticePacket&) = default;
};
struct TumbetLabelPacket {  // kind 9
  std::uint8_t colour = 0;
  std::uint8_t line = 0;  // 0 or 1
  std::uint32_t slot = 0;
  WorldPoint point{};
  friend bool operator==(const TumbetLabelPacket&, const TumbetLabelPacket&) = default;
};
// Where a tumbet's name label is drawn on the screen, found without drawing it, and the team of its
// tumbet: what the world paint lays the frame's labels out from.
struct TumbetLabelPlace {
  ui::Rect rect{};
  std::int32_t team = 0;
};
struct MovingTextPacket {  // kind 10
  std::uint8_t colour = 0;
  std::uint32_t text_slot = 0;
  std::uint64_t identity = 0;
  std::uint32_t box_width = 0;
  std::uint32_t box_height = 0;
  WorldPoint point{};
  std::array<std::uint8_t, 16> text{};  // NUL-padded
  std::uint8_t text_length = 0;         // the bytes before the first NUL, at most 16
  friend bool operator==(const MovingTextPacket&, const MovingTextPacket&) = default;
};
struct FontTextPacket {  // kind 11
  std::uint8_t colour = 0;
  WorldPoint point{};
  std::string text;
  friend bool operator==(const FontTextPacket&, const FontTextPacket&) = default;
};
// Like a font text, but anchored to its common-entity source by the paint.
struct AnchoredFontTextPacket {  // kind 12
  std::uint8_t colour = 0;
  WorldPoint point{};
  std::string text;
  friend bool operator==(const AnchoredFontTextPacket&, const AnchoredFontTextPacket&) = default;
};

using WorldPacketPayload =
    std::variant<HudCuePacket, PreActionBannerPacket, ReplayBorderPacket, BackdropLayerPacket,
                 WorldEntityPacket, PointListPacket, EffectSpritePacket, GirderPreviewPacket,
                 HealthNoticePacket, TumbetLabelPacket, MovingTextPacket, FontTextPacket,
                 AnchoredFontTextPacket>;

enum class WorldPacketKind : std::uint8_t {
  HudCue = 0,
  PreActionBanner = 1,
  ReplayBorderPiece = 2,
  BackdropLayer = 3,
  WorldEntity = 4,
  Polyline = 5,  // a point list: a direction line or a rope
  EffectSprite = 6,
  GirderPreview = 7,
  HealthNotice = 8,
  TumbetLabel = 9,
  MovingText = 10,
  FontText = 11,
  AnchoredFontText = 12,
};

struct WorldPacket {
  WorldPacketSource source{};
  WorldPacketPayload payload{};
  std::int32_t key = 0;  // depth key: a greater key lies further back

  [[nodiscard]] WorldPacketKind kind() const noexcept {
    return static_cast<WorldPacketKind>(payload.index());
  }
  friend bool operator==(const WorldPacket&, const WorldPacket&) = default;
};

using WorldQueue = std::vector<WorldPacket>;

// The packet's size in bytes against the queue's byte budget.
[[nodiscard]] std::uint64_t world_packet_size(const WorldPacket& packet) noexcept;
// Kinds 7, 8, 9, 11 and 12 are drawn at whole pixels: clears the fractional bits of their point
// (toward minus infinity); other kinds are left alone.
void snap_world_packet_point(WorldPacket& packet) noexcept;

// The view the off-world tests measure against: the engine camera region's left margin and top,
// 16.16; the right edge is 1920 - left.
struct PacketViewBounds {
  std::int32_t left = 0;
  std::int32_t top = 0;
  friend bool operator==(const PacketViewBounds&, const PacketViewBounds&) = default;
};

struct DirectionLine {
  std::int32_t length = 0;  // whole pixels
  std::uint16_t angle = 0;  // binary angle, 65,536 per turn
  friend bool operator==(const DirectionLine&, const DirectionLine&) = default;
};

// An aim: whether it is shown, its angle (binary angle units) and its distance (16.16, 1.0 full).
struct AimRecord {
  bool shown = false;
  std::int32_t angle = 0;
  std::int32_t distance = 0;
  friend bool operator==(const AimRecord&, const AimRecord&) = default;
};

// The rope an actor hangs on: the anchor and one angle word per 8-pixel segment. The count is the
// record's own, checked against the words before any is read.
struct ActorRope {
  bool attached = false;
  bool constraint = false;
  WorldPoint anchor{};
  std::uint32_t segment_count = 0;
  std::span<const std::int32_t> segment_angles{};
};

// The label scale pair: sigma moves the labels (0 hides them), mu the turn marker (0 hides it).
struct LabelScalePair {
  std::int32_t label = 0;   // 16.16
  std::int32_t marker = 0;  // 16.16
  friend bool operator==(const LabelScalePair&, const LabelScalePair&) = default;
};

// What the producers read of one live actor.
struct ActorOverlay {
  std::uint32_t team = 0;
  std::uint32_t movement_mode = 101;
  std::int32_t facing = 1;  // negative: facing left
  WorldPoint position{};
  WorldPoint velocity{};
  // The health context, and the notice it shows while the amount is not 0, risen by its progress.
  bool health_context = false;
  std::int32_t notice_amount = 0;
  std::int32_t notice_progress = 0;  // 16.16
  std::optional<DirectionLine> direction_line{};
  bool skip_overlay = false;
  bool flashing = false;
  bool flash_suppressed = false;
  bool second_line_suppressed = false;
  LabelScalePair label_scale{};
  bool aiming = false;    // the slot is marked as aiming
  bool aim_flag = false;  // the engine's aim flag of the slot
  std::int32_t current_aim = 0;
  std::optional<AimRecord> committed_aim{};
  std::int32_t charge = 0;  // 16.16
  ActorRope rope{};
};

inline constexpr std::uint32_t kAimingMovementMode = 103;
inline constexpr std::uint32_t kChargingMovementMode = 104;

// The local player's aim before the engine has committed it, per slot.
struct ControlPreview {
  bool aim_shown = false;
  bool overrides_angle = false;  // the preview's angle replaces the engine's current aim
  bool all_slots = false;        // the preview applies to every slot: full distance
  std::int32_t angle = 0;
  std::int32_t distance = 0;  // 16.16
  friend bool operator==(const ControlPreview&, const ControlPreview&) = default;
};

// What the projectile overlays read of one live common entity task.
struct ProjectileOverlay {
  std::uint64_t identity = 0;
  WorldPoint position{};
  WorldPoint velocity{};
  std::uint32_t owning_team = 0;  // 0 none, else 1..6
  std::int32_t remaining_fuse_ms = 0;
  std::optional<std::int32_t> own_warning_limit_ms{};
  bool hidden = false;
  // No optional link of the plain-flight test present and its effect flags clear.
  bool plain_flight = false;
  bool pending_sub_effect = false;
  bool override_flag = false;
  std::uint64_t weapon_index = 0;
};

// The named values of the engine that the packet producers read, as the engine and the controls
// keep them. The presentation never changes the engine, so every query is const.
class PacketEngineView {
 public:
  virtual ~PacketEngineView() = default;
  // The actor of a live slot; null for a slot of 48 or more or an empty one.
  [[nodiscard]] virtual const ActorOverlay* actor(std::size_t slot) const = 0;
  // The actor's rank in the engine's overlap table.
  [[nodiscard]] virtual std::optional<std::uint32_t> actor_rank(std::size_t slot) const = 0;
  [[nodiscard]] virtual PacketViewBounds view_bounds() const = 0;
  [[nodiscard]] virtual bool team_labels_hidden(std::uint32_t team) const = 0;

  [[nodiscard]] virtual std::size_t task_count() const = 0;
  // The task at an index below task_count(); null when it is empty.
  [[nodiscard]] virtual const ProjectileOverlay* task(std::size_t index) const = 0;
  // The rank of a common entity in the engine's physical registry.
  [[nodiscard]] virtual std::optional<std::uint32_t> entity_rank(
      const WorldPacketSource& reference) const = 0;
  [[nodiscard]] virtual std::uint32_t team_count() const = 0;
  // The kind byte of each weapon descriptor, by weapon index.
  [[nodiscard]] virtual std::span<const std::uint8_t> weapon_kinds() const = 0;
};

// Appends the packets of the actor in `slot`: health notice, direction line, off-world arrow and
// distance, then the labels, aim and marker, then the rope. On failure nothing is appended.
[[nodiscard]] std::expected<void, base::TextError> queue_actor_packets(
    WorldQueue& queue, const PacketEngineView& engine, const ControlPreview* preview, std::size_t slot,
    std::uint32_t label_clock, std::uint8_t label_mode);

// Appends the name labels, the aim crosshair with its charge dots and the turn marker of the actor
// in `slot` at `rank`. On failure nothing is appended.
[[nodiscard]] std::expected<void, base::TextError> queue_actor_labels_and_aim(
    WorldQueue& queue, const PacketEngineView& engine, const ControlPreview* preview, std::size_t slot,
    std::uint32_t rank, LabelScalePair scale, std::uint32_t label_clock, std::uint8_t label_mode);

}  // namespace zk::presentation
