// Test doubles of the classic in-match panels: a match runtime that records what the panels ask of
// it and answers as a test sets it up, a weapon panel painter that shows each palette row's weapons
// as buttons named "Weapon <code>" and answers the one clicked, and the desktop the overlay draws
// for, with counters of the desktop services it calls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/controller_input/classic_match_overlay.h"
#include "zk/controller_input/match_weapon_palette.h"
#include "zk/engine/blast_sparks.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/paint_requests.h"
#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input::testing {

// The advance of one palette text character in the fake runtime's font.
inline constexpr float kFakePaletteAdvance = 6.5F;

struct PaletteTextCall {
  std::vector<std::uint8_t> text;
  std::uint8_t kind = 0;
  std::int32_t scale = 0;
  float x = 0.0F;
  float y = 0.0F;
};

class FakeMatchRuntime final : public runtime::MatchRuntime {
 public:
  // What the runtime answers.
  bool network = true;
  std::optional<std::uint64_t> tick{};
  std::vector<std::string> history{};
  std::vector<std::string> machines{};
  std::optional<std::string> pick_refusal{};
  std::optional<std::string> chat_refusal{};
  // The highlight level reported while a highlight is set; 0 models no team to highlight.
  std::uint32_t highlight_when_set = 65536;
  // The level reported without a highlight: a fading highlight keeps a closing panel drawn.
  std::uint32_t highlight_when_unset = 0;
  bool marker_paints = true;
  std::optional<std::string> palette_text_message{};
  // Paints each palette text character as a white block, for pictures of the panels.
  bool paint_palette_blocks = false;

  // What the panels asked.
  std::vector<std::uint8_t> view_options{};
  std::vector<bool> highlights{};
  std::vector<runtime::GameplayAction> picks{};
  std::vector<std::string> sent{};
  std::vector<engine::CueRequest> cues{};
  std::vector<PaletteTextCall> texts{};
  std::vector<ui::Vec2> markers{};

  void set_view_option(std::uint8_t option) override { view_options.push_back(option); }
  void set_team_highlight(bool on) override {
    highlights.push_back(on);
    highlighted_ = on;
  }
  [[nodiscard]] std::uint32_t team_highlight_level() const override {
    return highlighted_ ? highlight_when_set : highlight_when_unset;
  }
  void paint_team_marker(ui::Painter& /*painter*/, const runtime::TeamMarkerRequest& request) override {
    markers.push_back({request.x, request.y});
    if (request.report != nullptr) request.report->painted = marker_paints;
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override {
    picks.push_back(action);
    if (pick_refusal) return std::unexpected(base::TextError(*pick_refusal));
    return {};
  }
  [[nodiscard]] bool is_network_match() const override { return network; }
  [[nodiscard]] std::optional<std::uint64_t> world_tick() const override { return tick; }
  [[nodiscard]] std::vector<std::string> chat_history() const override { return history; }
  [[nodiscard]] std::vector<std::string> chat_machines() const override { return machines; }
  void queue_audio_cue(const engine::CueRequest& request) override { cues.push_back(request); }
  void draw_palette_text(const runtime::PaletteTextRequest& request) override {
    texts.push_back({std::vector<std::uint8_t>(request.text.begin(), request.text.end()), request.kind,
                     request.scale, request.x, request.y});
    if (request.report == nullptr) return;
    if (palette_text_message) {
      request.report->message = *palette_text_message;
      return;
    }
    request.report->painted = true;
    request.report->width = static_cast<float>(request.text.size()) * kFakePaletteAdvance;
    if (paint_palette_blocks && request.painter != nullptr) {
      for (std::size_t i = 0; i < request.text.size(); ++i) {
        const float left = request.x + static_cast<float>(i) * kFakePaletteAdvance;
        (void)ui::painter_rect_filled(
            *request.painter, ui::Rect{{left + 1.0F, request.y + 2.0F}, {left + 5.0F, request.y + 10.0F}},
            ui::Color32::rgba(255, 255, 255, 255));
      }
    }
  }
  [[nodiscard]] std::expected<void, base::TextError> send_chat(std::string_view text) override {
    sent.emplace_back(text);
    if (chat_refusal) return std::unexpected(base::TextError(*chat_refusal));
    return {};
  }

 private:
  bool highlighted_ = false;
};

// What the fake painter saw of its palette region in the last frame.
struct PaletteRegionSeen {
  ui::Rect max_rect{};
  ui::Rect clip{};
  ui::LayerId layer{};
  bool enabled = false;
  std::int32_t slide = 0;
  std::optional<std::string> notice{};
};

class FakeWeaponPanelPainter final : public WeaponPanelPainter {
 public:
  std::optional<PaletteRegionSeen> seen{};
  std::size_t paints = 0;

  [[nodiscard]] std::optional<runtime::GameplayAction> paint(ui::Ui& palette, const ui::Rect& /*screen*/,
                                                             std::span<const WeaponEntry> weapons,
                                                             runtime::MatchRuntime* /*runtime*/,
                                                             std::int32_t slide) override {
    ++paints;
    PaletteRegionSeen region{
        palette.max_rect(), palette.clip_rect(), palette.layer(), palette.enabled(), slide, std::nullopt};
    {
      const ui::WidgetMemoryGuard guard(palette.context());
      region.notice =
          ui::widget_state_get_text(guard.memory(), ui::widget_id_from_key(kPaletteDiagnosticKey));
      ui::widget_state_put_text(guard.memory(), ui::widget_id_from_key(kPaletteDiagnosticKey),
                                "Weapon palette uses a readable modern fallback: test");
    }
    seen = region;
    std::optional<runtime::GameplayAction> pick;
    const std::vector<PaletteEntry> entries = palette_entries(weapons);
    for (std::uint8_t category = 1; category <= kWeaponCategories; ++category) {
      const std::optional<WeaponPaletteRow> row = weapon_palette_row(entries, category);
      if (!row) continue;
      for (const std::uint64_t index : row->indices()) {
        const std::uint32_t code = entries[index].code;
        if (ui_testkit::test_button(palette, "Weapon " + std::to_string(code)).clicked) {
          runtime::GameplayAction action;
          action.kind = runtime::GameplayKind::kSelectWeapon;
          action.byte = static_cast<std::uint8_t>(code);
          pick = action;
        }
      }
    }
    return pick;
  }
};

class FakeDesktop final : public ClassicOverlayDesktop {
 public:
  ClassicPanels state{};
  runtime::MatchRuntime* runtime = nullptr;
  bool gate_open = true;
  std::string outcome{};
  std::string status{};
  int refreshes = 0;
  int music_steps = 0;
  FakeWeaponPanelPainter painter{};

  [[nodiscard]] ClassicPanels& panels() override { return state; }
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return runtime; }
  [[nodiscard]] bool runtime_input_open() const override { return gate_open; }
  [[nodiscard]] std::string& last_gameplay_outcome() override { return outcome; }
  void set_controls_status(std::string text) override { status = std::move(text); }
  void refresh_gameplay_input() override { ++refreshes; }
  void step_music_playlist() override { ++music_steps; }
  [[nodiscard]] WeaponPanelPainter& weapon_panel_painter() override { return painter; }
};

// A weapon list of the given codes.
[[nodiscard]] inline std::vector<WeaponEntry> weapon_list(std::initializer_list<std::uint8_t> codes) {
  std::vector<WeaponEntry> weapons;
  for (const std::uint8_t code : codes) weapons.push_back(WeaponEntry{code});
  return weapons;
}

// One weapon in each of the twelve categories.
[[nodiscard]] inline std::vector<WeaponEntry> twelve_categories() {
  std::vector<WeaponEntry> weapons;
  for (std::uint8_t code = 1; code <= 48; code += 4) weapons.push_back(WeaponEntry{code});
  return weapons;
}

}  // namespace zk::controller_input::testing
