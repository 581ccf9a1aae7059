// The user WAV check over files made by the RIFF test writer: one table of accepted and refused
// files, each refused file with the sentence of the first check it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/bank_wav/user_wav.h"
#include "zk/testkit/riff_writer.h"

namespace zk::bank_wav {
namespace {

using testkit::PcmFormatContent;
using testkit::RiffChunkContent;
using testkit::write_pcm_format_chunk;
using testkit::write_riff_wave;

using Kind = UserWavError::Kind;

// The values stand in the order tag, channels, sample rate, bits, then an optional block alignment
// and byte rate. The last two are given only by cases that need a wrong value there.
std::vector<std::uint8_t> format_chunk(PcmFormatContent format) {
  return write_pcm_format_chunk(format);
}

// The smallest user WAV: 16-bit mono, one frame.
std::vector<RiffChunkContent> smallest_chunks() {
  // Several cases below rely on this order: index 0 is the format chunk and index 1 the data.
  return {{"fmt ", format_chunk({1, 1, 22'050, 16})}, {"data", {0, 0}}};
}

// The default data is one 16-bit mono frame. Cases with a larger frame pass their own data, so
// that the field under test is the one thing wrong.
std::vector<std::uint8_t> with_format(PcmFormatContent format, std::vector<std::uint8_t> data = {0, 0}) {
  return write_riff_wave({{"fmt ", format_chunk(format)}, {"data", std::move(data)}});
}

// 8-bit mono data of `frames` bytes at `rate`.
std::vector<std::uint8_t> mono8(std::uint32_t rate, std::size_t frames) {
  // 0x80 is silence in unsigned 8-bit PCM, though the reader does not look at sample values. An
  // odd `frames` also exercises the pad byte after the data.
  return with_format({1, 1, rate, 8}, std::vector<std::uint8_t>(frames, 0x80));
}

// `others` comes on top of the format and data chunks, so 1022 gives a file of 1,024 chunks. The
// added ones are empty and cost 8 bytes each.
std::vector<std::uint8_t> many_chunks(std::size_t others) {
  std::vector<RiffChunkContent> chunks = smallest_chunks();
  for (std::size_t i = 0; i < others; ++i) chunks.push_back({"LIST", {}});
  return write_riff_wave(chunks);
}

// `expected` holds the bare Kind as its error, which lets a row name a refusal without building a
// UserWavError.
struct WavCase {
  std::string label;
  std::vector<std::uint8_t> file;
  std::expected<WavInfo, Kind> expected;
};

std::vector<WavCase> wav_cases() {
  // 16 MiB exactly: 44 bytes of header and chunk headers, the rest 8-bit frames at 192 kHz.
  const std::size_t largest_frames = kMaxUserWavBytes - 44;
  std::vector<RiffChunkContent> unpadded = smallest_chunks();
  // The `false` leaves out the pad byte: the three data bytes end exactly at the end of the file,
  // and the step over the padding then goes one byte past it.
  unpadded.push_back({"LIST", {1, 2, 3}, false});
  std::vector<RiffChunkContent> odd_list = smallest_chunks();
  // Placed first, so that the reader must skip the pad byte to find "fmt " at 12 + 8 + 3 + 1 = 24.
  // One byte off and neither later chunk would be recognized.
  odd_list.insert(odd_list.begin(), {"LIST", {1, 2, 3}});
  std::vector<RiffChunkContent> data_first = smallest_chunks();
  std::swap(data_first[0], data_first[1]);
  std::vector<RiffChunkContent> two_data = smallest_chunks();
  two_data.push_back({"data", {0, 0}});
  std::vector<RiffChunkContent> two_formats = smallest_chunks();
  two_formats.push_back({"fmt ", format_chunk({1, 1, 22'050, 16})});
  std::vector<RiffChunkContent> long_format = smallest_chunks();
  // Grows the format chunk to 20 bytes; the extra four must be ignored.
  long_format[0].data.insert(long_format[0].data.end(), {0, 0, 7, 7});
  std::vector<RiffChunkContent> short_format = smallest_chunks();
  // Cuts off the last two bytes, where the bits per sample stand.
  short_format[0].data.resize(14);
  std::vector<RiffChunkContent> huge_chunk = smallest_chunks();
  // The last value replaces the declared size. The chunk starts at 46 in a file of 54 bytes, so a
  // 32-bit sum of 54 + 0xFFFFFFFF would wrap to 53 and seem to fit.
  huge_chunk.push_back({"LIST", {}, true, 0xFFFF'FFFFu});
  std::vector<std::uint8_t> tail_of_four = write_riff_wave(smallest_chunks());
  tail_of_four.insert(tail_of_four.end(), {'L', 'I', 'S', 'T'});
  // The file is now 50 bytes, so its RIFF size must become 42; otherwise the length check would
  // refuse it before the walk meets the four stray bytes. Patching the low byte is enough for a
  // size below 256.
  tail_of_four[4] = static_cast<std::uint8_t>(tail_of_four.size() - 8);
  std::vector<std::uint8_t> not_riff = write_riff_wave(smallest_chunks());
  // A lower-case letter in the first place, and below in the last place of WAVE, shows that the
  // whole tag is compared with its case.
  not_riff[0] = 'r';
  std::vector<std::uint8_t> not_wave = write_riff_wave(smallest_chunks());
  not_wave[11] = 'e';

  // The size rows use 192 kHz because 16,777,172 frames last about 87 seconds there, while at 8
  // kHz they would break the duration limit. The row one byte over leaves out the pad byte, which
  // would make it two bytes over.
  return {
      {"smallest 16-bit mono", write_riff_wave(smallest_chunks()), WavInfo{1, 22'050, 1, 16}},
      {"RIFF size 37", write_riff_wave(smallest_chunks(), 37), std::unexpected(Kind::LengthMismatch)},
      {"RIFF size 39", write_riff_wave(smallest_chunks(), 39), std::unexpected(Kind::LengthMismatch)},
      {"8-bit mono with its pad byte", mono8(8'000, 1), WavInfo{1, 8'000, 1, 8}},
      {"exactly 16 MiB", mono8(192'000, largest_frames), WavInfo{largest_frames, 192'000, 1, 8}},
      {"one byte over 16 MiB",
       write_riff_wave({{"fmt ", format_chunk({1, 1, 192'000, 8})},
                        {"data", std::vector<std::uint8_t>(largest_frames + 1), false}}),
       std::unexpected(Kind::NotWav)},
      {"43 bytes", std::vector<std::uint8_t>(43), std::unexpected(Kind::NotWav)},
      {"no RIFF tag", not_riff, std::unexpected(Kind::NotWav)},
      {"no WAVE tag", not_wave, std::unexpected(Kind::NotWav)},
      {"floating point tag", with_format({3, 1, 22'050, 32}, {0, 0, 0, 0}),
       std::unexpected(Kind::UnsupportedFormat)},
      {"extensible tag", with_format({0xFFFE, 1, 22'050, 16}), std::unexpected(Kind::UnsupportedFormat)},
      {"format chunk of 14 bytes", write_riff_wave(short_format), std::unexpected(Kind::UnsupportedFormat)},
      {"second format chunk", write_riff_wave(two_formats), std::unexpected(Kind::UnsupportedFormat)},
      {"longer format chunk", write_riff_wave(long_format), WavInfo{1, 22'050, 1, 16}},
      {"12-bit samples", with_format({1, 1, 22'050, 12}, {0, 0}), std::unexpected(Kind::InvalidPcm)},
      {"9 channels", with_format({1, 9, 22'050, 8}, std::vector<std::uint8_t>(9)),
       std::unexpected(Kind::InvalidPcm)},
      {"rate 0", with_format({1, 1, 0, 16}), std::unexpected(Kind::InvalidPcm)},
      {"rate 192,001", with_format({1, 1, 192'001, 16}), std::unexpected(Kind::InvalidPcm)},
      {"rate 192,000", with_format({1, 1, 192'000, 16}), WavInfo{1, 192'000, 1, 16}},
      {"wrong block alignment", with_format({1, 2, 22'050, 16, 2}), std::unexpected(Kind::InvalidPcm)},
      {"wrong byte rate", with_format({1, 1, 22'050, 16, std::nullopt, 44'101}),
       std::unexpected(Kind::InvalidPcm)},
      {"24-bit stereo", with_format({1, 2, 48'000, 24}, std::vector<std::uint8_t>(12)),
       WavInfo{2, 48'000, 2, 24}},
      {"32-bit, 8 channels", with_format({1, 8, 44'100, 32}, std::vector<std::uint8_t>(32)),
       WavInfo{1, 44'100, 8, 32}},
      {"odd chunk without its pad byte", write_riff_wave(unpadded), std::unexpected(Kind::TruncatedPadding)},
      {"odd LIST chunk with its pad byte", write_riff_wave(odd_list), WavInfo{1, 22'050, 1, 16}},
      {"1,024 chunks", many_chunks(1022), WavInfo{1, 22'050, 1, 16}},
      {"1,025th chunk", many_chunks(1023), std::unexpected(Kind::ExcessiveChunks)},
      {"four bytes after the last chunk", tail_of_four, std::unexpected(Kind::ExcessiveChunks)},
      {"chunk size near 4 GiB", write_riff_wave(huge_chunk), std::unexpected(Kind::TruncatedChunk)},
      {"data before format", write_riff_wave(data_first), WavInfo{1, 22'050, 1, 16}},
      {"second data chunk", write_riff_wave(two_data), std::unexpected(Kind::SecondData)},
      {"no format chunk", write_riff_wave({{"data", {0, 0}}, {"LIST", std::vector<std::uint8_t>(16)}}),
       std::unexpected(Kind::MissingFormat)},
      {"no data chunk", write_riff_wave({{"fmt ", format_chunk({1, 1, 22'050, 16})}, {"LIST", {0, 0}}}),
       std::unexpected(Kind::MissingData)},
      {"3-byte 16-bit data", with_format({1, 1, 22'050, 16}, {0, 0, 0}),
       std::unexpected(Kind::IncompleteFrames)},
      {"empty data", with_format({1, 1, 22'050, 16}, {}), std::unexpected(Kind::IncompleteFrames)},
      {"120 seconds of 8-bit mono at 8 kHz", mono8(8'000, 960'000), WavInfo{960'000, 8'000, 1, 8}},
      {"one frame over 120 seconds", mono8(8'000, 960'001), std::unexpected(Kind::TooLong)},
  };
}

TEST(UserWav, EachFileIsAcceptedOrRefusedByItsFirstFailingCheck) {
  // An ASSERT ends the test at the first row it fails, so later rows are not run then; a failed
  // EXPECT lets the loop go on.
  for (const WavCase& c : wav_cases()) {
    const auto read = read_user_wav(c.file);
    if (c.expected) {
      // The streamed text is evaluated only when the assertion fails, which is when `read` does
      // hold an error.
      ASSERT_TRUE(read.has_value()) << c.label << ": " << read.error().message();
      EXPECT_EQ(*read, *c.expected) << c.label;
    } else {
      ASSERT_FALSE(read.has_value()) << c.label;
      EXPECT_EQ(read.error().kind, c.expected.error()) << c.label << ": " << read.error().message();
    }
  }
}

// The size is 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 + 2 for the data, and the
// RIFF size is 8 less. One 8-bit frame gives the same length, because its pad byte takes the place
// of the second sample byte.
TEST(UserWav, TheSmallestFileIs46BytesWithRiffSize38) {
  const std::vector<std::uint8_t> file = write_riff_wave(smallest_chunks());
  ASSERT_EQ(file.size(), 46u);
  // The size field is little-endian, so its low byte comes first.
  EXPECT_EQ(file[4], 38);
  EXPECT_EQ(mono8(8'000, 1).size(), 46u);
}

// The sentences are spelled out here so that a changed wording fails the test. A new Kind needs
// its own row, as nothing here notices one that is not listed.
TEST(UserWav, EachRefusalHasItsSentence) {
  const std::vector<std::pair<Kind, std::string_view>> sentences = {
      {Kind::NotWav, "Choose a complete integer PCM WAV no larger than 16 MiB."},
      {Kind::LengthMismatch, "The WAV length is truncated or has trailing bytes."},
      {Kind::ExcessiveChunks, "Invalid or excessive WAV chunks."},
      {Kind::TruncatedChunk, "A WAV chunk is truncated."},
      {Kind::SecondData, "User WAVs need one data chunk."},
      {Kind::UnsupportedFormat, "User sounds support one integer PCM format chunk (8/16/24/32 bit)."},
      {Kind::InvalidPcm, "The PCM channel/rate/block alignment is invalid."},
      {Kind::TruncatedPadding, "The WAV chunk padding is truncated."},
      {Kind::MissingFormat, "The WAV format chunk is missing."},
      {Kind::MissingData, "The WAV sound data is missing."},
      {Kind::IncompleteFrames, "The WAV contains empty or incomplete PCM frames."},
      {Kind::TooLong, "User phrase audio must be at most 120 seconds."},
  };
  for (const auto& [kind, sentence] : sentences) EXPECT_EQ(UserWavError{kind}.message(), sentence);
}

}  // namespace
}  // namespace zk::bank_wav
