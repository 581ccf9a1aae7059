// The scene preview's loading job on game folders made by our own writers: the walking scene and
// the sprite pose scene with their identity, the airborne set, the bounds checked before anything
// is read, the scene's own failure and cancellation.
#include "zk/scene_preview_jobs/scene_preview_jobs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "scene_preview_fixture.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/load_cancelled.h"
#include "zk/formats/dir_archive.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::scene_preview_jobs {
namespace {

using data_source::test_support::failure;

// A game folder whose archives each steer `prepare_preview_scene` down a different branch: walking
// without a fall, standing, an incomplete airborne set, and walking with a fall. A test that adds
// a file afterwards has to build `store` again before loading, as two tests below do.
struct SceneFolder {
  testkit::GameFolder folder;
  std::vector<std::uint8_t> landscape = scene_preview::test::flat_landscape(400);
  // Kept as a member, like `landscape`, so that a test can hash the exact bytes written to the
  // folder and compare them with the identity's digests.
  std::vector<std::uint8_t> archive;
  std::shared_ptr<const assets::AssetStore> store;
  SceneFolder() {
    // The walk sprite and the footprint image are both here, but none of the three airborne
    // sprites. All three missing is not an error: `missing.size()` equals `airborne.size()`, so
    // the job builds the plain walking scene.
    archive = testkit::DirWriter()
                  .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
                  .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                  .add("data\\spr\\wbaz.spr", scene_preview::test::figure_sprite(1, 0))
                  .bytes();
    // The mixed-case names matter: tests ask for "data/land.dat" and expect the answer to carry
    // this spelling.
    folder.add_file("Data/Land.DAT", landscape);
    folder.add_file("Data/Gfx/Gfx.dir", archive);
    // Without the footprint image `walking` is false even for the walk sprite, so this archive
    // leads to the standing scene.
    folder.add_file(
        "Data/Gfx/NoMasks.dir",
        testkit::DirWriter().add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite()).bytes());
    // Two of the three airborne sprites, with wland1 left out. One missing name is neither none
    // nor all three, which is the case the job refuses as incomplete.
    folder.add_file("Data/Gfx/Airborne.dir",
                    testkit::DirWriter()
                        .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
                        .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                        .add("data\\spr\\wflydn.spr", scene_preview::test::figure_sprite(1, 0))
                        .add("data\\spr\\wland2.spr", scene_preview::test::figure_sprite(1, 0))
                        .bytes());
    // The complete airborne set, which leads to `prepare_walking_scene` and three more frames in
    // the atlas.
    folder.add_file("Data/Gfx/Fall.dir",
                    testkit::DirWriter()
                        .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
                        .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                        .add("data\\spr\\wflydn.spr", scene_preview::test::figure_sprite(1, 0))
                        .add("data\\spr\\wland1.spr", scene_preview::test::figure_sprite(1, 0))
                        .add("data\\spr\\wland2.spr", scene_preview::test::figure_sprite(1, 0))
                        .bytes());
    // Far below the size limit, so it is read without complaint and refused only when the scene is
    // built.
    folder.add_file("Data/notes.txt", "not a landscape");
    // One byte more than 16 * 1024 * 1024 = 16,777,216. The size check comes before any parsing,
    // so the zero contents do not matter and the file can stand in for a landscape or an archive.
    folder.add_file("Data/huge.lnd", std::vector<std::uint8_t>(16'777'217, 0));
    store = data_source::test_support::store_of(folder);
  }
  // The default context has its cancel flag unset, so only a test that passes its own context sees
  // a cancellation.
  [[nodiscard]] data_source::DataJobMessage load(std::string terrain, std::string archive_path,
                                                 std::string entry,
                                                 const data_source::DataJobContext& context = {}) const {
    // The braces fill `ScenePreviewLoadRequest` in declaration order, and the first three fields
    // are all strings, so swapping two of them would still compile. The pose {100, 393} comes back
    // in the scene shifted left by 16 bits.
    return run_scene_preview_load_job(
        {std::move(terrain), std::move(archive_path), std::move(entry), store, {100, 393}}, context);
  }
};

// Uses the same store and pose as `SceneFolder::load`, so that for equal arguments the two jobs
// get equal requests and their answers can be compared.
data_source::DataJobMessage summarise(const SceneFolder& scene, std::string terrain, std::string archive,
                                      std::string entry, const data_source::DataJobContext& context = {}) {
  return run_scene_preview_summary_job(
      {std::move(terrain), std::move(archive), std::move(entry), scene.store, {100, 393}}, context);
}

// Callers first assert that the message holds `WalkScenePrepared`, because `std::get` throws on a
// `Failed`. The pointer cast is unchecked and relies on the loading job storing a
// `LoadedScenePreview` in `frames`. The reference points into an object the message keeps alive,
// so the message must outlive it.
const LoadedScenePreview& loaded_of(const data_source::DataJobMessage& message) {
  const auto& prepared = std::get<data_source::WalkScenePrepared>(message);
  return *std::static_pointer_cast<const LoadedScenePreview>(prepared.scene->frames);
}

TEST(ScenePreviewLoadJob, TheWholeAirborneSetFollowsTheWalkFramesInTheAtlas) {
  const SceneFolder scene;
  struct Case {
    const char* archive;
    std::uint32_t airborne_frames;
  };
  // Fall.dir should give 15 + 3 = 18 atlas frames and Gfx.dir 15 + 0 = 15, so an absent airborne
  // set adds no frames at all.
  for (const Case c : {Case{"Data/Gfx/Fall.dir", 3}, Case{"Data/Gfx/Gfx.dir", 0}}) {
    SCOPED_TRACE(c.archive);
    const auto message = scene.load("Data/Land.DAT", c.archive, "data\\spr\\wwalk.spr");
    ASSERT_TRUE(std::holds_alternative<data_source::WalkScenePrepared>(message)) << failure(message);
    const LoadedScenePreview& loaded = loaded_of(message);
    const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(loaded.scene.atlas.get());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->walk_frames, 15u);
    EXPECT_EQ(atlas->airborne_frames, c.airborne_frames);
    EXPECT_EQ(atlas->atlas.frames.size(), 15u + c.airborne_frames);
    ASSERT_TRUE(loaded.scene.walker.has_value());
    // Being able to fall is not the same as falling: a new scene has airborne frames in its atlas
    // but no active fall.
    EXPECT_FALSE(loaded.scene.airborne.has_value());
  }
}

TEST(ScenePreviewLoadJob, TheWalkSpriteWithTheMasksGivesTheWalkingScene) {
  const SceneFolder scene;
  // Path and entry are deliberately typed in another letter case than the stored names, to
  // separate what the answer normalises from what it hands back as typed.
  const auto message = scene.load("data/land.dat", "Data/Gfx/Gfx.dir", "DATA\\SPR\\WWALK.SPR");
  ASSERT_TRUE(std::holds_alternative<data_source::WalkScenePrepared>(message)) << failure(message);
  const auto& prepared = std::get<data_source::WalkScenePrepared>(message);
  EXPECT_EQ(prepared.terrain_path, "Data/Land.DAT");
  EXPECT_EQ(prepared.source, "Data/Gfx/Gfx.dir");
  // The sprite name keeps the request's spelling, while `identity.entry` further down is the
  // lowered form. Comparing scenes by `sprite_name` would therefore tell apart two spellings of
  // one entry.
  EXPECT_EQ(prepared.scene->sprite_name, std::optional<std::string>("DATA\\SPR\\WWALK.SPR"));
  const LoadedScenePreview& loaded = loaded_of(message);
  ASSERT_TRUE(loaded.scene.walker.has_value());
  // Positions are fixed-point with 16 fractional bits: x = 100 becomes 100 << 16 = 6,553,600.
  EXPECT_EQ(loaded.scene.walker->x, 100 << 16);
  const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(loaded.scene.atlas.get());
  ASSERT_NE(atlas, nullptr);
  // The order is terrain width, terrain height, atlas width, atlas height. The job writes 0 for
  // the last two when the atlas is not a `PreviewSceneAtlas`, which the assertion above rules out
  // here.
  EXPECT_EQ(prepared.scene->texture_sides,
            (std::array<std::uint32_t, 4>{1920, 696, atlas->atlas.width, atlas->atlas.height}));
  EXPECT_EQ(loaded.identity.entry, "data\\spr\\wwalk.spr");
  EXPECT_EQ(loaded.identity.landscape, base::sha256(scene.landscape));
  EXPECT_EQ(loaded.identity.archive, base::sha256(scene.archive));
  EXPECT_EQ(loaded.identity.kind, 1u);
}

TEST(ScenePreviewLoadJob, TheTestKitsGameFolderGivesTheWalkingSceneThatCanFall) {
  testkit::GameFolder folder;
  folder.add_required_files();
  // The request is built by hand because this test uses the test kit's own folder instead of
  // `SceneFolder`. The trailing empty braces are a default context that is not cancelled.
  const auto message = run_scene_preview_load_job({"Data/land.dat",
                                                   "Data/Gfx/Gfx.dir",
                                                   "data\\spr\\wwalk.spr",
                                                   data_source::test_support::store_of(folder),
                                                   {100, 100}},
                                                  {});
  ASSERT_TRUE(std::holds_alternative<data_source::WalkScenePrepared>(message)) << failure(message);
  const LoadedScenePreview& loaded = loaded_of(message);
  ASSERT_TRUE(loaded.scene.walker.has_value());
  const auto* atlas = dynamic_cast<const scene_preview::PreviewSceneAtlas*>(loaded.scene.atlas.get());
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->walk_frames, 15u);
  EXPECT_EQ(atlas->airborne_frames, 3u);
}

TEST(ScenePreviewLoadJob, OtherSpritesAndTheWalkSpriteWithoutMasksStandAtTheAnchor) {
  const SceneFolder scene;
  // The two pairs reach `build_sprite_pose_scene` for different reasons: in the first the
  // footprint is present but the entry is not the walk sprite, in the second it is the walk sprite
  // but the footprint is missing.
  for (const auto& [archive, entry] : {std::pair{"Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr"},
                                       std::pair{"Data/Gfx/NoMasks.dir", "data\\spr\\wwalk.spr"}}) {
    const auto message = scene.load("Data/Land.DAT", archive, entry);
    ASSERT_TRUE(std::holds_alternative<data_source::WalkScenePrepared>(message)) << failure(message);
    const LoadedScenePreview& loaded = loaded_of(message);
    EXPECT_FALSE(loaded.scene.walker.has_value()) << archive;
    // Both coordinates are shifted by 16 bits, so the requested pose itself, unmoved, is 6,553,600
    // and 25,755,648.
    EXPECT_EQ(loaded.scene.pose, (std::array<std::int32_t, 2>{100 << 16, 393 << 16}));
  }
}

TEST(ScenePreviewLoadJob, RefusalsNameTheirCause) {
  const SceneFolder scene;
  // The entry name is checked before any file is read.
  EXPECT_EQ(failure(scene.load("Data/absent.lnd", "Data/Gfx/Gfx.dir", std::string(256, 'a'))),
            "Choose a sprite archive entry with 1 through 255 bytes.");
  EXPECT_EQ(failure(scene.load("Data/absent.lnd", "Data/Gfx/Gfx.dir", "")),
            "Choose a sprite archive entry with 1 through 255 bytes.");
  // Each name breaks one rule: a ".." component, a "*" and a ":". The landscape path does not
  // exist, so a job that looked up files first would answer with a different sentence.
  for (const char* entry : {"data\\..\\spr\\wbaz.spr", "data\\spr\\*.spr", "c:\\wbaz.spr"}) {
    EXPECT_EQ(failure(scene.load("Data/absent.lnd", "Data/Gfx/Gfx.dir", entry)),
              "invalid or unsupported DIR archive: InvalidName")
        << entry;
  }
  // Typed paths go through the game folder's index: nothing outside it is read.
  for (const char* path : {"../Data/Land.DAT", "/etc/passwd", "Data/../../Land.DAT"}) {
    // "Could not prepare" opens the refusal given once both files have been read and the scene
    // fails to build. Had a file like /etc/passwd been opened, it would have failed as a landscape
    // with that text, so its absence shows the path was turned away earlier.
    const std::string refused = failure(scene.load(path, "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr"));
    EXPECT_EQ(refused.find("Could not prepare"), std::string::npos) << path << ": " << refused;
  }
  EXPECT_EQ(failure(scene.load("Data/huge.lnd", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr")),
            "Landscape exceeds the scene input limit.");
  // The landscape has to be a good one here, since it is read first and its refusal would hide the
  // archive's.
  EXPECT_EQ(failure(scene.load("Data/Land.DAT", "Data/huge.lnd", "data\\spr\\wbaz.spr")),
            "Sprite archive exceeds the scene input limit.");
  EXPECT_EQ(failure(scene.load("Data/Land.DAT", "Data/Gfx/Gfx.dir", "data\\spr\\absent.spr")),
            "Sprite entry data\\spr\\absent.spr was not found in Data/Gfx/Gfx.dir.");
  // The set is checked only for a walking scene, so the entry must be the walk sprite. The
  // sentence lists just the names that are absent.
  EXPECT_EQ(failure(scene.load("Data/Land.DAT", "Data/Gfx/Airborne.dir", "data\\spr\\wwalk.spr")),
            "Incomplete airborne sprite set in Data/Gfx/Airborne.dir. Missing archive entries: "
            "data\\spr\\wland1.spr.");
  // The scene is built after the archive is parsed and the entry found, so both of those must be
  // valid for this refusal to appear. That is also why the sentence can name all three inputs.
  const std::string not_a_landscape =
      failure(scene.load("Data/notes.txt", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr"));
  EXPECT_EQ(not_a_landscape,
            "Could not prepare terrain Data/notes.txt and tumbet data\\spr\\wbaz.spr from Data/Gfx/Gfx.dir: "
            "Could not load the landscape. Choose a complete supported LND file.");
  // The context is const, but the flag is reached through a pointer and can still be set. Setting
  // it before the call makes the job stop at its very first check.
  const data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(scene.load("Data/Land.DAT", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr", cancelled)),
            "Loading cancelled. Previous resources retained.");
}

// The limit is inclusive: `read_input` compares with `>`, so 16,777,216 bytes pass and 16,777,217
// do not.
TEST(ScenePreviewLoadJob, ALandscapeOfSixteenMebibytesIsReadAndOneByteMoreIsNot) {
  SceneFolder scene;
  scene.folder.add_file("Data/limit.lnd", std::vector<std::uint8_t>(16'777'216, 0));
  scene.store = data_source::test_support::store_of(scene.folder);
  // Read and refused as a landscape, not for its size.
  EXPECT_EQ(failure(scene.load("Data/limit.lnd", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr")),
            "Could not prepare terrain Data/limit.lnd and tumbet data\\spr\\wbaz.spr from Data/Gfx/Gfx.dir: "
            "Could not load the landscape. Choose a complete supported LND file.");
  EXPECT_EQ(failure(scene.load("Data/huge.lnd", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr")),
            "Landscape exceeds the scene input limit.");
}

// The summary prepares the same scene as the loading job and reports what it is made of: the
// terrain's size, the frame count of the sprite it shows and whether it walks.
TEST(ScenePreviewSummaryJob, ReportsTheTerrainSizeTheShownSpritesFrameCountAndWhetherTheSceneWalks) {
  SceneFolder scene;
  // A three-frame figure under the same entry name as the one-frame figure in Gfx.dir, so the
  // reported count has to come from the sprite's own metadata.
  scene.folder.add_file("Data/Gfx/Three.dir",
                        testkit::DirWriter()
                            .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
                            .add("data\\img\\masks.img", scene_preview::test::footprint_image())
                            .add("data\\spr\\wbaz.spr", scene_preview::test::figure_sprite(3, 0))
                            .bytes());
  scene.store = data_source::test_support::store_of(scene.folder);
  struct Case {
    const char* archive;
    const char* entry;
    std::uint16_t frames;
    bool walks;
  };
  const Case cases[] = {
      {"Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr", 15, true},
      // The walk sprite is recognised in any letter case.
      {"data/gfx/gfx.dir", "DATA\\SPR\\WWALK.SPR", 15, true},
      // With the whole airborne set the scene walks and shows the walk sprite until it falls.
      {"Data/Gfx/Fall.dir", "data\\spr\\wwalk.spr", 15, true},
      // Without the footprint image the walk sprite only stands at the pose.
      {"Data/Gfx/NoMasks.dir", "data\\spr\\wwalk.spr", 15, false},
      {"Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr", 1, false},
      {"Data/Gfx/Three.dir", "data\\spr\\wbaz.spr", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.archive, c.entry));
    const auto message = summarise(scene, "data/land.dat", c.archive, c.entry);
    ASSERT_TRUE(std::holds_alternative<data_source::SceneResourcesChecked>(message)) << failure(message);
    const auto& summary = std::get<data_source::SceneResourcesChecked>(message);
    EXPECT_EQ(summary.terrain, "Data/Land.DAT");
    EXPECT_EQ(summary.width, 1920u);
    EXPECT_EQ(summary.height, 696u);
    // The archive as the game folder's index names it.
    EXPECT_EQ(summary.archive,
              std::string_view(c.archive) == "data/gfx/gfx.dir" ? "Data/Gfx/Gfx.dir" : c.archive);
    // The entry is returned exactly as requested, upper case included, whereas the terrain and
    // archive paths take the index's spelling.
    EXPECT_EQ(summary.entry, c.entry);
    // No fall is active in these scenes, so `displayed_frame_count` returns the entry's count at
    // index 0, even for Fall.dir where the airborne counts are filled in too.
    EXPECT_EQ(summary.frame_count, c.frames);
    EXPECT_EQ(summary.manual_walking, c.walks);
  }
}

// Every refusal of the summary is the loading job's own sentence for the same input.
TEST(ScenePreviewSummaryJob, RefusesWhatTheLoadingJobRefusesWithTheSameSentence) {
  const SceneFolder scene;
  // `entry` is a `std::string` because one case computes a name of 256 bytes, one over the limit.
  struct Case {
    const char* terrain;
    const char* archive;
    std::string entry;
    const char* sentence;
  };
  const Case cases[] = {
      // Checked before any file is read: the terrain does not exist.
      {"Data/absent.lnd", "Data/Gfx/Gfx.dir", std::string(256, 'a'),
       "Choose a sprite archive entry with 1 through 255 bytes."},
      {"Data/absent.lnd", "Data/Gfx/Gfx.dir", "data\\..\\spr",
       "invalid or unsupported DIR archive: InvalidName"},
      {"Data/huge.lnd", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr",
       "Landscape exceeds the scene input limit."},
      {"Data/Land.DAT", "Data/huge.lnd", "data\\spr\\wbaz.spr",
       "Sprite archive exceeds the scene input limit."},
      {"Data/Land.DAT", "Data/Gfx/Gfx.dir", "data\\spr\\absent.spr",
       "Sprite entry data\\spr\\absent.spr was not found in Data/Gfx/Gfx.dir."},
      {"Data/Land.DAT", "Data/Gfx/Airborne.dir", "data\\spr\\wwalk.spr",
       "Incomplete airborne sprite set in Data/Gfx/Airborne.dir. Missing archive entries: "
       "data\\spr\\wland1.spr."},
      {"Data/notes.txt", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr",
       "Could not prepare terrain Data/notes.txt and tumbet data\\spr\\wbaz.spr from Data/Gfx/Gfx.dir: "
       "Could not load the landscape. Choose a complete supported LND file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Both jobs are held to one expected sentence. A check added to only one of them, instead of
    // to `prepare_preview_scene`, would make one of these two lines fail.
    EXPECT_EQ(failure(summarise(scene, c.terrain, c.archive, c.entry)), c.sentence);
    EXPECT_EQ(failure(scene.load(c.terrain, c.archive, c.entry)), c.sentence);
  }
  const data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(summarise(scene, "Data/Land.DAT", "Data/Gfx/Gfx.dir", "data\\spr\\wbaz.spr", cancelled)),
            data_source::kLoadingCancelled);
}

TEST(CheckLoadCancelled, SaysNothingUntilTheFlagIsSet) {
  const data_source::DataJobContext context;
  // A value means the job may go on; a set flag turns the result into an error carrying the text
  // to send.
  EXPECT_TRUE(data_source::check_load_cancelled(context).has_value());
  context.cancel->store(true);
  EXPECT_EQ(data_source::check_load_cancelled(context).error(),
            "Loading cancelled. Previous resources retained.");
}

TEST(FindAirborneSpriteSet, FindsEachSpriteByItsLengthHashAndName) {
  // These tie `kAirborneSpriteHashes` to the real hash function. The lookup requires an entry's
  // bucket to equal the constant, so a wrong constant would make a present sprite look missing.
  EXPECT_EQ(formats::dir_name_hash(std::string_view("data\\spr\\wflydn.spr")), 632);
  EXPECT_EQ(formats::dir_name_hash(std::string_view("data\\spr\\wland1.spr")), 94);
  EXPECT_EQ(formats::dir_name_hash(std::string_view("data\\spr\\wland2.spr")), 110);
  // The archive order differs from `kAirborneSpriteNames` on purpose: results must follow the
  // constant's order, with wflydn at index 0 although it is stored second.
  const std::vector<std::uint8_t> bytes =
      testkit::DirWriter()
          .add("data\\spr\\wland2.spr", scene_preview::test::figure_sprite(1, 0))
          .add("data\\spr\\wflydn.spr", scene_preview::test::figure_sprite(1, 0))
          .add("data\\spr\\wwalk.spr", scene_preview::test::walk_sprite())
          .bytes();
  const auto archive = formats::parse_dir_archive(bytes);
  ASSERT_TRUE(archive.has_value());
  // The pointers refer to elements of the archive's entry list, so `archive` has to stay alive
  // while they are used.
  const auto found = find_airborne_sprite_set(archive->entries());
  ASSERT_NE(found[0], nullptr);
  EXPECT_EQ(found[0]->name, "data\\spr\\wflydn.spr");
  // An absent sprite leaves null in its own slot and the later ones do not move up. The job relies
  // on this when it pairs slot k with name k for its list of missing entries.
  EXPECT_EQ(found[1], nullptr);
  ASSERT_NE(found[2], nullptr);
  EXPECT_EQ(found[2]->name, "data\\spr\\wland2.spr");
  EXPECT_EQ(find_airborne_sprite_set({}), (std::array<const formats::DirEntry*, 3>{}));
}

TEST(MakePreviewIdentity, NormalisesTheEntryAndKeepsBothDigests) {
  // The two digests come from different bytes because both fields have the same type: an
  // accidental swap would compile and only this comparison would show it.
  const base::Digest landscape = base::sha256(std::vector<std::uint8_t>{1, 2, 3});
  const base::Digest archive = base::sha256(std::vector<std::uint8_t>{4});
  const auto identity = make_preview_identity(landscape, archive, "DATA\\SPR\\WWalk.spr");
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(*identity, (PreviewIdentity{"data\\spr\\wwalk.spr", landscape, archive, 1}));
  // In turn: no bytes, one byte too many, an empty component between two backslashes, a "."
  // component with forward slashes as separators, and a "?". The length cases get the invalid-name
  // text here, while the jobs answer them with their own length sentence because they check the
  // length first.
  for (const std::string& refused : {std::string(), std::string(256, 'a'), std::string("data\\\\wwalk.spr"),
                                     std::string("data/./wwalk.spr"), std::string("wwalk?.spr")}) {
    const auto refusal = make_preview_identity(landscape, archive, refused);
    ASSERT_FALSE(refusal.has_value()) << refused;
    EXPECT_EQ(refusal.error(), "invalid or unsupported DIR archive: InvalidName");
  }
}

}  // namespace
}  // namespace zk::scene_preview_jobs
