// The bank sample import and the user WAV check.
#include "zk/bank_jobs/bank_sample_import.h"

#include <fmt/format.h>

#include <expected>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"

namespace zk::bank_jobs {
namespace {

// Reads one sound file from the store into memory and answers with a single message, either the
// bytes or a failure text. Both jobs go through read_sound_file, which gathers a size-limited
// stream chunk by chunk; the import job then puts the bytes through check_user_wav and a trial
// decode before it sends them. The first failure ends a job, and cancellation is asked for again
// between the stages.
constexpr std::size_t kWavHeaderBytes = 44;
constexpr std::size_t kMaxWavChunks = 1024;
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kMaxChannels = 8;
constexpr std::uint32_t kMaxSampleRate = 192'000;
constexpr std::uint64_t kMaxSeconds = 120;

// Puts the value together from the lowest byte up, so the host's byte order and alignment play no
// part: 2A 00 01 00 gives 65,578. There is no bounds check; the caller must know that at + 3 lies
// inside the span.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8U) |
         (std::uint32_t{bytes[at + 2]} << 16U) | (std::uint32_t{bytes[at + 3]} << 24U);
}

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8U));
}

// Compares exactly four bytes with case, so the tag needs at least four characters; "fmt "
// therefore keeps its trailing space.
bool tag_at(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (bytes[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

bool cancelled(const data_source::DataJobContext& context) {
  return context.cancelled();
}

}  // namespace

std::expected<void, std::string> check_user_wav(std::span<const std::uint8_t> bytes) {
  const auto refuse = [](std::string_view why) {
    return std::unexpected(fmt::format("This WAV file cannot be used: {}.", why));
  };
  // Has to come first: the lower bound makes the fixed reads at offsets 0 to 11 below valid.
  if (bytes.size() < kWavHeaderBytes || bytes.size() > kMaxUserWavBytes)
    return refuse("its size is out of range");
  if (!tag_at(bytes, 0, "RIFF") || !tag_at(bytes, 8, "WAVE")) return refuse("it is not a RIFF WAVE file");
  // The RIFF size leaves out its own tag and size field, so a 44-byte file must state 36. The sum
  // is made in 64 bits so that a field near 2^32 cannot wrap.
  if (std::uint64_t{u32_at(bytes, 4)} + 8 != bytes.size()) return refuse("its RIFF size does not match");
  std::size_t at = 12;
  std::size_t chunks = 0;
  bool have_format = false;
  bool have_data = false;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::uint64_t data_bytes = 0;
  // Goes on while a whole eight-byte chunk header fits; one to seven bytes left at the end are
  // ignored.
  while (at + 8 <= bytes.size()) {
    if (++chunks > kMaxWavChunks) return refuse("it holds too many chunks");
    const std::uint64_t size = u32_at(bytes, at + 4);
    // Chunks are padded to an even length: one at 12 with size 5 ends its payload at 25, and the
    // next starts at 26.
    const std::uint64_t end = at + 8 + size + (size % 2);
    // Leaves the pad byte out, so a last chunk of odd size without its pad is still accepted.
    if (at + 8 + size > bytes.size()) return refuse("a chunk runs past its end");
    // Chunks with other tags are stepped over but count towards the limit. Format and data may
    // come in either order, because their values are judged only after the walk.
    if (tag_at(bytes, at, "fmt ")) {
      // The minimum of 16 covers the reads below, which reach at + 23; anything further in a
      // longer format chunk is ignored.
      if (have_format || size < 16) return refuse("its format chunk is not exactly one PCM format");
      have_format = true;
      if (u16_at(bytes, at + 8) != kPcmFormat) return refuse("it is not integer PCM");
      channels = u16_at(bytes, at + 10);
      rate = u32_at(bytes, at + 12);
      bits = u16_at(bytes, at + 22);
    } else if (tag_at(bytes, at, "data")) {
      if (have_data) return refuse("it holds more than one data chunk");
      have_data = true;
      data_bytes = size;
    }
    // A missing last pad byte would put the end one past the file, hence the clamp. Each round
    // moves on by at least eight bytes, so empty chunks cannot stall the loop.
    at = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
  }
  if (!have_format || !have_data || data_bytes == 0) return refuse("it has no format or no samples");
  if (channels == 0 || channels > kMaxChannels) return refuse("it has an unsupported channel count");
  if (rate == 0 || rate > kMaxSampleRate) return refuse("it has an unsupported sample rate");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return refuse("it has an unsupported sample size");
  // Cannot be zero after the checks above, which the remainder and division below rely on. Two
  // channels of 16 bits give 4 bytes.
  const std::uint64_t frame = std::uint64_t{channels} * (bits / 8U);
  if (data_bytes % frame != 0) return refuse("its samples are not whole frames");
  // Counts whole frames, so nothing is rounded: at 1,000 samples per second 120,000 frames pass
  // and 120,001 do not.
  if (data_bytes / frame > kMaxSeconds * rate) return refuse("it lasts longer than 120 seconds");
  return {};
}

namespace {

// The file's bytes, read in chunks with a cancellation check before each; the failure's message.
std::expected<std::vector<std::uint8_t>, data_source::DataJobMessage> read_sound_file(
    const assets::AssetStore& store, const std::string& path, const data_source::DataJobContext& context) {
  auto stream = assets::open_asset_stream(store, path, kMaxUserWavBytes);
  if (!stream) return std::unexpected(failed(stream.error().message()));
  std::vector<std::uint8_t> bytes;
  try {
    // Turns a failed allocation for the declared length into a message instead of an exception.
    // The length only sizes the buffer; the loop below ends when a read gives zero bytes.
    bytes.reserve(static_cast<std::size_t>(stream->length()));
  } catch (const std::length_error&) {
    return std::unexpected(
        failed("memory allocation failed because the computed capacity exceeded the collection's maximum"));
  } catch (const std::bad_alloc&) {
    return std::unexpected(failed("memory allocation failed because the memory allocator returned an error"));
  }
  std::vector<std::uint8_t> chunk(kImportChunkBytes);
  for (;;) {
    if (cancelled(context)) return std::unexpected(failed(std::string(data_source::kLoadingCancelled)));
    auto read = stream->read(chunk);
    if (!read) return std::unexpected(failed(read.error().message()));
    if (*read == 0) break;
    // Only the first *read bytes are fresh; after a short read the rest of the buffer is left over
    // from an earlier round.
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*read));
  }
  return bytes;
}

}  // namespace

// Makes no check of the content, so an empty file or a text file is sent like any other. The store
// is tested before it is dereferenced for the read.
data_source::DataJobMessage run_bank_sound_read_job(BankSampleRequest request,
                                                    const data_source::DataJobContext& context) {
  if (cancelled(context)) return failed(std::string(data_source::kLoadingCancelled));
  if (request.store == nullptr) return failed(std::string(data_source::kStoppedWithoutResult));
  auto path = assets::normalize_asset_path(request.path);
  if (!path) return failed(path.error().message());
  auto bytes = read_sound_file(*request.store, path->normalised, context);
  if (!bytes) return std::move(bytes.error());
  // Catches a cancellation that came after the loop's last check.
  if (cancelled(context)) return failed(std::string(data_source::kLoadingCancelled));
  return data_source::BankSampleImported{path->normalised, std::move(*bytes)};
}

data_source::DataJobMessage run_bank_sample_import_job(BankSampleRequest request,
                                                       const data_source::DataJobContext& context) {
  if (cancelled(context)) return failed(std::string(data_source::kLoadingCancelled));
  auto path = assets::normalize_asset_path(request.path);
  if (!path) return failed(path.error().message());
  // Tests the key, in which the extension is lower case, so HELLO.WAV passes; the message carries
  // the normalised path, which keeps its capitals.
  if (!path->key.ends_with(".wav")) return failed(std::string(kChooseUserWav));
  auto read = read_sound_file(*request.store, path->normalised, context);
  if (!read) return std::move(read.error());
  std::vector<std::uint8_t> bytes = std::move(*read);
  if (cancelled(context)) return failed(std::string(data_source::kLoadingCancelled));
  if (auto checked = check_user_wav(bytes); !checked) return failed(checked.error());
  // The decoded source only proves that the file plays; the bytes are what the bank keeps.
  audio_store::AudioSource source;
  source.length = bytes.size();
  source.format = audio_store::AudioFormat::Wav;
  // Not moved in, because the same vector is sent in the message at the end.
  source.reader = std::make_unique<audio_store::MemoryAudioReader>(bytes);
  auto decoded = audio_store::open_audio_source(audio_store::AudioChannel::Speech, std::move(source));
  if (!decoded) return failed(std::string(audio_store::message(decoded.error())));
  if (cancelled(context)) return failed(std::string(data_source::kLoadingCancelled));
  return data_source::BankSampleImported{path->normalised, std::move(bytes)};
}

}  // namespace zk::bank_jobs
