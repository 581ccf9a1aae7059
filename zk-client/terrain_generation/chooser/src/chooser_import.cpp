// The chooser import's steps by kind. Every intermediate buffer is local; only the returned value
// survives, so a refused or cancelled import leaves nothing behind.
#include "zk/chooser/chooser_import.h"

#include <cstring>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/byte_text.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/chooser/start_library_services.h"
#include "zk/formats/img.h"
#include "zk/formats/legacy_terrain.h"
#include "zk/formats/lnd.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_cancel.h"
#include "zk/terrain_bitmap/terrain_bitmap.h"

namespace zk::chooser {
namespace {

using terrain::ensure_not_cancelled;

// Turns one picked file, a landscape, IMG, mono BMP or start library, into a value the terrain
// chooser can use. A path goes through an asset store to bytes, the bytes pass a size limit, and
// the request's kind then picks the reader. The single-terrain readers reduce their file to a
// one-bit drawing and meet in finish_single, while a start library becomes a set of choices with
// previews and its own digest. The cancel token is polled between the costly steps, and a failed
// step returns its error text at once. The mission catalogue shares resolve_record_directories.
constexpr std::string_view kLibraryDomain = "zk-start-library-v1";

std::unexpected<base::TextError> fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

std::unexpected<base::TextError> fail_with(std::string text) {
  return std::unexpected(base::TextError(std::move(text)));
}

// Copies the bytes one for one with no change of encoding, so a name reaches the catalogue lookup
// just as the record stores it.
std::string bytes_text(base::Bytes bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The bit plane of packed rows, or "Terrain image dimensions or pixels are invalid.".
std::expected<terrain::OneBitPlane, base::TextError> mono_plane_from_bytes(std::uint16_t width,
                                                                           std::uint16_t height,
                                                                           base::Bytes rows) {
  // The rows are copied because the plane owns its bytes, while the caller's view belongs to a
  // record that dies with the reader.
  auto plane = terrain::checked_plane(width, height, std::vector<std::uint8_t>(rows.begin(), rows.end()));
  if (!plane) return fail(terrain::terrain_gen_error_text(plane.error()));
  return std::move(*plane);
}

// The folder of an archive path: everything before its last "/".
std::optional<std::string> containing_directory(std::string_view path) {
  // "Data/Level/Fixture/x" gives "Data/Level/Fixture". A path without a slash gives nullopt, which
  // is distinct from "/x", whose folder is the empty string.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return std::string(path.substr(0, slash));
}

// What a landscape yields beyond its raw bytes. The pair holds the theme folder first and the
// water folder second, and finish_single hands it on in that order.
struct LandscapeParts {
  terrain::OneBitPlane drawing;
  std::pair<std::string, std::string> directories;
  std::uint32_t roof_word = 0;
};

// Reads the file twice: the container gives the mask image and the roof word, and the terrain
// loader checks the landscape and names its archives. The order of the steps decides which error
// is reported when several things are wrong.
std::expected<LandscapeParts, base::TextError> read_landscape(const assets::AssetStore& store,
                                                              base::Bytes file) {
  const auto container = formats::read_lnd_exact(file);
  if (!container) return fail_with(container.error().message());
  const auto landscape = terrain::load_lnd_terrain(file);
  if (!landscape) return fail_with(landscape.error().message());
  // The returned paths are those of the store's own entries, so the folders cut from them below
  // carry the store's spelling. A file that says data\level\Fixture can thus yield
  // Data/Level/Fixture.
  const auto archives = open_level_and_water_archives(store, *landscape);
  if (!archives) return fail_with(archives.error().message());
  const formats::ImgRecord& mask = container->images[1];
  // A bit plane can't be built from rows of eight bits per pixel, so the depth must be checked
  // before the pixels are passed on.
  if (mask.eight_bits) return fail("Landscape has no supported terrain mask.");
  LandscapeParts parts;
  parts.drawing = ZK_TRY(mono_plane_from_bytes(mask.width, mask.height, mask.pixels));
  const auto theme = containing_directory(archives->level);
  if (!theme) return fail("Terrain theme directory is unavailable.");
  const auto water = containing_directory(archives->water);
  if (!water) return fail("Terrain water directory is unavailable.");
  ZK_TRY(terrain::check_terrain_resource_names(*theme, *water));
  parts.directories = {*theme, *water};
  parts.roof_word = container->roof_word;
  return parts;
}

// Accepts a monochrome picture of whatever size forms a valid plane. The exact drawing size is
// tested later in finish_single, so a 1920 × 697 IMG passes here and is refused there.
std::expected<terrain::OneBitPlane, base::TextError> read_image(base::Bytes file) {
  const auto record = formats::read_img_exact(file);
  if (!record) return fail_with(record.error().message());
  if (record->eight_bits) return fail("Grafitti import requires a monochrome IMG.");
  return mono_plane_from_bytes(record->width, record->height, record->pixels);
}

// Scaling belongs to this step: a 240 × 87 bitmap comes out enlarged eight times to 1920 × 696.
// The token is passed along because the conversion itself polls for cancellation.
std::expected<terrain::OneBitPlane, base::TextError> read_mono_bitmap(base::Bytes file,
                                                                      terrain::TerrainCancelToken& token) {
  const auto bitmap = formats::parse_mono_bmp(file);
  if (!bitmap) return fail_with(bitmap.error().message());
  return terrain_bitmap::mono_bitmap_drawing(*bitmap, token);
}

// The end every single-terrain kind shares: the drawing's size, the resource, the digest.
std::expected<ChooserImport, base::TextError> finish_single(const ChooserImportRequest& request,
                                                            std::vector<std::uint8_t> file,
                                                            terrain::OneBitPlane drawing,
                                                            std::optional<LandscapeParts> landscape,
                                                            terrain::TerrainCancelToken& token) {
  // Both sides must match exactly. At one bit per pixel the accepted drawing is 240 bytes by 696
  // rows, or 167040 bytes.
  if (drawing.width != terrain::kDrawingWidth || drawing.height != terrain::kDrawingHeight)
    return fail("Grafitti import requires a 1920 × 696 image.");
  ZK_TRY(ensure_not_cancelled(&token));
  // A landscape is opened from its own bytes. An IMG or BMP is opened from a freshly encoded mono
  // IMG of the drawing, so both picture kinds take the same route. This must happen before the
  // drawing is moved away below.
  std::vector<std::uint8_t> resource_bytes = landscape ? file : ZK_TRY(terrain::encode_mono_img(drawing));
  auto resource = terrain::open_terrain_resource(resource_bytes, std::nullopt, 0);
  if (!resource) return fail_with(resource.error().message());
  resource_bytes = {};
  ZK_TRY(ensure_not_cancelled(&token));
  SingleImport single;
  single.request_identity = request.request_identity;
  // The digest covers the file as read, not the encoded resource, so it must be taken before the
  // bytes are moved into `source`.
  single.digest = base::sha256(file);
  ZK_TRY(ensure_not_cancelled(&token));
  auto imported = std::make_unique<ImportedTerrain>();
  imported->resource = std::move(*resource);
  imported->drawing = std::make_shared<const terrain::OneBitPlane>(std::move(drawing));
  // Directories, roof word and source bytes are filled for landscapes alone. For the picture kinds
  // they stay unset, which is how a user of the result can tell that no theme came with the
  // drawing.
  if (landscape) {
    imported->directories = std::move(landscape->directories);
    imported->roof_word = landscape->roof_word;
    imported->source = std::make_shared<const std::vector<std::uint8_t>>(std::move(file));
  }
  single.terrain = std::move(imported);
  return ChooserImport(std::move(single));
}

// Feeds the lowest byte first whatever the machine's own byte order, so the digest is the same
// everywhere. The value 0x1235 is fed as 35 12 00 00.
void feed_u32(base::Sha256& digest, std::uint32_t value) {
  const std::array<std::uint8_t, 4> bytes = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  digest.update(bytes);
}

// The length goes in front of the text so that neighbouring texts can't run together: "ab" then
// "c" digests differently from "a" then "bc". "Data/Water/Blue" is fed as 0F 00 00 00 and then its
// 15 bytes.
void feed_text(base::Sha256& digest, std::string_view text) {
  feed_u32(digest, static_cast<std::uint32_t>(text.size()));
  digest.update(base::text_bytes(text));
}

// Parses the records, resolves the names of each against the store's catalogue, converts and
// previews its picture, and digests the whole at the end. One bad record refuses the entire
// library. The file is taken by reference since its bytes are needed again for the digest.
std::expected<ChooserImport, base::TextError> import_start_library(const assets::AssetStore& store,
                                                                   const ChooserImportRequest& request,
                                                                   const std::vector<std::uint8_t>& file,
                                                                   terrain::TerrainCancelToken& token,
                                                                   const StartLibraryServices& services) {
  const auto records = formats::parse_legacy_terrain(file);
  if (!records) return fail_with(records.error().message());
  ZK_TRY(ensure_not_cancelled(&token));
  // Built once before the loop, because the lists depend on the store and not on a record.
  const CatalogueNameLists lists = ZK_TRY(services.build_catalogue_name_lists(store, &token));

  auto choices = std::make_shared<std::array<StartChoice, 5>>();
  std::uint64_t retained = 0;
  for (std::size_t i = 0; i < records->size(); ++i) {
    // The same index serves record and choice, so the choices keep the order of the file.
    const formats::LegacyTerrainRecord& record = (*records)[i];
    ZK_TRY(ensure_not_cancelled(&token));
    ResolvedDirectories directories = ZK_TRY(resolve_record_directories(services, lists, record));
    const StartingTerrainNumbers numbers = ZK_TRY(services.check_starting_terrain_numbers(record));
    StartChoice& choice = (*choices)[i];
    terrain::OneBitPlane image;
    // An embedded mask is a complete drawing, and the flag says so. A thumbnail leaves the flag at
    // its initial value and has its run-length rows unpacked before it goes through the same
    // conversion.
    if (const auto* mask = std::get_if<formats::EmbeddedMask>(&record.graphic)) {
      choice.complete_drawing = 1;
      image =
          ZK_TRY(services.convert_frontend_terrain_graphic(mask->width, mask->height, mask->packed, &token));
    } else {
      const auto& thumbnail = std::get<formats::SeededThumbnail>(record.graphic);
      const auto rows = formats::decode_rle_thumbnail(thumbnail.thumbnail.runs);
      image = ZK_TRY(services.convert_frontend_terrain_graphic(formats::kThumbnailWidth,
                                                               formats::kThumbnailHeight, rows, &token));
    }
    // Counts the packed plane plus four bytes per pixel for its RGBA preview. A 1920 × 696 drawing
    // adds 167040 + 5345280 = 5512320. The cast makes the product 64 bits wide, and the sum runs
    // over all the records so far.
    retained += image.bytes.size() + static_cast<std::uint64_t>(image.width) * image.height * 4;
    // Tested before the preview is painted, so the picture that breaks the limit costs no further
    // work.
    if (retained > kMaxStartLibraryImageBytes)
      return fail("Starting terrain library exceeds its retained image limit.");
    ZK_TRY(ensure_not_cancelled(&token));
    // The preview has to be painted first, as the next statement moves the image into shared
    // ownership.
    choice.preview = ZK_TRY(terrain::render_chooser_preview(image, &token));
    choice.image = std::make_shared<const terrain::OneBitPlane>(std::move(image));
    choice.theme_directory = std::move(directories.theme);
    choice.water_directory = std::move(directories.water);
    choice.name = std::make_shared<const std::string>(bytes_text(record.names[0]));
    // Both seeds are the record's raw words, while the roughness, object and cavern values come
    // from the checked numbers.
    choice.shape_seed = record.generator_words[0];
    choice.decoration_seed = record.generator_words[1];
    choice.roughness_short = numbers.roughness_short;
    choice.roughness_long = numbers.roughness_long;
    choice.object_amount = numbers.object_amount;
    choice.cavern = numbers.cavern;
    // The first mode byte is the low half and the second the high half, so modes {1, 2} become
    // 0x0201.
    choice.modes = static_cast<std::uint16_t>(record.modes[0] | (record.modes[1] << 8));
  }

  base::Sha256 digest;
  // The domain text and the zero byte after it keep this digest apart from a plain hash of the
  // same file. The order of everything fed from here on is part of the result, so changing it
  // changes the digest of an unchanged library.
  digest.update(base::text_bytes(kLibraryDomain));
  digest.update(std::array<std::uint8_t, 1>{0});
  for (int i = 0; i < 3; ++i) feed_u32(digest, 1);
  digest.update(std::span(terrain::kChooserSky));
  digest.update(std::span(terrain::kChooserSoil));
  digest.update(file);
  // The resolved folders take part, so the same file gives another digest when its names lead to
  // other folders in the store.
  for (const StartChoice& choice : *choices) {
    feed_text(digest, choice.theme_directory);
    feed_text(digest, choice.water_directory);
  }
  StartLibraryImport library;
  library.request_identity = request.request_identity;
  library.digest = digest.finish();
  library.choices = std::move(choices);
  // The last poll comes after the digest, so a cancellation during hashing still discards the
  // finished choices.
  ZK_TRY(ensure_not_cancelled(&token));
  return ChooserImport(std::move(library));
}

}  // namespace

// Name 3 of the record is looked up among the themes and name 4 among the waters. Either lookup
// can refuse, with the theme tried first, and the resolved pair must also pass the resource name
// check.
std::expected<ResolvedDirectories, base::TextError> resolve_record_directories(
    const StartLibraryServices& services, const CatalogueNameLists& lists,
    const formats::LegacyTerrainRecord& record) {
  ResolvedDirectories directories;
  directories.theme = ZK_TRY(services.resolve_catalogue_name(lists.themes, bytes_text(record.names[3])));
  directories.water = ZK_TRY(services.resolve_catalogue_name(lists.waters, bytes_text(record.names[4])));
  ZK_TRY(terrain::check_terrain_resource_names(directories.theme, directories.water));
  return directories;
}

// Derives both archive paths from the landscape and looks each up in the store without reading its
// contents. On success the paths are replaced by those of the entries found.
std::expected<terrain::LevelAndWaterPaths, terrain::TerrainError> open_level_and_water_archives(
    const assets::AssetStore& store, const terrain::LandscapeTerrain& landscape) {
  terrain::LevelAndWaterPaths paths = ZK_TRY(terrain::level_and_water_archive_paths(landscape));
  // Each pair holds a pointer into `paths`, so the assignment at the end of the loop changes the
  // returned value although the pair is a copy. The level comes first, so when both archives are
  // absent the error names the theme folder.
  for (auto [path, selector] : {std::pair{&paths.level, terrain::kThemeFolderSelector},
                                std::pair{&paths.water, terrain::kWaterFolderSelector}}) {
    const auto entry = assets::lookup_asset_entry(store, *path);
    if (!entry) {
      terrain::TerrainError error;
      error.kind = terrain::TerrainError::Kind::ArchiveDirectory;
      error.selector = selector;
      *error.directory = containing_directory(*path).value_or(*path);
      *error.asset = entry.error();
      return std::unexpected(std::move(error));
    }
    *path = entry->get().path;
  }
  return paths;
}

// Polls before touching the store, so a token that is already cancelled gives the cancellation
// error even if the path does not exist.
std::expected<ChooserImport, base::TextError> import_chooser_terrain(const assets::AssetStore& store,
                                                                     const ChooserImportRequest& request,
                                                                     terrain::TerrainCancelToken& token,
                                                                     const StartLibraryServices& services) {
  ZK_TRY(ensure_not_cancelled(&token));
  auto read = assets::read_asset_file(store, request.path);
  if (!read) return fail_with(read.error().message());
  return import_chooser_file(store, request, std::move(read->bytes), token, services);
}

// Takes the bytes by value so that a landscape can keep them as its source without another copy.
// The size test precedes the poll, so an oversized file is reported as such even under a cancelled
// token. A file exactly at the limit passes.
std::expected<ChooserImport, base::TextError> import_chooser_file(const assets::AssetStore& store,
                                                                  const ChooserImportRequest& request,
                                                                  std::vector<std::uint8_t> file,
                                                                  terrain::TerrainCancelToken& token,
                                                                  const StartLibraryServices& services) {
  if (file.size() > kMaxChooserImportBytes) return fail("Terrain import exceeds the bounded resource limit.");
  ZK_TRY(ensure_not_cancelled(&token));
  switch (request.kind) {
    case ChooserImportKind::Landscape: {
      LandscapeParts parts = ZK_TRY(read_landscape(store, file));
      // The drawing is taken out first because the rest of `parts` travels in its own argument.
      // There its presence marks the import as a landscape.
      terrain::OneBitPlane drawing = std::move(parts.drawing);
      return finish_single(request, std::move(file), std::move(drawing), std::move(parts), token);
    }
    case ChooserImportKind::Image: {
      terrain::OneBitPlane drawing = ZK_TRY(read_image(file));
      return finish_single(request, std::move(file), std::move(drawing), std::nullopt, token);
    }
    case ChooserImportKind::MonoBitmap: {
      terrain::OneBitPlane drawing = ZK_TRY(read_mono_bitmap(file, token));
      return finish_single(request, std::move(file), std::move(drawing), std::nullopt, token);
    }
    case ChooserImportKind::StartLibrary:
      return import_start_library(store, request, file, token, services);
  }
  // Reached only when `kind` holds a value that matches none of the cases, since each case
  // returns.
  return fail("Terrain import kind is unsupported.");
}

// Indexes the folder under the import limits and then follows the ordinary path. The index is made
// for this one call, so a failure anywhere in the folder's indexing refuses the import even if the
// requested file is fine.
std::expected<ChooserImport, base::TextError> import_folder_chooser_terrain(
    std::string_view folder, const ChooserImportRequest& request, terrain::TerrainCancelToken& token,
    const StartLibraryServices& services) {
  ZK_TRY(ensure_not_cancelled(&token));
  auto store = assets::build_asset_index(folder, import_folder_limits());
  if (!store) return fail_with(store.error().message());
  ZK_TRY(ensure_not_cancelled(&token));
  return import_chooser_terrain(*store, request, token, services);
}

}  // namespace zk::chooser
