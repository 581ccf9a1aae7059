// The chooser import over any bytes: the first byte picks the kind (landscape, IMG, BMP or start
// library) and the rest is the file. Every input is refused with a sentence or imported as a
// 1920 × 696 drawing or five choices; the game data is the match fixture, written once.

#include <cstdlib>
#include <memory>

#include "../zk-client/terrain_generation/chooser/tests/start_library_double.h"
#include "fuzz_seeds.h"
#include "zk/assets/asset_store.h"
#include "zk/chooser/chooser_import.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/lnd_writer.h"

using namespace zk;

namespace {

// The folder is declared before the store so that it is created first and destroyed last, and the
// files outlast the index built over them.
struct Fixture {
  testkit::GameFolder folder;
  assets::AssetStore store;
  chooser::StartLibraryDouble services;
  Fixture() {
    folder.add_match_data(testkit::match_data_fixture());
    // The index is built from the folder's root, so the match data has to be written first.
    store = *assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  }
};

const Fixture& fixture() {
  // Made on the first call and shared by the later inputs, which spares them writing the game data
  // again. The exit handler can name the pointer without capturing it because it is static, and it
  // runs long after the pointer has been set.
  static const Fixture* const instance = [] {
    const auto* made = new Fixture();
    // The game folder is removed when the fuzzer's run ends.
    std::atexit([] { delete instance; });
    return made;
  }();
  return *instance;
}

std::vector<std::uint8_t> with_kind(std::uint8_t kind, std::vector<std::uint8_t> file) {
  file.insert(file.begin(), kind);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Fixture& f = fixture();
  // The remainder maps any byte to one of the four kinds, so 5 selects kind 1. The identity 7 is
  // arbitrary, but has to come back in a single import.
  const chooser::ChooserImportRequest request{"fuzz", 7,
                                              static_cast<chooser::ChooserImportKind>(data[0] % 4)};
  terrain::TerrainCancelToken token;
  // An input of one byte gives an empty file of the chosen kind.
  const auto imported = chooser::import_chooser_file(
      f.store, request, std::vector<std::uint8_t>(data + 1, data + size), token, f.services);
  if (!imported) {
    require(!imported.error().message().empty());
    return 0;
  }
  if (const auto* single = std::get_if<chooser::SingleImport>(&*imported)) {
    require(single->request_identity == 7);
    require(single->terrain->drawing->width == 1920 && single->terrain->drawing->height == 696);
    // At one bit for each pixel a row takes 1920 / 8 = 240 bytes, and 240 × 696 = 167040.
    require(single->terrain->drawing->bytes.size() == 167040);
  } else {
    // std::get throws for any other alternative, so an accepted import must be one of these two.
    const auto& library = std::get<chooser::StartLibraryImport>(*imported);
    for (const auto& choice : *library.choices)
      require(choice.image != nullptr && choice.preview.image.has_value());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  testkit::ImgSpec img;
  img.eight_bits = false;
  img.width = 1920;
  img.height = 696;
  img.pixels.assign(167040, 0x0F);
  testkit::MonoBmpSpec bmp;
  bmp.width = 240;
  bmp.height = 87;
  // The picture is an eighth of the drawing on each side, yet if accepted it must come out at 1920
  // × 696. The stride is used because BMP rows are padded to four bytes: 240 pixels fill 30 bytes,
  // stored as 32.
  bmp.pixels.assign(static_cast<std::size_t>(testkit::mono_bmp_stride(240)) * 87, 0xC3);
  testkit::LndSpec lnd = testkit::full_size_lnd_spec();
  lnd.text0 = "data\\level\\Fixture";
  lnd.text1 = "data\\water\\Blue";
  std::vector<std::vector<std::uint8_t>> payloads;
  // The five payloads differ only in their first generator word, 0 to 4.
  for (int i = 0; i < 5; ++i) {
    testkit::LevelPayloadSpec spec;
    spec.generator_words = {static_cast<std::uint32_t>(i), 1, 50, 50, 10};
    spec.names = {"Start", "", "", "Fixture", "Blue"};
    payloads.push_back(testkit::write_level_payload(spec));
  }
  // The leading bytes 0 to 3 are unchanged by the remainder in the entry point, so each seed
  // reaches the importer for its own format.
  return {with_kind(0, testkit::write_lnd(lnd)), with_kind(1, testkit::write_img(img)),
          with_kind(2, testkit::write_mono_bmp(bmp)), with_kind(3, testkit::write_legacy_terrain(payloads))};
}
