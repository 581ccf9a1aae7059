// The scene theme loader: which entries it reads and in which mode, objects found by scanning and
// sorted, optional pieces that become warnings, the failures that end the load, and theme slugs.
#include "zk/theme/scene_theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::theme {
namespace {

// The loader asks for "Data/LEVEL/Fixture/LEVEL.DIR", so this spelling also shows that the store
// finds files whatever their letter case.
constexpr std::string_view kLevel = "Data/Level/Fixture/Level.dir";
constexpr std::string_view kWater = "Data/Water/Blue/Water.dir";

// Pictures as wide as their bytes and one row high; a payload "bad" does not decode. A sprite
// carries its mode in its flags.
class DecodersDouble final : public MenuArtDecoders {
 public:
  std::expected<ThemePicture, base::TextError> decode_picture(base::Bytes bytes) const override {
    if (std::string(bytes.begin(), bytes.end()) == "bad")
      return std::unexpected(base::TextError("broken picture"));
    return ThemePicture{static_cast<std::uint32_t>(bytes.size()), 1,
                        std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  }
  std::expected<ThemeSprite, base::TextError> decode_sprite(base::Bytes bytes,
                                                            std::uint8_t mode) const override {
    if (std::string(bytes.begin(), bytes.end()) == "bad")
      return std::unexpected(base::TextError("broken sprite"));
    // The mode comes back as the flags, which lets a test see how each sprite was requested. The
    // frame has a width but no pixels.
    return ThemeSprite{mode,
                       {ThemeSpriteFrame{ThemePicture{static_cast<std::uint32_t>(bytes.size()), 1, {}}}}};
  }
};

// Leaves out grass.img and holds one undecodable object, so a scene loaded from it starts with two
// warnings. rock2 stands before rock to give the sort something to do, and index.txt lists only
// the tree although the rocks must be found as well.
std::vector<std::uint8_t> level_archive() {
  testkit::DirWriter dir;
  dir.add("soil.img", "soil")
      .add("gradient.img", "gradient")
      .add("back.spr", "back")
      .add("debris.spr", "debris")
      .add("tree.img", "tree")
      .add("rock2.img", "rock2")
      .add("rock.img", "rock")
      .add("bridge.img", "bridge")
      .add("bridge-l.img", "bridge")
      .add("text.img", "text")
      .add("broken.img", "bad")
      .add("index.txt", "tree");
  return dir.bytes();
}

std::vector<std::uint8_t> water_archive() {
  testkit::DirWriter dir;
  dir.add("layer\\layer.spr", "layer").add("fill.img", "fill");
  return dir.bytes();
}

// Holds the folder next to the result so that its files outlast the load. Until load() runs, the
// result is an empty scene that counts as a success, not an error.
struct Loaded {
  testkit::GameFolder folder;
  std::expected<SceneTheme, base::TextError> theme;
};

// The folder is indexed on every call, so files must be added before it. It returns nothing
// because ASSERT_TRUE needs a void function; a failed assertion leaves only this helper, not the
// test that called it.
void load(Loaded& loaded, std::string_view water = "Blue") {
  auto store = assets::build_asset_index(loaded.folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const DecodersDouble decoders;
  loaded.theme = load_scene_theme(*store, "Fixture", water, decoders);
}

TEST(SceneTheme, EveryPieceIsReadInItsMode) {
  Loaded loaded;
  loaded.folder.add_file(kLevel, level_archive()).add_file(kWater, water_archive());
  load(loaded);
  ASSERT_TRUE(loaded.theme.has_value()) << loaded.theme.error().message();
  const SceneTheme& theme = *loaded.theme;
  EXPECT_EQ(theme.slug, "fixture");
  // The decoder double makes a picture as wide as its payload, so 4 is the length of "soil" and
  // shows that the right entry was read.
  EXPECT_EQ(theme.soil.width, 4u);
  EXPECT_FALSE(theme.grass.has_value());
  ASSERT_TRUE(theme.gradient.has_value());
  ASSERT_TRUE(theme.back.has_value() && theme.debris.has_value() && theme.water_layer.has_value());
  EXPECT_EQ(theme.back->flags, kBackdropSpriteMode);
  EXPECT_EQ(theme.debris->flags, kDebrisSpriteMode);
  EXPECT_EQ(theme.water_layer->flags, kBackdropSpriteMode);
  ASSERT_TRUE(theme.water_fill.has_value());
  EXPECT_EQ(theme.water_fill->width, 4u);
  // Objects come out sorted, the theme's own pictures are never objects, and a picture that does not
  // decode is a warning.
  std::vector<std::string> names;
  for (const ThemeObject& object : theme.objects) names.push_back(object.name);
  EXPECT_EQ(names, (std::vector<std::string>{"rock", "rock2", "tree"}));
  EXPECT_EQ(theme.objects[2].picture.rgba, (std::vector<std::uint8_t>{'t', 'r', 'e', 'e'}));
  // The missing grass is noted during the optional reads and the broken object during the later
  // scan, hence this order. A readable water archive adds nothing.
  EXPECT_EQ(theme.warnings, (std::vector<std::string>{"grass.img not found", "broken.img: broken picture"}));
}

TEST(SceneTheme, AMissingOrBrokenWaterArchiveIsOneWarning) {
  Loaded missing;
  missing.folder.add_file(kLevel, level_archive());
  // No archive exists for "Red", while the theme itself loads.
  load(missing, "Red");
  ASSERT_TRUE(missing.theme.has_value());
  // Two warnings come from the level archive and one from the water, although two water pieces are
  // absent.
  EXPECT_EQ(missing.theme->warnings.size(), 3u);
  EXPECT_FALSE(missing.theme->water_layer.has_value());
  EXPECT_FALSE(missing.theme->water_fill.has_value());

  Loaded broken;
  broken.folder.add_file(kLevel, level_archive()).add_file(kWater, "not an archive");
  load(broken);
  ASSERT_TRUE(broken.theme.has_value());
  // An assertion that ends the test, because the next check indexes the third warning.
  ASSERT_EQ(broken.theme->warnings.size(), 3u);
  // rfind from position 0 tests for a prefix, which leaves the parser's own ending of the sentence
  // open.
  EXPECT_EQ(broken.theme->warnings[2].rfind("Water.dir: invalid or unsupported DIR archive: ", 0), 0u)
      << broken.theme->warnings[2];

  Loaded partial;
  testkit::DirWriter water;
  water.add("fill.img", "bad");
  partial.folder.add_file(kLevel, level_archive()).add_file(kWater, water.bytes());
  load(partial);
  ASSERT_TRUE(partial.theme.has_value());
  const std::vector<std::string>& warnings = partial.theme->warnings;
  // Here the archive opens, so each water piece reports for itself: 2 from the level plus 2 from
  // the water.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[2], "layer\\layer.spr not found");
  EXPECT_EQ(warnings[3], "fill.img: broken picture");
}

TEST(SceneTheme, OnlyTheThemeArchiveAndItsSoilEndTheLoad) {
  Loaded no_archive;
  // Nothing was added to the folder, so the theme archive can't be read.
  load(no_archive);
  EXPECT_FALSE(no_archive.theme.has_value());

  Loaded broken;
  broken.folder.add_file(kLevel, "not an archive");
  load(broken);
  ASSERT_FALSE(broken.theme.has_value());
  EXPECT_EQ(
      broken.theme.error().message().rfind("Fixture LEVEL.DIR: invalid or unsupported DIR archive: ", 0), 0u)
      << broken.theme.error().message();

  // An empty string means that no soil entry is written at all, and "bad" means one that doesn't
  // decode, so the loop covers both soil failures.
  for (const std::string_view soil : {"", "bad"}) {
    testkit::DirWriter dir;
    if (!soil.empty()) dir.add("soil.img", soil);
    // A readable optional picture must not rescue a theme without its soil.
    dir.add("grass.img", "grass");
    Loaded loaded;
    loaded.folder.add_file(kLevel, dir.bytes());
    load(loaded);
    ASSERT_FALSE(loaded.theme.has_value());
    EXPECT_EQ(loaded.theme.error().message(),
              soil.empty() ? "soil.img not found" : "soil.img: broken picture");
  }
}

// None of the theme's own pictures is an object, wherever it stands in the archive.
TEST(SceneTheme, TheThemesOwnPicturesAreNeverObjects) {
  // Unlike the shared level archive, this one holds all seven of the theme's own pictures, placed
  // both before and after the tree. tree.inf shares the tree's name but not its suffix, so it must
  // not become a second object.
  testkit::DirWriter dir;
  dir.add("bridge-r.img", "bridge")
      .add("soil.img", "soil")
      .add("tree.img", "tree")
      .add("grass.img", "grass")
      .add("gradient.img", "gradient")
      .add("bridge-l.img", "bridge")
      .add("text.img", "text")
      .add("bridge.img", "bridge")
      .add("tree.inf", "10 0 0 1 1 3");
  Loaded loaded;
  loaded.folder.add_file(kLevel, dir.bytes()).add_file(kWater, water_archive());
  load(loaded);
  ASSERT_TRUE(loaded.theme.has_value()) << loaded.theme.error().message();
  ASSERT_EQ(loaded.theme->objects.size(), 1u);
  EXPECT_EQ(loaded.theme->objects[0].name, "tree");
  // Only the two sprites are absent. No own picture may show up here, and the water archive is
  // complete.
  EXPECT_EQ(loaded.theme->warnings, (std::vector<std::string>{"back.spr not found", "debris.spr not found"}));
}

// A theme or water name that would lead out of the game-data folder reads nothing there.
TEST(SceneTheme, ThemeNamesStayInsideTheGameDataFolder) {
  Loaded loaded;
  loaded.folder.add_file(kLevel, level_archive()).add_file(kWater, water_archive());
  // Every name below would lead to this real archive if its parent steps were followed, so a
  // failure can't be put down to a missing file.
  loaded.folder.add_file("Other/LEVEL.DIR", level_archive());
  auto store = assets::build_asset_index(loaded.folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const DecodersDouble decoders;
  // Covers both kinds of slash, and a path that enters an existing theme first: from
  // Data/LEVEL/Fixture three steps up reach the root.
  for (const std::string_view name : {"../../Other", "..\\..\\Other", "Fixture/../../../Other"}) {
    const auto theme = load_scene_theme(*store, name, "Blue", decoders);
    ASSERT_FALSE(theme.has_value()) << name;
    const std::string message = theme.error().message();
    // The text must be the path refusal; an ordinary read failure would not satisfy this check.
    EXPECT_TRUE(message.starts_with("Invalid asset path ") && message.ends_with(": Traversal")) << message;
  }
  // The water name likewise: its archive is left out with the refusal as a warning.
  const auto theme = load_scene_theme(*store, "Fixture", "../../Other", decoders);
  ASSERT_TRUE(theme.has_value()) << theme.error().message();
  EXPECT_FALSE(theme->water_layer.has_value());
  ASSERT_FALSE(theme->warnings.empty());
  // There is no Other/Water.dir, so a warning alone would prove little; the ending shows that the
  // path was refused. The water is read last, so its warning is at the back.
  EXPECT_TRUE(theme->warnings.back().ends_with(": Traversal")) << theme->warnings.back();
}

TEST(SceneTheme, SlugsKeepLettersAndDigitsWithSingleHyphens) {
  struct Case {
    std::string_view name;
    std::string_view slug;
  };
  // The last name has two three-byte characters in a row, which must give one hyphen. Its literal
  // is split before the B because B is a hex digit and would otherwise be taken into the \x83
  // escape. The name made of a single such character gives an empty slug, since a hyphen is never
  // put first.
  for (const Case& c : {Case{"Old Mill 2", "old-mill-2"}, Case{"Baker's Yard", "bakers-yard"},
                        Case{"Caf\xC3\xA9 Row", "caf-row"}, Case{"  --Snow--  ", "snow"}, Case{"", ""},
                        Case{"\xE2\x98\x83", ""},
                        Case{"A\xE2\x98\x83\xE2\x98\x83"
                             "B",
                             "a-b"}}) {
    EXPECT_EQ(theme_slug(c.name), c.slug) << c.name;
  }
}

}  // namespace
}  // namespace zk::theme
