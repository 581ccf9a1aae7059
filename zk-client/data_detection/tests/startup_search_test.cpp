// The startup search over candidate folders made by our own writers: the list checks, the reasons
// of rejected candidates, the choice of the scene builder, the pose rule and cancellation.
#include "zk/data_detection/startup_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::data_detection {
namespace {

// Scene services that record which builder ran and answer with a chosen record or failure.
class SceneDouble final : public StartupSceneServices {
 public:
  // Mutable because the service methods are const and still have to record their calls.
  mutable std::vector<std::string> calls;
  // This record has no pose table and no frame table, so preview_pose falls through to the default
  // and a found folder shows pose 9 with the flag false.
  std::expected<StartupSceneRecord, std::string> answer =
      StartupSceneRecord{.scene_value = 2.5F, .default_pose = 9};
  // Default construction means success, so the theme step passes unless a test puts an error here.
  std::expected<void, std::string> theme;
  // Set by the first builder call, to cancel while a candidate is built.
  std::atomic<bool>* cancel_on_build = nullptr;

  std::expected<StartupSceneRecord, std::string> build_walk_preview_scene(base::Bytes, base::Bytes,
                                                                          base::Bytes, std::uint16_t,
                                                                          std::uint16_t) const override {
    return note("walk");
  }
  std::expected<StartupSceneRecord, std::string> prepare_walking_scene(base::Bytes, base::Bytes, base::Bytes,
                                                                       const std::array<base::Bytes, 3>&,
                                                                       std::uint16_t,
                                                                       std::uint16_t) const override {
    return note("walking with airborne");
  }
  std::expected<StartupSceneRecord, std::string> build_sprite_scene(base::Bytes, base::Bytes, std::uint16_t,
                                                                    std::uint16_t) const override {
    return note("sprite");
  }
  // Does not add to calls; the tests that compare calls therefore see builders only.
  std::expected<void, std::string> load_preview_theme(const std::array<std::uint8_t, 32>&,
                                                      const std::array<std::uint8_t, 32>&,
                                                      std::string_view) const override {
    return theme;
  }

 private:
  // The builder's answer is returned even when the flag is raised here. A cancelled candidate thus
  // has a scene that was built successfully, and only the search's own later look at the flag can
  // reject it.
  std::expected<StartupSceneRecord, std::string> note(std::string name) const {
    calls.push_back(std::move(name));
    if (cancel_on_build != nullptr) cancel_on_build->store(true);
    return answer;
  }
};

// A usable game folder: the fixture's sprite archive (walk sprite, masks and the airborne set), its
// landscape and a weapon scheme.
void add_game_files(testkit::GameFolder& folder,
                    testkit::MatchDataFixture fixture = testkit::match_data_fixture()) {
  // The fixture is a by-value parameter, so a test can change its archive first and move it in.
  // Without one, the unchanged fixture is used.
  folder.add_file(kGraphicsArchivePath, fixture.sprites.build());
  folder.add_file(kLandscapePath, fixture.landscape);
  folder.add_file(kWeaponsPath, testkit::write_playable_weapon_scheme());
}

// The flag given to the search is never raised, and no digest is passed. Tests of cancellation
// call the search directly instead.
StartupSearchOutcome search(const std::vector<std::string>& candidates, const StartupSceneServices& services,
                            const StartupSceneRequest& request = {}) {
  const std::atomic<bool> cancel{false};
  return search_startup_data_folder(candidates, cancel, request, services);
}

// The seventeen paths are identical, so their refusal shows that the limit is applied before
// duplicates are dropped. The sixteen accepted ones all differ.
TEST(StartupCandidates, SeventeenAreTooManyAndSixteenAreAccepted) {
  const std::vector<std::string> seventeen(17, "/nowhere");
  const auto refused = accept_candidate_list(seventeen);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, CandidateListError::Kind::TooManyCandidates);
  EXPECT_EQ(refused.error().count, 17U);
  EXPECT_EQ(refused.error().debug_string(), "TooManyCandidates { count: 17 }");
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back("/nowhere/" + std::to_string(i));
  EXPECT_TRUE(accept_candidate_list(sixteen));
}

// Checks the list rules one at a time; accept_candidate_list works on the text alone, so none of
// these folders has to exist.
TEST(StartupCandidates, EachRuleNamesTheFirstOffendingIndex) {
  using ListErrorKind = CandidateListError::Kind;
  struct Case {
    std::string name;
    std::string bad;
    ListErrorKind kind;
  };
  // The string with the NUL needs its length of 8 stated, because construction from a plain
  // literal would stop at the NUL. The long path is one slash and 4096 letters, one character over
  // the limit.
  const std::vector<Case> cases{
      {"empty", "", ListErrorKind::EmptyRoot},
      {"not UTF-8", std::string("/games/\xFF"), ListErrorKind::NonUnicodeRoot},
      {"embedded NUL", std::string("/games\0x", 8), ListErrorKind::EmbeddedNulRoot},
      {"4,097 characters", "/" + std::string(4096, 'a'), ListErrorKind::RootTooLong},
  };
  for (const Case& c : cases) {
    // The bad path is at index 3 and a second bad one, an empty path, follows at index 4. An
    // answer of 3 shows that checking stops at the first. In the "empty" case both have the same
    // kind, so only the index tells them apart.
    const std::vector<std::string> list{"/a", "/b", "/c", c.bad, ""};
    const auto refused = accept_candidate_list(list);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().kind, c.kind) << c.name;
    EXPECT_EQ(refused.error().index, 3U) << c.name;
  }
  EXPECT_EQ((CandidateListError{.kind = ListErrorKind::EmptyRoot, .index = 3}.debug_string()),
            "EmptyRoot { index: 3 }");
  // 4,096 characters of two-byte text are accepted.
  std::string wide = "/";
  // One slash and 4095 two-byte characters make 4096 characters in 8191 bytes, so a limit counted
  // in bytes would refuse this path.
  for (int i = 0; i < 4095; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(accept_candidate_list(std::vector<std::string>{wide}));
}

// The outcome must hold the list error itself, not a list of failures, and no builder may have
// run.
TEST(StartupSearch, AnInvalidListTouchesNoDiskAndIsReportedWhole) {
  SceneDouble scene;
  const auto outcome = search(std::vector<std::string>(17, "/nowhere"), scene);
  ASSERT_TRUE(std::holds_alternative<CandidateListError>(outcome));
  EXPECT_TRUE(scene.calls.empty());
}

// The usable folder is third and another absent one follows it. The search must pass over the
// first two and end at the third.
TEST(StartupSearch, AbsentCandidatesAreSkippedAndTheThirdIsFound) {
  testkit::GameFolder absent;
  testkit::GameFolder game;
  add_game_files(game);
  SceneDouble scene;
  const auto outcome =
      search({absent.path("first"), absent.path("second"), game.root(), absent.path("later")}, scene);
  ASSERT_TRUE(std::holds_alternative<StartupSearchFound>(outcome));
  const auto& found = std::get<StartupSearchFound>(outcome);
  EXPECT_EQ(found.folder, game.root());
  ASSERT_NE(found.store, nullptr);
  // The three files written by add_game_files: archive, landscape and weapon scheme. Their folders
  // do not count.
  EXPECT_EQ(found.file_count, 3U);
  EXPECT_TRUE(found.report.problems.empty());
  // The preview carries the paths of the files that were read, and the default request leads to
  // these two.
  EXPECT_EQ(found.preview.landscape_path, "Data/land.dat");
  EXPECT_EQ(found.preview.sprite_archive_path, "Data/Gfx/Gfx.dir");
  EXPECT_EQ(found.preview.sprite_entry, kWalkSpriteEntry);
  EXPECT_FLOAT_EQ(found.preview.scene_value, 2.5F);
  EXPECT_EQ(found.preview.pose_value, 9);
  EXPECT_FALSE(found.preview.pose_flag);
  // The fixture's archive holds the whole airborne set.
  EXPECT_EQ(scene.calls, std::vector<std::string>{"walking with airborne"});
}

// Each folder fails at a different step, so the reasons show the order in which the steps run:
// presence, index, landscape, then the sprite entry.
TEST(StartupSearch, EveryRejectedCandidateKeepsItsFirstReason) {
  testkit::GameFolder root;
  root.add_file("plain.txt", "x");
  testkit::GameFolder linked_target;
  add_game_files(linked_target);
  root.add_link("link", linked_target.root());
  testkit::GameFolder no_landscape;
  add_game_files(no_landscape);
  no_landscape.remove(kLandscapePath);
  testkit::GameFolder no_entry;
  add_game_files(no_entry);
  SceneDouble scene;
  StartupSceneRequest request;
  // The name is in no archive here, so even the complete folder is refused after its archive was
  // parsed and before a builder is called.
  request.sprite_entry = "data\\spr\\absent.spr";
  // Six paths, with the folder without a landscape given twice. After the duplicate is dropped,
  // failures 3 and 4 belong to that folder and to the one without the entry.
  const std::vector<std::string> candidates{root.path("missing"), root.path("plain.txt"), root.path("link"),
                                            no_landscape.root(),  no_landscape.root(),    no_entry.root()};
  const auto outcome = search(candidates, scene, request);
  ASSERT_TRUE(std::holds_alternative<StartupSearchNoneUsable>(outcome));
  const auto& failures = std::get<StartupSearchNoneUsable>(outcome).failures;
  // The folder listed twice is inspected and reported once.
  ASSERT_EQ(failures.size(), 5U);
  EXPECT_EQ(failures[0].reason, kFolderNotPresent);
  EXPECT_EQ(failures[1].reason, kFolderNotPresent);
  // A link to a folder passes the presence test and is refused by the index; a link that the system
  // does not follow (wine's) is no folder at all.
  if (testkit::symbolic_links_followed()) {
    EXPECT_NE(failures[2].reason.find("link"), std::string::npos) << failures[2].reason;
  } else {
    EXPECT_EQ(failures[2].reason, kFolderNotPresent) << "this system makes no link that is followed";
  }
  EXPECT_NE(failures[3].reason.find("land.dat"), std::string::npos) << failures[3].reason;
  EXPECT_EQ(failures[4].reason, "Sprite entry data\\spr\\absent.spr was not found in Data/Gfx/Gfx.dir.");
  EXPECT_TRUE(scene.calls.empty());
}

// One of the three airborne entries is left, so neither the walk preview nor the walking scene
// applies and the candidate must be rejected.
TEST(StartupSearch, AnIncompleteAirborneSetNamesTheMissingEntriesInOrder) {
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  // The middle entry, wland1, stays in the archive and must not appear in the message.
  fixture.sprites.remove("data\\spr\\wflydn.spr").remove("data\\spr\\wland2.spr");
  testkit::GameFolder game;
  add_game_files(game, std::move(fixture));
  SceneDouble scene;
  const auto outcome = search({game.root()}, scene);
  ASSERT_TRUE(std::holds_alternative<StartupSearchNoneUsable>(outcome));
  EXPECT_EQ(
      std::get<StartupSearchNoneUsable>(outcome).failures.at(0).reason,
      "Incomplete airborne sprite set in Data/Gfx/Gfx.dir. Missing archive entries: data\\spr\\wflydn.spr, "
      "data\\spr\\wland2.spr.");
}

// The double records the builder's name, so each case shows which branch was taken from the
// requested entry and the archive's content.
TEST(StartupSearch, TheBuilderFollowsTheEntryAndTheArchive) {
  struct Case {
    std::string name;
    std::vector<std::string> removed;
    std::string entry;
    std::string builder;
  };
  // The first case removes the whole airborne set, which is allowed, unlike a partial one. The
  // capitals show that the entry name is compared without regard to case. Without the masks even
  // the walk sprite goes to the plain sprite builder.
  const std::vector<Case> cases{
      {"no airborne entries",
       {"data\\spr\\wflydn.spr", "data\\spr\\wland1.spr", "data\\spr\\wland2.spr"},
       std::string(kWalkSpriteEntry),
       "walk"},
      {"walk entry in capitals", {}, "DATA\\SPR\\WWALK.SPR", "walking with airborne"},
      {"no masks image", {"data\\img\\masks.img"}, std::string(kWalkSpriteEntry), "sprite"},
      {"another sprite", {}, "data\\spr\\wjump.spr", "sprite"},
  };
  for (const Case& c : cases) {
    testkit::MatchDataFixture fixture = testkit::match_data_fixture();
    for (const std::string& name : c.removed) fixture.sprites.remove(name);
    testkit::GameFolder game;
    add_game_files(game, std::move(fixture));
    SceneDouble scene;
    StartupSceneRequest request;
    request.sprite_entry = c.entry;
    const auto outcome = search({game.root()}, scene, request);
    EXPECT_TRUE(std::holds_alternative<StartupSearchFound>(outcome)) << c.name;
    // Comparing the whole list also shows that exactly one builder ran.
    EXPECT_EQ(scene.calls, std::vector<std::string>{c.builder}) << c.name;
  }
}

// Three separate searches over the same good folder, so each reason comes from the services or the
// request and not from the files.
TEST(StartupSearch, BuilderAndThemeFailuresBecomeTheirSentences) {
  testkit::GameFolder game;
  add_game_files(game);
  SceneDouble failing;
  // The builder's text must come back behind a prefix that names the landscape, the sprite entry
  // and the archive.
  failing.answer = std::unexpected(std::string("Scene atlas needs between one and eighteen decoded frames."));
  const auto built = search({game.root()}, failing);
  EXPECT_EQ(
      std::get<StartupSearchNoneUsable>(built).failures.at(0).reason,
      "Could not prepare terrain Data/land.dat and tumbet data\\spr\\wwalk.spr from Data/Gfx/Gfx.dir: Scene "
      "atlas needs between one and eighteen decoded frames.");
  SceneDouble theme;
  // The builder succeeds in this search; only the later theme step fails, and its text gets the
  // prefix for archives.
  theme.theme = std::unexpected(std::string("the index is cut short"));
  const auto themed = search({game.root()}, theme);
  EXPECT_EQ(std::get<StartupSearchNoneUsable>(themed).failures.at(0).reason,
            "invalid or unsupported DIR archive: the index is cut short");
  SceneDouble unnamed;
  StartupSceneRequest request;
  // One byte over the longest name allowed. The length is tested before the archive is read, so
  // the reason speaks of the length and not of an entry that was not found.
  request.sprite_entry = std::string(256, 'a');
  const auto named = search({game.root()}, unnamed, request);
  EXPECT_EQ(std::get<StartupSearchNoneUsable>(named).failures.at(0).reason,
            "Choose a sprite archive entry with 1 through 255 bytes.");
}

// Both folders are usable, so without the cancel the first would be found. The search still goes
// through the whole list and gives every candidate a reason.
TEST(StartupSearch, ACancellationRejectsTheCurrentAndEveryLaterCandidate) {
  testkit::GameFolder first;
  add_game_files(first);
  testkit::GameFolder second;
  add_game_files(second);
  std::atomic<bool> cancel{false};
  SceneDouble scene;
  // The flag goes up inside the first candidate's build. That candidate is rejected by the check
  // after the scene, the second by the check at its start.
  scene.cancel_on_build = &cancel;
  const auto outcome = search_startup_data_folder(std::vector<std::string>{first.root(), second.root()},
                                                  cancel, StartupSceneRequest{}, scene);
  ASSERT_TRUE(std::holds_alternative<StartupSearchNoneUsable>(outcome));
  const auto& failures = std::get<StartupSearchNoneUsable>(outcome).failures;
  ASSERT_EQ(failures.size(), 2U);
  EXPECT_EQ(failures[0].reason, kSearchCancelled);
  EXPECT_EQ(failures[1].reason, kSearchCancelled);
  // The second candidate never reached a builder, so the only call is the first candidate's.
  EXPECT_EQ(scene.calls.size(), 1U);
}

// The limit counts characters: 512 of the 600 two-byte characters stay, which makes 1024 bytes. A
// text below the limit comes back unchanged.
TEST(StartupSearch, AReasonIsCutAtTheFiveHundredTwelfthCharacter) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += "\xC3\xA9";
  const std::string cut = cut_to_characters(text, kMaxCandidateReasonChars);
  EXPECT_EQ(cut.size(), 1024U);
  EXPECT_EQ(cut_to_characters("short", 512), "short");
}

// One record is changed step by step, so each new source is added while the weaker ones are still
// set, and the expected value shows which of them wins.
TEST(PreviewPose, PoseTableThenFrameTableThenDefault) {
  StartupSceneRecord scene;
  scene.default_pose = 77;
  EXPECT_EQ(preview_pose(scene), (PreviewPose{77, false}));
  // Fifteen rows whose values are 100 plus the row number, so the expected pose shows directly
  // which row was selected.
  scene.frame_table =
      std::vector<std::uint16_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114};
  scene.seed = 0xFFFF;  // 65535 × 15 >> 16 = 14
  EXPECT_EQ(preview_pose(scene), (PreviewPose{114, true}));
  scene.seed = 0x8000;  // row 7
  EXPECT_EQ(preview_pose(scene), (PreviewPose{107, true}));
  // Code 31 is the second of the codes 46, 31 and 34, so it selects index 1, value 501. The frame
  // table is still set, which keeps the flag true.
  scene.pose_code = 31;
  scene.pose_table = std::array<std::uint16_t, 3>{500, 501, 502};
  EXPECT_EQ(preview_pose(scene), (PreviewPose{501, true}));
  // Code 34 selects index 2, value 502. Once the frame table is gone the flag turns false while
  // the pose still comes from the pose table.
  scene.pose_code = 34;
  scene.frame_table.reset();
  EXPECT_EQ(preview_pose(scene), (PreviewPose{502, false}));
  // A code without a row falls through to the default.
  scene.pose_code = 12;
  EXPECT_EQ(preview_pose(scene), (PreviewPose{77, false}));
}

// The same seed rule is tested twice, first on the record alone and then through the search, where
// the error must become the candidate's reason.
TEST(PreviewPose, AFrameTableShorterThanTheSeedsRowRejectsTheCandidate) {
  StartupSceneRecord scene;
  scene.frame_table = std::vector<std::uint16_t>{1, 2, 3};
  scene.seed = 0xFFFF;
  const auto pose = preview_pose(scene);
  ASSERT_FALSE(pose);
  EXPECT_EQ(pose.error(), "The walking preview's frame table holds 3 rows, but its seed selects row 14.");
  // 12288 times 15 is 184320, and shifted right by 16 bits that is 2, the last row of this table.
  // A short table is therefore accepted as long as the seed stays inside it.
  scene.seed = 0x3000;  // row 2, inside the table
  EXPECT_EQ(preview_pose(scene), (PreviewPose{3, true}));

  testkit::GameFolder game;
  add_game_files(game);
  SceneDouble short_table;
  // The builder itself succeeds with this record; the candidate fails only when the pose is
  // chosen. The seed asks for row 14 of a table with two rows.
  short_table.answer = StartupSceneRecord{.frame_table = std::vector<std::uint16_t>{1, 2}, .seed = 0xFFFF};
  const auto outcome = search({game.root()}, short_table);
  ASSERT_TRUE(std::holds_alternative<StartupSearchNoneUsable>(outcome));
  EXPECT_EQ(std::get<StartupSearchNoneUsable>(outcome).failures.at(0).reason,
            "The walking preview's frame table holds 2 rows, but its seed selects row 14.");
}

// Uses the program's own services instead of the double, so the walk sprite is really decoded and
// the pose comes from its frames.
TEST(StartupSearch, TheProgramsSceneServicesTakeAFlatWalkSpriteAndRefuseAnother) {
  testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  fixture.sprites.set(std::string(kWalkSpriteEntry), testkit::write_flat_walk_spr());
  testkit::GameFolder game;
  add_game_files(game, std::move(fixture));
  StartupSceneRequest request;
  request.scene_x = 0x8000;  // seed row 7: the eighth frame, 8 pixels wide
  const auto outcome = search({game.root()}, walk_frame_scene_services(), request);
  // The message after the assertion is evaluated only when it fails, and then the outcome does
  // hold a failure list to read from.
  ASSERT_TRUE(std::holds_alternative<StartupSearchFound>(outcome))
      << std::get<StartupSearchNoneUsable>(outcome).failures.at(0).reason;
  EXPECT_TRUE(std::get<StartupSearchFound>(outcome).preview.pose_flag);
  // These services use the x parameter as the seed and the frame widths as the table's values, so
  // the pose value is the width of the selected frame.
  EXPECT_EQ(std::get<StartupSearchFound>(outcome).preview.pose_value, 8);

  // The fixture folder's own walk sprite is a flat-walk sprite; a two-frame sprite in its place is not.
  testkit::GameFolder plain;
  add_game_files(plain);
  EXPECT_TRUE(
      std::holds_alternative<StartupSearchFound>(search({plain.root()}, walk_frame_scene_services())));
  testkit::MatchDataFixture two_frames = testkit::match_data_fixture();
  // Only the walk sprite is exchanged; the rest of the folder stays usable, so a refusal can come
  // only from the preparation of the frames.
  two_frames.sprites.set(std::string(kWalkSpriteEntry), testkit::fixture_sprite(37));
  testkit::GameFolder other;
  add_game_files(other, std::move(two_frames));
  const auto refused = search({other.root()}, walk_frame_scene_services());
  ASSERT_TRUE(std::holds_alternative<StartupSearchNoneUsable>(refused));
  // Searches for a part of the text, because the search puts its own prefix with the file names in
  // front of the builder's message.
  EXPECT_NE(std::get<StartupSearchNoneUsable>(refused).failures.at(0).reason.find("flat-walking"),
            std::string::npos);
}

TEST(GameDataCheck, ASetDigestComparesTheArchive) {
  testkit::GameFolder game;
  add_game_files(game);
  // Builds the archive a second time instead of reading it from the folder. This works only as
  // long as the fixture gives the same bytes on every build.
  const std::vector<std::uint8_t> archive = testkit::match_data_fixture().sprites.build();
  const std::string digest = base::lower_hex_digest(base::sha256(archive));
  EXPECT_TRUE(inspect_game_folder(game.root(), digest)->report.matches_tested_release);
  // A digest that differs from the archive's only clears the flag; the inspection itself still
  // succeeds, which the arrow on its result relies on.
  EXPECT_FALSE(inspect_game_folder(game.root(), std::string(64, '0'))->report.matches_tested_release);
  EXPECT_TRUE(inspect_game_folder(game.root())->report.matches_tested_release);
}

}  // namespace
}  // namespace zk::data_detection
