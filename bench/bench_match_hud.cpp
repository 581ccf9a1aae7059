// One frame of the match HUD at 1280 x 800: the turn clock in its box with the round clock, six team
// health rows, the wind bar, a game announcement and the weapon panel with all 48 weapons (a quarter
// of them delayed, so dithered), in readable palette fonts made by our own font writer. The frame
// runs the whole UI pass (input, painting, the paint list and the accessibility tree). Goal: at most
// 0.5 ms per frame, and no texture upload after the first frame; the counter "uploads" counts the
// texture changes of the measured frames and must stay 0.
#include <benchmark/benchmark.h>

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/match_health_bar/match_hud.h"
#include "zk/match_ui/announcements.h"
#include "zk/match_ui/palette_text.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/testkit/font_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"
#include "zk/weapon_paint/weapon_panel.h"

namespace bench_match_hud {
namespace {

using namespace zk;

// The value 1.0 in 16.16 fixed point, which the HUD's positions, fractions and scales below are
// multiplied by.
constexpr std::int32_t kOne = 65536;
// Must match the page size given to the harness in BM_MatchHudFrame, since the HUD, the
// announcement and the weapon panel are all laid out in this rectangle.
constexpr ui::Rect kScreen{{0.0F, 0.0F}, {1280.0F, 800.0F}};

// Writes a font in memory and loads it through a palette registry of its own. The red value lets
// callers make fonts that differ in colour. The result is null when the registry or the font is
// refused.
std::shared_ptr<const formats::FontStyle> bench_font(std::uint8_t red) {
  const std::vector<std::uint8_t> bytes =
      testkit::write_font(testkit::legible_font_spec({red, 240, 240, 24, 24, 40}));
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) return nullptr;
  auto loaded = formats::team_font_style(bytes, *registry);
  return loaded ? loaded->style : nullptr;
}

// Owns all artwork the HUD reads. The team fonts are handed over as raw pointers, so team_owned
// holds the shared ownership that keeps them valid; the two arrays must be filled together.
struct BenchArtwork {
  match_ui_resources::MatchUiResources resources;
  std::array<std::shared_ptr<const formats::FontStyle>, 7> team_owned{};
  match_health_bar::HudTeamFonts team;
  BenchArtwork() {
    const auto font = bench_font(240);
    // All resource fonts share one style, so the different selectors do not bring different
    // glyphs.
    for (auto& f : resources.fonts) f = font;
    // Two wind images of 96 x 13 pixels with four bytes each, 4,992 bytes in all. Their pixels are
    // equal, so the first digest byte, 1 or 2, is what tells them apart.
    for (std::size_t side = 0; side < 2; ++side) {
      match_ui_resources::ResourceImage image;
      image.image.width = 96;
      image.image.height = 13;
      image.image.pixels.assign(96u * 13u * 4u, 200);
      image.source_digest[0] = static_cast<std::uint8_t>(side + 1);
      resources.wind_images[side] = std::move(image);
    }
    for (std::size_t k = 0; k < team_owned.size(); ++k) {
      // Red runs from 100 to 220 over the seven fonts. With a step of 20 an index of 8 or more
      // would no longer fit in a byte.
      team_owned[k] = bench_font(static_cast<std::uint8_t>(100 + 20 * k));
      team.fonts[k] = team_owned[k].get();
    }
  }
};

// Answers the weapon panel's questions about icons, delays and text from fixed data. It holds only
// a reference to the artwork, which must outlive it.
class BenchRuntime final : public weapon_paint::WeaponPanelRuntime {
 public:
  explicit BenchRuntime(const BenchArtwork& artwork) : artwork_(artwork), pixels_(32u * 32u * 4u, 150) {}
  std::optional<weapon_paint::PanelIcon> weapon_icon_variant(std::uint8_t weapon, bool highlighted) override {
    // All weapons use the same 32 x 32 pixels. The digest therefore carries the weapon and its
    // highlight, so that weapon 5 plain {5, 0} and highlighted {5, 1} count as different pictures.
    weapon_paint::PanelIcon icon{32, 32, pixels_, {}};
    icon.source_digest[0] = weapon;
    icon.source_digest[1] = highlighted ? 1 : 0;
    return icon;
  }
  weapon_paint::WeaponDelay weapon_delay(std::uint8_t weapon) override {
    // Every fourth weapon gets a delay of 2: of the ids 1 to 48 these are 4, 8 and so on up to 48,
    // twelve in all.
    return weapon_paint::WeaponDelay{true, weapon % 4 == 0 ? 2 : 0};
  }
  std::expected<ui::Rect, std::string> draw_palette_text(const ui::Painter& painter, std::uint8_t selector,
                                                         std::span<const std::uint8_t> text,
                                                         ui::Vec2 top_left, float scale) override {
    // The font set is put together anew for each text from the shared artwork, so this small cost
    // belongs to the frame. A failure is passed on as plain message text, the error type the panel
    // expects.
    match_ui::PaletteTextFonts fonts;
    fonts.hud = &artwork_.resources;
    fonts.team = artwork_.team.fonts;
    auto drawn = match_ui::prepare_palette_font(fonts, painter, selector, text, top_left, scale);
    if (!drawn) return std::unexpected(drawn.error().message());
    return *drawn;
  }

 private:
  const BenchArtwork& artwork_;
  std::vector<std::uint8_t> pixels_;
};

// Looks selectors up in the same resources that the HUD paints with, so the announcement needs no
// fonts of its own.
class BenchAnnouncementFonts final : public match_ui::AnnouncementFonts {
 public:
  explicit BenchAnnouncementFonts(const match_ui_resources::MatchUiResources& resources)
      : resources_(resources) {}
  const formats::FontStyle* palette_font(std::uint8_t selector) const override {
    return match_ui_resources::palette_font(resources_, selector);
  }

 private:
  const match_ui_resources::MatchUiResources& resources_;
};

match_health_bar::RosterView bench_roster() {
  match_health_bar::RosterView view;
  view.turn_clock_shown = true;
  view.turn_time = 27'400;
  view.round_clock_shown = true;
  view.round_time = 754'000;
  view.status.owner_flag = 1;
  view.status.owning_team = 2;
  // Sets every operand first; the next line then changes the fourth one, so the order of the two
  // matters.
  for (auto& operand : view.status.operands) operand = {true, 0};
  view.status.operands[3].value = 1;
  view.owner_present = true;
  // Repeats the owning team already given in the status above; the two should name the same team.
  view.owning_team = 2;
  view.wind_direction = match_health_bar::WindDirection::kRight;
  for (std::uint8_t t = 1; t <= 6; ++t) {
    match_normal::TeamRosterRow row;
    row.name = "TEAM " + std::to_string(t);
    row.raw_name.assign(row.name.begin(), row.name.end());
    row.team_key = t;
    // Rows are placed upwards from zero in fixed point: team 1 at -6.0 and team 6 at -1.0.
    row.y = (static_cast<std::int32_t>(t) - 7) * kOne;
    row.total_health = 100 * t;
    // Multiplying before dividing keeps the precision: team 1 gets 10,922 (about one sixth) and
    // team 6 exactly 65,536, a full bar. The largest product, 393,216, fits easily in 32 bits.
    row.health_fraction = kOne * t / 6;
    row.palette_index = static_cast<std::uint8_t>(t + 8);
    view.team_rows.push_back(std::move(row));
  }
  return view;
}

void BM_MatchHudFrame(benchmark::State& state) {
  // Declared before the runtime and the announcement fonts, which keep references to it, so that
  // it is destroyed after them.
  const BenchArtwork artwork;
  BenchRuntime runtime(artwork);
  const BenchAnnouncementFonts announcement_fonts(artwork.resources);
  const match_health_bar::RosterView roster = bench_roster();
  const match_health_bar::HudColourTransform transform{&match_health_bar::fade_colour, 0, 0, kOne};
  // Lives outside the page function because the animation time has to carry over from one frame to
  // the next.
  match_health_bar::HudWindState wind{20'000, 0, 0};
  weapon_paint::WeaponMenuView menu;
  // The third value cycles through -1 to 3 with the id, so that the entries differ: id 5 gives -1,
  // id 6 gives 0 and id 9 gives 3.
  for (std::uint8_t id = 1; id <= 48; ++id)
    menu.entries.push_back({"WEAPON " + std::to_string(id), 1, id % 5 - 1, true, id});
  menu.has_selection = true;
  menu.selected_weapon = 5;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        // The diagnostic is kept in the context between frames, so it is cleared before the
        // announcement is painted again.
        match_ui::clear_announcement_diagnostic(root.context());
        match_ui::AnnouncementSpec spec;
        spec.text = "SUDDEN DEATH IN 30 SECONDS";
        spec.widget_key = "original-queued-announcement";
        spec.fallback_accessible_text = "Game announcement";
        spec.y = -200 * kOne;
        spec.cache_width = 640;
        spec.selector = 23;
        benchmark::DoNotOptimize(
            match_ui::paint_announcement(root, kScreen, 1280, spec, announcement_fonts, 0));
        match_health_bar::paint_match_hud(root, kScreen, roster, transform, artwork.team, wind,
                                          artwork.resources, false);
        {
          // The block ends the guard's life right after this one write, before the panel is
          // painted through the same context.
          const ui::WidgetMemoryGuard guard(root.context());
          ui::widget_state_put_text(guard.memory(), ui::widget_id_from_key(weapon_paint::kPanelDiagnosticKey),
                                    "");
        }
        ui::UiBuilder builder;
        // The id comes from the root's id and a fixed key, so the panel has the same identity in
        // every frame.
        builder.id = ui::widget_id_with_key(root.id(), "match-weapon-palette");
        ui::Ui panel = ui::ui_new_child(root, builder);
        ui::ui_set_clip_rect(panel, kScreen);
        benchmark::DoNotOptimize(weapon_paint::weapon_panel_paint(panel, kScreen, menu, &runtime, kOne));
        // The stripes scroll: the phase moves, the texture stays.
        wind.animation_time += 1024;
      },
      {1280.0F, 800.0F});
  (void)harness.frame();
  // Counting starts after the first frame, whose uploads are expected, so any change added here
  // comes from a measured frame.
  std::size_t uploads = 0;
  for (auto _ : state) {
    const ui::FrameOutput& output = harness.frame();
    uploads += output.texture_changes.changes.size();
    benchmark::DoNotOptimize(output.shapes.size());
  }
  // This is the total over all iterations, not an average, so even one upload in a long run shows
  // up and fails the benchmark below.
  state.counters["uploads"] = static_cast<double>(uploads);
  if (uploads != 0) state.SkipWithError("textures were uploaded after the first frame");
}
BENCHMARK(BM_MatchHudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_match_hud
