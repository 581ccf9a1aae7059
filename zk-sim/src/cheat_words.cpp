// The cheat-word recogniser. The buffer holds the bytes typed since the last reset; only the marker,
// lower-case letters and the terminator keep it alive, so that a word counts only when it was typed
// in one go from its marker to the terminator.
#include "zk/sim/cheat_words.h"

#include <bit>

#include "zk/base/crash.h"

namespace zk::sim {

namespace {

constexpr std::size_t kCheatMarkerLength = 2;
constexpr int kCheatHashRotation = 3;

bool marker_at_start(const CheatWordRecogniser& r) noexcept {
  return r.length >= kCheatMarkerLength && r.buffer[0] == kCheatMarkerByte && r.buffer[1] == kCheatMarkerByte;
}

void check_length(const CheatWordRecogniser& r) {
  ZK_CHECK(r.length <= kCheatWordBuffer, "cheat-word buffer length within its 63 bytes");
}

std::uint8_t recognised_word(const CheatWordRecogniser& r) noexcept {
  if (!r.words) return 0;
  const std::uint32_t h = cheat_word_hash(std::span<const std::uint8_t>(r.buffer.data(), r.length));
  for (std::size_t k = 0; k < kCheatWords; ++k) {
    if ((*r.words)[k] == h) return static_cast<std::uint8_t>(k + 1);
  }
  return 0;
}

}  // namespace

std::uint32_t cheat_word_hash(std::span<const std::uint8_t> bytes) noexcept {
  std::uint32_t h = 0;
  for (const std::uint8_t b : bytes) h = std::rotl(h, kCheatHashRotation) + b;
  return h;
}

std::uint8_t push_cheat_byte(CheatWordRecogniser& r, std::uint8_t c) {
  check_length(r);
  if (c == kCheatMarkerByte) {
    // A second '*' right after a first one starts a new entry, unless an entry is already armed:
    // then it is an ordinary byte of the word.
    if (!marker_at_start(r) && r.length != 0 && r.buffer[r.length - 1] == kCheatMarkerByte) {
      r.buffer[0] = kCheatMarkerByte;
      r.buffer[1] = kCheatMarkerByte;
      r.length = kCheatMarkerLength;
    } else if (r.length == kCheatWordBuffer) {
      r.length = 0;
    } else {
      r.buffer[r.length++] = c;
    }
    return 0;
  }
  if (c == kCheatTerminatorByte) {
    if (r.length == 0) return 0;
    const std::uint8_t word = recognised_word(r);
    r.length = 0;
    return word;
  }
  if (c >= 'a' && c <= 'z' && r.length < kCheatWordBuffer) {
    r.buffer[r.length++] = c;
  } else {
    r.length = 0;
  }
  return 0;
}

bool cheat_entry_armed(const CheatWordRecogniser& r) {
  check_length(r);
  return marker_at_start(r);
}

}  // namespace zk::sim
