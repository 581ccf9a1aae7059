// The source jobs on game folders made by our own writers: entry names, the preview cache's answers,
// the audio sample's refusals and the scene check.
#include "zk/jobs/source_jobs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data_job_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/formats/legacy_files.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/legacy_writer.h"

namespace zk::jobs {
namespace {

using data_source::test_support::failure;
using data_source::test_support::store_of;

// Covers both sides of normalise_entry_name: names that it must refuse with one fixed text, and
// names that it must lower or accept.
TEST(EntryNames, UnsafeNamesAreRefusedAndCapitalsAreLowered) {
  // Each string breaks one rule: empty, 256 bytes long, a doubled separator, "." and ".."
  // components, a leading and a trailing separator, two forbidden characters, and byte 127, which
  // is just past the printable range.
  for (const std::string& bad :
       {std::string(""), std::string(256, 'a'), std::string("data\\\\spr\\a.spr"),
        std::string("data/./a.spr"), std::string("data/../a.spr"), std::string("\\data\\a.spr"),
        std::string("data\\a.spr\\"), std::string("data/a?.spr"), std::string("data/a:b"),
        std::string("data/\x7F")}) {
    const auto refused = normalise_entry_name(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), "invalid or unsupported DIR archive: InvalidName") << bad;
  }
  // The backslashes survive; only the letters change.
  EXPECT_EQ(normalise_entry_name("DATA\\SPR\\WWALK.SPR"), std::string("data\\spr\\wwalk.spr"));
  // 255 bytes is the longest accepted length, next to the 256 refused above.
  EXPECT_TRUE(normalise_entry_name(std::string(255, 'a')));
}

TEST(PreviewKeys, TheEntrysLetterCaseGivesTheSameKey) {
  // The key only copies the digest, so any 32 bytes will do.
  const std::array<std::uint8_t, 32> digest{1, 2, 3};
  const auto upper = make_preview_key(std::string("DATA\\IMG\\A.IMG"), digest, 2);
  const auto lower = make_preview_key(std::string("data\\img\\a.img"), digest, 2);
  ASSERT_TRUE(upper && lower);
  EXPECT_EQ(*upper, *lower);
  EXPECT_EQ(upper->version, 1U);
  // The same digest and option without an entry must not share a cache slot with the entry's
  // preview.
  EXPECT_NE(*make_preview_key(std::nullopt, digest, 2), *lower);
  // Only the decode option differs here, 3 against 2, which must be enough to separate two keys.
  EXPECT_NE(*make_preview_key(std::string("data\\img\\a.img"), digest, 3), *lower);
}

// Runs one request twice on the same context, so both runs share its cache, then checks the
// refusals of the preview job.
TEST(ResourcePreviewJob, ARepeatedRequestIsAnsweredFromTheCache) {
  testkit::GameFolder folder;
  testkit::ImgSpec image;
  image.eight_bits = true;
  image.has_palette = true;
  image.palette = {200, 40, 40};
  image.width = 4;
  image.height = 2;
  // One row's bytes come from the writer's own helper, times the height of 2, so any row padding
  // is included.
  image.pixels.assign(testkit::img_row_bytes_for(4, true) * 2, 1);
  const std::vector<std::uint8_t> img = testkit::write_img(image);
  folder.add_file("Data/Gfx/Pics.dir", testkit::DirWriter().add("data\\img\\a.img", img).bytes());
  const auto store = store_of(folder);
  const data_source::DataJobContext context;
  // The archive stores the name in small letters while the request has capitals, so the entry is
  // found only if the job looks it up by its normalised name.
  const ResourcePreviewRequest request{"Data/Gfx/Pics.dir", std::string("DATA\\IMG\\A.IMG"), store, 0};
  const auto first = run_resource_preview_job(request, context);
  ASSERT_TRUE(std::holds_alternative<data_source::ResourcePreviewReady>(first)) << failure(first);
  const auto& ready = std::get<data_source::ResourcePreviewReady>(first);
  const auto preview = std::static_pointer_cast<const ResourcePreview>(ready.preview);
  // The description shows the name as it was typed, not as it was normalised.
  EXPECT_TRUE(preview->description.starts_with("Archive entry DATA\\IMG\\A.IMG: ")) << preview->description;
  EXPECT_EQ(context.preview_cache->totals().entries, 1U);
  const auto second = run_resource_preview_job(request, context);
  ASSERT_TRUE(std::holds_alternative<data_source::ResourcePreviewReady>(second));
  // Still one entry: the second run produced the same key.
  EXPECT_EQ(context.preview_cache->totals().entries, 1U);
  // Equal texts show that the cache kept the description without its prefix; a prefixed copy would
  // come back with "Archive entry" twice.
  EXPECT_EQ(std::static_pointer_cast<const ResourcePreview>(
                std::get<data_source::ResourcePreviewReady>(second).preview)
                ->description,
            preview->description);

  const auto unsafe =
      run_resource_preview_job({"Data/Gfx/Pics.dir", std::string("..\\a.img"), store, 0}, context);
  EXPECT_EQ(failure(unsafe), "invalid or unsupported DIR archive: InvalidName");
  // There is no entry name here, so the refusal can only come from the path.
  const auto outside = run_resource_preview_job({"../Pics.dir", std::nullopt, store, 0}, context);
  EXPECT_NE(failure(outside), "<not a failure>");
  // The request is the one that succeeded above, so the raised flag is the only reason for it to
  // fail. A new context keeps the flag away from the earlier runs.
  data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(run_resource_preview_job(request, cancelled)), data_source::kLoadingCancelled);
}

// Fixes the cost formula by hand, first without an image and then with one.
TEST(PreviewCost, CountsTheBaseAndEveryBuffer) {
  ResourcePreview preview;
  preview.description = "abc";
  preview.entries = {"x", "yz"};
  preview.extra = {1, 2};
  // 168 is the base cost, then 3 for "abc", 1 + 2 for the two entries and 2 for the extra bytes,
  // 176 in all.
  EXPECT_EQ(preview_cost(preview), 168U + 3U + 3U + 2U);
  preview.image = PreviewImage{1, 1, std::vector<std::uint8_t>(4), std::vector<std::uint8_t>(6), {}};
  // The image adds its 4 and 6 bytes, which makes 186; its width and height do not count.
  EXPECT_EQ(preview_cost(preview), 168U + 3U + 3U + 2U + 10U);
  // Alone over the cache's limit: shown, but not kept.
  data_source::PreviewCache cache;
  // The extra bytes alone equal the limit, so the base cost and the other buffers put the total
  // 184 above it.
  preview.extra.assign(data_source::kPreviewCacheBytes, 0);
  insert_preview(cache, preview);
  EXPECT_EQ(cache.totals().entries, 0U);
}

// Walks through open_audio_sample's refusals in order: the extension first, then the size.
TEST(AudioSample, RefusalsBeforeAndAfterOpening) {
  testkit::GameFolder folder;
  // The extension alone decides the refusal of this file, whatever its content is.
  folder.add_file("Data/Wav/song.mp3", "ID3");
  folder.add_file("Data/Wav/empty.wav", "");
  // Zeros are enough, because opening a sample does not decode it. The size lies between the
  // effects limit and the music limit.
  folder.add_file("Data/Wav/big.ogg", std::vector<std::uint8_t>(20 * 1024 * 1024, 0));
  const auto store = store_of(folder);
  const auto mp3 = open_audio_sample(*store, "Data/Wav/song.mp3", 1);
  ASSERT_FALSE(mp3);
  EXPECT_EQ(mp3.error(), "Choose a WAV, OGG or FLAC file under the selected data folder.");
  const auto empty = open_audio_sample(*store, "Data/Wav/empty.wav", 1);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Audio source exceeds the supported byte limit or is empty.");
  // 20 MiB opens for the music channel only.
  const auto music = open_audio_sample(*store, "Data/Wav/big.ogg", 0);
  ASSERT_TRUE(music) << music.error();
  EXPECT_EQ(music->length, 20U * 1024U * 1024U);
  // The format arrives as a plain byte; 1 is the value that the .ogg extension gives.
  EXPECT_EQ(music->format, 1);
  EXPECT_FALSE(open_audio_sample(*store, "Data/Wav/big.ogg", 1));
  // Channel 2 is tried as well as 1, since only channel 0 gets the larger limit.
  EXPECT_FALSE(open_audio_sample(*store, "Data/Wav/big.ogg", 2));
  const data_source::DataJobContext context;
  // The job adds nothing but the cancellation checks, so the file that opened directly must open
  // through it too.
  const auto job = run_audio_sample_job({"Data/Wav/big.ogg", store, 0}, context);
  EXPECT_TRUE(std::holds_alternative<data_source::AudioSampleOpened>(job)) << failure(job);
}

// A valid block must arrive whole in the record, and a short or absent file must come back as a
// failure message.
TEST(SetupRecordImport, TheBlockIsCheckedAndSentBoxed) {
  testkit::GameFolder folder;
  folder.add_file("Data/game.dat", testkit::write_game_block({}));
  folder.add_file("Data/short.dat", "GAME");
  const auto store = store_of(folder);
  const auto message = setup_import_worker({"Data/game.dat", store}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::SetupRecordImported>(message)) << failure(message);
  const auto& imported = std::get<data_source::SetupRecordImported>(message);
  EXPECT_EQ(imported.name, "Data/game.dat");
  // The file and the record below have the same size, so the checked block covers the whole file.
  EXPECT_EQ(imported.byte_count, 3284U);
  EXPECT_EQ(std::static_pointer_cast<const SetupRecord>(imported.record)->block.size(), 3284U);
  // The four letters of the tag are present but the rest of the block is not, so the failure comes
  // from the check and not from the reading.
  EXPECT_NE(failure(setup_import_worker({"Data/short.dat", store}, {})), "<not a failure>");
  EXPECT_NE(failure(setup_import_worker({"Data/absent.dat", store}, {})), "<not a failure>");
}

// A saved session of two teams, a result file and a server directory, inspected without importing
// anything: the session's seed, blocks and teams, the result's size and the directory's bytes.
TEST(LegacyInspectionJob, ReportsWhatEachKindHolds) {
  testkit::GameBlockContent game;
  // The value that must come back as the session's seed.
  game.value_3160 = 4242;
  // 0xFF is chosen because it must read back as -1, which an unsigned or widened copy would turn
  // into 255.
  game.slots[0] = testkit::GameTeamSlot{.cpu_byte = 0xFF, .name = "Reds", .speech_bank = "English"};
  // Members 0 and 2 are named and 1 is left out, so that a list which closed the gap would be
  // noticed.
  game.slots[0]->tumbets[0] = "Alder";
  game.slots[0]->tumbets[2] = "Birch";
  game.slots[1] = testkit::GameTeamSlot{.cpu_byte = 2, .name = "Blues", .speech_bank = "Cockney"};
  // Two blocks of 3 and 2 bytes, which gives the block count of 2 and the stream size of 5
  // expected below.
  const std::vector<std::vector<std::uint8_t>> blocks{{1, 2, 3}, {4, 5}};
  testkit::GameFolder folder;
  folder.add_file("User/Saved.SES", testkit::write_legacy_session(testkit::write_game_block(game), blocks));
  folder.add_file("User/stats.dat", testkit::write_statistics_file());
  folder.add_file("User/Servers.dat", testkit::write_numbered_internet_directory(13));
  const auto store = store_of(folder);

  // The path is typed in small letters while the file has capitals; the lookup must still find it,
  // and the answer must carry the stored spelling.
  const auto session = run_legacy_file_inspection_job({"user/saved.ses", store, 0}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::LegacyFileInspected>(session)) << failure(session);
  const auto& inspected = std::get<data_source::LegacyFileInspected>(session);
  EXPECT_EQ(inspected.file_name, "User/Saved.SES");
  const auto& found = std::get<data_source::LegacySession>(*inspected.inspection);
  EXPECT_EQ(found.seed, 4242U);
  EXPECT_EQ(found.block_count, 2U);
  EXPECT_EQ(found.stream_bytes, 5U);
  EXPECT_EQ(found.team_count, 2U);
  ASSERT_EQ(found.teams.size(), 2U);
  const auto bytes = [](std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  EXPECT_EQ(found.teams[0].name, bytes("Reds"));
  EXPECT_EQ(found.teams[0].speech_bank, bytes("English"));
  EXPECT_EQ(found.teams[0].cpu, -1);
  EXPECT_EQ(found.teams[0].members[0], bytes("Alder"));
  EXPECT_TRUE(found.teams[0].members[1].empty());
  EXPECT_EQ(found.teams[0].members[2], bytes("Birch"));
  // Slots are numbered from 0, so the second team is number 1.
  EXPECT_EQ(found.teams[1].number, 1U);
  EXPECT_EQ(found.teams[1].cpu, 2);

  const auto result = run_legacy_file_inspection_job({"User/stats.dat", store, 1}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::LegacyFileInspected>(result)) << failure(result);
  EXPECT_EQ(
      std::get<data_source::LegacyResults>(*std::get<data_source::LegacyFileInspected>(result).inspection)
          .result_bytes,
      4572U);
  const auto servers = run_legacy_file_inspection_job({"User/Servers.dat", store, 2}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::LegacyFileInspected>(servers)) << failure(servers);
  const auto& directory =
      std::get<data_source::LegacyServers>(*std::get<data_source::LegacyFileInspected>(servers).inspection);
  EXPECT_EQ(directory.server_entries, 13U);
  // The directory's bytes must come back unchanged, not only its count of 13 entries.
  EXPECT_EQ(directory.directory, testkit::write_numbered_internet_directory(13));

  // A file of another kind, a kind that does not exist and a cancelled job are refused.
  EXPECT_TRUE(failure(run_legacy_file_inspection_job({"User/stats.dat", store, 2}, {}))
                  .starts_with("User/stats.dat: Internet directory has a partial"));
  // The path is valid, so the refusal is due to the kind alone: 0, 1 and 2 exist, 3 does not.
  EXPECT_EQ(failure(run_legacy_file_inspection_job({"User/stats.dat", store, 3}, {})), kUnknownLegacyKind);
  data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(run_legacy_file_inspection_job({"User/stats.dat", store, 1}, cancelled)),
            data_source::kLoadingCancelled);
}

// Typed names resolve only inside the game-data folder: a climb out of it, a path from the root, a
// file that became a link to a file outside after the folder was opened, and a file over the
// inspection limit all read nothing.
TEST(LegacyInspectionJob, NamesOutsideTheFolderAndOversizedFilesAreRefused) {
  testkit::GameFolder outside;
  // A well-formed statistics file, so that reading it by mistake would succeed and fail the test,
  // instead of hiding behind a format error.
  outside.add_file("secret.dat", testkit::write_statistics_file());
  testkit::GameFolder folder;
  folder.add_file("User/stats.dat", testkit::write_statistics_file());
  folder.add_file("User/linked.dat", testkit::write_statistics_file());
  // One byte over the limit, the smallest size that must be refused.
  folder.add_file("User/huge.dat", std::vector<std::uint8_t>(formats::kMaxLegacyInspectionBytes + 1, 0));
  const auto store = store_of(folder);
  // The outside folder's own name with the file in it, so that a climb with ".." would reach a
  // real file where the two folders lie side by side.
  const std::string beside = std::filesystem::path(outside.root()).filename().string() + "/secret.dat";
  for (const std::string& name : {"../" + beside, "User/../../" + beside, outside.path("secret.dat")}) {
    // The start of the text is checked, so that the name itself is refused and a mere missing file
    // does not pass for it.
    EXPECT_TRUE(
        failure(run_legacy_file_inspection_job({name, store, 1}, {})).starts_with("Invalid asset path"))
        << name;
  }
  // The file must open while it is still an ordinary one; otherwise the refusal after the swap
  // would prove nothing.
  EXPECT_TRUE(std::holds_alternative<data_source::LegacyFileInspected>(
      run_legacy_file_inspection_job({"User/linked.dat", store, 1}, {})));
  // The store stays open across the swap, so the path was good when the store was made and only
  // the file behind it has changed.
  std::filesystem::remove(folder.path("User/linked.dat"));
  std::filesystem::create_symlink(outside.path("secret.dat"), folder.path("User/linked.dat"));
  const auto linked = run_legacy_file_inspection_job({"User/linked.dat", store, 1}, {});
  EXPECT_FALSE(std::holds_alternative<data_source::LegacyFileInspected>(linked));
  EXPECT_NE(failure(linked), "<not a failure>");
  // The text must name the limit of 4194304 bytes, which shows that the size was the reason and
  // not the content.
  EXPECT_NE(failure(run_legacy_file_inspection_job({"User/huge.dat", store, 1}, {})).find("4194304"),
            std::string::npos);
}

}  // namespace
}  // namespace zk::jobs
