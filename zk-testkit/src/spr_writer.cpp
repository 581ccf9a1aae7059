// Writers of SPR sprites for tests, fuzz seeds and benchmarks, with the packed-group compressor.
#include "zk/testkit/spr_writer.h"

#include <algorithm>

#include "zk/base/bytes.h"
#include "zk/base/crash.h"

namespace zk::testkit {
namespace {

using zk::formats::SprProfile;

// Builds SPR sprite files from frame images. A spec is started from a profile, then filled either
// with frames packed into compressed groups or with raw pixels laid end to end, and write_spr
// turns it into bytes. The packed path sends each group through compress_spr_group, whose hash
// table is kept per thread and is cleaned by a lease object when the call ends. Frame locations
// are fixed while the blob is being built, so the blob's order must not change afterwards.
constexpr std::size_t kMinMatch = 3;
// The short form stores length - 2 in four bits, so 17 is the largest length it can hold.
constexpr std::size_t kMaxShortMatch = 17;
// The long form stores length - 18 in one byte, which reaches 18 + 255 = 273.
constexpr std::size_t kMaxLongMatch = 273;
// The largest distance that fits in 11 bits without subtracting one, as the long form needs.
constexpr std::size_t kWindow = 2047;
constexpr std::size_t kChainSteps = 32;

// Writes two bytes for lengths 3 to 17 and three bytes for 18 to 273. Length 5 at distance 300
// gives n = 3 and d = 299, so 0x99 0x2B. Length 20 at the same distance gives 0x81 0x2C 0x02; its
// four zero length bits mark the long form. The distance is kept unreduced there and is at least
// 1, so it cannot be mistaken for the end marker 0x80 0x00.
void emit_copy(zk::base::ByteWriter& out, std::size_t length, std::size_t distance) {
  if (length <= kMaxShortMatch) {
    const std::size_t d = distance - 1;
    const std::size_t n = length - 2;
    out.u8(static_cast<std::uint8_t>(0x80 | (n << 3) | (d >> 8))).u8(static_cast<std::uint8_t>(d & 0xFF));
  } else {
    out.u8(static_cast<std::uint8_t>(0x80 | (distance >> 8))).u8(static_cast<std::uint8_t>(distance & 0xFF));
    out.u8(static_cast<std::uint8_t>(length - 18));
  }
}

// Makes three bytes per colour that wrap modulo 256: colour 100 becomes 44, 155, 188.
[[nodiscard]] std::vector<std::uint8_t> palette_for(std::uint16_t count) {
  std::vector<std::uint8_t> palette;
  for (std::uint16_t k = 0; k < count; ++k) {
    palette.push_back(static_cast<std::uint8_t>(k * 3));
    palette.push_back(static_cast<std::uint8_t>(255 - k));
    palette.push_back(static_cast<std::uint8_t>(k * 7));
  }
  return palette;
}

}  // namespace

SprSpec spr_spec_for_profile(SprProfile profile) {
  SprSpec spec;
  spec.name = "sprite";
  spec.marker = zk::formats::spr_profile_marker(profile);
  spec.palette_count = zk::formats::spr_profile_palette_count(profile);
  spec.palette = palette_for(spec.palette_count);
  spec.group_table = zk::formats::spr_profile_is_packed(profile);
  return spec;
}

std::vector<std::uint8_t> write_spr(const SprSpec& spec) {
  zk::base::ByteWriter out;
  // The zero after the tag holds the place of the total file size, which is patched in at byte 4
  // once everything is written.
  out.text("SPR\x1A").u32_le(0).text(spec.name).u8(0).u16_le(spec.marker).u16_le(spec.palette_count);
  const std::size_t palette_bytes = 3u * spec.palette_count;
  // The palette always takes 3 * palette_count bytes: a longer one is cut and a shorter one is
  // filled up with zeros, so the fields after it keep their positions.
  const std::size_t given = std::min(palette_bytes, spec.palette.size());
  out.raw(std::span(spec.palette).first(given)).zeros(palette_bytes - given);
  if (spec.group_table) {
    out.u16_le(static_cast<std::uint16_t>(spec.groups.size()));
    for (const auto& group : spec.groups)
      out.u32_le(group.offset).u32_le(group.reserved).u32_le(group.decoded_size);
  }
  out.u32_le(spec.header_word).u16_le(spec.flags).u16_le(spec.width).u16_le(spec.height);
  out.u16_le(static_cast<std::uint16_t>(spec.frames.size()));
  for (const auto& frame : spec.frames) {
    out.u32_le(frame.location)
        .u16_le(static_cast<std::uint16_t>(frame.x0))
        .u16_le(static_cast<std::uint16_t>(frame.y0))
        .u16_le(static_cast<std::uint16_t>(frame.x1))
        .u16_le(static_cast<std::uint16_t>(frame.y1));
  }
  out.raw(spec.blob);
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  return std::move(out).take();
}

// Writes an empty name, the profile's palette size in zeros and one more zero byte, 14 + 3 * count
// bytes in total.
std::vector<std::uint8_t> write_smallest_spr_envelope(SprProfile profile) {
  zk::base::ByteWriter out;
  const std::uint16_t count = zk::formats::spr_profile_palette_count(profile);
  out.text("SPR\x1A").u32_le(0).u8(0).u16_le(zk::formats::spr_profile_marker(profile)).u16_le(count);
  out.zeros(3u * count).u8(0);
  out.patch_u32_le(4, static_cast<std::uint32_t>(out.size()));
  return std::move(out).take();
}

namespace {

// The chain heads of the compressor's hash table, one per 16-bit hash, kept per thread between calls:
// filling a fresh 0x10000-entry table for every group (most groups are a few hundred bytes) made the
// sprite writers the slowest part of the test fixtures under the sanitizers. Every call leaves the
// table as it found it (all -1), so the output is the same as with a fresh table.
class ChainHeads {
 public:
  // -1 marks a hash with no position yet, since 0 is a valid position.
  ChainHeads() : heads_(0x10000, -1) {}
  ChainHeads(const ChainHeads&) = delete;
  ChainHeads& operator=(const ChainHeads&) = delete;
  [[nodiscard]] std::int64_t* data() noexcept { return heads_.data(); }

 private:
  std::vector<std::int64_t> heads_;
};

// Clears the heads a call set when it ends.
class ChainHeadsLease {
 public:
  // Keeps raw pointers to the table and the data, so both must outlive the lease and the data must
  // not change; otherwise the destructor would hash to other slots.
  ChainHeadsLease(ChainHeads& heads, const std::uint8_t* data, std::size_t size) noexcept
      : heads_(heads.data()), data_(data), size_(size) {}
  ChainHeadsLease(const ChainHeadsLease&) = delete;
  ChainHeadsLease& operator=(const ChainHeadsLease&) = delete;
  // Hashes the data again to find the slots to reset, which costs time in proportion to the group
  // and not to the table. Being a destructor, it also runs when an exception leaves the
  // compressor.
  ~ChainHeadsLease() {
    for (std::size_t i = 0; i + kMinMatch <= size_; ++i) heads_[hash3_at(data_, i)] = -1;
  }
  [[nodiscard]] std::int64_t* heads() const noexcept { return heads_; }

  // Reads three bytes, so callers first make sure that i + 3 does not exceed the size. Different
  // triples can share a hash; that costs a comparison but not correctness, as matches are compared
  // byte by byte.
  [[nodiscard]] static std::size_t hash3_at(const std::uint8_t* data, std::size_t i) noexcept {
    return ((std::size_t{data[i]} << 10) ^ (std::size_t{data[i + 1]} << 5) ^ data[i + 2]) & 0xFFFF;
  }

 private:
  std::int64_t* heads_;
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

// Greedy LZ over a 2047-byte window: at each position the longest match among the previous byte and
// the last 32 positions of the same 3-byte hash (the longest first found wins), a copy when it is at
// least 3 bytes long, else a literal. The loops use raw pointers so that they stay quick at -O0.
std::vector<std::uint8_t> compress_spr_group(std::span<const std::uint8_t> decoded_span) {
  thread_local ChainHeads chain_heads;
  zk::base::ByteWriter out;
  const std::uint8_t* decoded = decoded_span.data();
  const std::size_t size = decoded_span.size();
  const ChainHeadsLease lease(chain_heads, decoded, size);
  std::int64_t* head = lease.heads();
  // Links each position to the previous one with the same hash; together with the heads this forms
  // chains running from newest to oldest.
  std::vector<std::int64_t> previous_table(size, -1);
  std::int64_t* previous = previous_table.data();
  const auto insert = [&](std::size_t i) {
    if (i + kMinMatch > size) return;
    const std::size_t h = ChainHeadsLease::hash3_at(decoded, i);
    previous[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };
  std::size_t i = 0;
  while (i < size) {
    std::size_t best_length = 0;
    std::size_t best_distance = 0;
    // Keeps a match from reading past the end of the input.
    const std::size_t limit = std::min(kMaxLongMatch, size - i);
    // A match may overlap the current position, which is how runs are coded. Five bytes of 07
    // become a literal 07, then a copy of length 4 at distance 1, so the output is 07 90 00 80 00.
    const auto consider = [&](std::size_t candidate) {
      const std::size_t distance = i - candidate;
      if (distance == 0 || distance > kWindow) return;
      const std::uint8_t* from = decoded + candidate;
      const std::uint8_t* here = decoded + i;
      std::size_t length = 0;
      while (length < limit && from[length] == here[length]) ++length;
      // The strict comparison keeps the earlier, nearer candidate when lengths are equal.
      if (length > best_length) {
        best_length = length;
        best_distance = distance;
      }
    };
    if (i >= 1) consider(i - 1);
    if (i + kMinMatch <= size) {
      std::int64_t candidate = head[ChainHeadsLease::hash3_at(decoded, i)];
      for (std::size_t step = 0; step < kChainSteps && candidate >= 0; ++step) {
        // Later links are older still, so the first one outside the window ends the search.
        if (i - static_cast<std::size_t>(candidate) > kWindow) break;
        consider(static_cast<std::size_t>(candidate));
        candidate = previous[static_cast<std::size_t>(candidate)];
      }
    }
    if (best_length >= kMinMatch) {
      emit_copy(out, best_length, best_distance);
      // Positions inside the copy are entered too, so later matches can start there. They go in
      // ascending order, which keeps the chains newest first, and after the search, so that a
      // position does not find itself.
      for (std::size_t k = 0; k < best_length; ++k) insert(i + k);
      i += best_length;
    } else {
      // A byte with the top bit set would read as a copy command. The first occurrence of such a
      // value cannot come from a copy, so a group containing one fails here.
      ZK_CHECK(decoded[i] < 0x80, "Sprite group values of 0x80 or more have no literal command.");
      out.u8(decoded[i]);
      insert(i);
      ++i;
    }
  }
  // The end marker, a long copy with distance zero; an empty group consists of these two bytes
  // alone.
  out.u8(0x80).u8(0x00);
  return std::move(out).take();
}

SprSpec packed_spr_spec(SprProfile profile, std::uint16_t width, std::uint16_t height, std::uint16_t flags,
                        std::span<const SprFrameImage> frames, std::size_t frames_per_group) {
  SprSpec spec = spr_spec_for_profile(profile);
  spec.width = width;
  spec.height = height;
  spec.flags = flags;
  // Zero frames per group is treated as one, as a step of zero would keep the loop from advancing.
  const std::size_t per_group = std::max<std::size_t>(frames_per_group, 1);
  for (std::size_t first = 0; first < frames.size(); first += per_group) {
    std::vector<std::uint8_t> decoded;
    const auto group = static_cast<std::uint32_t>(spec.groups.size());
    for (std::size_t f = first; f < std::min(frames.size(), first + per_group); ++f) {
      const SprFrameImage& image = frames[f];
      // The location has the group number in its top 8 bits and the offset within the decoded
      // group below. A frame after 400 pixels in group 2 gets 0x02000190. This limits a sprite to
      // 256 groups and offsets to 24 bits. It must be taken before the pixels are appended.
      spec.frames.push_back({(group << 24) | static_cast<std::uint32_t>(decoded.size()), image.x0, image.y0,
                             static_cast<std::int16_t>(image.x0 + image.width),
                             static_cast<std::int16_t>(image.y0 + image.height)});
      decoded.insert(decoded.end(), image.pixels.begin(), image.pixels.end());
    }
    const auto compressed = compress_spr_group(decoded);
    // The offset is the blob size before this group's bytes are added, and decoded_size is the
    // length before compression.
    spec.groups.push_back(
        {static_cast<std::uint32_t>(spec.blob.size()), 0, static_cast<std::uint32_t>(decoded.size())});
    spec.blob.insert(spec.blob.end(), compressed.begin(), compressed.end());
  }
  return spec;
}

// Stores pixels uncompressed, so a location is a plain offset into the blob and there is no group
// table, whatever the profile would set.
SprSpec theme_spr_spec(SprProfile profile, std::uint16_t width, std::uint16_t height, std::uint16_t flags,
                       std::span<const SprFrameImage> frames) {
  SprSpec spec = spr_spec_for_profile(profile);
  spec.name = "theme";
  spec.group_table = false;
  spec.width = width;
  spec.height = height;
  spec.flags = flags;
  for (const SprFrameImage& image : frames) {
    spec.frames.push_back({static_cast<std::uint32_t>(spec.blob.size()), image.x0, image.y0,
                           static_cast<std::int16_t>(image.x0 + image.width),
                           static_cast<std::int16_t>(image.y0 + image.height)});
    spec.blob.insert(spec.blob.end(), image.pixels.begin(), image.pixels.end());
  }
  return spec;
}

std::vector<std::uint8_t> write_plain_theme_spr(std::uint16_t palette_count, std::uint16_t width,
                                                std::uint16_t height, std::uint16_t flags,
                                                std::span<const SprFrameImage> frames) {
  SprSpec spec = theme_spr_spec(SprProfile::Theme80, width, height, flags, frames);
  spec.name = "plain";
  // Count and palette are replaced together; the marker stays that of Theme80.
  spec.palette_count = palette_count;
  spec.palette = palette_for(palette_count);
  return write_spr(spec);
}

// Draws bands 4 pixels wide and 2 high with values from 0 to colours, placed around the origin.
// With 3 colours and seed 0, the pixel at x = 5, y = 2 is (1 + 3) % 4 = 0. For a packed sprite
// colours must stay below 0x80, because larger values have no literal.
SprFrameImage sample_spr_frame(std::uint16_t width, std::uint16_t height, std::uint8_t colours,
                               std::uint32_t seed) {
  SprFrameImage image;
  image.x0 = static_cast<std::int16_t>(-(width / 2));
  image.y0 = static_cast<std::int16_t>(-(height / 2));
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  // Widened before adding one, so 255 colours give 256 and not zero.
  const std::uint32_t modulus = std::uint32_t{colours} + 1;
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const auto band = static_cast<std::uint32_t>(x / 4 + (y / 2) * 3) + seed;
      image.pixels[y * width + x] = static_cast<std::uint8_t>(band % modulus);
    }
  }
  return image;
}

// Makes 15 frames of widths 1 to 15 and height 2, filled with ones; four per group gives groups of
// 4, 4, 4 and 3.
std::vector<std::uint8_t> write_flat_walk_spr() {
  std::vector<SprFrameImage> frames;
  for (std::uint16_t i = 0; i < 15; ++i) {
    const auto w = static_cast<std::uint16_t>(i + 1);
    frames.push_back({0, 0, w, 2, std::vector<std::uint8_t>(std::size_t{w} * 2, 1)});
  }
  return write_spr(
      packed_spr_spec(zk::formats::SprProfile::Packed80, 20, 20, zk::formats::kSprFlagWrap, frames, 4));
}

}  // namespace zk::testkit
