// A stand-in for the desktop's terrain editor in tests: a real terrain document, a code becomes a
// terrain at once (an island whose width follows the seed, so that two codes differ), and the named
// terrain library is kept by the test store on the real data job slot.
#pragma once

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fake_named_terrain_store.h"
#include "worker_wait.h"
#include "zk/base/ascii.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_editor/terrain_names.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::workshop_terrain_page::testing {

// Implements the page's editor interface with public fields that a test sets before a call or
// reads after it. Named library loads and saves run in the data job slot and take effect in
// pump_terrain_jobs, while a chooser job is just a seed that waits until finish_chooser_job turns
// it into a terrain or a failure. A named save goes in steps: commit_terrain_drafts queues the
// name, save_named_terrain checks it and either writes or asks about replacing, and
// resolve_named_terrain_confirmation takes the answer. The page sees all this through a snapshot
// built afresh at each call.
inline constexpr std::string_view kNoTerrain = "Choose or generate terrain first.";

// The island drawing of a seed: filled below a curve whose width grows with the seed.
inline terrain::SharedBytes island_drawing(std::uint32_t seed) {
  // One bit stands for one pixel: 240 bytes make a row of 1920 pixels, and there are 696 rows.
  std::vector<std::uint8_t> bits(240 * 696, 0);
  // The half width runs from 300 to 799. Seed 4 gives 304, and so does seed 504, so seeds that are
  // equal modulo 500 share a drawing.
  const int half = 300 + static_cast<int>(seed % 500);
  for (int y = 0; y < 696; ++y) {
    for (int x = 0; x < 1920; ++x) {
      const float dx = static_cast<float>(x - 960) / static_cast<float>(half);
      const float dy = static_cast<float>(y - 640) / 260.0F;
      // Sets the pixels inside an ellipse centred on x 960, y 640, with the lowest bit of a byte
      // leftmost. The centre pixel lands in byte 640 * 240 + 120 = 153720, bit 0.
      if (dx * dx + dy * dy <= 1.0F) bits[static_cast<std::size_t>(y) * 240 + x / 8] |= 1U << (x % 8);
    }
  }
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bits));
}

class FakeTerrainEditor final : public TerrainEditorPages {
 public:
  TerrainPageSnapshot terrain_page_snapshot() const override {
    TerrainPageSnapshot s;
    s.theme = request.theme;
    s.water = request.water;
    // A code that was typed in is shown as typed; with none, the code is formatted from the
    // request.
    s.code = code_text.empty() ? terrain::format_terrain_code(request) : code_text;
    s.status = status;
    // The names stay unset until a library exists, which keeps "not loaded yet" apart from "loaded
    // and empty".
    if (library) {
      s.saved_names.emplace();
      for (const NamedTerrain& t : *library) s.saved_names->push_back(t.name);
    }
    s.selected_saved = selected;
    s.replace_name = replace;
    s.busy = !slot.empty() || job_running;
    s.has_terrain = document.current.has_value();
    s.preview_current = s.has_terrain;
    // With a current terrain, it is unsaved unless an equal one was committed. With no current
    // terrain, it is unsaved only if something had been committed before.
    s.unsaved = document.current ? !(committed && terrain::terrain_request_eq(*document.current, *committed))
                                 : committed.has_value();
    s.cavern = request.cavern != 0;
    s.save_pending = pending_save.has_value();
    return s;
  }
  terrain_document::TerrainDocument& terrain_document() override { return document; }
  terrain_editor_live::ThemeLook theme_look() override { return look; }
  std::optional<ui::TextureId> current_appearance() override { return appearance; }
  void prepare_live_source() override { ++source_requests; }
  std::optional<terrain_editor_live::LiveSource> live_source() override { return source; }

  // Applies at most one finished job per call and returns without effect while the slot is empty
  // or its job has no message yet, so it can be called on each frame.
  void pump_terrain_jobs() override {
    if (slot.empty()) return;
    const data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    const auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    if (message == nullptr) return;
    if (const auto* loaded = std::get_if<data_source::UserContentLoaded>(message)) {
      auto outcome = store.named_terrains_loaded(*loaded);
      if (!outcome || !*outcome) {
        // A failed load still leaves an empty library rather than an unset one, so the snapshot
        // has a list of names and the status line carries the reason.
        library.emplace();
        status = outcome ? outcome->error() : "Stopped.";
        return;
      }
      library = std::move(**outcome);
      // The entry asked for is installed only when the library holds exactly that name. The wish
      // is dropped after a successful load whether it was found or not, so a later load does not
      // install it again.
      if (load_name) {
        const auto found =
            std::ranges::find_if(*library, [&](const NamedTerrain& t) { return t.name == *load_name; });
        if (found != library->end()) {
          terrain_document::install_current_terrain(document, terrain::copy_terrain_request(found->terrain));
          request = found->terrain.request;
          // Taken after the install, so a terrain that has just been loaded counts as saved.
          committed = document.current;
          selected = load_name;
        }
        load_name.reset();
      }
    } else if (const auto* saved = std::get_if<data_source::UserContentSaved>(message)) {
      auto outcome = store.named_terrains_saved(*saved);
      // A failed save changes nothing but the status: the library, the committed terrain and the
      // selection keep their earlier values.
      if (!outcome || !*outcome) {
        status = outcome ? outcome->error() : "Stopped.";
        return;
      }
      library = std::move(**outcome);
      committed = document.current;
      selected = saving_name;
      status = "Saved terrain " + saving_name + ".";
    }
  }
  bool named_library_requested() const override { return requested; }
  // The request is remembered even without a folder. In that case the library becomes empty at
  // once and no job starts; otherwise the list arrives later through pump_terrain_jobs.
  void start_named_terrain_library_load(std::optional<std::string> to_load) override {
    requested = true;
    load_name = std::move(to_load);
    if (!folder) {
      library.emplace();
      return;
    }
    auto started = store.start_named_terrain_load(slot, folder);
    if (!started) status = std::move(started.error());
  }
  void save_named_terrain() override {
    // Waits while the slot holds a job or a refusal has not been collected. The queued name
    // survives such a call, so a later one can still carry out the save.
    if (!slot.empty() || refused || !pending_save) return;
    auto checked = terrain::check_typed_library_name(*pending_save);
    if (!checked) {
      // The queued name is kept here and cleared by take_named_terrain_refusal; the flag stops the
      // same bad name from being checked again in the meantime.
      library_message = checked.error();
      refused = true;
      return;
    }
    name = *checked;
    pending_save.reset();
    if (!document.current) {
      status = std::string(kNoTerrain);
      return;
    }
    // A name the library holds in any letter case asks first; replaced, the entry takes the name
    // as it was typed, as the terrain editor's library stores it.
    if (library && terrain::library_save_step(std::span<const NamedTerrain>(*library), name) ==
                       terrain::LibrarySaveStep::AskReplace) {
      replace = name;
      return;
    }
    write(name);
  }
  // Hands a refusal over once: the flag, the queued name and the message are all cleared, so the
  // next call gives nothing.
  std::optional<std::string> take_named_terrain_refusal() override {
    if (!refused) return std::nullopt;
    refused = false;
    pending_save.reset();
    return std::exchange(library_message, std::string());
  }
  void resolve_named_terrain_confirmation(bool yes) override {
    // The question is cleared before the answer is acted on, so a second answer finds no target
    // and writes nothing.
    const std::optional<std::string> target = std::exchange(replace, std::nullopt);
    if (!target) return;
    if (yes) write(*target);
  }
  // The purpose is recorded even when there is no terrain to commit, so a test can see that the
  // page asked.
  void commit_terrain_drafts(TerrainCommitPurpose purpose) override {
    commits.push_back(purpose);
    if (!document.current) {
      status = std::string(kNoTerrain);
      return;
    }
    switch (purpose) {
      case TerrainCommitPurpose::SaveUnderName:
        // This only queues the name; the check and the write happen in save_named_terrain.
        pending_save = name;
        library_message.clear();
        break;
      case TerrainCommitPurpose::ChooseAndLeave:
      case TerrainCommitPurpose::PrepareForSetup:
        // Both leaving purposes keep a separate copy of the terrain and add to the same counter as
        // leave_current_page.
        chosen = terrain::copy_terrain_request(*document.current);
        ++leaves;
        break;
    }
  }
  std::expected<void, std::string> load_terrain_code_text(std::string_view code) override {
    if (!slot.empty()) return std::unexpected(std::string("Wait for the current terrain operation first."));
    // The counter seeds the random stream, so successive calls get different streams while a
    // repeated test run gets the same ones. It rises even when the code is then rejected.
    terrain::FrontendRandom stream{static_cast<std::uint32_t>(++codes_made)};
    auto parsed = terrain::parse_terrain_code_of_kind(terrain::TerrainCodeKind::OriginalAscii, code, stream);
    if (!parsed) return std::unexpected(parsed.error().message());
    request.shape_seed = parsed->shape_seed;
    // A code without roughness leaves the request's earlier roughness in place.
    if (parsed->roughness) {
      request.roughness_short = parsed->roughness->short_roughness;
      request.roughness_long = parsed->roughness->long_roughness;
    }
    code_text = std::string(code);
    terrain::SavedTerrain made;
    made.request = request;
    made.drawing = island_drawing(request.shape_seed);
    made.stale = 1;
    terrain_document::install_current_terrain(document, std::move(made));
    status = "Terrain ready.";
    return {};
  }
  // Changes the request and the code text together, because the snapshot takes the type from one
  // and the code from the other. The installed terrain stays as it is.
  std::expected<void, std::string> change_terrain_type(bool cavern) override {
    request.cavern = cavern ? 1 : 0;
    code_text = terrain_editor::shape_code_with_type(code_text, cavern);
    return {};
  }
  std::vector<std::string> list_terrain_themes() const override { return {"Art", "-Hidden", "Beach"}; }
  std::vector<std::string> list_water_folders() const override { return {"Water/Blue"}; }
  std::expected<void, std::string> change_terrain_resources(std::optional<std::string> theme,
                                                            std::optional<std::string> water) override {
    if (theme) request.theme = *theme;
    if (water) request.water = *water;
    return {};
  }
  std::expected<void, std::string> start_bitmap_import(const std::string& in_folder,
                                                       const std::string& file) override {
    imports.push_back(in_folder + "|" + file);
    return {};
  }
  std::string& name_draft() override { return name; }
  void set_terrain_status(std::string text) override { status = std::move(text); }
  // As the desktop's editor does, an edited drawing no longer looks like the terrain's appearance.
  void drawing_edited() override {
    ++edits;
    appearance.reset();
  }
  void request_frontend_sound(std::uint8_t sound) override { sounds.push_back(sound); }
  bool stacked_on_setup() const override { return on_setup; }
  void leave_current_page() override { ++leaves; }
  void discard_terrain_edits() override { ++discards; }
  bool terrain_page_shown() const override { return shown; }

  // The chooser's side: a family and a start library the test sets, a mission reader the test gives,
  // and jobs that either finish at the next `finish_job` or are refused with a status line.
  ChooserFamily terrain_family() const override { return family; }
  std::optional<std::filesystem::path> game_data_folder() const override { return game_data; }
  std::optional<std::uint64_t> asset_store_identity() const override { return store_identity; }
  terrain_editor::MissionReader mission_reader() const override {
    // Counts through a const method, hence the mutable counter; a test reads it to learn how many
    // readers were asked for.
    ++readers_made;
    return missions;
  }
  terrain_editor::ThreadStarter mission_thread_starter() const override { return starter; }
  void build_chooser_previews() override { ++preview_builds; }
  void start_terrain_family_load() override { ++family_loads; }
  void load_original_start_library() override { ++start_library_loads; }
  void submit_landscape_job(std::size_t choice) override {
    // Recorded before the job is tried, so a refused choice is listed too. The seed is the choice
    // plus 100: choice 4 makes a terrain with seed 104, which a test can recognise.
    submitted.push_back(choice);
    start_chooser_job(static_cast<std::uint32_t>(choice + 100));
  }
  void adopt_original_terrain(const OriginalTerrainChoice& choice) override {
    // Also recorded before the job is tried; here the choice's own number serves as the seed.
    adopted.push_back(choice);
    start_chooser_job(choice.number);
  }
  // Identifies the terrain by the address of its landscape, or of its drawing when it has no
  // landscape. The returned pointer shares ownership, so while a caller holds it the address
  // cannot be reused by a newer terrain.
  std::shared_ptr<const void> current_terrain_identity() const override {
    if (!document.current) return nullptr;
    return document.current->landscape ? std::shared_ptr<const void>(document.current->landscape)
                                       : std::shared_ptr<const void>(document.current->drawing);
  }
  bool terrain_job_running() const override { return job_running; }

  // The running chooser job ends: its terrain becomes current, unless it is to fail.
  void finish_chooser_job() {
    if (!chooser_job) return;
    const std::uint32_t seed = *std::exchange(chooser_job, std::nullopt);
    // Cleared before the failure check, so the job no longer counts as running after either
    // ending.
    job_running = false;
    if (fail_chooser_job) {
      status = "The terrain could not be prepared.";
      return;
    }
    terrain::SavedTerrain made;
    made.request = request;
    made.request.shape_seed = seed;
    made.drawing = island_drawing(seed);
    // A newly allocated landscape gives the terrain a new identity even if the same seed is used
    // twice. Its 16 bytes all hold the seed's low byte.
    made.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, static_cast<std::uint8_t>(seed));
    terrain_document::install_current_terrain(document, std::move(made));
    status = "Terrain ready.";
  }

  // Runs the slot's job to its end and applies it.
  void finish_job() {
    EXPECT_TRUE(platform::testing::run_until([this] { return slot.empty(); }, [this] { pump_terrain_jobs(); },
                                             "the terrain job's answer"));
  }

  terrain_document::TerrainDocument document;
  terrain::TerrainRequest request{.theme = "Art", .water = "Water/Blue"};
  std::string code_text;
  std::string status;
  std::string name;
  std::string library_message;
  // Unset until a load has been answered, or refused for want of a folder.
  std::optional<NamedTerrains> library;
  std::optional<std::string> selected;
  std::optional<std::string> replace;
  std::optional<std::string> pending_save;
  std::optional<std::string> load_name;
  // The terrain as last loaded or saved by name, against which the snapshot decides whether there
  // are unsaved changes.
  std::optional<terrain::SavedTerrain> committed;
  std::optional<terrain::SavedTerrain> chosen;
  std::optional<std::string> folder;
  // The name of the save in progress; it becomes the selection once the write has succeeded.
  std::string saving_name;
  data_source::DataJobSlot slot;
  FakeNamedTerrainStore store;
  terrain_editor_live::ThemeLook look;
  std::optional<ui::TextureId> appearance;
  std::optional<terrain_editor_live::LiveSource> source;
  int source_requests = 0;
  std::vector<TerrainCommitPurpose> commits;
  std::vector<std::string> imports;
  std::vector<std::uint8_t> sounds;
  bool requested = false;
  bool refused = false;
  bool on_setup = false;
  bool shown = true;         // the shell still shows the terrain workshop
  bool job_running = false;  // a terrain job of the editor's own is running
  ChooserFamily family;
  std::optional<std::filesystem::path> game_data;
  std::optional<std::uint64_t> store_identity;
  // By default the reader sends nothing, so a worker that runs it ends without landscapes.
  terrain_editor::MissionReader missions = [](const chooser::MissionCatalogueSender&) {};
  // By default the body runs on the calling thread, so reading is over before the starter returns.
  // A test that needs to observe a running worker puts a real thread here.
  terrain_editor::ThreadStarter starter = [](std::string_view,
                                             std::function<void()> body) -> std::expected<void, std::string> {
    body();
    return {};
  };
  std::optional<std::string> refuse_chooser_jobs;  // the status line a refused job leaves
  bool fail_chooser_job = false;
  // The seed of the running chooser job. A test may set job_running alone to make the editor look
  // busy; finish_chooser_job then does nothing, because this is empty.
  std::optional<std::uint32_t> chooser_job;
  std::vector<std::size_t> submitted;
  std::vector<OriginalTerrainChoice> adopted;
  mutable int readers_made = 0;
  int preview_builds = 0;
  int family_loads = 0;
  int start_library_loads = 0;
  int leaves = 0;
  int discards = 0;
  int edits = 0;
  int codes_made = 0;

 private:
  // Either refusal leaves no new job and only a status line behind, so the status text is where
  // the caller finds the reason. The refusal set by a test is looked at before a running job.
  void start_chooser_job(std::uint32_t seed) {
    if (refuse_chooser_jobs) {
      status = *refuse_chooser_jobs;
      return;
    }
    if (job_running) {
      status = "Wait for the current terrain operation first.";
      return;
    }
    job_running = true;
    chooser_job = seed;
    status = "Preparing terrain\u2026";
  }
  void write(const std::string& target) {
    if (!folder || !library || !document.current) {
      status = "user storage is unavailable";
      return;
    }
    // The new entry goes into a copy. The library itself changes only when pump_terrain_jobs
    // receives the successful answer, so a failed write leaves the shown names alone.
    NamedTerrains next = *library;
    if (auto put = terrain::put_library_entry(
            next, NamedTerrain{target, terrain::copy_terrain_request(*document.current)});
        !put) {
      status = std::move(put.error());
      return;
    }
    saving_name = target;
    auto started = store.start_named_terrain_save(slot, folder, std::move(next));
    if (!started) status = std::move(started.error());
  }
};

}  // namespace zk::workshop_terrain_page::testing
