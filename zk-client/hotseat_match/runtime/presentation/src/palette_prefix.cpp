// The palette prefix's fixed tables and its walk through the game data.
#include "zk/presentation/palette_prefix.h"

#include <fmt/format.h>

#include <string>

#include "zk/base/try.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/lnd.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/spr.h"
#include "zk/formats/theme_sprite.h"
#include "zk/resources/match_sprites.h"

namespace zk::presentation {

namespace {

// Shared by the image, scene sprite and water sprite paths, so that a full group reads the same in
// all three. The callers add the file name where they want one.
constexpr std::string_view kGroupExhausted = "The original scene palette group is exhausted.";

// The first colours to enter group 1 come from these files, in this order, and each file is
// required. Reordering the list changes the order in which the registry meets the colours.
constexpr std::array<std::string_view, 27> kPaletteFonts = {
    "data\\fnt\\smlred1.fnt",  "data\\fnt\\smlblu1.fnt",  "data\\fnt\\smlgrn1.fnt", "data\\fnt\\smlyel1.fnt",
    "data\\fnt\\smlppl1.fnt",  "data\\fnt\\smlcyn1.fnt",  "data\\fnt\\smlwht1.fnt", "data\\fnt\\stdred1.fnt",
    "data\\fnt\\stdblu1.fnt",  "data\\fnt\\stdgrn1.fnt",  "data\\fnt\\stdyel1.fnt", "data\\fnt\\stdppl1.fnt",
    "data\\fnt\\stdcyn1.fnt",  "data\\fnt\\stdwht1.fnt",  "data\\fnt\\smlwht2.fnt", "data\\fnt\\stdwht2.fnt",
    "data\\fnt\\medred1.fnt",  "data\\fnt\\medblu1.fnt",  "data\\fnt\\medgrn1.fnt", "data\\fnt\\medyel1.fnt",
    "data\\fnt\\medppl1.fnt",  "data\\fnt\\medcyn1.fnt",  "data\\fnt\\medwht1.fnt", "data\\fnt\\lnumred1.fnt",
    "data\\fnt\\lnumwht1.fnt", "data\\fnt\\lnumred2.fnt", "data\\fnt\\lnumwht2.fnt"};

// The interface colours every match needs, in registration order.
constexpr std::array<std::array<std::uint8_t, 3>, 9> kInterfaceColours = {{{255, 128, 128},
                                                                           {128, 128, 255},
                                                                           {128, 255, 128},
                                                                           {255, 255, 128},
                                                                           {255, 128, 255},
                                                                           {128, 255, 255},
                                                                           {0, 0, 0},
                                                                           {157, 157, 157},
                                                                           {255, 255, 255}}};

// Walked from top to bottom, so the rows stand in registration order and not in order of sprite
// id: 666 comes before 468. A file that the water archive lacks is skipped.
constexpr std::array<PaletteSpriteRow, 73> kWaterSprites = {{
    {"bubble1.spr", 666},  {"bubble2.spr", 667},  {"bubble3.spr", 668},  {"bubble4.spr", 669},
    {"fish.spr", 468},     {"crossr1.spr", 514},  {"crossb1.spr", 515},  {"crossg1.spr", 516},
    {"crossy1.spr", 517},  {"crossp1.spr", 518},  {"crossc1.spr", 519},  {"crossr2.spr", 520},
    {"crossb2.spr", 521},  {"crossg2.spr", 522},  {"crossy2.spr", 523},  {"crossp2.spr", 524},
    {"crossc2.spr", 525},  {"crossr3.spr", 526},  {"crossb3.spr", 527},  {"crossg3.spr", 528},
    {"crossy3.spr", 529},  {"crossp3.spr", 530},  {"crossc3.spr", 531},  {"carpet1.spr", 572},
    {"carpet2.spr", 573},  {"sheep.spr", 537},    {"clone.spr", 538},    {"cowwalk.spr", 534},
    {"woman.spr", 536},    {"sally.spr", 535},    {"pigeonr0.spr", 539}, {"pigeonr1.spr", 540},
    {"pigeonr2.spr", 541}, {"pigeonr3.spr", 542}, {"mineon.spr", 543},   {"mineoff.spr", 544},
    {"missile.spr", 545},  {"bullet.spr", 546},   {"donkey.spr", 547},   {"airmisl.spr", 550},
    {"hairmsl.spr", 551},  {"letter1.spr", 552},  {"letter2.spr", 553},  {"hmissil1.spr", 548},
    {"hmissil2.spr", 549}, {"mortar.spr", 558},   {"grenade.spr", 554},  {"hgrenade.spr", 555},
    {"bible.spr", 556},    {"tamborin.spr", 557}, {"cluster.spr", 559},  {"clustlet.spr", 560},
    {"hcluster.spr", 561}, {"hclustlt.spr", 562}, {"banana.spr", 563},   {"sbanana.spr", 564},
    {"petrolbm.spr", 565}, {"dynamite.spr", 566}, {"vase.spr", 567},     {"vasebit1.spr", 568},
    {"vasebit2.spr", 569}, {"vasebit3.spr", 570}, {"mbbomb.spr", 571},   {"wdrown.spr", 17},
    {"wswim.spr", 441},    {"wfloat.spr", 442},   {"wstd2flt.spr", 443}, {"wflt2std.spr", 444},
    {"wflt2drn.spr", 445}, {"wcrate1.spr", 532},  {"mcrate1.spr", 533},  {"sheepfal.spr", 574},
    {"oildrum.spr", 513},
}};

// The groups by number, for readability at the call sites.
constexpr std::size_t kGroup1 = 0;
// Filled from the water archive only. The registrations list counts groups from 1, so this index 1
// is written there as 2.
constexpr std::size_t kGroup2 = 1;
// Takes the caller's palettes and the images and backdrop sprite of the theme archive.
constexpr std::size_t kGroup3 = 2;

[[nodiscard]] base::TextError text(std::string message) {
  return base::TextError(std::move(message));
}

// Registers every complete triple; false when the group has no free slot for a new colour.
[[nodiscard]] bool register_triples(formats::PaletteRegistry& group, base::Bytes palette) {
  // A tail of one or two bytes is ignored, so 8 bytes register two colours. When the group runs
  // full, the colours registered before that point stay in it.
  for (std::size_t i = 0; i + 3 <= palette.size(); i += 3) {
    if (!formats::palette_index_for(group, formats::colour_key(palette[i], palette[i + 1], palette[i + 2]))) {
      return false;
    }
  }
  return true;
}

// Reports absence as an empty optional and not as an error, because the callers differ: fonts and
// scene files are required, while water and graphics sprites may be missing.
[[nodiscard]] std::optional<base::Bytes> find_file(const formats::DirArchive& archive,
                                                   std::string_view name) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, name);
  if (entry == nullptr) return std::nullopt;
  return entry->payload;
}

// The palette of the first profile whose whole-file envelope reads.
[[nodiscard]] std::optional<base::Bytes> first_envelope_palette(
    base::Bytes bytes, std::span<const formats::SprProfile> profiles) {
  // A file over the size bound gives the same empty result as one that no profile reads, so the
  // caller's message about a missing envelope covers both cases.
  if (bytes.size() > kMaxPrefixFileBytes) return std::nullopt;
  // The order of the profiles is part of the result: the first one that reads the file wins, even
  // if a later one would read it too.
  for (formats::SprProfile profile : profiles) {
    if (auto envelope = formats::read_spr_envelope_for_profile(bytes, profile)) return envelope->palette;
  }
  return std::nullopt;
}

[[nodiscard]] std::expected<base::Bytes, base::TextError> scene_file(const formats::DirArchive& archive,
                                                                     std::string_view name) {
  auto bytes = find_file(archive, name);
  if (!bytes) return std::unexpected(text(fmt::format("Scene palette requires {}.", name)));
  return *bytes;
}

// An IMG of the theme or water archive: its palette, when it has one, goes into the group.
[[nodiscard]] std::expected<void, base::TextError> register_scene_image(const formats::DirArchive& archive,
                                                                        std::string_view name,
                                                                        formats::PaletteRegistry& group,
                                                                        bool name_the_error) {
  const base::Bytes bytes = ZK_TRY(scene_file(archive, name));
  auto image = formats::read_img_exact(bytes);
  if (!image) {
    // The flag affects only errors of the image reader. A missing file is named by scene_file in
    // any case, and the message for a full group does not name the file.
    if (name_the_error) return std::unexpected(text(fmt::format("{}: {}", name, image.error().message())));
    return std::unexpected(text(image.error().message()));
  }
  // An image without a palette counts as success and adds nothing to the group.
  if (image->palette) return register_img_palette(group, *image->palette);
  return {};
}

// Finds the file, leaves the reading to register_scene_sprite_palette and puts the file name in
// front of its error. The flag word decides there between the plain reader and the profile list.
[[nodiscard]] std::expected<void, base::TextError> register_scene_sprite(const formats::DirArchive& archive,
                                                                         std::string_view name,
                                                                         formats::PaletteRegistry& group,
                                                                         std::uint32_t flag_word) {
  const base::Bytes bytes = ZK_TRY(scene_file(archive, name));
  if (auto registered = register_scene_sprite_palette(group, bytes, flag_word); !registered) {
    return std::unexpected(text(fmt::format("Scene palette {}: {}", name, registered.error().message())));
  }
  return {};
}

// Tries Theme32 before the general sprite path, which does not include that profile. Plain
// sprites, and files whose Theme32 envelope does not read, go to register_scene_sprite_palette.
[[nodiscard]] std::expected<void, base::TextError> register_water_sprite(formats::PaletteRegistry& group,
                                                                         base::Bytes bytes,
                                                                         std::uint32_t flag_word) {
  const bool plain = (flag_word & kPlainThemeSpriteFlag) != 0;
  // The plain flag is tested first, so that a sprite marked plain is never probed as Theme32, even
  // if its bytes would happen to read that way.
  if (plain || !formats::read_spr_envelope_for_profile(bytes, formats::SprProfile::Theme32)) {
    return register_scene_sprite_palette(group, bytes, flag_word);
  }
  auto sprite = formats::parse_theme_spr(bytes, formats::SprProfile::Theme32);
  // Once the Theme32 envelope reads, the choice is final: a failure of the full parse is returned
  // as an error, and the other profiles are not tried.
  if (!sprite) return std::unexpected(text(sprite.error().message()));
  if (!register_triples(group, sprite->envelope.palette))
    return std::unexpected(text(std::string(kGroupExhausted)));
  return {};
}

[[nodiscard]] std::expected<void, base::TextError> register_fonts(const formats::DirArchive& graphics,
                                                                  formats::PaletteRegistry& group) {
  for (std::string_view name : kPaletteFonts) {
    const auto bytes = find_file(graphics, name);
    if (!bytes) return std::unexpected(text(fmt::format("Palette prefix requires {}.", name)));
    // The size is checked before the font reader sees the bytes.
    if (bytes->size() > kMaxPrefixFileBytes) {
      return std::unexpected(text(fmt::format("Palette prefix font {} exceeds its bounded reader.", name)));
    }
    // The call is made for its effect on the group. The style it returns is not used here; only
    // its failure matters.
    if (auto loaded = formats::team_font_style(*bytes, group); !loaded) {
      return std::unexpected(text(fmt::format("Palette prefix {}: {}", name, loaded.error().message())));
    }
  }
  return {};
}

[[nodiscard]] std::expected<void, base::TextError> register_interface_sprites(
    const formats::DirArchive& graphics, formats::PaletteRegistry& group) {
  // This list has no Packed16, unlike the one in register_scene_sprite_palette, so the two must
  // not be merged without changing which files are accepted.
  constexpr std::array<formats::SprProfile, 3> kProfiles = {
      formats::SprProfile::Packed80, formats::SprProfile::Theme80, formats::SprProfile::Packed32};
  for (std::string_view name :
       {std::string_view("data\\spr\\cdrom.spr"), std::string_view("data\\spr\\phone.spr")}) {
    const auto bytes = find_file(graphics, name);
    if (!bytes) return std::unexpected(text(fmt::format("Palette prefix requires {}.", name)));
    const auto palette = first_envelope_palette(*bytes, kProfiles);
    if (!palette)
      return std::unexpected(text(fmt::format("Palette prefix {} has no checked ordinary envelope.", name)));
    if (!register_triples(group, *palette)) {
      return std::unexpected(text("The checked group1 palette prefix is exhausted."));
    }
  }
  // The fixed colours follow the two sprites. Since they enter group 1 before the graphics
  // sprites, a group that fills up later already holds them.
  for (const auto& colour : kInterfaceColours) {
    if (!formats::palette_index_for(group, formats::colour_key(colour[0], colour[1], colour[2]))) {
      return std::unexpected(text("The checked UI palette prefix is exhausted."));
    }
  }
  return {};
}

// The graphics sprites in the order of the match sprite file table.
[[nodiscard]] std::expected<void, base::TextError> register_graphics_sprites(
    const formats::DirArchive& graphics, formats::PaletteRegistry& group,
    std::vector<PaletteRegistration>& registrations) {
  const std::size_t rows = resources::sprite_file_table_size();
  std::size_t seen = 0;
  // Ids may have gaps, so the loop counts the ids that have a path and stops when it has met as
  // many as the table has rows. With ids 1, 5 and 9 it ends after 9; the limit of 0xFFFF ends it
  // if the count is never reached.
  for (std::uint32_t id = 0; seen < rows && id <= 0xFFFF; ++id) {
    const auto path = resources::sprite_file_path(id);
    if (!path) continue;
    // Counted before the archive is searched, because a row whose file is missing is still a row.
    // Counting only the files found would send the loop on to the limit.
    ++seen;
    const auto bytes = find_file(graphics, *path);
    if (!bytes) continue;
    // The 1 is the group number and has to agree with the registry passed in as `group`; nothing
    // here checks that the two match.
    registrations.push_back({id, 1});
    if (auto registered = register_scene_sprite_palette(group, *bytes, 0); !registered) {
      return std::unexpected(text(fmt::format("Gfx palette {}: {}", *path, registered.error().message())));
    }
  }
  return {};
}

}  // namespace

// The span refers to a constant table, so it stays valid for the whole run of the program.
std::span<const std::string_view> palette_prefix_fonts() noexcept {
  return kPaletteFonts;
}
std::span<const PaletteSpriteRow> water_palette_sprites() noexcept {
  return kWaterSprites;
}

// Adds the palette of an image to a group. An error means that the group ran full part of the way
// through, and the colours added by then are not taken back.
std::expected<void, base::TextError> register_img_palette(formats::PaletteRegistry& group,
                                                          base::Bytes palette) {
  if (!register_triples(group, palette)) return std::unexpected(text(std::string(kGroupExhausted)));
  return {};
}

// Reads only as much of the sprite as is needed to get its palette, then registers the colours.
// With the plain flag set there is a single reader and its own error is returned; otherwise four
// profiles are tried and one general message covers their failure.
std::expected<void, base::TextError> register_scene_sprite_palette(formats::PaletteRegistry& group,
                                                                   base::Bytes bytes,
                                                                   std::uint32_t flag_word) {
  base::Bytes palette;
  if ((flag_word & kPlainThemeSpriteFlag) != 0) {
    auto sprite = formats::read_plain_theme_spr(bytes);
    if (!sprite) return std::unexpected(text(sprite.error().message()));
    palette = sprite->palette;
  } else {
    // The order counts, as the first envelope that reads supplies the palette. Theme32 is left
    // out, which is why register_water_sprite handles it before coming here.
    constexpr std::array<formats::SprProfile, 4> kProfiles = {
        formats::SprProfile::Packed80, formats::SprProfile::Packed16, formats::SprProfile::Theme80,
        formats::SprProfile::Packed32};
    const auto found = first_envelope_palette(bytes, kProfiles);
    if (!found) return std::unexpected(text("The registered ordinary scene sprite has no checked envelope."));
    palette = *found;
  }
  if (!register_triples(group, palette)) return std::unexpected(text(std::string(kGroupExhausted)));
  return {};
}

// Fills the three groups in a fixed order and then derives the colour table. The order of the
// steps is the order in which each registry meets its colours, so moving a step can change the
// result even when the same files are read. The groups are local, so an error at any step returns
// no partly filled palette.
std::expected<PresentationPalette, base::TextError> build_palette_prefix(
    const formats::DirArchive& graphics, const formats::DirArchive& theme, const formats::DirArchive& water,
    const CallerPalettes& caller_palettes) {
  PaletteGroups groups = new_palette_groups();
  std::vector<PaletteRegistration> registrations;
  // These references point into `groups` and must not be used once it is moved into
  // build_presentation_colour_table.
  formats::PaletteRegistry& group1 = groups[kGroup1];
  formats::PaletteRegistry& group2 = groups[kGroup2];
  formats::PaletteRegistry& group3 = groups[kGroup3];

  ZK_TRY(register_fonts(graphics, group1));
  ZK_TRY(register_interface_sprites(graphics, group1));
  // The caller's palettes come first in group 3, ahead of the soil and grass colours. An empty
  // entry is skipped without an error.
  for (const auto& palette : caller_palettes) {
    if (palette) ZK_TRY(register_img_palette(group3, *palette));
  }
  ZK_TRY(register_scene_image(theme, "soil.img", group3, true));
  ZK_TRY(register_scene_image(theme, "grass.img", group3, true));
  for (const PaletteSpriteRow& row : kWaterSprites) {
    const auto bytes = find_file(water, row.file);
    // A missing file is neither registered nor recorded, so the registrations name only sprites
    // that were found.
    if (!bytes) continue;
    registrations.push_back({row.sprite_id, 2});
    if (auto registered = register_water_sprite(group2, *bytes, row.flag_word); !registered) {
      return std::unexpected(
          text(fmt::format("Water palette {}: {}", row.file, registered.error().message())));
    }
  }
  // Runs after the water sprites, so in the registrations the graphics sprites follow the water
  // rows.
  ZK_TRY(register_graphics_sprites(graphics, group1, registrations));
  ZK_TRY(register_scene_image(theme, "gradient.img", group3, false));
  ZK_TRY(register_scene_sprite(theme, "back.spr", group3, kPlainThemeSpriteFlag));
  // A record is the sprite id followed by the group number counted from 1, so this is sprite 2 in
  // group 3. Images such as gradient.img get no record.
  registrations.push_back({2, 3});
  // Debris comes from the theme archive but goes into group 1, unlike the other theme files. The 0
  // selects the profile list instead of the plain reader.
  ZK_TRY(register_scene_sprite(theme, "debris.spr", group1, 0));
  registrations.push_back({6, 1});
  ZK_TRY(register_scene_sprite(water, "layer\\layer.spr", group2, kPlainThemeSpriteFlag));
  registrations.push_back({1, 2});
  ZK_TRY(register_scene_image(water, "fill.img", group2, false));

  // Must follow the last registration, because the table is filled once from the registries as
  // they stand.
  PresentationPalette palette = build_presentation_colour_table(std::move(groups));
  palette.registrations = std::move(registrations);
  return palette;
}

// Pairs palettes and images by position. Images beyond the size of the result are ignored, and
// with fewer images the remaining entries keep their initial state, which build_palette_prefix
// tests before use.
CallerPalettes landscape_caller_palettes(const formats::LndLandscape& landscape) {
  CallerPalettes palettes;
  for (std::size_t k = 0; k < palettes.size() && k < landscape.images.size(); ++k) {
    palettes[k] = landscape.images[k].palette;
  }
  return palettes;
}

// Wraps build_palette_prefix for owned archives: it passes a view of each one, hands on an error
// unchanged, and otherwise moves the palette into a shared constant object that its holders can
// read but not alter.
resources::ResourcePartOutcome scene_palette_part(const formats::OwnedDirArchive& graphics,
                                                  const formats::OwnedDirArchive& theme,
                                                  const formats::OwnedDirArchive& water,
                                                  const CallerPalettes& caller_palettes) {
  auto palette =
      build_palette_prefix(formats::view_owned_dir_archive(graphics), formats::view_owned_dir_archive(theme),
                           formats::view_owned_dir_archive(water), caller_palettes);
  if (!palette) return std::unexpected(palette.error());
  return std::make_shared<const PresentationPalette>(*std::move(palette));
}

}  // namespace zk::presentation
