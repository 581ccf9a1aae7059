// The one-shot SipHash-1-3 over a byte string.
#include "zk/base/siphash.h"

namespace zk::base {

// Feeds each full eight-byte group to sip_compress as a little-endian word, then hands sip_finish
// the zero to seven leftover bytes, packed the same way, with the total length.
std::uint64_t siphash13(SipKey key, Bytes data) noexcept {
  SipState s = SipState::of_key(key);
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t word = 0;
    for (std::size_t b = 0; b < 8; ++b) word |= static_cast<std::uint64_t>(data[i + b]) << (8 * b);
    sip_compress(s, word);
  }
  std::uint64_t tail = 0;
  for (std::size_t b = 0; i + b < data.size(); ++b)
    tail |= static_cast<std::uint64_t>(data[i + b]) << (8 * b);
  return sip_finish(s, tail, data.size());
}

}  // namespace zk::base
