// Format kinds, the memory and shared readers, and the guard that holds a decoder to its declared
// length and work budgets.
#include "zk/audio_store/audio_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "zk/base/ascii.h"

namespace zk::audio_store {
namespace {

// Supplies the bytes a decoder reads, from memory or from one stream shared by several handles,
// and limits what a decoder may take. Each shared handle keeps its own position and passes it to
// `SharedAudioReader`, which moves and reads the stream under one lock. `GuardedAudioReader` wraps
// a reader, charges calls and bytes to budgets, and raises failures in the playback's fault cell.
// The shared stream and the guard both stay poisoned once their inner reader has thrown.
constexpr AudioReadError kPoisoned{AudioReadErrorKind::Other, "Audio reader poisoned"};
constexpr std::string_view kOperationsExhausted = "Audio input operation budget exhausted";
constexpr std::string_view kReadExhausted = "Audio input read budget exhausted";
constexpr std::string_view kOverlongRead = "Audio reader exceeded requested byte count";
constexpr std::string_view kEndedEarly = "Audio source ended before declared length";
constexpr std::string_view kSeekBeyond = "Audio seek exceeds declared source";
constexpr std::string_view kSeekFailed = "Audio source seek failed";

// The target of a seek from `origin`, or none when it is negative or overflows.
[[nodiscard]] std::optional<std::uint64_t> seek_target(SeekOrigin origin, std::int64_t offset,
                                                       std::uint64_t current, std::uint64_t end) noexcept {
  const std::uint64_t base = origin == SeekOrigin::Start ? 0 : origin == SeekOrigin::End ? end : current;
  if (offset >= 0) {
    const auto forward = static_cast<std::uint64_t>(offset);
    // Compared before adding, since an unsigned sum would wrap to a small, plausible position.
    if (base > std::numeric_limits<std::uint64_t>::max() - forward) return std::nullopt;
    return base + forward;
  }
  // Takes the magnitude without negating the smallest 64-bit value, which would overflow: -5
  // becomes 4, then 5.
  const std::uint64_t back = static_cast<std::uint64_t>(-(offset + 1)) + 1;
  if (back > base) return std::nullopt;
  return base - back;
}

// The free list of memory readers' blocks on one thread. It is destroyed when its thread ends, and a
// reader released after that, or on a thread whose list is full, goes back to the heap.
constexpr std::size_t kKeptReaderBlocks = 32;
// Kept outside the list because it must still be readable after the list's destructor has run; a
// plain bool has no destructor of its own.
thread_local bool reader_blocks_gone = false;
// Holds raw memory whose objects are already destroyed. Copying is deleted because two lists would
// free the same blocks.
struct ReaderBlocks {
  std::array<void*, kKeptReaderBlocks> blocks{};
  std::size_t count = 0;
  ReaderBlocks() = default;
  ReaderBlocks(const ReaderBlocks&) = delete;
  ReaderBlocks& operator=(const ReaderBlocks&) = delete;
  ~ReaderBlocks() {
    for (std::size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
    count = 0;
    reader_blocks_gone = true;
  }
};
thread_local ReaderBlocks reader_blocks;

// A reader of a shared stream: its own position, every read and seek under the shared lock.
class SharedHandleReader final : public AudioReader {
 public:
  explicit SharedHandleReader(std::shared_ptr<SharedAudioReader> shared) noexcept
      : shared_(std::move(shared)) {}
  AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    // The position advances only by what was delivered, so after a failed read it still names the
    // same byte.
    auto got = shared_->read_at(position_, buffer);
    if (got) position_ += *got;
    return got;
  }
  AudioReadResult<std::uint64_t> seek(SeekOrigin origin, std::int64_t offset) override {
    // A relative seek is resolved against this handle's position, because the stream stands
    // wherever the last handle left it. With this handle at 100 and the stream at 900, +20 must
    // lead to 120, not 920.
    if (origin == SeekOrigin::Current) {
      const auto target = seek_target(origin, offset, position_, 0);
      if (!target || *target > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::unexpected(AudioReadError{AudioReadErrorKind::InvalidInput, kSeekBeyond});
      }
      origin = SeekOrigin::Start;
      offset = static_cast<std::int64_t>(*target);
    }
    auto moved = shared_->seek_under_lock(origin, offset);
    if (moved) position_ = *moved;
    return moved;
  }

 private:
  std::shared_ptr<SharedAudioReader> shared_;
  std::uint64_t position_ = 0;
};

}  // namespace

// Only the last dot counts: "a.wav.ogg" is Ogg, while "a." and a name without a dot give `None`.
AudioFormat audio_format_from_extension(std::string_view name) noexcept {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return AudioFormat::None;
  const std::string_view extension = name.substr(dot + 1);
  if (base::ascii_equal_ignoring_case(extension, "wav")) return AudioFormat::Wav;
  if (base::ascii_equal_ignoring_case(extension, "ogg")) return AudioFormat::Ogg;
  if (base::ascii_equal_ignoring_case(extension, "flac")) return AudioFormat::Flac;
  return AudioFormat::None;
}

std::string_view audio_format_hint(AudioFormat format) noexcept {
  switch (format) {
    case AudioFormat::Wav:
      return "wav";
    case AudioFormat::Ogg:
      return "ogg";
    case AudioFormat::Flac:
      return "flac";
    case AudioFormat::None:
      break;
  }
  return {};
}

// The size test keeps an object of another size, such as a larger derived one, away from blocks
// made for this class.
void* MemoryAudioReader::operator new(std::size_t size) {
  if (size == sizeof(MemoryAudioReader) && !reader_blocks_gone && reader_blocks.count > 0) {
    return reader_blocks.blocks[--reader_blocks.count];
  }
  return ::operator new(size);
}

// A block may join the list of a thread other than the one that allocated it; that works because
// all blocks come from the global operator new and have the same size.
void MemoryAudioReader::operator delete(void* memory, std::size_t size) noexcept {
  if (size == sizeof(MemoryAudioReader) && !reader_blocks_gone && reader_blocks.count < kKeptReaderBlocks) {
    reader_blocks.blocks[reader_blocks.count++] = memory;
    return;
  }
  ::operator delete(memory);
}

AudioReadResult<std::size_t> MemoryAudioReader::read(std::span<std::uint8_t> buffer) {
  const std::uint64_t size = bytes_->size();
  // `seek` accepts positions past the end, so this test also keeps the subtraction below from
  // wrapping. With 100 bytes, a seek to 150 succeeds and the next read returns 0.
  if (position_ >= size) return 0;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - position_));
  std::memcpy(buffer.data(), bytes_->data() + position_, count);
  position_ += count;
  return count;
}

AudioReadResult<std::uint64_t> MemoryAudioReader::seek(SeekOrigin origin, std::int64_t offset) {
  const auto target = seek_target(origin, offset, position_, bytes_->size());
  if (!target) return std::unexpected(AudioReadError{AudioReadErrorKind::InvalidInput, kSeekFailed});
  position_ = *target;
  return position_;
}

// The stream must be owned by a shared_ptr, since `open_reader` calls `shared_from_this`.
std::shared_ptr<SharedAudioReader> SharedAudioReader::wrap(std::unique_ptr<AudioReader> inner) {
  return std::shared_ptr<SharedAudioReader>(new SharedAudioReader(std::move(inner)));
}

// Each handle starts at position 0 and shares ownership, so the stream outlives whoever opened it.
std::unique_ptr<AudioReader> SharedAudioReader::open_reader() {
  return std::make_unique<SharedHandleReader>(shared_from_this());
}

// Seek and read happen under one hold of the lock; released in between, another handle could move
// the stream and this one would get bytes from the wrong place.
AudioReadResult<std::size_t> SharedAudioReader::read_at(std::uint64_t position,
                                                        std::span<std::uint8_t> buffer) {
  std::lock_guard guard(lock_);
  if (poisoned()) return std::unexpected(kPoisoned);
  try {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(AudioReadError{AudioReadErrorKind::InvalidInput, kSeekFailed});
    }
    auto moved = inner_->seek(SeekOrigin::Start, static_cast<std::int64_t>(position));
    if (!moved) return std::unexpected(moved.error());
    // A stream that reports a different landing place would deliver the wrong bytes, so this
    // counts as a failure.
    if (*moved != position) return std::unexpected(AudioReadError{AudioReadErrorKind::Other, kSeekFailed});
    return inner_->read(buffer);
  } catch (...) {
    // After an exception the stream's state is unknown, so the later calls of all its handles are
    // refused.
    poisoned_.store(true, std::memory_order_release);
    return std::unexpected(kPoisoned);
  }
}

AudioReadResult<std::uint64_t> SharedAudioReader::seek_under_lock(SeekOrigin origin, std::int64_t offset) {
  std::lock_guard guard(lock_);
  if (poisoned()) return std::unexpected(kPoisoned);
  try {
    return inner_->seek(origin, offset);
  } catch (...) {
    poisoned_.store(true, std::memory_order_release);
    return std::unexpected(kPoisoned);
  }
}

// Four times the length plus the slack, capped at the ceiling, so a decoder can reread parts after
// seeking but not without end. A length of 1,000 gives 4,000 plus the slack; an overflow gives the
// ceiling.
std::uint64_t read_budget(std::uint64_t length) noexcept {
  std::uint64_t budget = 0;
  if (__builtin_mul_overflow(length, std::uint64_t{4}, &budget) ||
      __builtin_add_overflow(budget, kReadBudgetSlack, &budget)) {
    return kReadBudgetCeiling;
  }
  return std::min(budget, kReadBudgetCeiling);
}

GuardedAudioReader::GuardedAudioReader(std::unique_ptr<AudioReader> inner, PlaybackFault fault,
                                       std::uint64_t length) noexcept
    : inner_(std::move(inner)),
      fault_(std::move(fault)),
      length_(length),
      read_budget_(read_budget(length)) {}

AudioReadError GuardedAudioReader::fail(std::uint8_t fault, AudioReadErrorKind kind,
                                        std::string_view text) noexcept {
  fault_->raise(fault);
  return AudioReadError{kind, text};
}

// Also called for each request after the first throw, so the caller gets the same error every time
// and the inner reader is not touched again.
AudioReadError GuardedAudioReader::poison() noexcept {
  poisoned_ = true;
  return fail(static_cast<std::uint8_t>(PlaybackFaultKind::ReadFailure), kPoisoned.kind, kPoisoned.text);
}

// The decoder reads through C callbacks that must not unwind: a stream that throws poisons the guard
// instead, and the decoder sees a failed read or seek.
AudioReadResult<std::size_t> GuardedAudioReader::read(std::span<std::uint8_t> buffer) {
  constexpr auto kRead = static_cast<std::uint8_t>(PlaybackFaultKind::ReadFailure);
  constexpr auto kWork = static_cast<std::uint8_t>(PlaybackFaultKind::WorkExhausted);
  if (poisoned_) return std::unexpected(poison());
  if (operations_ == 0) return std::unexpected(fail(kWork, AudioReadErrorKind::Other, kOperationsExhausted));
  const std::uint64_t left = length_ > position_ ? length_ - position_ : 0;
  // The smallest of the three limits wins: a 32,768-byte buffer at position 9,000 of 10,000 asks
  // for 1,000 bytes if the budget allows.
  const auto k = static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), read_budget_, left}));
  // Charged before the outcome is known, so reads at the end or with an empty buffer use up
  // operations too.
  --operations_;
  if (k == 0) {
    // With bytes left and room in the buffer, only a spent read budget can have made `k` zero.
    if (position_ >= length_ || buffer.empty()) return 0;
    return std::unexpected(fail(kWork, AudioReadErrorKind::Other, kReadExhausted));
  }
  // Only an interrupted read goes round again, and each retry costs an operation, so a stream that
  // keeps interrupting ends as exhausted work.
  while (true) {
    AudioReadResult<std::size_t> got = 0;
    try {
      got = inner_->read(buffer.first(k));
    } catch (...) {
      return std::unexpected(poison());
    }
    if (!got) {
      if (got.error().kind == AudioReadErrorKind::Interrupted) {
        if (operations_ == 0)
          return std::unexpected(fail(kWork, AudioReadErrorKind::Other, kOperationsExhausted));
        --operations_;
        continue;
      }
      fault_->raise(kRead);
      return std::unexpected(got.error());
    }
    // Accepting more than `k` could carry the position past the declared length and wrap the read
    // budget below zero.
    if (*got > k) return std::unexpected(fail(kRead, AudioReadErrorKind::Other, kOverlongRead));
    // Since `k` is above zero, the declared length promised more bytes here; an end now means that
    // the source is shorter than declared.
    if (*got == 0) return std::unexpected(fail(kRead, AudioReadErrorKind::UnexpectedEof, kEndedEarly));
    position_ += *got;
    read_budget_ -= *got;
    return *got;
  }
}

AudioReadResult<std::uint64_t> GuardedAudioReader::seek(SeekOrigin origin, std::int64_t offset) {
  constexpr auto kRead = static_cast<std::uint8_t>(PlaybackFaultKind::ReadFailure);
  constexpr auto kWork = static_cast<std::uint8_t>(PlaybackFaultKind::WorkExhausted);
  if (poisoned_) return std::unexpected(poison());
  if (operations_ == 0) return std::unexpected(fail(kWork, AudioReadErrorKind::Other, kOperationsExhausted));
  --operations_;
  const auto target = seek_target(origin, offset, position_, length_);
  // Seeking exactly to the end is allowed, and the next read there returns 0. Unlike the memory
  // reader, the guard refuses anything beyond it.
  if (!target || *target > length_ ||
      *target > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(fail(kRead, AudioReadErrorKind::InvalidInput, kSeekBeyond));
  }
  AudioReadResult<std::uint64_t> moved = 0;
  try {
    // The target is passed on as an absolute position, whatever the origin was, so the inner
    // reader's idea of its position or end plays no part.
    moved = inner_->seek(SeekOrigin::Start, static_cast<std::int64_t>(*target));
  } catch (...) {
    return std::unexpected(poison());
  }
  if (!moved || *moved != *target)
    return std::unexpected(fail(kRead, AudioReadErrorKind::Other, kSeekFailed));
  // Changed only once the inner reader has confirmed the move, so a refused seek leaves the
  // guard's position as it was. A seek costs an operation but none of the read budget.
  position_ = *target;
  return position_;
}

}  // namespace zk::audio_store
