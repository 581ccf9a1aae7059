// The temporary game-data folder builder. Failures to build a fixture are bugs of the test itself,
// so they end the test program through the crash path with the failing path named.
#include "zk/testkit/game_folder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/formats/spr.h"
#include "zk/platform/file_changes.h"
#include "zk/platform/record_file.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/pe32_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::testkit {
namespace {

// Marked noreturn because the crash call ends the program, so callers may use a result right after
// their check without another branch.
[[noreturn]] void fail(std::string_view what, const std::string& path) {
  ::zk::base::crash(fmt::format("Test folder: {} failed at {}: {}", what, path, std::strerror(errno)));
}

// For platform calls that hand back their own error object: the reason is read from that object,
// not from errno.
[[noreturn]] void fail(std::string_view what, const std::string& path, const platform::SystemError& error) {
  ::zk::base::crash(fmt::format("Test folder: {} failed at {}: {}", what, path, error.message));
}

// The folder's paths are UTF-8 with "/" separators on every system.
std::filesystem::path native(const std::string& path) {
  // Building from a u8string makes the library read the bytes as UTF-8. A plain std::string would
  // be read in the system's narrow encoding, which on Windows need not be UTF-8.
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string utf8(const std::filesystem::path& path) {
  // The generic form writes "/" between parts on every system, so the result can be joined with
  // the "/" that GameFolder::path inserts.
  const std::u8string text = path.generic_u8string();
  // The bytes are copied one by one because char8_t text does not convert to std::string by
  // itself.
  return std::string(text.begin(), text.end());
}

// Shared by set_modified and set_accessed, which each pass one time and nullopt for the other.
void set_times(const std::string& path, std::optional<platform::FileTime> accessed,
               std::optional<platform::FileTime> modified) {
  const auto set = platform::set_file_times_without_links(path, accessed, modified);
  if (!set) fail("setting times", path, set.error());
}

struct FixtureSprite {
  // The id is more than a label: fixture_sprite works out the frame count, the playback flags, the
  // pictures and the name from it.
  std::uint32_t id;
  // The entry's file name without folder and extension; sprite_entry adds both. The view points at
  // a string literal, so it stays valid for the whole run.
  std::string_view stem;
};

// Every built-in match sprite, in the order the match loads them (wflydn serves two ids, one file).
constexpr FixtureSprite kBuiltInSprites[] = {
    {24, "wjump"},     {27, "wflyup"},    {28, "wflydn"},    {29, "wflylnk"},   {30, "wbackflp"},
    {31, "wland1"},    {34, "wland2"},    {37, "wwalk"},     {40, "wbrth1"},    {43, "wbrth2"},
    {23, "wroll"},     {429, "wslide"},   {432, "wsldlk1"},  {435, "wsldlk2"},  {438, "wtwang"},
    {14, "wdie"},      {15, "wdieu"},     {18, "wfly1"},     {345, "wbazlnk"},  {348, "wbaz"},
    {351, "wbazbak"},  {135, "wthrow"},   {138, "wthrbak"},  {166, "wgrnlnk"},  {141, "wthrgrn"},
    {169, "wgrnbak"},  {474, "ropecuff"}, {475, "ropetip"},  {575, "crossr1"},  {576, "crossb1"},
    {581, "crossr2"},  {582, "crossb2"},  {587, "crossr3"},  {588, "crossb3"},  {603, "blob"},
    {610, "arrowdnr"}, {611, "arrowdnb"}, {634, "tcloud"},   {604, "crshairr"}, {605, "crshairb"},
    {616, "cursorr"},  {617, "cursorb"},  {3, "clouds"},     {4, "cloudm"},     {5, "cloudl"},
    {577, "crossg1"},  {578, "crossy1"},  {579, "crossp1"},  {580, "crossc1"},  {583, "crossg2"},
    {584, "crossy2"},  {585, "crossp2"},  {586, "crossc2"},  {589, "crossg3"},  {590, "crossy3"},
    {591, "crossp3"},  {592, "crossc3"},  {606, "crshairg"}, {607, "crshairy"}, {608, "crshairp"},
    {609, "crshairc"}, {612, "arrowdng"}, {613, "arrowdny"}, {614, "arrowdnp"}, {615, "arrowdnc"},
    {618, "cursorg"},  {619, "cursory"},  {620, "cursorp"},  {621, "cursorc"},  {622, "markerr"},
    {623, "markerb"},  {624, "markerg"},  {625, "markery"},  {626, "markerp"},  {627, "markerc"},
    {48, "wblink1"},   {51, "wblink2"},   {54, "wglnce1"},   {57, "wglnce2"},   {60, "wbghead"},
    {66, "wpeek"},     {69, "wulook"},    {72, "wolook"},    {75, "wscrtch"},   {81, "wmunch"},
    {84, "wtache"},    {87, "wlazy"},     {90, "wscarey"},   {63, "wfist"},     {78, "waccuse"},
};

// The built-in sprites whose up and down variants (stem + "u" and "d", ids + 1 and + 2) the match
// loads as companions; wdie's up variant is a built-in sprite of its own.
constexpr FixtureSprite kCompanionBases[] = {
    {14, "wdie"},     {24, "wjump"},    {31, "wland1"},   {34, "wland2"},   {37, "wwalk"},
    {40, "wbrth1"},   {43, "wbrth2"},   {429, "wslide"},  {432, "wsldlk1"}, {435, "wsldlk2"},
    {438, "wtwang"},  {345, "wbazlnk"}, {348, "wbaz"},    {351, "wbazbak"}, {135, "wthrow"},
    {138, "wthrbak"}, {166, "wgrnlnk"}, {141, "wthrgrn"}, {169, "wgrnbak"}, {48, "wblink1"},
    {51, "wblink2"},  {54, "wglnce1"},  {57, "wglnce2"},  {60, "wbghead"},  {66, "wpeek"},
    {69, "wulook"},   {72, "wolook"},   {75, "wscrtch"},  {81, "wmunch"},   {84, "wtache"},
    {87, "wlazy"},    {90, "wscarey"},  {63, "wfist"},    {78, "waccuse"},
};

// Entry names inside the archive use backslashes, unlike the "/" paths of the folder on disk:
// "wjump" becomes data\spr\wjump.spr.
std::string sprite_entry(std::string_view stem) {
  return fmt::format("data\\spr\\{}.spr", stem);
}

std::vector<std::uint8_t> plain_theme_sprite(std::uint16_t frames) {
  std::vector<SprFrameImage> images;
  // The frame number is the only argument that changes from frame to frame.
  for (std::uint16_t i = 0; i < frames; ++i) images.push_back(sample_spr_frame(8, 6, 3, i));
  return write_plain_theme_spr(4, 8, 6, 0, images);
}

// A picture 4 pixels wide and 24 high whose rows step through twelve colours twice.
std::vector<std::uint8_t> gradient_image() {
  std::vector<std::uint8_t> palette;
  // Red climbs from 0 to 220 and blue falls from 200 to 90 as i goes from 0 to 11, so no value
  // leaves the range of a byte.
  for (std::uint8_t i = 0; i < 12; ++i)
    palette.insert(palette.end(), {std::uint8_t(20 * i), 40, std::uint8_t(200 - 10 * i)});
  std::vector<std::uint8_t> pixels;
  // Pixel values run from 1 to 12, not from 0: row 0 gets 1, row 11 gets 12, and row 12 starts
  // again at 1.
  for (std::uint8_t row = 0; row < 24; ++row) pixels.insert(pixels.end(), 4, std::uint8_t(1 + row % 12));
  return theme_picture(4, 24, palette, pixels);
}

// The smallest useful fill: four pixels of value 1 and a palette of a single colour.
std::vector<std::uint8_t> fill_image() {
  const std::uint8_t palette[] = {10, 60, 160};
  const std::uint8_t pixels[] = {1, 1, 1, 1};
  return theme_picture(2, 2, palette, pixels);
}

}  // namespace

std::vector<std::uint8_t> fixture_sprite(std::uint32_t id) {
  // The default rate word differs for each id, so sprites can be told apart by it: id 24 gives
  // 0x10018.
  return fixture_sprite(id, 0x10000 + id);
}

// The same id and rate word give the same arguments to the writers each time, while different ids
// vary in length and playback. Id 24 has one frame with wrap and ping-pong, id 29 two frames with
// no flags, and id 31 four frames with wrap alone.
std::vector<std::uint8_t> fixture_sprite(std::uint32_t id, std::uint32_t rate_word) {
  const std::uint16_t frames = static_cast<std::uint16_t>(1 + id % 4);
  std::vector<SprFrameImage> images;
  // There are at most four frames, so the step of 7 keeps the numbers of neighbouring ids apart:
  // id 29 uses 203 and 204, id 30 starts at 210.
  for (std::uint16_t i = 0; i < frames; ++i) images.push_back(sample_spr_frame(8, 8, 5, id * 7 + i));
  std::uint16_t flags = 0;
  // A remainder of 2 matches neither test and leaves the flags at 0.
  if (id % 3 == 0) flags = zk::formats::kSprFlagWrap | zk::formats::kSprFlagPingPong;
  if (id % 3 == 1) flags = zk::formats::kSprFlagWrap;
  SprSpec spec = packed_spr_spec(zk::formats::SprProfile::Packed80, 8, 8, flags, images, 2);
  spec.name = fmt::format("sprite{}", id);
  spec.header_word = rate_word;
  return write_spr(spec);
}

namespace {
// The walk sprite data\spr\wwalk.spr (id 37) in the flat-walking profile that the walking scene
// preview takes: a packed profile-0 sprite of 10 × 16 pixels with fifteen frames that wrap without
// playing back and forth, with the rate word of the fixture sprite of its id.
std::vector<std::uint8_t> fixture_walk_sprite() {
  // Kept equal to the table's id for "wwalk", so the name, rate word and wrap flag agree with what
  // fixture_sprite(37) would give; that function would make only two frames of 8 × 8.
  constexpr std::uint32_t kId = 37;
  std::vector<SprFrameImage> images;
  for (std::uint16_t i = 0; i < 15; ++i) images.push_back(sample_spr_frame(10, 16, 5, kId * 7 + i));
  SprSpec spec =
      packed_spr_spec(zk::formats::SprProfile::Packed80, 10, 16, zk::formats::kSprFlagWrap, images, 4);
  spec.name = fmt::format("sprite{}", kId);
  spec.header_word = 0x10000 + kId;
  return write_spr(spec);
}
}  // namespace

std::vector<std::uint8_t> fixture_masks_image() {
  constexpr std::uint16_t kWidth = 512;
  constexpr std::uint16_t kHeight = 64;
  ImgSpec image;
  image.name = "masks";
  image.width = kWidth;
  image.height = kHeight;
  // Everything starts clear, and the calls below only set pixels, so their order does not matter
  // and they may overlap.
  image.pixels.assign(std::size_t{kWidth} * kHeight, 0);
  // The right and bottom edges are exclusive, and nothing clips the box. Each call must stay
  // within 512 × 64, or it writes outside the pixel vector.
  const auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) image.pixels[std::size_t(y) * kWidth + std::size_t(x)] = 1;
  };
  // A rounded tumbet body: the corners of its 9 × 16 box stay clear.
  fill(14, 10, 21, 26);
  // This box is one pixel wider on each side than the last and one shorter at top and bottom.
  // Together they cover x 13 to 21 and y 10 to 25, except the four corner pixels such as (13, 10).
  fill(13, 11, 22, 25);
  fill(45, 7, 52, 12);
  fill(371, 9, 472, 27);
  // Solid where the world-object holders, the fire, melee and terrain-tool footprints are cut, so
  // that every footprint a match cuts holds pixels.
  fill(0, 32, 24, 61);
  fill(485, 7, 505, 38);
  fill(224, 0, 231, 28);
  fill(136, 3, 220, 30);
  fill(104, 8, 124, 35);
  // Uses the full height of the image: the exclusive bottom edge of 64 equals kHeight.
  fill(256, 0, 352, 64);
  return write_img(image);
}

// Makes each cell's image recognisable by its width and its palette. Cell 3 gives 13 × 3 pixels
// and a palette starting with 3.
std::vector<std::uint8_t> fixture_girder_image(std::size_t cell) {
  ImgSpec image;
  image.name = "girder";
  image.width = static_cast<std::uint16_t>(10 + cell);
  image.height = 3;
  image.has_palette = true;
  image.palette = {static_cast<std::uint8_t>(cell), 1, 2};
  // The count must follow the width just set: cell 3 needs 39 pixels.
  image.pixels.assign(std::size_t{image.width} * 3, 1);
  return write_img(image);
}

namespace {
// Two shades of each team's colour: red, blue, green, yellow, purple, cyan and white.
constexpr std::array<std::array<std::uint8_t, 6>, kMatchTeamFonts.size()> kTeamFontShades{{
    {250, 40, 40, 120, 0, 0},
    {40, 60, 250, 0, 0, 120},
    {40, 220, 40, 0, 100, 0},
    {250, 240, 40, 120, 110, 0},
    {200, 60, 230, 90, 0, 110},
    {40, 230, 230, 0, 100, 100},
    {250, 250, 250, 120, 120, 120},
}};

std::vector<std::uint8_t> team_font_shades(std::size_t colour) {
  // The checked access throws std::out_of_range for a colour past the last team font, where plain
  // indexing would read beyond the table.
  const std::array<std::uint8_t, 6>& shades = kTeamFontShades.at(colour);
  return {shades.begin(), shades.end()};
}
}  // namespace

std::vector<std::uint8_t> fixture_team_font(std::size_t colour) {
  FontSpec spec = sample_font_spec(team_font_shades(colour));
  spec.name = fmt::format("team font {}", colour);
  return write_font(spec);
}

// Writes under the same entry names as make_match_data_fixture. An empty palette gives each font
// the two shades of its own team; any other palette is shared by all of them.
void use_legible_team_fonts(MatchDataFixture& fixture, std::span<const std::uint8_t> palette) {
  for (std::size_t colour = 0; colour < kMatchTeamFonts.size(); ++colour) {
    FontSpec spec =
        legible_font_spec(palette.empty() ? team_font_shades(colour)
                                          : std::vector<std::uint8_t>(palette.begin(), palette.end()));
    spec.name = fmt::format("legible team font {}", colour);
    fixture.sprites.set(kMatchTeamFonts[colour], write_font(spec));
  }
}

// Has no fallback colours, unlike use_legible_team_fonts: an empty palette is passed on as it is.
void use_legible_palette_fonts(MatchDataFixture& fixture, std::span<const std::uint8_t> palette) {
  for (std::size_t position = 0; position < kMatchPaletteFonts.size(); ++position) {
    FontSpec spec = legible_font_spec(std::vector<std::uint8_t>(palette.begin(), palette.end()));
    spec.name = fmt::format("legible palette font {}", position);
    fixture.sprites.set(kMatchPaletteFonts[position], write_font(spec));
  }
}

namespace {

// Builds the whole fixture in memory; nothing reaches the disk until add_match_data or
// add_required_files writes it into a folder.
MatchDataFixture make_match_data_fixture() {
  MatchDataFixture data;
  data.sprites.set("data\\img\\masks.img", fixture_masks_image());
  for (std::size_t cell = 0; cell < kMatchGirderImages.size(); ++cell)
    data.sprites.set(kMatchGirderImages[cell], fixture_girder_image(cell));
  for (std::size_t colour = 0; colour < kMatchTeamFonts.size(); ++colour)
    data.sprites.set(kMatchTeamFonts[colour], fixture_team_font(colour));
  // Only the finished bytes are kept from the writer's result.
  data.executable = write_caption_image(sample_caption_image_spec()).bytes;
  for (const FixtureSprite& sprite : kBuiltInSprites)
    data.sprites.set(sprite_entry(sprite.stem),
                     sprite.id == 37 ? fixture_walk_sprite() : fixture_sprite(sprite.id));
  // For "wjump" with id 24 this adds "wjumpu" from id 25 and "wjumpd" from id 26.
  for (const FixtureSprite& base : kCompanionBases) {
    // The entry "wdieu" with id 15 was already set from kBuiltInSprites in the loop above.
    if (base.id != 14)
      data.sprites.set(sprite_entry(fmt::format("{}u", base.stem)), fixture_sprite(base.id + 1));
    data.sprites.set(sprite_entry(fmt::format("{}d", base.stem)), fixture_sprite(base.id + 2));
  }

  LndSpec landscape = full_size_lnd_spec();
  landscape.text0 = "data\\level\\Fixture";
  landscape.text1 = "data\\water\\Blue";
  data.landscape = write_lnd(landscape);

  // Starts from the shared theme and then sets the entries the match needs on top, so these lines
  // must follow the assignment.
  data.level = fixture_theme();
  data.level.set("gradient.img", gradient_image());
  data.level.set("back.spr", plain_theme_sprite(2));
  data.level.set("debris.spr", fixture_sprite(595));

  data.water.set("layer\\layer.spr", plain_theme_sprite(3));
  data.water.set("fill.img", fill_image());
  // The file names count from 1 but the ids from 666: bubble1.spr is id 666 with three frames,
  // bubble4.spr is id 669 with two.
  for (std::uint32_t i = 0; i < 4; ++i)
    data.water.set(fmt::format("bubble{}.spr", i + 1), fixture_sprite(666 + i));
  return data;
}

}  // namespace

// Written once per process (the writers take most of a second under the sanitizers) and copied, so
// that every caller still gets its own fixture to change.
MatchDataFixture match_data_fixture() {
  // A local static is initialised on the first call, and the language makes other threads wait for
  // it. Being const, it can only be copied out by the return, so one caller's changes cannot reach
  // the next.
  static const MatchDataFixture fixture = make_match_data_fixture();
  return fixture;
}

GameFolder::GameFolder() {
  // A new folder of a random name under the system's temporary folder (TMPDIR on POSIX systems).
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) fail("finding the temporary folder", "");
  std::random_device random;
  // create_directory returns false without an error when the folder already exists, so a taken
  // name simply leads to another try. Other failures are retried too, and the program ends after a
  // hundred.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / fmt::format("zk-game-folder-{:08x}{:08x}", random(), random());
    if (std::filesystem::create_directory(candidate, error)) {
      // The root is set only once this object has created the folder itself, so the destructor
      // removes a folder that was new.
      root_ = utf8(candidate);
      return;
    }
  }
  fail("creating", utf8(base / "zk-game-folder-*"));
}

// Deletes the folder with everything in it. Errors are dropped because a destructor must not
// throw; links inside are removed themselves and not followed.
GameFolder::~GameFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(native(root_), ignored);
}

std::string GameFolder::path(std::string_view relative) const {
  // An empty name means the root itself and gets no trailing slash.
  return relative.empty() ? root_ : fmt::format("{}/{}", root_, relative);
}

GameFolder& GameFolder::add_file(std::string_view relative, std::span<const std::uint8_t> bytes) {
  const std::string full = path(relative);
  std::error_code error;
  // Existing folders are not an error here, so the error code is tested and not the returned bool,
  // which is false when nothing had to be created.
  std::filesystem::create_directories(native(full).parent_path(), error);
  if (error) fail("creating folders", full);
  // Binary mode keeps line ends as given on Windows, and trunc replaces the content of an existing
  // file.
  std::ofstream out(native(full), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state that the write does not clear, so this check
  // covers opening as well.
  if (!out) fail("writing", full);
  return *this;
}

GameFolder& GameFolder::add_file(std::string_view relative, std::string_view text) {
  return add_file(relative, base::text_bytes(text));
}

// Creates missing parents too and accepts a folder that is already there.
GameFolder& GameFolder::add_folder(std::string_view relative) {
  const std::string full = path(relative);
  std::error_code error;
  std::filesystem::create_directories(native(full), error);
  if (error) fail("creating folders", full);
  return *this;
}

// The target is passed on as given, without the root in front; only the link's own place is
// relative to the folder.
GameFolder& GameFolder::add_link(std::string_view relative, std::string_view target) {
  const std::string full = path(relative);
  std::error_code error;
  // The error is not tested here, because without its parent folder the link cannot be created and
  // the check below reports the path.
  std::filesystem::create_directories(native(full).parent_path(), error);
  const auto linked = platform::create_symbolic_link(std::string(target), full);
  if (!linked) fail("linking", full, linked.error());
  return *this;
}

// Call this after the last write to the file: add_file, append and truncate give it a new
// modification time.
GameFolder& GameFolder::set_modified(std::string_view relative, std::int64_t seconds,
                                     std::uint32_t nanoseconds) {
  set_times(path(relative), std::nullopt, platform::FileTime{seconds, nanoseconds});
  return *this;
}

GameFolder& GameFolder::set_accessed(std::string_view relative, std::int64_t seconds,
                                     std::uint32_t nanoseconds) {
  set_times(path(relative), platform::FileTime{seconds, nanoseconds}, std::nullopt);
  return *this;
}

GameFolder& GameFolder::append(std::string_view relative, std::string_view text) {
  const std::string full = path(relative);
  // Append mode creates a missing file, but unlike add_file this method does not create missing
  // parent folders.
  std::ofstream out(native(full), std::ios::binary | std::ios::app);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) fail("appending", full);
  return *this;
}

GameFolder& GameFolder::truncate(std::string_view relative, std::uint64_t length) {
  const std::string full = path(relative);
  std::error_code error;
  // A length beyond the current size extends the file with zero bytes; a file that does not exist
  // is a failure.
  std::filesystem::resize_file(native(full), length, error);
  if (error) fail("truncating", full);
  return *this;
}

GameFolder& GameFolder::remove(std::string_view relative) {
  const std::string full = path(relative);
  std::error_code error;
  // Removes a file or a whole tree. A path that does not exist counts as removed and raises no
  // error.
  std::filesystem::remove_all(native(full), error);
  if (error) fail("removing", full);
  return *this;
}

GameFolder& GameFolder::add_match_data(const MatchDataFixture& data) {
  add_file(kMatchSpriteArchive, data.sprites.build());
  add_file(kMatchLandscape, data.landscape);
  add_file(kMatchLevelArchive, data.level.build());
  add_file(kMatchWaterArchive, data.water.build());
  // A test that clears the executable in its fixture gets a folder without that file.
  if (!data.executable.empty()) add_file(kMatchCaptionExecutable, data.executable);
  return *this;
}

// Takes only the sprites and the landscape from the match fixture and adds a weapon scheme; the
// level and water archives are not written.
GameFolder& GameFolder::add_required_files() {
  const MatchDataFixture fixture = match_data_fixture();
  add_file("Data/Gfx/Gfx.dir", fixture.sprites.build());
  add_file("Data/land.dat", fixture.landscape);
  add_file("Weapons/Tumbets.wep", write_playable_weapon_scheme());
  return *this;
}

GameFolder& GameFolder::rename(std::string_view from, std::string_view to) {
  const std::string source = path(from);
  std::error_code error;
  // Both names are relative to the folder. An existing file at the new name is replaced, but the
  // new name's parent folder must already exist.
  std::filesystem::rename(native(source), native(path(to)), error);
  if (error) fail("renaming", source);
  return *this;
}

void add_palette_prefix_files(MatchDataFixture& fixture, std::span<const std::string_view> font_names) {
  // One font with two colours, a red and a blue, is written once and its bytes serve every name.
  const auto font = write_font(sample_font_spec({250, 10, 10, 10, 10, 250}));
  for (std::string_view name : font_names) fixture.sprites.set(name, font);
  const auto envelope = write_smallest_spr_envelope(formats::SprProfile::Packed80);
  fixture.sprites.set("data\\spr\\cdrom.spr", envelope);
  fixture.sprites.set("data\\spr\\phone.spr", envelope);
}

void use_colourless_water_sprites(MatchDataFixture& fixture) {
  // The picture needs 4 × 4 = 16 pixels, all of value 3.
  const std::vector<SprFrameImage> image = {{0, 0, 4, 4, std::vector<std::uint8_t>(16, 3)}};
  SprSpec spec = theme_spr_spec(formats::SprProfile::Theme32, 4, 4, 0, image);
  // Must come before write_spr, so that the written sprite carries no colours for its pixels.
  spec.palette.clear();
  const auto small = write_spr(spec);
  // The list is held as a copy, so setting entries inside the loop cannot disturb the iteration.
  const std::vector<ThemeBuilder::Entry> entries = fixture.water.entries();
  for (const ThemeBuilder::Entry& entry : entries) {
    // In the standard fixture this picks the four bubble sprites; fill.img and the layer sprite
    // stay as they are.
    if (entry.name.ends_with(".spr") && entry.name != "layer\\layer.spr")
      fixture.water.set(entry.name, small);
  }
}

// Recolours finished sprites by patching the palette in their bytes, leaving size, frames and
// pixels alone. An entry too short for the layout described below is skipped.
void use_shaded_water_sprites(MatchDataFixture& fixture) {
  constexpr std::array<std::array<std::uint8_t, 3>, 5> kShades{
      {{120, 170, 230}, {90, 150, 220}, {200, 230, 250}, {60, 110, 190}, {160, 200, 240}}};
  // A packed sprite record starts with its signature and its length, then its name with its 0
  // byte, its marker and its palette count; the palette's RGB triples follow.
  constexpr std::size_t kNameAt = 8;
  const std::vector<ThemeBuilder::Entry> entries = fixture.water.entries();
  for (const ThemeBuilder::Entry& entry : entries) {
    if (!entry.name.ends_with(".spr") || entry.name == "layer\\layer.spr") continue;
    std::vector<std::uint8_t> bytes = entry.bytes;
    // Guards the search below, which starts at byte 8 and needs at least one byte there.
    if (bytes.size() <= kNameAt) continue;
    const auto name_end = std::find(bytes.begin() + kNameAt, bytes.end(), std::uint8_t{0});
    // The 3 steps over the name's 0 byte and the two marker bytes. With a nine-character name the
    // 0 byte is at 17, the marker at 18 and 19, the count at 20 and the palette at 22.
    const auto count_at = static_cast<std::size_t>(name_end - bytes.begin()) + 3;
    if (name_end == bytes.end() || count_at + 2 > bytes.size()) continue;
    // The count is two bytes with the low one first: bytes 5 and 1 mean 261.
    const std::size_t count = bytes[count_at] | (std::size_t{bytes[count_at + 1]} << 8);
    const std::size_t palette_at = count_at + 2;
    // The second condition stops at the last whole triple when the count promises more than the
    // record holds.
    for (std::size_t k = 0; k < count && palette_at + 3 * k + 3 <= bytes.size(); ++k) {
      // The five shades repeat for longer palettes: colour 7 gets shade 2.
      const std::array<std::uint8_t, 3>& shade = kShades[k % kShades.size()];
      std::copy(shade.begin(), shade.end(), bytes.begin() + static_cast<std::ptrdiff_t>(palette_at + 3 * k));
    }
    fixture.water.set(entry.name, std::move(bytes));
  }
}

// Finds out by trying, once per process, whether this system lets the program create a link to a
// folder and look through it.
bool symbolic_links_followed() {
  static const bool followed = [] {
    GameFolder probe;
    // The target must exist before the link is looked up, since following a link to nothing would
    // find no directory.
    probe.add_folder("target");
    const std::string link = probe.path("link");
    // Failure to create a link is an answer here and not a fixture bug, so the platform is called
    // directly; add_link would end the program.
    if (!platform::create_symbolic_link(probe.path("target"), link)) return false;
    const auto entry = platform::file_entry_following_links(link);
    // The entry must be the directory behind the link. The probe folder is deleted when the lambda
    // returns, and only the bool remains.
    return entry && entry->directory;
  }();
  return followed;
}

}  // namespace zk::testkit
