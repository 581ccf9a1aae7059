// Writers of the full front-end fixture and of hand-made menu artwork bundles.
#include "zk/testkit/menu_bundle_writer.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/testkit/dialog_template_writer.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::testkit {

namespace {

// Builds a front-end executable with a fuller set of resources, and menu bundles made record by
// record. full_frontend_resources starts from the sample tree and adds or replaces bitmaps,
// dialogs, strings and DAT entries; write_full_frontend_exe joins a tree with a data section
// holding CD titles and units. The bundle functions instead append tagged records to a short
// header. Both sides draw on this table of id, width and height, and its order decides which
// bitmaps a bundle of a given count holds.
constexpr std::array<BundleBitmapSize, 22> kMenuBitmaps = {{
    {227, 638, 454}, {333, 630, 360}, {211, 124, 88}, {218, 124, 88}, {217, 100, 114}, {216, 100, 114},
    {212, 80, 132},  {219, 80, 132},  {270, 121, 57}, {271, 121, 57}, {272, 121, 62},  {273, 121, 62},
    {334, 100, 120}, {335, 100, 120}, {323, 24, 24},  {324, 24, 24},  {248, 630, 360}, {235, 70, 88},
    {236, 70, 88},   {237, 70, 88},   {451, 80, 25},  {452, 80, 25},
}};

// These addresses are relative to the image base, and the section's start is subtracted to get an
// offset into its data, so the other three must not lie below it.
constexpr std::uint32_t kDataSectionRva = 0x116000;
// The table has 0x180 bytes before the text begins, room for 96 four-byte pointers.
constexpr std::uint32_t kCdTableRva = 0x116280;
// The titles with their end bytes must fit in the 0x2040 bytes before the units, which are copied
// in afterwards.
constexpr std::uint32_t kCdTextRva = 0x116400;
constexpr std::uint32_t kUnitsRva = 0x118440;

// Both put functions overwrite bytes that already exist, low byte first; the caller must have
// sized the vector.
void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

ResourceSpec uk(std::uint32_t number, std::vector<std::uint8_t> payload) {
  return ResourceSpec{number, {ResourceLeafSpec{2057, std::move(payload), 0}}};
}

// Replaces the whole resource, with its leaves in every language, so a number stays unique within
// the type. A new number goes to the end, so the list may need sorting afterwards.
void set_resource(ResourceTypeSpec& type, std::uint32_t number, std::vector<std::uint8_t> payload,
                  std::uint32_t language = 2057) {
  ResourceSpec spec{number, {ResourceLeafSpec{language, std::move(payload), 0}}};
  const auto same = [&](const ResourceSpec& r) { return r.name == ResourceName{number}; };
  if (const auto it = std::ranges::find_if(type.resources, same); it != type.resources.end()) {
    *it = std::move(spec);
  } else {
    type.resources.push_back(std::move(spec));
  }
}

// The reference points into tree.types, and adding a type can move that vector. Finish with one
// type before asking for the next, as full_frontend_resources does.
ResourceTypeSpec& type_named(ResourceTreeSpec& tree, const ResourceName& name) {
  const auto it = std::ranges::find_if(tree.types, [&](const ResourceTypeSpec& t) { return t.name == name; });
  if (it != tree.types.end()) return *it;
  tree.types.push_back(ResourceTypeSpec{name, {}});
  return tree.types.back();
}

// Numbered entries of a directory must ascend for the checked walk.
void sort_numbers(ResourceTypeSpec& type) {
  // Text names go before numbers, as the PE format orders them. Two text names compare as equal,
  // and the stable sort keeps them in the order they had.
  std::ranges::stable_sort(type.resources, [](const ResourceSpec& a, const ResourceSpec& b) {
    const auto* x = std::get_if<std::uint32_t>(&a.name);
    const auto* y = std::get_if<std::uint32_t>(&b.name);
    if (x && y) return *x < *y;
    return !x && y;
  });
}

}  // namespace

std::span<const BundleBitmapSize> bundle_menu_bitmaps() {
  return kMenuBitmaps;
}

std::vector<MultiplayerBitmapSpec> bundle_multiplayer_bitmaps() {
  std::vector<MultiplayerBitmapSpec> rows = {
      {230, 518, 88, 8},  {233, 70, 88, 8},   {234, 70, 88, 8},   {242, 319, 150, 8}, {256, 70, 88, 8},
      {257, 70, 88, 8},   {258, 70, 88, 8},   {260, 629, 358, 8}, {438, 208, 200, 8}, {439, 208, 200, 8},
      {440, 319, 150, 8}, {441, 630, 360, 8}, {442, 319, 150, 8}, {443, 90, 54, 8},   {444, 96, 54, 8},
      {445, 96, 54, 8},   {446, 208, 200, 8}, {447, 90, 54, 8},   {448, 90, 54, 8},   {449, 96, 54, 8},
      {340, 572, 18, 4},  {341, 968, 18, 4}};
  // This adds 52 strips, ids 342 to 393, all of one size.
  for (std::uint16_t id = 342; id <= 393; ++id) rows.push_back({id, 572, 18, 4});
  rows.push_back({394, 1320, 36, 4});
  rows.push_back({395, 970, 36, 4});
  return rows;
}

std::vector<std::uint8_t> write_multiplayer_strip(std::int32_t width, std::int32_t height) {
  DibSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bits = 4;
  // Fifteen colours run from green towards red, and the magenta added after them takes index 15,
  // filling the 16 entries of a four-bit palette.
  for (std::uint8_t i = 0; i < 15; ++i)
    spec.palette.push_back(
        Rgb{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), 40});
  spec.palette.push_back(Rgb{128, 0, 128});
  spec.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    // Each index covers four columns and the pattern repeats every 64, so columns 60 to 63 show
    // the magenta. Rows are all alike.
    for (std::int32_t x = 0; x < width; ++x)
      spec.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint32_t>((x / 4) % 16);
  }
  return write_dib(spec);
}

std::vector<std::uint8_t> write_startup_labels(std::string_view code) {
  // Four zero bytes, then 50 labels of 20 UTF-16 units each: 4 + 50 × 40 = 2004. Label 48, which
  // takes the given code, starts at 1924.
  std::vector<std::uint8_t> bytes(2004, 0);
  for (std::size_t label = 0; label < 50; ++label) {
    const std::string text = label == 48 ? std::string(code) : fmt::format("L{}", label);
    // Longer text is cut at 20 units, and shorter text is ended by the zeros already there.
    for (std::size_t i = 0; i < text.size() && i < 20; ++i)
      put_u16(bytes, 4 + 40 * label + 2 * i, static_cast<std::uint8_t>(text[i]));
  }
  return bytes;
}

ResourceTreeSpec full_frontend_resources() {
  ResourceTreeSpec tree = sample_frontend_resources();
  ResourceTypeSpec& bitmaps = type_named(tree, ResourceName{std::uint32_t{2}});
  for (const BundleBitmapSize& b : kMenuBitmaps)
    set_resource(bitmaps, b.id, write_indexed_menu_bitmap(b.width, b.height));
  for (const MultiplayerBitmapSpec& b : bundle_multiplayer_bitmaps()) {
    // Id 387 is filed under 1033, US English, and has no 2057 leaf, unlike the rest of the list.
    set_resource(bitmaps, b.id,
                 b.bits == 8 ? write_indexed_menu_bitmap(b.width, b.height)
                             : write_multiplayer_strip(b.width, b.height),
                 b.id == 387 ? 1033 : 2057);
  }
  for (const auto& [id, w, h] : {std::array<std::uint16_t, 3>{250, 630, 360},
                                 {262, 72, 91},
                                 {264, 72, 91},
                                 {265, 143, 101},
                                 {266, 143, 101}})
    set_resource(bitmaps, id, write_indexed_menu_bitmap(w, h));
  for (const std::uint16_t id : std::array<std::uint16_t, 6>{275, 278, 281, 282, 283, 284})
    set_resource(bitmaps, id, write_indexed_menu_bitmap(id == 283 ? 321 : 320, 240));
  sort_numbers(bitmaps);

  ResourceTypeSpec& dialogs = type_named(tree, ResourceName{std::uint32_t{5}});
  // The sample's dialogs are dropped and rebuilt from the specs, with a plain one-control dialog
  // for each listed id that has no spec.
  dialogs.resources.clear();
  std::vector<std::pair<std::uint16_t, DialogTemplateSpec>> specs = frontend_dialog_specs();
  const auto has = [&](std::uint16_t id) {
    return std::ranges::any_of(specs, [&](const auto& s) { return s.first == id; });
  };
  std::vector<std::uint16_t> plain = sample_frontend_dialogs();
  for (const std::uint16_t id : std::array<std::uint16_t, 4>{2141, 2142, 2144, 2145}) plain.push_back(id);
  for (const std::uint16_t id : plain) {
    // The test sees the specs added by earlier passes as well, so an id listed twice still gives
    // one dialog.
    if (has(id)) continue;
    DialogTemplateSpec spec;
    spec.caption = utf16(fmt::format("Dialog {}", id));
    spec.controls.push_back(DialogControlSpec{});
    spec.controls.back().id = 1000;
    specs.emplace_back(id, std::move(spec));
  }
  for (const auto& [id, spec] : specs) dialogs.resources.push_back(uk(id, write_dialog_template(spec).bytes));
  sort_numbers(dialogs);

  // The blocks of the strings the front end cannot do without (17, 119, 140, 141, 600, 743, 744,
  // 2028, 2133, 3500 and 3512), beside the sample's.
  ResourceTypeSpec& strings = type_named(tree, ResourceName{std::uint32_t{6}});
  // Windows keeps 16 strings to a block, numbered from 1, so string n is in block n / 16 + 1: 600
  // is in block 38 and 2133 in block 134. The loop appends without looking for an existing block,
  // so list only blocks the sample lacks.
  for (const std::uint16_t block : std::array<std::uint16_t, 7>{8, 9, 38, 47, 127, 134, 219}) {
    strings.resources.push_back(
        ResourceSpec{std::uint32_t{block},
                     {ResourceLeafSpec{2057, write_numbered_string_block(block, "uk"), 0},
                      ResourceLeafSpec{1033, write_numbered_string_block(block, "us"), 0}}});
  }
  sort_numbers(strings);

  ResourceTypeSpec& dat = type_named(tree, ResourceName{utf16("DAT")});
  set_resource(dat, 133, write_playable_weapon_scheme());
  set_resource(dat, 298, write_startup_labels("LND"));
  return tree;
}

// The last title holds the single byte 0xE9, é in Windows-1252, so the titles are not valid UTF-8.
std::vector<std::string> fixture_cd_titles() {
  return {"Opening Theme", "Battle Hymn", "Caf\xe9 Tune"};
}

Pe32SectionSpec write_frontend_data_section(std::span<const std::string> titles,
                                            std::span<const std::uint8_t, 8> units,
                                            std::uint32_t image_base) {
  // The section ends straight after the eight unit bytes, 0x2448 in all. The zero fill also
  // supplies the end byte of each title.
  std::vector<std::uint8_t> data(kUnitsRva + 8 - kDataSectionRva, 0);
  std::uint32_t text = kCdTextRva;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // The table holds absolute addresses, hence the image base, while the copy needs an offset
    // into the section. The first title goes to offset 0x400; its 13 characters and end byte put
    // the second at 0x40E.
    put_u32(data, kCdTableRva - kDataSectionRva + 4 * i, image_base + text);
    std::ranges::copy(titles[i], data.begin() + (text - kDataSectionRva));
    text += static_cast<std::uint32_t>(titles[i].size() + 1);
  }
  std::ranges::copy(units, data.begin() + (kUnitsRva - kDataSectionRva));
  return Pe32SectionSpec{".data", kDataSectionRva, std::move(data), {}, {}};
}

std::vector<std::uint8_t> write_full_frontend_exe(const ResourceTreeSpec& resources,
                                                  std::span<const std::string> cd_titles) {
  FrontendExeSpec spec;
  spec.resources = resources;
  // The data section ends at 0x118448, so the resources placed here don't overlap it.
  spec.resource_rva = 0x200000;
  // Two zero-ended texts, "px" and "%", each in four bytes.
  const std::array<std::uint8_t, 8> units = {'p', 'x', 0, 0, '%', 0, 0, 0};
  spec.extra_sections.push_back(write_frontend_data_section(cd_titles, units));
  return write_frontend_exe(spec).file.bytes;
}

std::vector<std::uint8_t> menu_bundle_header(std::uint8_t version) {
  return {'Z', 'K', 'M', 'E', 'N', 'U', version, 0};
}

// A record is a u16 tag, a u32 payload length and the payload, so 10 bytes of payload add 16. The
// payload must not be a view into the bundle itself, as the resize can move its bytes.
void append_menu_bundle_record(std::vector<std::uint8_t>& bundle, std::uint16_t tag,
                               std::span<const std::uint8_t> payload) {
  const std::size_t at = bundle.size();
  bundle.resize(at + 6);
  put_u16(bundle, at, tag);
  put_u32(bundle, at + 2, static_cast<std::uint32_t>(payload.size()));
  bundle.insert(bundle.end(), payload.begin(), payload.end());
}

std::vector<std::uint8_t> menu_bundle_with_bitmaps(std::size_t count) {
  std::vector<std::uint8_t> bundle = menu_bundle_header();
  // A count above the table's 22 entries gives all of them, and 0 gives the header alone.
  for (std::size_t i = 0; i < count && i < kMenuBitmaps.size(); ++i)
    append_menu_bundle_record(bundle, kMenuBitmaps[i].id,
                              write_indexed_menu_bitmap(kMenuBitmaps[i].width, kMenuBitmaps[i].height));
  return bundle;
}

}  // namespace zk::testkit
