// What a release host says about its releases, on arbitrary bytes: version texts (a parsed version
// writes back as the text it came from, less a leading "v"), latest-release locations (a version is
// found only after "/releases/tag/" in a usable location) and checksum files (an accepted one gives
// 64 lower-case hexadecimal digits; a refusal is one of the fixed sentences).
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/update_net/release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::update_net;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto version = parse_release_version(text)) {
    const std::string written = release_version_text(*version);
    require(written == text || "v" + written == text);
    require(parse_release_version(written) == version);
  }

  if (const auto tagged = release_from_location(text)) {
    require(is_usable_location(text));
    require(text.find("/releases/tag/") != std::string_view::npos);
  }

  const auto digest = published_digest({data, size}, "pelmora-0.2.4-linux-x86_64.zip");
  if (digest) {
    require(digest->size() == 64);
    for (const char c : *digest) require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    require(text.starts_with(*digest));
  } else {
    const std::string& message = digest.error().message();
    require(message == kChecksumNotText || message == kChecksumMalformed || message == kChecksumOtherFile);
  }
  require(!request_host(text).empty() || text.empty() || text.find('/') != std::string_view::npos);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const std::string digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  std::vector<std::string> texts = {
      "v1.2.3",
      "0.10.0",
      "4294967295.0.0",
      "1.02.3",
      "https://host/owner/name/releases/tag/v0.3.0",
      "https://host/releases/tag/v1.0.0/releases/tag/v0.3.1",
      digest + "  pelmora-0.2.4-linux-x86_64.zip\r\n",
      digest + " *pelmora-0.2.4-linux-x86_64.zip\n",
      "\xFF\xFE",
      // Checksum lines naming files Windows would store as another name or as a device.
      digest + "  CON\n",
      digest + "  aux.txt\n",
      digest + "  pelmora-0.2.4-linux-x86_64.zip.\n",
      digest + "  PELMORA-0.2.4-LINUX-X86_64.ZIP\n",
      digest + "  pelmora-0.2.4-linux\n-x86_64.zip\n",
  };
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}
