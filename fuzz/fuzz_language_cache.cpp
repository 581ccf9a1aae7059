// The language cache decoder on arbitrary bytes: a decoded catalogue re-encodes to exactly the same
// bytes; readout units decode or give their sentence. The same bytes go through the saved language
// document's decoder (a decoded document in record form re-encodes to the same bytes) and, as a
// path, through the source-root rule, whose verdict is checked against a plain reading of the rule.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/formats/language_cache.h"
#include "zk/frontend_languages/language_document.h"

namespace {

// An absolute path of 1 to 4,096 bytes without NUL and without "." or ".." components.
bool plain_root_rule(std::string_view root) {
  if (root.empty() || root.size() > 4096 || root.front() != '/' ||
      root.find('\0') != std::string_view::npos) {
    return false;
  }
  std::string_view rest = root.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

void check_document(const std::uint8_t* data, std::size_t size) {
  using namespace zk::frontend_languages;
  const std::string_view root(reinterpret_cast<const char*>(data), size);
  require(check_language_source_root(root).has_value() == plain_root_rule(root));
  auto document = decode_language_document(zk::base::Bytes(data, size));
  if (!document) return;
  require(check_language_source_root(document->source_root).has_value());
  auto encoded = encode_language_document(*document);
  require(encoded.has_value());
  // The single dialog form is read but never written; every other file comes back byte for byte.
  const bool single_form = (data[8] & 2) != 0 && (data[8] & 4) == 0;
  if (!single_form) require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  if (size >= 4) (void)decode_readout_unit(std::span<const std::uint8_t, 4>(data, 4));
  check_document(data, size);
  auto catalog = decode_frontend_language_cache(zk::base::Bytes(data, size));
  if (!catalog) return 0;
  auto encoded = encode_frontend_language_cache(*catalog);
  require(encoded.has_value());
  require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::base::ByteWriter;
  zk::base::ByteWriter small;
  small.text("ZKLANG").u8(1).u8(0).u16_le(2057).u32_le(1).u32_le(1).u16_le(2057).u16_le(7).u32_le(2).text(
      "OK");
  zk::base::ByteWriter two;
  two.text("ZKLANG")
      .u8(1)
      .u8(0)
      .u16_le(9)
      .u32_le(2)
      .u32_le(2)
      .u16_le(9)
      .u16_le(1033)
      .u16_le(1)
      .u32_le(3)
      .text("abc")
      .u16_le(2)
      .u32_le(2)
      .text("\xC3\xA9");
  // A saved document around the small catalogue, and source roots the rule passes and refuses.
  const std::vector<std::uint8_t> catalog = small.bytes();
  zk::frontend_languages::LanguageDocument document;
  document.source_root = "/games/tumbets";
  if (auto decoded = zk::formats::decode_frontend_language_cache(catalog)) document.catalog = *decoded;
  std::vector<std::uint8_t> saved =
      zk::frontend_languages::encode_language_document(document).value_or(std::vector<std::uint8_t>{});
  const auto text = [](std::string_view root) { return std::vector<std::uint8_t>(root.begin(), root.end()); };
  return {std::move(small).take(), std::move(two).take(), {'%', 0, 0, 0},        std::move(saved),
          text("/games/tumbets"),  text("/games/../etc"), text("relative/root"), text("/a/./b")};
}
