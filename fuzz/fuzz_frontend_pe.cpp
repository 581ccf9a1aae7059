// Front-end executables on arbitrary bytes: the image, the checked walk of every type the front
// end lists, every direct lookup and the checks behind them either refuse with a sentence or give
// views that lie inside the input.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/editor_icons/editor_icons.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/envelopes.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/testkit/frontend_writer.h"

namespace {

namespace fm = zk::frontend_menu;
using zk::base::Bytes;

// True means a refusal, and a refusal must bring a message. Callers test this before they
// dereference the result, so the rule about messages is checked on the way.
template <class T>
bool refused(const std::expected<T, zk::base::TextError>& result) {
  if (result) return false;
  require(!result.error().message().empty());
  return true;
}

// Three outcomes are allowed: a refusal, a lookup that found nothing, and a payload. Just the last
// has bytes to hold against the input.
void check_payload(const std::expected<std::optional<Bytes>, zk::base::TextError>& found, Bytes input) {
  if (refused(found) || !found->has_value()) return;
  require(inside(**found, input));
}

void check_image(const zk::formats::FrontendImage& image, Bytes input) {
  require(inside(image.resources, input) && !image.resources.empty());
  const auto words = zk::formats::frontend_unit_buffer_words(image);
  if (!refused(words) && words->has_value()) require((*words)->size() == 8 && inside(**words, input));

  // These are Windows' standard resource type numbers: bitmap, icon, dialog, string block, icon
  // group and cursor. A type that is refused does not stop the others from being tried.
  for (const std::uint16_t type : std::array<std::uint16_t, 6>{2, 3, 5, 6, 14, 1}) {
    const auto listed = fm::list_frontend_resources(image, fm::ResourceKey::id(type));
    if (refused(listed)) continue;
    std::uint64_t total = 0;
    for (const fm::ListedResource& r : *listed) {
      // Listed payloads are held to the resource bytes, a tighter bound than the whole input that
      // the direct lookups below are checked against.
      require(inside(r.payload, image.resources));
      total += r.payload.size();
    }
    // Several directory leaves can name the same bytes, so the size of the file does not bound
    // this total; the walk has to keep a limit of its own.
    require(total <= fm::kMaxWalkPayloadBytes);
    const auto languages = fm::frontend_languages(*listed);
    require(std::ranges::is_sorted(languages));
  }
  for (const char* name : {"DAT", "WAVE", "NAMES"}) {
    const auto listed = fm::list_frontend_resources(image, fm::ResourceKey::name(name));
    if (!refused(listed))
      for (const fm::ListedResource& r : *listed) require(inside(r.payload, image.resources));
  }
  for (const auto list : {std::span<const std::uint16_t>(fm::kMainDialogList),
                          std::span<const std::uint16_t>(fm::kSecondDialogList),
                          std::span<const std::uint16_t>(fm::kThirdDialogList)}) {
    const auto dialogs = fm::lookup_frontend_dialogs(image, list);
    if (refused(dialogs)) continue;
    // A dialog that is not found still takes up a place as an empty value, so the count matches
    // the list even when nothing is there.
    require(dialogs->size() == list.size());
    for (const auto& payload : *dialogs)
      if (payload) require(inside(*payload, input));
  }
  // Language 2057 is British English. The compact seed stores dialog 149 in that language and in
  // 1033, so the lookup has two to choose between.
  check_payload(fm::find_frontend_dialog(image, 149, 2057), input);
  for (const std::uint16_t number : std::array<std::uint16_t, 7>{231, 238, 239, 244, 249, 290, 1}) {
    const auto bitmap = fm::find_menu_bitmap(image, number);
    check_payload(bitmap, input);
    // A refusal or an absent bitmap passes the payload check, so both are filtered out again
    // before the dereference. The profile checks below may accept or refuse any bitmap; their
    // results are dropped because they just have to return.
    if (!bitmap || !bitmap->has_value()) continue;
    (void)fm::check_indexed_dib_profile(number, 4, 2, **bitmap);
    (void)fm::check_statistics_background(**bitmap);
    (void)fm::check_mission_failure_background(**bitmap);
  }
  for (const bool exact : {true, false})
    check_payload(fm::find_resource_path(image, 5, 102, exact, 2057), input);
  const auto dat = fm::find_named_type_resource(image, fm::kDatTypeName, 133);
  check_payload(dat, input);
  const auto wave = fm::find_named_type_resource(image, fm::kWaveTypeName, 322);
  check_payload(wave, input);
  if (wave && wave->has_value()) (void)fm::check_wave_envelope(**wave);
  const auto names = fm::find_named_type_resource(image, fm::kNamesTypeName, 224);
  check_payload(names, input);
  if (names && names->has_value()) {
    const auto parsed = fm::parse_random_names(**names);
    // A found resource may still hold a malformed list, so a refusal is fine here; names that are
    // accepted have 1 to 16 bytes.
    if (!refused(parsed))
      for (const std::string& n : *parsed) require(!n.empty() && n.size() <= 16);
  }

  std::vector<std::uint8_t> section;
  const auto icons = zk::editor_icons::import_editor_icons(image, section);
  if (refused(icons)) return;
  // A successful import leaves either nothing or one complete section of the fixed size, never a
  // part of one.
  require(section.empty() || section.size() == zk::editor_icons::kEditorIconSectionBytes);
  if (section.empty()) return;
  std::size_t position = 0;
  // Reads the imported section back. The position starts at 0 and must end at the section's size,
  // so the reader takes in exactly the bytes that the import produced.
  const auto read = zk::editor_icons::read_editor_icon_group(section, position);
  require(read && read->has_value() && position == section.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, size);
  const auto image = zk::formats::open_frontend_image(input);
  if (refused(image)) return 0;
  check_image(*image, input);
  // The same bytes read as an editor icon section.
  std::size_t position = 0;
  const auto section = zk::editor_icons::read_editor_icon_group(input, position);
  if (section && section->has_value()) require(position == zk::editor_icons::kEditorIconSectionBytes);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  // The default language is the one the dialog lookups ask for; a leaf names another to give them
  // a choice.
  const auto leaf = [](std::vector<std::uint8_t> payload, std::uint32_t language = 2057) {
    return ResourceLeafSpec{language, std::move(payload), 0};
  };
  // A compact executable with one resource of each kind the front end reads.
  FrontendExeSpec small;
  const IconFaceSpec mono = sample_icon_face(16, 16, 1);
  const IconFaceSpec colour = sample_icon_face(16, 16, 4);
  const IconFaceSpec wide = sample_icon_face(32, 16, 4);
  // The second argument is the id under which the type 3 resources below store that face, so the
  // two must change together. Face 2 is shared by groups 143 and 147.
  const std::array<IconGroupEntrySpec, 2> pair = {icon_group_entry(mono, 1), icon_group_entry(colour, 2)};
  const std::array<IconGroupEntrySpec, 1> one = {icon_group_entry(wide, 3)};
  const std::array<IconGroupEntrySpec, 1> last = {icon_group_entry(colour, 2)};
  const std::vector<std::string> names = {"Boggy", "Nobby"};
  small.resources.types = {
      {utf16("NAMES"), {{std::uint32_t{224}, {leaf(write_random_names(names))}}}},
      {utf16("WAVE"), {{std::uint32_t{322}, {leaf(write_frontend_sample(8))}}}},
      {std::uint32_t{2},
       {{std::uint32_t{244}, {leaf(write_setup_team_strip())}},
        {std::uint32_t{1}, {leaf(write_indexed_menu_bitmap(4, -2))}}}},
      {std::uint32_t{3},
       {{std::uint32_t{1}, {leaf(write_icon_face(mono))}},
        {std::uint32_t{2}, {leaf(write_icon_face(colour))}},
        {std::uint32_t{3}, {leaf(write_icon_face(wide))}}}},
      {std::uint32_t{5},
       {{std::uint32_t{149}, {leaf({1, 2, 3, 4}), leaf({5, 6}, 1033)}}, {std::uint32_t{102}, {leaf({7})}}}},
      {std::uint32_t{6}, {{std::uint32_t{1}, {leaf(write_numbered_string_block(1, "s"))}}}},
      {std::uint32_t{14},
       {{std::uint32_t{143}, {leaf(write_icon_group(pair))}},
        {std::uint32_t{145}, {leaf(write_icon_group(one))}},
        {std::uint32_t{147}, {leaf(write_icon_group(last))}}}},
  };
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(write_frontend_exe(small).file.bytes);
  FrontendExeSpec tiny;
  tiny.resources.types = {{std::uint32_t{5}, {{std::uint32_t{102}, {leaf({1, 2})}}}}};
  // Adds a data section of 128 bytes, which the compact executable does not ask for.
  tiny.extra_sections.push_back({".data", 0x118400, std::vector<std::uint8_t>(0x80, 'u'), {}, {}});
  seeds.push_back(write_frontend_exe(tiny).file.bytes);
  // The front seed is the compact executable, so it has to be pushed first. Cutting it in half
  // leaves its start intact while the file ends too early.
  auto cut = seeds.front();
  cut.resize(cut.size() / 2);
  seeds.push_back(cut);
  return seeds;
}
