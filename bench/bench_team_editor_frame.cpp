// One UI frame of each team editor with a full library of 100 teams, run as the native window runs it
// (the frame pass with the accessibility tree on): the original-style team library page in team-form
// mode (the team details dialog over the still setup picture with six pool teams in its lists, every
// bitmap and icon the page paints, the options row and the status region), and the modern team
// editor with a team selected, its rankings section open and the team's statistics shown. Goal: at
// most 1.5 ms per frame each.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_editor_page.h"
#include "zk/team_frontend/team_library_page.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/team_frontend_files/team_rankings.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

#include "frame_runner.h"

namespace bench_team_editor_frame {
namespace {

using namespace zk;

// Owns all that the original-style page works on. The order of the members matters: pages is built
// from slot, list from pages, state and the strings and optionals above it, and desk from list.
// Members are initialised in the order they are declared, so one moved above something it is built
// from would use it too early.
struct BenchPage {
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kLibraryEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string legacy_file{team_frontend_files::kDefaultLegacyTeamFile};
  std::string desktop_status;
  std::optional<team_frontend_files::TeamPageRef> origin;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  // Both maps stay empty until the first draw, since loading a texture needs a UI context, which
  // the constructor does not have.
  dialog_geometry::FrontendBitmaps bitmaps;
  dialog_geometry::FrontendBitmaps icons;
  team_frontend_files::TeamListDesk list{pages,  state,       legacy_file, nullptr, desktop_status,
                                         origin, fingerprint, {},          {}};
  team_frontend::TeamLibraryPageDesk desk{list};

  BenchPage() {
    team_library::TeamLibrary library;
    (void)team_library::append_team_records(library, testkit::write_numbered_team_pool(100));
    // The library is moved into the document here, so the team id below is read from the opened
    // document and not from the local variable.
    state.library_state = team_library::open_team_library_document(std::move(library));
    // Marks the load as already requested, since the library has been put in place by hand.
    state.library_load_requested = true;
    // Index 40 is the 41st of the 100 teams, so the selection lies well inside the list and not at
    // an end of it.
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[40].id);
    // The page gets the addresses of the two member maps, so textures added later by install are
    // seen without setting the pointers again. It also means that a BenchPage must stay where it
    // was constructed.
    list.resources.bitmaps = &bitmaps;
    desk.icons = &icons;
    desk.speech_bank_choices = {"Default", "Scottish", "Pirate"};
    // Six rows, named Team 1 to Team 6 with numbers 0 to 5. The flag is true for the first four
    // and false for the last two, and the final value climbs in steps of 20 from 0 to 100.
    for (std::uint64_t i = 0; i < 6; ++i)
      desk.backdrop.rows.push_back(
          {"Team " + std::to_string(i + 1), i, i < 4, static_cast<std::int32_t>(i * 20)});
    desk.backdrop.weapon_scheme = "Arms";
    desk.backdrop.option_scheme = "Rules";
  }

  // Fills both maps with plain grey textures in the listed sizes, so the benchmark needs no game
  // artwork. The ids are the keys under which the page's maps hold them.
  void install(const ui::UiContext& context) {
    const auto texture = [&](const char* name, std::uint64_t w, std::uint64_t h) {
      ui::ColorImage image;
      image.size = {w, h};
      image.source_size = {static_cast<float>(w), static_cast<float>(h)};
      // The pixel count has to agree with the size given above: the 640 x 480 bitmap takes 307,200
      // pixels.
      image.pixels.assign(w * h, ui::Color32::rgba(120, 120, 120, 255));
      return ui::load_ui_texture(context, name, std::move(image), {});
    };
    for (const auto& [id, w, h] :
         std::array<std::tuple<std::uint16_t, std::uint64_t, std::uint64_t>, 6>{{{227, 640, 480},
                                                                                 {248, 630, 400},
                                                                                 {451, 80, 24},
                                                                                 {235, 47, 60},
                                                                                 {238, 47, 60},
                                                                                 {260, 492, 311}}})
      bitmaps.emplace(id, texture(("bitmap " + std::to_string(id)).c_str(), w, h));
    // Icons go into their own map, so an id here cannot clash with a bitmap's.
    for (const auto& [id, w, h] : std::array<std::tuple<std::uint16_t, std::uint64_t, std::uint64_t>, 4>{
             {{244, 160, 16}, {147, 16, 16}, {143, 16, 16}, {145, 32, 16}}})
      icons.emplace(id, texture(("icon " + std::to_string(id)).c_str(), w, h));
  }

  void draw(ui::Ui& root) {
    // Loads the textures in the first frame only: install fills bitmaps, so the test fails from
    // then on. The icons come from the same call and need no test of their own.
    if (bitmaps.empty()) install(root.context());
    (void)team_frontend::draw_team_library_page(desk, root);
  }
};

// The modern team editor over the same library, its rankings section opened in the UI memory.
struct BenchModernPage {
  // As in BenchPage, slot comes before pages because pages is built from it.
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           std::nullopt,
                                           {},
                                           team_editor_storage::kLibraryEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string data_status;
  std::string legacy_file{team_frontend_files::kDefaultLegacyTeamFile};

  BenchModernPage() {
    team_library::TeamLibrary library;
    (void)team_library::append_team_records(library, testkit::write_numbered_team_pool(100));
    state.library_state = team_library::open_team_library_document(std::move(library));
    state.library_load_requested = true;
    // The selection is made once here and kept in state, so it carries over from frame to frame.
    team_editor_storage::select_team_for_editing(state, state.library_state.current.teams[40].id);
  }

  void draw(ui::Ui& root) {
    {
      // The flag's id is derived in two steps, from the root to the rankings heading and from
      // there to its "open" key. It has to match the id the section itself uses, or the section
      // would not see the flag.
      const ui::WidgetId header = ui::widget_id_with_key(root.id(), team_frontend_files::kRankingsKey);
      // The inner block ends the guard's life before the editor is drawn, so the UI memory is not
      // still held by it while the widgets run.
      const ui::WidgetMemoryGuard guard(root.context());
      // Written before every draw, so the section is set open in the first frame as well as in the
      // measured ones.
      guard.memory().put<bool>(ui::widget_id_with_key(header, "open"), true);
    }
    // The desk is made anew for each frame from the page's members; what must last between frames
    // lives in those members.
    team_form::TeamEditorDesk desk{pages, state, data_status, legacy_file};
    team_form::draw_team_editor(desk, root);
  }
};

// Lets either page run as a desktop application: it passes draw on to the page and ignores input
// and updates. Any type with a draw(ui::Ui&) will do. Only a reference is kept, so the page must
// outlive the app, which is why the benchmarks declare the page first.
template <class Page>
class BenchApp final : public ui::DesktopApp {
 public:
  explicit BenchApp(Page& page) : page_(page) {}
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override { page_.draw(root); }

 private:
  Page& page_;
};

void BM_OriginalTeamFormFrame(benchmark::State& state) {
  BenchPage page;
  // The template argument is deduced from the page, here BenchApp<BenchPage>.
  BenchApp app(page);
  bench_frames::FrameRunner frames(app, {800.0F, 600.0F});
  (void)frames.run();
  (void)frames.run();
  // Checked after the two unmeasured frames, the first of which also loads the textures. Without a
  // draft the form would not be showing, and the figure would be for a different page.
  if (!page.state.field_draft) {
    state.SkipWithError("the team form was not open");
    return;
  }
  // The pointer position lies inside the 800 x 600 window set above.
  frames.measure(state, {ui::InputEvent::pointer_moved({300.0F, 300.0F})});
}
BENCHMARK(BM_OriginalTeamFormFrame)->Unit(benchmark::kMicrosecond);

void BM_ModernTeamEditorFrame(benchmark::State& state) {
  BenchModernPage page;
  BenchApp app(page);
  // A much taller window than the original page gets, 2400 units high against 600, so the two
  // benchmarks' times are not for equal areas.
  bench_frames::FrameRunner frames(app, {1280.0F, 2400.0F});
  (void)frames.run();
  (void)frames.run();
  // The same guard as for the original page: with no draft there is no selected team to edit, so
  // the run ends with an error and reports no time.
  if (!page.state.field_draft) {
    state.SkipWithError("no team was selected");
    return;
  }
  frames.measure(state, {ui::InputEvent::pointer_moved({300.0F, 300.0F})});
}
BENCHMARK(BM_ModernTeamEditorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_team_editor_frame
