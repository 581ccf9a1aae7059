// The root HUD: its state at construction, the caption ring and its text rules, the captions raised
// from the caption tables and the turn activation announcement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/configuration/match_configuration.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/team_list.h"
#include "zk/sim/random.h"

namespace zk::engine {
namespace {

// Caption tables that answer with a scripted result and remember what they were asked.
class ScriptedCaptionTables final : public RootCaptionTables {
 public:
  // The parameter is held as an owning string because the call receives a view, whose characters
  // may be gone by the time a test looks at the record.
  struct Call {
    std::uint32_t kind = 0;
    std::uint8_t byte = 0;
    std::uint32_t selector = 0;
    std::string parameter;
  };
  // Three outcomes can be scripted: a text, an empty optional for tables that have no caption to
  // give, and an error. The empty optional is still a success.
  std::expected<std::optional<std::string>, base::TextError> answer = std::optional<std::string>("caption");
  // Mutable because the overridden read is const and still has to record.
  mutable std::vector<Call> calls;

  std::expected<std::optional<std::string>, base::TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t byte, std::uint32_t selector,
      std::string_view parameter) const override {
    // Recorded before the answer is returned, so a call that fails is listed as well.
    calls.push_back({kind, byte, selector, std::string(parameter)});
    return answer;
  }
};

// Gives the same settings for any slot, or none by default, and records the slots asked for. An
// empty record therefore proves that the lookup was not reached.
class FixedFuseSettings final : public SelectedFuseSettings {
 public:
  std::optional<FuseSettings> settings;
  mutable std::vector<std::uint64_t> slots;

  std::optional<FuseSettings> selected_fuse_settings(std::span<const configuration::ConfigTeam>,
                                                     std::uint64_t slot) const override {
    slots.push_back(slot);
    return settings;
  }
};

// The tests address these names by a flat slot number with eight slots to a team: slot 0 is Ada,
// slot 8 is Bram, and slot 11 = 1 * 8 + 3 is Corin.
std::vector<configuration::ConfigTeam> two_teams() {
  std::vector<configuration::ConfigTeam> teams(2);
  const auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  teams[0].tumbet_names[0] = bytes("Ada");
  teams[1].tumbet_names[0] = bytes("Bram");
  teams[1].tumbet_names[3] = bytes("Corin");
  return teams;
}

constexpr FuseSettings kFuse{{3, 1, 4, 1, 5, 9, 2}};

TEST(EngineRootHud, NewMatchHud) {
  // Six is the largest count that works; the death test below shows that seven does not.
  for (std::uint64_t count : {0u, 3u, 6u}) {
    const RootHud hud = new_root_hud(count);
    ASSERT_EQ(hud.teams.size(), count);
    // Team numbers start at 1, so position 0 holds team 1.
    for (std::uint64_t i = 0; i < count; ++i) EXPECT_EQ(hud.teams[i], i + 1);
    for (const RootHudEntry& e : hud.entries) {
      EXPECT_EQ(e.tag, kRootHudEmptyTag);
      EXPECT_FALSE(e.fuse.has_value());
      EXPECT_EQ(e.caption(), "");
    }
    EXPECT_EQ(hud.write, 0u);
    EXPECT_EQ(hud.read, 0u);
    EXPECT_TRUE(hud.ring_empty());
  }
}

TEST(EngineRootHud, TeamOrderWordsFeedTheTeamRows) {
  RootHud hud = new_root_hud(3);
  const TeamOrderWords still = hud.order;
  EXPECT_EQ(still.order_swap_index, -1);
  EXPECT_EQ(still.order_shift_mode, 0);
  // The last number of a row is 16.16 fixed point. With three teams, row i stands at i - 3 units,
  // from -196608 up to -65536, so the last row ends one unit before zero.
  EXPECT_EQ(lay_out_team_rows(hud.teams, still),
            (std::vector<TeamRow>{{1, 0, -3 * 65536}, {2, 0, -2 * 65536}, {3, 0, -1 * 65536}}));

  hud.order.order_shift_mode = 1;
  hud.order.order_shift_index = 2;
  hud.order.order_shift_amount = 32768;
  hud.order.order_swap_progress = 7;
  const TeamOrderWords shifted = hud.order;
  EXPECT_EQ(shifted.order_shift_mode, 1);
  EXPECT_EQ(shifted.order_shift_index, 2);
  EXPECT_EQ(shifted.order_shift_amount, 32768);
  EXPECT_EQ(shifted.order_swap_progress, 7);
  // The shift of half a unit moves the last row from -65536 to -32768. The swap progress of 7
  // leaves this row unaffected.
  EXPECT_EQ(lay_out_team_rows(hud.teams, shifted).back(), (TeamRow{3, 0, -65536 + 32768}));
}

TEST(EngineRootHudDeathTest, SevenTeamsBreakTheTeamCapacity) {
  // The call runs in a child process, whose error output has to contain the quoted text; the cast
  // discards a result that is never produced.
  EXPECT_DEATH((void)new_root_hud(7), "checked registered root HUD team capacity");
}

TEST(EngineRootHud, SeventhWaitingCaptionFillsTheRing) {
  RootHud hud = new_root_hud(2);
  // The ring has eight entries but holds seven at most. Equal read and write positions mean empty,
  // so an eighth caption would make a full ring look like an empty one.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(push_root_caption(hud, "caption " + std::to_string(i), 30));
  EXPECT_TRUE(hud.ring_full());
  EXPECT_EQ(hud.waiting(), 7u);
  // Comparing the whole HUD also proves that a refused push leaves the free entry at the write
  // position untouched.
  const RootHud full = hud;
  EXPECT_FALSE(push_root_caption(hud, "dropped", 30));
  EXPECT_EQ(hud, full);

  // A clearing caption is never dropped: it empties the ring and becomes the only waiting entry.
  hud.timer = 55;
  // The leading mark is an instruction and is not stored, so the entry reads "fresh". The word 31
  // differs from the earlier 30 so that a stale word in entry 0 would show.
  EXPECT_TRUE(push_root_caption(hud, "!fresh", 31));
  EXPECT_EQ(hud.waiting(), 1u);
  EXPECT_EQ(hud.timer, 0u);
  EXPECT_EQ(hud.read, 0u);
  EXPECT_EQ(hud.write, 1u);
  EXPECT_EQ(hud.entries[0].caption(), "fresh");
  EXPECT_EQ(hud.entries[0].caption_word, 31u);
  EXPECT_EQ(hud.entries[0].tag, kRootHudCaptionTag);
}

TEST(EngineRootHud, RingWrapsAroundTheReadPosition) {
  RootHud hud = new_root_hud(2);
  // Starting at 6 makes seven pushes cross the end of the array. They land in 6, 7, 0, 1, 2, 3 and
  // 4, and write stops at (6 + 7) % 8 = 5, one short of read.
  hud.read = 6;
  hud.write = 6;
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(push_root_caption(hud, std::to_string(i), 0));
  EXPECT_EQ(hud.write, 5u);
  EXPECT_EQ(hud.entries[6].caption(), "0");
  EXPECT_EQ(hud.entries[7].caption(), "1");
  EXPECT_EQ(hud.entries[0].caption(), "2");
  EXPECT_FALSE(push_root_caption(hud, "x", 0));
  // Clearing moves write back to read; it does not send both positions to 0.
  clear_root_captions(hud);
  EXPECT_EQ(hud.write, 6u);
  EXPECT_EQ(hud.read, 6u);
}

TEST(EngineRootHud, CaptionTextRules) {
  const std::string hundred(100, 'a');
  std::string with_zero = "abcde";
  // The zero byte is appended separately because a string built from a plain literal would end at
  // it and lose "fgh".
  with_zero += '\0';
  with_zero += "fgh";
  struct Case {
    std::string text;
    std::string stored;
  };
  // The mark is taken off before the text is cut to 80 characters, so "!" with 100 letters keeps
  // 80 and not 79. One mark is removed at most, and an embedded zero ends the text. Empty texts
  // are still pushed and take up an entry.
  const Case cases[] = {
      {hundred, std::string(80, 'a')},
      {"!" + std::string(100, 'b'), std::string(80, 'b')},
      {with_zero, "abcde"},
      {"", ""},
      {"!", ""},
      {"!!twice", "!twice"},
      {std::string(80, 'c'), std::string(80, 'c')},
  };
  for (const Case& c : cases) {
    RootHud hud = new_root_hud(2);
    ASSERT_TRUE(push_root_caption(hud, c.text, 16));
    const RootHudEntry& e = hud.entries[0];
    EXPECT_EQ(e.caption(), c.stored);
    EXPECT_EQ(e.text[80], '\0');
    // Bytes after the text must be zero up to the end of the 81-byte array, since other tests
    // compare entries and whole HUDs by value.
    for (std::size_t i = c.stored.size(); i < e.text.size(); ++i) EXPECT_EQ(e.text[i], '\0');
    EXPECT_FALSE(e.fuse.has_value());
    EXPECT_EQ(e.caption_word, 16u);
  }
}

TEST(EngineRootHud, RaisedCaptionDrawsThePlayWordOnce) {
  ScriptedCaptionTables tables;
  RootHud hud = new_root_hud(2);
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(1234);
  // A copy of the play generator is drawn alongside the real one. It predicts the selector and,
  // compared afterwards, shows that exactly one draw was made.
  sim::EngineRandom expected_play = random.play;
  const std::uint32_t selector = expected_play.draw();

  tables.answer = std::optional<std::string>("Kill number 3");
  ASSERT_TRUE(raise_root_caption(hud, random, tables, 5, 3, 19, "param").has_value());
  ASSERT_EQ(tables.calls.size(), 1u);
  EXPECT_EQ(tables.calls[0].kind, 5u);
  EXPECT_EQ(tables.calls[0].byte, 3);
  EXPECT_EQ(tables.calls[0].selector, selector);
  EXPECT_EQ(tables.calls[0].parameter, "param");
  EXPECT_EQ(random.play, expected_play);
  // All streams start from the same seed, so equality with a fresh generator means that setup and
  // effects were not drawn from.
  EXPECT_EQ(random.setup, sim::EngineRandom{1234});
  EXPECT_EQ(random.effects, sim::EngineRandom{1234});
  EXPECT_EQ(hud.waiting(), 1u);
  EXPECT_EQ(hud.entries[0].caption(), "Kill number 3");
  EXPECT_EQ(hud.entries[0].caption_word, 19u);

  // Tables that give nothing still cost the draw, and add no entry.
  tables.answer = std::optional<std::string>();
  // The reference copy is advanced by hand to stay in step with the draw that the next call makes.
  expected_play.draw();
  ASSERT_TRUE(raise_root_caption(hud, random, tables, 2, 0, 23, "").has_value());
  EXPECT_EQ(random.play, expected_play);
  EXPECT_EQ(hud.waiting(), 1u);
}

TEST(EngineRootHud, RaisedCaptionErrorLeavesNoTrace) {
  ScriptedCaptionTables tables;
  // The double does not check the count of 16 itself; the error is scripted, and the test follows
  // its text through unchanged.
  tables.answer = std::unexpected(base::TextError("Caption kill count must be in1..=15."));
  RootHud hud = new_root_hud(2);
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(99);
  const RootHud hud_before = hud;
  const sim::EngineRandomSet random_before = random;
  const auto r = raise_root_caption(hud, random, tables, 5, 16, 32, "");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Caption kill count must be in1..=15.");
  EXPECT_EQ(hud, hud_before);
  // On an error the play generator is as before the call, unlike the empty answer above, which
  // does use up a draw.
  EXPECT_EQ(random, random_before);
}

TEST(EngineRootHud, ActivationWithoutSelectedWeapon) {
  ScriptedCaptionTables tables;
  tables.answer = std::optional<std::string>("Bram is up");
  FixedFuseSettings fuses;
  const auto teams = two_teams();
  RootHud hud = new_root_hud(2);
  std::vector<TurnAnnouncement> list;
  ASSERT_TRUE(
      announce_turn_activation(hud, CaptionContext{tables}, teams, fuses, 8, 4, 17, list).has_value());
  ASSERT_EQ(tables.calls.size(), 1u);
  EXPECT_EQ(tables.calls[0].kind, kActivationCaptionKind);
  // Just the low byte of the selector is compared with the 17 that was passed in; the test makes
  // no demand on the higher bits.
  EXPECT_EQ(tables.calls[0].selector & 0xFFu, 17u);
  EXPECT_EQ(tables.calls[0].parameter, "Bram");
  EXPECT_EQ(fuses.slots, std::vector<std::uint64_t>{8});
  EXPECT_EQ(hud.waiting(), 1u);
  EXPECT_EQ(hud.entries[0].caption(), "Bram is up");
  // The caption word is 16 plus the argument after the slot: 4 gives 20 here, and 7 gives 23 in
  // the next test.
  EXPECT_EQ(hud.entries[0].caption_word, 20u);
  // The fuse lookup was made but gave nothing, so there is neither a second ring entry nor an
  // announcement.
  EXPECT_TRUE(list.empty());
}

TEST(EngineRootHud, ActivationWithFuseSettings) {
  ScriptedCaptionTables tables;
  FixedFuseSettings fuses;
  fuses.settings = kFuse;
  const auto teams = two_teams();
  RootHud hud = new_root_hud(2);
  std::vector<TurnAnnouncement> list;
  ASSERT_TRUE(
      announce_turn_activation(hud, CaptionContext{tables}, teams, fuses, 11, 7, 0, list).has_value());
  EXPECT_EQ(tables.calls[0].parameter, "Corin");
  ASSERT_EQ(hud.waiting(), 2u);
  EXPECT_EQ(hud.entries[0].caption_word, 23u);
  const RootHudEntry& activation = hud.entries[1];
  EXPECT_EQ(activation.tag, kRootHudCaptionTag);
  // The ring entry counts teams from 1, while the announcement in the list below counts from 0.
  // Slot 11 therefore appears as team 2 in one and as 1 in the other.
  EXPECT_EQ(activation.team, 2u);
  EXPECT_EQ(activation.fuse, kFuse);
  EXPECT_EQ(activation.caption_word, kTurnActivationCaptionWord);
  // An activation entry has no text of its own; it is told from a name caption by its fuse
  // settings and its caption word.
  EXPECT_EQ(activation.text, (std::array<char, 81>{}));
  EXPECT_EQ(list, (std::vector<TurnAnnouncement>{{1, kFuse}}));
}

TEST(EngineRootHud, ActivationIntoAFullRingStillAnnounces) {
  ScriptedCaptionTables tables;
  tables.answer = std::optional<std::string>();  // no name caption
  FixedFuseSettings fuses;
  fuses.settings = kFuse;
  const auto teams = two_teams();
  RootHud hud = new_root_hud(2);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(push_root_caption(hud, "waiting", 0));
  const RootHud full = hud;
  std::vector<TurnAnnouncement> list;
  ASSERT_TRUE(announce_turn_activation(hud, CaptionContext{tables}, teams, fuses, 0, 0, 0, list).has_value());
  // The activation entry is dropped like any other caption when the ring is full, but the
  // announcement list is filled regardless.
  EXPECT_EQ(hud, full);
  EXPECT_EQ(list, (std::vector<TurnAnnouncement>{{0, kFuse}}));
}

TEST(EngineRootHud, ActivationPrefixClearsBeforeTheActivationEntry) {
  ScriptedCaptionTables tables;
  FixedFuseSettings fuses;
  fuses.settings = kFuse;
  const auto teams = two_teams();
  struct Case {
    std::optional<std::string> prefix;
    std::uint64_t waiting;
  };
  // Three older captions, the name caption, and the activation entry: a "!" prefix drops all but the last.
  const Case cases[] = {
      {std::nullopt, 5}, {std::string(), 5}, {std::string("go"), 5}, {std::string("!go"), 1}};
  for (const Case& c : cases) {
    RootHud hud = new_root_hud(2);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(push_root_caption(hud, "older", 0));
    hud.timer = 9;
    std::vector<TurnAnnouncement> list;
    ASSERT_TRUE(announce_turn_activation(hud, CaptionContext{tables, c.prefix}, teams, fuses, 0, 0, 0, list)
                    .has_value());
    EXPECT_EQ(hud.waiting(), c.waiting);
    // The newest entry lies one before write. Adding 7 modulo 8 steps back without going below
    // zero: write 5 gives entry 4, and write 1 after a clear gives entry 0.
    EXPECT_EQ(hud.entries[(hud.write + 7) % 8].fuse, kFuse);
    // The timer returns to 0 together with the clear; without one it keeps its 9.
    EXPECT_EQ(hud.timer, c.waiting == 1 ? 0u : 9u);
  }
}

TEST(EngineRootHud, CaptionOverAnActivationEntryKeepsItsTeamWords) {
  ScriptedCaptionTables tables;
  tables.answer = std::optional<std::string>();
  FixedFuseSettings fuses;
  fuses.settings = kFuse;
  const auto teams = two_teams();
  RootHud hud = new_root_hud(2);
  // Planted by hand to show that the activation sets the entry's team but leaves this word alone.
  hud.entries[0].team_word = 4;
  std::vector<TurnAnnouncement> list;
  ASSERT_TRUE(announce_turn_activation(hud, CaptionContext{tables}, teams, fuses, 9, 0, 0, list).has_value());
  EXPECT_EQ(hud.entries[0].team, 2u);
  EXPECT_EQ(hud.entries[0].team_word, 4u);

  // Rewinding both positions makes the next caption reuse entry 0, where the activation's data
  // still stands.
  hud.read = 0;
  hud.write = 0;
  ASSERT_TRUE(push_root_caption(hud, "after", 40));
  const RootHudEntry& e = hud.entries[0];
  EXPECT_EQ(e.tag, kRootHudCaptionTag);
  EXPECT_FALSE(e.fuse.has_value());
  EXPECT_EQ(e.caption(), "after");
  EXPECT_EQ(e.caption_word, 40u);
  // A caption replaces tag, fuse, text and caption word, while the two team fields keep what the
  // earlier entry left, so they say nothing about the new caption.
  EXPECT_EQ(e.team, 2u);
  EXPECT_EQ(e.team_word, 4u);

  // A longer text stored before leaves no bytes behind a shorter one.
  hud.write = 0;
  ASSERT_TRUE(push_root_caption(hud, "ab", 40));
  // Without clearing the tail, "ab" written over "after" would leave "ter" behind it; the expected
  // array is zero after its two letters.
  EXPECT_EQ(hud.entries[0].text, (std::array<char, 81>{'a', 'b'}));
}

TEST(EngineRootHud, ActivationCaptionErrorChangesNothing) {
  ScriptedCaptionTables tables;
  tables.answer = std::unexpected(base::TextError("Caption name exceeds its128-byte host bound."));
  FixedFuseSettings fuses;
  fuses.settings = kFuse;
  const auto teams = two_teams();
  RootHud hud = new_root_hud(2);
  const RootHud before = hud;
  std::vector<TurnAnnouncement> list;
  const auto r = announce_turn_activation(hud, CaptionContext{tables}, teams, fuses, 0, 0, 0, list);
  ASSERT_FALSE(r.has_value());
  // The table's own message is not passed on here; it is replaced by a fixed session error, unlike
  // in raise_root_caption.
  EXPECT_EQ(r.error(), MovementSessionError::invalid("activation caption data"));
  EXPECT_EQ(r.error().message(), "movement session: invalid activation caption data");
  EXPECT_EQ(hud, before);
  EXPECT_TRUE(list.empty());
  // The name caption is raised before the fuse lookup, so its failure stops the activation before
  // the lookup is made.
  EXPECT_TRUE(fuses.slots.empty());
}

}  // namespace
}  // namespace zk::engine
