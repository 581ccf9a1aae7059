// The common bubbles of a match from an arbitrary water archive: the four bubble sprites are taken
// all together or not at all. On success each is held once with its profile and answers a lookup;
// on a refusal no bubble is held, no profile is set and the sentence is not empty.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/assets/asset_error.h"
#include "zk/capabilities/resource_capabilities.h"
#include "zk/formats/spr.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/testkit/game_folder.h"

namespace {

constexpr const char* kWaterPath = "data/water/blue/water.dir";

// Serves the fuzz input as the water archive; every other path is missing.
class WaterShelf final : public zk::preparation_reads::AssetFileReader {
 public:
  explicit WaterShelf(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::expected<zk::assets::AssetFile, zk::assets::AssetError> read_file(std::string_view path) override {
    if (path != kWaterPath) return std::unexpected(zk::assets::AssetError::missing(std::string(path)));
    return zk::assets::AssetFile{std::string(path), bytes_.size(), bytes_};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk;
  resources::MatchResources match;
  match.theme_objects_requested = true;
  match.theme_selection = resources::ThemeArchiveSelection{{}, {kWaterPath, kWaterPath}};
  // One bubble is held already, so that both the equal-bytes and the conflict rules run.
  const std::vector<std::uint8_t> held = testkit::fixture_sprite(667);
  match.sprites.push_back({held, 667});
  preparation_reads::PreparationReads reads(
      std::make_shared<WaterShelf>(std::vector<std::uint8_t>(data, data + size)));

  const auto outcome = capabilities::ensure_common_bubbles(match, reads, "data/land/none.lnd", std::nullopt);
  if (!outcome) {
    require(!outcome.error().message().empty());
    require(match.sprites.size() == 1);
    for (const std::uint8_t profile : match.bubble_profiles)
      require(profile == resources::kBubbleProfileUnknown);
    return 0;
  }
  for (std::size_t i = 0; i < capabilities::kBubbleSprites.size(); ++i) {
    const std::uint32_t id = capabilities::kBubbleSprites[i];
    std::size_t copies = 0;
    for (const resources::MatchSpriteEntry& entry : match.sprites) copies += entry.resource == id ? 1 : 0;
    require(copies == 1);
    require(formats::spr_profile_from_number(match.bubble_profiles[i]).has_value());
    const auto animation = resources::lookup_match_sprite(match, id, 0);
    require(animation.has_value() && animation->divisor > 0);
  }
  require(match.sprites.size() == 4);
  // Held now: a second call changes nothing.
  const std::size_t sprites = match.sprites.size();
  require(capabilities::ensure_common_bubbles(match, reads, "data/land/none.lnd", std::nullopt).has_value());
  require(match.sprites.size() == sprites);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::fixture_sprite;
  std::vector<std::vector<std::uint8_t>> seeds;
  const zk::testkit::MatchDataFixture data = zk::testkit::match_data_fixture();
  seeds.push_back(data.water.build());
  zk::testkit::ThemeBuilder missing = data.water;
  missing.remove("bubble3.spr");
  seeds.push_back(missing.build());
  zk::testkit::ThemeBuilder conflicting = data.water;
  conflicting.set("bubble2.spr", fixture_sprite(2));
  seeds.push_back(conflicting.build());
  zk::testkit::ThemeBuilder broken = data.water;
  broken.set("bubble4.spr", std::vector<std::uint8_t>{'S', 'P', 'R', 0x1a});
  seeds.push_back(broken.build());
  return seeds;
}
