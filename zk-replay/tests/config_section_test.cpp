// The configuration section and the shared record encoders.
#include <gtest/gtest.h>

#include "projection_test_support.h"
#include "zk/replay/config_section.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::replay {
namespace {

// Projects a configuration into a fresh writer, so a test can check both the raw bytes in the
// buffer and the trace of path, offset and length per field. With `named` false the trace stays
// empty, so lookups by path need the default.
SnapshotWriter section(const configuration::MatchConfiguration& c, bool named = true) {
  SnapshotWriter w;
  w.named = named;
  project_config_section(w, c);
  return w;
}

// Only the first team gets names and a roster entry. The second keeps its defaults, which the
// empty-name test relies on, and no computer part is set.
configuration::MatchConfiguration two_teams() {
  configuration::MatchConfiguration c;
  c.teams.resize(2);
  c.teams[0].name = {'R', 'e', 'd'};
  c.teams[0].tumbet_names[0] = {'A'};
  c.roster[0].count = 1;
  c.roster[0].health[0] = 100;
  return c;
}

TEST(ConfigSection, WithoutAComputerPartTheTeamCountFollowsThePresenceByte) {
  const SnapshotWriter w = section(two_teams());
  ASSERT_GE(w.trace.size(), 2u);
  // The presence byte takes offset 0 alone, so the team count must be the very next traced field.
  EXPECT_EQ(w.trace[0], (SnapshotFieldTrace{"config.cpu.present", 0, 1}));
  EXPECT_EQ(w.buffer[0], 0);
  EXPECT_EQ(w.trace[1].path, "config.team_count");
  EXPECT_EQ(test::field_u32(w, "config.team_count"), 2u);
}

TEST(ConfigSection, AComputerPartWritesThePolicyAndSignedTeamBytes) {
  configuration::MatchConfiguration c = two_teams();
  auto cpu = std::make_shared<configuration::CpuSettings>();
  // The byte is read as signed and widened: 0xFB is 251 - 256 = -5, which appears below as the
  // word 0xFFFFFFFB.
  cpu->raw_difficulty[1] = 0xFB;  // -5
  // With 23 descriptors, index 22 is the last one, so its cell also shows that the projection runs
  // to the end of the list.
  cpu->descriptor.resize(23);
  cpu->descriptor[22].cell[19] = 7;
  c.cpu = configuration::SharedCpuSettings(std::shared_ptr<const configuration::CpuSettings>(cpu));
  const SnapshotWriter w = section(c);
  EXPECT_EQ(test::field_u32(w, "config.cpu.policy[2]"), 8192u);
  EXPECT_EQ(test::field_u32(w, "config.cpu.policy[8]"), 0u);
  EXPECT_EQ(test::field_u32(w, "config.cpu.team[1]"), 0xFFFFFFFBu);
  EXPECT_EQ(test::field_u32(w, "config.cpu.descriptor_count"), 23u);
  EXPECT_EQ(test::field_u32(w, "config.cpu.descriptor[22].cell[19]"), 7u);
}

TEST(ConfigSection, EmptyNamesWriteALengthZeroAndAnEmptyTracedField) {
  const SnapshotWriter w = section(two_teams());
  // The length takes eight bytes even when it is zero, and the name after it keeps its trace entry
  // with length 0, so the field can still be found by path.
  EXPECT_EQ(test::field_bytes(w, "config.teams[1].name_length"), std::vector<std::uint8_t>(8, 0));
  const SnapshotFieldTrace* name = test::find_field(w, "config.teams[1].name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->length, 0u);
  EXPECT_EQ(test::field_bytes(w, "config.teams[0].name"), (std::vector<std::uint8_t>{'R', 'e', 'd'}));
  EXPECT_EQ(test::field_bytes(w, "config.teams[0].tumbet[0].name"), std::vector<std::uint8_t>{'A'});
  EXPECT_EQ(test::field_u32(w, "config.roster[0].health[0]"), 100u);
}

TEST(ConfigSection, DescriptorWordNamesAreHexadecimal) {
  const SnapshotWriter w = section(two_teams());
  // The suffix is a hexadecimal number: 0x64 is 100 in decimal, so a decimal spelling would show
  // up as word_100, which must not exist.
  for (const char* path :
       {"config.descriptor[0].word_64", "config.descriptor[0].word_68", "config.descriptor[48].word_6c",
        "config.descriptor[48].word_48", "config.descriptor[48].word_50"}) {
    EXPECT_NE(test::find_field(w, path), nullptr) << path;
  }
  EXPECT_EQ(test::find_field(w, "config.descriptor[0].word_100"), nullptr);
  EXPECT_EQ(test::find_field(w, "config.initial_inventory[5]")->length, 49u);
}

TEST(ConfigSection, AGuardedValueUnderAClearFlagDoesNotReachTheBytes) {
  configuration::MatchConfiguration a = two_teams();
  a.weapons.resize(1);
  // The copy is taken after the resize, so both sides hold the same default weapon and differ only
  // in what is set on `b` below.
  configuration::MatchConfiguration b = a;
  b.weapons[0].homing.kind = 9;      // homing.present stays 0
  b.weapons[0].firearm.damage = 40;  // no firearm
  EXPECT_EQ(section(a).buffer, section(b).buffer);
  // Once the flag is set the guarded part counts, and the buffers must differ.
  b.weapons[0].homing.present = 1;
  EXPECT_NE(section(a).buffer, section(b).buffer);
}

TEST(ConfigSection, AStrikeOfKindTwoWritesItsFamilysFixedValues) {
  configuration::MatchConfiguration c = two_teams();
  weapons::ConfiguredWeapon w;
  // The inputs are chosen to differ from what must be written: sprite kind 77 becomes 1, extra
  // sprite 78 becomes 629, trail lifetime 79 becomes 100, and the two presence flags come out
  // swapped. A projection that copied the payload would fail here.
  w.strike.payload.tag = 2;
  w.strike.payload.sprite_kind = 77;
  w.strike.payload.extra_sprite = 78;
  w.strike.payload.trail_lifetime = 79;
  w.strike.payload.remote = 5;
  w.strike.payload.fire.present = 1;
  w.strike.payload.contact.present = 0;
  w.strike.physical = 3;
  c.weapons.push_back(w);
  const SnapshotWriter s = section(c);
  const std::string p = "config.weapon[0].strike.payload";
  EXPECT_EQ(test::field_u32(s, p + ".family"), 1u);
  EXPECT_EQ(test::field_bytes(s, p + ".contact.present"), std::vector<std::uint8_t>{1});
  EXPECT_EQ(test::field_bytes(s, p + ".fire.present"), std::vector<std::uint8_t>{0});
  EXPECT_EQ(test::field_u32(s, p + ".sprite_kind"), 1u);
  EXPECT_EQ(test::field_u32(s, p + ".extra_sprite"), 629u);
  EXPECT_EQ(test::field_u32(s, p + ".trail_lifetime"), 100u);
  EXPECT_EQ(test::field_u32(s, p + ".remote"), 0u);
  EXPECT_EQ(test::field_bytes(s, p + ".ballistic.late_notice"), std::vector<std::uint8_t>{0});
  EXPECT_EQ(test::find_field(s, p + ".contact_blast.present"), nullptr);
  EXPECT_EQ(test::field_u32(s, "config.weapon[0].strike.physical"), 24u);
}

TEST(ConfigSection, NamedAndCompactSectionsAgree) {
  // Both modes must give the same bytes, since only the trace may depend on the mode.
  auto engine = test::even_engine(3, 2);
  ASSERT_TRUE(engine);
  EXPECT_EQ(section(engine->configuration, true).buffer, section(engine->configuration, false).buffer);
  EXPECT_TRUE(section(engine->configuration, false).trace.empty());
}

TEST(SharedRecords, TheWeaponEffectVariantsWriteTheirNumberAndWords) {
  struct Case {
    std::int32_t kind;
    std::uint32_t id;
    std::size_t values;
    const char* last;
  };
  // Each case gives the kind, the number written for it, how many value words follow and the name
  // of the last one.
  for (const Case& c : {Case{0, 13, 4, "jump_percent"}, Case{1, 14, 7, "active_ms"}, Case{2, 15, 6, "angle"},
                        Case{3, 16, 3, "angle"}, Case{4, 28, 2, "strength"}}) {
    weapons::MeleeGroup effect;
    effect.kind = c.kind;
    // Each word holds its own position counted from one, so the last field written must equal the
    // count of values: kind 0 writes four words and jump_percent reads 4.
    effect.words = {1, 2, 3, 4, 5, 6, 7};
    SnapshotWriter w;
    write_weapon_effect_record(w, "m", effect);
    ASSERT_EQ(w.trace.size(), 1 + c.values) << c.kind;
    EXPECT_EQ(test::field_u32(w, "m.id"), c.id);
    EXPECT_EQ(w.trace.back().path, std::string("m.") + c.last);
    EXPECT_EQ(test::field_u32(w, w.trace.back().path), c.values);
  }
}

TEST(SharedRecords, MotionStateWritesItsContactOnlyWhenSet) {
  sim::PhysicalBody body;
  body.contact.present = 0;
  SnapshotWriter plain;
  write_projectile_motion_state(plain, "b", body);
  EXPECT_EQ(test::find_field(plain, "b.contact.edge_mask"), nullptr);
  EXPECT_EQ(plain.trace.front().path, "b.profile.velocity");
  EXPECT_EQ(plain.trace.back().path, "b.notice");
  // The sum is 150 bytes without a contact; setting the contact adds 12 more, giving 162.
  EXPECT_EQ(plain.buffer.size(), 8u * 4 + 4 + 4 + 1 + 1 + 19 * 4 + 7 * 4 + 4);
  body.contact.present = 1;
  SnapshotWriter contact;
  write_projectile_motion_state(contact, "b", body);
  EXPECT_EQ(contact.buffer.size(), plain.buffer.size() + 12);
}

}  // namespace
}  // namespace zk::replay
