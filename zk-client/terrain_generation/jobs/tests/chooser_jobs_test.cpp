// The chooser's jobs on a fixture game folder with mission 1, a GULF theme and a five-terrain start
// library: the imports over the game data and over a picked folder with their boxed results, the
// family restore and its shared slot, the mission preparation and the landscape catalogue, each
// through its job and the slot's poll, and cancellation at every check point of the start library.
#include "zk/terrain_jobs/chooser_jobs.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "data_job_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/start_library/game_start_library.h"
#include "zk/start_library/start_library.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/family_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/testkit/theme_builder.h"

namespace zk::terrain_jobs {
namespace {

using data_source::DataJobContext;
using data_source::DataJobMessage;
using data_source::test_support::failure;
using data_source::test_support::store_of;

// Compared as exact text, so a job that stops for any other reason fails these checks even if it
// also leaves no result.
constexpr std::string_view kCancelled = "Loading cancelled. Previous resources retained.";

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Builds one level payload. With drawing set it gets second mode 2, the graphic flag and a mask;
// without it the mode and flag are 0 and no mask is set, so the import has to produce the picture
// from the generator words.
std::vector<std::uint8_t> level(bool drawing, std::string name) {
  testkit::LevelPayloadSpec spec;
  spec.modes = {1, static_cast<std::uint8_t>(drawing ? 2 : 0)};
  // The cast stores -5 as the unsigned word 4294967291. It has to be read back as signed to clamp
  // to 0, while 250 lies above the upper bound and clamps to 100.
  spec.generator_words = {0x1235, 77, static_cast<std::uint32_t>(-5), 250, 40};
  // The fourth and fifth names select the theme and the water. "Gulf" has to find Data/LEVEL/GULF
  // despite the different case, and "Blue" has to find Data/Water/Blue.
  spec.names = {std::move(name), "", "", "Gulf", "Blue"};
  spec.graphic_flag = drawing ? 1 : 0;
  // 1920 by 696 pixels at one bit each are 1336320 bits, or 167040 bytes. The byte 0x80 differs
  // from its converted form 0x01, so a skipped conversion would show.
  if (drawing) spec.mask.assign(167040, 0x80);
  return testkit::write_level_payload(spec);
}

std::vector<std::uint8_t> start_library_file() {
  // The order matters to the tests: index 0 must be a level with a drawing, index 1 one without,
  // and index 4 must be Epsilon.
  const std::vector<std::vector<std::uint8_t>> levels = {level(true, "Alpha"), level(false, "Beta"),
                                                         level(false, "Gamma"), level(true, "Delta"),
                                                         level(false, "Epsilon")};
  return testkit::write_legacy_terrain(levels);
}

void write_game_data(testkit::GameFolder& folder) {
  // The theme and water folders must exist because both the start library's levels and the
  // mission's level refer to them by name.
  testkit::fixture_theme().write_theme_folder(folder, "Data/LEVEL/GULF");
  folder.add_file("Data/Water/Blue/Water.dir", "x");
  std::array<std::uint32_t, 16> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i + 1);
  // Files go in under mission 1 alone. Other tests rely on this: preparing mission 2 and the
  // catalogue's second entry must both fail.
  const auto add = [&folder](std::string_view name, const std::vector<std::uint8_t>& bytes) {
    folder.add_file(start_library::mission_member_path(1, name), bytes);
  };
  add("MISSION.DAT", bytes_of(testkit::mission_descriptor_text(values)));
  add("MISSION.OPT", testkit::write_default_option_scheme());
  add("MISSION.WEP", testkit::write_playable_weapon_scheme());
  std::vector<testkit::TeamRecordContent> teams(2);
  teams[0].name = "Mission Heroes";
  teams[1].name = "Mission Foes";
  add("MISSION.ST1", testkit::write_team_pool(teams));
  testkit::LevelPayloadSpec lev;
  // This level also carries no mask, so its landscape comes from the generator words. The
  // catalogue test expects a preview 160 wide from it.
  lev.modes = {0, 1};
  lev.generator_words = {0x0001E240, 77, static_cast<std::uint32_t>(-5), 250, 60};
  lev.names[3] = "Gulf";
  lev.names[4] = "Blue";
  // The mission's level is deflated before it is stored, while the start library's payloads go to
  // the legacy writer as they are.
  add("MISSION.LEV", testkit::write_deflated_lev(testkit::write_level_payload(lev)));
  folder.add_file("User/start.dat", start_library_file());
  testkit::MonoBmpSpec bmp;
  bmp.width = 240;
  bmp.height = 87;
  // BMP rows are padded to a multiple of four bytes: 240 pixels need 30 bytes but take 32. The
  // buffer is therefore sized by the stride and not by the width divided by eight.
  bmp.pixels.assign(static_cast<std::size_t>(testkit::mono_bmp_stride(240)) * 87, 0xAA);
  folder.add_file("User/small.bmp", testkit::write_mono_bmp(bmp));
}

// Waits for the slot's one message.
DataJobMessage wait_for(data_source::DataJobSlot& slot) {
  data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the chooser job's answer");
  if (auto* message = std::get_if<DataJobMessage>(&poll)) return std::move(*message);
  // EXPECT is used because gtest's ASSERT macros cannot return from a function with a result. The
  // caller still gets an ordinary failure message, so its own check prints "timeout" and the test
  // ends normally.
  EXPECT_FALSE(std::holds_alternative<data_source::PollDiscarded>(poll));
  return data_source::Failed{"timeout"};
}

// A job called directly can fail in two ways: with its own error string, or with a message that
// carries a failure. Both are reduced to one text so that it can be compared with the import's
// sentence.
std::string chooser_job_failure(const std::expected<DataJobMessage, std::string>& result) {
  return result ? failure(*result) : result.error();
}

// Returns null for a message of another kind, which the callers assert on. The pointer is borrowed
// from the message, so the message must outlive it. The cast is unchecked and relies on the import
// jobs boxing a ChooserImport.
const chooser::ChooserImport* import_of(const DataJobMessage& message) {
  const auto* imported = std::get_if<data_source::TerrainImported>(&message);
  return imported == nullptr ? nullptr : static_cast<const chooser::ChooserImport*>(imported->import.get());
}

// The start library that raises the job's flag as call `raise_after` of any service returns, so
// that each of the job's later check points can be reached with the flag set.
class FlagRaisingLibrary final : public chooser::StartLibraryServices {
 public:
  // The context is kept by reference and must outlive this object. Calls are counted from zero, so
  // a raise_after of -1 matches no call and the library merely counts.
  FlagRaisingLibrary(const DataJobContext& context, int raise_after)
      : context_(context), raise_after_(raise_after) {}
  // Mutable because the service methods are const. The cancellation test reads it after a full run
  // to learn how many calls there are to interrupt.
  mutable int calls = 0;

  std::expected<chooser::MissionBundle, base::TextError> read_mission_bundle(
      const assets::AssetStore& store, std::uint8_t mission,
      terrain::TerrainCancelToken* token) const override {
    return after(real_.read_mission_bundle(store, mission, token));
  }
  std::expected<chooser::MissionLandscape, base::TextError> parse_mission_members(
      const chooser::MissionBundle& bundle, std::uint8_t mission) const override {
    return after(real_.parse_mission_members(bundle, mission));
  }
  std::expected<chooser::CatalogueNameLists, base::TextError> build_catalogue_name_lists(
      const assets::AssetStore& store, terrain::TerrainCancelToken* token) const override {
    return after(real_.build_catalogue_name_lists(store, token));
  }
  std::expected<std::string, base::TextError> resolve_catalogue_name(
      std::span<const chooser::CatalogueName> list, std::string_view name) const override {
    return after(real_.resolve_catalogue_name(list, name));
  }
  std::expected<chooser::StartingTerrainNumbers, base::TextError> check_starting_terrain_numbers(
      const formats::LegacyTerrainRecord& record) const override {
    return after(real_.check_starting_terrain_numbers(record));
  }
  std::expected<terrain::OneBitPlane, base::TextError> convert_frontend_terrain_graphic(
      std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
      terrain::TerrainCancelToken* token) const override {
    return after(real_.convert_frontend_terrain_graphic(width, height, rows, token));
  }

 private:
  // The real service has already returned when this runs, since its result is the argument. The
  // flag therefore rises between services and not inside the call being counted.
  template <typename T>
  T after(T result) const {
    // The old count is compared before it goes up: raise_after 0 raises the flag on the first
    // call, 2 on the third. The shared counter covers all services, so the number is a position in
    // the whole job.
    if (calls++ == raise_after_) context_.cancel->store(true);
    // The result is passed on unchanged, even when the flag was just raised. The job must notice
    // the flag itself, because no service error tells it to stop.
    return result;
  }
  const DataJobContext& context_;
  int raise_after_;
  // The real implementation does the work, so the interrupted runs follow the same sequence of
  // calls as the counting run.
  start_library::GameStartLibrary real_;
};

class ChooserJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are written before the store is made, so the store does not have to notice files
    // that arrive later.
    write_game_data(folder_);
    store_ = store_of(folder_);
  }
  // Declared before store_, so it is destroyed after the fixture has released its hold on the
  // store that reads from it.
  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_;
};

TEST_F(ChooserJobs, GameDataStartLibraryImportsFiveChoicesOnTheSlot) {
  data_source::DataJobSlot slot;
  // The request holds the path, an identity chosen by the caller, and the kind. The identity must
  // come back unchanged in the result, which lets a page match an answer to its question.
  ASSERT_TRUE(
      start_game_data_import(slot, store_, {"User/start.dat", 7, chooser::ChooserImportKind::StartLibrary}));
  const DataJobMessage message = wait_for(slot);
  const auto* imported = import_of(message);
  ASSERT_NE(imported, nullptr) << failure(message);
  const auto& library = std::get<chooser::StartLibraryImport>(*imported);
  EXPECT_EQ(library.request_identity, 7u);
  const auto& choices = *library.choices;
  EXPECT_EQ(*choices[0].name, "Alpha");
  EXPECT_EQ(*choices[4].name, "Epsilon");
  for (const auto& choice : choices) {
    EXPECT_EQ(choice.theme_directory, "Data/LEVEL/GULF");
    EXPECT_EQ(choice.water_directory, "Data/Water/Blue");
    // The roughness words -5 and 250 are clamped to 0 and 100.
    EXPECT_EQ(choice.roughness_short, 0);
    EXPECT_EQ(choice.roughness_long, 100);
  }
  // Alpha keeps the full size of its mask. Beta has no drawing and comes back with a picture 160
  // wide.
  EXPECT_EQ(choices[0].image->width, 1920);
  EXPECT_EQ(choices[1].image->width, 160);
  // The input byte 0x80 of the drawing becomes 0x01.
  EXPECT_EQ(choices[0].image->bytes.front(), 0x01);
}

TEST_F(ChooserJobs, FolderImportIndexesThePickedFolder) {
  const std::string user = (std::filesystem::path(folder_.root()) / "User").string();
  data_source::DataJobSlot slot;
  // The path is relative to the picked folder, so it is "small.bmp" here and not "User/small.bmp"
  // as it would be over the game folder.
  ASSERT_TRUE(start_folder_import(slot, user, {"small.bmp", 3, chooser::ChooserImportKind::MonoBitmap}));
  const DataJobMessage message = wait_for(slot);
  const auto* imported = import_of(message);
  ASSERT_NE(imported, nullptr) << failure(message);
  const auto& single = std::get<chooser::SingleImport>(*imported);
  EXPECT_EQ(single.request_identity, 3u);
  // The 240 by 87 bitmap is enlarged eight times in both directions: 240 * 8 = 1920 and 87 * 8 =
  // 696.
  EXPECT_EQ(single.terrain->drawing->width, 1920);
  EXPECT_EQ(single.terrain->drawing->height, 696);

  // A picked folder that holds its own themes yields the start library's five choices, with the
  // digest the same file and directories give over the game data.
  ASSERT_TRUE(start_folder_import(slot, folder_.root(),
                                  {"User/start.dat", 4, chooser::ChooserImportKind::StartLibrary}));
  // The slot is used again for the next import, but only after wait_for has taken the message of
  // the one before.
  const DataJobMessage from_folder = wait_for(slot);
  ASSERT_NE(import_of(from_folder), nullptr) << failure(from_folder);
  ASSERT_TRUE(
      start_game_data_import(slot, store_, {"User/start.dat", 4, chooser::ChooserImportKind::StartLibrary}));
  const DataJobMessage from_game_data = wait_for(slot);
  ASSERT_NE(import_of(from_game_data), nullptr) << failure(from_game_data);
  const auto& folder_library = std::get<chooser::StartLibraryImport>(*import_of(from_folder));
  EXPECT_EQ(folder_library.choices->size(), 5u);
  // Both requests have the same path, identity and kind, so the two runs differ only in how the
  // files are found.
  EXPECT_EQ(folder_library.digest, std::get<chooser::StartLibraryImport>(*import_of(from_game_data)).digest);

  // A folder that is not there fails at indexing with the index's own sentence.
  const start_library::GameStartLibrary library;
  const DataJobContext context;
  const std::string missing = (std::filesystem::path(folder_.root()) / "Nowhere").string();
  terrain::TerrainCancelToken token;
  // The import is called directly to obtain the expected sentence. The check then holds if the
  // wording changes, but fails if the job rewords or replaces the error.
  const auto direct = chooser::import_folder_chooser_terrain(
      missing, {"small.bmp", 3, chooser::ChooserImportKind::MonoBitmap}, token, library);
  ASSERT_FALSE(direct);
  EXPECT_EQ(chooser_job_failure(import_folder_terrain_job(
                missing, {"small.bmp", 3, chooser::ChooserImportKind::MonoBitmap}, library, context)),
            direct.error().message());
}

TEST_F(ChooserJobs, ImportErrorsAreTheImportsOwnSentences) {
  const start_library::GameStartLibrary library;
  const DataJobContext context;
  // The start library file is asked for as an image, so the import refuses its content. The
  // expected text comes from the same import called without the job.
  EXPECT_EQ(chooser_job_failure(import_game_data_terrain_job(
                *store_, {"User/start.dat", 1, chooser::ChooserImportKind::Image}, library, context)),
            [&] {
              terrain::TerrainCancelToken token;
              return chooser::import_chooser_terrain(
                         *store_, {"User/start.dat", 1, chooser::ChooserImportKind::Image}, token, library)
                  .error()
                  .message();
            }());
}

TEST_F(ChooserJobs, CancellingAtEveryCheckPointLeavesNoResult) {
  // Before the start nothing is read: a missing file still answers with the cancellation.
  DataJobContext before;
  before.cancel->store(true);
  const start_library::GameStartLibrary library;
  EXPECT_EQ(failure(data_source::run_terrain_job_frame(
                before,
                [&](const DataJobContext& c) {
                  return import_game_data_terrain_job(
                      *store_, {"User/none.dat", 1, chooser::ChooserImportKind::StartLibrary}, library, c);
                })),
            kCancelled);

  int total = 0;
  {
    const DataJobContext context;
    // With -1 the flag stays down and the job runs to its end, which gives the number of service
    // calls for the loop below.
    FlagRaisingLibrary counting(context, -1);
    const DataJobMessage done = data_source::run_terrain_job_frame(context, [&](const DataJobContext& c) {
      return import_game_data_terrain_job(
          *store_, {"User/start.dat", 1, chooser::ChooserImportKind::StartLibrary}, counting, c);
    });
    ASSERT_NE(import_of(done), nullptr) << failure(done);
    total = counting.calls;
  }
  // Guards the loop: with a total of zero it would run no round and the test would pass without
  // checking anything.
  ASSERT_GT(total, 10);
  // The last round raises the flag after the final service call, so the job or its frame must
  // still look at the flag once the work is done. Each round has a new context and library, so
  // flag and count start afresh.
  for (int raise = 0; raise < total; ++raise) {
    const DataJobContext context;
    FlagRaisingLibrary raising(context, raise);
    const DataJobMessage message = data_source::run_terrain_job_frame(context, [&](const DataJobContext& c) {
      return import_game_data_terrain_job(
          *store_, {"User/start.dat", 1, chooser::ChooserImportKind::StartLibrary}, raising, c);
    });
    EXPECT_EQ(failure(message), kCancelled) << "flag raised after service call " << raise;
  }
}

std::vector<std::uint8_t> family_file(std::string label) {
  testkit::FamilyFileSpec spec;
  // All cards get the same label. Files made with different labels differ in their bytes, which
  // lets the tests tell one family from another.
  for (auto& card : spec.cards) card.label = label;
  return testkit::write_family_file(spec);
}

// The reader owns its copy of the bytes and can outlive the caller's vector. A context given as
// raise is only pointed to and must outlive the reader.
chooser::FamilyContentReader reader_of(std::vector<std::uint8_t> bytes,
                                       const DataJobContext* raise = nullptr) {
  return
      [bytes = std::move(bytes), raise](
          const chooser::FamilyContentRequest&) -> std::expected<std::vector<std::uint8_t>, base::TextError> {
        // The flag is raised during the read, yet the read succeeds. The restore must therefore
        // check the flag after reading and before it leaves a new family in the slot.
        if (raise != nullptr) raise->cancel->store(true);
        return bytes;
      };
}

TEST(FamilyRestoreJob, SendsTheFileAsUserContentAndKeepsTheFamily) {
  // Shared because the worker and the test both use the slot; shared ownership keeps it alive
  // until the last of them lets go.
  auto family_slot = std::make_shared<chooser::FamilyPreparationSlot>();
  const auto bytes = family_file("Restored");
  data_source::DataJobSlot slot;
  ASSERT_TRUE(start_family_restore(slot, reader_of(bytes), {"terrain-family.bin"}, family_slot));
  const DataJobMessage message = wait_for(slot);
  const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message);
  ASSERT_NE(loaded, nullptr) << failure(message);
  const auto* content = static_cast<const data_source::UserContent*>(loaded->outcome.get());
  EXPECT_EQ(content->name, "terrain-family.bin");
  EXPECT_EQ(content->bytes, bytes);
  // The message holds the family in the slot; the page that takes it keeps it.
  const auto family = family_slot->peek();
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(family->digest, base::sha256(bytes));
  ASSERT_NE(content->write, nullptr);
  // Without keep(), dropping the message would undo the write and put back what the slot held
  // before.
  content->write->keep();
}

// The restore's result dropped without being taken: the slot goes back to the family it held.
TEST(FamilyRestoreJob, AResultDroppedUntakenPutsTheSlotBack) {
  chooser::FamilyPreparationSlot family_slot;
  const DataJobContext context;
  DataJobMessage first =
      restore_terrain_family_job(reader_of(family_file("Old")), {"terrain-family.bin"}, family_slot, context);
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(first)) << failure(first);
  static_cast<const data_source::UserContent*>(std::get<data_source::UserContentLoaded>(first).outcome.get())
      ->write->keep();
  // Overwriting the message destroys the write handle. As keep() was called first, the old family
  // stays in the slot, which the next lines confirm.
  first = data_source::Failed{};
  const auto old = family_slot.peek();
  ASSERT_NE(old, nullptr);
  {
    const DataJobMessage dropped = restore_terrain_family_job(reader_of(family_file("New")),
                                                              {"terrain-family.bin"}, family_slot, context);
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(dropped)) << failure(dropped);
    // The new family is visible in the slot as soon as the job returns, before anyone has taken
    // the result.
    EXPECT_NE(family_slot.peek(), old);
  }
  // The closing brace destroyed the dropped message. The comparison is by pointer, so the very
  // same family object must be back and not an equal copy.
  EXPECT_EQ(family_slot.peek(), old);
}

// A cancellation that comes after the restore wrote the slot, however late (after the job's own last
// look at the flag, or after the send), leaves the slot as it was and no result.
TEST(FamilyRestoreJob, ACancellationAfterTheWriteLeavesTheSlotAsItWas) {
  // The cancellation lands at a different moment of the worker's run from round to round, so the
  // race is repeated to meet more of the possible orders.
  for (int round = 0; round < 20; ++round) {
    auto family_slot = std::make_shared<chooser::FamilyPreparationSlot>();
    data_source::DataJobSlot slot;
    ASSERT_TRUE(
        start_family_restore(slot, reader_of(family_file("Late")), {"terrain-family.bin"}, family_slot));
    // The cancellation must come after the write and may come before the worker's end: the slot is
    // watched closely rather than through the worker's end.
    const auto written_by = std::chrono::steady_clock::now() + platform::testing::kJobWaitBound;
    // The wait is a short polling loop with a deadline, so a restore that never writes fails the
    // test and does not hang it.
    while (family_slot->peek() == nullptr) {
      ASSERT_LT(std::chrono::steady_clock::now(), written_by) << "The family restore never wrote the slot.";
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    data_source::cancel_data_job(slot);
    data_source::DataJobPoll poll =
        data_source::test_support::wait_for_data_job(slot, "the cancelled restore's answer");
    // Idle would mean that the job gave no answer. A cancellation message and a discarded result
    // are both accepted, because either can come out of the race.
    ASSERT_FALSE(std::holds_alternative<data_source::PollIdle>(poll));
    if (const auto* message = std::get_if<DataJobMessage>(&poll)) {
      EXPECT_EQ(failure(*message), kCancelled);
    }
    // Releases whatever the poll still holds before the slot is checked, since a write handle in a
    // message takes effect only when it is destroyed.
    poll = data_source::PollIdle{};
    EXPECT_EQ(family_slot->peek(), nullptr) << "round " << round;
  }
}

TEST(FamilyRestoreJob, ACancelledOrFailedRestoreLeavesTheSlotAsItWas) {
  chooser::FamilyPreparationSlot family_slot;
  {
    const DataJobContext context;
    const DataJobMessage taken = restore_terrain_family_job(reader_of(family_file("Old")),
                                                            {"terrain-family.bin"}, family_slot, context);
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(taken)) << failure(taken);
    // The old family is kept for good, so the slot has a known content that the three failed
    // restores below must leave in place.
    static_cast<const data_source::UserContent*>(
        std::get<data_source::UserContentLoaded>(taken).outcome.get())
        ->write->keep();
  }
  const auto old = family_slot.peek();
  ASSERT_NE(old, nullptr);

  DataJobContext before;
  before.cancel->store(true);
  EXPECT_EQ(failure(restore_terrain_family_job(reader_of(family_file("New")), {"terrain-family.bin"},
                                               family_slot, before)),
            kCancelled);
  EXPECT_EQ(family_slot.peek(), old);

  // Const, yet the reader can raise its flag: the flag is reached through a pointer, so storing to
  // it does not change the context itself.
  const DataJobContext during;
  EXPECT_EQ(failure(restore_terrain_family_job(reader_of(family_file("New"), &during), {"terrain-family.bin"},
                                               family_slot, during)),
            kCancelled);
  EXPECT_EQ(family_slot.peek(), old);

  // One byte is cut from the end of an otherwise valid file, so the restore fails on the content
  // and not on a cancellation.
  std::vector<std::uint8_t> truncated = family_file("New");
  truncated.pop_back();
  const DataJobContext context;
  // failure() answers "<not a failure>" for other messages, so any other text proves that the
  // restore failed. The exact sentence is left open.
  EXPECT_NE(
      failure(restore_terrain_family_job(reader_of(truncated), {"terrain-family.bin"}, family_slot, context)),
      "<not a failure>");
  EXPECT_EQ(family_slot.peek(), old);
}

TEST_F(ChooserJobs, MissionOneIsPreparedOnTheSlot) {
  // Accepts any descriptor, so the fixture's made-up values 1 to 16 cannot stop the preparation.
  const start_library::DescriptorProfileCheck accept =
      [](const formats::MissionDescriptor&) -> std::expected<void, std::string> { return {}; };
  data_source::DataJobSlot slot;
  ASSERT_TRUE(start_mission_preparation(slot, store_, 12, 1, accept));
  const DataJobMessage message = wait_for(slot);
  const auto* prepared = std::get_if<data_source::MissionPrepared>(&message);
  ASSERT_NE(prepared, nullptr) << failure(message);
  EXPECT_EQ(prepared->mission, 1);
  EXPECT_EQ(prepared->token, 12u);
  const auto* mission = static_cast<const start_library::PreparedMission*>(prepared->resources.get());
  // The caller's number 12 must reach both the message and the terrain inside it, so that a late
  // answer can be matched to its request at either level.
  EXPECT_EQ(mission->terrain.request_tag, 12u);
  EXPECT_EQ(mission->store, store_);

  // Mission 2 has no files: the bundle's own sentence.
  ASSERT_TRUE(start_mission_preparation(slot, store_, 13, 2, accept));
  EXPECT_EQ(failure(wait_for(slot)),
            [&] { return start_library::read_mission_bundle(*store_, 2).error(); }());
}

TEST_F(ChooserJobs, TheCatalogueRunsOnItsOwnNamedThread) {
  std::string thread_name;
  // Runs the body on the calling thread, so all outcomes have been sent when the start returns and
  // the test needs no waiting or locking.
  const data_source::ThreadStarter inline_starter =
      [&](std::string_view name, std::function<void()> body) -> std::expected<void, std::string> {
    thread_name = name;
    body();
    return {};
  };
  std::vector<chooser::MissionCatalogueOutcome> outcomes;
  ASSERT_TRUE(start_mission_catalogue_job(
      inline_starter,
      [&](chooser::MissionCatalogueOutcome outcome) {
        outcomes.push_back(std::move(outcome));
        // Returning true asks for the next outcome; the second run below returns false to stop.
        return true;
      },
      store_));
  EXPECT_EQ(thread_name, "zk-catalogue");
  // There is one outcome per mission, failures included. Only mission 1 has files here, so the
  // count also proves that a failed mission does not end the run.
  ASSERT_EQ(outcomes.size(), 45u);
  ASSERT_TRUE(outcomes[0].has_value()) << outcomes[0].error();
  EXPECT_EQ(outcomes[0]->mission, 1);
  EXPECT_EQ(outcomes[0]->request.theme, "Data/LEVEL/GULF");
  EXPECT_EQ(outcomes[0]->preview_width, 160);
  // Mission 2 sits at index 1, because outcomes arrive in mission order.
  EXPECT_FALSE(outcomes[1].has_value());

  // A page that stops listening ends the catalogue at once.
  int sends = 0;
  ASSERT_TRUE(start_mission_catalogue_job(
      inline_starter,
      [&](chooser::MissionCatalogueOutcome) {
        ++sends;
        return false;
      },
      store_));
  // A catalogue that ignored the false answer would have sent all 45 outcomes.
  EXPECT_EQ(sends, 1);

  // This starter drops the body without running it. Its error must come back from the start call
  // itself, as no thread exists that could report it.
  const data_source::ThreadStarter refusing = [](std::string_view,
                                                 std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("no threads"));
  };
  EXPECT_EQ(start_mission_catalogue_job(
                refusing, [](chooser::MissionCatalogueOutcome) { return true; }, store_)
                .error(),
            "no threads");
}

}  // namespace
}  // namespace zk::terrain_jobs
