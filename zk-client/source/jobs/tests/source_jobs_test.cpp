// The source jobs on game folders made by our own writers: entry names, the preview cache's answers
// and the audio sample's refusals.
#include "zk/jobs/source_jobs.h"

#include <gtest/gtest.h>

#include "data_job_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/img_writer.h"

namespace zk::jobs {
namespace {

using data_source::test_support::failure;
using data_source::test_support::store_of;

// Calls the source jobs directly on the test's own thread, over small game folders written by the
// test kit, and reads each outcome from the returned message. A job's message is a variant, so a
// test first checks which alternative came and then opens it. The failure helper gives a failed
// job's text and "<not a failure>" for other messages, which is why some checks just compare
// against that marker.
TEST(EntryNames, UnsafeNamesAreRefusedAndCapitalsAreLowered) {
  // Each name breaks one rule: empty, 256 characters long, an empty part between two separators, a
  // "." part, a ".." part, a separator at the start, one at the end, a question mark, a colon, and
  // the control character 0x7F.
  for (const std::string& bad :
       {std::string(""), std::string(256, 'a'), std::string("data\\\\spr\\a.spr"),
        std::string("data/./a.spr"), std::string("data/../a.spr"), std::string("\\data\\a.spr"),
        std::string("data\\a.spr\\"), std::string("data/a?.spr"), std::string("data/a:b"),
        std::string("data/\x7F")}) {
    const auto refused = normalise_entry_name(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), "invalid or unsupported DIR archive: InvalidName") << bad;
  }
  EXPECT_EQ(normalise_entry_name("DATA\\SPR\\WWALK.SPR"), std::string("data\\spr\\wwalk.spr"));
  // The longest name accepted; with the 256 characters refused above, this fixes the limit from
  // both sides.
  EXPECT_TRUE(normalise_entry_name(std::string(255, 'a')));
}

TEST(PreviewKeys, TheEntrysLetterCaseGivesTheSameKey) {
  const std::array<std::uint8_t, 32> digest{1, 2, 3};
  const auto upper = make_preview_key(std::string("DATA\\IMG\\A.IMG"), digest, 2);
  const auto lower = make_preview_key(std::string("data\\img\\a.img"), digest, 2);
  ASSERT_TRUE(upper && lower);
  EXPECT_EQ(*upper, *lower);
  EXPECT_EQ(upper->version, 1U);
  // With the digest unchanged, leaving out the entry name changes the key, and so does the last
  // argument alone, from 2 to 3 on the next line.
  EXPECT_NE(*make_preview_key(std::nullopt, digest, 2), *lower);
  EXPECT_NE(*make_preview_key(std::string("data\\img\\a.img"), digest, 3), *lower);
}

TEST(ResourcePreviewJob, ARepeatedRequestIsAnsweredFromTheCache) {
  testkit::GameFolder folder;
  testkit::ImgSpec image;
  image.eight_bits = true;
  image.has_palette = true;
  image.palette = {200, 40, 40};
  image.width = 4;
  image.height = 2;
  // The buffer must hold the bytes of one row times the height, here 2 rows; every pixel is
  // palette index 1.
  image.pixels.assign(testkit::img_row_bytes_for(4, true) * 2, 1);
  const std::vector<std::uint8_t> img = testkit::write_img(image);
  folder.add_file("Data/Gfx/Pics.dir", testkit::DirWriter().add("data\\img\\a.img", img).bytes());
  const auto store = store_of(folder);
  const data_source::DataJobContext context;
  // The request spells the entry in capitals while the archive stores it in small letters, so the
  // lookup has to ignore case. The description checked below keeps the request's spelling.
  const ResourcePreviewRequest request{"Data/Gfx/Pics.dir", std::string("DATA\\IMG\\A.IMG"), store, 0};
  const auto first = run_resource_preview_job(request, context);
  ASSERT_TRUE(std::holds_alternative<data_source::ResourcePreviewReady>(first)) << failure(first);
  const auto& ready = std::get<data_source::ResourcePreviewReady>(first);
  // The cast is not checked at run time, so the type named here must be the one the job stored.
  const auto preview = std::static_pointer_cast<const ResourcePreview>(ready.preview);
  EXPECT_TRUE(preview->description.starts_with("Archive entry DATA\\IMG\\A.IMG: ")) << preview->description;
  EXPECT_EQ(context.preview_cache->totals().entries, 1U);
  const auto second = run_resource_preview_job(request, context);
  ASSERT_TRUE(std::holds_alternative<data_source::ResourcePreviewReady>(second));
  // Both runs share the context's cache, and the count stays at 1 because the same request leads
  // to the same key.
  EXPECT_EQ(context.preview_cache->totals().entries, 1U);
  EXPECT_EQ(std::static_pointer_cast<const ResourcePreview>(
                std::get<data_source::ResourcePreviewReady>(second).preview)
                ->description,
            preview->description);

  const auto unsafe =
      run_resource_preview_job({"Data/Gfx/Pics.dir", std::string("..\\a.img"), store, 0}, context);
  EXPECT_EQ(failure(unsafe), "invalid or unsupported DIR archive: InvalidName");
  // A path that climbs out of the data folder must fail; the test leaves the wording open.
  const auto outside = run_resource_preview_job({"../Pics.dir", std::nullopt, store, 0}, context);
  EXPECT_NE(failure(outside), "<not a failure>");
  data_source::DataJobContext cancelled;
  // The request is the one that succeeded above and the flag is raised before the job starts, so
  // the refusal comes from the flag and not from the request.
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(run_resource_preview_job(request, cancelled)), data_source::kLoadingCancelled);
}

TEST(PreviewCost, CountsTheBaseAndEveryBuffer) {
  ResourcePreview preview;
  preview.description = "abc";
  preview.entries = {"x", "yz"};
  preview.extra = {1, 2};
  // A base of 168, then 3 for "abc", 1 + 2 for the two entry names and 2 for the extra bytes: 176
  // in all.
  EXPECT_EQ(preview_cost(preview), 168U + 3U + 3U + 2U);
  preview.image = PreviewImage{1, 1, std::vector<std::uint8_t>(4), std::vector<std::uint8_t>(6), {}};
  // The image adds its two filled buffers, 4 + 6 = 10, which makes 186; its width and height add
  // nothing.
  EXPECT_EQ(preview_cost(preview), 168U + 3U + 3U + 2U + 10U);
  // Alone over the cache's limit: shown, but not kept.
  data_source::PreviewCache cache;
  // The extra bytes alone now equal the limit, so the base and the other buffers push the cost
  // over it.
  preview.extra.assign(data_source::kPreviewCacheBytes, 0);
  insert_preview(cache, preview);
  EXPECT_EQ(cache.totals().entries, 0U);
}

TEST(AudioSample, RefusalsBeforeAndAfterOpening) {
  testkit::GameFolder folder;
  folder.add_file("Data/Wav/song.mp3", "ID3");
  folder.add_file("Data/Wav/empty.wav", "");
  // Zeros are no OGG stream, yet this file opens for channel 0 below, so opening does not depend
  // on valid audio content.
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
  EXPECT_EQ(music->format, 1);
  EXPECT_FALSE(open_audio_sample(*store, "Data/Wav/big.ogg", 1));
  EXPECT_FALSE(open_audio_sample(*store, "Data/Wav/big.ogg", 2));
  const data_source::DataJobContext context;
  const auto job = run_audio_sample_job({"Data/Wav/big.ogg", store, 0}, context);
  EXPECT_TRUE(std::holds_alternative<data_source::AudioSampleOpened>(job)) << failure(job);
}

TEST(SetupRecordImport, TheBlockIsCheckedAndSentBoxed) {
  testkit::GameFolder folder;
  folder.add_file("Data/game.dat", testkit::write_game_block({}));
  // Four letters are far short of the 3284 bytes of a whole block, so the import has to refuse
  // this file.
  folder.add_file("Data/short.dat", "GAME");
  const auto store = store_of(folder);
  const auto message = run_setup_record_import_job({"Data/game.dat", store}, {});
  ASSERT_TRUE(std::holds_alternative<data_source::SetupRecordImported>(message)) << failure(message);
  const auto& imported = std::get<data_source::SetupRecordImported>(message);
  EXPECT_EQ(imported.name, "Data/game.dat");
  EXPECT_EQ(imported.byte_count, 3284U);
  // The reported count and the size of the block must agree, as the message carries them
  // separately.
  EXPECT_EQ(std::static_pointer_cast<const SetupRecord>(imported.record)->block.size(), 3284U);
  EXPECT_NE(failure(run_setup_record_import_job({"Data/short.dat", store}, {})), "<not a failure>");
  EXPECT_NE(failure(run_setup_record_import_job({"Data/absent.dat", store}, {})), "<not a failure>");
}

}  // namespace
}  // namespace zk::jobs
