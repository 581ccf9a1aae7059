// The match frame in its fixed order of steps. Each step reads what the steps before it stored; a
// failure returns at once, so that what earlier steps queued for painting and stored in the
// presentation stays as they left it and the next frame starts over from the first step. Notices
// are labels in the page; the frame goes on after them.
#include "zk/presentation/match_frame.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/team_markers.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace {

// Comfort choices with a lower revision than this are ignored even when they count as stored.
constexpr std::uint64_t kMfRevisionFloor = 2;
// One in 16.16 fixed point, the form of the replay frame's positions and progress.
constexpr std::int64_t kMfOne = 0x10000;
constexpr std::uint8_t kMfTeams = 6;
constexpr std::uint8_t kMfMembers = 8;
constexpr double kMfMinViewportSide = 1.0;
// The replay frame: the corner piece slides in from (-375, -295) and the edges and the second corner
// close in from 80 and 120 world pixels as the overlay's progress runs from 0 to 1.
constexpr std::int64_t kMfReplayCornerTravel = 110;
constexpr std::int64_t kMfReplayCornerX = 375;
constexpr std::int64_t kMfReplayCornerY = 295;
constexpr std::int64_t kMfReplayEdgeTravel = 80;
constexpr std::int64_t kMfReplaySecondTravel = 120;
constexpr std::int64_t kMfReplaySecondX = 48;
constexpr std::int64_t kMfReplaySecondY = 32;
constexpr std::int32_t kMfReplayClockDivisor = 25;

[[nodiscard]] base::TextError mf_error(std::string_view text) {
  return base::TextError(std::string(text));
}

[[nodiscard]] base::TextError mf_error(std::string_view lead, std::string_view detail) {
  std::string text(lead);
  text += detail;
  return base::TextError(std::move(text));
}

void mf_notice(ui::Ui& ui, std::string text) {
  static_cast<void>(ui::ui_label(ui, std::move(text)));
}

// A choice of which nothing is stored counts as both flags clear.
[[nodiscard]] FirePresentationChoice mf_fire_flags(std::optional<FirePresentationChoice> choice) {
  // The marker for nothing stored is looked for in the animation field alone; when it is there,
  // the effects field is disregarded as well.
  if (!choice || choice->reduce_fire_animation == kFireChoiceNothingStored) return {};
  return *choice;
}

void mf_copy_comfort(MatchPresentation& presentation, const ComfortChoice& comfort) {
  // The revision is tested for being different, not greater: a presentation at revision 5 also
  // takes a choice at revision 3. While the revision stays the same, values that were set in the
  // presentation by other means are kept.
  if (!comfort.stored() || comfort.revision < kMfRevisionFloor ||
      comfort.revision == presentation.comfort_revision) {
    return;
  }
  presentation.comfort_revision = comfort.revision;
  presentation.reduced_motion = comfort.reduced_motion != 0;
  presentation.smooth_motion = comfort.smooth_motion != 0;
  presentation.follow_action = comfort.follow_action != 0;
}

// The first decorative sparks sprite that the atlas lacks gets one notice for the frame.
void mf_sparks_notice(ui::Ui& ui, const MatchPresentation& presentation, const MatchFrameEngine& engine) {
  for (const FrameFireRecord& record : engine.fire_records) {
    if (!record.in_use || !record.decorative_sparks) continue;
    if (!presentation.atlas.index.contains(record.sparks_sprite)) {
      mf_notice(ui, std::string(kSparksNotice));
      return;
    }
  }
}

// The fade pair of the frame, or the failure that ends it. Failed theme artwork shows the world
// unfaded, with a notice.
[[nodiscard]] std::expected<FadePair, base::TextError> mf_fade_pair(ui::Ui& ui,
                                                                    const MatchPresentation& presentation,
                                                                    const MatchFrameEngine& engine,
                                                                    bool reduce_flashing) {
  // The order of the tests decides which problem is reported. Failed artwork comes first and hides
  // a palette or clock problem here, but step 5 asks for the counter again, so a clock that cannot
  // give one still ends the frame there.
  const ThemeArtworkSlot& artwork = presentation.theme_artwork;
  if (artwork.failure) {
    mf_notice(ui, std::string(kArtworkUnavailableNotice) + *artwork.failure);
    return FadePair{};
  }
  if (artwork.device_palette_failure)
    return std::unexpected(mf_error(kDevicePaletteFailed, *artwork.device_palette_failure));
  // Only the success of this call matters here; the value is fetched again in step 5.
  auto counter = outer_presentation_counter(presentation.local_clock, presentation.network_clock,
                                            engine.network_display);
  if (!counter) return std::unexpected(std::move(counter).error());
  // A pointer is used so that the clock can be switched without a copy. The network clock is
  // optional and is tested before it is dereferenced.
  const OuterPresentationClock* clock = &presentation.local_clock;
  if (engine.network_display == 1) {
    if (!presentation.network_clock) return std::unexpected(mf_error(kNetworkClockUnbound));
    clock = &*presentation.network_clock;
  }
  if (clock->failure) return std::unexpected(mf_error(kOuterFadeUnavailable, *clock->failure));
  // Reduced flashing removes the whiteout from the fade alone. The camera shake of step 10 still
  // receives the engine's value and is governed by reduced motion instead.
  const std::int32_t whiteout = reduce_flashing ? 0 : engine.whiteout;
  return clamped_fade_pair(clock->outer_fade, whiteout);
}

[[nodiscard]] std::int32_t mf_fixed(std::int64_t value) noexcept {
  // The products are formed in 64 bits and narrowed last. The largest magnitude here, 375 * 65536
  // = 24576000, fits well within 32 bits.
  return static_cast<std::int32_t>(value);
}

// The six pieces of the replay frame for a progress within 0..1 (16.16).
[[nodiscard]] std::array<ReplayFrameItem, kReplayFrameItems> mf_replay_items(std::int32_t progress,
                                                                             std::uint32_t counter) noexcept {
  // Progress outside the range is held at its ends, so the pieces cannot overshoot. Halfway, f and
  // g are both 32768: the first corner stands at (-320, -240), the edges are 40 from their places
  // and the second corner is at (108, -92).
  const std::int64_t f = std::clamp<std::int64_t>(progress, 0, kMfOne);
  const std::int64_t g = kMfOne - f;
  // The shift keeps the low 16 bits of the counter as the whole part of a 16.16 number. Divided by
  // 25, a counter of 25 gives 65536, which is exactly 1, and 50 gives 2. From 32768 on the value
  // turns negative, and it starts again from zero at 65536.
  const auto clock = static_cast<std::int32_t>(counter << 16);
  return {{
      {mf_fixed(kMfReplayCornerTravel * f - kMfReplayCornerX * kMfOne),
       mf_fixed(kMfReplayCornerTravel * f - kMfReplayCornerY * kMfOne), -2, 602,
       clock / kMfReplayClockDivisor},
      {0, mf_fixed(-kMfReplayEdgeTravel * g), -1, 9, 0},
      {0, mf_fixed(kMfReplayEdgeTravel * g), -1, 10, 0},
      {mf_fixed(-kMfReplayEdgeTravel * g), 0, -1, 11, 0},
      {mf_fixed(kMfReplayEdgeTravel * g), 0, -1, 12, 0},
      {mf_fixed(kMfReplaySecondTravel * g + kMfReplaySecondX * kMfOne),
       mf_fixed(-kMfReplaySecondTravel * g - kMfReplaySecondY * kMfOne), -2, 13, 0},
  }};
}

// A fitted camera over the whole image, which a world at least as big as the normal one's centre
// replaces by zoom 1 on that centre.
void mf_create_camera(MatchPresentation& presentation, const std::array<double, 3>& viewport) {
  // An existing camera is left alone, so the user's zoom and pan survive from frame to frame. The
  // viewport passed in matters only for the frame that creates the camera.
  if (presentation.camera) return;
  const std::uint32_t width = presentation.terrain_image.width;
  const std::uint32_t height = presentation.terrain_image.height;
  CameraView camera = new_camera_view(width, height, viewport[0], viewport[1], viewport[2]);
  // Both sides have to reach the centre. A world that is wide enough but too low stays fitted,
  // since the point would lie outside it.
  if (width >= kCentredCameraWidth && height >= kCentredCameraHeight) {
    set_camera_zoom(camera, 1.0);
    focus_camera_on_point(
        camera, {static_cast<double>(kCentredCameraWidth), static_cast<double>(kCentredCameraHeight)});
  }
  presentation.camera = camera;
}

// The device's largest texture side, when it has told the context one; a device that has not is not
// held to a limit.
[[nodiscard]] std::optional<std::uint64_t> mf_max_texture_side(const ui::UiContext& context) {
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  if (!side) return std::nullopt;
  // A negative or non-finite report becomes a limit of 0, which no terrain with an extent can
  // meet, so the frame ends with the texture side error. That differs from no report at all, which
  // sets no limit.
  if (!std::isfinite(*side) || *side < 0.0F) return 0;
  return static_cast<std::uint64_t>(*side);
}

[[nodiscard]] bool mf_device_fits(const MatchPresentation& presentation, std::uint64_t max_side) noexcept {
  // Each kind of image is held to the same side, since one that is too large is enough to fail the
  // frame. Equality still fits: a side of 4096 passes a limit of 4096.
  return presentation.terrain_image.width <= max_side && presentation.terrain_image.height <= max_side &&
         !artwork_exceeds_texture_side(presentation.theme_artwork, max_side) &&
         presentation.atlas.largest_page_side <= max_side;
}

// One frame's flashing choice per UI thread.
thread_local std::uint8_t frame_flashing = 0;

}  // namespace

ComfortChoice stored_comfort_choice(const ui::UiContext& context) {
  // The guard is held for the lookup alone. Nothing stored gives a default choice, which
  // mf_copy_comfort then judges by its stored() test.
  const ui::WidgetMemoryGuard guard(context);
  return guard.memory()
      .get<ComfortChoice>(ui::widget_id_from_key(kComfortChoiceKey))
      .value_or(ComfortChoice{});
}

void publish_frame_flashing_choice(std::uint8_t reduce_flashing) noexcept {
  // The value belongs to the calling thread. A reader on another thread sees that thread's own
  // value, which is 0 until something is published there.
  frame_flashing = reduce_flashing;
}

std::uint8_t frame_flashing_choice() noexcept {
  return frame_flashing;
}

std::optional<EnvironmentDetailSetting> read_environment_detail(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  // An empty result means that nothing was stored, and step 1 of the frame then leaves the
  // presentation's detail as it was. A stored minimal setting is a different case.
  return guard.memory().get<EnvironmentDetailSetting>(ui::widget_id_from_key(kEnvironmentDetailKey));
}

void store_environment_detail(const ui::UiContext& context, EnvironmentDetailSetting setting) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put(ui::widget_id_from_key(kEnvironmentDetailKey), setting);
}

MatchFrameEngine match_frame_engine(const engine::MatchEngine& engine) {
  MatchFrameEngine facts;
  // The result keeps a pointer to the engine, so it must not outlive it. Members that are not set
  // below keep their defaults until the caller fills them in.
  facts.engine = &engine;
  const sim::TurnRecord& turn = engine.turn;
  // Teams and members count from 1, so 0 is as invalid as 7 for a team or 9 for a member. An owner
  // that is absent or out of range leaves the pair empty, and the frame then skips the aim anchor.
  if ((turn.owner_present & 1u) != 0 && turn.owner_team >= 1 && turn.owner_team <= kMfTeams &&
      turn.owner_member >= 1 && turn.owner_member <= kMfMembers) {
    facts.active_tumbet = std::array<std::uint8_t, 2>{turn.owner_team, turn.owner_member};
  }
  facts.helpers.turn_running = turn.phase == sim::TurnPhase::Active ? 1 : 0;
  facts.live_terrain = terrain_source::terrain_layout_view(engine.terrain).plane;
  return facts;
}

std::expected<ChosenTarget, base::TextError> present_match_frame(MatchPresentation& presentation, ui::Ui& ui,
                                                                 const MatchFrameEngine& engine,
                                                                 const engine::MatchStatus& status,
                                                                 bool local_runtime,
                                                                 MatchFrameServices& services) {
  const ui::UiContext& context = ui.context();

  // 1. Comfort, and the detail choice that the scene of step 10 is composed at.
  mf_copy_comfort(presentation, services.comfort_choice(context));
  if (const std::optional<EnvironmentDetailSetting> detail = read_environment_detail(context)) {
    // Minimal detail is kept as an empty level, whereas no stored setting skips the assignment and
    // retains the previous level.
    presentation.environment_detail = detail->minimal ? std::nullopt : std::optional(detail->level);
  }

  // 2. Panels and fire choice.
  bool immersive = true;
  FirePresentationChoice fire{};
  if (local_runtime) {
    // A local runtime shows no status panels, so the choice is read from the context directly, and
    // immersive stays true for the steps that follow.
    fire = mf_fire_flags(read_fire_presentation_choice(context));
  } else {
    immersive = ui::stored_flag(context, kImmersiveMatchKey);
    const std::optional<FirePresentationChoice> choice = services.match_status_panels(ui, engine, status);
    fire = mf_fire_flags(choice);
    services.clear_announcement_diagnostic(context);
    // The choice itself is tested and not the flags in fire, because those are clear even when the
    // panels returned no choice, and no notice is given in that case.
    if (!immersive && choice && choice->reduce_fire_animation == 0 && choice->reduce_fire_effects == 0) {
      mf_sparks_notice(ui, presentation, engine);
    }
  }
  if (local_runtime) services.clear_announcement_diagnostic(context);

  // 3. Theme artwork, device palette, outer fade.
  const bool reduce_flashing = services.reduce_flashing();
  // The fade is needed before the textures, which are shaded with it in step 4. The same pair
  // later goes to the plain layers, the world and the HUD, so that they darken together.
  auto fade_result = mf_fade_pair(ui, presentation, engine, reduce_flashing);
  if (!fade_result) return std::unexpected(std::move(fade_result).error());
  const FadePair fade = *fade_result;

  // 4. Textures.
  const ThemeArtworkSlot& artwork = presentation.theme_artwork;
  PresentationTextureInputs texture_inputs{fade, artwork.available(),
                                           artwork.available() ? artwork.device_palette : nullptr,
                                           engine.terrain, engine.live_terrain};
  // The step updates the presentation's textures, terrain and atlas in place; its result is looked
  // at only for failure. The shaded terrain palette it leaves is what step 10 draws from.
  auto textures =
      update_presentation_textures(context, texture_inputs, presentation.textures, presentation.terrain_image,
                                   presentation.terrain_texture, presentation.atlas);
  if (!textures) return std::unexpected(std::move(textures).error());

  // 5. Counter and replay frame.
  auto counter_result = outer_presentation_counter(presentation.local_clock, presentation.network_clock,
                                                   engine.network_display);
  if (!counter_result) return std::unexpected(std::move(counter_result).error());
  const std::uint32_t counter = *counter_result;
  std::span<const ReplayFrameItem> replay_items;
  // The items live in this local array and the span merely refers to it. The services that receive
  // the span must not keep it beyond this call. With a progress of zero the span stays empty and
  // no replay piece is queued.
  const std::array<ReplayFrameItem, kReplayFrameItems> replay =
      mf_replay_items(presentation.replay_overlay_progress, counter);
  if (presentation.replay_overlay_progress != 0) replay_items = replay;

  // 6. Target choice.
  ChosenTarget chosen{};
  if (!local_runtime) chosen = services.target_choice(ui, presentation, engine, immersive);

  // 7. Extents.
  if (presentation.terrain_image.width == 0 || presentation.terrain_image.height == 0) {
    return std::unexpected(mf_error(kNoCameraExtent));
  }
  const ui::Rect& area = ui.max_rect();
  // Panels laid out earlier may have moved the cursor past the page's edge. With the edge at 800
  // and the cursor at 810 the difference of -10 becomes 1, so the viewport keeps a positive side.
  const double available_width =
      std::max(kMfMinViewportSide, static_cast<double>(area.max.x - ui.cursor().x));
  const double available_height =
      std::max(kMfMinViewportSide, static_cast<double>(area.max.y - ui.cursor().y));
  const std::optional<std::array<double, 3>> viewport_scale = checked_presentation_scale(
      available_width, available_height, static_cast<double>(ui::display_scale(context)));
  if (!viewport_scale) return std::unexpected(mf_error(kInvalidViewport));

  // 8. Page controls and camera.
  mf_create_camera(presentation, *viewport_scale);
  const MatchViewControls controls{!local_runtime && !immersive, immersive, *viewport_scale};
  auto viewport_result = services.view_controls_and_camera(ui, presentation, engine, controls);
  if (!viewport_result) return std::unexpected(std::move(viewport_result).error());
  const MatchViewport viewport = *std::move(viewport_result);

  // 9. Device limits.
  if (const std::optional<std::uint64_t> max_side = mf_max_texture_side(context);
      max_side && !mf_device_fits(presentation, *max_side)) {
    // The limit is tested ahead of the terrain texture's creation below, so that an image larger
    // than the device accepts is not handed over there.
    return std::unexpected(mf_error(kTextureSideTooSmall));
  }
  ZK_CHECK(presentation.camera.has_value(), "the match camera exists once the page controls ran");
  // This refers into the presentation's optional for the rest of the frame. Services that are
  // given the presentation may alter the camera but must not reset the optional.
  const CameraView& camera = *presentation.camera;

  // 10. Terrain and scene.
  const base::Bytes terrain_rgba = presentation.terrain_image.rgba;
  const std::shared_ptr<const ui::IndexedImage>& shaded = presentation.textures.shaded_terrain_palette;
  // The camera is passed along because the filter depends on its zoom. A texture kept from an
  // earlier frame may need another filter by now, which the sampler step below takes care of.
  ensure_match_terrain_texture(presentation.terrain_texture, context, presentation.terrain_image.width,
                               presentation.terrain_image.height, terrain_rgba, shaded, camera);
  if (presentation.terrain_texture) {
    const ui::Color32 corner{match_image_corner_colour(shaded.get(), terrain_rgba)};
    presentation_camera_samplers(context, *presentation.terrain_texture, corner, camera);
  }
  FrameViewTransforms transforms;
  transforms.viewport = viewport.response.rect;
  // Two views are kept side by side: the shaken one goes with the transforms to the painting
  // steps, while clicks, aiming and hovering below use the plain camera, so that a shake does not
  // shift what the pointer hits.
  transforms.shaken_camera = camera_shake_view(camera, engine.whiteout, static_cast<std::int32_t>(counter),
                                               presentation.reduced_motion);
  transforms.shaken_centre = camera_view_centre(transforms.shaken_camera);
  transforms.plain_centre = camera_view_centre(camera);
  std::optional<FrameScene> scene;
  if (auto composed =
          services.environment_scene(ui, presentation, engine, transforms, presentation.environment_detail)) {
    // A scene that could not be composed does not end the frame. It leaves the optional empty, so
    // no plain layers are prepared, step 11.6 builds no queue and the world paint receives none.
    scene = *composed;
  } else {
    mf_notice(ui, std::string(kSceneRetainedNotice) + composed.error().message());
  }
  if (scene && scene->plain_layers) {
    // Only a scene that asks for plain layers needs them, and for such a scene a failure does end
    // the frame.
    auto layers = services.prepare_plain_layers(presentation, fade);
    if (!layers) return std::unexpected(std::move(layers).error());
  }

  // 11.1 Targeting steps.
  const ChosenTarget clicked =
      services.apply_map_target_click(presentation.targeting, viewport, camera, engine);
  // A click on the map replaces the choice made in step 6; without a click that earlier choice
  // stands.
  if (clicked.present()) chosen = clicked;
  std::optional<std::uint32_t> aim;
  if (engine.active_tumbet) {
    // The anchor is sought only with an active member. The pointer input below then gets a
    // presence flag along with the number, so the 0 that replaces a missing anchor is not taken
    // for a real one.
    aim = actor_marker_anchor(engine.helpers, engine.preview_aim_flags, (*engine.active_tumbet)[0],
                              (*engine.active_tumbet)[1]);
  }
  const PointerAimInput aim_input =
      services.pointer_aim_input(presentation.targeting, viewport, camera, engine, aim.has_value(),
                                 static_cast<std::int32_t>(aim.value_or(0)));
  services.match_world_pointer_widgets(ui, viewport, aim_input);
  const std::optional<sim::FixedPair> hover =
      services.hover_target_point(presentation.targeting, viewport, camera, engine);
  // The low bit of the enable field governs the flag alone. The point is written regardless and
  // falls back to a default pair, so readers have to test the flag first.
  presentation.hover_target_present = hover.has_value() && (presentation.hover_enable & 1u) != 0;
  presentation.hover_target = hover.value_or(sim::FixedPair{});

  // 11.2 Team draw state.
  TeamDrawState& team_draw = presentation.team_draw;
  services.track_team_weapon(team_draw, engine);
  // This needs the tracking result from just above and, unlike the presentation's flag, takes no
  // notice of the enable bit. The point keeps its last value when nothing is hovered, so it counts
  // only together with the flag.
  team_draw.hover_present = team_draw.tracked && hover.has_value();
  if (hover) team_draw.hover_point = *hover;

  // 11.3 Pointer sprite.
  const bool hovered = viewport.response.hovered;
  const std::optional<ui::Vec2> pointer = pointer_position(context);
  const ui::Painter pointer_painter = ui::layer_painter(context, pointer_sprite_layer());
  // The pointer sprite gives way as soon as a hover target is present. It also needs the pointer
  // over the view, a known position and the stored setting.
  if (!presentation.hover_target_present && hovered && pointer && ui::stored_flag(context, kShowPointerKey)) {
    const std::uint32_t sprite = pointer_sprite_number(team_draw.highlighted_team_number());
    auto painted =
        draw_pointer_sprite(pointer_painter, presentation.atlas, *pointer, static_cast<std::int32_t>(sprite));
    if (!painted) return std::unexpected(std::move(painted).error());
  }

  // 11.4 Target marker.
  if (hovered) {
    if (const std::optional<MarkerSprite> marker = services.team_marker_sprite(team_draw);
        marker && pointer) {
      // The marker goes to the same layer as the pointer sprite and is queued after it, so it lies
      // on top where the two overlap.
      auto painted = services.paint_marker_sprite(pointer_painter, presentation.atlas, *marker, *pointer);
      if (!painted) return std::unexpected(std::move(painted).error());
    }
    if (presentation.hover_target_present) services.set_focus_lock_filter(viewport);
  }

  // 11.5 World motion factor.
  presentation.world_reduced_motion = presentation.reduced_motion;
  double motion_factor = 1.0;
  if (!presentation.reduced_motion && presentation.smooth_motion)
    motion_factor = presentation.motion.tick_fraction;

  // 11.6 The world queue, 11.7 the object caches.
  std::optional<BuiltWorldQueue> queue;
  if (scene) {
    // The queue is built from the scene composed in step 10 and carries the replay pieces along. A
    // failure here ends the frame before the world is painted, though the pointer and marker have
    // been queued by then.
    auto built = services.build_frame_world_queue(engine, counter, status, *scene,
                                                  label_detail_choice(context), replay_items);
    if (!built) return std::unexpected(draw_queue_error(std::move(built).error()));
    queue = *std::move(built);
  }
  // Pruning takes place whether or not a queue was built, so the caches are trimmed on frames
  // without a scene as well.
  prune_object_caches(presentation.phase_memory, presentation.spin_memory, engine.helpers);

  // 11.8 Environment effect queue and world paint.
  WorldEnvironmentFrame world{presentation,  ui,   std::move(queue), replay_items, fire,
                              motion_factor, fade, counter,          transforms};
  // The queue has been moved into the world frame and must not be read after this point. The frame
  // also refers to the presentation and the interface, which the service may change.
  auto painted_world = services.present_world_environment(world);
  if (!painted_world) return std::unexpected(std::move(painted_world).error());

  // 11.9 Target cursor, unless the active team's marker sprite shows the target. The markers show
  // only some weapons' targets, so the cursor still marks the others (a strike's, a homing weapon's
  // before its marker is placed) where the team's marker sprite exists.
  const bool marker_shows_target =
      engine.active_tumbet &&
      marker_sprite_record(presentation.atlas, (*engine.active_tumbet)[0]).has_value() &&
      team_markers_show_target(presentation.team_draw, (*engine.active_tumbet)[0]);
  // Without an active member the flag above is false, so the cursor service still runs. The member
  // is tested first there because the other two conditions dereference it.
  if (!marker_shows_target) {
    auto cursor = services.paint_target_cursor(ui, engine, transforms);
    if (!cursor) return std::unexpected(std::move(cursor).error());
  }

  // 11.10 HUD.
  const MatchHudFrame hud{fade, presentation.presentation_diagnostics, team_colour_words(engine.helpers),
                          &darken_by_outer_fade};
  // The HUD follows the world and the target cursor, so its shapes are queued later than theirs.
  services.match_hud(ui, engine, hud);
  // The overlay receives the raw progress, not the clamped one that placed the frame pieces, and
  // is called even when that progress is zero.
  services.replay_overlay(ui, presentation.replay_overlay_progress, viewport.response.rect);

  // 12.
  if (local_runtime) return ChosenTarget{};
  // A local runtime has already returned an empty target, even if a map click was found. Otherwise
  // this is the map click when there was one, or else the choice from step 6.
  return chosen;
}

}  // namespace zk::presentation
