// The family file writer for tests.
#include "zk/testkit/family_writer.h"

#include <algorithm>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"

namespace zk::testkit {
namespace {

// An absent picture is a single zero byte. A tag other than 1 is written alone, with no size and
// no rows after it.
void write_picture(zk::base::ByteWriter& w, const std::optional<FamilyPictureSpec>& picture) {
  if (!picture) {
    w.u8(0);
    return;
  }
  w.u8(picture->tag);
  if (picture->tag != 1) return;
  w.u16_le(picture->width).u16_le(picture->height);
  std::vector<std::uint8_t> rows = picture->rows;
  // Rows are padded to whole bytes at one bit per pixel: 9 by 3 pixels take 2 * 3 = 6 bytes. Short
  // data is filled with zeros, longer data is cut.
  rows.resize((static_cast<std::size_t>(picture->width) + 7) / 8 * picture->height, 0);
  w.raw(rows);
}

}  // namespace

std::vector<std::uint8_t> write_family_file(const FamilyFileSpec& spec) {
  zk::base::ByteWriter w;
  w.text("ZKTFAM").u8(26).u8(0).u32_le(spec.version);
  for (const FamilyCardSpec& card : spec.cards) {
    w.u32_le(card.shape_seed).u32_le(card.decoration_seed).u32_le(card.border);
    w.u8(card.kind)
        .u8(card.object_amount)
        .u8(card.roughness_short)
        .u8(card.roughness_long)
        .u8(card.preference);
    w.u8(static_cast<std::uint8_t>(card.theme.size())).text(card.theme);
    w.u8(static_cast<std::uint8_t>(card.water.size())).text(card.water);
    // The override changes the stated length only; the label still goes out whole. Zero means no
    // override.
    w.u8(card.label_length_override != 0 ? card.label_length_override
                                         : static_cast<std::uint8_t>(card.label.size()))
        .text(card.label);
    write_picture(w, card.drawing);
    write_picture(w, card.picture);
  }
  w.raw(spec.trailing);
  // Room for the digest, which reseal_digest overwrites.
  w.zeros(32);
  std::vector<std::uint8_t> file = std::move(w).take();
  reseal_digest(file);
  return file;
}

// Hashes everything but the last 32 bytes and stores the result there, so the file must hold at
// least 32 bytes. Call it again after changing any byte before them.
void reseal_digest(std::vector<std::uint8_t>& file) {
  const zk::base::Digest digest = zk::base::sha256(std::span(file).first(file.size() - 32));
  std::copy(digest.begin(), digest.end(), file.end() - 32);
}

}  // namespace zk::testkit
