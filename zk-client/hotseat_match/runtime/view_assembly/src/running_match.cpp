// The assembly of a running match view. The presentation is built before the runtime exists, from
// the engine that the runtime then takes over in its box (its address stays the same); the drawing
// side and the view services are made over that engine once the runtime holds it, and the runtime
// is handed the drawing side as its presentation service last.
#include "zk/view_assembly/running_match.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/team_bars.h"
#include "zk/factory/target_cursor_world.h"
#include "zk/formats/palette_registry.h"
#include "zk/frame_services/preview_frame_services.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/match_ui/palette_text.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/presentation/announcements.h"
#include "zk/presentation/classic_label_painter.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/world_texts.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/scene_resources.h"
#include "zk/root_captions/root_captions.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/gameplay_routing.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/runtime/paint_requests.h"
#include "zk/runtime/weapon_icon.h"
#include "zk/team_fonts/team_fonts.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::view_assembly {
namespace {

// The theme artwork is shown (its switch byte) whenever the match was configured with a scene
// detail, at that detail; the configuration always carries one.
constexpr std::uint8_t kRmArtworkShown = 1;
constexpr std::uint64_t kRmChannelMask = 0xFF;
constexpr float kRmFixedOne = 65536.0F;
static_assert(match_ui::kTeamFontCount == team_fonts::kTeamFontCount);

// The terrain source palette slots: the colour the terrain preparation registered for each slot of
// the indexed plane, when it kept its palette registry.
[[nodiscard]] std::optional<std::array<std::optional<presentation::TerrainColour>, 256>> rm_retained_colours(
    const resources::MatchResources& resources) {
  const auto* part =
      dynamic_cast<const capabilities::PreparedTerrainPalette*>(resources.prepared_terrain_palette.get());
  if (part == nullptr) return std::nullopt;
  std::array<std::optional<presentation::TerrainColour>, 256> colours{};
  for (std::size_t slot = 1; slot < colours.size(); ++slot) {
    const formats::PaletteRegistry::Slot& entry = part->registry.slot(static_cast<std::uint8_t>(slot));
    if (entry.used == 0) continue;
    colours[slot] =
        presentation::TerrainColour{static_cast<std::uint8_t>(entry.key & kRmChannelMask),
                                    static_cast<std::uint8_t>((entry.key >> 16) & kRmChannelMask),
                                    static_cast<std::uint8_t>((entry.key >> 32) & kRmChannelMask)};
  }
  return colours;
}

// The source that holds the engine's indexed plane: the cluster layer the terrain keeps as its staged
// copy (its plane in the terrain palette's slots) when it has one of the landscape's size, else the
// terrain itself.
[[nodiscard]] const terrain_source::TerrainSource& rm_indexed_source(
    const terrain_source::TerrainSource& terrain) {
  const terrain_source::TerrainSource* staged = terrain.staged.get();
  const std::uint64_t pixels = std::uint64_t{terrain.layout().width} * terrain.layout().height;
  if (staged != nullptr && staged->second_plane.size() == pixels) return *staged;
  return terrain;
}

// What the scene resources say about the palette prefix.
[[nodiscard]] presentation::ScenePaletteState rm_scene_palette(const resources::MatchResources& resources) {
  if (!resources.scene) return presentation::SceneUnavailable{};
  const resources::SceneOutcome& scene = *resources.scene;
  if (!scene) return presentation::SceneUnavailable{scene.error().message()};
  if (!scene->theme_palette) return presentation::PrefixFailed{scene->theme_palette.error().message()};
  return dynamic_cast<const presentation::PresentationPalette*>(scene->theme_palette->get());
}

[[nodiscard]] runtime::MatchRuntimeState rm_runtime_state(detail::RunningMatchParts& parts,
                                                          std::unique_ptr<engine::MatchEngine> engine,
                                                          const runtime::MatchServices& services) {
  ZK_CHECK(engine != nullptr, "a running match is assembled over its engine");
  runtime::MatchRuntimeState state;
  state.engine = std::move(engine);
  state.services = services;
  state.services.tick = &parts.match.tick_services();
  // The drawing side is made over the runtime's engine, so it is handed over once it exists.
  state.services.presentation = nullptr;
  return state;
}

}  // namespace

presentation::NormalTerrainInputs terrain_colour_inputs(const engine::MatchEngine& engine,
                                                        const resources::MatchResources& resources) {
  const terrain_source::TerrainSource& indexed = rm_indexed_source(engine.terrain);
  presentation::NormalTerrainInputs inputs;
  if (!indexed.second_plane.empty()) {
    inputs.plane = presentation::IndexedTerrainPlane{engine.terrain.layout().width, indexed.second_plane};
  }
  inputs.terrain_palette = indexed.palette;
  inputs.retained_colours = rm_retained_colours(resources);
  inputs.scene = rm_scene_palette(resources);
  return inputs;
}

presentation::MatchPresentationSources presentation_sources(const preparation::PreparedLocalMatch& prepared,
                                                            const engine::MatchEngine& engine,
                                                            const presentation::AtlasFrameServices& frames) {
  const resources::MatchResources& resources = prepared.resources();
  presentation::MatchPresentationSources sources;
  sources.drowning_provider_prepared = resources.drowning_animation.has_value();
  sources.atlas = presentation::atlas_sources_from(resources);
  sources.frame_services = &frames;

  // The landscape's colours: the engine's indexed plane (one palette slot per pixel) with its
  // 768-byte palette when the landscape has one.
  const terrain_source::TerrainSource& terrain = engine.terrain;
  sources.terrain.terrain = terrain_colour_inputs(engine, resources);
  sources.terrain.width = static_cast<std::uint16_t>(terrain.layout().width);
  sources.terrain.height = static_cast<std::uint16_t>(terrain.layout().height);

  sources.scene = resources.scene.get();
  const engine::Environment& environment = engine.environment;
  sources.theme.left_fixed = environment.controller.left_fixed;
  sources.theme.water_level = engine::current_water_level(environment);
  if (const std::optional<std::uint8_t>& detail = engine.configuration.scene_detail) {
    sources.theme.visual_detail = {kRmArtworkShown, *detail};
  }
  return sources;
}

// The captions as the announcements compose them: the weapon names and the first five status formats
// are the weapon names and the templates A to E; the status texts are, in their reading order, the two
// side words, the words of clauses C, D and E, and the banner's unit suffix.
presentation::AnnouncementCaptions announcement_captions(const root_captions::OriginalCaptions& captions) {
  presentation::AnnouncementCaptions composed;
  composed.weapon_names.assign(captions.status_weapon_names.begin(), captions.status_weapon_names.end());
  std::copy_n(captions.status_formats.begin(), composed.templates.size(), composed.templates.begin());
  const auto& texts = captions.status_texts;
  composed.side_words = {texts[0], texts[1]};
  composed.clause_c_word = texts[2];
  composed.clause_d_word = texts[3];
  composed.clause_e_word = texts[4];
  composed.unit_suffix = texts[5];
  return composed;
}

namespace detail {
// The team fonts that loaded, each with its palette as red, green and blue bytes, the HUD's artwork
// with its palette fonts, and the captions; and what the classic labels read: the match's teams and
// computer flags, and each team font with its ink colours, or the sentence its load failed with.
struct MatchTextSources {
  MatchTextSources(const preparation::PreparedLocalMatch& prepared, const engine::MatchEngine& engine)
      : hud(prepared.match_ui_resources()), label_teams(presentation::engine_label_teams(engine)) {
    labels.teams = label_teams;
    labels.computer = presentation::engine_computer_teams(engine);
    if (const team_fonts::TeamFonts* loaded = prepared.team_fonts()) {
      static_assert(match_ui::kLabelTeamFonts == team_fonts::kTeamFontCount);
      for (std::size_t k = 0; k < fonts.size(); ++k) {
        const auto& entry = loaded->entries[k];
        if (!entry) labels.font_failures[k] = std::string(entry.error().message());
        if (!entry || entry->style == nullptr) continue;
        labels.fonts[k] = match_ui::LabelTeamFont{entry->colour_use, entry->style.get(),
                                                  std::string(team_fonts::kTeamFontFiles[k])};
        const formats::FontStyle& style = *entry->style;
        for (const formats::FontColour& c : style.source_palette)
          palettes[k].insert(palettes[k].end(), {c.red, c.green, c.blue});
        fonts[k] = presentation::PaletteFont{&style, palettes[k], style.font_height};
      }
    }
    if (const root_captions::OriginalCaptions* read = prepared.captions())
      captions = announcement_captions(*read);
  }
  MatchTextSources(const MatchTextSources&) = delete;
  MatchTextSources& operator=(const MatchTextSources&) = delete;

  std::array<std::vector<std::uint8_t>, team_fonts::kTeamFontCount> palettes;
  std::array<std::optional<presentation::PaletteFont>, team_fonts::kTeamFontCount> fonts;
  std::optional<presentation::AnnouncementCaptions> captions;
  std::shared_ptr<const match_ui_resources::MatchUiResources> hud;
  std::vector<match_ui::LabelTeamRecord> label_teams;
  match_ui::ClassicLabelResources labels;
};

RunningMatchParts::RunningMatchParts(preparation::PreparedLocalMatch prepared,
                                     std::unique_ptr<presentation::AtlasFrameServices> frame_services,
                                     presentation::MatchPresentation presentation)
    : match(std::move(prepared)), frames(std::move(frame_services)), record(std::move(presentation)) {}
RunningMatchParts::RunningMatchParts(RunningMatchParts&&) noexcept = default;
RunningMatchParts::~RunningMatchParts() = default;
}  // namespace detail

namespace {
// The view's sources: the scene, the girder preview, the team fonts and the HUD's palette fonts of
// the prepared match, the controls' chosen targets and girder variants with the girder images, which
// the target cursor and the girder's footprint are drawn from, the resolver of the targets the view
// chooses, and the controls' aim domains, so that the pointer asks for the aims the keys can reach.
[[nodiscard]] presentation::MatchViewSources rm_view_sources(
    const preparation::PreparedLocalMatch& prepared, const BankGirderPreview& girders,
    const detail::MatchTextSources& texts, const engine::CursorGirderImages& girder_images,
    std::span<const std::int32_t, preparation::kPreparedActorSlots> girder_variants,
    const presentation::TargetResolver& resolver) {
  presentation::MatchViewSources sources;
  sources.target_resolver = &resolver;
  sources.scene = prepared.resources().scene.get();
  sources.girders = &girders;
  static_assert(presentation::kPaletteFontSlots == team_fonts::kTeamFontCount);
  for (std::size_t k = 0; k < texts.fonts.size(); ++k)
    sources.palette_fonts[k] = texts.fonts[k] ? &*texts.fonts[k] : nullptr;
  sources.ui_resources = texts.hud.get();
  sources.captions = texts.captions ? &*texts.captions : nullptr;
  sources.targeting.aims = prepared.chosen_targets();
  sources.targeting.girder_variants = girder_variants;
  sources.targeting.girders = &girder_images;
  sources.aim_domain = &controls::aim_domain;
  sources.labels = &texts.labels;
  return sources;
}
}  // namespace

RunningLocalMatch::RunningLocalMatch(detail::RunningMatchParts parts,
                                     std::unique_ptr<engine::MatchEngine> engine,
                                     const runtime::MatchServices& services, runtime::DisplayRefresh refresh)
    : detail::RunningMatchParts(std::move(parts)),
      runtime::LocalMatchRuntime(rm_runtime_state(*this, std::move(engine), services), refresh),
      drawing_(record, *state().engine),
      girder_preview_(match.resources()),
      texts_(std::make_unique<const detail::MatchTextSources>(match, *state().engine)),
      cursor_girders_(match.cursor_girder_images()),
      girder_variants_(match.girder_variants()),
      cursor_world_(match.target_cursor_world(*state().engine, cursor_girders_)),
      target_resolver_(*state().engine, cursor_world_->world()),
      view_services_(*state().engine, extras_,
                     rm_view_sources(match, girder_preview_, *texts_, cursor_girders_, girder_variants_,
                                     target_resolver_)),
      drawn_terrain_{state().engine->terrain_revision} {
  state().services.presentation = &drawing_;
}

RunningLocalMatch::~RunningLocalMatch() {
  // The runtime part outlives the drawing side; nothing may reach it from there.
  state().services.presentation = nullptr;
}

void RunningLocalMatch::present_frame(ui::Ui& ui) {
  draw_frame(ui);
  if (frame_kind_ == MatchFrameKind::kNormal && last_frame_->has_value()) submit_view_choices();
}

std::expected<ViewRequests, base::TextError> RunningLocalMatch::present_frame_requests(ui::Ui& ui) {
  draw_frame(ui);
  if (!last_frame_->has_value()) return std::unexpected(last_frame_->error());
  if (frame_kind_ == MatchFrameKind::kCompact) return ViewRequests{};
  return take_view_requests();
}

void RunningLocalMatch::show_target_refusal(std::string text) {
  record.targeting.target_refusal = std::move(text);
}

void RunningLocalMatch::draw_frame(ui::Ui& ui) {
  runtime::LocalMatchRuntime::present_frame(ui);
  // The local runtime keeps the view's outer presentation clock: its counter and fade level.
  record.local_clock.counter = state().presentation.outer.counter;
  record.local_clock.outer_fade = state().presentation.outer.level;
  if (state().services.clock != nullptr) {
    drawing_.present_frame_latency(
        runtime::elapsed_since(*state().services.clock, state().pacing.start_instant));
  }
  // The controls changed the girder variants where they keep them, beside the armed weapons.
  girder_variants_ = match.girder_variants();
  const engine::MatchEngine& engine = *state().engine;
  presentation::MatchFrameEngine facts = presentation::match_frame_engine(engine);
  facts.terrain = terrain_colour_inputs(engine, match.resources());
  facts.helpers = presentation::presentation_engine_facts(engine, helper_facts_, {});
  const presentation::LocalAimPreviews previews = presentation::local_aim_previews(engine);
  for (std::size_t slot = 0; slot < preview_aim_flags_.size(); ++slot)
    preview_aim_flags_[slot] = previews[slot] && previews[slot]->aim_shown ? 1 : 0;
  facts.preview_aim_flags = preview_aim_flags_;
  presentation::follow_terrain_change(record, facts.terrain, engine.terrain_revision, drawn_terrain_);
  // Only the normal frame lets the player choose targets in the view.
  const bool compact = frame_kind_ == MatchFrameKind::kCompact;
  record.local_targeting_allowed = !compact;
  last_frame_ = presentation::present_match_frame(record, ui, facts, engine::observe_match_status(engine),
                                                  compact, view_services_);
}

// The status panels are drawn by whichever comes first in a UI frame, this operation or the
// normal frame; the second one only reads the choice back.
void RunningLocalMatch::draw_status_panels(ui::Ui& ui) {
  const engine::MatchEngine& engine = *state().engine;
  static_cast<void>(view_services_.match_status_panels(ui, presentation::match_frame_engine(engine),
                                                       engine::observe_match_status(engine)));
}

void RunningLocalMatch::draw_palette_text(const runtime::PaletteTextRequest& request) {
  if (request.painter == nullptr || request.report == nullptr) return;
  match_ui::PaletteTextFonts fonts;
  fonts.hud = texts_->hud.get();
  for (std::size_t k = 0; k < fonts.team.size(); ++k)
    fonts.team[k] = texts_->fonts[k] ? texts_->fonts[k]->style : nullptr;
  const float scale = static_cast<float>(request.scale) / kRmFixedOne;
  const auto drawn = match_ui::prepare_palette_font(fonts, *request.painter, request.kind, request.text,
                                                    {request.x, request.y}, scale);
  runtime::PaintReport& report = *request.report;
  if (!drawn) {
    report.painted = false;
    report.message = drawn.error().message();
    return;
  }
  report.painted = true;
  report.width = drawn->max.x - drawn->min.x;
  report.message.clear();
}

std::shared_ptr<const runtime::WeaponIcon> RunningLocalMatch::weapon_icon(std::size_t slot) const {
  return weapon_icon_variant(slot, true);
}

std::shared_ptr<const runtime::WeaponIcon> RunningLocalMatch::weapon_icon_variant(std::size_t slot,
                                                                                  bool highlighted) const {
  static_cast<void>(runtime::LocalMatchRuntime::weapon_icon_variant(slot, highlighted));
  const std::shared_ptr<const match_ui_resources::MatchUiResources>& hud = texts_->hud;
  if (hud == nullptr) return nullptr;
  const auto& icons = highlighted ? hud->highlighted_icons : hud->plain_icons;
  if (slot >= icons.size() || !icons[slot]) return nullptr;
  const match_ui_resources::ResourceImage& image = *icons[slot];
  auto icon = std::make_shared<runtime::WeaponIcon>();
  icon->width = image.image.width;
  icon->height = image.image.height;
  icon->rgba = image.image.pixels;
  icon->source_digest = image.source_digest;
  icon->owner = hud;
  return icon;
}

std::optional<std::string> RunningLocalMatch::weapon_name(std::size_t slot) const {
  static_cast<void>(runtime::LocalMatchRuntime::weapon_name(slot));
  const std::shared_ptr<const match_ui_resources::MatchUiResources>& hud = texts_->hud;
  if (hud == nullptr || slot >= hud->highlighted_icon_failures.size()) return std::nullopt;
  return hud->highlighted_icon_failures[slot];
}

void RunningLocalMatch::present_frames_as(MatchFrameKind kind) noexcept {
  frame_kind_ = kind;
  // Only the normal frame works out whether targeting is available; the compact frame leaves the
  // targeting state as it was.
  if (kind == MatchFrameKind::kCompact) record.targeting.targeting_available = false;
}

ViewRequests RunningLocalMatch::take_view_requests() {
  presentation::TargetingState& targeting = record.targeting;
  if (targeting.pending_refusal) {
    targeting.target_refusal = *std::move(targeting.pending_refusal);
    targeting.pending_refusal.reset();
  }
  ViewRequests requests;
  if (last_frame_ && last_frame_->has_value() && (*last_frame_)->present()) requests.target = **last_frame_;
  requests.strike_direction = targeting.pending_strike_direction;
  requests.girder_variant = targeting.pending_girder_variant;
  targeting.pending_strike_direction.reset();
  targeting.pending_girder_variant.reset();
  targeting.pointer_weapon_known = 0;
  return requests;
}

void RunningLocalMatch::submit_view_choices() {
  presentation::TargetingState& targeting = record.targeting;
  const ViewRequests requests = take_view_requests();
  std::vector<runtime::GameplayAction> actions;
  if (requests.target) {
    const presentation::ChosenTarget& chosen = *requests.target;
    // The target is the active tumbet's at the tick it is made for.
    const sim::TurnRecord& turn = state().engine->turn;
    const std::optional<runtime::LocalControlView> control = local_control_view();
    if (turn.owner_present != 1 || !control) {
      targeting.target_refusal = std::string(runtime::kNoTargetOwnerText);
    } else {
      runtime::GameplayAction choose{runtime::GameplayKind::kChooseTarget};
      choose.target = runtime::TargetChoice{control->tick,     control->epoch, turn.owner_team,
                                            turn.owner_member, chosen.x,       chosen.y};
      if (auto admitted = submit_gameplay_action(choose); !admitted) {
        targeting.target_refusal = std::move(admitted).error().message();
      } else if (runtime::target_choice_open(*state().engine)) {
        // While the choice stays open (the tumbet aiming or on a mobility tool), a weapon that acts
        // on the point itself (a strike from the air, the Girder, the Teleport) goes off with the
        // choice, as a charge pressed and released at once; a homing weapon only takes its target
        // and is fired by the player.
        actions.push_back(runtime::GameplayAction{runtime::GameplayKind::kStartCharge});
        actions.push_back(runtime::GameplayAction{runtime::GameplayKind::kReleaseCharge});
      }
    }
  }
  if (requests.strike_direction) {
    runtime::GameplayAction direction{runtime::GameplayKind::kStrikeDirection};
    direction.value = *requests.strike_direction;
    actions.push_back(direction);
  }
  if (requests.girder_variant) {
    runtime::GameplayAction variant{runtime::GameplayKind::kGirderVariant};
    variant.value = *requests.girder_variant;
    actions.push_back(variant);
  }
  for (const runtime::GameplayAction& action : actions) {
    if (auto admitted = submit_gameplay_action(action); !admitted)
      targeting.target_refusal = std::move(admitted).error().message();
  }
}

std::expected<std::unique_ptr<RunningLocalMatch>, base::TextError> assemble_match_runtime(
    preparation::PreparedLocalMatch prepared, const runtime::MatchServices& services,
    runtime::DisplayRefresh refresh, const std::vector<presentation::AtlasSprite>* retained_atlas) {
  auto engine = std::make_unique<engine::MatchEngine>(std::move(prepared.engine()));
  std::unique_ptr<presentation::AtlasFrameServices> frames =
      std::make_unique<frame_services::PreviewFrameServices>();
  presentation::MatchPresentationSources sources = presentation_sources(prepared, *engine, *frames);
  sources.retained_atlas = retained_atlas;
  auto built = presentation::build_match_presentation(sources);
  if (!built) return std::unexpected(std::move(built).error());
  // Until the player chooses a Visual detail, the view shows the match's own detail level.
  if (const std::optional<std::uint8_t>& detail = engine->configuration.scene_detail) {
    built->environment_detail = *detail;
  }
  detail::RunningMatchParts parts(std::move(prepared), std::move(frames), *std::move(built));
  return std::make_unique<RunningLocalMatch>(std::move(parts), std::move(engine), services, refresh);
}

}  // namespace zk::view_assembly
