// Game-data path rules and the excerpts of error messages on arbitrary bytes: an accepted path keeps
// its length, normalises to itself and gives its own key; excerpts stay within 160 characters and
// are prefixes of their input.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/bytes.h"
#include "zk/base/debug_text.h"

namespace {

// Counts decoding steps rather than bytes, so "caf\xC3\xA9" is five bytes but four characters. The
// loop ends only because `next_utf8` moves `pos` forward.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) (void)zk::base::next_utf8(text, pos);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = zk::assets::normalize_asset_path(text);
  if (result) {
    // Equal length and no backslash together mean that separators are swapped one for one and
    // nothing is collapsed or trimmed: an accepted "Data\Gfx\Gfx.dir" stays 16 bytes long.
    require(result->normalised.size() == text.size());
    require(result->normalised.find('\\') == std::string::npos);
    require(result->key == zk::assets::asset_key_lower_case(result->normalised));
    const auto again = zk::assets::normalize_asset_path(result->normalised);
    // Compares the whole result, so the second pass must be accepted and change nothing.
    require(again.has_value() && *again == *result);
  } else {
    require(result.error().cause == zk::assets::AssetError::Cause::InvalidPath);
    require(text.starts_with(result.error().path));
    (void)result.error().message();
    (void)result.error().debug_string();
  }
  const std::string excerpt = zk::assets::asset_path_excerpt(text);
  require(text.starts_with(excerpt));
  require(char_count(excerpt) <= zk::assets::kMaxExcerptChars);
  // Only the length is checked here; unlike the other excerpts, this one is not required to be a
  // prefix of the input.
  const std::string lossy = zk::assets::lossy_path_excerpt(text);
  require(char_count(lossy) <= zk::assets::kMaxExcerptChars);
  // The limit runs from 0 to 6 with the input's length: 16 bytes give 2, and 14 give 0, where the
  // cut must be empty.
  const std::string cut = zk::assets::truncate_to_chars(text, size % 7);
  require(text.starts_with(cut) && char_count(cut) <= size % 7);
  (void)zk::assets::asset_key_lower_case(text);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // Mixes both separators, non-ASCII letters, device names with superscript digits, a control
  // character, a drive prefix, and empty and dot components.
  for (const std::string_view path :
       {"Data\\Gfx\\Gfx.dir", "Data/LEVEL/GULF/LEVEL.DIR", "caf\xC3\xA9/na\xC3\xAFve", "COM\xC2\xB9",
        "LPT\xC2\xB3.x", "a/.../b", "Con .log", "a/\xC2\x85", "C:/x", "\xCE\xA3\xCE\xA3", "a//b", "./a"}) {
    zk::base::ByteWriter writer;
    writer.text(path);
    seeds.push_back(std::move(writer).take());
  }
  return seeds;
}
