// Terrain codes of every kind, the editor's decimal shape code reader and the drafts-to-request
// routine: any text is refused with a message or read into a code whose canonical form reads back to
// the same seed and roughness.
#include <string_view>

#include "fuzz_seeds.h"
#include "zk/base/crash.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor_jobs/code_entry.h"

using namespace zk::terrain;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto kind = static_cast<TerrainCodeKind>(data[0] % 4);
  // The second byte asks for the code's length and is cut to what is left. With 10 bytes of input,
  // a length of 3 gives a 3-byte code and 5 bytes of decoration; a length of 200 gives 8 and none.
  const std::size_t split = std::min<std::size_t>(data[1], size - 2);
  const std::string_view code(reinterpret_cast<const char*>(data + 2), split);
  const std::string_view decoration(reinterpret_cast<const char*>(data + 2 + split), size - 2 - split);

  // Seeded from the input's length, so the same input always replays the same run.
  FrontendRandom stream{static_cast<std::uint32_t>(size)};
  const auto parsed = parse_terrain_code_of_kind(kind, code, stream);
  const auto value = shape_code_value(code);
  const auto editor_value = zk::terrain_editor_jobs::parse_shape_code_text(code);
  // Both readers must agree on success before the values are compared, which also keeps either
  // result from being read while it holds an error.
  ZK_CHECK(value.has_value() == editor_value.has_value() && (!value || *value == *editor_value),
           "the editor reads decimal codes as the terrain model does");
  // Reached with an error in both results, since the check above has tied them together.
  if (!editor_value) ZK_CHECK(editor_value.error() == message(value.error()), "with the model's sentence");
  (void)terrain_code_hex_value(code);

  TerrainRequest current;
  current.theme = "Data/Level/Forest";
  current.water = "Data/Water/Blue";
  // Points into parsed, which has to outlive the call below. A refused code passes null, and the
  // request routine still runs on the text.
  const TerrainCode* source = parsed ? &*parsed : nullptr;
  const auto request = parse_terrain_code({current, code, kind, decoration, source});
  if (request) {
    ZK_CHECK(validate_terrain_request(*request).has_value(), "a parsed request is valid");
    const auto canonical = terrain_code_hex_value(format_terrain_code(*request));
    // Compares the shape seed and the roughness pair only; the decoration seed is not part of this
    // check.
    ZK_CHECK(canonical && canonical->shape_seed == request->shape_seed &&
                 canonical->roughness == (RoughnessPair{request->roughness_short, request->roughness_long}),
             "the canonical form reads back");
  }
  if (parsed && parsed->roughness) {
    ZK_CHECK(parsed->roughness->short_roughness <= 100 && parsed->roughness->long_roughness <= 100,
             "roughness stays a percentage");
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const auto seed = [](std::uint8_t kind, std::string_view code, std::string_view decoration) {
    // Writes the layout the target reads: kind, code length, code, decoration. The length counts
    // bytes and not characters, so the accented seed below has length 5 for its three letters.
    std::vector<std::uint8_t> out = {kind, static_cast<std::uint8_t>(code.size())};
    out.insert(out.end(), code.begin(), code.end());
    out.insert(out.end(), decoration.begin(), decoration.end());
    return out;
  };
  return {seed(0, " 42 ", "7"), seed(1, "0001E2403207", "0"), seed(2, "abc", "12"),
          seed(3, "\xC3\xA9t\xC3\xA9", "-1"), seed(2, "", "5")};
}
