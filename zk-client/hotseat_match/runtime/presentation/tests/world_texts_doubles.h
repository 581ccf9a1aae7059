// Test doubles for the painters of announcements, world texts, lines, effect sprites and the girder
// preview: services that serve what a test sets and record what they were asked, and kind painters
// that hand each kind to its real painter, so that the tests run the whole world paint pass.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "world_paint_doubles.h"
#include "zk/presentation/announcements.h"
#include "zk/presentation/rope_lines.h"
#include "zk/presentation/world_paint.h"
#include "zk/presentation/world_texts.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::test {

class AnnouncementServicesDouble final : public AnnouncementServices {
 public:
  AnnouncementQueueState queue{};
  std::optional<AnnouncementCaptions> caption_resources;
  std::map<std::uint32_t, std::expected<std::optional<PreActionBannerTeam>, base::TextError>> banner_teams;
  bool flashing_reduced = false;
  std::optional<std::string> surface_failure;
  std::vector<AnnouncementRequest> requests;
  std::vector<std::array<std::int32_t, 2>> surfaces;

  const AnnouncementQueueState& announcement_queue() const override { return queue; }
  const AnnouncementCaptions* captions() const override {
    return caption_resources ? &*caption_resources : nullptr;
  }
  std::expected<std::optional<PreActionBannerTeam>, base::TextError> pre_action_banner_team(
      std::uint32_t team) const override {
    const auto found = banner_teams.find(team);
    if (found == banner_teams.end()) return std::nullopt;
    return found->second;
  }
  bool reduce_flashing() const override { return flashing_reduced; }
  std::expected<void, base::TextError> paint_announcement_surface(
      const ui::Painter&, const ui::Rect&, std::array<std::int32_t, 2> surface,
      const AnnouncementRequest& request) override {
    requests.push_back(request);
    surfaces.push_back(surface);
    if (surface_failure) return std::unexpected(base::TextError(*surface_failure));
    return {};
  }
};

// A tumbet of the text engine with its team's record.
struct TextTeam {
  std::vector<std::uint8_t> name;
  std::array<std::vector<std::uint8_t>, kTumbetsPerTeam> tumbets;
  bool computer = false;
};

class WorldTextEngineDouble final : public WorldTextEngine {
 public:
  std::map<std::uint8_t, PaletteFont> fonts;
  std::map<std::size_t, TextActorFacts> actors;
  std::map<std::int32_t, TextTeam> teams;
  std::map<std::size_t, std::uint64_t> moving_texts;

  const PaletteFont* palette_font(std::uint8_t colour) const override {
    const auto found = fonts.find(colour);
    return found == fonts.end() ? nullptr : &found->second;
  }
  std::optional<TextActorFacts> actor(std::size_t slot) const override {
    const auto found = actors.find(slot);
    if (found == actors.end()) return std::nullopt;
    return found->second;
  }
  std::optional<TumbetTeamRecord> team_record(std::int32_t team) const override {
    const auto found = teams.find(team);
    if (found == teams.end()) return std::nullopt;
    TumbetTeamRecord record;
    record.team_name = found->second.name;
    for (std::size_t k = 0; k < kTumbetsPerTeam; ++k) record.tumbet_names[k] = found->second.tumbets[k];
    record.team_number = static_cast<std::uint32_t>(team);
    return record;
  }
  bool computer_team(std::int32_t team) const override {
    const auto found = teams.find(team);
    return found != teams.end() && found->second.computer;
  }
  std::optional<std::uint64_t> moving_text_identity(std::size_t slot) const override {
    const auto found = moving_texts.find(slot);
    if (found == moving_texts.end()) return std::nullopt;
    return found->second;
  }
};

// One call of a palette-font renderer.
struct RendererCall {
  bool glyphs = false;  // paint_font_glyphs, else the text-cache renderer
  std::uint8_t colour = 0;
  std::vector<std::uint8_t> text;
  ui::Vec2 point{};
  float scale = 0.0F;
  TextCacheStyle style{};             // the text-cache renderer's
  std::vector<std::uint8_t> palette;  // the glyph renderer's
};

class TextRendererDouble final : public OriginalTextRenderer {
 public:
  std::vector<RendererCall> calls;
  bool fail = false;

  std::expected<ui::Rect, base::TextError> render_original_font_text(const ui::Painter&, const PaletteFont&,
                                                                     const TextCacheStyle& style,
                                                                     std::uint8_t colour,
                                                                     std::span<const std::uint8_t> text,
                                                                     ui::Vec2 point, float scale) override {
    calls.push_back(RendererCall{false, colour, {text.begin(), text.end()}, point, scale, style, {}});
    if (fail) return std::unexpected(base::TextError("Unproved original font selector."));
    return ui::Rect{{point.x - 10.0F, point.y - 4.0F}, {point.x + 10.0F, point.y + 4.0F}};
  }
  // The rectangle the renderer would draw; not recorded as a call, since it draws nothing.
  std::expected<ui::Rect, base::TextError> original_font_text_rect(const ui::Painter&, const PaletteFont&,
                                                                   const TextCacheStyle&, std::uint8_t,
                                                                   std::span<const std::uint8_t>,
                                                                   ui::Vec2 point, float) override {
    if (fail) return std::unexpected(base::TextError("Unproved original font selector."));
    return ui::Rect{{point.x - 10.0F, point.y - 4.0F}, {point.x + 10.0F, point.y + 4.0F}};
  }
  std::expected<void, base::TextError> paint_font_glyphs(const ui::Painter&, const PaletteFont&,
                                                         std::span<const std::uint8_t> palette,
                                                         std::span<const std::uint8_t> text, ui::Vec2 point,
                                                         float scale) override {
    calls.push_back(RendererCall{
        true, 0, {text.begin(), text.end()}, point, scale, {}, {palette.begin(), palette.end()}});
    if (fail) return std::unexpected(base::TextError("Font character map refers beyond its glyph table."));
    return {};
  }
};

class GirderSourceDouble final : public GirderPreviewSource {
 public:
  std::map<std::size_t, std::vector<std::uint8_t>> pixels;
  std::map<std::size_t, std::array<std::int32_t, 3>> shapes;  // pixel count, width, height
  std::optional<GirderPalette> palette;

  std::optional<GirderCell> girder_cell(std::size_t index) const override {
    const auto found = shapes.find(index);
    if (found == shapes.end()) return std::nullopt;
    return GirderCell{pixels.at(index), found->second[0], found->second[1], found->second[2]};
  }
  const GirderPalette* girder_palette() const override { return palette ? &*palette : nullptr; }
};

// Kind painters that hand the kinds of this group to their painters and record the others.
class ForwardingPainters final : public WorldKindPainters {
 public:
  AnnouncementServicesDouble announcements;
  AnnouncementPresentation announcement_state;
  WorldTextEngineDouble texts;
  TextRendererDouble renderer;
  GirderSourceDouble girders;
  std::vector<TumbetLabelDrawn> labels;

  std::expected<void, base::TextError> paint_announcement(const WorldPaintFrame& frame,
                                                          const HudCuePacket& cue) override {
    return presentation::paint_announcement(frame, cue, announcement_state, announcements);
  }
  std::expected<void, base::TextError> paint_pre_action_banner(const WorldPaintFrame& frame,
                                                               const PreActionBannerPacket& banner) override {
    return presentation::paint_pre_action_banner(frame, banner, announcements);
  }
  std::expected<std::optional<EffectSpriteRequest>, base::TextError> paint_selected_layer(
      const WorldPaintFrame&, const BackdropLayerPacket&) override {
    return std::nullopt;
  }
  // The entities' own labels (the classic labels of a preview pass) stand where a test puts them;
  // the shift each entity's label was given is recorded when the entity is painted.
  std::map<std::uint32_t, TumbetLabelPlace> entity_labels;
  std::vector<std::pair<std::uint32_t, float>> entity_shifts;
  std::expected<void, base::TextError> paint_world_entity(const WorldPaintFrame& frame,
                                                          const WorldPacketSource&,
                                                          const WorldEntityPacket& entity,
                                                          const EntityView&) override {
    entity_shifts.emplace_back(entity.index, tumbet_label_shift(frame, entity.index));
    return {};
  }
  std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_entity_label(
      const WorldPaintFrame&, const WorldPacketSource&, const WorldEntityPacket& entity,
      const EntityView&) override {
    const auto found = entity_labels.find(entity.index);
    if (found == entity_labels.end()) return std::nullopt;
    return found->second;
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
  std::expected<void, base::TextError> paint_girder_preview(const WorldPaintFrame& frame,
                                                            const GirderPreviewPacket& girder,
                                                            const EntityView& view) override {
    return presentation::paint_girder_preview(frame, girder, view, girders);
  }
  std::expected<void, base::TextError> paint_health_notice(const WorldPaintFrame& frame,
                                                           const HealthNoticePacket& notice,
                                                           const EntityView& view) override {
    return presentation::paint_health_notice(frame, notice, view, services());
  }
  std::expected<void, base::TextError> paint_tumbet_label(const WorldPaintFrame& frame,
                                                          const TumbetLabelPacket& label,
                                                          const EntityView& view) override {
    auto drawn = paint_tumbet_label_line(frame, label, view, services());
    if (!drawn) return std::unexpected(std::move(drawn).error());
    labels.push_back(*std::move(drawn));
    return {};
  }
  std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_tumbet_label(
      const WorldPaintFrame& frame, const TumbetLabelPacket& label, const EntityView& view) override {
    return presentation::place_tumbet_label(frame, label, view, services());
  }
  std::expected<void, base::TextError> paint_moving_text(const WorldPaintFrame& frame,
                                                         const MovingTextPacket& text,
                                                         const EntityView& view) override {
    return presentation::paint_moving_text(frame, text, view, services());
  }
  std::expected<void, base::TextError> paint_font_text(const WorldPaintFrame& frame,
                                                       const WorldPacketSource& source,
                                                       const FontTextPacket& text,
                                                       const EntityView& view) override {
    return presentation::paint_font_text(frame, source, text, view, services());
  }
  std::expected<void, base::TextError> paint_anchored_font_text(const WorldPaintFrame& frame,
                                                                const WorldPacketSource& source,
                                                                const AnchoredFontTextPacket& text,
                                                                const EntityView& view) override {
    return presentation::paint_anchored_font_text(frame, source, text, view, services());
  }

 private:
  [[nodiscard]] WorldTextServices services() { return WorldTextServices{texts, renderer}; }
};

// The world paint harness with the forwarding painters, the point-list table and a fixed-advance
// text layout (every character half the font size wide, rows 1.25 sizes tall).
struct ForwardingHarness {
  WorldPaintHarness paint;
  ForwardingPainters painters;
  PointListTable point_lists;

  ForwardingHarness() {
    ui::set_text_layout(paint.context, std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }

  ui::FrameOutput run(WorldQueue queue, bool preview = false) {
    return paint.run_frame([&](ui::Ui& ui) {
      WorldPaintPresentation p = paint.presentation();
      p.painters = &painters;
      p.point_lists = point_lists;
      paint.result = paint_world_queue(p, ui, std::move(queue), paint.inputs, preview);
    });
  }
  [[nodiscard]] const std::expected<void, base::TextError>& result() const { return paint.result; }
};

inline WorldPacket world_packet(WorldPacketPayload payload, WorldPacketSource source = {}) {
  return WorldPacket{source, std::move(payload), 0};
}

}  // namespace zk::presentation::test
