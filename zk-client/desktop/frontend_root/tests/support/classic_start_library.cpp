// The five starting terrains of the walks' game folders, written by the test kit.
#include "classic_start_library.h"

#include <string>

#include "zk/terrain/terrain_math.h"
#include "zk/testkit/legacy_terrain_writer.h"

namespace zk::frontend_root::test {

// Builds one level payload for each name in kClassicNames, in that order, and packs them into one
// terrain file. Levels 0 and 3 get a mask of kDrawingBytes bytes; the others leave it empty. The
// first generator word rises by 2 per level, from 0x1235 to 0x123D, so no two levels share it.
std::vector<std::uint8_t> classic_start_library() {
  std::vector<std::vector<std::uint8_t>> levels;
  for (std::size_t k = 0; k < kClassicNames.size(); ++k) {
    const bool drawing = k == 0 || k == 3;
    testkit::LevelPayloadSpec spec;
    spec.modes = {1, static_cast<std::uint8_t>(drawing ? 2 : 0)};
    spec.generator_words = {0x1235U + 2U * static_cast<std::uint32_t>(k), 77, static_cast<std::uint32_t>(-5),
                            250, 40};
    spec.names = {std::string(kClassicNames[k]), "", "", "Gulf", "Blue"};
    spec.graphic_flag = drawing ? 1 : 0;
    if (drawing) spec.mask.assign(terrain::kDrawingBytes, 0x80);
    levels.push_back(testkit::write_level_payload(spec));
  }
  return testkit::write_legacy_terrain(levels);
}

}  // namespace zk::frontend_root::test
