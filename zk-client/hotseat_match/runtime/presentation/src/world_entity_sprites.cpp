// World entity sprites. Each packet is first anchored to its entity's interpolated movement, so that
// a sprite whose packet was made at the previous tick moves smoothly with the frame; the chosen
// sprite's phase then selects one step of its atlas record and the step's frame is painted at the
// sprite's whole-pixel position, its hotspot on that point.
#include "zk/presentation/world_entity_sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/formats/spr.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/frame_paint.h"
#include "zk/ui/paint.h"

namespace zk::presentation {

namespace {

// Compared with movement_mode: the first admits only one pose, the second takes the phase from the
// swing word, and the third may take x from the second x word.
constexpr std::uint32_t kWentDrowningMode = 131;
constexpr std::uint32_t kWentSwingingMode = 111;
constexpr std::uint32_t kWentWalkingMode = 102;
constexpr std::uint32_t kWentDrowningPose = 17;
constexpr std::uint32_t kWentAimPose = 115;
constexpr std::uint32_t kWentAimPoseLow = 117;
constexpr std::uint32_t kWentAimPoseHigh = 116;
constexpr std::uint32_t kWentWalkingSecondXPose = 37;
constexpr std::uint32_t kWentUnchangedPoses = 0x10000;
constexpr std::uint32_t kWentFlameSpriteBase = 600;

// The poses that have a downhill (+1) and an uphill (+2) variant beside them.
constexpr std::array<std::uint16_t, 131> kWentSlopePoses{
    14,  24,  31,  34,  37,  40,  43,  48,  51,  54,  57,  60,  63,  66,  69,  72,  75,  78,  81,
    84,  87,  90,  94,  97,  100, 103, 106, 109, 112, 120, 123, 132, 135, 138, 141, 144, 148, 151,
    154, 157, 160, 163, 166, 169, 172, 175, 178, 181, 184, 187, 190, 193, 196, 199, 202, 205, 208,
    211, 214, 217, 220, 223, 226, 229, 232, 235, 238, 241, 244, 247, 250, 253, 256, 259, 265, 268,
    271, 274, 277, 282, 285, 288, 291, 294, 297, 300, 303, 306, 309, 312, 315, 318, 321, 324, 327,
    331, 334, 339, 342, 345, 348, 351, 354, 357, 360, 363, 366, 369, 372, 375, 378, 381, 384, 387,
    390, 393, 396, 399, 402, 405, 408, 411, 414, 417, 420, 423, 426, 429, 432, 435, 438};

// The preview rope: a thin line in the rope's colour, never faded.
constexpr ui::Color32 kWentRopeColour = ui::Color32::rgba(208, 184, 112, 255);
constexpr ui::Color32 kWentSparkColour = ui::Color32::rgba(255, 180, 45, 255);
constexpr ui::Color32 kWentBodyArtColour = ui::Color32::rgba(255, 255, 224, 255);
constexpr float kWentSparkRadius = 0.75F;
constexpr float kWentBodyArtRadius = 3.0F;

// A double divisor keeps the fraction of a 16.16 value: 98304 / 65536.0 is 1.5, where an integer
// shift would give 1.
constexpr double kWentFixedOne = 65536.0;

[[nodiscard]] sim::FixedPair went_pair(WorldPoint p) noexcept {
  return {p.x, p.y};
}

// Adds through unsigned so that a sum past the 32-bit range wraps instead of being undefined
// signed overflow: 0x7fffffff + 1 becomes -2147483648.
[[nodiscard]] std::int32_t went_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The entity view moved by the entity's movement since its packets were made.
[[nodiscard]] std::expected<EntityView, base::TextError> went_anchor(const WorldEntityFrame& frame,
                                                                     const MotionKey& key) {
  // The shared frame.view stays as it is and each entity works on the view returned here, so
  // painters must pass this one on; frame.view would leave out the entity's movement.
  return anchor_entity_view(frame.view, interpolate_motion(frame.motion, key, frame.fraction));
}

// The screen point of a 16.16 position, projected when the view's plane flag is set.
[[nodiscard]] std::expected<ui::Vec2, base::TextError> went_screen_point(const EntityView& view,
                                                                         WorldPoint position) {
  // Projection comes before scaling because it works on 16.16 world values. A projected x of 98304
  // at zoom 2 with the origin at 100 lands on 100 + 1.5 * 2 = 103.
  const sim::FixedPair p = ZK_TRY(project_view_point(view.plane_flag, view.plane, went_pair(position)));
  return ui::Vec2{view.screen_origin[0] + static_cast<float>(p.x / kWentFixedOne * view.zoom),
                  view.screen_origin[1] + static_cast<float>(p.y / kWentFixedOne * view.zoom)};
}

// The page and frame of the step a phase selects: an error when the phase selects none, nothing
// when the step has no frame (an empty frame draws nothing). A step whose frame is not on its pages
// contradicts the atlas build and goes to the crash path with `invariant`.
struct WentFrame {
  // Borrowed from the sprite's pages vector, so it is valid only while that vector is neither
  // resized nor destroyed.
  AtlasPage* page = nullptr;
  // The slot within the page, not the frame number within the sprite.
  std::size_t index = 0;
};
[[nodiscard]] std::expected<std::optional<WentFrame>, base::TextError> went_step_frame(
    AtlasSprite& sprite, std::int32_t phase, const char* invariant) {
  // The atlas record keeps the header fields of its sprite, so the phase goes through the same
  // selection rule that the format code defines for a sprite header.
  const formats::SprSpriteHeader header{sprite.header_word, sprite.flags, sprite.width, sprite.height,
                                        sprite.frame_count};
  const auto step = formats::spr_frame_index_for_phase(header, phase);
  // Both a phase that selects no step and a step past the stored ones come back as an error the
  // caller can report; the crash path is kept for the page check below.
  if (!step || *step >= sprite.steps.size()) {
    return std::unexpected(base::TextError(fmt::format("unsupported SPR phase selection: {}", phase)));
  }
  const AtlasStep& chosen = sprite.steps[*step];
  // Must come before frame_index is used: an absent step has no frame to locate, and its index
  // would otherwise reach the check and could crash on a sprite that merely draws nothing.
  if (!chosen.present) return std::nullopt;
  // Frames fill the pages in order, so with n frames per page, frame n + 2 is slot 2 of page 1.
  const std::uint64_t page = chosen.frame_index / kAtlasFramesPerPage;
  const std::uint64_t slot = chosen.frame_index % kAtlasFramesPerPage;
  // The order of the three tests matters: the page bound guards the indexing, and the null test
  // guards the read of the frame list.
  ZK_CHECK(page < sprite.pages.size() && sprite.pages[page].scene_atlas != nullptr &&
               slot < sprite.pages[page].scene_atlas->frames.size(),
           invariant);
  return WentFrame{&sprite.pages[page], static_cast<std::size_t>(slot)};
}

// Returns a borrowed pointer into the atlas, or null when the id is unknown or its stored index
// lies past the sprites. Callers turn null into their own error text. The id must be a bare sprite
// number, so flag bits have to be masked off first.
[[nodiscard]] AtlasSprite* went_sprite(MatchSpriteAtlas& atlas, std::uint32_t id) {
  const auto found = atlas.index.find(id);
  if (found == atlas.index.end() || found->second >= atlas.sprites.size()) return nullptr;
  return &atlas.sprites[found->second];
}

// Paints a chosen frame at a 16.16 position through the view: projected, whole pixels, hotspot on
// the point.
void went_paint_frame(const ui::Painter& painter, const EntityView& view, const WentFrame& chosen,
                      double origin_x, sim::FixedPair position, bool mirrored, std::string_view texture_name,
                      const CameraView* camera) {
  // Neither index nor scene_atlas is tested here; the function relies on went_step_frame having
  // checked both for this frame.
  const SceneAtlasPlacement& at = chosen.page->scene_atlas->frames[chosen.index];
  // The x origin is a separate argument because a walking actor may need one without the anchor
  // shift, while y is read from the view. The position must already be projected, since nothing
  // here looks at the plane.
  const ui::Rect rect =
      prepared_frame_rect(origin_x, view.screen_origin[1], view.zoom, at, base::Fixed::from_raw(position.x),
                          base::Fixed::from_raw(position.y), mirrored);
  paint_prepared_frame(painter, *chosen.page, chosen.index, rect, mirrored, texture_name, camera);
}

// The radius follows the zoom but never drops below one pixel, so a small marker stays visible:
// 0.75 is drawn as 1 at zoom 1 and as 1.5 at zoom 2.
void went_paint_marker(const WorldEntityFrame& frame, const EntityView& view, ui::Vec2 at, float radius,
                       ui::Color32 colour) {
  (void)ui::painter_circle_filled(frame.painter, at, std::max(radius * view.zoom, 1.0F), colour);
}

// The preview rope, already at this frame's positions: the anchor shift comes back out of the
// origin because the points carry the movement themselves.
[[nodiscard]] std::expected<void, base::TextError> went_paint_rope(const WorldEntityFrame& frame,
                                                                   const EntityView& view, std::size_t slot,
                                                                   std::span<const sim::FixedPair> rope) {
  // The slot picks the stored list that these points are interpolated against, so it has to be the
  // slot of the actor whose rope this is.
  const PointList moved = interpolate_point_list(frame.point_lists, slot, rope, frame.fraction);
  ui::PathShape path;
  path.points.reserve(moved.size());
  // With a screen origin of 100 and an anchor shift of 4 the points are laid out from 96. Starting
  // from 100 would apply the movement twice and pull the rope away from its actor.
  const float origin_x = view.screen_origin[0] - view.anchor_shift[0];
  const float origin_y = view.screen_origin[1] - view.anchor_shift[1];
  for (const sim::FixedPair& point : moved) {
    // A point that cannot be projected leaves the function before anything is added to the
    // painter, so a rope is drawn whole or not at all.
    const sim::FixedPair p = ZK_TRY(project_view_point(view.plane_flag, view.plane, point));
    path.points.push_back({origin_x + static_cast<float>(p.x / kWentFixedOne * view.zoom),
                           origin_y + static_cast<float>(p.y / kWentFixedOne * view.zoom)});
  }
  // The stroke widens with the zoom and is held at one pixel or more when zoomed out.
  path.stroke = ui::Stroke{std::max(view.zoom, 1.0F), kWentRopeColour};
  path.fill = ui::kTransparent;
  path.closed = false;
  (void)ui::painter_add(frame.painter, ui::Shape{std::move(path)});
  return {};
}

// The decorative sparks are hidden by either fire choice; a first byte of 2 means nothing stored.
[[nodiscard]] bool went_sparks_hidden(FirePresentationChoice fire) noexcept {
  // The second choice counts only when the first is exactly 0. So (1, anything) and (0, 1) hide
  // the sparks, while (0, 0) shows them, and (2, 1) shows them too because nothing was stored.
  return fire.reduce_fire_animation == 1 ||
         (fire.reduce_fire_animation == 0 && fire.reduce_fire_effects == 1);
}

}  // namespace

// Turns the committed pose into the sprite to look up. The tests run from the narrowest case to
// the widest: the drowning rule, the aiming pose, words above 16 bits, then the slope table. A
// drowning actor in its one accepted pose passes through unchanged, as that pose is neither the
// aiming pose nor in the table.
std::expected<std::uint32_t, base::TextError> tumbet_pose_sprite(const TumbetSpriteFacts& tumbet) {
  std::uint32_t sprite = tumbet.pose_sprite;
  if (tumbet.movement_mode == kWentDrowningMode && sprite != kWentDrowningPose) {
    return std::unexpected(
        base::TextError("The committed drowning actor has no checked Water0x11 provider."));
  }
  if (sprite == kWentAimPose) {
    // The aiming pose has three variants: low, level and high aim.
    const std::int64_t r = (6 * std::int64_t{tumbet.committed_aim} + 32768) >> 16;
    // r is the aim times six, rounded to the nearest whole number, with 3 as the level band. An
    // aim of 32768 gives (196608 + 32768) >> 16 = 3 and keeps the level pose; 0 gives 0, the low
    // one, and 65536 gives 6, the high one. The product is formed in 64 bits so that a large aim
    // cannot overflow.
    if (r < 3) return kWentAimPoseLow;
    if (r > 3) return kWentAimPoseHigh;
    return sprite;
  }
  // The table holds 16-bit numbers, so a larger word can match none of them and is returned as it
  // came.
  if (sprite >= kWentUnchangedPoses) return sprite;
  // The binary search needs the table in ascending order, so a new pose must be inserted in its
  // place. Entries are at least three apart, which keeps the +1 and +2 variants from running into
  // the next base pose.
  if (std::binary_search(kWentSlopePoses.begin(), kWentSlopePoses.end(), sprite)) {
    // Pose 37 becomes 38 on a negative slope and 39 on a positive one; a slope of 0 keeps 37.
    if (tumbet.slope_sign < 0) sprite += 1;
    if (tumbet.slope_sign > 0) sprite += 2;
  }
  return sprite;
}

std::int32_t tumbet_pose_phase(const TumbetSpriteFacts& tumbet) noexcept {
  if (tumbet.movement_mode != kWentSwingingMode) return tumbet.pose_phase;
  const std::int32_t v = tumbet.swing;
  // Folds the swing into a phase that rises and falls again: 0x4000 gives 0x8000, 0x8000 gives the
  // peak of 0x10000, and 0xC000 gives 0x8000 once more. The animation thus plays forward and then
  // back instead of jumping to its start.
  return v < 0x8000 ? 2 * v : 0x20000 - 2 * v;
}

// Paint order is layer order: the preview rope lies beneath the actor and the labels are drawn
// after it. A failure returns at once, so what was painted before it stays on the painter.
std::expected<void, base::TextError> paint_tumbet_entity(const WorldEntityFrame& frame,
                                                         const WorldEntityPacket& packet) {
  // The bound is tested before the engine is asked, and it also keeps the packet index in the
  // actor range before it is narrowed to the 8-bit slot.
  const std::optional<TumbetSpriteFacts> tumbet =
      packet.index < kPacketActorSlots ? frame.engine.tumbet(packet.index) : std::nullopt;
  if (!tumbet) return std::unexpected(base::TextError(kActorNoLongerLive));
  const auto slot = static_cast<std::uint8_t>(packet.index);

  const EntityView view = ZK_TRY(went_anchor(frame, MotionKey::actor(slot)));
  if (frame.preview) {
    if (const std::optional<std::vector<sim::FixedPair>> rope = frame.engine.rope_points(slot)) {
      ZK_TRY(went_paint_rope(frame, view, slot, *rope));
    }
  }

  const std::uint32_t sprite_id = ZK_TRY(tumbet_pose_sprite(*tumbet));
  AtlasSprite* sprite = went_sprite(frame.atlas, sprite_id);
  if (sprite == nullptr)
    return std::unexpected(base::TextError("The committed tumbet pose has no prepared sprite."));
  const std::optional<WentFrame> chosen =
      ZK_TRY(went_step_frame(*sprite, tumbet_pose_phase(*tumbet), "checked prepared frame"));

  WorldPoint position = tumbet->position;
  double origin_x = view.screen_origin[0];
  // Tests the committed pose, not the sprite id chosen above, so the sloped variants 38 and 39 of
  // pose 37 take this branch as well.
  if (tumbet->movement_mode == kWentWalkingMode && tumbet->pose_sprite == kWentWalkingSecondXPose) {
    // The second x word already follows the walk, so the anchoring must not move it twice.
    position.x = tumbet->second_x;
    // Only the x origin loses the shift, because only x comes from a word that already moves; y
    // still needs the anchoring.
    origin_x -= view.anchor_shift[0];
  }
  // A step without a frame skips just the sprite; the labels below are still painted.
  if (chosen) {
    const sim::FixedPair at = ZK_TRY(project_view_point(view.plane_flag, view.plane, went_pair(position)));
    went_paint_frame(frame.painter, view, *chosen, origin_x, at, tumbet->facing >= 1, kTumbetFrameTexture,
                     frame.camera);
  }

  if (frame.preview && frame.labels != nullptr) {
    // An actor without an entry in label_shifts has its labels painted unshifted.
    const float shift = slot < frame.label_shifts.size() ? frame.label_shifts[slot] : 0.0F;
    ZK_TRY(frame.labels->paint_classic_labels(frame.painter, slot, view, shift));
  }
  return {};
}

std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_tumbet_entity_label(
    const WorldEntityFrame& frame, const WorldEntityPacket& packet) {
  // Having no label is a normal result, not an error. The index bound stands before the engine
  // query so that a packet of another range is never looked up as an actor.
  if (!frame.preview || frame.labels == nullptr || packet.sub_kind != kTumbetEntity ||
      packet.index >= kPacketActorSlots || !frame.engine.tumbet(packet.index)) {
    return std::nullopt;
  }
  const auto slot = static_cast<std::uint8_t>(packet.index);
  // Uses the same motion key as paint_tumbet_entity, so the label is placed in the view the actor
  // is painted in.
  const EntityView view = ZK_TRY(went_anchor(frame, MotionKey::actor(slot)));
  return frame.labels->place_classic_label(slot, view);
}

// Picks what to draw for one projectile; the first matching case wins, so the order of the tests
// is the precedence. The result is a sprite, a plain marker, or monostate for nothing at all.
// Errors are kept for state that should have a sprite but lacks the data to choose it.
std::expected<ProjectileArt, base::TextError> choose_projectile_art(
    ObjectSpriteMemories memories, const ProjectileSpriteFacts& projectile,
    const WeaponSpriteDescriptor* descriptor, const WorldEntityPacket& packet, FirePresentationChoice fire,
    std::int32_t tick_count, const CommonResourceFacts& resources, const MatchSpriteAtlas& atlas) {
  const WeaponEntityFacts& entity = projectile.entity;
  // A packet with this bit carries its own sprite, phase and point, which override everything read
  // from the projectile, the fire choices included.
  if ((packet.flags & 1u) != 0) return SpriteChoice{packet.sprite, packet.phase, packet.point};
  if (projectile.common_debris) return *projectile.common_debris;
  if (const std::optional<FlameSpriteState>& flame = projectile.flame) {
    // The shift is done unsigned and the result cut to a signed 16-bit class, which is subtracted
    // from 600. State 0x8000 gives class 2 and sprite 598; state 0xFFFFC000 gives 0x3FFFF, which
    // is cut to -1, and sprite 601.
    const auto size_class = static_cast<std::int16_t>(static_cast<std::uint32_t>(flame->state) >> 14);
    const auto sprite =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(kWentFlameSpriteBase) - size_class);
    // Reduced fire animation: the flame stands still at its anchor.
    if (fire.reduce_fire_animation == 1) return SpriteChoice{sprite, 0, flame->anchor};
    return SpriteChoice{
        sprite,
        flame->phase,
        {went_add(flame->anchor.x, flame->offset.x), went_add(flame->anchor.y, flame->offset.y)}};
  }
  if (const std::optional<SpriteChoice>& spark = projectile.fire_spark) {
    if (went_sparks_hidden(fire)) return std::monostate{};
    // The atlas is keyed by the bare sprite number, so the flag bits are masked off for the lookup
    // while the returned word keeps them. A spark whose sprite was not prepared falls back to a
    // small dot rather than an error.
    if (atlas.index.contains(spark->sprite_word & kSpriteWordNumberMask)) return *spark;
    return EntityMarker{spark->position, kWentSparkRadius, kWentSparkColour};
  }

  static const WeaponSpriteDescriptor kNoDescriptor{};
  // A null descriptor is replaced by a default one so that the cases below can read its fields
  // without testing the pointer each time.
  const WeaponSpriteDescriptor& weapon = descriptor != nullptr ? *descriptor : kNoDescriptor;
  if (const std::optional<CarrierSpriteState>& carrier = projectile.carrier) {
    if (!weapon.profile) {
      return std::unexpected(
          base::TextError("The committed carrier has no checked strike presentation profile."));
    }
    // A sprite number of zero means the carrier has no picture, which draws nothing; a missing
    // profile, tested first, is an error.
    if ((weapon.carrier_sprite & kSpriteWordNumberMask) == 0) return std::monostate{};
    const std::uint32_t word =
        carrier->direction_count >= 1 ? weapon.carrier_sprite | kSpriteMirrored : weapon.carrier_sprite;
    return SpriteChoice{word, carrier->phase, carrier->position};
  }
  if (projectile.strike_payload) {
    if (!weapon.profile) {
      return std::unexpected(
          base::TextError("The committed strike payload has no checked presentation profile."));
    }
    // MatchEngineEntities::projectile sets the retained phase only when the record's strike sprite
    // is marked present, so a payload can arrive without one.
    if (!entity.retained_phase) {
      return std::unexpected(base::TextError("The committed strike payload has no retained sprite state."));
    }
    const StrikeSpriteKind kind = strike_payload_sprite_kind(*weapon.profile);
    return ZK_TRY(choose_strike_payload_sprite(memories.phases, entity.identity, kind.sprite, kind.kind,
                                               *entity.retained_phase, entity));
  }
  // These weapon codes are settled before the animal and child tests, so such an entity never
  // reaches those cases even if it has the parts for them.
  if (weapon.weapon_code == kVaseWeaponCode || weapon.weapon_code == kBeamWeaponCode) {
    return ZK_TRY(choose_special_visual_sprite(memories.phases, weapon.weapon_code, entity));
  }
  if (entity.animal) {
    if (!weapon.animal) {
      return std::unexpected(base::TextError("The committed animal has no checked presentation profile."));
    }
    const AnimalSpriteChoice animal =
        ZK_TRY(choose_animal_sprite(*weapon.animal, *entity.animal, entity, tick_count));
    return ZK_TRY(convert_animal_static_resource(animal));
  }
  // Underwater children are held at phase 0, while dry ones use the entity's own phase, which the
  // engine source fills from the angle. An entity with children but no child sprites in its
  // descriptor goes on to the cases below.
  if (entity.child_count != 0 && weapon.child_sprites) {
    if (entity.is_underwater()) return SpriteChoice{weapon.child_sprites->underwater, 0, entity.position};
    return SpriteChoice{weapon.child_sprites->dry, entity.own_phase, entity.position};
  }
  if (const std::optional<DragonBallSpriteState>& ball = projectile.dragon_ball) {
    // The flag is only ever added: a word that already carries it stays mirrored for a direction
    // of zero or more.
    const std::uint32_t word = ball->direction < 0 ? ball->sprite_word | kSpriteMirrored : ball->sprite_word;
    return SpriteChoice{word, ball->phase, ball->position};
  }
  const BodyArtChoice art =
      ZK_TRY(choose_body_art_sprite(memories, weapon.weapon_code, entity, tick_count, resources));
  if (const SpriteChoice* choice = std::get_if<SpriteChoice>(&art)) return *choice;
  // Body art that yields no sprite is still shown, as a dot at the entity's position.
  return EntityMarker{entity.position, kWentBodyArtRadius, kWentBodyArtColour};
}

std::expected<void, base::TextError> paint_projectile_entity(const WorldEntityFrame& frame,
                                                             const WorldPacketSource& source,
                                                             const WorldEntityPacket& packet) {
  const std::optional<ProjectileSpriteFacts> projectile =
      packet.index < frame.engine.projectile_count() ? frame.engine.projectile(packet.index) : std::nullopt;
  if (!projectile) {
    return std::unexpected(
        base::TextError(frame.preview ? "Missing preview projectile owner."
                                      : "The sorted projectile admission no longer has its committed body."));
  }
  // The key joins the slot index with the identity from the packet source, so the movement is
  // looked up for this particular entity and not just for its slot.
  const EntityView view = ZK_TRY(went_anchor(
      frame,
      MotionKey::entity(MotionTag::CommonEntity, static_cast<std::uint16_t>(packet.index), source.identity)));

  const ProjectileArt art = ZK_TRY(choose_projectile_art(
      frame.memories, *projectile, frame.engine.weapon_descriptor(projectile->weapon_index), packet,
      frame.fire, frame.engine.tick_count(), frame.resources, frame.atlas));
  if (const EntityMarker* marker = std::get_if<EntityMarker>(&art)) {
    const ui::Vec2 at = ZK_TRY(went_screen_point(view, marker->position));
    went_paint_marker(frame, view, at, marker->radius, marker->colour);
    return {};
  }
  const SpriteChoice* choice = std::get_if<SpriteChoice>(&art);
  // Neither a marker nor a sprite is left, so the choice was to draw nothing, and that counts as
  // success.
  if (choice == nullptr) return {};

  AtlasSprite* sprite = went_sprite(frame.atlas, choice->sprite_word & kSpriteWordNumberMask);
  if (sprite == nullptr) {
    return std::unexpected(base::TextError("The committed attack/fire task has no prepared sprite."));
  }
  const std::optional<WentFrame> chosen =
      ZK_TRY(went_step_frame(*sprite, choice->phase, "checked attack task frame"));
  if (!chosen) return {};
  const sim::FixedPair at =
      ZK_TRY(project_view_point(view.plane_flag, view.plane, went_pair(choice->position)));
  // Mirroring comes from the flag bit of the chosen word, not from a facing field as for actors,
  // and no camera is handed on.
  went_paint_frame(frame.painter, view, *chosen, view.screen_origin[0], at,
                   (choice->sprite_word & kSpriteMirrored) != 0, kAttackTaskFrameTexture, nullptr);
  return {};
}

std::expected<void, base::TextError> paint_grave_entity(const WorldEntityFrame& frame,
                                                        const WorldPacketSource& source,
                                                        const WorldEntityPacket& packet) {
  // The range test must come first, because the index is a packet value and is narrowed to 16 bits
  // for the motion key below.
  if (packet.index >= engine::kGraveRecords || !frame.engine.grave_live(packet.index)) {
    return std::unexpected(base::TextError(kGraveNoLongerLive));
  }
  const EntityView view = ZK_TRY(went_anchor(
      frame, MotionKey::entity(MotionTag::Grave, static_cast<std::uint16_t>(packet.index), source.identity)));
  // Graves do not go through went_step_frame or went_paint_frame. The request carries a finished
  // screen point, with projection, zoom and anchoring already applied, and the sprite and phase
  // come straight from the packet.
  EffectSpriteRequest request;
  request.position = ZK_TRY(went_screen_point(view, packet.point));
  request.scale = view.zoom;
  request.sprite_word = static_cast<std::int32_t>(packet.sprite);
  request.phase = packet.phase;
  return draw_effect_sprite(frame.painter, frame.atlas, request);
}

std::expected<void, base::TextError> paint_world_entity(const WorldEntityFrame& frame,
                                                        const WorldPacketSource& source,
                                                        const WorldEntityPacket& packet) {
  switch (packet.sub_kind) {
    case kTumbetEntity:
      return paint_tumbet_entity(frame, packet);
    case kProjectileEntity:
      return paint_projectile_entity(frame, source, packet);
    case kGraveEntity:
      return paint_grave_entity(frame, source, packet);
    default:
      // The producers make only the three sub-kinds.
      return {};
  }
}

// The match engine's own records.

std::optional<TumbetSpriteFacts> MatchEngineEntities::tumbet(std::size_t slot) const {
  if (slot >= sim::kActorSlots) return std::nullopt;
  const sim::MatchActorSlot& actor = engine_->actors[slot];
  if (!actor.occupied()) return std::nullopt;
  const sim::MovementRecord& m = actor.movement;
  TumbetSpriteFacts facts;
  facts.movement_mode = sim::mode_code(m.mode);
  facts.pose_sprite = m.provider.current.sprite;
  facts.pose_phase = m.provider.current.phase;
  facts.slope_sign = actor.slope_word;
  facts.facing = m.facing;
  facts.position = {m.x, m.y};
  // Without a stored second x the actor's own x stands in, and a missing swing counts as 0, which
  // tumbet_pose_phase maps to phase 0.
  facts.second_x = extras_->tumbet_second_x(slot).value_or(m.x);
  facts.swing = extras_->tumbet_swing(slot).value_or(0);
  facts.committed_aim = engine_->actor_inventory.aim[slot].value;
  return facts;
}

std::optional<std::vector<sim::FixedPair>> MatchEngineEntities::rope_points(std::size_t slot) const {
  return extras_->rope_points(slot);
}

std::size_t MatchEngineEntities::projectile_count() const {
  return engine_->projectile.size();
}

// Gathers the facts that choose_projectile_art decides on. An index out of range and a vacant
// record both give nothing, which paint_projectile_entity reports as an error.
std::optional<ProjectileSpriteFacts> MatchEngineEntities::projectile(std::size_t index) const {
  if (index >= engine_->projectile.size()) return std::nullopt;
  const engine::ProjectileRecord& record = engine_->projectile[index];
  if (record.vacant()) return std::nullopt;
  ProjectileSpriteFacts facts;
  WeaponEntityFacts& entity = facts.entity;
  entity.identity = record.order;
  entity.position = {record.body.x, record.body.y};
  entity.velocity = {record.body.vx, record.body.vy};
  entity.underwater = {record.in_water(), record.submerged()};
  entity.own_phase = record.angle();
  entity.fuse_duration = record.body.fuse1;
  entity.second_fuse = record.body.fuse2;
  // The parts mark presence in different ways: this one needs exactly 1, the animal and the
  // carrier compare with the absent tag, and the flame, the dragon ball and the payload are
  // present when nonzero. The tests are therefore not interchangeable.
  if (record.strike.sprite.present == 1) entity.retained_phase = record.strike.sprite.phase;
  if (record.animal.present != engine::kAbsentPartTag) {
    // Animal event kind 1 is a flying animal; its heading is the direction word.
    entity.animal = AnimalSpriteState{record.animal.kind == 1, record.angle(), record.animal.direction};
  }
  facts.weapon_index = record.weapon;
  if (record.flame.present != 0) {
    const engine::FlamePart::Live& live = record.flame.live;
    facts.flame =
        FlameSpriteState{live.size, {live.x, live.y}, {live.flicker_x, live.flicker_y}, live.anim_phase};
  }
  if (record.strike.carrier.present != engine::kAbsentPartTag) {
    const engine::StrikeParts::Carrier& carrier = record.strike.carrier;
    facts.carrier = CarrierSpriteState{carrier.target.direction, carrier.phase, {carrier.x, carrier.y}};
  }
  if (record.dragon_ball.present != 0) {
    // A fireball is drawn where its packet has carried it, with the sprite word the packet holds
    // among its weapon's words, turned by the sign of its speed.
    const engine::DragonBallPacket& ball = record.dragon_ball.packet;
    facts.dragon_ball = DragonBallSpriteState{
        static_cast<std::uint32_t>(ball.word4), ball.speed, ball.phase, {ball.x, ball.y}};
  }
  facts.strike_payload = record.strike.payload.present != 0;
  // Runs last so that it receives facts with everything from the record already filled in. The
  // common debris and the fire spark are not set from the record above.
  extras_->complete_projectile(index, record, facts);
  return facts;
}

const WeaponSpriteDescriptor* MatchEngineEntities::weapon_descriptor(std::uint64_t index) const {
  return extras_->weapon_descriptor(index);
}

bool MatchEngineEntities::grave_live(std::size_t index) const {
  return index < engine_->grave.size() && !engine_->grave[index].vacant();
}

std::int32_t MatchEngineEntities::tick_count() const {
  // Goes through unsigned to keep the low 32 bits of the counter, so a value of 0x80000000 comes
  // out as -2147483648 and the count can turn negative in a very long run.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(engine_->trailer.tick_counter));
}

}  // namespace zk::presentation
