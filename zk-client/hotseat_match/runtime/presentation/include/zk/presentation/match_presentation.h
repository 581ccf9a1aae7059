// The presentation state of one match view, built once before the first frame and kept for the
// whole match: the sprite atlas with its index, the match image with its texture and palettes, the
// theme artwork's state, the camera and the view controls' choices, the comfort copies, the
// clocks the runtime keeps up to date, the motion records, the targeting and team marker state and
// the world paint's per-object caches. Every frame reads and writes it; nothing else of a frame
// survives to the next one.
//
// The theme artwork is built here from the match's scene resources; a match without them starts
// without it, and its scenes draw with the plain layers. The ninja rope's drawing state is not held
// at all; the world paint draws the rope from its point lists.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/presentation_helpers.h"
#include "zk/presentation/presentation_textures.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/presentation/targeting_state.h"
#include "zk/presentation/team_draw_state.h"
#include "zk/presentation/terrain_palette.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/sim/trig.h"
#include "zk/ui/texture.h"

namespace zk::resources {
struct SceneResources;
}  // namespace zk::resources

namespace zk::presentation {

struct PresentationPalette;

inline constexpr std::string_view kDrowningProviderMissing =
    "The required Water wdrown.spr provider was not prepared before Start.";
// Where a new view looks first: the centre of the normal 1920 x 696 world.
inline constexpr std::int32_t kWorldCentreX = 960 << 16;
inline constexpr std::int32_t kWorldCentreY = 348 << 16;
inline constexpr std::array<std::uint16_t, 2> kVirtualScreen = {640, 480};
// No display choice applied yet, so that the first stored one is always applied.
inline constexpr std::uint8_t kNoAppliedDisplayChoice = 255;

// The theme artwork of the match and its device palette: prepared, failed with a text (the scene
// resources' load failure, while every layer holds the same text), or absent.
struct ThemeArtworkSlot {
  std::optional<ThemeArtwork> artwork;
  std::optional<std::string> failure;
  std::optional<std::string> device_palette_failure;
  // The palette whose groups the artwork's colours were registered in; owned by the scene resources,
  // which outlive the presentation.
  const PresentationPalette* device_palette = nullptr;

  [[nodiscard]] bool available() const noexcept { return artwork.has_value() && !failure; }
};

// The camera director's record: the runtime's step interpolates between the five points (the second
// is the previous tick's, the third the current tick's) and counts the hold down; a player's camera
// move re-anchors all five on the view centre.
struct FollowedPoint {
  std::array<sim::FixedPair, 5> points{};
  std::int32_t hold = 0;
  std::uint8_t mode = 0;
  // The world pixels the viewport shows.
  std::array<std::int32_t, 2> visible_extent{};
  friend bool operator==(const FollowedPoint&, const FollowedPoint&) = default;
};

// A duration in whole seconds and nanoseconds.
struct PresentationDuration {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
  friend bool operator==(const PresentationDuration&, const PresentationDuration&) = default;
};
// Input to work, and work to frame.
struct PresentationDiagnostics {
  PresentationDuration input_to_work{};
  PresentationDuration work_to_frame{};
  friend bool operator==(const PresentationDiagnostics&, const PresentationDiagnostics&) = default;
};

struct MatchPresentation {
  MatchSpriteAtlas atlas;

  // The match image with the terrain source's second byte buffer beside it; the terrain texture
  // made from it (none until the first frame that shows the world); the palettes it is shaded from.
  RetainedTerrainImage terrain_image;
  std::vector<std::uint8_t> terrain_second_buffer;
  std::optional<ui::TextureHandle> terrain_texture;
  PresentationTextureCache textures;

  ThemeArtworkSlot theme_artwork;

  // The camera, created by the first frame, and the view controls' choices.
  std::optional<CameraView> camera;
  std::uint8_t applied_display_choice = kNoAppliedDisplayChoice;
  double applied_window_multiple = 0.0;
  std::optional<std::uint32_t> environment_detail;  // level 0..5; none = minimal visuals
  std::optional<std::string> detail_notice;
  std::optional<std::string> camera_framing_error;
  std::optional<PresentationDiagnostics> presentation_diagnostics;
  std::array<float, 2> motion_pan_accumulator{};
  FollowedPoint followed_point;

  // The comfort choice as last copied, and the redraw rate (60, 120, 144 or 240 Hz by index 0..3).
  std::uint64_t comfort_revision = 0;
  bool reduced_motion = false;
  bool smooth_motion = false;
  bool follow_action = false;
  std::uint8_t redraw_rate = 0;
  // The frame's copy of reduced_motion for the world paint.
  bool world_reduced_motion = false;

  // The clocks the runtime keeps up to date: the local one, and the network display clock once the
  // network runtime binds it.
  OuterPresentationClock local_clock;
  std::optional<OuterPresentationClock> network_clock;
  std::int32_t replay_overlay_progress = 0;  // 16.16, 0..0x10000
  PresentationMotion motion;

  TargetingState targeting;
  // Set by the calling runtime before every frame.
  bool local_targeting_allowed = false;
  // Bit 0 set: the hover step's result is kept as the hover target.
  std::uint8_t hover_enable = 1;
  bool hover_target_present = false;
  sim::FixedPair hover_target{};
  TeamDrawState team_draw;

  // The world paint's per-object memories (phases, spin phases), pruned every frame.
  ObjectCache phase_memory;
  ObjectCache spin_memory;
  std::array<std::uint8_t, kPresentationTeams> team_display_flags{1, 1, 1, 1, 1, 1};
  std::int32_t announcement_offset = 0;  // 16.16
  std::array<std::uint16_t, 2> virtual_screen = kVirtualScreen;
};

// The terrain colours the presentation starts from: the engine's indexed plane with its palette when
// it has one, else the terrain source's own RGBA image, and the source's second byte buffer.
struct TerrainColourSource {
  NormalTerrainInputs terrain;  // the plane, its 768-byte palette, retained colours, scene palette
  base::Bytes rgba;             // used only without a plane
  base::Bytes second_buffer;
  std::uint16_t width = 0;  // of the RGBA image
  std::uint16_t height = 0;
};

// What a prepared match supplies to its presentation.
struct MatchPresentationSources {
  bool drowning_provider_prepared = false;
  AtlasSources atlas;
  const AtlasFrameServices* frame_services = nullptr;
  // The atlas of an earlier presentation of the same data, copied instead of decoded.
  const std::vector<AtlasSprite>* retained_atlas = nullptr;
  TerrainColourSource terrain;
  // The scene resources, or their load failure, that the theme artwork is built from; null when the
  // match has none. With them `frame_services` renders the debris frames that need it.
  const std::expected<resources::SceneResources, base::TextError>* scene = nullptr;
  ThemeMatchFacts theme{};
};

// Builds the presentation of a prepared match: the drowning provider check, the atlas and its index,
// the terrain colour image, the normal terrain palette image, the theme artwork, then every other
// field's starting value. A failure returns the text of its step and keeps nothing; the theme
// artwork's own failures stay in its slot for the frame to show.
[[nodiscard]] std::expected<MatchPresentation, base::TextError> build_match_presentation(
    const MatchPresentationSources& sources);

// Whether a texture the theme artwork shows at its detail level (3 and above) is wider or taller
// than the device allows: the 64-pixel-wide gradient, the debris frames at levels other than 3, the
// water layer's frames and, at level 5 and above, the backdrop's frames. Frames of zero width or
// height are never drawn and never count.
[[nodiscard]] bool artwork_exceeds_texture_side(const ThemeArtworkSlot& slot,
                                                std::uint64_t max_side) noexcept;

}  // namespace zk::presentation
