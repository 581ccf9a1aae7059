/*
 * Checks the audio store from its error codes and guarded readers up to looped and fully decoded
 * playback, on bytes built in memory. Tones and ramps from the test kit pass through memory_source
 * into build_checked_source, and the samples that come out are compared with those written. Two
 * readers defined here imitate streams that change or throw while in use. The loop tests call
 * prepare_ahead by hand between pulls, so the work of the two threads runs in a fixed order on
 * one. Faults are compared by number as well as by name, which pins the values of the
 * enumerations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/testkit/wav_writer.h"

namespace zk::audio_store {
namespace {

using testkit::WavContent;
using testkit::WavSampleKind;
using testkit::write_tone_wav;
using testkit::write_wav;

// The length is read before the bytes are moved into the reader. It is the true size, so a test
// that wants a false declaration changes `length` afterwards.
AudioSource memory_source(std::vector<std::uint8_t> bytes, AudioFormat format = AudioFormat::Wav) {
  const std::uint64_t length = bytes.size();
  return AudioSource{std::make_unique<MemoryAudioReader>(std::move(bytes)), length, format};
}

// The defaults give 2,000 mono frames at 22,050 Hz, about 91 ms, well inside the duration limits.
std::vector<std::uint8_t> short_tone(std::uint16_t channels = 1, std::uint32_t rate = 22'050,
                                     std::uint64_t frames = 2'000) {
  return write_tone_wav(channels, rate, frames, 440.0, 0.5F);
}

// A stream over bytes the test may replace while it is being read.
class SwappableReader final : public AudioReader {
 public:
  explicit SwappableReader(std::shared_ptr<std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}
  AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    if (throw_next) throw std::runtime_error("reader broke");
    // The size is read afresh on each call, so bytes replaced by the test take effect at once. A
    // position past a shortened vector counts as the end rather than wrapping the subtraction
    // below.
    if (position_ >= bytes_->size()) return 0;
    const std::size_t n = std::min<std::size_t>(buffer.size(), bytes_->size() - position_);
    std::copy_n(bytes_->begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
    position_ += n;
    return n;
  }
  // End is measured on the current bytes, which lets a test make the length check see a changed
  // file.
  AudioReadResult<std::uint64_t> seek(SeekOrigin origin, std::int64_t offset) override {
    const std::int64_t base = origin == SeekOrigin::Start ? 0
                              : origin == SeekOrigin::End ? static_cast<std::int64_t>(bytes_->size())
                                                          : static_cast<std::int64_t>(position_);
    position_ = static_cast<std::uint64_t>(base + offset);
    return position_;
  }
  // Tests set this through a raw pointer after the reader has been moved into its owner. It stays
  // in force until it is cleared, and it affects reads but not seeks.
  bool throw_next = false;

 private:
  // Shared with the test, which replaces or extends the content while readers are open.
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
  std::uint64_t position_ = 0;
};

// The position in the list is the code, so inserting or reordering an AudioError breaks this test
// even when the sentences stay the same.
TEST(AudioError, EveryCodeShowsExactlyItsSentence) {
  const std::vector<std::string_view> expected = {
      "Audio output is unavailable. Check your device and retry.",
      "Audio output was lost. Retry your device.",
      "Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or FLAC file.",
      "This audio file contains no samples.",
      "Audio must have between one and eight channels.",
      "Audio must use a sample rate from 1 Hz through 192 kHz.",
      "This audio file exceeds the allowed playback duration.",
      "The audio file length changed. Inspect your data folder again.",
      "The audio file could not be read or changed during playback.",
      "This audio file exceeds the bounded decoding work.",
      "The audio format changed during playback. Choose another file.",
      "This audio file contains invalid samples.",
      "Previous audio requests are still finishing. Wait before retrying.",
      "This original frequency or loop request is unsupported by the audio backend.",
      "Audio source exceeds the supported byte limit or is empty.",
      "Audio channel has reached its bounded voice capacity.",
      "Audio output is unavailable; retry the device explicitly.",
  };
  // This must stop the test on a mismatch, because the loop indexes `expected` up to
  // kAudioErrorCount.
  ASSERT_EQ(expected.size(), kAudioErrorCount);
  for (std::uint8_t value = 0; value < kAudioErrorCount; ++value) {
    const auto error = audio_error_from_code(value);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(message(*error), expected[value]) << int{value};
  }
  // The 17 sentences cover codes 0 to 16, so 17 is the first value without an error. The success
  // code must map to nothing as well, since RepeatedPasses::failure relies on that to report no
  // failure.
  EXPECT_FALSE(audio_error_from_code(17).has_value());
  EXPECT_FALSE(audio_error_from_code(kAudioSuccess).has_value());
}

// Fault 77 has no meaning of its own and must still give an error, InvalidSamples, instead of
// being dropped.
TEST(AudioError, PlaybackFaultsMapToTheirCodes) {
  const std::vector<std::pair<std::uint8_t, AudioError>> cases = {
      {1, AudioError::ReadFailed},     {2, AudioError::DecodingWorkExhausted},
      {3, AudioError::FormatChanged},  {4, AudioError::DurationExceeded},
      {5, AudioError::InvalidSamples}, {77, AudioError::InvalidSamples}};
  for (const auto& [fault, error] : cases) EXPECT_EQ(audio_error_from_fault(fault), error) << int{fault};
}

// The text after the last dot decides, in either case: "a.b.flac" is FLAC. A bare "wav" has no dot
// and gives None, while ".wav" counts as an extension.
TEST(AudioFormat, ExtensionsGiveTheirKinds) {
  const std::vector<std::pair<std::string_view, AudioFormat>> cases = {
      {"BlowTorch.WAV", AudioFormat::Wav}, {"a.b.flac", AudioFormat::Flac}, {"track.Ogg", AudioFormat::Ogg},
      {"noextension", AudioFormat::None},  {"ends.", AudioFormat::None},    {"song.mp3", AudioFormat::None},
      {"wav", AudioFormat::None},          {".wav", AudioFormat::Wav}};
  for (const auto& [name, format] : cases) EXPECT_EQ(audio_format_from_extension(name), format) << name;
}

// Memory readers made and let go in any order, more than a thread keeps and on another thread than
// the one that made them, each read only their own bytes.
TEST(MemoryAudioReader, ReadersMadeAndReleasedInAnyOrderReadTheirOwnBytes) {
  auto reader_of = [](std::uint8_t value) {
    return std::make_unique<MemoryAudioReader>(std::vector<std::uint8_t>(16, value));
  };
  // The buffer is twice the reader's 16 bytes, so a reader that runs on into other storage returns
  // a count other than 16 and fails.
  auto reads = [](AudioReader& reader, std::uint8_t value) {
    std::array<std::uint8_t, 32> buffer{};
    const auto got = reader.read(buffer);
    return got && *got == 16 &&
           std::all_of(buffer.begin(), buffer.begin() + 16, [&](auto b) { return b == value; });
  };
  std::vector<std::unique_ptr<AudioReader>> readers;
  for (std::uint8_t i = 0; i < 40; ++i) readers.push_back(reader_of(i));
  // The even readers are released and made again with values raised by 100, while the odd ones
  // live on. Reader 0 must now read 100 and reader 1 still 1, so storage that is reused too early
  // or shared would show.
  for (std::size_t i = 0; i < readers.size(); i += 2) readers[i].reset();
  for (std::uint8_t i = 0; i < 40; i += 2) readers[i] = reader_of(static_cast<std::uint8_t>(i + 100));
  for (std::uint8_t i = 0; i < 40; ++i) {
    EXPECT_TRUE(reads(*readers[i], i % 2 == 0 ? static_cast<std::uint8_t>(i + 100) : i)) << int{i};
  }
  // The other thread releases readers made on the main thread and makes one itself. That one is
  // handed back through `readers` and released by the main thread, so both directions are covered.
  std::thread other([&] {
    readers.clear();
    auto made_there = reader_of(7);
    EXPECT_TRUE(reads(*made_there, 7));
    readers.push_back(std::move(made_there));
  });
  other.join();
  EXPECT_TRUE(reads(*reader_of(9), 9));
  readers.clear();
}

// The stream holds 10 bytes but declares 6, so the guard must hide the last four.
TEST(GuardedAudioReader, ReadsStopAtTheDeclaredEnd) {
  auto fault = std::make_shared<PlaybackFaultCell>();
  GuardedAudioReader reader(std::make_unique<MemoryAudioReader>(std::vector<std::uint8_t>(10, 7)), fault, 6);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(reader.read(buffer), 6U);
  EXPECT_EQ(reader.read(buffer), 0U);  // past the declared end: the end, not an error
  EXPECT_EQ(fault->value(), 0);
  // Byte 7 exists in the stream but lies past the declared 6. Unlike a read at the end, such a
  // seek is an error and raises fault 1.
  const auto beyond = reader.seek(SeekOrigin::Start, 7);
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error().text, "Audio seek exceeds declared source");
  EXPECT_EQ(fault->value(), 1);
}

// The first read returns the 4 bytes that exist. The second finds the stream over at 4 of the 8
// declared, which is an error rather than a normal end.
TEST(GuardedAudioReader, AStreamShorterThanDeclaredFailsAsARead) {
  auto fault = std::make_shared<PlaybackFaultCell>();
  GuardedAudioReader reader(std::make_unique<MemoryAudioReader>(std::vector<std::uint8_t>(4, 1)), fault, 8);
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(reader.read(buffer), 4U);
  const auto ended = reader.read(buffer);
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error(),
            (AudioReadError{AudioReadErrorKind::UnexpectedEof, "Audio source ended before declared length"}));
  EXPECT_EQ(fault->value(), 1);
}

TEST(GuardedAudioReader, BudgetsBoundTheWork) {
  // The budget is 32,768 bytes plus four times the declared length, capped at 536,870,912. The
  // largest 64-bit length checks that the multiplication cannot wrap to a small budget, and
  // 200,000,000 reaches the cap with ordinary numbers.
  EXPECT_EQ(read_budget(100), 32'768U + 400U);
  EXPECT_EQ(read_budget(std::numeric_limits<std::uint64_t>::max()), 536'870'912U);
  EXPECT_EQ(read_budget(200'000'000), 536'870'912U);

  auto fault = std::make_shared<PlaybackFaultCell>();
  GuardedAudioReader reader(std::make_unique<MemoryAudioReader>(std::vector<std::uint8_t>(4, 1)), fault, 4);
  // Seeks count as operations even when they move nothing. Exactly kOperationBudget of them
  // succeed, and the next one raises fault 2.
  for (std::uint64_t i = 0; i < kOperationBudget; ++i)
    ASSERT_TRUE(reader.seek(SeekOrigin::Start, 0).has_value());
  const auto spent = reader.seek(SeekOrigin::Start, 0);
  ASSERT_FALSE(spent.has_value());
  EXPECT_EQ(spent.error().text, "Audio input operation budget exhausted");
  EXPECT_EQ(fault->value(), 2);

  // A declared length of 0 leaves a budget of 32 KiB: rewinding over a larger stream exhausts it.
  auto fault2 = std::make_shared<PlaybackFaultCell>();
  GuardedAudioReader small(std::make_unique<MemoryAudioReader>(std::vector<std::uint8_t>(40'000, 1)), fault2,
                           40'000);
  std::vector<std::uint8_t> buffer(40'000);
  std::uint64_t total = 0;
  // The declared 40,000 bytes give a budget of 192,768. Four passes use 160,000, and the fifth is
  // cut off after 32,768 more.
  for (int pass = 0; pass < 5 && fault2->value() == 0; ++pass) {
    ASSERT_TRUE(small.seek(SeekOrigin::Start, 0).has_value());
    // A failed read ends this loop through the empty result, and a read of 0 bytes ends it through
    // the break, so both the end of a pass and a spent budget leave it.
    while (auto got = small.read(buffer)) {
      if (*got == 0) break;
      total += *got;
    }
  }
  EXPECT_EQ(fault2->value(), 2);
  EXPECT_EQ(total, read_budget(40'000));
}

// Both readers work over one stream, so an exception met through either must disable both.
TEST(SharedAudioReader, AThrowingReaderPoisonsEveryLaterUse) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(16, 3);
  auto inner = std::make_unique<SwappableReader>(bytes);
  // The pointer stays usable after the move because `shared` keeps the reader alive until the test
  // ends.
  SwappableReader* raw = inner.get();
  auto shared = SharedAudioReader::wrap(std::move(inner));
  auto first = shared->open_reader();
  auto second = shared->open_reader();
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(first->read(buffer), 4U);
  EXPECT_EQ(second->read(buffer), 4U);  // each reader keeps its own position
  EXPECT_EQ(first->seek(SeekOrigin::Current, 0), 4U);
  raw->throw_next = true;
  EXPECT_EQ(first->read(buffer).error().text, "Audio reader poisoned");
  // The stream itself works again from here. The errors that follow come from the remembered
  // poisoning and not from a new exception.
  raw->throw_next = false;
  EXPECT_EQ(second->read(buffer).error().text, "Audio reader poisoned");
  EXPECT_EQ(second->seek(SeekOrigin::Start, 0).error().text, "Audio reader poisoned");
  EXPECT_TRUE(shared->poisoned());
}

// A stream over a sound that throws from its reads after `reads_left` reads, or from every seek.
class ThrowingReader final : public AudioReader {
 public:
  ThrowingReader(std::vector<std::uint8_t> bytes, int reads_left, bool seek_throws)
      : inner_(std::move(bytes)), reads_left_(reads_left), seek_throws_(seek_throws) {}
  AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    // The count is tested before it drops: with 1, the first read passes and the second throws;
    // with 0, the first throws.
    if (reads_left_-- <= 0) throw std::runtime_error("stream broke");
    return inner_.read(buffer);
  }
  AudioReadResult<std::uint64_t> seek(SeekOrigin origin, std::int64_t offset) override {
    if (seek_throws_) throw std::runtime_error("stream broke");
    return inner_.seek(origin, offset);
  }

 private:
  MemoryAudioReader inner_;
  int reads_left_;
  bool seek_throws_;
};

// One read is allowed, so the guard is known to work before the stream breaks. The exception must
// come back as an error value with fault 1, and later reads and seeks must be refused.
TEST(GuardedAudioReader, AThrowingStreamPoisonsTheGuardForGood) {
  auto fault = std::make_shared<PlaybackFaultCell>();
  const auto bytes = short_tone();
  GuardedAudioReader reader(std::make_unique<ThrowingReader>(bytes, 1, false), fault, bytes.size());
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(reader.read(buffer), 16U);
  const auto thrown = reader.read(buffer);
  ASSERT_FALSE(thrown.has_value());
  EXPECT_EQ(thrown.error().text, "Audio reader poisoned");
  EXPECT_TRUE(reader.poisoned());
  EXPECT_EQ(fault->value(), 1);
  EXPECT_EQ(reader.seek(SeekOrigin::Start, 0).error().text, "Audio reader poisoned");
  EXPECT_EQ(reader.read(buffer).error().text, "Audio reader poisoned");
}

// Preparing over a stream that throws, while its length is checked or while it is decoded, is a
// refused source with code 8, never an exception through the decoder.
TEST(BuildCheckedSource, AStreamThatThrowsIsAReadFailure) {
  const auto bytes = short_tone();
  struct Case {
    std::string_view name;
    int reads_left;
    bool seek_throws;
  };
  // In the first case the length check passes, as it uses seeks alone, and the first decoding read
  // throws; the fault in the cell turns Undecodable into ReadFailed. In the second the length
  // check itself throws, so the 10 allowed reads are not reached.
  const Case cases[] = {{"while probed", 0, false}, {"while its length is checked", 10, true}};
  for (const Case& c : cases) {
    AudioSource source{std::make_unique<ThrowingReader>(bytes, c.reads_left, c.seek_throws), bytes.size(),
                       AudioFormat::Wav};
    const auto built = build_checked_source(std::move(source), AudioChannel::Effects);
    ASSERT_FALSE(built.has_value()) << c.name;
    EXPECT_EQ(built.error(), AudioError::ReadFailed) << c.name;
  }
}

TEST(OpenAudioSource, SizeAndKindAreTestedFirst) {
  // The tone itself is valid, so the refusal comes from the channel alone.
  EXPECT_EQ(open_audio_source(AudioChannel::Music, memory_source(short_tone())).error(),
            AudioError::SourceSize);
  // An empty source gives ReadFailed here, not SourceSize.
  EXPECT_EQ(open_audio_source(AudioChannel::Effects, memory_source({})).error(), AudioError::ReadFailed);
  EXPECT_EQ(open_audio_source(AudioChannel::Effects, memory_source(short_tone(), AudioFormat::None)).error(),
            AudioError::ReadFailed);
  // One byte above 16 MiB. The zeros are not audio, but the size is tested before decoding, so the
  // error is SourceSize and not Undecodable.
  EXPECT_EQ(open_audio_source(AudioChannel::Speech, memory_source(std::vector<std::uint8_t>(16'777'217, 0)))
                .error(),
            AudioError::SourceSize);
}

TEST(OpenAudioSource, ASourceOfExactlySixteenMebibytesPlays) {
  // 44 header bytes and 4,194,293 stereo frames of 16 bits make exactly 16,777,216 bytes.
  const auto bytes = write_tone_wav(2, 192'000, 4'194'293, 440.0, 0.25F);
  ASSERT_EQ(bytes.size(), 16'777'216U);
  auto prepared = open_audio_source(AudioChannel::Effects, memory_source(bytes));
  ASSERT_TRUE(prepared.has_value()) << int{code(prepared.error())};
  EXPECT_EQ(prepared->length, 16'777'216U);
  // Building again from the returned source shows that the discarded probe left the shared stream
  // usable.
  auto again = build_checked_source(std::move(*prepared), AudioChannel::Effects);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->sample_rate(), 192'000U);
  EXPECT_EQ((*again)->channel_count(), 2);
}

// Most inputs sit just past one limit and within the others, so the error names the check that
// refused them: nine channels against eight, 192,001 Hz against 192,000, and 12,100 frames at 100
// Hz for 121 seconds.
TEST(BuildCheckedSource, RefusalsGiveTheirCodes) {
  WavContent nine;
  nine.channels = 9;
  nine.frames = 10;
  WavContent fast;
  fast.sample_rate = 192'001;
  fast.frames = 10;
  WavContent empty;
  empty.frames = 0;
  const auto long_tone = short_tone(1, 100, 12'100);  // 121 seconds
  std::vector<std::uint8_t> garbage(300, 0x5A);
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    AudioError error;
  };
  const std::vector<Case> cases = {{"nine channels", write_wav(nine), AudioError::ChannelCount},
                                   {"192,001 Hz", write_wav(fast), AudioError::SampleRate},
                                   {"no samples", write_wav(empty), AudioError::NoSamples},
                                   {"121 s on effects", long_tone, AudioError::DurationExceeded},
                                   {"not audio", garbage, AudioError::Undecodable}};
  for (const Case& c : cases) {
    auto built = build_checked_source(memory_source(c.bytes), AudioChannel::Effects);
    ASSERT_FALSE(built.has_value()) << c.name;
    EXPECT_EQ(built.error(), c.error) << c.name;
  }
  // The same 121 seconds are accepted as Music, which shows that the limit follows the channel and
  // not the file.
  EXPECT_TRUE(build_checked_source(memory_source(long_tone), AudioChannel::Music).has_value());
}

TEST(BuildCheckedSource, ARealLengthUnlikeTheDeclaredOneGivesSeven) {
  auto bytes = short_tone();
  AudioSource source = memory_source(bytes);
  // The bytes are a valid tone and the declaration is one too long, so the refusal comes from the
  // length check, before decoding starts.
  source.length += 1;
  EXPECT_EQ(build_checked_source(std::move(source), AudioChannel::Effects).error(),
            AudioError::LengthChanged);
}

TEST(CheckedSource, YieldsTheWrittenSamplesThenEnds) {
  WavContent ramp;
  ramp.channels = 2;
  ramp.frames = 1'000;
  // The left channel climbs from 0 to 0.495 every 100 frames and the right mirrors it below zero.
  // A lost sample or swapped channels therefore changes the values compared below.
  ramp.sample = [](std::uint64_t frame, std::uint16_t channel) {
    return static_cast<float>(frame % 100) / 200.0F * (channel == 0 ? 1.0F : -1.0F);
  };
  auto source = build_checked_source(memory_source(write_wav(ramp)), AudioChannel::Speech);
  ASSERT_TRUE(source.has_value());
  auto& checked = **source;
  EXPECT_EQ(checked.total_frames(), 1'000U);
  // The budget is still whole: the sample decoded in preparation is charged when it is handed out,
  // not when it is decoded.
  EXPECT_EQ(checked.remaining_sample_budget(), 120U * 22'050U * 2U);
  std::vector<float> all;
  const auto single = checked.next_sample();
  ASSERT_TRUE(single.has_value());
  all.push_back(*single);
  // An odd block size splits stereo frames between pulls. After the single sample, 1,999 remain:
  // six full blocks take 1,998 and the seventh pull returns 1, which ends the loop.
  std::vector<float> block(333);
  while (true) {
    const std::size_t n = checked.pull_samples(block);
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < block.size()) break;
  }
  EXPECT_TRUE(checked.finished());
  EXPECT_EQ(checked.fault()->value(), 0);
  ASSERT_EQ(all.size(), 2'000U);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const float expected = ramp.sample(i / 2, static_cast<std::uint16_t>(i % 2));
    // The tolerance is slightly wider than 1/32,768, one step of 16-bit PCM.
    EXPECT_NEAR(all[i], expected, 1.0 / 32'000.0) << i;
  }
  EXPECT_FALSE(checked.seek(0).has_value());
}

TEST(CheckedSource, ANonFiniteSampleEndsWithFaultFive) {
  WavContent bad;
  bad.kind = WavSampleKind::Float32;
  bad.frames = 100;
  // Frame 0 is finite, so preparation accepts the source and the fault appears during playback.
  // The block has room for the whole sound, yet the 50 samples before the NaN are the ones
  // counted.
  bad.sample = [](std::uint64_t frame, std::uint16_t) {
    return frame == 50 ? std::numeric_limits<float>::quiet_NaN() : 0.25F;
  };
  auto source = build_checked_source(memory_source(write_wav(bad)), AudioChannel::Effects);
  ASSERT_TRUE(source.has_value());
  std::vector<float> block(200);
  EXPECT_EQ((*source)->pull_samples(block), 50U);
  EXPECT_TRUE((*source)->finished());
  EXPECT_EQ((*source)->fault()->value(), 5);

  // Now the very first sample is not finite, so preparation refuses the source and no
  // CheckedSource exists.
  bad.sample = [](std::uint64_t, std::uint16_t) { return std::numeric_limits<float>::infinity(); };
  EXPECT_EQ(build_checked_source(memory_source(write_wav(bad)), AudioChannel::Effects).error(),
            AudioError::InvalidSamples);
}

TEST(RepeatedSource, LoopsPassesPreparedAheadAndStopsWhenTheRateChanges) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(short_tone(1, 22'050, 100));
  auto shared = SharedAudioReader::wrap(std::make_unique<SwappableReader>(bytes));
  const std::uint64_t length = bytes->size();
  auto first = build_checked_source(AudioSource{shared->open_reader(), length, AudioFormat::Wav},
                                    AudioChannel::Effects);
  ASSERT_TRUE(first.has_value());
  auto passes = std::make_shared<RepeatedPasses>(shared, length, AudioFormat::Wav, AudioChannel::Effects);
  RepeatedSource looped(std::move(*first), passes);
  // Pass two must be ready before the first pull, which runs past the 100 samples of pass one.
  passes->prepare_ahead();

  std::vector<float> block(150);
  EXPECT_EQ(looped.pull_samples(block), 150U);  // the second pass was ready
  EXPECT_FALSE(looped.finished());
  // The remaining 50 samples of pass two come out. With no pass waiting and no failure stored, the
  // source stays open for a later pull.
  EXPECT_EQ(looped.pull_samples(block), 50U);  // the third is not prepared yet: a short pull, no end
  EXPECT_FALSE(looped.finished());

  // The file is replaced by one of the same size at another rate: the next pass is refused.
  *bytes = short_tone(1, 44'100, 100);
  // The new file passes its own checks, since its length is the same and 44,100 Hz is allowed. The
  // mismatch is found in pull_samples, which compares the pass with the rate the loop began with.
  passes->prepare_ahead();
  EXPECT_EQ(looped.pull_samples(block), 0U);
  EXPECT_TRUE(looped.finished());
  EXPECT_EQ(looped.fault()->value(), 3);
}

TEST(RepeatedSource, AFailedPassWritesTheFaultOfItsError) {
  // Several errors share a fault, so the original error cannot be recovered from the number:
  // LengthChanged, ReadFailed and Undecodable are all 1.
  const std::vector<std::pair<AudioError, std::uint8_t>> cases = {
      {AudioError::ChannelCount, 3},  {AudioError::SampleRate, 3},     {AudioError::DurationExceeded, 4},
      {AudioError::LengthChanged, 1}, {AudioError::ReadFailed, 1},     {AudioError::DecodingWorkExhausted, 2},
      {AudioError::FormatChanged, 3}, {AudioError::InvalidSamples, 5}, {AudioError::Undecodable, 1}};
  for (const auto& [error, fault] : cases)
    EXPECT_EQ(repeat_fault_from_error(error), fault) << int{code(error)};

  auto bytes = std::make_shared<std::vector<std::uint8_t>>(short_tone(1, 22'050, 100));
  auto shared = SharedAudioReader::wrap(std::make_unique<SwappableReader>(bytes));
  const std::uint64_t length = bytes->size();
  auto first = build_checked_source(AudioSource{shared->open_reader(), length, AudioFormat::Wav},
                                    AudioChannel::Effects);
  ASSERT_TRUE(first.has_value());
  auto passes = std::make_shared<RepeatedPasses>(shared, length, AudioFormat::Wav, AudioChannel::Effects);
  RepeatedSource looped(std::move(*first), passes);
  bytes->push_back(0);  // the length changed: 7, written as a read failure
  // The pass is refused here and its error stored, but the loop learns of it when it next needs a
  // pass.
  passes->prepare_ahead();
  std::vector<float> block(150);
  // The first pass still delivers its 100 samples; the failure ends the source after them and does
  // not discard them.
  EXPECT_EQ(looped.pull_samples(block), 100U);
  EXPECT_TRUE(looped.finished());
  EXPECT_EQ(looped.fault()->value(), 1);
}

}  // namespace
}  // namespace zk::audio_store

namespace zk::audio_store {
namespace {

TEST(DecodedSound, HoldsTheCheckedSamplesOfAWholeDecode) {
  const std::vector<std::uint8_t> bytes = short_tone(2, 11'025, 1'500);
  // 1,500 stereo frames make 3,000 samples. A separate CheckedSource decodes the same bytes below,
  // so the stored sound is compared with what direct playback would give.
  auto decoded = decode_whole_source(memory_source(bytes), AudioChannel::Effects, kMaxDecodedSamples);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_NE(*decoded, nullptr);
  EXPECT_EQ((*decoded)->sample_rate, 11'025U);
  EXPECT_EQ((*decoded)->channels, 2U);
  auto checked = build_checked_source(memory_source(bytes), AudioChannel::Effects);
  ASSERT_TRUE(checked.has_value());
  std::vector<float> expected(3'000);
  ASSERT_EQ((*checked)->pull_samples(expected), 3'000U);
  EXPECT_EQ((*decoded)->samples, expected);

  // Played back, the samples come out as decoded, in blocks of any size, and then end.
  auto source = decoded_source(*decoded, AudioChannel::Speech);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->total_frames(), 1'500U);
  std::vector<float> played;
  std::vector<float> block(1'024);
  // Blocks of 1,024 give 1,024, 1,024 and 952 samples, and the short third pull sets finished.
  while (!source->finished()) {
    const std::size_t n = source->pull_samples(block);
    played.insert(played.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(played, expected);
  EXPECT_EQ(source->fault()->value(), 0);
  EXPECT_FALSE(source->seek(0).has_value());
}

TEST(DecodedSound, RefusalsAndSoundsThatAreNotKept) {
  // Preparation errors come back unchanged.
  EXPECT_EQ(decode_whole_source(memory_source(short_tone(9)), AudioChannel::Effects, kMaxDecodedSamples).error(),
            AudioError::ChannelCount);
  // A sound above the sample limit, or one whose decoding faults, is left to its decoder.
  auto longer = decode_whole_source(memory_source(short_tone(1, 22'050, 2'000)), AudioChannel::Effects, 1'999);
  // A successful result holding null is the answer for a sound that is valid but not kept. The
  // limit of 1,999 is one below its 2,000 samples.
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(*longer, nullptr);
  WavContent broken;
  broken.frames = 100;
  // The infinity lies at frame 50, past the sample that preparation tests, so the fault is met in
  // the middle of the decode and gives null instead of an error.
  broken.sample = [](std::uint64_t frame, std::uint16_t) {
    return frame == 50 ? std::numeric_limits<float>::infinity() : 0.25F;
  };
  broken.kind = WavSampleKind::Float32;
  auto faulted = decode_whole_source(memory_source(write_wav(broken)), AudioChannel::Effects, kMaxDecodedSamples);
  ASSERT_TRUE(faulted.has_value());
  EXPECT_EQ(*faulted, nullptr);
}

TEST(DecodedSound, TheChannelsSampleBudgetStillHolds) {
  // 121 seconds at 100 Hz: more than an effect may play, within what music may.
  auto sound = std::make_shared<DecodedSound>();
  sound->sample_rate = 100;
  sound->channels = 1;
  sound->samples.assign(12'100, 0.5F);
  // The whole sound is refused up front when it exceeds the channel's budget; it is not cut short.
  EXPECT_EQ(decoded_source(sound, AudioChannel::Effects), nullptr);
  EXPECT_NE(decoded_source(sound, AudioChannel::Music), nullptr);
  // A source nearer its budget than its end stops at the budget with fault 4.
  DecodedSource source(sound, std::make_shared<PlaybackFaultCell>(), 100);
  // The block is larger than the budget, so one pull must both deliver the 100 allowed samples and
  // raise the fault. The source was constructed directly, because decoded_source would refuse a
  // sound longer than its budget.
  std::vector<float> block(512);
  EXPECT_EQ(source.pull_samples(block), 100U);
  EXPECT_TRUE(source.finished());
  EXPECT_EQ(source.fault()->value(), static_cast<std::uint8_t>(PlaybackFaultKind::DurationExceeded));
  EXPECT_EQ(decoded_source(nullptr, AudioChannel::Effects), nullptr);
}

}  // namespace
}  // namespace zk::audio_store
