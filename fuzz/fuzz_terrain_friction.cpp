// Theme friction files and level archive paths on arbitrary bytes: the first half of the input is a
// level archive path, the rest the FRICTION.TXT beside it. A sidecar path names FRICTION.TXT in the
// archive's folder; a file within the sidecar limit gives the friction value its text holds (96 for a
// text without a number) or a sentence naming the file; a larger file is refused by the limit.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/assets/asset_path.h"
#include "zk/formats/palette.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/start_order/terrain_friction.h"

namespace {

// Answers one file, the sidecar, with the bytes given.
class SidecarReader final : public zk::preparation_reads::AssetFileReader {
 public:
  SidecarReader(std::string path, std::vector<std::uint8_t> bytes)
      : path_(std::move(path)), bytes_(std::move(bytes)) {}
  std::expected<zk::assets::AssetFile, zk::assets::AssetError> read_file(std::string_view path) override {
    if (path != path_) return std::unexpected(zk::assets::AssetError::missing(std::string(path)));
    return zk::assets::AssetFile{path_, bytes_.size(), bytes_};
  }

 private:
  std::string path_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::start_order;
  const std::size_t split = size / 2;
  const std::string archive(reinterpret_cast<const char*>(data), split);
  const std::vector<std::uint8_t> text(data + split, data + size);

  const auto sidecar = friction_sidecar_path(archive);
  if (!sidecar) {
    require(!sidecar.error().empty());
    return 0;
  }
  require(sidecar->ends_with("/FRICTION.TXT"));
  require(zk::assets::normalize_asset_path(*sidecar).has_value());

  zk::preparation_reads::PreparationReads reads(std::make_shared<SidecarReader>(*sidecar, text));
  const auto friction = read_theme_friction(reads, archive);
  if (text.size() > kFrictionSidecarLimit) {
    require(!friction && friction.error() == friction_sidecar_too_large(*sidecar));
    return 0;
  }
  const auto parsed = zk::formats::parse_friction_value(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  if (parsed) {
    require(friction.has_value() && *friction == parsed->value);
  } else {
    require(!friction && friction.error().starts_with("Selected terrain friction "));
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  auto seed = [](std::string_view archive, std::string_view text) {
    // The path fills the first half of the input: pad the text side to the path's length.
    std::string body(text);
    if (body.size() < archive.size()) body.append(archive.size() - body.size(), ' ');
    std::string all = std::string(archive) + body;
    if (all.size() % 2 != 0) all.push_back(' ');
    return std::vector<std::uint8_t>(all.begin(), all.end());
  };
  return {seed("data/level/Forest/Level.dir", "96"), seed("data/level/Forest/LEVEL.DIR", "300\r\n"),
          seed("data/level/Forest/Water.dir", "40"), seed("Level.dir!", "-12"),
          seed("data/level/Forest/Level.dir", "99999999999")};
}
