// The configuration and resources records of the replay header: their fields in order, the digest
// that every resource row moves, the girder sources that cannot run into each other, the sprite
// loader's text, and the replay cache that follows the resource record.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "projection_test_support.h"
#include "zk/engine/resource_fields.h"
#include "zk/replay/configuration_projection.h"
#include "zk/replay/state_projection.h"

namespace zk::replay {
namespace {

using engine::MatchResourceFields;
using engine::ResourceMask;

// A mask of `width` × `height` pixels (one byte per row) with every pixel set, placed by (dx, dy).
ResourceMask mask_of(std::uint16_t width, std::uint16_t height, std::int32_t dx, std::int32_t dy) {
  ResourceMask m;
  m.width = width;
  m.height = height;
  m.stride = 1;
  m.clip_right = width;
  m.clip_bottom = height;
  m.row_extent = height;
  // The low `width` bits are set: width 5 gives 0x1F. The cast keeps eight bits, so from width 8
  // on the byte is 0xFF.
  m.rows.assign(height, static_cast<std::uint8_t>((1u << width) - 1u));
  m.offset_x = dx;
  m.offset_y = dy;
  return m;
}

// Builds a set whose entries all differ, so that a mask written under the wrong index can be
// noticed. For example, masks_of<3>(2) gives widths 2, 3 and 4 with x offsets 0, -1 and -2.
template <std::size_t N>
std::array<ResourceMask, N> masks_of(std::uint16_t first_width) {
  std::array<ResourceMask, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    // The index is converted to a signed type before it is negated; negating the unsigned index
    // would wrap to a huge value.
    out[i] = mask_of(static_cast<std::uint16_t>(first_width + i), 3, -static_cast<std::int32_t>(i), 2);
  }
  return out;
}

// Resources with every optional part present.
MatchResourceFields full_resources() {
  // This is the baseline for the record tests. Every call builds a new value, so a test may change
  // or reset parts of its own copy without touching another's.
  MatchResourceFields r;
  r.landscape_source.fill(0x11);
  r.sprites_source.fill(0x22);
  r.decoder = 1;
  engine::ClusterTerrainFields cluster;
  cluster.theme.fill(0x33);
  // The texture is held through a pointer to const, so a test that wants to change a byte has to
  // replace the whole vector.
  cluster.soil = std::make_shared<const std::vector<std::uint8_t>>(65'536, std::uint8_t{5});
  cluster.grass = 7;
  // The cast makes the values repeat after 255. Byte 3 holds 3, while byte 767 holds 767 - 512 =
  // 255.
  for (std::size_t i = 0; i < cluster.colors.size(); ++i) cluster.colors[i] = static_cast<std::uint8_t>(i);
  r.cluster_terrain = cluster;
  r.melee_masks = masks_of<3>(2);
  r.fire_masks = masks_of<4>(3);
  r.tool_masks = MatchResourceFields::ToolMasks{masks_of<7>(1), masks_of<7>(4)};
  auto& girders = r.girder_sources.emplace();
  // The first byte names the girder and the second is the same for all of them, so girder 3 has
  // the source {3, 0x47}, which the order test reads back.
  for (std::size_t i = 0; i < girders.size(); ++i) girders[i] = {static_cast<std::uint8_t>(i), 0x47};
  r.melee_ring = masks_of<3>(5);
  r.fire_ring = masks_of<4>(6);
  r.world_holders = std::array<ResourceMask, 2>{mask_of(4, 4, -2, -2), mask_of(6, 5, -3, -2)};
  r.tumbet = mask_of(7, 8, -4, -6);
  r.projectile = mask_of(5, 3, -3, -1);
  // The values follow from the sprite's number, so the three entries differ: number 18 gets a
  // digest filled with 18 and the timing {180, 0, 8}. Each timing must hold a value, because the
  // row changes reach into it directly.
  for (std::uint32_t id : {1u, 18u, 115u}) {
    engine::SpriteResourceFields sprite;
    sprite.resource = id;
    sprite.bytes_digest.fill(static_cast<std::uint8_t>(id));
    sprite.timing = engine::SpriteTiming{id * 10, id % 2, 8};
    r.sprites.push_back(sprite);
  }
  return r;
}

// Gives a small engine its own shared copy of the resources. If the engine cannot be made the
// result is null, so callers assert on it before use.
std::unique_ptr<engine::MatchEngine> engine_with(const MatchResourceFields& resources) {
  auto engine = test::even_engine(2, 2);
  if (engine) engine->resource_fields = std::make_shared<const MatchResourceFields>(resources);
  return engine;
}

ReplayIdentity header_of(const engine::MatchEngine& engine) {
  // A failed projection is recorded as a test failure and an empty identity is returned, so the
  // calling test goes on. The error text is read only when the expectation fails.
  auto header = project_configuration_fields(engine);
  EXPECT_TRUE(header.has_value()) << header.error();
  return header.value_or(ReplayIdentity{});
}

SnapshotWriter resource_record(const MatchResourceFields& resources) {
  // The writer keeps its default settings, so the record comes back with its trace as well as its
  // bytes. On an error the failure is reported and whatever was written so far is returned.
  SnapshotWriter w;
  auto projected = project_resource_buffer(w, resources);
  EXPECT_TRUE(projected.has_value()) << projected.error();
  return w;
}

std::vector<std::string> paths(const SnapshotWriter& w) {
  // The paths keep the order of writing and their repeats; a path written once per sprite appears
  // once for each.
  std::vector<std::string> out;
  for (const SnapshotFieldTrace& t : w.trace) out.push_back(t.path);
  return out;
}

std::size_t index_of(const std::vector<std::string>& list, std::string_view path) {
  // Gives the first position of the path, or the size of the list when it is missing. Callers
  // therefore compare the result with the size before they use it as an index.
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), path) - list.begin());
}

TEST(ConfigurationRecord, ConfigurationFieldsThenSeedProvenanceThenTheConfigurationWords) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  SnapshotWriter w;
  project_configuration_buffer(w, *engine);
  const std::vector<std::string> names = paths(w);
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(names.front().starts_with("config."));
  // The provenance field is the border between the two parts: everything before it must be a
  // configuration field, and the words start right after it.
  const std::size_t provenance = index_of(names, "seed.provenance");
  ASSERT_LT(provenance, names.size());
  EXPECT_TRUE(std::all_of(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(provenance),
                          [](const std::string& n) { return n.starts_with("config."); }));
  // The 449 configuration words close the record, one four-byte field each.
  ASSERT_EQ(names.size(), provenance + 1 + 449);
  // The trace index is shifted by the provenance position plus one, so word 0 is the field
  // directly behind the provenance and word 448 is the last of the record.
  for (std::size_t i = 0; i < 449; ++i) {
    const SnapshotFieldTrace& t = w.trace[provenance + 1 + i];
    EXPECT_EQ(t.path, fmt::format("world.configuration[{}]", i));
    EXPECT_EQ(t.length, 4u);
  }
  // The last word is four bytes long and must end exactly where the buffer ends, so no untraced
  // bytes follow it.
  EXPECT_EQ(w.trace.back().offset + 4, w.buffer.size());
  // The provenance is written plus one; the profile and the seed are the header's own fields.
  EXPECT_EQ(test::field_u32(w, "seed.provenance"), std::uint32_t{engine->seed_provenance} + 1);
  EXPECT_EQ(test::find_field(w, "profile"), nullptr);
  EXPECT_EQ(test::find_field(w, "seed"), nullptr);
  // The words are the engine's configuration words.
  engine->world_configuration.lead[4] ^= 1;
  // A second projection of the same engine after one flipped bit must differ in word 0, which ties
  // the written words to the engine's own data.
  SnapshotWriter changed;
  project_configuration_buffer(changed, *engine);
  EXPECT_NE(test::field_bytes(changed, "world.configuration[0]"),
            test::field_bytes(w, "world.configuration[0]"));
}

TEST(ConfigurationRecord, MatchesThatDifferOnlyInTheSeedProvenanceDigestApart) {
  auto first = test::even_engine(2, 2);
  auto second = test::even_engine(2, 2);
  ASSERT_TRUE(first && second);
  // The addition is done in int, hence the cast back to one byte. Both engines are built alike, so
  // this is the only difference between them.
  second->seed_provenance = static_cast<std::uint8_t>(first->seed_provenance + 1);
  const ReplayIdentity a = header_of(*first);
  const ReplayIdentity b = header_of(*second);
  EXPECT_NE(a.configuration_digest, b.configuration_digest);
  // The provenance belongs to the configuration record alone, so the resources digest and the
  // header's profile and seed must stay equal.
  EXPECT_EQ(a.resources_digest, b.resources_digest);
  EXPECT_EQ(a.profile, b.profile);
  EXPECT_EQ(a.seed, b.seed);
  // The schema version is pinned here, so a change of the version has to change this line too.
  EXPECT_EQ(a.schema_version, 37u);
}

TEST(ResourceRecord, TheFullRecordHoldsTheRowsInOrder) {
  const SnapshotWriter w = resource_record(full_resources());
  // Each field must start where the one before it ended, and the sum must reach the buffer's size.
  // Together this rules out gaps, overlaps and bytes without a name.
  std::uint64_t next = 0;
  for (const SnapshotFieldTrace& t : w.trace) {
    ASSERT_EQ(t.offset, next) << t.path;
    next += t.length;
  }
  EXPECT_EQ(next, w.buffer.size());
  const std::vector<std::string> names = paths(w);
  // The list samples the edges of each block instead of naming every field. Tool masks and tool
  // rings alternate, mask 0 then ring 0 up to mask 6 then ring 6, and the offsets of the tumbet
  // and the projectile come after both bitmaps. The two world holders are written under the
  // numbers 4 and 6.
  const std::vector<std::string_view> order = {"landscape.source",
                                               "sprites.source",
                                               "decoder",
                                               "cluster_terrain.present",
                                               "cluster_terrain.theme",
                                               "cluster_terrain.soil",
                                               "cluster_terrain.grass",
                                               "cluster_terrain.colors[0]",
                                               "cluster_terrain.colors[255]",
                                               "melee_masks.present",
                                               "melee_mask[0].width",
                                               "melee_mask[0].offset_x",
                                               "melee_mask[2].offset_y",
                                               "fire_masks.present",
                                               "fire_mask[3].offset_y",
                                               "tool_masks.present",
                                               "tool_mask[0].width",
                                               "tool_mask[0].offset_y",
                                               "tool_ring[0].width",
                                               "tool_ring[0].offset_y",
                                               "tool_mask[6].width",
                                               "tool_ring[6].offset_y",
                                               "girder_bank.present",
                                               "girder_bank[0].source.length",
                                               "girder_bank[0].source",
                                               "girder_bank[17].source",
                                               "melee_ring.present",
                                               "melee_ring[0].width",
                                               "melee_ring[2].offset_y",
                                               "fire_ring.present",
                                               "fire_ring[3].offset_y",
                                               "world_holders.present",
                                               "world_holder[4].width",
                                               "world_holder[4].offset_y",
                                               "world_holder[6].width",
                                               "world_holder[6].offset_y",
                                               "tumbet.width",
                                               "tumbet.rows",
                                               "projectile.width",
                                               "projectile.rows",
                                               "tumbet.offset_x",
                                               "tumbet.offset_y",
                                               "projectile.offset_x",
                                               "projectile.offset_y",
                                               "sprite.resource",
                                               "sprite.bytes",
                                               "sprite.rate",
                                               "sprite.loop",
                                               "sprite.divisor"};
  std::size_t previous = 0;
  for (std::string_view path : order) {
    const std::size_t at = index_of(names, path);
    ASSERT_LT(at, names.size()) << path;
    // Equality is allowed only because `previous` starts at 0, where the first path stands. The
    // listed paths are all different, so after that each must come strictly later.
    EXPECT_GE(at, previous) << path;
    previous = at;
  }
  // The width meant here is the traced length of a field in bytes, not a mask's width in pixels.
  const auto width_of = [&](std::string_view path) { return test::find_field(w, path)->length; };
  EXPECT_EQ(width_of("landscape.source"), 32u);
  EXPECT_EQ(width_of("decoder"), 4u);
  EXPECT_EQ(width_of("cluster_terrain.soil"), 65'536u);
  EXPECT_EQ(width_of("cluster_terrain.colors[1]"), 3u);
  // A palette entry is three bytes, so entry 1 covers bytes 3 to 5, whose values equal their
  // positions.
  EXPECT_EQ(test::field_bytes(w, "cluster_terrain.colors[1]"), (std::vector<std::uint8_t>{3, 4, 5}));
  EXPECT_EQ(width_of("girder_bank[3].source.length"), 8u);
  EXPECT_EQ(test::field_bytes(w, "girder_bank[3].source"), (std::vector<std::uint8_t>{3, 0x47}));
  // The sprite paths carry no index, so the three sprites are told apart by counting. The order
  // check above sees only the first of them.
  EXPECT_EQ(std::count(names.begin(), names.end(), "sprite.bytes"), 3);
  // The offset is written as a two's complement word: -3 reads back as 0xFFFFFFFD.
  EXPECT_EQ(test::field_u32(w, "world_holder[6].offset_x"), static_cast<std::uint32_t>(-3));
}

TEST(ResourceRecord, AMaskIsItsNineBitmapFields) {
  SnapshotWriter w;
  // The mask has offsets of -1 and 1, yet neither may show up among the fields below: the bitmap
  // writer leaves them to its caller.
  const ResourceMask m = mask_of(5, 3, -1, 1);
  project_bitmap_fields(w, "melee_mask[1]", m);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"melee_mask[1].width", 4},       {"melee_mask[1].height", 4},    {"melee_mask[1].stride", 8},
      {"melee_mask[1].clip.left", 4},   {"melee_mask[1].clip.top", 4},  {"melee_mask[1].clip.right", 4},
      {"melee_mask[1].clip.bottom", 4}, {"melee_mask[1].row_bytes", 8}, {"melee_mask[1].rows", 3}};
  ASSERT_EQ(w.trace.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(w.trace[i].path, expected[i].first);
    EXPECT_EQ(w.trace[i].length, expected[i].second) << expected[i].first;
  }
  // The numbers are little-endian. Width 5 and height 3 take four bytes each and the stride 1
  // takes eight; the clip edges 0, 0, 5 and 3 follow, then the row byte count 3 in eight bytes and
  // one 0x1F per row. That makes 43 bytes.
  const std::vector<std::uint8_t> head = {5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0,    0,    0,   0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0,    0,    0,   3, 0,
                                          0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x1F, 0x1F};
  EXPECT_EQ(w.buffer, head);
}

TEST(ResourceRecordDeathTest, RowsThatDoNotSpanTheirMaskEndTheProgram) {
  ResourceMask m = mask_of(4, 4, 0, 0);
  // Three row bytes remain while the height and the row extent still say four. The projection must
  // stop the program on this instead of writing a short record.
  m.rows.pop_back();
  SnapshotWriter w;
  // The statement runs in a child process, so the test itself survives, and the text the child
  // prints must contain these words.
  EXPECT_DEATH(project_bitmap_fields(w, "tumbet", m), "rows span");
}

TEST(ResourceRecord, AMatchWithoutGeneratedTerrainOrMaskSetsWritesOnlyTheirPresenceBytes) {
  // The girder sources, both rings and the holders stay in place, so the record still has to
  // continue normally after the four cleared parts.
  MatchResourceFields r = full_resources();
  r.cluster_terrain.reset();
  r.melee_masks.reset();
  r.fire_masks.reset();
  r.tool_masks.reset();
  const SnapshotWriter w = resource_record(r);
  const std::vector<std::string> names = paths(w);
  const std::size_t cluster = index_of(names, "cluster_terrain.present");
  // This covers the four neighbours that are read by index below.
  ASSERT_LT(cluster + 4, names.size());
  EXPECT_EQ(test::field_bytes(w, "cluster_terrain.present"), std::vector<std::uint8_t>{0});
  // Each presence byte is followed by the next one.
  EXPECT_EQ(names[cluster + 1], "melee_masks.present");
  EXPECT_EQ(names[cluster + 2], "fire_masks.present");
  EXPECT_EQ(names[cluster + 3], "tool_masks.present");
  EXPECT_EQ(names[cluster + 4], "girder_bank.present");
  for (std::string_view presence : {"melee_masks.present", "fire_masks.present", "tool_masks.present"}) {
    EXPECT_EQ(test::field_bytes(w, presence), std::vector<std::uint8_t>{0}) << presence;
  }
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) {
    return n.starts_with("cluster_terrain.") && n != "cluster_terrain.present";
  }));
  // The bracket is part of each prefix on purpose: without it, "melee_masks.present" would match
  // "melee_mask" and the check would fail on a presence byte.
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) {
    return n.starts_with("melee_mask[") || n.starts_with("fire_mask[") || n.starts_with("tool_mask[") ||
           n.starts_with("tool_ring[");
  }));
  // The rest of the record is unchanged.
  EXPECT_NE(test::find_field(w, "melee_ring[0].rows"), nullptr);
}

// One row of the resources table and a change of the resource it projects.
struct RowChange {
  // The number may repeat, since one row can project several values: row 21 has six changes. The
  // test uses it to see that no row was left out, and prints it with `what` when a digest does not
  // behave.
  int row;
  std::string_view what;
  std::function<void(MatchResourceFields&)> change;
};

TEST(ResourceRecord, EveryRowChangesTheResourcesDigest) {
  // A reset flips a presence byte and drops the fields behind it, while the other changes touch
  // one value inside a part that is present. Many pick the last element, such as palette byte 767
  // or girder 17, so a projection that stops early is caught.
  const std::vector<RowChange> changes = {
      {1, "landscape source", [](auto& r) { r.landscape_source[31] ^= 1; }},
      {2, "sprite source", [](auto& r) { r.sprites_source[0] ^= 1; }},
      {3, "decoder", [](auto& r) { r.decoder = 2; }},
      {4, "generated terrain absent", [](auto& r) { r.cluster_terrain.reset(); }},
      {5, "theme identity", [](auto& r) { r.cluster_terrain->theme[7] ^= 1; }},
      {6, "soil texture",
       [](auto& r) {
         // The texture cannot be changed in place, so it is copied, its last byte is flipped and
         // the copy takes its place.
         auto soil = std::make_shared<std::vector<std::uint8_t>>(*r.cluster_terrain->soil);
         (*soil)[65'535] ^= 1;
         r.cluster_terrain->soil = std::move(soil);
       }},
      {7, "grass word", [](auto& r) { r.cluster_terrain->grass += 1; }},
      {8, "palette colour", [](auto& r) { r.cluster_terrain->colors[767] ^= 1; }},
      {9, "melee masks absent", [](auto& r) { r.melee_masks.reset(); }},
      {10, "melee mask rows", [](auto& r) { (*r.melee_masks)[2].rows[0] ^= 1; }},
      {10, "melee mask offset", [](auto& r) { (*r.melee_masks)[1].offset_y += 1; }},
      {11, "fire masks absent", [](auto& r) { r.fire_masks.reset(); }},
      {12, "fire mask clip", [](auto& r) { (*r.fire_masks)[3].clip_left = 1; }},
      {13, "tool masks absent", [](auto& r) { r.tool_masks.reset(); }},
      {14, "tool mask offset", [](auto& r) { r.tool_masks->masks[6].offset_x += 1; }},
      {14, "tool ring rows", [](auto& r) { r.tool_masks->rings[0].rows[1] ^= 1; }},
      {15, "girder bank absent", [](auto& r) { r.girder_sources.reset(); }},
      {16, "girder source", [](auto& r) { (*r.girder_sources)[17][1] ^= 1; }},
      {17, "melee ring absent", [](auto& r) { r.melee_ring.reset(); }},
      {17, "fire ring entry", [](auto& r) { (*r.fire_ring)[2].stride = 2; }},
      {18, "world holders absent", [](auto& r) { r.world_holders.reset(); }},
      {19, "world holder 6", [](auto& r) { (*r.world_holders)[1].offset_y += 1; }},
      {20, "tumbet mask", [](auto& r) { r.tumbet.rows[3] ^= 1; }},
      {20, "projectile offset", [](auto& r) { r.projectile.offset_x += 1; }},
      {21, "sprite number", [](auto& r) { r.sprites[1].resource = 19; }},
      {21, "sprite bytes", [](auto& r) { r.sprites[2].bytes_digest[0] ^= 1; }},
      {21, "sprite rate", [](auto& r) { r.sprites[0].timing->rate += 1; }},
      {21, "sprite loop", [](auto& r) { r.sprites[0].timing->loop ^= 1; }},
      {21, "sprite divisor", [](auto& r) { r.sprites[0].timing->divisor += 1; }},
      {21, "one sprite fewer", [](auto& r) { r.sprites.pop_back(); }},
  };
  std::vector<int> rows;
  for (const RowChange& c : changes) rows.push_back(c.row);
  // The table is checked before it is used: each row from 1 to 21 needs at least one change, so a
  // row added to the record calls for a new entry and a higher bound here.
  for (int row = 1; row <= 21; ++row) EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;

  auto base_engine = engine_with(full_resources());
  ASSERT_TRUE(base_engine);
  const ReplayIdentity base = header_of(*base_engine);
  for (const RowChange& c : changes) {
    // Every change starts from untouched resources, so the changes do not add up and each digest
    // difference comes from one change alone.
    MatchResourceFields r = full_resources();
    c.change(r);
    auto changed_engine = engine_with(r);
    ASSERT_TRUE(changed_engine);
    const ReplayIdentity changed = header_of(*changed_engine);
    EXPECT_NE(changed.resources_digest, base.resources_digest) << "row " << c.row << ": " << c.what;
    // Resources must not leak into the configuration record, so its digest stays the same for
    // every change.
    EXPECT_EQ(changed.configuration_digest, base.configuration_digest) << "row " << c.row << ": " << c.what;
  }
}

TEST(ResourceRecord, ConfigurationsThatDifferOnlyInTheGirderSourcesDigestApart) {
  // The same bytes in all, split differently between the first two girders.
  MatchResourceFields first = full_resources();
  (*first.girder_sources)[0] = {'a', 'b'};
  (*first.girder_sources)[1] = {'c'};
  // Joined together, both versions read "abc" for the first two girders. Only the lengths keep
  // them apart: 2 and 1 in the first, 1 and 2 in the second.
  MatchResourceFields second = full_resources();
  (*second.girder_sources)[0] = {'a'};
  (*second.girder_sources)[1] = {'b', 'c'};
  auto a = engine_with(first);
  auto b = engine_with(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(header_of(*a).resources_digest, header_of(*b).resources_digest);
  const SnapshotWriter w = resource_record(first);
  EXPECT_EQ(test::field_bytes(w, "girder_bank[0].source.length"),
            (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(test::field_bytes(w, "girder_bank[1].source.length"),
            (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ResourceRecord, ASpriteTheLoaderCannotReadEndsTheHeaderWithItsText) {
  MatchResourceFields r = full_resources();
  // The timing holds either a value or the loader's error text. The entry changed here is sprite
  // 18 while the text speaks of 12, so the header must pass the text on as it is and not build its
  // own.
  r.sprites[1].timing = std::unexpected(std::string("Match sprite 12 is unavailable."));
  auto engine = engine_with(r);
  ASSERT_TRUE(engine);
  auto header = project_configuration_fields(*engine);
  ASSERT_FALSE(header.has_value());
  EXPECT_EQ(header.error(), "Match sprite 12 is unavailable.");
  // Every projection that needs the header ends with the same text.
  auto named = project_engine_state(*engine, nullptr);
  ASSERT_FALSE(named.has_value());
  EXPECT_EQ(named.error(), "Match sprite 12 is unavailable.");
  // The same engine is projected once without a cache and once with one, since both ways need the
  // header.
  ReplayCache cache;
  auto compact = project_engine_state(*engine, &cache);
  ASSERT_FALSE(compact.has_value());
  EXPECT_EQ(compact.error(), "Match sprite 12 is unavailable.");
  // A failed projection must leave the cache empty, so that no later call takes an identity from
  // it.
  EXPECT_FALSE(cache.identity.has_value());
}

TEST(ResourceRecord, AnEngineWithoutMatchResourcesProjectsTheEmptyRecord) {
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  // The test depends on the engine having no resource record at all, as opposed to one with empty
  // parts.
  ASSERT_EQ(engine->resource_fields, nullptr);
  const SnapshotWriter empty = resource_record(MatchResourceFields{});
  // A missing record and a default one give the same digest, so the header does not tell these two
  // cases apart.
  EXPECT_EQ(header_of(*engine).resources_digest, projection_digest(empty.buffer));
  // Presence bytes of 0 for every optional part, the two empty body masks and no sprite.
  EXPECT_EQ(test::find_field(empty, "sprite.resource"), nullptr);
  EXPECT_EQ(test::field_bytes(empty, "world_holders.present"), std::vector<std::uint8_t>{0});
}

TEST(ResourceRecord, TheReplayCacheFollowsTheResourceRecord) {
  auto engine = engine_with(full_resources());
  ASSERT_TRUE(engine);
  ReplayCache cache;
  auto first = replay_cache_digests(cache, *engine);
  ASSERT_TRUE(first.has_value());
  // The second call sees an unchanged engine, so the counter must stay at 1: the projection was
  // done once and then reused.
  ASSERT_TRUE(replay_cache_digests(cache, *engine).has_value());
  EXPECT_EQ(cache.configuration_projections, 1u);
  // The new record differs in the decoder alone, 9 instead of 1, and replaces the old one as a
  // whole.
  MatchResourceFields changed = full_resources();
  changed.decoder = 9;
  engine->resource_fields = std::make_shared<const MatchResourceFields>(changed);
  auto second = replay_cache_digests(cache, *engine);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(cache.configuration_projections, 2u);
  EXPECT_NE(second->identity.resources_digest, first->identity.resources_digest);
  // After the refresh the cached identity must equal one projected directly from the engine, so no
  // field of the old header may remain in it.
  EXPECT_EQ(second->identity, header_of(*engine));
}

}  // namespace
}  // namespace zk::replay
