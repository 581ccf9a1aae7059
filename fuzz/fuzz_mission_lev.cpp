// Mission LEV files: any gzip member is refused cleanly or yields a payload that reads again.

#include "fuzz_seeds.h"
#include "zk/base/sha256.h"
#include "zk/formats/mission_lev.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/mission_writer.h"

namespace {

zk::formats::Sha256Digest digest_of(zk::base::Bytes bytes) {
  return zk::base::sha256(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes bytes(data, size);
  // The input's own digest is "known", so that the compatibility path is reachable too.
  const std::vector<zk::formats::Sha256Digest> known = {
      size <= zk::formats::kMaxMissionLevBytes ? digest_of(bytes) : zk::formats::Sha256Digest{}};
  for (const bool allow : {false, true}) {
    const auto lev = zk::formats::decode_mission_lev(bytes, allow, {known, digest_of});
    if (lev) (void)zk::formats::validate_mission_payload(*lev);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const auto payload = zk::testkit::write_level_payload({});
  zk::testkit::LevelPayloadSpec mask;
  mask.graphic_flag = 1;
  mask.mask = {1, 2, 3, 4};
  const auto mask_payload = zk::testkit::write_level_payload(mask);
  return {zk::testkit::write_stored_lev(payload), zk::testkit::write_deflated_lev(payload),
          zk::testkit::write_deflated_lev(mask_payload),
          zk::testkit::write_gzip_member(zk::testkit::stored_deflate(payload), payload, {.crc = 5})};
}
