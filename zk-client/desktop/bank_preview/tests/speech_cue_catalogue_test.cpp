// The speech cue catalogue's reader: entries in file order with their checked WAV paths, the limits
// tested before anything is kept, a bad WAV reference naming its cue, and the load job's answers.
#include "zk/bank_preview/speech_cue_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::bank_preview {
namespace {

using testkit::CueContent;

// Each entry's path has two forms: `normalised` keeps the letter case of the file, while `key` is
// lower case, so HELLO.WAV and hello.wav share one key.
TEST(SpeechCueCatalogue, EntriesKeepTheirOrderAndTheirCheckedPaths) {
  const std::vector<CueContent> cues = {{"Hello", "HELLO.WAV", "A greeting"}, {"Bye", "bye.wav", ""}};
  const std::vector<std::uint8_t> bytes = testkit::write_cue_list(cues);
  const auto catalogue = read_speech_cue_catalogue(bytes);
  ASSERT_TRUE(catalogue.has_value()) << catalogue.error().message();
  ASSERT_EQ(catalogue->entries.size(), 2U);
  EXPECT_EQ(catalogue->entries[0].name, "Hello");
  EXPECT_EQ(catalogue->entries[0].wav_file.normalised, "HELLO.WAV");
  EXPECT_EQ(catalogue->entries[0].wav_file.key, "hello.wav");
  EXPECT_EQ(catalogue->entries[0].description, "A greeting");
  EXPECT_EQ(catalogue->entries[1].name, "Bye");
  // The catalogue carries the whole input along, byte for byte, beside the parsed entries.
  EXPECT_EQ(catalogue->source, bytes);
  // No entries is a catalogue too.
  EXPECT_TRUE(read_speech_cue_catalogue(testkit::write_cue_list({})).value().entries.empty());
}

TEST(SpeechCueCatalogue, AFileOfTheLimitParsesAndOneByteMoreIsRefused) {
  std::vector<CueContent> cues;
  std::vector<std::uint8_t> bytes;
  // Cues of long descriptions up to just under the limit, then the last one padded to it exactly.
  while (true) {
    // Each round adds at least 407 bytes of text (200 + 7 + 200). The loop ends with fewer than
    // 600 bytes of room, and a round must stay below 600 bytes or it could jump past the limit.
    cues.push_back({std::string(200, 'c'), "cue.wav", std::string(200, 'd')});
    bytes = testkit::write_cue_list(cues);
    if (bytes.size() > kCatalogueByteLimit - 600) break;
  }
  cues.push_back({"Last", "last.wav", ""});
  const std::size_t without = testkit::write_cue_list(cues).size();
  // This has to hold before the subtraction below: both sizes are unsigned, so a list already over
  // the limit would wrap to a huge padding.
  ASSERT_LE(without, kCatalogueByteLimit);
  // The padding goes into the last cue's description and, past its 254 bytes, its name.
  const std::size_t padding = kCatalogueByteLimit - without;
  // A padding of 300, for example, becomes 254 characters of description and 46 more in the name.
  // With 254 or less the name stays "Last", because the second difference is then 0.
  cues.back().description = std::string(std::min<std::size_t>(padding, 254), 'x');
  cues.back().name += std::string(padding - cues.back().description.size(), 'n');
  bytes = testkit::write_cue_list(cues);
  ASSERT_EQ(bytes.size(), kCatalogueByteLimit);
  EXPECT_TRUE(read_speech_cue_catalogue(bytes).has_value())
      << read_speech_cue_catalogue(bytes).error().message();
  // The extra byte follows a complete list, yet the answer is the size refusal and not a parse
  // error, which shows that the size is tested first.
  bytes.push_back(0);
  const auto refused = read_speech_cue_catalogue(bytes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Speech cue catalogue has 65537 bytes; limit is 65536");
}

TEST(SpeechCueCatalogue, ABadFileOrWavReferenceRefusesTheWholeCatalogue) {
  const auto unreadable = read_speech_cue_catalogue(std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(
      unreadable.error().message().starts_with("Could not read speech cue catalogue: invalid or unsupported "
                                               "cue metadata: "))
      << unreadable.error().message();
  // The file's own rules already refuse names that would leave the bank folder; either way nothing
  // of the catalogue is kept.
  for (const std::string name : {"../up.wav", "/root.wav", "a/b.wav", "CON.wav", "trail."}) {
    // The sound cue stands first, so a reader that kept entries up to the bad one would be caught
    // here.
    const std::vector<CueContent> cues = {{"Good", "good.wav", ""}, {"Bad", name, ""}};
    const auto read = read_speech_cue_catalogue(testkit::write_cue_list(cues));
    ASSERT_FALSE(read.has_value()) << name;
    // The check is loose on purpose: the refusal may come from the file's own rules or from the
    // path check, and their sentences differ.
    EXPECT_NE(read.error().message().find("cue"), std::string::npos) << read.error().message();
  }
  // The error is built by hand because the names above may be refused before the path check sees
  // them. For this kind `count` is the number of the cue, while for TooManyCues below it is how
  // many cues there are.
  SpeechCueCatalogueError invalid;
  invalid.kind = SpeechCueCatalogueError::Kind::InvalidWavReference;
  invalid.count = 3;
  invalid.asset = assets::normalize_asset_path("../x.wav").error();
  EXPECT_TRUE(invalid.message().starts_with("Speech cue 3 has an invalid WAV reference: "))
      << invalid.message();
  SpeechCueCatalogueError many;
  many.kind = SpeechCueCatalogueError::Kind::TooManyCues;
  many.count = 257;
  many.limit = 256;
  EXPECT_EQ(many.message(), "Speech cue catalogue has 257 cues; limit is 256");
}

}  // namespace
}  // namespace zk::bank_preview

namespace zk::bank_preview {
namespace {

TEST(SpeechCueCatalogueJob, AnswersWithTheCatalogueOrTheFailureSentence) {
  testkit::GameFolder game;
  const std::vector<CueContent> cues = {{"Hello", "HELLO.WAV", "A greeting"}};
  game.add_file("Data/Wav/names.wdb", testkit::write_cue_list(cues));
  game.add_file("Data/Wav/broken.wdb", std::string_view("xx"));
  const auto store = std::make_shared<const assets::AssetStore>(
      assets::build_asset_index(game.root(), assets::standard_asset_source_limits()).value());
  data_source::DataJobContext context;

  // The first call only makes the job; the second pair of parentheses runs it at once on the
  // test's thread.
  const data_source::DataJobMessage loaded =
      speech_cue_catalogue_job(std::string(kDefaultCatalogue))(store, context);
  const auto* answer = std::get_if<data_source::SpeechCueCatalogueLoaded>(&loaded);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->name, "Data/Wav/names.wdb");
  EXPECT_EQ(answer->cue_count, 1U);
  // The answer's pointer does not have the catalogue's type, so the receiver must know it and the
  // cast checks nothing. The raw pointer is borrowed from `loaded`, which has to outlive it.
  const auto* catalogue = static_cast<const SpeechCueCatalogue*>(answer->catalogue.get());
  ASSERT_NE(catalogue, nullptr);
  EXPECT_EQ(catalogue->entries[0].name, "Hello");

  const auto broken = speech_cue_catalogue_job("Data/Wav/broken.wdb")(store, context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(broken));
  EXPECT_TRUE(
      std::get<data_source::Failed>(broken).text.starts_with("Could not read speech cue catalogue: "));
  const auto missing = speech_cue_catalogue_job("Data/Wav/none.wdb")(store, context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(missing));

  // The flag stays set in the shared context, so this case comes last. The file is the one that
  // loaded before, so the cancellation alone causes the failure, and std::get throws if the job
  // answers with anything else.
  context.cancel->store(true);
  const auto cancelled = speech_cue_catalogue_job(std::string(kDefaultCatalogue))(store, context);
  EXPECT_EQ(std::get<data_source::Failed>(cancelled).text, "Loading cancelled. Previous resources retained.");
}

}  // namespace
}  // namespace zk::bank_preview
