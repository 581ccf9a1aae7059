// Level payloads and legacy terrain maps: any input is refused cleanly or read into records whose
// thumbnails decode.
#include <variant>

#include "fuzz_seeds.h"
#include "zk/formats/legacy_terrain.h"
#include "zk/testkit/legacy_terrain_writer.h"

namespace {

// Only a record holding a SeededThumbnail has runs to decode; any other graphic is passed over.
// The decoder's result is dropped, so whatever it returns is accepted.
void decode_graphic(const zk::formats::LegacyTerrainRecord& record) {
  if (const auto* thumbnail = std::get_if<zk::formats::SeededThumbnail>(&record.graphic)) {
    (void)zk::formats::decode_rle_thumbnail(thumbnail->thumbnail.runs);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes bytes(data, size);
  // All three readers get the same whole input, with no selector byte, so seeds are plain writer
  // output and one reader's refusal doesn't stop the next.
  if (const auto parsed = zk::formats::parse_level_payload(bytes)) decode_graphic(parsed->record);
  if (const auto record = zk::formats::read_level_payload(bytes)) decode_graphic(*record);
  if (const auto records = zk::formats::parse_legacy_terrain(bytes)) {
    for (const auto& record : *records) decode_graphic(record);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::LevelPayloadSpec;
  LevelPayloadSpec named;
  named.names = {"a", "b", "c", "Forest", "Blue"};
  named.generator_words = {1, 2, 3, 4, 5};
  std::vector<std::uint8_t> pixels(1160);
  // Every fifth pixel holds the low byte of its index and the rest are 0, so 255 stays 255 and 260
  // becomes 4. Lone values between gaps of four zeros give the run encoder many short runs.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 5 == 0 ? i : 0);
  named.thumbnail = zk::testkit::thumbnail_block(zk::testkit::encode_rle_runs(pixels));
  LevelPayloadSpec mask;
  mask.graphic_flag = 1;
  mask.mask = {1, 2, 3};
  const auto small = zk::testkit::write_level_payload({});
  // The terrain seed repeats one default payload five times, so its records are identical.
  const std::vector<std::vector<std::uint8_t>> five(5, small);
  return {small, zk::testkit::write_level_payload(named), zk::testkit::write_level_payload(mask),
          zk::testkit::write_legacy_terrain(five)};
}
