// Test-only writers of SPR sprites in every profile: the general record writer, a packed-group
// compressor (literal runs and back-reference copies), packed sprites built from frame images, and
// ordinary and plain theme sprites whose frames lie one after another in the blob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zk/formats/spr.h"

namespace zk::testkit {

struct SprFrameSpec {
  std::uint32_t location = 0;
  std::int16_t x0 = 0;
  std::int16_t y0 = 0;
  std::int16_t x1 = 0;
  std::int16_t y1 = 0;
};

struct SprGroupSpec {
  std::uint32_t offset = 0;  // of the compressed bytes within the blob
  std::uint32_t reserved = 0;
  std::uint32_t decoded_size = 0;
};

// Every field of a record as written; nothing is checked, so tests can write broken records too.
struct SprSpec {
  std::string name;
  std::uint16_t marker = zk::formats::kSprPackedMarker;
  std::uint16_t palette_count = 80;
  std::vector<std::uint8_t> palette;  // padded with zeros (or cut) to 3 × palette_count bytes
  bool group_table = true;            // writes the group count and records at the start of the tail
  std::vector<SprGroupSpec> groups;
  std::uint32_t header_word = 0;
  std::uint16_t flags = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<SprFrameSpec> frames;
  std::vector<std::uint8_t> blob;
};

// A spec with the marker, palette size, group-table flag and a palette of distinct colours of `profile`.
[[nodiscard]] SprSpec spr_spec_for_profile(zk::formats::SprProfile profile);

// The whole record with its declared length filled in.
[[nodiscard]] std::vector<std::uint8_t> write_spr(const SprSpec& spec);

// The smallest record that passes the envelope under `profile`: empty name, one tail byte.
[[nodiscard]] std::vector<std::uint8_t> write_smallest_spr_envelope(zk::formats::SprProfile profile);

// Compresses a group (every value below 0x80) into literal commands and copies, ending with the end
// command. Values of 0x80 or more cannot be written as literals; they abort the test program.
[[nodiscard]] std::vector<std::uint8_t> compress_spr_group(std::span<const std::uint8_t> decoded);

// One frame image of a test sprite: its rectangle in the sprite's box and width × height stored values.
struct SprFrameImage {
  std::int16_t x0 = 0;
  std::int16_t y0 = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// A packed sprite (profile 0, 1 or 2) whose frames are packed `frames_per_group` to a group, each group
// compressed with compress_spr_group.
[[nodiscard]] SprSpec packed_spr_spec(zk::formats::SprProfile profile, std::uint16_t width,
                                      std::uint16_t height, std::uint16_t flags,
                                      std::span<const SprFrameImage> frames, std::size_t frames_per_group);

// A theme sprite (profile 3 or 4) whose frames lie one after another in the blob; the same bytes also
// pass the plain theme sprite reading when the name has at most 31 bytes.
[[nodiscard]] SprSpec theme_spr_spec(zk::formats::SprProfile profile, std::uint16_t width,
                                     std::uint16_t height, std::uint16_t flags,
                                     std::span<const SprFrameImage> frames);

// A plain theme sprite with a palette of `palette_count` colours (0 ..= 255).
[[nodiscard]] std::vector<std::uint8_t> write_plain_theme_spr(std::uint16_t palette_count,
                                                              std::uint16_t width, std::uint16_t height,
                                                              std::uint16_t flags,
                                                              std::span<const SprFrameImage> frames);

// A frame image whose values cycle through 0 ..= colours (bands of identical values, so that it
// compresses into copies as well as literals).
[[nodiscard]] SprFrameImage sample_spr_frame(std::uint16_t width, std::uint16_t height, std::uint8_t colours,
                                             std::uint32_t seed);

// The home screen's walk sprite in the flat-walking profile: fifteen frames, frame i (i + 1) x 2
// pixels, packed four to a group.
[[nodiscard]] std::vector<std::uint8_t> write_flat_walk_spr();

}  // namespace zk::testkit
