// The Workshop tab as a player sees it, drawn through the menu root with reduced motion, rendered
// under Xvfb and read back: the four tool cards with the Weapons card focused, the scheme value rows
// on their modal card over the cards, the deletion prompt over the cards, and the live terrain
// canvas after a scripted pointer stroke, through its texture cache. The pictures are compared with their
// committed references in pelmora/tests/data; after a change of the workshop's painting, look at the new
// pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fake_scheme_desktop.h"
#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/audio/audio_host.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/banks_page/banks_page.h"
#include "zk/data_source/data_job.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/scheme_page/scheme_library_store.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/workshop_schemes/scheme_drafts.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain/theme_archive.h"
#include "zk/terrain_editor_live/live_canvas.h"
#include "zk/terrain_editor_live/live_texture.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/riff_writer.h"
#include "zk/testkit/theme_builder.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/workshop/workshop_cards.h"
#include "zk/workshop/workshop_prompts.h"
#include "zk/workshop_controls/scheme_value_row.h"
#include "zk/workshop_terrain_page/terrain_chooser_state.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::pelmora_workshop {
namespace {

using menu::MenuScreen;
using ui::Rect;
namespace live = terrain_editor_live;
using workshop_controls::SchemeRowKind;
using workshop_controls::SchemeValueRow;

enum class Shown : std::uint8_t {
  Cards,
  Rows,
  Prompt,
  Canvas,
  Banks,
  Weapons,
  Options,
  TerrainPage,
  Chooser
};

// The speech banks page's program as a picture needs it: a catalogue of four cues, the game's default
// and one named bank, nothing running and nothing playing.
// `speech_data` false stands for a game folder without the catalogue and the banks, whose catalogue
// load has answered with the missing file.
class PictureBanksDesktop final : public banks_page::BankPageDesktop {
 public:
  bool data_job_idle() const override { return true; }
  data_source::DataJobSlot& data_slot() override { return slot; }
  std::string data_status() const override {
    return speech_data ? std::string()
                       : "Missing asset \"Data/Wav/names.wdb\"; check the selected data folder";
  }
  bool game_data_open() const override { return true; }
  std::vector<std::string> game_banks() const override {
    if (!speech_data) return {};
    return {"", "Pirate"};
  }
  std::optional<std::span<const bank_editor_storage::SpeechCue>> speech_cues() const override {
    if (!speech_data) return std::nullopt;
    return std::span<const bank_editor_storage::SpeechCue>(cues);
  }
  const bank_library::SpeechCueCatalogue* speech_cue_catalogue() const override {
    if (!speech_data) return nullptr;
    std::vector<testkit::CueContent> written;
    for (const bank_editor_storage::SpeechCue& cue : cues)
      written.push_back({cue.display_name, cue.wav_file, cue.description});
    read_catalogue = bank_library::read_speech_cue_catalogue(testkit::write_cue_list(written)).value();
    return &*read_catalogue;
  }
  mutable std::optional<bank_library::SpeechCueCatalogue> read_catalogue;
  std::expected<void, std::string> start_speech_cue_catalogue_load() override { return {}; }
  std::expected<void, std::string> start_bank_library_load() override { return {}; }
  std::expected<void, std::string> start_bank_library_save(const bank_library::BankLibrary&) override {
    return {};
  }
  audio::AudioHost& audio_host() override { return host; }
  bool folder_exists(const std::string&) const override { return false; }
  std::expected<void, std::string> play_bank_sound(const bank_library::SoundSource&) override { return {}; }
  std::expected<void, std::string> play_game_cue(const bank_editor_storage::BankSoundPaths&) override {
    return {};
  }
  bool preview_playing() const override { return false; }
  void stop_bank_preview() override {}
  void leave_workshop_tool() override {}

  std::vector<bank_editor_storage::SpeechCue> cues{
      {"Hello", "Hello.wav", "Said when a tumbet's turn begins."},
      {"Oops", "Oops.wav", "A shot that hurts its own team."},
      {"Fire", "Fire.wav", "The moment a weapon is launched."},
      {"Victory", "Victory.wav", "The last team standing."}};
  bool speech_data = true;
  // Nothing runs on it, and nothing plays on the host.
  data_source::DataJobSlot slot;
  audio::AudioHost host{nullptr};
};

// A theme look of our own: warm earth in diagonal bands.
std::vector<std::uint8_t> banded_look() {
  std::vector<std::uint8_t> look(256 * 256 * 4);
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x) {
      const bool band = ((x + y) / 16) % 2 == 0;
      std::uint8_t* p = &look[(y * 256 + x) * 4];
      p[0] = band ? 150 : 120;
      p[1] = band ? 96 : 72;
      p[2] = band ? 40 : 30;
      p[3] = 255;
    }
  }
  return look;
}

std::vector<SchemeValueRow> option_rows() {
  return {
      {SchemeRowKind::Number, "Turn time", "45", {}, 15, 90, 45, 1},
      {SchemeRowKind::Number, "Replay threshold (word10)", "250", {}, 10, 999, 250, 10},
      {SchemeRowKind::Toggle, "Dud mines", "", {}, 0, 1, 1, 6},
      {SchemeRowKind::Choice, "Friction selection", "Medium", {{0, "Default"}, {3, "Medium"}}, 0, 0, 3, 8},
      {SchemeRowKind::Text, "Border", "7", {}, 0, 1, 7, 17},
      {SchemeRowKind::Absent, "Oil drums", "", {}, 0, 1, 0, 31},
  };
}

// The terrain editor as the terrain tool's picture needs it: a shore along the bottom of the
// drawing, a loaded library with one saved terrain, nothing running.
class PictureTerrainEditor final : public workshop_terrain_page::TerrainEditorPages {
 public:
  PictureTerrainEditor() {
    terrain_document::SavedTerrain terrain;
    terrain.request.theme = "Data/Level/Forest";
    terrain.request.water = "Data/Water/Blue";
    std::vector<std::uint8_t> drawing(167040, 0);
    for (std::size_t y = 520; y < 696; ++y)
      for (std::size_t x = 0; x < 240; ++x) drawing[y * 240 + x] = 0xFF;
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(std::move(drawing));
    document.current = terrain;
  }
  // The pictures never cancel an edit.
  void discard_terrain_edits() override {}
  workshop_terrain_page::TerrainPageSnapshot terrain_page_snapshot() const override {
    workshop_terrain_page::TerrainPageSnapshot s;
    s.theme = "Data/Level/Forest";
    s.water = "Data/Water/Blue";
    s.code = "Island";
    s.status = "Terrain ready. Paint with the left button, erase with the right.";
    s.saved_names = std::vector<std::string>{"Island 1"};
    s.has_terrain = true;
    s.preview_current = true;
    s.replace_name = replace_name;
    return s;
  }
  terrain_document::TerrainDocument& terrain_document() override { return document; }
  live::ThemeLook theme_look() override { return look; }
  std::optional<ui::TextureId> current_appearance() override { return std::nullopt; }
  void prepare_live_source() override {}
  std::optional<live::LiveSource> live_source() override { return source; }
  void pump_terrain_jobs() override {}
  bool named_library_requested() const override { return true; }
  void start_named_terrain_library_load(std::optional<std::string>) override {}
  void save_named_terrain() override {}
  std::optional<std::string> take_named_terrain_refusal() override { return std::nullopt; }
  void resolve_named_terrain_confirmation(bool) override {}
  void commit_terrain_drafts(workshop_terrain_page::TerrainCommitPurpose) override {}
  std::expected<void, std::string> load_terrain_code_text(std::string_view) override { return {}; }
  std::expected<void, std::string> change_terrain_type(bool) override { return {}; }
  std::vector<std::string> list_terrain_themes() const override { return {}; }
  std::vector<std::string> list_water_folders() const override { return {}; }
  std::expected<void, std::string> change_terrain_resources(std::optional<std::string>,
                                                            std::optional<std::string>) override {
    return {};
  }
  std::expected<void, std::string> start_bitmap_import(const std::string&, const std::string&) override {
    return {};
  }
  std::string& name_draft() override { return name; }
  // The saved terrain a save under its name would replace, while the page asks.
  std::optional<std::string> replace_name;
  void set_terrain_status(std::string) override {}
  void drawing_edited() override {}
  void request_frontend_sound(std::uint8_t) override {}
  bool stacked_on_setup() const override { return false; }
  void leave_current_page() override {}
  workshop_terrain_page::ChooserFamily terrain_family() const override { return family; }
  std::optional<std::filesystem::path> game_data_folder() const override { return std::nullopt; }
  std::optional<std::uint64_t> asset_store_identity() const override { return std::nullopt; }
  terrain_editor::MissionReader mission_reader() const override {
    return [](const chooser::MissionCatalogueSender&) {};
  }
  terrain_editor::ThreadStarter mission_thread_starter() const override {
    return [](std::string_view, std::function<void()>) -> std::expected<void, std::string> { return {}; };
  }
  void build_chooser_previews() override {}
  void start_terrain_family_load() override {}
  void load_original_start_library() override {}
  void submit_landscape_job(std::size_t) override {}
  void adopt_original_terrain(const workshop_terrain_page::OriginalTerrainChoice&) override {}
  std::shared_ptr<const void> current_terrain_identity() const override { return document.current->drawing; }
  bool terrain_job_running() const override { return false; }

  live::TerrainDocument document;
  live::ThemeLook look = std::make_shared<const std::vector<std::uint8_t>>(banded_look());
  std::optional<live::LiveSource> source;
  std::string name = "Island 2";
  workshop_terrain_page::ChooserFamily family;
};

class WorkshopPages final : public menu::MenuScreenPages {
 public:
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const Rect& content,
                   MenuScreen screen) override {
    if (screen != MenuScreen::Workshop) return false;
    const workshop::WorkshopCardsClock clock{state.clock, state.transition_start, true};
    if (shown == Shown::Canvas) {
      canvas(frame, content);
      return true;
    }
    if (shown == Shown::TerrainPage || shown == Shown::Chooser) {
      (void)workshop::workshop_tool_cards(frame, content, clock);
      const float u = frame.unit;
      const Rect window = ui::screen_rect(frame.ui.context());
      const Rect card{{window.min.x + 2.0F * u, window.min.y + 2.0F * u},
                      {window.max.x - 2.0F * u, window.max.y - 2.0F * u}};
      workshop_terrain_page::terrain_workshop_page(terrain_editor, terrain_page, frame, card);
      return true;
    }
    (void)workshop::workshop_tool_cards(frame, content, clock);
    const Rect window = ui::screen_rect(frame.ui.context());
    if (shown == Shown::Banks) {
      banks_page::workshop_banks_page(banks_desktop, banks, bank_page, frame, window, 0.0);
    } else if (shown == Shown::Weapons || shown == Shown::Options) {
      scheme_page::workshop_scheme_frame(
          schemes, scheme_state, frame, window,
          shown == Shown::Weapons ? scheme_page::SchemeKind::Weapons : scheme_page::SchemeKind::Options);
    } else if (shown == Shown::Rows) {
      frame.focus.layer += 1;
      const float u = frame.unit;
      const Rect body = menu::menu_modal_frame(frame, window, 46 * u, 30 * u, "Options", 0.0, false);
      float y = body.min.y;
      std::size_t i = 0;
      for (const SchemeValueRow& row : rows) {
        (void)workshop_controls::scheme_value_row(frame, ui::widget_id_from_key_index("picture-row", i++),
                                                  Rect{{body.min.x, y}, {body.max.x, y + 2.6F * u}}, row,
                                                  true);
        y += 3.0F * u;
      }
      frame.focus.layer -= 1;
    } else if (shown == Shown::Prompt) {
      (void)workshop::confirm_delete_prompt(frame, ui::widget_id_from_key("picture-delete"), "scheme",
                                            "schemes", "Fast");
    }
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const Rect&, menu::HubModal) override {}

  void canvas(menu::MenuFrame& frame, const Rect& content) {
    const live::CanvasFit fit = live::fit_live_canvas(content);
    (void)live::update_live_canvas_texture(texture, frame.ui.context(), look, std::nullopt,
                                           *document.current->drawing, true);
    const ui::Painter& painter = frame.ui.painter();
    (void)ui::painter_rect_filled(painter, fit.canvas, ui::Color32::rgba(13, 22, 48, 255));
    (void)ui::painter_image(painter, texture.texture->id(), fit.canvas, Rect{{0, 0}, {1, 1}},
                            ui::Color32::rgba(255, 255, 255, 255));
  }

  Shown shown = Shown::Cards;
  PictureBanksDesktop banks_desktop;
  // The pictures show the banks as a finished load leaves them: its status line is empty.
  banks_page::BankEditingState banks = [] {
    banks_page::BankEditingState loaded;
    loaded.status.clear();
    return loaded;
  }();
  banks_page::BankPageState bank_page;
  scheme_page::testing::FakeSchemeDesktop schemes;
  scheme_page::SchemePageState scheme_state;
  std::vector<SchemeValueRow> rows = option_rows();
  live::TerrainDocument document;
  live::ThemeLook look = std::make_shared<const std::vector<std::uint8_t>>(banded_look());
  live::LiveCanvasTexture texture;
  PictureTerrainEditor terrain_editor;
  workshop_terrain_page::TerrainWorkshopState terrain_page;
};

class WorkshopImageTest : public pelmora_pictures::PictureTest {
 protected:
  WorkshopImageTest() : pelmora_pictures::PictureTest(1280, 800) {}

  std::vector<std::uint8_t> picture(int frames, bool focus_weapons, bool terrain_stroke = false) {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("workshop"));
    state.reduced_motion = true;
    menu::MenuDesktopView view{
        .game_data_open = true, .pages = &pages_, .player_name = "Ann", .player_nation = 14};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < frames; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    if (focus_weapons) {
      harness->key(ui::Key::ArrowRight);
      for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    if (terrain_stroke) {
      // A rising arc from left to right across the canvas with the primary button held.
      const float u = 16.0F;
      const Rect canvas = workshop_terrain_page::terrain_canvas_rect(
          Rect{{2.0F * u, 2.0F * u},
               {static_cast<float>(width_) - 2.0F * u, static_cast<float>(height_) - 2.0F * u}},
          u);
      const auto at = [&](float t) {
        return ui::Vec2{canvas.min.x + canvas.width() * (0.1F + 0.8F * t),
                        canvas.min.y + canvas.height() * (0.7F - 0.5F * t * (1.0F - t) * 4.0F)};
      };
      harness->move_to(at(0.0F));
      pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
      harness->press();
      pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
      for (int i = 1; i <= 24; ++i) {
        harness->move_to(at(static_cast<float>(i) / 24.0F));
        pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
      }
      harness->release();
      harness->move_to({static_cast<float>(width_) - 4.0F, 4.0F});
      for (int i = 0; i < 2; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    return draw_output(harness->frame());
  }

  WorkshopPages pages_;
};

TEST_F(WorkshopImageTest, TheToolCardsWithWeaponsFocused) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("workshop_cards.png", width_, height_, picture(4, true));
}

TEST_F(WorkshopImageTest, TheSchemeValueRowsOverTheCards) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Rows;
  pelmora_pictures::check_picture("workshop_scheme_rows.png", width_, height_, picture(4, false));
}

// The weapons tool over the cards: a saved scheme "Fast" chosen, the weapon list with the first
// weapon's rows, and the status line.
TEST_F(WorkshopImageTest, TheWeaponsSchemeCard) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Weapons;
  ASSERT_TRUE(pages_.schemes.load_original_scheme_defaults(scheme_page::SchemeKind::Weapons).has_value());
  pages_.schemes.records.push_back(
      {"Fast", *pages_.schemes.working_bytes(scheme_page::SchemeKind::Weapons), /*is_weapons=*/true});
  pages_.schemes.status = "Fast selected.";
  pelmora_pictures::check_picture("workshop_weapons_card.png", width_, height_, picture(4, false));
}

// The weapons tool with its name row open and a refused name: the sentence stands beside the field.
TEST_F(WorkshopImageTest, TheWeaponsSchemeCardWithARefusedName) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Weapons;
  ASSERT_TRUE(pages_.schemes.load_original_scheme_defaults(scheme_page::SchemeKind::Weapons).has_value());
  pages_.scheme_state.name_editing = true;
  pages_.schemes.name = "two words";
  pages_.scheme_state.name_refusal =
      scheme_page::NameRefusal{"two words", std::string(scheme_library::kSchemeNameRule)};
  pelmora_pictures::check_picture("workshop_weapons_card_refused_name.png", width_, height_,
                                  picture(4, false));
}

// The options tool over the cards with the original defaults, its groups in two columns.
TEST_F(WorkshopImageTest, TheOptionsSchemeCard) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Options;
  ASSERT_TRUE(pages_.schemes.load_original_scheme_defaults(scheme_page::SchemeKind::Options).has_value());
  pages_.scheme_state.last_picked_label = "Default";
  pelmora_pictures::check_picture("workshop_options_card.png", width_, height_, picture(4, false));
}

// The options tool's status line while the program has no saved scheme library: it names that
// library, not the user storage, and fits the card.
TEST_F(WorkshopImageTest, TheOptionsSchemeCardWithoutTheSavedSchemeLibrary) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Options;
  ASSERT_TRUE(pages_.schemes.load_original_scheme_defaults(scheme_page::SchemeKind::Options).has_value());
  pages_.scheme_state.last_picked_label = "Default";
  pages_.schemes.status = std::string(scheme_page::kSavedSchemesUnavailable);
  pelmora_pictures::check_picture("workshop_options_card_no_library.png", width_, height_, picture(4, false));
}

// The options tool asking before a save replaces the saved scheme of the same name.
TEST_F(WorkshopImageTest, TheOptionsSchemeCardAskingBeforeItReplacesASavedScheme) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Options;
  ASSERT_TRUE(pages_.schemes.load_original_scheme_defaults(scheme_page::SchemeKind::Options).has_value());
  pages_.scheme_state.last_picked_label = "Mine";
  pages_.scheme_state.name_editing = true;
  pages_.schemes.name = "Mine";
  workshop_schemes::SchemeSaveDraft draft;
  draft.name = "Mine";
  draft.payload = *pages_.schemes.working_bytes(scheme_page::SchemeKind::Options);
  pages_.schemes.replace = std::move(draft);
  pelmora_pictures::check_picture("workshop_options_card_replace.png", width_, height_, picture(4, false));
}

// The options tool asking what becomes of its changes when it is left by Back.
TEST_F(WorkshopImageTest, TheOptionsSchemeCardAskingAboutUnappliedChanges) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Options;
  ASSERT_TRUE(pages_.schemes.load_original_scheme_defaults(scheme_page::SchemeKind::Options).has_value());
  pages_.scheme_state.last_picked_label = "Default";
  pages_.scheme_state.prompt = scheme_page::SchemePrompt::Unapplied;
  pelmora_pictures::check_picture("workshop_options_card_unapplied.png", width_, height_, picture(4, false));
}

TEST_F(WorkshopImageTest, TheDeletionPrompt) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Prompt;
  pelmora_pictures::check_picture("workshop_delete_prompt.png", width_, height_, picture(4, false));
}

TEST_F(WorkshopImageTest, TheCanvasAfterAScriptedStroke) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Canvas;
  terrain_document::SavedTerrain terrain;
  terrain.request.theme = "Data/Level/Forest";
  terrain.request.water = "Data/Water/Blue";
  std::vector<std::uint8_t> drawing(167040, 0);
  for (std::size_t y = 520; y < 696; ++y)
    for (std::size_t x = 0; x < 240; ++x) drawing[y * 240 + x] = 0xFF;  // a shore along the bottom
  terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(std::move(drawing));
  pages_.document.current = terrain;
  // A pointer stroke of 100 samples with brush size 50 across the drawing, in drawing coordinates.
  const Rect canvas{{0, 0}, {1920, 696}};
  live::LiveStroke stroke;
  const std::uint16_t radius = live::live_brush_radius(50);
  for (int i = 0; i < 100; ++i) {
    const float t = static_cast<float>(i) / 99.0F;
    live::PointerFrame input{
        .enabled = true,
        .pointer = ui::Vec2{200.0F + 1500.0F * t, 450.0F - 250.0F * t * (1.0F - t) * 4.0F},
        .primary_held_on_canvas = true};
    ASSERT_FALSE(live::live_pointer_frame(pages_.document, stroke, canvas, input, radius, false, false));
  }
  ASSERT_FALSE(live::live_pointer_frame(pages_.document, stroke, canvas, live::PointerFrame{.enabled = true},
                                        radius, false, false));
  ASSERT_EQ(pages_.document.undo_history.size(), 1u);
  pelmora_pictures::check_picture("workshop_canvas_stroke.png", width_, height_, picture(4, false));
}

// The terrain tool over the cards after a pointer stroke across its canvas with the brush at its
// opening size: the stroke is one undo entry and the live texture shows it.
TEST_F(WorkshopImageTest, TheTerrainToolAfterAPointerStroke) {
  if (!surface_ready()) return;
  pages_.shown = Shown::TerrainPage;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  const std::vector<std::uint8_t> shown = picture(4, false, true);
  EXPECT_EQ(pages_.terrain_editor.document.undo_history.size(), 1u);
  pelmora_pictures::check_picture("workshop_terrain_page.png", width_, height_, shown);
}

// The terrain tool with a refused name: the rule's sentence stands above the name field.
TEST_F(WorkshopImageTest, TheTerrainToolWithARefusedName) {
  if (!surface_ready()) return;
  pages_.shown = Shown::TerrainPage;
  pages_.terrain_editor.look = nullptr;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  pages_.terrain_editor.name = "Island_2";
  pages_.terrain_page.name_refusal =
      workshop_terrain_page::TerrainNameRefusal{"Island_2", std::string(terrain::kLibraryNameRule)};
  pelmora_pictures::check_picture("workshop_terrain_page_refused_name.png", width_, height_,
                                  picture(4, false));
}

// The terrain tool asking before a save replaces the saved terrain of the same name.
TEST_F(WorkshopImageTest, TheTerrainToolAskingBeforeItReplacesASavedTerrain) {
  if (!surface_ready()) return;
  pages_.shown = Shown::TerrainPage;
  pages_.terrain_editor.look = nullptr;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  pages_.terrain_editor.name = "Island 1";
  pages_.terrain_editor.replace_name = "Island 1";
  pelmora_pictures::check_picture("workshop_terrain_page_replace.png", width_, height_, picture(4, false));
}

// The terrain tool on a desktop without a file dialog: the typed bitmap path's row over the foot of
// the canvas, with its Import and Close buttons.
TEST_F(WorkshopImageTest, TheTerrainToolWithATypedBitmapPath) {
  if (!surface_ready()) return;
  pages_.shown = Shown::TerrainPage;
  pages_.terrain_editor.look = nullptr;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  pages_.terrain_page.import_path = "/home/ann/pictures/shore.bmp";
  pelmora_pictures::check_picture("workshop_terrain_page_typed_path.png", width_, height_, picture(4, false));
}

// The terrain tool while its theme's land texture is still loading: the canvas shows the drawing's
// mask in its two greys.
TEST_F(WorkshopImageTest, TheTerrainToolBeforeItsThemeLookArrives) {
  if (!surface_ready()) return;
  pages_.shown = Shown::TerrainPage;
  pages_.terrain_editor.look = nullptr;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  pelmora_pictures::check_picture("workshop_terrain_page_mask.png", width_, height_, picture(4, false));
}

// The terrain tool after a pointer stroke with the land painted in the fixture theme's own texture,
// read from its "Level.dir" as the program reads a theme's: 8-pixel squares of four earth colours.
TEST_F(WorkshopImageTest, TheTerrainToolWithTheFixtureThemesLandTexture) {
  if (!surface_ready()) return;
  testkit::GameFolder folder;
  testkit::fixture_theme().write_theme_folder(folder);
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const terrain::ThemeArchiveReader reader =
      [&](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    auto read = assets::read_asset_file(*store, path);
    if (!read) return std::unexpected(std::move(read).error());
    return std::move(read->bytes);
  };
  auto texture = terrain::load_theme_texture(reader, testkit::kFixtureThemeFolder);
  ASSERT_TRUE(texture.has_value()) << texture.error().message();
  pages_.terrain_editor.look = std::make_shared<const std::vector<std::uint8_t>>(std::move(texture->rgba));
  pages_.shown = Shown::TerrainPage;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  pelmora_pictures::check_picture("workshop_terrain_page_theme.png", width_, height_,
                                  picture(4, false, true));
}

// The terrain tool after a pointer stroke on a prepared terrain: the stroke is painted in the theme's
// look while the shore it left alone keeps the terrain's own decoded colours, grass over layered
// soil.
TEST_F(WorkshopImageTest, TheTerrainToolAfterAStrokeKeepsThePreparedTerrainsColours) {
  if (!surface_ready()) return;
  const std::shared_ptr<const std::vector<std::uint8_t>> drawing =
      pages_.terrain_editor.document.current->drawing;
  std::vector<std::uint8_t> colours(std::size_t{1920} * 696 * 4, 0);
  for (std::size_t y = 0; y < 696; ++y) {
    for (std::size_t x = 0; x < 1920; ++x) {
      if (((*drawing)[y * 240 + x / 8] >> (x % 8) & 1U) == 0) continue;
      std::uint8_t* p = &colours[(y * 1920 + x) * 4];
      const std::size_t depth = y - 520;
      if (depth < 14) {
        p[0] = 70, p[1] = static_cast<std::uint8_t>(150 + depth * 4), p[2] = 40;
      } else {
        const bool band = ((depth + x / 48) / 20) % 2 == 0;
        p[0] = band ? 120 : 96, p[1] = band ? 82 : 64, p[2] = band ? 50 : 38;
      }
      p[3] = 255;
    }
  }
  pages_.terrain_editor.source =
      live::LiveSource{std::make_shared<const std::vector<std::uint8_t>>(std::move(colours)), drawing};
  pages_.shown = Shown::TerrainPage;
  workshop_terrain_page::open_terrain_page(pages_.terrain_page);
  const std::vector<std::uint8_t> shown = picture(4, false, true);
  ASSERT_TRUE(pages_.terrain_page.canvas.source.has_value());
  pelmora_pictures::check_picture("workshop_terrain_page_source.png", width_, height_, shown);
}

// A user bank copied from the game's default bank, its "Oops" cue sounding with the user's own WAV,
// selected with its description and buttons.
TEST_F(WorkshopImageTest, TheSpeechBanksPageOverTheCards) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Banks;
  pages_.banks.library_loaded = true;
  ASSERT_TRUE(banks_page::save_bank_as(pages_.banks, "My voices", pages_.banks_desktop.speech_cue_catalogue())
                  .has_value());
  pages_.banks.library.saved_library = pages_.banks.library.working_library;
  pages_.banks.sample_index = 1;
  ASSERT_TRUE(banks_page::replace_bank_sound(pages_.banks, std::make_shared<const std::vector<std::uint8_t>>(
                                                               testkit::write_pcm_wav(1, 8'000, 8, 20)))
                  .has_value());
  pelmora_pictures::check_picture("workshop_speech_banks.png", width_, height_, picture(4, false));
}

// A game folder without speech data: the cue list says that the catalogue could not be loaded and
// why, rather than that it is loading.
TEST_F(WorkshopImageTest, TheSpeechBanksPageWithoutSpeechData) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Banks;
  pages_.banks.library_loaded = true;
  pages_.banks_desktop.speech_data = false;
  pelmora_pictures::check_picture("workshop_speech_banks_no_catalogue.png", width_, height_,
                                  picture(4, false));
  EXPECT_FALSE(pages_.bank_page.catalogue_failure.empty());
}

// The same folder with the bank list open: it says that the game data has no speech banks.
TEST_F(WorkshopImageTest, TheSpeechBanksPickerWithoutBanks) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Banks;
  pages_.banks.library_loaded = true;
  pages_.banks_desktop.speech_data = false;
  pages_.bank_page.picker_open = true;
  pelmora_pictures::check_picture("workshop_speech_banks_no_banks.png", width_, height_, picture(4, false));
}

// The game's own bank with the bank list open over the card.
TEST_F(WorkshopImageTest, TheSpeechBanksPickerOverAGameBank) {
  if (!surface_ready()) return;
  pages_.shown = Shown::Banks;
  pages_.banks.library_loaded = true;
  pages_.banks.selected_game_bank = "Pirate";
  pages_.bank_page.picker_open = true;
  pelmora_pictures::check_picture("workshop_speech_banks_picker.png", width_, height_, picture(4, false));
}

}  // namespace
}  // namespace zk::pelmora_workshop
