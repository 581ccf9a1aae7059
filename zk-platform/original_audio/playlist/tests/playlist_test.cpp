/*
 * Checks the playlist functions from pattern to playing voice. The first tests need no audio: they
 * expand patterns, build playlists with a null store and set a playlist's fields by hand to reach
 * its refusals. The fixture then adds a fake output, a host that has become ready and a temporary
 * game folder with its index, so that requests can be started for real. Those last tests follow
 * the required order: build a playlist, take its request, start that request, then look at the
 * playlist's flags and the host's voices.
 */
#include <gtest/gtest.h>

#include "fake_audio_output.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/audio/voices.h"
#include "zk/playlist/playlist.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace zk::playlist {
namespace {

using audio::testing::eventually;
using audio::testing::FakeAudioOutput;

// Tracks are numbered from 1, so `mappings(3)` covers 1, 2 and 3, and an order naming 4 has no
// mapping.
std::vector<MusicMapping> mappings(std::uint32_t count) {
  std::vector<MusicMapping> out;
  for (std::uint32_t i = 1; i <= count; ++i)
    out.push_back(MusicMapping{i, "Track" + std::to_string(i) + ".wav"});
  return out;
}

TEST(PlaylistTest, PatternsGiveTheirFiles) {
  EXPECT_EQ(validate_music_pattern("Music/Track{NN}.ogg", 5).value(), "Music/Track05.ogg");
  EXPECT_EQ(validate_music_pattern("Track{N}.WAV", 12).value(), "Track12.WAV");
  EXPECT_EQ(validate_music_pattern("Track.ogg", 5).error(), std::string(kPatternNumberText));
  EXPECT_EQ(validate_music_pattern("Track{NN}.mp3", 5).error(), std::string(kPatternExtensionText));
  EXPECT_FALSE(validate_music_pattern("../Track{NN}.ogg", 5).has_value());
}

struct PatternCase {
  std::string_view pattern;
  std::uint32_t track;
  std::string_view path;
};

TEST(PlaylistTest, PatternsExpandToNormalisedGameDataPaths) {
  // The tracks 100 and 255 show that "{NN}" pads but does not cut, the backslash row that
  // separators are normalised, and the last row that track 0 is accepted and the extension's
  // letter case kept.
  constexpr PatternCase kCases[] = {
      {"music/Track{NN}.ogg", 2, "music/Track02.ogg"},
      {"music/Track{NN}.ogg", 12, "music/Track12.ogg"},
      {"music/Track{NN}.ogg", 255, "music/Track255.ogg"},
      {"music/Track{NN}.ogg", 100, "music/Track100.ogg"},
      {"Music\\CD{N}.FLAC", 7, "Music/CD7.FLAC"},
      {"{NN}-{N}.wav", 5, "05-5.wav"},
      {"T{N}.Wav", 0, "T0.Wav"},
  };
  for (const PatternCase& c : kCases) {
    EXPECT_EQ(validate_music_pattern(c.pattern, c.track).value(), c.path) << c.pattern << " " << c.track;
  }
}

struct RefusedPattern {
  std::string_view pattern;
  std::string_view sentence;
};

TEST(PlaylistTest, PatternsThatCannotWorkAreRefusedWithTheirSentence) {
  // The placeholder is looked for first, so the empty pattern gets the number sentence. The others
  // fail after expansion with track 2: "{N}" becomes "2", "{NN}ogg" becomes "02ogg" without a dot,
  // and "a.fla{N}" becomes "a.fla2".
  constexpr RefusedPattern kCases[] = {
      {"Track{nn}.ogg", kPatternNumberText},    {"", kPatternNumberText},
      {"Track{NN}.mp3", kPatternExtensionText}, {"{N}", kPatternExtensionText},
      {"{NN}ogg", kPatternExtensionText},       {"a.fla{N}", kPatternExtensionText},
  };
  for (const RefusedPattern& c : kCases) {
    EXPECT_EQ(validate_music_pattern(c.pattern, 2).error(), c.sentence) << c.pattern;
  }
}

TEST(PlaylistTest, APatternLeavingTheGameDataFolderIsRefusedWithThePathError) {
  const std::string sentence = validate_music_pattern("../{NN}.ogg", 2).error();
  // The expected text comes from the expanded name, because the path check runs after the number
  // has been filled in.
  const std::string path_error = assets::normalize_asset_path("../02.ogg").error().message();
  EXPECT_EQ(sentence, std::string(kPatternPathText) + path_error + ".");
  EXPECT_TRUE(sentence.starts_with("Invalid music file path: Invalid asset path")) << sentence;
  EXPECT_FALSE(validate_music_pattern("/music/{NN}.ogg", 2).has_value());
}

TEST(PlaylistTest, AFlacFileOfTheSameNameIsPreferred) {
  testkit::GameFolder folder;
  // Track 5 exists only as FLAC and track 6 only as OGG. One byte of content will do, since the
  // lookup goes by name and nothing is decoded.
  folder.add_file("Music/Track05.flac", "x").add_file("Music/Track06.ogg", "x");
  const assets::AssetStore store =
      assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value();
  EXPECT_EQ(resolve_music_track_file("Music/Track{NN}.ogg", 5, &store).value(), "Music/Track05.flac");
  EXPECT_EQ(resolve_music_track_file("Music/Track{NN}.ogg", 6, &store).value(), "Music/Track06.ogg");
  EXPECT_EQ(resolve_music_track_file("Music/Track{NN}.ogg", 5, nullptr).value(), "Music/Track05.ogg");
}

TEST(PlaylistTest, PlaylistChecksInOrder) {
  // One mapping above the limit of 32, although the order itself is short and valid.
  EXPECT_EQ(playlist_error_text(new_playlist(1, nullptr, 1, {1}, 0, mappings(33)).error()),
            std::string(kUncheckedMappingsText));
  auto twice = mappings(2);
  twice[1].track = 1;
  EXPECT_EQ(playlist_error_text(new_playlist(1, nullptr, 1, {1}, 0, twice).error()),
            std::string(kUncheckedMappingsText));
  auto mp3 = mappings(1);
  mp3[0].file = "Track1.mp3";
  EXPECT_EQ(playlist_error_text(new_playlist(1, nullptr, 1, {1}, 0, mp3).error()),
            std::string(kUncheckedMappingsText));
  EXPECT_EQ(playlist_error_text(new_playlist(1, nullptr, 1, {4}, 0, mappings(3)).error()),
            std::string(kUncheckedMappingsText));
  // All 33 entries name track 1, which is mapped, so the identity check passes and the length
  // check is the one that refuses.
  EXPECT_EQ(playlist_error_text(
                new_playlist(1, nullptr, 1, std::vector<std::uint32_t>(33, 1), 0, mappings(3)).error()),
            "Playlist has 33 tracks; at most 32 are supported.");
  auto made = new_playlist(7, nullptr, 1, {1, 2, 3}, 0, mappings(3));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->session, 7U);
  EXPECT_EQ(made->repeat, 1);
  EXPECT_EQ(made->single, 0);
  auto second = new_playlist(7, nullptr, 1, {1}, 0, mappings(1));
  // Holds because nothing takes a serial between the two calls; both playlists share the
  // process-wide counter, whatever their session.
  EXPECT_EQ(second->serial, made->serial + 1);
}

TEST(PlaylistTest, RequestsWaitForTheirStart) {
  MusicTrack track = new_playlist(1, nullptr, 1, {3, 1, 2}, 0, mappings(3)).value();
  const auto first = next_music_request(track).value();
  ASSERT_TRUE(first.has_value());
  // Sequence 1, index 0 and track 3: the track is the order's first entry, not the lowest number.
  EXPECT_EQ(*first, (MusicRequest{track.serial, 1, 0, 3}));
  EXPECT_FALSE(next_music_request(track).value().has_value());  // one is pending
  // A pending request would end the call early with no result, so it is cleared by hand to let the
  // index check be reached.
  track.pending.reset();
  track.index = 3;
  EXPECT_EQ(next_music_request(track).error().message(),
            "Original playlist index 3 is outside its track array.");
  // The index is made valid again, as it is checked before the sequence.
  track.index = 0;
  track.sequence = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(next_music_request(track).error().message(), "Music callback serial is exhausted.");
  EXPECT_FALSE(track.sequence_open);
  // Being disabled is tested first, so even a playlist whose sequence is closed returns no request
  // instead of an error.
  track.enabled = 0;
  EXPECT_FALSE(next_music_request(track).value().has_value());
}

class PlaylistStartTest : public ::testing::Test {
 protected:
  // `host` is built from `output`, which works because `output` is declared before it; members are
  // initialised in the order of their declaration.
  PlaylistStartTest() : output(std::make_shared<FakeAudioOutput>()), host(output) {}
  void SetUp() override {
    ASSERT_TRUE(host.start_audio_output().value_or(false));
    host.set_pending(true);
    // The output becomes ready some time after the start call, so the state is polled; a test that
    // went on at once could meet a host that is not ready.
    ASSERT_TRUE(
        eventually([&] { return audio::prune_voices(host).output_state == audio::AudioOutputState::Ready; }));
    folder.add_file("Music/Track01.wav", testkit::write_tone_wav(2, 44'100, 4'410, 220.0, 0.5F));
    folder.add_file("Music/Empty.wav", std::string_view{});
    // Built after both files are in the folder, so that the index can list them.
    store = std::make_shared<const assets::AssetStore>(
        assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
  }
  std::shared_ptr<FakeAudioOutput> output;
  audio::AudioHost host;
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
};

TEST_F(PlaylistStartTest, AStartPlaysTheOneMusicVoice) {
  MusicTrack track = new_single_track_playlist(1, store, 1, 1, "Music/Track01.wav").value();
  EXPECT_EQ(track.single, 1);
  const MusicRequest request = next_music_request(track).value().value();
  // Differs from the pending request in its sequence alone, which is enough to be refused. The
  // refusal must leave the request pending, or the correct start that follows would fail.
  MusicRequest other = request;
  other.sequence += 1;
  EXPECT_FALSE(start_music_request(track, host, other).value());
  ASSERT_TRUE(start_music_request(track, host, request).value());
  EXPECT_EQ(track.playing, 1);
  EXPECT_FALSE(track.pending.has_value());
  ASSERT_EQ(host.voices().size(), 1U);
  EXPECT_EQ(host.voices()[0].channel, audio_store::AudioChannel::Music);
}

TEST_F(PlaylistStartTest, AnEmptyFileLeavesThePlayingFlagClear) {
  std::vector<MusicMapping> files = {{1, "Music/Empty.wav"}, {2, "Music/Missing.wav"}};
  // Index 0 selects the empty file; the second mapping names a file the folder lacks and is never
  // opened, which shows that building a playlist does not look for its files.
  MusicTrack track = new_playlist(1, store, 1, {1, 2}, 0, files).value();
  // Set beforehand so that the check for 0 below proves the failed start cleared it.
  track.playing = 1;
  auto request = next_music_request(track).value().value();
  auto started = start_music_request(track, host, request);
  ASSERT_FALSE(started.has_value());
  // Any text will do: the test does not fix which step refuses the file, only that the request is
  // used up and no voice is left behind.
  EXPECT_FALSE(started.error().empty());
  EXPECT_EQ(track.playing, 0);
  EXPECT_FALSE(track.pending.has_value());
  EXPECT_TRUE(host.voices().empty());
}

}  // namespace
}  // namespace zk::playlist
