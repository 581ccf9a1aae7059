// The production frame services of a match view. The world queue is built from the engine's observed
// entry list, each entity turned into its world entity packets by the world-object resources, with
// the team markers of the targeting facts and, with the theme artwork, the composed scene's
// children; the world paint dispatches each kind to the rule that draws it. The engine is read once
// per frame into the views the builders take, and nothing of it is kept from one frame to the next.
#include "zk/presentation/match_view_services.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/common_children.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/team_bars.h"
#include "zk/formats/palette_font.h"
#include "zk/match_health_bar/engine_roster.h"
#include "zk/match_health_bar/match_hud.h"
#include "zk/match_normal/match_status_panels.h"
#include "zk/match_ui/announcements.h"
#include "zk/match_ui/match_overlay_nodes.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/presentation/announcements.h"
#include "zk/presentation/backdrop_layers.h"
#include "zk/presentation/camera_step.h"
#include "zk/presentation/classic_label_painter.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/engine_views.h"
#include "zk/presentation/plain_layers.h"
#include "zk/presentation/rope_lines.h"
#include "zk/presentation/scene_composition.h"
#include "zk/presentation/target_choice.h"
#include "zk/presentation/target_cursor.h"
#include "zk/presentation/team_markers.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/presentation/view_controls.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/presentation/world_paint.h"
#include "zk/presentation/world_texts.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/world_objects/static_resources.h"

namespace zk::presentation {

namespace {

static_assert(world_objects::kActorSubject == kTumbetEntity);
static_assert(world_objects::kTaskSubject == kProjectileEntity);
static_assert(world_objects::kGraveSubject == kGraveEntity);
static_assert(kMovingTextSlots == engine::kSceneTaskSlots * engine::kSceneTaskSubEntries);
static_assert(kMovingTextSlots == engine::kSceneChildren);

constexpr double kMvFixedOne = 65536.0;
// The damage display's word in a slot's output entry: the acknowledgement moves the damage there.
constexpr std::size_t kMvShownDamageWord = 7;
// The water strips' animation phase advances this much per presentation frame.
constexpr std::uint32_t kMvWaterPhaseStep = 256;
// A plain projectile lies at this depth plus twice its rank, behind the tumbets.
constexpr std::uint32_t kMvPlainProjectileOrder = 0x50001;
// An announcement that has slid in whole (16.16).
constexpr std::int32_t kMvSlidIn = 0x10000;
// The words of a turn activation's fuse settings, as the controls store the selected weapon's
// readout in them.
constexpr std::size_t kMvFuseForm = 0;
constexpr std::size_t kMvFuseSeconds = 1;
constexpr std::size_t kMvFuseHerdFlag = 2;
constexpr std::size_t kMvFuseHerdCount = 3;
constexpr std::size_t kMvFuseWeaponCode = 4;
constexpr std::size_t kMvFuseStock = 5;
constexpr std::size_t kMvFuseBounce = 6;
// The keys the viewport keeps while it has a hover target.
constexpr std::uint32_t kMvHoverTargetFocusLock = ui::kFocusLockVerticalArrows;

// The engine's entry list as the queue builders read it: the entry tags are the event types, a body
// is an entity reference and a scene task a moving-text slot with its value as the text's identity.
[[nodiscard]] ObservedWorldEvent mv_event(const engine::ObservedEntry& entry) noexcept {
  ObservedWorldEvent event;
  event.type = entry.tag;
  event.value = static_cast<std::int32_t>(entry.team);
  if (entry.tag == ObservedWorldEvent::kEntity) {
    const engine::PhysicalIdentity& body = entry.body;
    event.reference.kind = body.kind();
    if (body.kind() == WorldPacketSource::kActor) {
      event.reference.index = body.slot();
    } else {
      event.reference.index = body.index();
      event.reference.identity = body.value();
    }
  } else if (entry.tag == ObservedWorldEvent::kMovingText) {
    event.slot = entry.scene_task;
    event.reference.identity = entry.task_value;
  }
  return event;
}

// The engine keeps a grave's body, damage, facing and phase; it keeps no grave style, so every grave
// is drawn in the first one.
[[nodiscard]] world_objects::StaticGraveRecord mv_grave(const engine::GraveRecord& grave) noexcept {
  world_objects::StaticGraveRecord record;
  record.present = grave.body.contact.present;
  record.x = grave.body.x;
  record.y = grave.body.y;
  record.value = grave.damage;
  record.flag = grave.facing;
  record.frame = static_cast<std::uint32_t>(grave.phase);
  return record;
}

// A body drawn by its own art: the presentation's entity rules choose its sprite, so the descriptor
// carries none.
[[nodiscard]] world_objects::StaticResourceDescriptor mv_own_art(const engine::ProjectileRecord& record,
                                                                 std::uint32_t order) noexcept {
  world_objects::StaticResourceDescriptor descriptor;
  descriptor.x = record.body.x;
  descriptor.y = record.body.y;
  descriptor.draw_order = order;
  return descriptor;
}

// The conversions the world-object resources take from their neighbours. The placed-body and weapon
// task depths and the animal conversion of the static form belong to the engine's registry and the
// weapon presentation, which do not hand them over yet: those bodies are drawn by their own art at
// the plain projectile depth, which the world entity sprites then choose for them.
class MvStaticSources final : public world_objects::StaticResourceSources {
 public:
  std::expected<world_objects::AnimalStaticSprite, base::TextError> animal_static_sprite(
      const engine::ProjectileRecord&) const override {
    return world_objects::AnimalStaticSprite{};
  }
  std::expected<world_objects::StaticResourceDescriptor, base::TextError> placed_body_static_resource(
      const engine::ProjectileRecord& record, std::uint32_t rank) const override {
    return mv_own_art(record, kMvPlainProjectileOrder + 2 * rank);
  }
  // Nothing sets a drum's alternate appearance yet.
  bool alternate_appearance(const engine::ProjectileRecord&) const override { return false; }
  std::expected<world_objects::StaticResourceDescriptor, base::TextError> weapon_task_static_resource(
      const engine::ProjectileRecord& record, std::uint32_t rank) const override {
    return mv_own_art(record, kMvPlainProjectileOrder + 2 * rank);
  }
};

// One of the engine's environment object slots, read from whatever holds its address. A scene task
// gives its state and identity; the engine keeps no text, colour or position of it yet, so it draws
// nothing. A live scene child (a bubble or a trail puff) shows its sprite at its position in its
// animation phase. The draw tasks name both by their address, so the slots must be read the way the
// observed entries are checked: a slot read from the scene tasks alone would be free under every live
// scene child, and each frame that shows one would fail with a stale identity.
[[nodiscard]] MovingTextSlot mv_moving_text(const engine::MatchEngine& engine, std::size_t address) {
  MovingTextSlot slot;
  const engine::SceneTaskAddressOwner owner = engine::scene_task_address_owner(engine, address);
  if (owner.task != nullptr) {
    slot.state = owner.task->kind;
    slot.identity = owner.task->value;
  } else if (owner.child != nullptr) {
    const engine::SceneChild& child = *owner.child;
    slot.state = kMovingTextShowsSprite;
    slot.identity = child.identity;
    slot.position = WorldPoint{child.x, child.y};
    slot.sprite = engine::scene_child_sprite(child.weight).value_or(0);
    slot.phase = child.animation_phase;
  }
  return slot;
}

void mv_moving_texts(const engine::MatchEngine& engine, std::array<MovingTextSlot, kMovingTextSlots>& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = mv_moving_text(engine, i);
}

// A frame of the HUD's artwork as the world paint draws it: its prepared texels, its size, the offset
// to the sprite's centre as its hotspot, and the sprite file's digest with the frame's number as what
// the cached texture was built from.
[[nodiscard]] ReplayBorderFrame mv_border_frame(const match_ui_resources::ReplaySpriteFrame& found) noexcept {
  const sprite_preview::DecodedFrame& frame = *found.frame;
  ReplayBorderFrame border;
  border.rgba = frame.pixels;
  border.width = frame.width;
  border.height = frame.height;
  border.hotspot_x = frame.descriptor.anchor_x;
  border.hotspot_y = frame.descriptor.anchor_y;
  border.identity = *found.source_digest;
  border.frame = frame.descriptor.frame_index;
  return border;
}

// The replay border pieces and the animated replay indicator of the HUD's artwork. Without the
// artwork no piece is drawn; an id it holds no registration for is refused.
[[nodiscard]] std::expected<std::optional<ReplayBorderFrame>, base::TextError> mv_replay_frame(
    const match_ui_resources::MatchUiResources* resources, std::uint32_t piece, std::int32_t step) {
  if (resources == nullptr) return std::nullopt;
  auto found = match_ui_resources::replay_animation_phase(*resources, piece, step);
  if (!found) return std::unexpected(base::TextError(std::move(found).error()));
  if (!found->has_value()) return std::nullopt;
  return mv_border_frame(**found);
}

// One frame's queue services over the engine, and the records the builders' inputs point into.
// With the team draw state and the targeting facts the teams' markers are queued with them.
class MvQueueFrame final : public WorldQueueServices {
 public:
  MvQueueFrame(const engine::MatchEngine& engine, const match_ui_resources::MatchUiResources* ui_resources,
               const TeamDrawState* team_draw = nullptr, const TargetingEngineFacts* targeting = nullptr)
      : engine_(engine),
        view_(engine),
        ui_resources_(ui_resources),
        team_draw_(team_draw),
        targeting_(targeting) {
    std::transform(engine.grave.begin(), engine.grave.end(), graves_.begin(), mv_grave);
    mv_moving_texts(engine, moving_texts_);
    // One row past the limit is enough for the cue step to refuse a longer list.
    const std::vector<std::uint32_t>& rows = engine.root_hud.teams;
    const std::size_t count = std::min(rows.size(), kMaxHealthRows + 1);
    for (std::size_t j = 0; j < count; ++j) {
      health_rows_.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(rows[j], 0xFF)));
    }
  }
  MvQueueFrame(const MvQueueFrame&) = delete;
  MvQueueFrame& operator=(const MvQueueFrame&) = delete;

  [[nodiscard]] std::expected<void, base::TextError> collect_events() {
    const std::vector<engine::ObservedEntry> entries = ZK_TRY(engine::collect_observed_events(engine_));
    events_.clear();
    events_.reserve(entries.size());
    std::transform(entries.begin(), entries.end(), std::back_inserter(events_), mv_event);
    return {};
  }

  // The builders' inputs; the status gives the leading cue flag and value (the turn's team).
  [[nodiscard]] WorldQueueInputs inputs(const engine::MatchStatus& status,
                                        std::span<const ReplayBorderItem> replay_border,
                                        std::uint32_t label_clock, std::uint8_t label_mode) {
    WorldQueueInputs inputs;
    inputs.engine = &view_;
    previews_ = local_aim_previews(engine_);
    inputs.control_previews = previews_;
    inputs.services = this;
    inputs.events = events_;
    inputs.cues.status_flag = status.turn_actor.has_value();
    inputs.cues.status_value = status.turn_actor ? status.turn_actor->first : 0;
    inputs.cues.replay_border = replay_border;
    inputs.cues.health_rows = health_rows_;
    // The engine keeps no announcement value of its own: the announcements waiting in its queue
    // stand for it.
    inputs.cues.announcement =
        static_cast<std::int32_t>(engine::pending_announcements(engine_.announcements));
    inputs.label_clock = label_clock;
    inputs.label_mode = label_mode;
    return inputs;
  }

  // Liveness is checked when the entries are collected and each entity's rank when the world-object
  // resources convert it; the engine's own visit check will add its own test here.
  std::expected<void, base::TextError> check_observed_visits(
      std::span<const ObservedWorldEvent>) const override {
    return {};
  }
  // A piece is queued only when the HUD's artwork can answer for it.
  std::expected<void, base::TextError> check_replay_border_piece(std::uint32_t piece,
                                                                 std::int32_t step) const override {
    const auto found = ZK_TRY(mv_replay_frame(ui_resources_, piece, step));
    static_cast<void>(found);
    return {};
  }
  // A team's packets are its markers.
  std::expected<void, base::TextError> queue_team_packets(WorldQueue& queue,
                                                          std::uint32_t team) const override {
    if (team_draw_ != nullptr && targeting_ != nullptr)
      queue_team_markers(*team_draw_, *targeting_, team, queue);
    return {};
  }
  // A banner names its team while the team's pre-action countdown still runs.
  std::expected<bool, base::TextError> pre_action_banner_recipient(std::uint32_t team) const override {
    const engine::PreActionBanner banner = ZK_TRY(engine::pre_action_banner_team(engine_, team));
    return banner.pause_ms != 0;
  }
  std::expected<void, base::TextError> queue_entity_packets(
      WorldQueue& queue, const WorldPacketSource& reference) const override {
    const std::optional<engine::PhysicalIdentity> subject = packet_source_identity(reference);
    if (!subject) return {};
    // A world object that the registry does not rank (the debris and sparks an explosion leaves in
    // the walk are not registered) has nothing to draw: refusing it would end every frame from the
    // first explosion on, and the world would no longer be drawn at all.
    if (subject->kind() == kProjectileEntity &&
        !engine::physical_identity_rank(engine_.common_registry, *subject).has_value()) {
      return {};
    }
    world_objects::StaticWorldState state;
    state.actors = &engine_.actors.slots();
    state.graves = graves_;
    state.tasks = &engine_.projectile;
    state.tick = engine_.trailer.tick_counter;
    const std::vector<world_objects::StaticResourceDescriptor> descriptors = ZK_TRY(
        world_objects::verify_static_world_resource(state, engine_.common_registry, sources_, *subject));
    for (const world_objects::StaticResourceDescriptor& d : descriptors) {
      // A task's own sprite is drawn when the resources give one (bit 0 of the flags).
      const std::uint32_t flags = d.subject_class == kProjectileEntity && d.sprite != 0 ? 1u : 0u;
      const WorldEntityPacket packet{
          d.subject_class, static_cast<std::uint32_t>(d.subject_index), flags,
          d.sprite,        static_cast<std::int32_t>(d.frame),          WorldPoint{d.x, d.y}};
      queue.push_back(WorldPacket{reference, packet, static_cast<std::int32_t>(d.draw_order)});
    }
    return {};
  }
  // The engine keeps no common sprite records yet.
  std::span<const CommonSpriteRecord> common_sprites() const override { return {}; }
  std::span<const MovingTextSlot> moving_texts() const override { return moving_texts_; }
  // The engine keeps no fonts; the text boxes take their smallest size.
  std::optional<std::int16_t> text_font_height() const override { return std::nullopt; }
  std::optional<std::array<std::uint32_t, 2>> measure_moving_text(
      std::uint8_t, std::span<const std::uint8_t>) const override {
    return std::nullopt;
  }

 private:
  const engine::MatchEngine& engine_;
  EnginePacketView view_;
  const match_ui_resources::MatchUiResources* ui_resources_;
  const TeamDrawState* team_draw_;
  const TargetingEngineFacts* targeting_;
  MvStaticSources sources_;
  std::array<world_objects::StaticGraveRecord, engine::kGraveRecords> graves_{};
  std::array<MovingTextSlot, kMovingTextSlots> moving_texts_{};
  std::vector<std::uint8_t> health_rows_;
  std::vector<ObservedWorldEvent> events_;
  LocalAimPreviews previews_{};
};

// The texts' view of the engine: the actors' teams, members and health, the configuration's teams
// and computer flags, and the environment object slots; the palette fonts are those the caller
// handed over.
class MvTextEngine final : public WorldTextEngine {
 public:
  MvTextEngine(const engine::MatchEngine& engine, const MatchViewSources& sources) noexcept
      : engine_(engine), sources_(sources) {}

  const PaletteFont* palette_font(std::uint8_t colour) const override {
    if (colour < kFirstPaletteFontColour || colour > kLastPaletteFontColour) return nullptr;
    const PaletteFont* font = sources_.palette_fonts[colour - kFirstPaletteFontColour];
    return font != nullptr && font->style != nullptr ? font : nullptr;
  }
  std::optional<TextActorFacts> actor(std::size_t slot) const override {
    if (slot >= sim::kActorSlots || !engine_.actors[slot].occupied()) return std::nullopt;
    const sim::MatchActorSlot& actor = engine_.actors[slot];
    TextActorFacts facts;
    facts.team = static_cast<std::int32_t>(actor.movement.team);
    facts.member = static_cast<std::int32_t>(actor.movement.member);
    // The health record is the bound one; its notice is the damage the acknowledgement shows.
    if (actor.health.bound == 1) {
      facts.health = actor.health.record.health;
      if (actor.health.record.acknowledged != 0)
        facts.notice_amount = static_cast<std::int32_t>(engine_.turn_cycle.labels[slot][kMvShownDamageWord]);
    }
    return facts;
  }
  std::optional<TumbetTeamRecord> team_record(std::int32_t team) const override {
    const auto& teams = engine_.configuration.teams;
    if (team < 1 || static_cast<std::size_t>(team) > std::min(teams.size(), engine::kEngineTeams))
      return std::nullopt;
    const configuration::ConfigTeam& entry = teams[static_cast<std::size_t>(team) - 1];
    TumbetTeamRecord record;
    record.team_name = entry.name;
    for (std::size_t k = 0; k < kTumbetsPerTeam; ++k) record.tumbet_names[k] = entry.tumbet_names[k];
    record.team_number = static_cast<std::uint32_t>(team);
    return record;
  }
  bool computer_team(std::int32_t team) const override {
    const auto& cpu = engine_.configuration.cpu;
    if (cpu == nullptr || team < 1 || static_cast<std::size_t>(team) > cpu->teams.size()) return false;
    return cpu->teams[static_cast<std::size_t>(team) - 1].is_computer != 0;
  }
  std::optional<std::uint64_t> moving_text_identity(std::size_t slot) const override {
    if (slot >= kMovingTextSlots) return std::nullopt;
    const MovingTextSlot text = mv_moving_text(engine_, slot);
    if (text.state == kMovingTextFree) return std::nullopt;
    return text.identity;
  }

 private:
  const engine::MatchEngine& engine_;
  const MatchViewSources& sources_;
};

[[nodiscard]] std::vector<formats::FontColour> mv_colours(std::span<const std::uint8_t> triples) {
  std::vector<formats::FontColour> colours;
  colours.reserve(triples.size() / 3);
  for (std::size_t k = 0; k + 2 < triples.size(); k += 3)
    colours.push_back({triples[k], triples[k + 1], triples[k + 2]});
  return colours;
}

// A text-cache side as the renderer takes it; a side beyond its bound stays beyond it.
[[nodiscard]] std::int32_t mv_cache_side(std::uint32_t side) noexcept {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(side, match_ui::kFontTextureBound + 1));
}

[[nodiscard]] match_ui::TextCacheStyle mv_cache_style(const TextCacheStyle& style) {
  match_ui::TextCacheStyle cache;
  cache.cache_width = mv_cache_side(style.max_width);
  cache.cache_height = mv_cache_side(style.max_height);
  if (style.first_colour_on) cache.background = style.first_colour;
  if (style.second_colour_on) cache.border = style.second_colour;
  cache.colours = mv_colours(style.palette);
  return cache;
}

// The HUD's palette-font renderer over the fonts the caller handed over: a font's selector is its
// colour index 9 to 15.
class MvPaletteTextRenderer final : public OriginalTextRenderer {
 public:
  explicit MvPaletteTextRenderer(const MatchViewSources& sources) noexcept : sources_(sources) {}

  std::expected<ui::Rect, base::TextError> render_original_font_text(
      const ui::Painter& painter, const PaletteFont& font, const TextCacheStyle& style, std::uint8_t colour,
      std::span<const std::uint8_t> text, ui::Vec2 point, float scale) override {
    if (font.style == nullptr) return std::unexpected(base::TextError(kLabelSelectorUnavailable));
    return match_ui::render_original_font_text(*font.style, painter, colour, text, point, scale,
                                               mv_cache_style(style));
  }
  std::expected<ui::Rect, base::TextError> original_font_text_rect(
      const ui::Painter& painter, const PaletteFont& font, const TextCacheStyle& style, std::uint8_t colour,
      std::span<const std::uint8_t> text, ui::Vec2 point, float scale) override {
    if (font.style == nullptr) return std::unexpected(base::TextError(kLabelSelectorUnavailable));
    return match_ui::original_font_text_rect(*font.style, painter.context, colour, text, point, scale,
                                             mv_cache_style(style));
  }
  std::expected<void, base::TextError> paint_font_glyphs(const ui::Painter& painter, const PaletteFont& font,
                                                         std::span<const std::uint8_t> palette,
                                                         std::span<const std::uint8_t> text, ui::Vec2 point,
                                                         float scale) override {
    const auto slot = std::ranges::find(sources_.palette_fonts, &font);
    if (font.style == nullptr || slot == sources_.palette_fonts.end())
      return std::unexpected(base::TextError(kLabelSelectorUnavailable));
    const auto selector =
        static_cast<std::uint8_t>(kFirstPaletteFontColour + (slot - sources_.palette_fonts.begin()));
    match_ui::GlyphRun run = ZK_TRY(match_ui::layout_font_label(*font.style, painter.context, text));
    const std::vector<formats::FontColour> colours = mv_colours(palette);
    const ui::Rect drawn = ZK_TRY(match_ui::paint_prepared_glyphs(*font.style, painter, selector,
                                                                  std::move(run), point, scale, colours));
    static_cast<void>(drawn);
    return {};
  }

 private:
  const MatchViewSources& sources_;
};

// The announcements of one world paint pass over the engine's announcement queue and banner, the
// caller's captions and fonts (or the caller's announcement values instead of the engine's, the
// captions and the preference), and the HUD's announcement surface in the frame's region with the
// frame's outer fade.
class MvAnnouncements final : public AnnouncementServices, private match_ui::AnnouncementFonts {
 public:
  MvAnnouncements(const engine::MatchEngine& engine, const MatchViewSources& sources, ui::Ui& ui,
                  std::int32_t fade, bool reduce_flashing)
      : engine_(engine),
        sources_(sources),
        values_(sources.announcements),
        ui_(ui),
        fade_(fade),
        reduce_flashing_(reduce_flashing),
        queue_(engine_announcement_queue(engine.announcements, engine.root_hud)) {}

  const AnnouncementQueueState& announcement_queue() const override {
    return values_ != nullptr ? values_->announcement_queue() : queue_;
  }
  const AnnouncementCaptions* captions() const override {
    return values_ != nullptr ? values_->captions() : sources_.captions;
  }
  std::expected<std::optional<PreActionBannerTeam>, base::TextError> pre_action_banner_team(
      std::uint32_t team) const override {
    if (values_ != nullptr) return values_->pre_action_banner_team(team);
    const engine::PreActionBanner banner = ZK_TRY(engine::pre_action_banner_team(engine_, team));
    return PreActionBannerTeam{banner.pause_ms, {banner.team_name.begin(), banner.team_name.end()}};
  }
  bool reduce_flashing() const override {
    return values_ != nullptr ? values_->reduce_flashing() : reduce_flashing_;
  }
  // The request's width is the cache width of its box; the banner's team numbers its widget.
  std::expected<void, base::TextError> paint_announcement_surface(
      const ui::Painter&, const ui::Rect& view, std::array<std::int32_t, 2> surface,
      const AnnouncementRequest& request) override {
    match_ui::AnnouncementSpec spec;
    spec.accessible_label = request.description;
    spec.text = request.text;
    spec.widget_key = std::string(request.widget_key);
    spec.fallback_accessible_text = std::string(request.label);
    spec.x = request.offset_x;
    spec.y = request.offset_y;
    spec.cache_width = request.surface_width;
    spec.id_number = request.team;
    spec.selector = static_cast<std::uint8_t>(std::clamp(request.selector, 0, 255));
    const ui::Rect drawn =
        ZK_TRY(match_ui::paint_announcement(ui_, view, surface[0], std::move(spec), *this, fade_));
    static_cast<void>(drawn);
    return {};
  }

 private:
  // The palette fonts of the match HUD's artwork, by selector.
  const formats::FontStyle* palette_font(std::uint8_t selector) const override {
    if (sources_.ui_resources == nullptr) return nullptr;
    return match_ui_resources::palette_font(*sources_.ui_resources, selector);
  }

  const engine::MatchEngine& engine_;
  const MatchViewSources& sources_;
  const AnnouncementServices* values_;
  ui::Ui& ui_;
  std::int32_t fade_;
  bool reduce_flashing_;
  AnnouncementQueueState queue_;
};

// The HUD's side of the world paint.
class MvHud final : public WorldPaintHud {
 public:
  explicit MvHud(const match_ui_resources::MatchUiResources* resources) noexcept : resources_(resources) {}

  // The record never changes while the match runs, so the frame's texels outlive the pass.
  std::expected<std::optional<ReplayBorderFrame>, base::TextError> replay_animation_phase(
      std::uint32_t piece, std::int32_t step) const override {
    return mv_replay_frame(resources_, piece, step);
  }
  // The first failure of the frame stays as its announcement diagnostic.
  void show_announcement_diagnostic(const ui::UiContext& context, std::string_view text) const override {
    match_ui::note_announcement_diagnostic(context, text);
  }

 private:
  const match_ui_resources::MatchUiResources* resources_;
};

// The kinds' painters of one world paint pass.
class MvKindPainters final : public WorldKindPainters {
 public:
  MvKindPainters(MatchPresentation& presentation, const WorldEntityEngine& entities,
                 const MatchViewSources& sources, const WorldTextEngine& texts,
                 OriginalTextRenderer& renderer, AnnouncementServices& announcements,
                 PreviewLabelPainter* labels) noexcept
      : presentation_(presentation),
        entities_(entities),
        sources_(sources),
        texts_{texts, renderer},
        announcements_(announcements),
        labels_(labels) {}

  std::expected<void, base::TextError> paint_announcement(const WorldPaintFrame& frame,
                                                          const HudCuePacket& cue) override {
    const AnnouncementPresentation state{presentation_.team_display_flags, presentation_.announcement_offset};
    return presentation::paint_announcement(frame, cue, state, announcements_);
  }
  std::expected<void, base::TextError> paint_pre_action_banner(const WorldPaintFrame& frame,
                                                               const PreActionBannerPacket& banner) override {
    return presentation::paint_pre_action_banner(frame, banner, announcements_);
  }
  // A record of the composed scene; clouds and environment objects come back as sprites.
  std::expected<std::optional<EffectSpriteRequest>, base::TextError> paint_selected_layer(
      const WorldPaintFrame& frame, const BackdropLayerPacket& packet) override {
    if (!presentation_.theme_artwork.artwork) return std::nullopt;
    SelectedLayerPaint painted = presentation::paint_selected_layer(
        *presentation_.theme_artwork.artwork, *frame.inputs.painter, packet.layer, packet.index);
    return std::move(painted.sprite);
  }
  std::expected<void, base::TextError> paint_world_entity(const WorldPaintFrame& frame,
                                                          const WorldPacketSource& source,
                                                          const WorldEntityPacket& entity,
                                                          const EntityView& view) override {
    return presentation::paint_world_entity(entity_frame(frame, view), source, entity);
  }
  std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_entity_label(
      const WorldPaintFrame& frame, const WorldPacketSource&, const WorldEntityPacket& entity,
      const EntityView& view) override {
    return place_tumbet_entity_label(entity_frame(frame, view), entity);
  }
  std::expected<void, base::TextError> paint_point_list(const WorldPaintFrame& frame,
                                                        const WorldPacketSource& source,
                                                        const PointListPacket& points,
                                                        const EntityView& view) override {
    return presentation::paint_point_list(frame, source, points, view);
  }
  std::expected<void, base::TextError> paint_effect_sprite(const WorldPaintFrame& frame,
                                                           const WorldPacketSource& source,
                                                           const EffectSpritePacket& sprite,
                                                           const EntityView& view) override {
    return presentation::paint_effect_sprite(frame, source, sprite, view);
  }
  // The girder preview needs the engine's girder bank and palette.
  std::expected<void, base::TextError> paint_girder_preview(const WorldPaintFrame& frame,
                                                            const GirderPreviewPacket& girder,
                                                            const EntityView& view) override {
    if (sources_.girders == nullptr) return {};
    return presentation::paint_girder_preview(frame, girder, view, *sources_.girders);
  }
  std::expected<void, base::TextError> paint_health_notice(const WorldPaintFrame& frame,
                                                           const HealthNoticePacket& notice,
                                                           const EntityView& view) override {
    return presentation::paint_health_notice(frame, notice, view, texts_);
  }
  std::expected<void, base::TextError> paint_tumbet_label(const WorldPaintFrame& frame,
                                                          const TumbetLabelPacket& label,
                                                          const EntityView& view) override {
    return presentation::paint_tumbet_label(frame, label, view, texts_);
  }
  std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_tumbet_label(
      const WorldPaintFrame& frame, const TumbetLabelPacket& label, const EntityView& view) override {
    return presentation::place_tumbet_label(frame, label, view, texts_);
  }
  std::expected<void, base::TextError> paint_moving_text(const WorldPaintFrame& frame,
                                                         const MovingTextPacket& text,
                                                         const EntityView& view) override {
    return presentation::paint_moving_text(frame, text, view, texts_);
  }
  std::expected<void, base::TextError> paint_font_text(const WorldPaintFrame& frame,
                                                       const WorldPacketSource& source,
                                                       const FontTextPacket& text,
                                                       const EntityView& view) override {
    return presentation::paint_font_text(frame, source, text, view, texts_);
  }
  std::expected<void, base::TextError> paint_anchored_font_text(const WorldPaintFrame& frame,
                                                                const WorldPacketSource& source,
                                                                const AnchoredFontTextPacket& text,
                                                                const EntityView& view) override {
    return presentation::paint_anchored_font_text(frame, source, text, view, texts_);
  }

 private:
  // What a world entity packet of the pass is painted with; the classic labels move by the shifts
  // the pass laid them out with.
  [[nodiscard]] WorldEntityFrame entity_frame(const WorldPaintFrame& frame, const EntityView& view) const {
    const CameraView* camera = presentation_.camera ? &*presentation_.camera : nullptr;
    return WorldEntityFrame{*frame.inputs.painter,
                            presentation_.atlas,
                            {presentation_.phase_memory, presentation_.spin_memory},
                            entities_,
                            presentation_.motion.interpolated_positions,
                            presentation_.motion.point_list_table,
                            view,
                            frame.inputs.interpolation_fraction,
                            camera,
                            frame.preview,
                            frame.inputs.fire,
                            sources_.resources,
                            labels_,
                            frame.label_shifts};
  }

  MatchPresentation& presentation_;
  const WorldEntityEngine& entities_;
  const MatchViewSources& sources_;
  WorldTextServices texts_;
  AnnouncementServices& announcements_;
  PreviewLabelPainter* labels_;
};

// The replay frame's pieces as border items of the queue: the layer is the depth key, the kind the
// piece and the parameter the animation step.
[[nodiscard]] std::vector<ReplayBorderItem> mv_border_items(std::span<const ReplayFrameItem> items) {
  std::vector<ReplayBorderItem> border;
  border.reserve(items.size());
  for (const ReplayFrameItem& item : items) {
    border.push_back(ReplayBorderItem{WorldPoint{item.x, item.y}, item.layer, item.kind, item.parameter});
  }
  return border;
}

void mv_note_drops(ui::Ui& ui, WorldQueueDropNotice& drops, const WorldQueueBudget& budget) {
  if (std::optional<std::string> notice = note_world_queue_drops(drops, budget)) {
    static_cast<void>(ui::ui_label(ui, *std::move(notice)));
  }
}

}  // namespace

// Nothing is on screen while the queue is idle or holds nothing. The engine keeps no slide word of its
// own: the announcement's opacity stands for it, so that it slides down into view while it fades in,
// stands whole while it is held and slides back up while it fades out.
AnnouncementQueueState engine_announcement_queue(const engine::AnnouncementQueue& queue,
                                                 const engine::RootHud& hud) noexcept {
  AnnouncementQueueState state;
  for (std::size_t k = 0; k < kAnnouncementRecords; ++k) {
    const engine::RootHudEntry& entry = hud.entries[k];
    AnnouncementRecord& record = state.slots[k];
    record.scope_tag = static_cast<std::int32_t>(entry.tag);
    record.scope_team = static_cast<std::int32_t>(entry.team_word);
    record.selector = static_cast<std::int32_t>(entry.caption_word);
    if (entry.fuse) {
      const std::array<std::uint32_t, 7>& words = entry.fuse->words;
      record.speaker_team = static_cast<std::int32_t>(entry.team);
      record.form = static_cast<std::int32_t>(words[kMvFuseForm]);
      record.third_clause_number = static_cast<std::int32_t>(words[kMvFuseSeconds]);
      record.fifth_clause_flag = static_cast<std::int32_t>(words[kMvFuseHerdFlag]);
      record.fifth_clause_number = static_cast<std::int32_t>(words[kMvFuseHerdCount]);
      // Code 0 (no weapon) wraps past every name and shows nothing.
      record.weapon_name_index = words[kMvFuseWeaponCode] - 1u;
      record.count = static_cast<std::int32_t>(words[kMvFuseStock]);
      record.side =
          static_cast<std::uint8_t>(std::min<std::uint32_t>(words[kMvFuseBounce], kAnnouncementNoSide));
    } else {
      record.form = kLiteralAnnouncementForm;
      std::copy(entry.text.begin(), entry.text.end(), record.literal_text.begin());
    }
  }
  state.current_index = queue.head % kAnnouncementRecords;
  const bool shown = queue.phase != 0 && engine::pending_announcements(queue) != 0;
  state.shown = shown ? 1 : 0;
  state.slide = shown ? std::clamp(queue.opacity, 0, kMvSlidIn) : 0;
  return state;
}

match_ui::WorldPointer world_pointer_record(const PointerAimInput& aim) noexcept {
  match_ui::WorldPointer pointer;
  pointer.kind = aim.aiming != 0 ? match_ui::WorldPointer::kAiming : match_ui::WorldPointer::kPointing;
  pointer.aim_step = aim.aim_steps;
  pointer.drives_aiming = aim.pointer_over_view ? 1 : 0;
  pointer.ui_claims_primary = aim.awaiting_map_target ? 1 : 0;
  pointer.hold_walk = aim.manual_selection_ready ? 1 : 0;
  pointer.keys_aim = aim.mode_120 ? 1 : 0;
  pointer.walk = static_cast<std::int8_t>(std::clamp<int>(aim.turn, -1, 1));
  return pointer;
}

MatchViewServices::MatchViewServices(const engine::MatchEngine& engine, const WorldEntityExtras& extras,
                                     CommonResourceFacts resources) noexcept
    : engine_(&engine), extras_(&extras) {
  sources_.resources = resources;
}

MatchViewServices::MatchViewServices(const engine::MatchEngine& engine, const WorldEntityExtras& extras,
                                     const MatchViewSources& sources) noexcept
    : engine_(&engine), extras_(&extras), sources_(sources) {}

// The record that the front end's root frame stores in the context every frame.
ComfortChoice MatchViewServices::comfort_choice(const ui::UiContext& context) {
  return stored_comfort_choice(context);
}

// The flashing choice that the root frame published for this frame on the UI thread.
bool MatchViewServices::reduce_flashing() {
  return frame_flashing_choice() != 0;
}

// The status panels over the engine's projectile list: every live record is a projectile in flight
// and the object that owns itself, a record released by another weapon is a child, a flame record
// burns, and the fire counters give the live hazards and the decorative sparks. The choice the panels
// hand back is also kept as the presentation's own record, which the compact frame reads.
std::optional<FirePresentationChoice> MatchViewServices::match_status_panels(ui::Ui& ui,
                                                                             const MatchFrameEngine&,
                                                                             const engine::MatchStatus&) {
  const engine::ProjectileTable& records = engine_->projectile;
  std::vector<match_normal::StatusProjectile> projectiles(records.size());
  std::vector<match_normal::StatusObject> objects(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const engine::ProjectileRecord& record = records[i];
    if (record.vacant()) continue;
    projectiles[i] = match_normal::StatusProjectile{true, i, record.fragment != 0};
    match_normal::StatusObject& object = objects[i];
    if (record.weapon < engine_->configuration.weapons.size())
      object.weapon_slot = engine_->configuration.weapons[record.weapon].id;
    object.burning = record.flame.present != 0;
    object.live = true;
  }
  const match_normal::MatchPresentationState state{
      projectiles, objects, static_cast<std::int32_t>(engine_->fire.live_flames), engine_->fire.live_sparks};
  const std::optional<match_normal::FirePresentation> choice = match_normal::match_status_panels(ui, state);
  if (!choice) return std::nullopt;
  const FirePresentationChoice kept{static_cast<std::uint8_t>(choice->reduce_fire_animation ? 1 : 0),
                                    static_cast<std::uint8_t>(choice->reduce_fire_effects ? 1 : 0)};
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put(ui::widget_id_from_key(kFirePresentationKey), kept);
  }
  return kept;
}

void MatchViewServices::clear_announcement_diagnostic(const ui::UiContext& context) {
  match_ui::clear_announcement_diagnostic(context);
}

// The match HUD over the match's region: the roster read from the engine, the team text colours
// and the outer fade of the frame, the team fonts and the HUD's artwork of the sources. Without the
// artwork every clock font, wind image and palette font counts as missing and draws its fallback.
void MatchViewServices::match_hud(ui::Ui& ui, const MatchFrameEngine&, const MatchHudFrame& hud) {
  static const match_ui_resources::MatchUiResources kNoArtwork{};
  const match_ui_resources::MatchUiResources& artwork =
      sources_.ui_resources != nullptr ? *sources_.ui_resources : kNoArtwork;
  const match_health_bar::RosterView roster =
      match_health_bar::engine_roster_view(*engine_, hud.team_colours);
  match_health_bar::HudColourTransform transform;
  transform.function = hud.colour_transform;
  transform.fade = hud.fade.outer_fade;
  transform.key = static_cast<std::uint32_t>(hud.fade.outer_fade);
  match_health_bar::HudTeamFonts fonts;
  for (std::size_t k = 0; k < fonts.fonts.size() && k < sources_.palette_fonts.size(); ++k) {
    if (sources_.palette_fonts[k] != nullptr) fonts.fonts[k] = sources_.palette_fonts[k]->style;
  }
  const match_health_bar::HudWindState wind =
      match_health_bar::engine_wind_state(*engine_, ui::frame_number(ui.context()));
  match_health_bar::paint_match_hud(ui, ui.max_rect(), roster, transform, fonts, wind, artwork,
                                    reduce_flashing());
}

// The replay frame itself is painted with the world; the overlay gives it its accessibility node,
// which names the replay artwork of the HUD's record that could not be prepared. Without the record
// the node names nothing missing.
void MatchViewServices::replay_overlay(ui::Ui& ui, std::int32_t progress, const ui::Rect& viewport) {
  static const match_ui_resources::MatchUiResources kNoArtwork{};
  const match_ui_resources::MatchUiResources& artwork =
      sources_.ui_resources != nullptr ? *sources_.ui_resources : kNoArtwork;
  match_ui::describe_replay_frame(progress != 0 ? 1U : 0U, ui, viewport, artwork);
}

// The target choice needs the resolver that says where an accepted target lands.
ChosenTarget MatchViewServices::target_choice(ui::Ui& ui, MatchPresentation& presentation,
                                              const MatchFrameEngine&, bool immersive) {
  if (sources_.target_resolver == nullptr) return ChosenTarget{};
  const TargetingEngineFacts facts = targeting_engine_facts(*engine_, sources_.targeting);
  const TargetChoiceInput input{facts, *sources_.target_resolver, presentation.local_targeting_allowed,
                                immersive};
  return present_target_choice(ui, presentation.targeting, input);
}

// The camera steps, the page controls of the normal view, the viewport and the camera moves.
std::expected<MatchViewport, base::TextError> MatchViewServices::view_controls_and_camera(
    ui::Ui& ui, MatchPresentation& presentation, const MatchFrameEngine&, const MatchViewControls& controls) {
  return match_view_controls(ui, presentation, view_controls_engine(*engine_), controls);
}

// The theme artwork's scene for the shaken view, when the artwork and its scene resources are there;
// the frame's environment detail, once chosen, is the level the scene shows. The scene's world
// rectangle becomes the world paint's backdrop.
std::expected<FrameScene, base::TextError> MatchViewServices::environment_scene(
    ui::Ui&, MatchPresentation& presentation, const MatchFrameEngine& engine,
    const FrameViewTransforms& transforms, std::optional<std::uint32_t> detail) {
  frame_presentation_ = &presentation;
  artwork_scene_ = false;
  ThemeArtworkSlot& slot = presentation.theme_artwork;
  if (!slot.available() || sources_.scene == nullptr) return FrameScene{};
  ThemeArtwork& artwork = *slot.artwork;
  if (detail) artwork.visual_detail_level = *detail;

  const engine::Environment& environment = engine_->environment;
  std::array<MovingTextSlot, kMovingTextSlots> objects{};
  mv_moving_texts(*engine_, objects);
  SceneMatchInputs match;
  match.scene = sources_.scene;
  match.left_fixed = environment.controller.left_fixed;
  match.sky_top = environment.controller.top_fixed;
  match.water_level = engine::current_water_level(environment);
  match.objects = objects;
  match.terrain = TerrainProjection{presentation.terrain_image.height, 1, 0};

  SceneViewInputs view;
  view.rect = transforms.viewport;
  view.scale = static_cast<float>(camera_scale(transforms.shaken_camera));
  view.centre = transforms.shaken_centre;
  const std::uint32_t counter = ZK_TRY(outer_presentation_counter(
      presentation.local_clock, presentation.network_clock, engine.network_display));
  view.phase = static_cast<std::uint16_t>(counter * kMvWaterPhaseStep);

  const bool composed = ZK_TRY(compose_ordinary_scene(artwork, match, view));
  if (!composed) return FrameScene{};
  environment_ = scene_environment_state(artwork.scene);
  artwork_scene_ = true;
  return FrameScene{true};
}

std::expected<void, base::TextError> MatchViewServices::prepare_plain_layers(MatchPresentation& presentation,
                                                                             FadePair fade) {
  if (!presentation.theme_artwork.artwork) return {};
  return prepare_plain_environment_layers(*presentation.theme_artwork.artwork, fade);
}

// The map click reads the frame's pointer facts for all three pointer steps. The world is mapped
// through the camera: the frame hands over no zoomed view plane.
ChosenTarget MatchViewServices::apply_map_target_click(TargetingState& targeting,
                                                       const MatchViewport& viewport,
                                                       const CameraView& camera, const MatchFrameEngine&) {
  pointer_facts_ = pointer_targeting_facts(*engine_, sources_.targeting, sources_.aim_domain);
  if (sources_.target_resolver == nullptr) return ChosenTarget{};
  return presentation::apply_map_target_click(targeting, viewport, camera, *pointer_facts_,
                                              *sources_.target_resolver, std::nullopt);
}

PointerAimInput MatchViewServices::pointer_aim_input(TargetingState& targeting, const MatchViewport& viewport,
                                                     const CameraView& camera, const MatchFrameEngine&,
                                                     bool aiming_possible, std::int32_t current_aim) {
  if (!pointer_facts_)
    pointer_facts_ = pointer_targeting_facts(*engine_, sources_.targeting, sources_.aim_domain);
  pointer_aim_ = presentation::pointer_aim_input(targeting, viewport, camera, *pointer_facts_, std::nullopt,
                                                 aiming_possible, current_aim);
  return pointer_aim_;
}

// The pointer aim step's report becomes the world pointer record that the desktop's input dispatch
// reads before the next frame: the pointer over the world drives the aim and owns its buttons, an
// awaited map target claims the primary button for the interface, a tumbet that may still be chosen
// by hand walks only while clicked, and on the rope the aim keys climb.
void MatchViewServices::match_world_pointer_widgets(ui::Ui& ui, const MatchViewport&,
                                                    const PointerAimInput& aim) {
  match_ui::store_world_pointer(world_pointer_record(aim), ui.context());
}

std::optional<sim::FixedPair> MatchViewServices::hover_target_point(TargetingState& targeting,
                                                                    const MatchViewport& viewport,
                                                                    const CameraView& camera,
                                                                    const MatchFrameEngine&) {
  if (!pointer_facts_)
    pointer_facts_ = pointer_targeting_facts(*engine_, sources_.targeting, sources_.aim_domain);
  return presentation::hover_target_point(targeting, viewport, camera, *pointer_facts_, std::nullopt);
}

void MatchViewServices::track_team_weapon(TeamDrawState& team_draw, const MatchFrameEngine&) {
  presentation::track_team_weapon(team_draw, targeting_engine_facts(*engine_, sources_.targeting));
}

std::optional<MarkerSprite> MatchViewServices::team_marker_sprite(const TeamDrawState& team_draw) {
  return presentation::team_marker_sprite(team_draw);
}

// A marker sprite is drawn beside the pointer like the pointer sprite.
std::expected<void, base::TextError> MatchViewServices::paint_marker_sprite(const ui::Painter& painter,
                                                                            MatchSpriteAtlas& atlas,
                                                                            const MarkerSprite& sprite,
                                                                            ui::Vec2 pointer) {
  const bool drawn =
      ZK_TRY(draw_pointer_sprite(painter, atlas, pointer, static_cast<std::int32_t>(sprite.sprite)));
  static_cast<void>(drawn);
  return {};
}

// While the pointer offers a hover target the viewport keeps the vertical arrows, which aim the
// active tumbet's weapon, instead of letting them move the keyboard focus; the team marker at the
// pointer asks for the same keys as the classic weapon panel does after painting it. The lock holds
// for the next frame's focus navigation only, so it lapses as soon as the hover target does.
void MatchViewServices::set_focus_lock_filter(const MatchViewport& viewport) {
  ui::set_focus_lock_filter(viewport.response.context, viewport.response.id, kMvHoverTargetFocusLock);
}

// With the theme artwork, the theme queue of the composed scene; without it nothing, since the
// environment pass builds the plain queue itself.
std::expected<BuiltWorldQueue, base::TextError> MatchViewServices::build_frame_world_queue(
    const MatchFrameEngine&, std::uint32_t frame_counter, const engine::MatchStatus& status,
    const FrameScene&, std::optional<std::uint8_t> label_detail,
    std::span<const ReplayFrameItem> replay_items) {
  if (!artwork_scene_ || frame_presentation_ == nullptr) return BuiltWorldQueue{};
  const MatchPresentation& presentation = *frame_presentation_;
  const TargetingEngineFacts targeting = targeting_engine_facts(*engine_, sources_.targeting);
  MvQueueFrame queue(*engine_, sources_.ui_resources, &presentation.team_draw, &targeting);
  ZK_TRY(queue.collect_events());
  const ComposedScene& scene = presentation.theme_artwork.artwork->scene;
  const std::vector<ThemeSceneChild> children = theme_scene_children(scene);
  const std::vector<RetainedSceneChild> retained = retained_scene_children(scene);
  const std::vector<ReplayBorderItem> border = mv_border_items(replay_items);
  WorldQueueInputs inputs = queue.inputs(status, border, frame_counter, label_detail.value_or(0));
  inputs.scene_children = children;
  inputs.retained_children = retained;
  return build_world_queue(inputs);
}

std::expected<void, base::TextError> MatchViewServices::present_world_environment(
    WorldEnvironmentFrame& frame) {
  MatchPresentation& presentation = frame.presentation;
  ZK_CHECK(presentation.camera.has_value(), "the match camera exists before the world is drawn");
  const FrameViewTransforms& transforms = frame.transforms;
  const ui::Rect& viewport = transforms.viewport;

  // The world is drawn through the shaken camera, inside the viewport.
  const CameraTransform view = camera_view_transform(transforms.shaken_camera);
  const auto zoom = static_cast<float>(camera_scale(transforms.shaken_camera));
  const std::array<float, 2> origin{viewport.min.x + static_cast<float>(view.origin_x),
                                    viewport.min.y + static_cast<float>(view.origin_y)};
  const ui::Painter& region = frame.ui.painter();
  const ui::Painter painter{region.clip.intersect(viewport), region.context, region.layer};

  WorldFrameInputs inputs;
  if (presentation.terrain_texture) inputs.terrain_texture = presentation.terrain_texture->id();
  inputs.engine = engine_;
  inputs.painter = &painter;
  inputs.view_rect = viewport;
  inputs.terrain_origin = origin;
  inputs.terrain_zoom = zoom;
  inputs.entity_view.screen_origin = origin;
  inputs.entity_view.zoom = zoom;
  inputs.interpolation_fraction = frame.motion_factor;
  inputs.fade = frame.fade;
  inputs.blink_clock = static_cast<std::int32_t>(frame.frame_counter);
  inputs.fire = frame.fire;
  inputs.world_origin = origin;
  inputs.water_origin = origin;
  inputs.world_zoom = zoom;

  const MatchEngineEntities entities(*engine_, *extras_);
  const MvTextEngine texts(*engine_, sources_);
  MvPaletteTextRenderer palette_renderer(sources_);
  OriginalTextRenderer& renderer =
      sources_.text_renderer != nullptr ? *sources_.text_renderer : palette_renderer;
  MvAnnouncements announcements(*engine_, sources_, frame.ui,
                                clamped_fade_pair(frame.fade.outer_fade, 0).outer_fade, reduce_flashing());
  // The classic labels read the engine's actor slots and are drawn in the frame's Ui, where their
  // accessibility nodes belong.
  const EngineLabelActors label_actors(*engine_);
  std::optional<ClassicLabelPainter> labels;
  if (sources_.labels != nullptr) labels.emplace(frame.ui, entities, label_actors, *sources_.labels);
  MvKindPainters painters(presentation, entities, sources_, texts, renderer, announcements,
                          labels ? &*labels : nullptr);
  const MvHud hud(sources_.ui_resources);
  WorldPaintPresentation paint;
  paint.camera = &*presentation.camera;
  paint.environment = &environment_;
  paint.terrain_size = {presentation.terrain_image.width, presentation.terrain_image.height};
  paint.sprites = &presentation.atlas;
  paint.motion_records = presentation.motion.interpolated_positions;
  paint.point_lists = presentation.motion.point_list_table;
  paint.painters = &painters;
  paint.hud = &hud;

  if (artwork_scene_ && frame.queue) {
    WorldQueueBudget budget = frame.queue->budget;
    mv_note_drops(frame.ui, drops_, budget);
    return presentation::present_world_environment(budget, paint, frame.ui, std::move(frame.queue->packets),
                                                   inputs, PlainEnvironmentInputs{});
  }

  const TargetingEngineFacts targeting = targeting_engine_facts(*engine_, sources_.targeting);
  MvQueueFrame queue(*engine_, sources_.ui_resources, &presentation.team_draw, &targeting);
  ZK_TRY(queue.collect_events());
  const std::vector<ReplayBorderItem> border = mv_border_items(frame.replay_items);
  const engine::MatchStatus status = engine::observe_match_status(*engine_);
  const PlainEnvironmentInputs plain{queue.inputs(status, border, frame.frame_counter, 0),
                                     engine::current_water_level(engine_->environment)};
  WorldQueueBudget budget;
  auto painted =
      presentation::present_world_environment(budget, paint, frame.ui, std::nullopt, inputs, plain);
  mv_note_drops(frame.ui, drops_, budget);
  return painted;
}

// The cursor is drawn through the shaken camera, inside the viewport, like the world.
std::expected<void, base::TextError> MatchViewServices::paint_target_cursor(
    ui::Ui& ui, const MatchFrameEngine&, const FrameViewTransforms& transforms) {
  const TargetingEngineFacts targeting = targeting_engine_facts(*engine_, sources_.targeting);
  const CameraTransform view = camera_view_transform(transforms.shaken_camera);
  const auto zoom = static_cast<float>(camera_scale(transforms.shaken_camera));
  const ui::Painter& region = ui.painter();
  const ui::Painter painter{region.clip.intersect(transforms.viewport), region.context, region.layer};
  return presentation::paint_target_cursor(
      painter, targeting, transforms.viewport.min.x + static_cast<float>(view.origin_x),
      transforms.viewport.min.y + static_cast<float>(view.origin_y), zoom, std::nullopt);
}

}  // namespace zk::presentation
