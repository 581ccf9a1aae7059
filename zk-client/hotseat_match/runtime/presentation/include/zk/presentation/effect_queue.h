// The frame's world queue: the HUD cues first, then one walk over the engine's observed world
// events in their order, each event turned into packets by its producer; then the queue is kept
// within its budget of 1,024 packets and 65,536 bytes and ordered by depth, greatest key first, so
// that the world paint draws it back to front.
//
// The theme builder (build_world_queue) runs while the ordinary theme artwork is present and adds
// the theme's scene children and the tumbets' own packets; the plain builder draws retained scene
// children as bare sprites and leaves the tumbets to the world entities. The services that belong to
// the engine's checks, the HUD, team drawing and the world objects are reached through
// WorldQueueServices, so that every build runs headless.
//
// Packets over the budget are dropped, not failed: a crowded frame still shows what fits. The
// count of dropped packets goes to the caller, which raises one notice for the match view through
// WorldQueueDropNotice rather than one every frame.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/text_error.h"
#include "zk/presentation/world_packets.h"

namespace zk::presentation {

inline constexpr std::size_t kWorldQueuePacketLimit = 1024;
inline constexpr std::uint64_t kWorldQueueByteBudget = 65'536;
inline constexpr std::size_t kMaxHealthRows = 6;
inline constexpr std::size_t kMovingTextSlots = 96;
inline constexpr std::uint8_t kMovingTextFree = 255;
inline constexpr std::uint8_t kMovingTextShowsText = 2;
// The state a slot shows its sprite in; every state but free and text shows the sprite.
inline constexpr std::uint8_t kMovingTextShowsSprite = 0;
// Moving texts and their fallback sprites lie behind everything else of the world.
inline constexpr std::int32_t kMovingTextKeyBase = 0x120001;
inline constexpr std::int32_t kFallbackSceneChildKey = 0x120000;
inline constexpr std::uint32_t kMovingTextBoxWidth = 48;

// One observed world event, in the engine's order. The entity reference of an entity event is the
// packet source it gives its packets, identity included; a moving-text event names its slot in
// `slot` and the text's identity in the reference's identity.
struct ObservedWorldEvent {
  static constexpr std::uint16_t kSceneChildren = 0;
  static constexpr std::uint16_t kTeam = 1;
  static constexpr std::uint16_t kCommonSprites = 2;
  static constexpr std::uint16_t kEntity = 3;
  static constexpr std::uint16_t kMovingText = 4;

  std::uint16_t type = kSceneChildren;
  std::uint16_t slot = 0;
  std::int32_t value = 0;  // the team number of a team event
  WorldPacketSource reference{};
  friend bool operator==(const ObservedWorldEvent&, const ObservedWorldEvent&) = default;
};

// A piece of the replay frame overlay.
struct ReplayBorderItem {
  WorldPoint point{};
  std::int32_t key = 0;
  std::uint32_t piece = 0;
  std::int32_t step = 0;
  friend bool operator==(const ReplayBorderItem&, const ReplayBorderItem&) = default;
};

// One of the engine's moving-text slots: free (255), showing its text (2) or a sprite (any other).
struct MovingTextSlot {
  std::uint8_t state = kMovingTextFree;
  std::uint8_t colour = 0;
  std::int32_t key_offset = 0;
  std::array<std::uint8_t, 16> text{};
  std::uint64_t identity = 0;
  WorldPoint position{};
  std::uint32_t sprite = 0;
  std::int32_t phase = 0;
};

// One of the engine's common sprite records; only draw word 0 is drawn.
struct CommonSpriteRecord {
  std::uint32_t draw = 0;
  std::uint32_t sprite = 0;
  std::int32_t phase = 0;
  WorldPoint point{};
  std::int32_t key = 0;
};

// What the HUD cues read: the observer status's leading flag and value, the engine's cue flag and
// announcement value, the replay border items and the team health rows (team numbers 0..6).
struct HudCueInputs {
  bool status_flag = false;
  std::uint32_t status_value = 0;
  std::uint8_t cue_flag = 0;
  std::int32_t announcement = 0;
  std::span<const ReplayBorderItem> replay_border{};
  std::span<const std::uint8_t> health_rows{};
};

// A scene child of the theme artwork: its record and its depth key.
struct ThemeSceneChild {
  BackdropLayerPacket record{};
  std::int32_t key = 0;
};

// A retained scene child of the theme artwork: the moving-text slot and identity it stands for, and
// its prepared drawable or the failure of its preparation.
struct RetainedSceneChild {
  std::uint16_t slot = 0;
  std::uint64_t identity = 0;
  std::expected<ThemeSceneChild, base::TextError> drawable{};
};

// The services of the engine, the HUD, team drawing and the world objects that a build calls.
class WorldQueueServices {
 public:
  virtual ~WorldQueueServices() = default;
  // The engine's check that every referenced entity is live, visited once and registered consistently.
  [[nodiscard]] virtual std::expected<void, base::TextError> check_observed_visits(
      std::span<const ObservedWorldEvent> events) const = 0;
  // The replay animation's lookup of a border piece; only its failure matters here.
  [[nodiscard]] virtual std::expected<void, base::TextError> check_replay_border_piece(
      std::uint32_t piece, std::int32_t step) const = 0;
  // Team drawing: appends the packets of a team.
  [[nodiscard]] virtual std::expected<void, base::TextError> queue_team_packets(WorldQueue& queue,
                                                                                std::uint32_t team) const = 0;
  // Whether the engine names a pre-action banner recipient for the team.
  [[nodiscard]] virtual std::expected<bool, base::TextError> pre_action_banner_recipient(
      std::uint32_t team) const = 0;
  // The world objects' draw records of an entity as world entity packets.
  [[nodiscard]] virtual std::expected<void, base::TextError> queue_entity_packets(
      WorldQueue& queue, const WorldPacketSource& reference) const = 0;
  [[nodiscard]] virtual std::span<const CommonSpriteRecord> common_sprites() const = 0;
  [[nodiscard]] virtual std::span<const MovingTextSlot> moving_texts() const = 0;
  // The text font set's height field (-1 when it has none); none when the engine has no font set.
  [[nodiscard]] virtual std::optional<std::int16_t> text_font_height() const = 0;
  // The width and height of a text in the palette font of a colour index 9..15; none when that
  // font is not loaded or cannot measure the text.
  [[nodiscard]] virtual std::optional<std::array<std::uint32_t, 2>> measure_moving_text(
      std::uint8_t colour, std::span<const std::uint8_t> text) const = 0;
};

// Everything a build reads beside the services.
struct WorldQueueInputs {
  const PacketEngineView* engine = nullptr;
  const WorldQueueServices* services = nullptr;
  std::span<const ObservedWorldEvent> events{};
  HudCueInputs cues{};
  // The theme builder's scene lists.
  std::span<const ThemeSceneChild> scene_children{};
  std::span<const RetainedSceneChild> retained_children{};
  // The local player's aim previews by actor slot; an empty span when there are none.
  std::span<const std::optional<ControlPreview>> control_previews{};
  std::uint32_t label_clock = 0;
  std::uint8_t label_mode = 0;
};

struct WorldQueueBudget {
  std::size_t kept = 0;
  std::size_t dropped = 0;
  std::uint64_t bytes = 0;  // the bytes the kept packets use
  friend bool operator==(const WorldQueueBudget&, const WorldQueueBudget&) = default;
};

// An ordered queue and what its budget dropped.
struct BuiltWorldQueue {
  WorldQueue packets;
  WorldQueueBudget budget{};
};

[[nodiscard]] std::expected<WorldQueue, base::TextError> queue_hud_cues(const HudCueInputs& inputs,
                                                                        const WorldQueueServices& services);

// The moving text of a slot as a kind 10 packet; nothing when the slot shows a sprite.
[[nodiscard]] std::expected<std::optional<WorldPacket>, base::TextError> moving_text_packet(
    const WorldQueueServices& services, std::size_t slot, std::uint64_t identity);

// Keeps, in order, each packet that still fits the packet count and the remaining bytes, dropping
// (and releasing) the others; a later, smaller packet may still fit. Whole-pixel kinds are snapped.
WorldQueueBudget apply_world_queue_budget(WorldQueue& queue);

// Orders the queue in place by key, greatest first, equal keys in the order the procedure gives.
void order_world_queue(WorldQueue& queue);

// The theme builder: cues, the event walk with the theme rules, the budget, the order.
[[nodiscard]] std::expected<BuiltWorldQueue, base::TextError> build_world_queue(
    const WorldQueueInputs& inputs);
// The same with the plain rules, for the pass that draws the environment itself.
[[nodiscard]] std::expected<BuiltWorldQueue, base::TextError> build_plain_world_queue(
    const WorldQueueInputs& inputs);

// The notice of a match view whose world queue overflowed its budget: raised the first time a frame
// drops packets, with the count of that frame; later frames only add to the totals.
struct WorldQueueDropNotice {
  std::uint64_t dropped_total = 0;
  std::uint64_t frames_with_drops = 0;
  bool raised = false;
};

// Records the frame's dropped packets; the notice text the first time any are dropped, else nothing.
[[nodiscard]] std::optional<std::string> note_world_queue_drops(WorldQueueDropNotice& notice,
                                                                const WorldQueueBudget& budget);

}  // namespace zk::presentation
