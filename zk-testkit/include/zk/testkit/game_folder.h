// A temporary game-data folder for tests: files with chosen bytes and letter cases, folders, links
// to files and folders, and chosen modification times. The folder and everything in it is removed
// when the builder is destroyed.
//
// It also holds the match data fixture: the files a match loads while it is prepared, made by our
// own writers. `match_data_fixture()` is deterministic and holds
//   tumbets2.exe                  the caption executable: the caption writer's sample image (every
//                                 caption table text reads "caption k.i", tables 5 to 20 with a
//                                 leading "%s ", the status name "Status", weapon names "weapon i")
//   Data/Gfx/Gfx.dir              the sprite archive: data\img\masks.img (512 × 64, 8-bit; a tumbet
//                                 body in x 13..22, y 10..26, a projectile block in x 45..52, y 7..12,
//                                 a wide block in x 371..472, y 9..27, and solid blocks where the
//                                 world-object, fire, melee and terrain-tool footprints are cut: x 0..24,
//                                 y 32..61; x 485..505, y 7..38; x 224..231, y 0..28; x 136..220, y 3..30;
//                                 x 104..124, y 8..35; x 256..352, y 0..64), every built-in match sprite
//                                 (movement, actions, markers, team colours and clouds, idle
//                                 animations) and the up and down variants of the companion bases
//                                 among them, each a fixture sprite (below) but the walk sprite
//                                 data\spr\wwalk.spr (a flat-walking sprite of 10 × 16 pixels with
//                                 fifteen frames, as the scene preview walks it), the eighteen
//                                 girder images data\img\grds0.img to grds8.img and grdl0.img to
//                                 grdl8.img (cell k: (10 + k) × 3, 8-bit, every pixel colour 1 of
//                                 the palette (k, 1, 2)),
//                                 and the seven team fonts data\fnt\stdred1.fnt, stdblu1, stdgrn1,
//                                 stdyel1, stdppl1, stdcyn1 and stdwht1.fnt (the font writer's sample
//                                 font with two colours of the team's own)
//   Data/Land/Fixture.lnd         a 1920 × 696 landscape naming the theme folder data\level\Fixture
//                                 and the water folder data\water\Blue
//   Data/Level/Fixture/Level.dir  the fixture theme (theme_builder.h) with the scene entries
//                                 gradient.img (4 × 24, 12 palette colours, rows cycling through
//                                 them), back.spr (plain theme sprite), debris.spr (profile-0 sprite)
//   Data/Water/Blue/Water.dir     layer\layer.spr (plain theme sprite), fill.img (2 × 2, one colour),
//                                 bubble1.spr to bubble4.spr (profile-0 sprites)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/testkit/theme_builder.h"

namespace zk::testkit {

// Where the match data fixture lies in a game folder.
inline constexpr std::string_view kMatchSpriteArchive = "Data/Gfx/Gfx.dir";
inline constexpr std::string_view kMatchLandscape = "Data/Land/Fixture.lnd";
inline constexpr std::string_view kMatchLevelArchive = "Data/Level/Fixture/Level.dir";
inline constexpr std::string_view kMatchWaterArchive = "Data/Water/Blue/Water.dir";
inline constexpr std::string_view kMatchCaptionExecutable = "tumbets2.exe";
// The fixture's girder images, short girders 0 to 8 then long girders 0 to 8, and its team fonts in
// team colour order, as the sprite archive names them.
inline constexpr std::array<std::string_view, 18> kMatchGirderImages = {
    "data\\img\\grds0.img", "data\\img\\grds1.img", "data\\img\\grds2.img", "data\\img\\grds3.img",
    "data\\img\\grds4.img", "data\\img\\grds5.img", "data\\img\\grds6.img", "data\\img\\grds7.img",
    "data\\img\\grds8.img", "data\\img\\grdl0.img", "data\\img\\grdl1.img", "data\\img\\grdl2.img",
    "data\\img\\grdl3.img", "data\\img\\grdl4.img", "data\\img\\grdl5.img", "data\\img\\grdl6.img",
    "data\\img\\grdl7.img", "data\\img\\grdl8.img"};
inline constexpr std::array<std::string_view, 7> kMatchTeamFonts = {
    "data\\fnt\\stdred1.fnt", "data\\fnt\\stdblu1.fnt", "data\\fnt\\stdgrn1.fnt", "data\\fnt\\stdyel1.fnt",
    "data\\fnt\\stdppl1.fnt", "data\\fnt\\stdcyn1.fnt", "data\\fnt\\stdwht1.fnt"};

// The match HUD's twenty palette fonts, in the order the HUD loads them. The fixture holds none of
// them; add_palette_prefix_files and use_legible_palette_fonts add them.
inline constexpr std::array<std::string_view, 20> kMatchPaletteFonts = {
    "data\\fnt\\smlred1.fnt",  "data\\fnt\\smlblu1.fnt",  "data\\fnt\\smlgrn1.fnt",
    "data\\fnt\\smlyel1.fnt",  "data\\fnt\\smlppl1.fnt",  "data\\fnt\\smlcyn1.fnt",
    "data\\fnt\\smlwht1.fnt",  "data\\fnt\\smlwht2.fnt",  "data\\fnt\\stdwht2.fnt",
    "data\\fnt\\medred1.fnt",  "data\\fnt\\medblu1.fnt",  "data\\fnt\\medgrn1.fnt",
    "data\\fnt\\medyel1.fnt",  "data\\fnt\\medppl1.fnt",  "data\\fnt\\medcyn1.fnt",
    "data\\fnt\\medwht1.fnt",  "data\\fnt\\lnumred1.fnt", "data\\fnt\\lnumwht1.fnt",
    "data\\fnt\\lnumred2.fnt", "data\\fnt\\lnumwht2.fnt"};

// The files of a match; each archive is an entry list (the theme builder's editing works for any DIR
// archive), so that tests remove or replace single entries before writing the folder. An empty
// executable is not written, as in a game folder without it.
struct MatchDataFixture {
  ThemeBuilder sprites;
  ThemeBuilder level;
  ThemeBuilder water;
  std::vector<std::uint8_t> landscape;
  std::vector<std::uint8_t> executable;
};

[[nodiscard]] MatchDataFixture match_data_fixture();

// Adds to the sprite archive what a presentation palette's prefix reads beside the match files: one
// sample font under each of `font_names` and the two interface sprites data\spr\cdrom.spr and
// data\spr\phone.spr (smallest envelopes).
void add_palette_prefix_files(MatchDataFixture& fixture, std::span<const std::string_view> font_names);
// Replaces every sprite of the water folder but layer\\layer.spr by a 4 x 4 sprite without palette
// colours, so that the water palette group's 32 slots hold the water sprites.
void use_colourless_water_sprites(MatchDataFixture& fixture);
// Gives every packed sprite of the water folder but layer\\layer.spr a palette of five shades of
// blue, keeping its pixels, so that the water palette group's 32 slots hold the water sprites while
// they still look like themselves.
void use_shaded_water_sprites(MatchDataFixture& fixture);

// A fixture sprite of `id`: a packed profile-0 sprite of 8 × 8 pixels with 1 + id % 4 frames, the
// rate word 0x10000 + id, and flags cycling with id % 3 (0: wrap and back-and-forth, 1: wrap, 2: none).
[[nodiscard]] std::vector<std::uint8_t> fixture_sprite(std::uint32_t id);
// The same sprite with another rate word (16.16, the cycles per second of its animation).
[[nodiscard]] std::vector<std::uint8_t> fixture_sprite(std::uint32_t id, std::uint32_t rate_word);
// The masks image of the sprite archive.
[[nodiscard]] std::vector<std::uint8_t> fixture_masks_image();
// The fixture's girder image of cell `cell` (0 to 17).
[[nodiscard]] std::vector<std::uint8_t> fixture_girder_image(std::size_t cell);
// The fixture's team font of team colour `colour` (0 to 6).
[[nodiscard]] std::vector<std::uint8_t> fixture_team_font(std::size_t colour);
// Replaces the seven team fonts by readable fonts of capitals, digits and marks, so that the texts a
// match draws in them can be read in its pictures: in the fixture's team shades, or all in `palette`
// (RGB triples) when it is given, for a fixture whose palette groups have no room for more colours.
void use_legible_team_fonts(MatchDataFixture& fixture, std::span<const std::uint8_t> palette = {});
// Writes readable fonts (as above, all in the RGB triples of `palette`) under the twenty palette font
// names of the match HUD, so that the announcements drawn in them can be read.
void use_legible_palette_fonts(MatchDataFixture& fixture, std::span<const std::uint8_t> palette);

class GameFolder {
 public:
  // Makes a fresh folder under the system's temporary folder.
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // The folder's absolute path.
  [[nodiscard]] const std::string& root() const noexcept { return root_; }
  // The absolute path of `relative` ("/" separated) inside the folder.
  [[nodiscard]] std::string path(std::string_view relative) const;

  // Writes a file (replacing an existing one), creating the folders on the way.
  GameFolder& add_file(std::string_view relative, std::span<const std::uint8_t> bytes);
  GameFolder& add_file(std::string_view relative, std::string_view text);
  // Creates a folder and the folders on the way.
  GameFolder& add_folder(std::string_view relative);
  // Creates a symbolic link at `relative` whose target is the absolute `target`.
  GameFolder& add_link(std::string_view relative, std::string_view target);
  // Sets the last-write time of an entry (a link itself, not its target).
  GameFolder& set_modified(std::string_view relative, std::int64_t seconds, std::uint32_t nanoseconds = 0);
  // Sets the last-access time only.
  GameFolder& set_accessed(std::string_view relative, std::int64_t seconds, std::uint32_t nanoseconds = 0);
  // Appends bytes to an existing file, keeping its inode.
  GameFolder& append(std::string_view relative, std::string_view text);
  // Cuts an existing file to `length` bytes, keeping its inode.
  GameFolder& truncate(std::string_view relative, std::uint64_t length);
  // Removes a file, link or folder (with its contents).
  GameFolder& remove(std::string_view relative);
  // Renames within the folder, replacing a file at `to`.
  GameFolder& rename(std::string_view from, std::string_view to);
  // Writes the files of the match data at their fixture paths (the executable only when it has bytes).
  GameFolder& add_match_data(const MatchDataFixture& data);
  // Writes the three files a game folder must hold, the fixture's sprite archive and landscape as
  // "Data/Gfx/Gfx.dir" and "Data/land.dat" and the playable weapon scheme as "Weapons/Tumbets.wep", so
  // that the desktop opens the folder.
  GameFolder& add_required_files();

 private:
  std::string root_;
};

// Whether a symbolic link made by `GameFolder::add_link` on this system is followed to its target
// (wine makes one that is not); found once, with a link of a fresh folder.
[[nodiscard]] bool symbolic_links_followed();

}  // namespace zk::testkit
