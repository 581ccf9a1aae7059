/*
 * Checks configure_strike_dispatch, which builds a strike's payload and carrier from its GAME
 * words, and the mapping between strike slots and their index. expected_strike picks one of three
 * payload builders by slot and adds the carrier values, and the first test compares its result
 * with the built descriptor for the eight slots. The later tests change single words to reach
 * limits, defaults and refusals. The order of kStrikeSlots matters throughout, since the position
 * in it is the physical number and also selects the expected sprite and count.
 */
#include "zk/weapons/strike_dispatch.h"

#include <array>

#include <gtest/gtest.h>

#include "scripted_game_words.h"

namespace zk::weapons {
namespace {

using testing::map_word;
using testing::playable_game_words;
using testing::ScriptedGameWords;
using testing::set_map_word;

// Slots 21 to 24 are the carrier strikes, which read count, retreat and selection from the map.
// The order is fixed: slot 39 has index 5, for example, and a reordering would break the tables in
// expected_strike and the StrikeSlots test.
constexpr std::array<std::uint8_t, 8> kStrikeSlots = {21, 22, 23, 24, 36, 39, 40, 44};

// The payload of the carrier strikes and the Carpet Bomb with the constant map, column by column.
StrikePayload expected_named_payload(const GameWords& g, std::uint8_t slot) {
  const auto w = [&](std::uint16_t code) { return map_word(g, slot, code); };
  StrikePayload p;
  p.tag = 0;
  // The values up to the switch are those of slot 21; each case then changes what differs.
  // Steering delay and duration are both 3 here, and the last two fire words below are 3 as well,
  // matching 3 | 3.
  p.homing = {1, 3, 3};
  p.ballistic = {.velocity = 100,
                 .wind = 0,
                 .random = 0,
                 .gravity = 100,
                 .bounce = 1,
                 .friction = 0,
                 .collision_mask = 0xE45E00,
                 .impact_mask = 0xA45E00,
                 .primary_fuse = 9000,
                 .secondary_fuse = 0,
                 .late_notice = 0};
  p.body_mode = 3;
  p.standalone = 0;
  p.remote = 0;
  p.contact = {1, 8, 0, 0};
  p.fire = {0, 0, 3, 3};
  p.footprint = 3;
  p.sprite = 478;
  p.sprite_kind = 2;
  p.extra_sprite = 629;
  p.trail_lifetime = 100;
  p.dry_trail = 10;
  p.wet_trail = 50;
  // Slot 40 is left out because its blast values are defaults and not map words. Asking map_word
  // for an entry the map lacks would fail the test, so its case writes 30, 0, 100 and 0 instead.
  if (slot != 40) {
    p.blast_power = w(0x98);
    p.blast_variation = 0;
    p.impulse = w(0x94);
    p.blast_y_offset = w(0x90);
  }
  switch (slot) {
    case 21:
      break;
    case 22:
      p.tag = 1;
      // Steering comes from words 0x10c and 0x110 and is used twice: as delay and duration here,
      // and joined with a bitwise or in the fire words below, where the last one keeps the low
      // byte. The second contact word equals the collision mask for this slot, while the others
      // have 8 there.
      p.homing = {1, w(0x10c), w(0x110)};
      p.ballistic.bounce = 0;
      p.ballistic.collision_mask = 0xA45E00;
      p.body_mode = 2;
      p.contact = {0, 0xA45E00, 0, 0};
      p.fire = {0, 0, w(0x10c) | w(0x110), (w(0x10c) | w(0x110)) & 0xFF};
      p.sprite = 479;
      p.dry_trail = 30;
      break;
    case 23:
      p.homing = {1, 1, 1};
      p.ballistic.primary_fuse = 1000;
      // Fills the fire words from the map and not from the steering: lifetime 0x134, then 0x130,
      // then the flame count 0x12c. The flame count takes the generation place, which is why it
      // has to fit a byte.
      p.fire = {1, w(0x134), w(0x130), w(0x12c)};
      break;
    case 24:
      p.ballistic.velocity = 90;
      // Wind 70 is the default of word 0xc0 for this slot. The same word decides the carrier's
      // fixed_radius, so the two expectations belong together.
      p.ballistic.wind = 70;
      p.ballistic.random = 100;
      p.ballistic.primary_fuse = 20000;
      p.sprite = 480;
      p.sprite_kind = 5;
      p.dry_trail = 0;
      break;
    case 40:
      // Steering of 30 and 30 gives 30 in the last two fire words, by the same rule as 3 and 3
      // above.
      p.homing = {1, 30, 30};
      p.ballistic.bounce = 70;
      p.ballistic.friction = 30;
      p.ballistic.collision_mask = 0x441E00;
      p.ballistic.impact_mask = 0;
      p.blast_power = 30;
      p.blast_variation = 0;
      p.impulse = 100;
      p.blast_y_offset = 0;
      p.contact = {1, 8, 50, 5};
      p.fire = {0, 0, 30, 30};
      p.contact_power = 30;
      p.contact_impulse = 100;
      p.sprite = 512;
      p.sprite_kind = 6;
      p.dry_trail = 0;
      break;
    default:
      ADD_FAILURE() << "no named payload for slot " << int(slot);
  }
  return p;
}

// Slots 36 and 44 share this payload, and the flag selects the column for slot 44. Steering, fire
// and sprite are not assigned and keep what StrikePayload starts with; the remaining values of
// these slots are expected in layout_words.
StrikePayload expected_special_payload(bool donkey) {
  StrikePayload p;
  p.tag = 3;
  // Both arms of a conditional are int, and narrowing a non-constant int inside braces is an
  // error, hence the cast on late_notice. The masks carry a u suffix for the same reason.
  p.ballistic = {.velocity = donkey ? 100 : 90,
                 .wind = donkey ? 0 : 70,
                 .random = donkey ? 0 : 100,
                 .gravity = donkey ? 200 : 100,
                 .bounce = donkey ? 70 : 1,
                 .friction = 0,
                 .collision_mask = donkey ? 0x41A00u : 0xE45E00u,
                 .impact_mask = donkey ? 0u : 0xA45E00u,
                 .primary_fuse = donkey ? 16000 : 9000,
                 .secondary_fuse = 0,
                 .late_notice = static_cast<std::uint8_t>(donkey ? 0 : 1)};
  p.standalone = 1;
  p.body_mode = 3;
  p.blast_power = 100;
  p.blast_variation = 0;
  p.impulse = 100;
  p.blast_y_offset = donkey ? 100 : 0;
  p.remote = 0;
  p.footprint = donkey ? 5 : 3;
  p.contact = {1, 8, 0, 0};
  // 0, 50, 3, 3; the donkey flag; 0xfc, 0x108, 0x10c, 0x110; 0xf8; the kind byte; 0xc8 and 0xd0
  // (absent: 0); word 0x90 present; 0 or 70; word 0x88 present.
  const std::array<std::int32_t, 16> rest = {
      0, 50, 3, 3, donkey ? 1 : 0, 8, 100, 100, 0, donkey ? 70 : 0, donkey ? 5 : 1, 0, 0, 0, donkey ? 70 : 0,
      0};
  // Fills the first 16 places and leaves the rest untouched; SpecialPayloadKeepsItsLayoutWords
  // checks that they are 0.
  for (std::size_t i = 0; i < rest.size(); ++i) p.layout_words[i] = rest[i];
  return p;
}

// Slot 39 is built wholly from literals and reads no map word. Its ballistic block is left at its
// initial value, while numbers such as 0x441E00 and 9000 appear by position in layout_words, so
// the order of that array is part of what is tested.
StrikePayload expected_sheep_payload() {
  StrikePayload p;
  p.tag = 2;
  p.footprint = 3;
  p.contact = {1, 8, 50, 2};
  p.sprite = 509;
  const std::array<std::int32_t, 27> rest = {0,  50, 3,        50, 0,    100, 0, 50,  0, 100, 100, 0, 0,  100,
                                             50, 30, 0x441E00, 0,  9000, 0,   0, 253, 0, 0,   0,   0, 253};
  for (std::size_t i = 0; i < rest.size(); ++i) p.layout_words[i] = rest[i];
  return p;
}

StrikeDispatch expected_strike(const GameWords& g, std::uint8_t slot) {
  const auto w = [&](std::uint16_t code) { return map_word(g, slot, code); };
  StrikeDispatch d;
  const bool carrier = slot <= 24;
  if (carrier || slot == 40) {
    d.payload = expected_named_payload(g, slot);
  } else if (slot == 39) {
    d.payload = expected_sheep_payload();
  } else {
    d.payload = expected_special_payload(slot == 44);
  }
  // Both tables are indexed by position in kStrikeSlots. Slot 39 is at 5 and gets sprite 508 and
  // count 5. The four leading zeros in counts are never used, since carrier strikes take their
  // count from word 0x70.
  const std::array<std::int32_t, 8> sprites = {500, 499, 501, 502, 0, 508, 510, 0};
  const std::array<std::int32_t, 8> counts = {0, 0, 0, 0, 1, 5, 5, 1};
  // The search has no end test, so slot must be one of kStrikeSlots; any other value would run
  // past the array.
  std::size_t index = 0;
  while (kStrikeSlots[index] != slot) ++index;
  d.carrier.sprite = sprites[index];
  d.carrier.count = carrier ? w(0x70) : counts[index];
  d.carrier.spacing = slot == 23 ? 48 : (slot == 36 || slot == 44) ? 0 : 32;
  d.carrier.horizontal = (slot == 36 || slot == 44) ? 0 : 100;
  d.carrier.cue = slot == 36 ? 0 : slot == 44 ? 69 : 20;
  // These are the two slots whose expected wind is 70. A nonzero word 0xc0 sets the flag and a
  // zero clears it, as CarrierWordsAndRoofPermission shows.
  d.carrier.fixed_radius = (slot == 24 || slot == 36) ? 1 : 0;
  d.descriptor4c = 0;
  // Retreat and selection come from the map for slots 21 to 24. The other four have 0 for both,
  // without a refusal for the missing words.
  d.retreat = carrier ? w(0x58) : 0;
  d.physical = static_cast<std::uint8_t>(index);
  d.selection = carrier ? static_cast<std::uint8_t>(w(0x48)) : 0;
  return d;
}

// The playable scheme gives the Napalm Strike a fire spread and a lifetime above 0.
GameWords strike_words() {
  // The zero check that NapalmFireProfile exercises would refuse slot 23 without these two values,
  // and every test that loops over all slots would fail with it.
  return playable_game_words();
}

TEST(ConfigureStrikeDispatch, EveryStrikeOfTheConstantMap) {
  const GameWords g = strike_words();
  for (const std::uint8_t slot : kStrikeSlots) {
    SCOPED_TRACE(int(slot));
    const auto built = configure_strike_dispatch(g, slot);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    const StrikeDispatch want = expected_strike(g, slot);
    // Goes from the small blocks to the whole, so that a mismatch in one mask or layout word is
    // reported on its own before the full comparison fails.
    EXPECT_EQ(built->payload.ballistic, want.payload.ballistic);
    EXPECT_EQ(built->payload.contact, want.payload.contact);
    EXPECT_EQ(built->payload.fire, want.payload.fire);
    EXPECT_EQ(built->payload.homing, want.payload.homing);
    EXPECT_EQ(built->payload.layout_words, want.payload.layout_words);
    EXPECT_EQ(built->payload, want.payload);
    EXPECT_EQ(built->carrier, want.carrier);
    EXPECT_EQ(*built, want);
  }
}

TEST(ConfigureStrikeDispatch, StrikesWithoutSchemeWordsBuildFromDefaults) {
  const GameWords g = playable_game_words();
  // Pairs of slot and default count for the strikes that need no word 0x70. Slots 21 to 24 have no
  // such default: a missing count there is a refusal.
  const std::pair<std::uint8_t, std::int32_t> counts[] = {{36, 1}, {39, 5}, {40, 5}, {44, 1}};
  for (const auto& [slot, count] : counts) {
    const auto built = configure_strike_dispatch(g, slot);
    ASSERT_TRUE(built.has_value()) << int(slot) << ": " << built.error().message();
    EXPECT_EQ(built->carrier.count, count) << int(slot);
    EXPECT_EQ(built->selection, 0) << int(slot);
  }
}

// States a few results as literals, apart from expected_strike, so that a mistake copied into both
// the builder and the expectation is still caught.
TEST(ConfigureStrikeDispatch, WorkedExamplesOfTheCarrierStrikes) {
  const GameWords g = strike_words();
  const StrikeDispatch air = configure_strike_dispatch(g, 21).value();
  EXPECT_EQ(air.carrier.spacing, 32);
  EXPECT_EQ(air.carrier.cue, 20);
  EXPECT_EQ(air.payload.ballistic.primary_fuse, 9000);
  EXPECT_EQ(air.payload.sprite, 478);
  EXPECT_EQ(air.payload.ballistic.collision_mask, 0xE45E00u);
  const StrikeDispatch mail = configure_strike_dispatch(g, 24).value();
  EXPECT_EQ(mail.carrier.fixed_radius, 1);
  EXPECT_EQ(mail.payload.ballistic.primary_fuse, 20000);
  const StrikeDispatch napalm = configure_strike_dispatch(g, 23).value();
  EXPECT_EQ(napalm.carrier.spacing, 48);
  EXPECT_EQ(napalm.payload.ballistic.primary_fuse, 1000);
  EXPECT_EQ(configure_strike_dispatch(g, 22)->payload.ballistic.collision_mask, 0xA45E00u);
  EXPECT_EQ(configure_strike_dispatch(g, 40)->payload.ballistic.collision_mask, 0x441E00u);
}

TEST(ConfigureStrikeDispatch, HomingStrikeSteeringGivesItsFireWords) {
  GameWords g = strike_words();
  // Delay 2 and duration 5 joined bit by bit give 7 for both fire words.
  set_map_word(g, 22, 0x10c, 2);
  set_map_word(g, 22, 0x110, 5);
  const StrikeDispatch d = configure_strike_dispatch(g, 22).value();
  EXPECT_EQ(d.payload.homing.delay, 2);
  EXPECT_EQ(d.payload.homing.duration, 5);
  EXPECT_EQ(d.payload.fire.child_delay, 7);
  EXPECT_EQ(d.payload.fire.generation, 7);
  // The generation keeps the low byte alone.
  set_map_word(g, 22, 0x10c, 0x100);
  // 0x100 | 0x23 is 0x123, and its low byte 0x23 is what the generation keeps.
  set_map_word(g, 22, 0x110, 0x23);
  EXPECT_EQ(configure_strike_dispatch(g, 22)->payload.fire.generation, 0x23);
}

TEST(ConfigureStrikeDispatch, CountAndSelectionFitAByte) {
  GameWords g = strike_words();
  // 255 is the largest value accepted for both words; 256 is refused with a text of its own for
  // each.
  set_map_word(g, 21, 0x70, 255);
  set_map_word(g, 21, 0x48, 255);
  const StrikeDispatch d = configure_strike_dispatch(g, 21).value();
  EXPECT_EQ(d.carrier.count, 255);
  EXPECT_EQ(d.selection, 255);
  set_map_word(g, 21, 0x70, 256);
  EXPECT_EQ(configure_strike_dispatch(g, 21).error().message(),
            "Strike count exceeds its original byte profile.");
  // The count has to be put back into range first. It is checked before the selection, so the 256
  // left from the step above would hide the refusal wanted here.
  set_map_word(g, 21, 0x70, 3);
  set_map_word(g, 21, 0x48, 256);
  EXPECT_EQ(configure_strike_dispatch(g, 21).error().message(),
            "Strike selection exceeds its original byte profile.");
  // Slot 39 takes its count from a default when the word is absent, but a word that is present has
  // to pass the same byte limit.
  EXPECT_EQ(
      configure_strike_dispatch(ScriptedGameWords(strike_words()).set(39, 0x70, 256), 39).error().message(),
      "Strike count exceeds its original byte profile.");
}

TEST(ConfigureStrikeDispatch, RemoteSelectorUpToTwo) {
  // Selectors 0 to 2 reach the payload unchanged and 3 is refused. Both slots are tried because
  // the named payload and the special payload refuse it with different texts.
  for (const std::int32_t remote : {0, 1, 2, 3}) {
    const auto air = configure_strike_dispatch(ScriptedGameWords(strike_words()).set(21, 0xe4, remote), 21);
    const auto donkey =
        configure_strike_dispatch(ScriptedGameWords(strike_words()).set(44, 0xe4, remote), 44);
    if (remote <= 2) {
      EXPECT_EQ(air->payload.remote, remote);
      EXPECT_EQ(donkey->payload.remote, remote);
    } else {
      EXPECT_EQ(air.error().message(), "Unsupported strike remote selector.");
      EXPECT_EQ(donkey.error().message(), "The special strike payload has an unsupported remote selector.");
    }
  }
}

TEST(ConfigureStrikeDispatch, NapalmFireProfile) {
  GameWords g = strike_words();
  // The fire spread in 0x130 and the lifetime in 0x134 are zeroed one at a time, with fresh words
  // in between, so each zero alone is shown to cause the refusal.
  set_map_word(g, 23, 0x130, 0);
  EXPECT_EQ(configure_strike_dispatch(g, 23).error().message(),
            "Napalm has an unavailable zero fire-spread/lifetime profile.");
  g = strike_words();
  set_map_word(g, 23, 0x134, 0);
  EXPECT_EQ(configure_strike_dispatch(g, 23).error().message(),
            "Napalm has an unavailable zero fire-spread/lifetime profile.");
  g = strike_words();
  set_map_word(g, 23, 0x12c, 256);
  EXPECT_EQ(configure_strike_dispatch(g, 23).error().message(),
            "Napalm flame count exceeds its original byte profile.");
  set_map_word(g, 23, 0x12c, 255);
  EXPECT_EQ(configure_strike_dispatch(g, 23)->payload.fire.generation, 255);
  // Word 0x124 may be absent or 2; a 1 is refused. The count of 255 set above plays no part, since
  // this line starts from fresh words.
  EXPECT_EQ(
      configure_strike_dispatch(ScriptedGameWords(strike_words()).set(23, 0x124, 1), 23).error().message(),
      "Napalm requires the retained fire-emission selector.");
  EXPECT_TRUE(configure_strike_dispatch(ScriptedGameWords(strike_words()).set(23, 0x124, 2), 23).has_value());
}

TEST(ConfigureStrikeDispatch, SpecialPayloadKeepsItsLayoutWords) {
  ScriptedGameWords words(strike_words());
  // Several words show up twice. 0xc8, 0xd0 and 0xfc set gravity, fuse and edge mask and are also
  // kept as numbers in layout_words. 0x90 gives the blast offset 4, but its layout word records
  // presence alone, so it is 1. 0x88 is present with value 0: late_notice becomes 0 while its
  // layout word is still 1.
  words.set(36, 0xc8, 120).set(36, 0xd0, 7000).set(36, 0x90, 4).set(36, 0x88, 0).set(36, 0xfc, 9);
  words.set(36, 0x108, 11).set(36, 0x10c, 12).set(36, 0x110, 13).set(36, 0xf8, 14).set(36, 0x80, 6);
  const StrikePayload p = configure_strike_dispatch(words, 36)->payload;
  EXPECT_EQ(p.ballistic.gravity, 120);
  EXPECT_EQ(p.ballistic.primary_fuse, 7000);
  EXPECT_EQ(p.ballistic.late_notice, 0);  // word 0x88 present and 0
  EXPECT_EQ(p.blast_y_offset, 4);
  EXPECT_EQ(p.footprint, 6);
  EXPECT_EQ(p.contact.edge_mask, 9);
  const std::array<std::int32_t, 16> rest = {0, 50, 3, 3, 0, 9, 11, 12, 13, 14, 1, 120, 7000, 1, 0, 1};
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(p.layout_words[i], rest[i]) << i;
  // Places past the sixteenth have to stay 0, so nothing else may be written there for this
  // payload.
  for (std::size_t i = rest.size(); i < p.layout_words.size(); ++i) EXPECT_EQ(p.layout_words[i], 0) << i;
  // Slot 44 has late_notice 0 by default. A word 0x88 of 5 turns it into 1, so the field holds
  // whether the word is nonzero and not the word itself.
  EXPECT_EQ(configure_strike_dispatch(ScriptedGameWords(strike_words()).set(44, 0x88, 5), 44)
                ->payload.ballistic.late_notice,
            1);
}

TEST(ConfigureStrikeDispatch, BodyModeChecks) {
  const GameWords g = strike_words();
  struct Case {
    std::uint8_t slot;
    std::int32_t mode;
    const char* message;  // nullptr: accepted
  };
  // Word 0xe8 may repeat the mode a strike already has but cannot change it: 2 for slot 22 and 3
  // for slots 21 and 36. Slots 36 and 44 answer a wrong mode with the text of the special payload.
  const Case cases[] = {
      {36, 3, nullptr},
      {36, 2, "The special strike payload requires its checked mode3 body."},
      {44, 4, "The special strike payload requires its checked mode3 body."},
      {22, 2, nullptr},
      {22, 3, "Strike payload has an unsupported retained physics mode."},
      {21, 3, nullptr},
      {21, 2, "Strike payload has an unsupported retained physics mode."},
      {40, 0, "Strike payload has an unsupported retained physics mode."},
  };
  for (const Case& c : cases) {
    const auto built = configure_strike_dispatch(ScriptedGameWords(g).set(c.slot, 0xe8, c.mode), c.slot);
    if (c.message == nullptr) {
      EXPECT_TRUE(built.has_value()) << int(c.slot) << " mode " << c.mode;
    } else {
      ASSERT_FALSE(built.has_value()) << int(c.slot) << " mode " << c.mode;
      EXPECT_EQ(built.error().message(), c.message);
    }
  }
}

TEST(ConfigureStrikeDispatch, Refusals) {
  const GameWords g = strike_words();
  struct Case {
    const char* what;
    ScriptedGameWords words;
    std::uint8_t slot;
    const char* message;
  };
  // The number in the missing-word texts is the slot, such as 21, and not the index 0 to 7. The
  // last two rows hold two faults each: a count of 300 is reported before the missing selection,
  // and a wrong descriptor before the missing count.
  const Case cases[] = {
      {"a rope", ScriptedGameWords(g), 29, "The selected descriptor is not a verified strike."},
      {"a sheep", ScriptedGameWords(g), 19, "The selected descriptor is not a verified strike."},
      {"other mode", ScriptedGameWords(g).set_descriptor(21, {3, 0, 499}), 21,
       "The strike's complete dispatch words are unsupported."},
      {"other subkind", ScriptedGameWords(g).set_descriptor(36, {3, 0, 0}), 36,
       "The strike's complete dispatch words are unsupported."},
      {"missing count", ScriptedGameWords(g).hide(21, 0x70), 21,
       "Strike 21 is missing checked GAME word 0x70."},
      {"missing selection", ScriptedGameWords(g).hide(24, 0x48), 24,
       "Strike 24 is missing checked GAME word 0x48."},
      {"missing power", ScriptedGameWords(g).hide(23, 0x98), 23,
       "Strike 23 is missing checked GAME word 0x98."},
      {"missing impulse", ScriptedGameWords(g).hide(21, 0x94), 21,
       "Strike 21 is missing checked GAME word 0x94."},
      {"missing offset", ScriptedGameWords(g).hide(22, 0x90), 22,
       "Strike 22 is missing checked GAME word 0x90."},
      {"missing steering delay", ScriptedGameWords(g).hide(22, 0x10c), 22,
       "Strike 22 is missing checked GAME word 0x10c."},
      {"missing flame count", ScriptedGameWords(g).hide(23, 0x12c), 23,
       "Strike 23 is missing checked GAME word 0x12c."},
      {"missing lifetime", ScriptedGameWords(g).hide(23, 0x134), 23,
       "Strike 23 is missing checked GAME word 0x134."},
      {"missing retreat", ScriptedGameWords(g).hide(21, 0x58), 21,
       "Strike 21 is missing checked GAME word 0x58."},
      {"steering kind", ScriptedGameWords(g).set(22, 0x108, 2), 22,
       "Homing Strike steering settings are unsupported."},
      {"negative steering", ScriptedGameWords(g).set(22, 0x110, -1), 22,
       "Homing Strike steering settings are unsupported."},
      {"count before selection", ScriptedGameWords(g).set(21, 0x70, 300).hide(21, 0x48), 21,
       "Strike count exceeds its original byte profile."},
      {"descriptor before count", ScriptedGameWords(g).set_descriptor(22, {3, 1, 499}).hide(22, 0x70), 22,
       "The strike's complete dispatch words are unsupported."},
  };
  for (const Case& c : cases) {
    const auto built = configure_strike_dispatch(c.words, c.slot);
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error().message(), c.message) << c.what;
  }
  // Steering kind 1 is accepted for slot 22, next to the 2 refused above. For slot 36 the same
  // word 0x108 is stored without this check, which is why 11 passed there.
  EXPECT_TRUE(configure_strike_dispatch(ScriptedGameWords(g).set(22, 0x108, 1), 22).has_value());
}

TEST(ConfigureStrikeDispatch, CarrierWordsAndRoofPermission) {
  ScriptedGameWords words(strike_words());
  // A word that is present wins even when it is 0, so 0x7c turns the default cue 20 into 0. Word
  // 0xc0 of 7 serves twice, as the payload's wind and, being nonzero, as fixed_radius 1.
  words.set(21, 0x74, 40).set(21, 0x78, 90).set(21, 0x7c, 0).set(21, 0xc0, 7).set(21, 0x4c, 1);
  const StrikeDispatch d = configure_strike_dispatch(words, 21).value();
  EXPECT_EQ(d.carrier.spacing, 40);
  EXPECT_EQ(d.carrier.horizontal, 90);
  EXPECT_EQ(d.carrier.cue, 0);
  EXPECT_EQ(d.carrier.fixed_radius, 1);
  EXPECT_EQ(d.payload.ballistic.wind, 7);  // the same word feeds the payload's wind
  EXPECT_EQ(d.descriptor4c, 1);
  // The reverse case: slot 24 has fixed_radius 1 by default, and an explicit 0 in word 0xc0 takes
  // it away.
  EXPECT_EQ(
      configure_strike_dispatch(ScriptedGameWords(strike_words()).set(24, 0xc0, 0), 24)->carrier.fixed_radius,
      0);
}

TEST(StrikeSlots, IndexAndSlotAgree) {
  // Checks both directions for each index, so strike_slot and strike_index have to stay inverse to
  // each other and keep the order of kStrikeSlots.
  for (std::uint8_t i = 0; i < kStrikeCount; ++i) {
    EXPECT_EQ(strike_slot(i), kStrikeSlots[i]);
    EXPECT_EQ(strike_index(kStrikeSlots[i]), i);
  }
  // 20 lies right below the first strike slot and has to give no index at all, not a neighbouring
  // one.
  EXPECT_FALSE(strike_index(20).has_value());
}

}  // namespace
}  // namespace zk::weapons
