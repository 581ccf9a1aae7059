// Match sprites from an arbitrary sprite archive: the archive goes through the match archive cache,
// every built-in sprite it holds is loaded with its companions, and the loaded table must stay within
// its bounds, answer a lookup for every sprite it holds and hold each id once. Every entry's profile
// rules and the scene colour rules run on whatever the entries hold.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/img.h"
#include "zk/resources/archive_cache.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/resources/scene_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::resources;
  const zk::base::Bytes input(data, size);
  MatchResources resources;
  const auto archive = load_cached_dir_archive(resources.archive_cache, "Data/Gfx/Gfx.dir", input);
  // The same bytes are answered from the cache, with the same outcome.
  const auto again = load_cached_dir_archive(resources.archive_cache, "Data/Gfx/Gfx.dir", input);
  require(archive.has_value() == again.has_value());
  require(resources.archive_cache.parses() <= 1);
  if (!archive) {
    require(!archive.error().message().empty());
    return 0;
  }
  const zk::formats::DirArchive view = zk::formats::view_owned_dir_archive(**archive);
  for (const zk::formats::DirEntry& entry : view.entries()) {
    (void)sprite_profile_for(603, entry.payload);
    (void)sprite_profile_for(534, entry.payload);
    const auto detected = detect_ordinary_sprite_profile(entry.payload);
    if (!detected) require(!detected.error().message().empty());
    if (const auto image = zk::formats::read_img_exact(entry.payload)) {
      const auto colours = scene_gradient_colours(*image, *image);
      if (colours) require(colours->gradient.size() <= kMaxGradientColours);
    }
  }

  std::vector<SpriteRequest> requests;
  for (std::size_t t = 0; t < kBuiltInTableCount; ++t) {
    for (const SpriteRequest& sprite : built_in_sprites(static_cast<BuiltInTable>(t))) {
      if (zk::formats::find_dir_entry(view, sprite.path) != nullptr) requests.push_back(sprite);
    }
  }
  const auto loaded = load_requested_sprites(resources, **archive, requests);
  if (!loaded) require(!loaded.error().message().empty());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < resources.sprites.size(); ++i) {
    const MatchSpriteEntry& entry = resources.sprites[i];
    total += entry.bytes.size();
    for (std::size_t j = 0; j < i; ++j) require(resources.sprites[j].resource != entry.resource);
    const auto animation = lookup_match_sprite(resources, entry.resource, 7);
    require(animation.has_value());
    require(animation->phase == 7 && animation->resource == entry.resource && animation->divisor > 0);
  }
  require(total <= kMaxMatchSpritesTotal);
  for (const MatchSpriteEntry& companion : resources.companions)
    require(!holds_match_sprite(resources, companion.resource));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const zk::testkit::MatchDataFixture data = zk::testkit::match_data_fixture();
  seeds.push_back(data.sprites.build());
  zk::testkit::DirWriter small;
  small.add("data\\spr\\wwalk.spr", zk::testkit::fixture_sprite(37));
  small.add("data\\spr\\wwalku.spr", zk::testkit::fixture_sprite(38));
  small.add("data\\spr\\blob.spr", zk::testkit::fixture_sprite(603));
  small.add("gradient.img", *data.level.find("gradient.img"));
  seeds.push_back(small.bytes());
  zk::testkit::DirWriter broken;
  auto truncated = zk::testkit::fixture_sprite(24);
  truncated.resize(truncated.size() - 3);
  broken.add("data\\spr\\wjump.spr", truncated);
  seeds.push_back(broken.bytes());
  return seeds;
}
