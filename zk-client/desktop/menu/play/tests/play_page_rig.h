// A Play page under test: the page drawn each frame of the menu kit's test page over a setup whose
// team pool our own writer made, with services that record what the page asked of the desktop.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "kit_page.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_values.h"
#include "zk/menu_play/play_page.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/context.h"

namespace zk::menu_play::testing {

class RecordingTeamEditor final : public PlayTeamEditorRequest {
 public:
  struct Request {
    std::uint8_t mode = 0;
    std::uint64_t pool_index = 0;
    friend bool operator==(const Request&, const Request&) = default;
  };
  std::optional<std::string> open_team_editor_from_setup(std::uint8_t mode,
                                                         std::uint64_t pool_index) override {
    // Recorded before the refusal is returned, so a refused request is counted too. An empty
    // refusal means the request was accepted.
    requests.push_back({mode, pool_index});
    return refusal;
  }
  std::optional<std::string> open_setup_team_editor() override {
    ++setup_editor_openings;
    return refusal;
  }
  std::vector<Request> requests;
  int setup_editor_openings = 0;
  // Shared by both operations and never reset here: once set, it refuses each later call until the
  // test clears it.
  std::optional<std::string> refusal;
};

class RecordingServices final : public PlayServices {
 public:
  std::expected<void, std::string> apply_team_slots(const TeamSlots& slots) override {
    applied_slots.push_back(slots);
    return {};
  }
  std::expected<void, std::string> apply_option_scheme(std::vector<std::uint8_t> bytes) override {
    applied_schemes.push_back(std::move(bytes));
    return {};
  }
  // Draws a real value row under the page's own key, so it can be found and focused like the
  // page's other items.
  void scheme_row(menu::MenuFrame& frame, const ui::Rect& rect, std::uint8_t kind) override {
    const ui::WidgetId id = ui::widget_id_from_key(kind == 0 ? kOptionsKey : kWeaponsKey);
    (void)menu::menu_value_row(frame, id, rect, kind == 0 ? "Options" : "Weapons",
                               kind == 0 ? "Default" : "Classic", true);
  }
  std::vector<std::string> terrain_themes() override { return themes; }
  std::vector<std::string> water_folders() override { return waters; }
  // A fixed clock keeps the terrain requests made from it repeatable.
  std::expected<std::uint32_t, std::string> clock_seconds() override { return 1000U; }
  std::expected<void, std::string> submit_terrain(const play_terrain::TerrainPlan& plan, std::uint32_t,
                                                  std::string_view) override {
    submitted.push_back(plan);
    return {};
  }
  bool open_terrain_workshop() override { return true; }
  std::expected<void, std::string> start_play_setup(const PlaySetup& setup) override {
    // Noted before the refusal is considered, so starts counts attempts and not only successful
    // starts.
    starts.push_back(setup.slots);
    if (start_refusal) return std::unexpected(*start_refusal);
    return {};
  }
  void leave_play_page() override { ++leaves; }
  void show_diorama_theme(std::string_view theme) override { diorama_themes.emplace_back(theme); }
  std::optional<ui::Rect> diorama_ground_strip() override { return ground; }
  void blast_diorama(ui::Vec2 at, float radius) override { blasts.push_back({at, radius}); }
  // 0x80000000 is half of the 32-bit range, so a fraction taken from it is 0.5 and positions
  // derived from it can be worked out by hand.
  std::uint32_t next_diorama_random() override { return 0x80000000U; }
  // Goes through the terrain functions: "Data/LEVEL/Hell" gives "Hell".
  std::string theme_display_name(std::string_view theme) override {
    return play_terrain::folder_display_name(play_terrain::last_path_component(theme));
  }
  void play_menu_sound(std::uint8_t sound) override { sounds.push_back(sound); }
  PlayTeamEditorRequest& team_editor() override { return editor; }

  std::vector<TeamSlots> applied_slots;
  std::vector<std::vector<std::uint8_t>> applied_schemes;
  std::vector<std::string> themes{"Data/LEVEL/Forest", "Data/LEVEL/Hell"};
  std::vector<std::string> waters{"Data/Water/blue"};
  std::vector<play_terrain::TerrainPlan> submitted;
  std::vector<TeamSlots> starts;
  std::optional<std::string> start_refusal;
  int leaves = 0;
  std::vector<std::string> diorama_themes;
  // Empty unless a test sets it, which stands for a diorama without a ground strip.
  std::optional<ui::Rect> ground;
  struct Blast {
    ui::Vec2 at;
    float radius = 0.0F;
  };
  std::vector<Blast> blasts;
  std::vector<std::uint8_t> sounds;
  RecordingTeamEditor editor;
};

// `teams` pool records; the first `human` of them are human, the others computer teams of skill 3.
inline formats::TeamPool team_pool(std::size_t teams, std::size_t human = 1) {
  std::vector<testkit::TeamRecordContent> records;
  for (std::size_t i = 0; i < teams; ++i) {
    testkit::TeamRecordContent team;
    team.name =
        std::string(1, static_cast<char>('A' + i % 26)) + (i >= 26 ? std::to_string(i) : std::string());
    team.speech_bank = "English";
    team.control_word = i < human ? 0 : 3;
    records.push_back(std::move(team));
  }
  return *formats::retain_team_pool(testkit::write_team_pool(records));
}

inline constexpr ui::Vec2 kScreen{1280.0F, 800.0F};

// The drawing callback captures this and setup points at pool_, so both refer to the rig object
// itself and it has to stay where it was built.
class PlayRig {
 public:
  explicit PlayRig(std::size_t pool_teams = 8, std::size_t human = 1)
      : pool_(team_pool(pool_teams, human)), page_([this](menu::MenuFrame& frame) { draw(frame); }, kScreen) {
    setup.team_pool = &pool_;
    // One count for each listed position, not for each slot, so gaps between the chosen slots do
    // not shift them.
    setup.tumbets = {4, 4, 4, 4, 4, 4};
    setup.option_scheme = default_scheme();
    setup.options_label = "Default";
    setup.weapons_label = "Classic";
  }

  static std::vector<std::uint8_t> default_scheme() {
    const formats::OptionScheme scheme = formats::default_option_scheme();
    std::vector<std::uint8_t> bytes(scheme.bytes().begin(), scheme.bytes().end());
    // Brings the copy to exactly kOptionShortBytes: a longer scheme is cut, a shorter one filled
    // with zero bytes.
    bytes.resize(formats::kOptionShortBytes);
    return bytes;
  }

  // Replaces the whole selection: choose({0}) after choose({0, 1}) leaves one team. The tumbet
  // counts stay as they were, so a test that needs others sets them itself.
  void choose(std::initializer_list<std::int32_t> slots) {
    setup.slots = kNoTeamSlots;
    std::size_t i = 0;
    for (const std::int32_t slot : slots) setup.slots[i++] = slot;
  }

  const ui::FrameOutput& frame() {
    const ui::FrameOutput& output = page_.frame();
    // Time moves on after the drawing, so the page sees the current time first and the next frame
    // comes 1/60 s later.
    page_.advance(1.0 / 60.0);
    return output;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) (void)frame();
  }
  menu::testing::KitPage& page() { return page_; }
  ui_testkit::UiHarness& harness() { return page_.harness(); }
  // Returned by mutable reference so that a test can place the focus directly instead of moving it
  // there with keys.
  menu::MenuFocus& focus() { return page_.state().focus; }
  const std::vector<std::uint8_t>& cues() const { return page_.cues(); }
  const menu::MenuNotice& notice() { return page_.state().notice; }
  // The rectangle a focus item of the last frame was registered with.
  std::optional<ui::Rect> item_rect(ui::WidgetId id) {
    // The previous list is searched first, so an item present in both lists gives its rectangle
    // from there. An item in neither gives an empty result, which tests use to show that it was
    // not offered.
    for (const menu::MenuFocusEntry& entry : page_.state().focus.previous_items)
      if (entry.id == id) return entry.rect;
    for (const menu::MenuFocusEntry& entry : page_.state().focus.items)
      if (entry.id == id) return entry.rect;
    return std::nullopt;
  }
  std::size_t count_cue(std::uint8_t cue) const {
    return static_cast<std::size_t>(std::ranges::count(page_.cues(), cue));
  }

  // Leaves 51.2 free on the left and right of the 1280 wide screen, 96 above and 60 below. Tests
  // compute expected positions from this same rectangle.
  static ui::Rect content() { return {{51.2F, 96.0F}, {1228.8F, 740.0F}}; }

  PlaySetup setup;
  PlayPageState state;
  RecordingServices services;
  std::vector<menu::MenuPromptEntry> prompts;
  double now = 0.0;
  bool root_dialog_open = false;
  std::optional<ui::Rect> teams_content;

 private:
  void draw(menu::MenuFrame& frame) {
    // Overwritten at each drawing from the frame's motion time; setting it from a test has no
    // effect on the page.
    now = frame.motion.time;
    PlayContext play{state, setup, services, now, root_dialog_open, true};
    menu_play_page(play, frame, content(), prompts);
  }

  // Declared before page_, so the pool is built first and outlives the page that draws from it.
  formats::TeamPool pool_;
  menu::testing::KitPage page_;
};

}  // namespace zk::menu_play::testing
