// The chooser import by kind over a fixture game folder: landscapes with their directories, IMG and
// BMP drawings, the refusals with their sentences, the size limit, the start library's five choices
// and digest, cancellation at every check point, and import folders indexed under their bounds.
#include "zk/chooser/chooser_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "start_library_double.h"
#include "zk/base/sha256.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/legacy_terrain_writer.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::chooser {
namespace {

std::vector<std::uint8_t> mono_img(std::uint16_t width, std::uint16_t height, std::uint8_t fill = 0x81) {
  testkit::ImgSpec spec;
  spec.eight_bits = false;
  spec.width = width;
  spec.height = height;
  spec.pixels.assign(testkit::img_row_bytes_for(width, false) * height, fill);
  return testkit::write_img(spec);
}

// A BMP height may be negative to mark the row order, so the pixel count uses its absolute value.
std::vector<std::uint8_t> bmp(std::int32_t width, std::int32_t height) {
  testkit::MonoBmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.pixels.assign(
      static_cast<std::size_t>(testkit::mono_bmp_stride(width)) * static_cast<std::size_t>(std::abs(height)),
      0xAA);
  return testkit::write_mono_bmp(spec);
}

// A level payload of the five-terrain library: an embedded drawing or a thumbnail.
std::vector<std::uint8_t> payload(bool drawing, std::string name, std::string theme = "Gulf",
                                  std::string water = "yellow") {
  testkit::LevelPayloadSpec spec;
  spec.modes = {1, static_cast<std::uint8_t>(drawing ? 2 : 0)};
  // The third and fourth words lie outside 0 to 100 on purpose: the choices are expected to show
  // -5 as 0 and 250 as 100, while 40 passes unchanged.
  spec.generator_words = {0x1235, 77, static_cast<std::uint32_t>(-5), 250, 40};
  spec.names = {std::move(name), "", "", std::move(theme), std::move(water)};
  spec.graphic_flag = drawing ? 1 : 0;
  // The mask is 1920 / 8 = 240 bytes for each of 696 rows, which makes 167040.
  if (drawing) spec.mask.assign(167040, 0x80);
  return testkit::write_level_payload(spec);
}

// Mixes the two graphic forms: the first and fourth terrains hold drawings, the others thumbnails.
// Only the first name can be varied, which lets the digest test change the file in a single
// letter.
std::vector<std::uint8_t> start_library(std::string first_name = "Alpha") {
  std::vector<std::vector<std::uint8_t>> payloads = {
      payload(true, std::move(first_name)), payload(false, "Beta"), payload(false, "Gamma", "Manhatan"),
      payload(true, "Delta"), payload(false, "Epsilon")};
  return testkit::write_legacy_terrain(payloads);
}

// Writes the files once per test and indexes them on first use. The services double is a member,
// so a test can pass another one instead.
class ChooserImportTest : public ::testing::Test {
 protected:
  ChooserImportTest() {
    folder_.add_match_data(testkit::match_data_fixture());
    folder_.add_file("Import/full.img", mono_img(1920, 696));
    // One row too many, so the IMG reads well and fails on its size alone.
    folder_.add_file("Import/tall.img", mono_img(1920, 697));
    folder_.add_file("Import/colour.img", testkit::write_sample_img8(1920, 696, 4));
    folder_.add_file("Import/broken.img", std::string_view("IMG?"));
    folder_.add_file("Import/full.bmp", bmp(1920, 696));
    // Exactly one eighth of the full size on both sides: 240 × 8 = 1920 and 87 × 8 = 696.
    folder_.add_file("Import/small.bmp", bmp(240, 87));
    // The width would fit three times, but 480 × 3 = 1440 is not 696, so no single factor works.
    folder_.add_file("Import/vga.bmp", bmp(640, 480));
    // Twice the full size, which would need a reduction.
    folder_.add_file("Import/double.bmp", bmp(3840, 1392));
    folder_.add_file("Import/start.dat", start_library());
    testkit::LndSpec eight = testkit::full_size_lnd_spec();
    // Replaces the terrain mask, the second image, with an indexed one while the rest of the
    // landscape stays valid.
    eight.images[1] = testkit::write_sample_img8(1920, 696, 2);
    eight.text0 = "data\\level\\Fixture";
    eight.text1 = "data\\water\\Blue";
    folder_.add_file("Import/eight.lnd", testkit::write_lnd(eight));
    testkit::LndSpec lost = testkit::full_size_lnd_spec();
    // The water folder is one that the fixture has, so only the theme can cause the refusal.
    lost.text0 = "data\\level\\Missing";
    lost.text1 = "data\\water\\Blue";
    folder_.add_file("Import/lost.lnd", testkit::write_lnd(lost));
  }

  // The index is kept after the first call and won't show files added later. A test that adds one
  // resets `store_`, so that the next call indexes the folder again.
  const assets::AssetStore& store() {
    if (!store_) store_ = *assets::build_asset_index(folder_.root(), assets::standard_asset_source_limits());
    return *store_;
  }

  // Uses a new token for each import, so no cancellation carries over, and the identity 41, which
  // the tests look for in the result.
  std::expected<ChooserImport, base::TextError> run(std::string path, ChooserImportKind kind) {
    terrain::TerrainCancelToken token;
    return import_chooser_terrain(store(), ChooserImportRequest{std::move(path), 41, kind}, token, services_);
  }

  testkit::GameFolder folder_;
  std::optional<assets::AssetStore> store_;
  StartLibraryDouble services_;
};

TEST_F(ChooserImportTest, LandscapeKeepsItsFileDirectoriesAndDrawing) {
  const auto imported = run(std::string(testkit::kMatchLandscape), ChooserImportKind::Landscape);
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  const auto& single = std::get<SingleImport>(*imported);
  EXPECT_EQ(single.request_identity, 41u);
  const auto file = assets::read_asset_file(store(), testkit::kMatchLandscape);
  // The digest must be that of the file as stored, which is checked against an independent read of
  // the same path.
  EXPECT_EQ(single.digest, base::sha256(file->bytes));
  const ImportedTerrain& terrain = *single.terrain;
  ASSERT_TRUE(terrain.directories.has_value());
  // The expected folders have the spelling of the store's entries, not that of the text inside the
  // landscape.
  EXPECT_EQ(terrain.directories->first, "Data/Level/Fixture");
  EXPECT_EQ(terrain.directories->second, "Data/Water/Blue");
  ASSERT_NE(terrain.source, nullptr);
  EXPECT_EQ(*terrain.source, file->bytes);
  EXPECT_TRUE(terrain.roof_word.has_value());
  EXPECT_EQ(terrain.drawing->width, 1920);
  EXPECT_EQ(terrain.drawing->height, 696);
}

// Runs one table of successes and refusals. The refusals compare whole sentences, so a change of
// wording or of the order of the checks shows up here.
TEST_F(ChooserImportTest, SingleTerrainKindsAndTheirRefusals) {
  struct Case {
    const char* path;
    ChooserImportKind kind;
    const char* error;  // empty: imported
  };
  const Case cases[] = {
      {"Import/full.img", ChooserImportKind::Image, ""},
      {"Import/full.bmp", ChooserImportKind::MonoBitmap, ""},
      {"Import/small.bmp", ChooserImportKind::MonoBitmap, ""},
      {"Import/tall.img", ChooserImportKind::Image, "Grafitti import requires a 1920 × 696 image."},
      {"Import/colour.img", ChooserImportKind::Image, "Grafitti import requires a monochrome IMG."},
      {"Import/vga.bmp", ChooserImportKind::MonoBitmap,
       "BMP import supports full-size 1920 × 696 or exact integer enlargement to that size. Fractional "
       "scaling and reduction are unavailable."},
      {"Import/double.bmp", ChooserImportKind::MonoBitmap,
       "BMP import supports full-size 1920 × 696 or exact integer enlargement to that size. Fractional "
       "scaling and reduction are unavailable."},
      // The landscape's own reader already refuses an indexed terrain plane.
      {"Import/eight.lnd", ChooserImportKind::Landscape,
       "Terrain overlap plane requires monochrome rows; found Indexed8."},
  };
  for (const Case& c : cases) {
    const auto imported = run(c.path, c.kind);
    if (std::string_view(c.error).empty()) {
      ASSERT_TRUE(imported.has_value()) << c.path << ": " << imported.error().message();
      const ImportedTerrain& terrain = *std::get<SingleImport>(*imported).terrain;
      // A plain picture brings no theme and no source bytes, in contrast to a landscape.
      EXPECT_FALSE(terrain.directories.has_value());
      EXPECT_EQ(terrain.source, nullptr);
      // The size is the same for each success, the enlarged small bitmap included: 240 bytes by
      // 696 rows.
      EXPECT_EQ(terrain.drawing->bytes.size(), 167040u);
      ASSERT_TRUE(terrain.resource.image.has_value()) << c.path;
      EXPECT_EQ(terrain.resource.image->width, 1920u);
    } else {
      ASSERT_FALSE(imported.has_value()) << c.path;
      EXPECT_EQ(imported.error().message(), c.error) << c.path;
    }
  }
}

// The tail of the message comes from the store lookup, so only the beginning is compared. It names
// the folder in the landscape's own lower case, since no entry was found to supply another
// spelling.
TEST_F(ChooserImportTest, LandscapeWhoseThemeArchiveIsMissingIsRefused) {
  const auto imported = run("Import/lost.lnd", ChooserImportKind::Landscape);
  ASSERT_FALSE(imported.has_value());
  EXPECT_TRUE(imported.error().message().starts_with(
      "Could not resolve terrain archive directory data/level/Missing: "))
      << imported.error().message();
}

// Sends the same four-byte file to each of the four kinds and expects the prefix of the reader
// concerned, which shows that the kind, not the file name, picks the reader.
TEST_F(ChooserImportTest, ReaderErrorsKeepTheirPrefixes) {
  EXPECT_TRUE(run("Import/broken.img", ChooserImportKind::Image)
                  .error()
                  .message()
                  .starts_with("invalid or unsupported IMG record: "));
  EXPECT_TRUE(run("Import/broken.img", ChooserImportKind::MonoBitmap)
                  .error()
                  .message()
                  .starts_with("invalid or unsupported mono BMP: "));
  EXPECT_TRUE(run("Import/broken.img", ChooserImportKind::Landscape)
                  .error()
                  .message()
                  .starts_with("invalid or unsupported LND container: "));
  EXPECT_TRUE(run("Import/broken.img", ChooserImportKind::StartLibrary)
                  .error()
                  .message()
                  .starts_with("invalid or unsupported legacy terrain import: "));
  // A missing file must fail with some text. The wording belongs to the asset reader and isn't
  // fixed here.
  const auto missing = run("Import/none.img", ChooserImportKind::Image);
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().message().empty());
}

TEST_F(ChooserImportTest, BmpEnlargementMatchesTheFullSizePicture) {
  // 0xAA rows: every other source pixel white; enlarged by eight, runs of eight drawing pixels.
  const auto small = run("Import/small.bmp", ChooserImportKind::MonoBitmap);
  ASSERT_TRUE(small.has_value());
  const auto& drawing = *std::get<SingleImport>(*small).terrain->drawing;
  // The first source pixel is white and covers the first eight drawing pixels, so byte 0 is 0xFF.
  // The second is black, so byte 1 is 0x00.
  EXPECT_EQ(drawing.bytes[0], 0xFF);
  EXPECT_EQ(drawing.bytes[1], 0x00);
  const auto full = run("Import/full.bmp", ChooserImportKind::MonoBitmap);
  // At full size nothing is enlarged and only the bit order changes: a bitmap has its leftmost
  // pixel in the highest bit, the drawing in the lowest, so 10101010 becomes 01010101.
  EXPECT_EQ(std::get<SingleImport>(*full).terrain->drawing->bytes[0], 0x55);
}

TEST_F(ChooserImportTest, SizeLimitIsSixteenMebibytes) {
  // A store that reads larger files, so that the import's own test is what refuses.
  folder_.add_file("Import/limit.img", std::vector<std::uint8_t>(16'777'216, 0));
  // One byte more must be refused before a reader sees the contents, hence the limit's sentence
  // and not the reader's.
  folder_.add_file("Import/over.img", std::vector<std::uint8_t>(16'777'217, 0));
  assets::AssetSourceLimits limits = assets::standard_asset_source_limits();
  limits.file_bytes = 32'000'000;
  const auto wide = *assets::build_asset_index(folder_.root(), limits);
  terrain::TerrainCancelToken token;
  const auto limit =
      import_chooser_terrain(wide, {"Import/limit.img", 1, ChooserImportKind::Image}, token, services_);
  EXPECT_TRUE(limit.error().message().starts_with("invalid or unsupported IMG record: "));
  const auto over =
      import_chooser_terrain(wide, {"Import/over.img", 1, ChooserImportKind::Image}, token, services_);
  EXPECT_EQ(over.error().message(), "Terrain import exceeds the bounded resource limit.");
}

// Checks the fields of each choice against the payload values. Terrains 0 and 3 carry drawings, so
// the flag, the cavern value, the modes and the picture width differ between them and the rest.
TEST_F(ChooserImportTest, StartLibraryYieldsFiveChoicesInFileOrder) {
  const auto imported = run("Import/start.dat", ChooserImportKind::StartLibrary);
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  const auto& library = std::get<StartLibraryImport>(*imported);
  EXPECT_EQ(library.request_identity, 41u);
  const auto& choices = *library.choices;
  const char* names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
  for (std::size_t i = 0; i < 5; ++i) {
    const StartChoice& choice = choices[i];
    EXPECT_EQ(*choice.name, names[i]);
    // "Gulf" and "Manhatan" are both expected to lead to this one folder.
    EXPECT_EQ(choice.theme_directory, "Data/Level/Fixture") << i;
    EXPECT_EQ(choice.water_directory, "Data/Water/Blue");
    EXPECT_EQ(choice.shape_seed, 0x1235u);  // as stored, without the cavern bit
    EXPECT_EQ(choice.decoration_seed, 77u);
    EXPECT_EQ(choice.roughness_short, 0);
    EXPECT_EQ(choice.roughness_long, 100);
    EXPECT_EQ(choice.object_amount, 40);
    const bool drawing = i == 0 || i == 3;
    EXPECT_EQ(choice.complete_drawing, drawing ? 1 : 0);
    EXPECT_EQ(choice.cavern, drawing ? 1 : 0);
    // The second mode byte is 2 for a drawing and 0 for a thumbnail, and it lands in the high
    // half.
    EXPECT_EQ(choice.modes, drawing ? 0x0201 : 0x0001);
    EXPECT_EQ(choice.image->width, drawing ? 1920 : 160);
    ASSERT_TRUE(choice.preview.image.has_value());
    // The preview keeps the picture's own width, with no scaling between the two.
    EXPECT_EQ(choice.preview.image->width, drawing ? 1920u : 160u);
  }
  // The stored byte 0x80 (leftmost pixel) becomes 0x01 in the drawing.
  EXPECT_EQ(choices[0].image->bytes[0], 0x01);
  EXPECT_EQ(*choices[2].name, "Gamma");
}

// Changes one input at a time: first a letter of the file, then the folder that a theme resolves
// to with the file untouched. The last comparison repeats the first import, so a digest that
// varied from run to run would fail as well.
TEST_F(ChooserImportTest, LibraryDigestFollowsTheFileAndTheResolvedDirectories) {
  const auto digest_of = [&](std::string path, const StartLibraryServices& services) {
    terrain::TerrainCancelToken token;
    auto imported = import_chooser_terrain(store(), {std::move(path), 1, ChooserImportKind::StartLibrary},
                                           token, services);
    EXPECT_TRUE(imported.has_value());
    return std::get<StartLibraryImport>(*imported).digest;
  };
  folder_.add_file("Import/renamed.dat", start_library("Alphb"));
  store_.reset();
  const Digest first = digest_of("Import/start.dat", services_);
  EXPECT_NE(first, digest_of("Import/renamed.dat", services_));
  StartLibraryDouble elsewhere;
  // Redirects a catalogue entry that the library uses, so the folder text fed to the digest
  // changes while the import still succeeds.
  elsewhere.lists.themes[1].second = "Data/Level/Other";
  EXPECT_NE(first, digest_of("Import/start.dat", elsewhere));
  EXPECT_EQ(first, digest_of("Import/start.dat", services_));
}

// Only the second terrain is wrong, and "gulf" differs from "Gulf" in case alone. The lookup is
// exact, and one unresolved name refuses the whole library.
TEST_F(ChooserImportTest, StartLibraryRefusesAnUnknownTheme) {
  folder_.add_file("Import/unknown.dat", testkit::write_legacy_terrain(std::vector<std::vector<std::uint8_t>>{
                                             payload(false, "A"), payload(false, "B", "gulf"),
                                             payload(false, "C"), payload(false, "D"), payload(false, "E")}));
  store_.reset();
  const auto imported = run("Import/unknown.dat", ChooserImportKind::StartLibrary);
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(imported.error().message(), "Starting terrain's exact catalogue name is unavailable.");
}

// Check points of every kind (all of the first 64, then every 61st, since the picture conversions
// poll once a row): a cancellation there ends the import with the cancellation sentence, and with
// the stop point past the last check the import succeeds.
TEST_F(ChooserImportTest, CancellationAtEveryCheckPoint) {
  const std::pair<const char*, ChooserImportKind> kinds[] = {
      {"Data/Land/Fixture.lnd", ChooserImportKind::Landscape},
      {"Import/full.img", ChooserImportKind::Image},
      {"Import/small.bmp", ChooserImportKind::MonoBitmap},
      {"Import/start.dat", ChooserImportKind::StartLibrary},
  };
  for (const auto& [path, kind] : kinds) {
    std::uint64_t stop = 0;
    // The stop point moves on until an import succeeds. The steps run 0, 1 and so on to 64, then
    // 125, 186 and further.
    for (;; stop += stop < 64 ? 1 : 61) {
      terrain::TerrainCancelToken token;
      token.stop_at_poll = stop;
      const auto imported = import_chooser_terrain(store(), {path, 1, kind}, token, services_);
      if (imported) break;
      ASSERT_EQ(imported.error().message(), terrain::kLoadCancelledMessage) << path << " at poll " << stop;
      // Ends the test if the import never gets past its last check, since the loop has no other
      // bound.
      ASSERT_LT(stop, 100000u);
    }
    // Success at an earlier stop would mean that the import polls too seldom, so this guards
    // against check points being lost.
    EXPECT_GT(stop, 3u) << path;
  }
}

// The path does not exist, so an attempt to read it would give the store's error. The cancellation
// sentence proves that the poll comes first.
TEST_F(ChooserImportTest, CancelledBeforeStartReadsNothing) {
  terrain::TerrainCancelToken token;
  token.request_cancel();
  const auto imported =
      import_chooser_terrain(store(), {"Import/none.img", 1, ChooserImportKind::Image}, token, services_);
  EXPECT_EQ(imported.error().message(), terrain::kLoadCancelledMessage);
}

TEST(ImportFolder, IndexedUnderItsBoundsWithoutFollowingLinks) {
  StartLibraryDouble services;
  testkit::GameFolder folder;
  folder.add_file("pictures/full.img", mono_img(1920, 696));
  terrain::TerrainCancelToken token;
  const ChooserImportRequest request{"pictures/full.img", 3, ChooserImportKind::Image};
  // Confirms that the folder imports well before the link is added, so the later refusal can be
  // put down to the link.
  ASSERT_TRUE(import_folder_chooser_terrain(folder.root(), request, token, services).has_value());

  testkit::GameFolder elsewhere;
  elsewhere.add_file("secret.img", mono_img(1920, 696));
  folder.add_link("pictures/linked.img", elsewhere.path("secret.img"));
  // The request still names the ordinary picture, yet it fails: a link anywhere in the folder
  // stops the indexing.
  const auto linked = import_folder_chooser_terrain(folder.root(), request, token, services);
  ASSERT_FALSE(linked.has_value());
  EXPECT_NE(linked.error().message().find("link"), std::string::npos) << linked.error().message();

  // With the link gone the folder can be indexed again, so the next failure is due to the dotted
  // path alone.
  folder.remove("pictures/linked.img");
  const auto dotted = import_folder_chooser_terrain(
      folder.root(), {"../secret.img", 3, ChooserImportKind::Image}, token, services);
  EXPECT_FALSE(dotted.has_value());
}

TEST(ImportFolder, MoreThanSixteenThousandEntriesFailAtIndexing) {
  StartLibraryDouble services;
  testkit::GameFolder folder;
  const std::filesystem::path many = folder.path("many");
  std::filesystem::create_directories(many);
  // Creates empty files named by number; with the folder that holds them there are 16385 entries.
  // The requested "many/1" is among them, so the import can't fail for want of the file.
  for (int i = 0; i < 16'384; ++i) std::ofstream(many / std::to_string(i));
  terrain::TerrainCancelToken token;
  const auto imported =
      import_folder_chooser_terrain(folder.root(), {"many/1", 1, ChooserImportKind::Image}, token, services);
  ASSERT_FALSE(imported.has_value());
  EXPECT_NE(imported.error().message().find("entry count"), std::string::npos) << imported.error().message();
  EXPECT_EQ(token.polls, 1u);  // the indexing failed before the second check and any read
}

}  // namespace
}  // namespace zk::chooser
