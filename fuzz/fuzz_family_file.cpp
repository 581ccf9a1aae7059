// Terrain family files: any input is refused with a message or decoded into five valid cards that
// encode again to the same bytes, and the background restore over it either fails and leaves the
// preparation slot as it was or fills it with the family, its previews and the file's digest. The input is
// tried as it stands and once more with a fresh digest appended, so that mutations reach the card reader.

#include <algorithm>

#include "fuzz_seeds.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/chooser/family_restore.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/family_writer.h"

using namespace zk::terrain;

namespace {

void check_restore(std::span<const std::uint8_t> bytes, bool decoded) {
  zk::chooser::FamilyPreparationSlot slot;
  const zk::chooser::FamilyContentReader read = [&](const zk::chooser::FamilyContentRequest&) {
    return std::expected<std::vector<std::uint8_t>, zk::base::TextError>(
        std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  };
  TerrainCancelToken token;
  auto restored = zk::chooser::restore_terrain_family(read, {"family"}, slot, token);
  if (!restored) {
    ZK_CHECK(slot.peek() == nullptr, "a failed restore leaves the slot as it was");
    return;
  }
  ZK_CHECK(decoded, "only a family that decodes is restored");
  restored->slot_write.keep();
  const auto prepared = slot.peek();
  ZK_CHECK(prepared != nullptr && prepared->digest == zk::base::sha256(bytes),
           "the slot holds the restored family");
  for (std::size_t i = 0; i < kFamilyCards; ++i) {
    ZK_CHECK(prepared->previews[i].has_value() == prepared->family.pictures[i].has_value(),
             "every retained picture has its preview");
  }
}

void check(std::span<const std::uint8_t> bytes) {
  const auto family = decode_terrain_family(bytes);
  check_restore(bytes, family.has_value());
  if (!family) return;
  for (const FamilyCard& card : family->cards) {
    ZK_CHECK(validate_terrain_request(card.request).has_value(), "decoded cards hold valid requests");
  }
  // What decodes encodes again to the same bytes, digest included.
  const auto encoded = encode_terrain_family(*family);
  ZK_CHECK(encoded.has_value() && std::ranges::equal(*encoded, bytes),
           "a decoded family encodes to its file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(bytes);
  if (size + 32 <= kMaxFamilyFileBytes) {
    std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
    sealed.resize(size + 32);
    const zk::base::Digest digest = zk::base::sha256(bytes);
    std::copy(digest.begin(), digest.end(), sealed.begin() + static_cast<std::ptrdiff_t>(size));
    check(sealed);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  zk::testkit::FamilyFileSpec spec;
  for (std::size_t i = 0; i < spec.cards.size(); ++i) spec.cards[i].label = "Card";
  spec.cards[1].picture = zk::testkit::FamilyPictureSpec{1, 160, 58, {1, 2, 3}};
  auto plain = zk::testkit::write_family_file(spec);
  spec.cards[2].drawing = zk::testkit::FamilyPictureSpec{1, 1920, 696, {7}};
  auto drawn = zk::testkit::write_family_file(spec);
  // Bodies without their digest: the target seals them itself.
  plain.resize(plain.size() - 32);
  drawn.resize(drawn.size() - 32);
  return {plain, drawn};
}
