// The event descriptions against the worked texts, and the captions panel's live labels and
// sections as a screen reader finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zk/hotseat_panels/match_captions.h"
#include "zk/ui_testkit/harness.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::hotseat_panels {
namespace {

namespace ev = shell::match_events;

// Each row pairs one event with its whole text, so a changed separator or word fails. Kinds with
// optional parts or several outcomes have more than one row.
TEST(MatchEventText, EveryKindReadsItsTemplate) {
  struct Case {
    shell::CommittedMatchEvent event;
    std::string text;
  };
  // Explosion positions are 16.16 fixed point: -98304 is -1.5 and reads -2, and 10 * 65536 + 32768
  // is 10.5 and reads 10, so neither cutting toward zero (-1) nor rounding halves away from zero
  // (11) would pass. In WeaponUsed an absent value, a stock of 0 and Bounce::kNone each leave
  // their part out of the line. Crate selectors 0 and 60 read as bare numbers, an empty delay mask
  // leaves the prefix with its trailing space, and a draw does not mention the team number it
  // carries.
  const Case cases[] = {
      {ev::HealthRemoved{1, 2, 30, 70},
       "Team 1 tumbet 2 \u00b7 Health removed: 30 \u00b7 Remaining health: 70"},
      {ev::RemovedFromMatch{3, 0}, "Team 3 tumbet 0 \u00b7 Removed from the match"},
      {ev::TurnStarted{2, 1}, "Team 2 tumbet 1 \u00b7 Turn started"},
      {ev::ControlsEnded{4}, "Team 4 \u00b7 Controls ended"},
      {ev::AttackLaunched{}, "Attack launched"},
      {ev::WeaponUsed{1, 7, 0, std::nullopt, ev::Bounce::kNone, std::nullopt},
       "Team 1 \u00b7 Weapon selector 7"},
      {ev::WeaponUsed{1, 7, 3, 5, ev::Bounce::kHigh, std::nullopt},
       "Team 1 \u00b7 Weapon selector 7 \u00b7 Stock: 3 \u00b7 Fuse: 5 seconds \u00b7 Bounce: high"},
      {ev::WeaponUsed{2, 1, std::nullopt, std::nullopt, ev::Bounce::kLow, 2},
       "Team 2 \u00b7 Weapon selector 1 \u00b7 Bounce: low \u00b7 Quantity: 2"},
      {ev::Explosion{-98304, 10 * 65536 + 32768}, "Explosion at landscape position -2, 10"},
      {ev::LandscapeChanged{}, "Landscape changed"},
      {ev::ObjectSplashed{}, "An object splashed into water"},
      {ev::WeaponCrateDropped{5}, "Weapon crate dropped \u00b7 Team context 5"},
      {ev::CrateCollected{1, 2, ev::HealthCrate{25}},
       "Team 1 tumbet 2 collected health crate; configured amount 25"},
      {ev::CrateCollected{1, 2, ev::WeaponCrate{0, 1}},
       "Team 1 tumbet 2 collected weapon crate; weapon selector 0; quantity 1"},
      {ev::CrateCollected{1, 2, ev::WeaponCrate{60, 3}},
       "Team 1 tumbet 2 collected weapon crate; weapon selector 60; quantity 3"},
      {ev::CrateCollected{1, 2, ev::SpecialCrate{}}, "Team 1 tumbet 2 collected special crate"},
      {ev::SuddenDeath{}, "Sudden death"},
      {ev::WeaponDelaysEnded{1, 0}, "Team 1 \u00b7 Weapon delays ended: "},
      {ev::RoundComplete{0, 2}, "Round complete \u00b7 Team 2 wins"},
      {ev::RoundComplete{1, 2}, "Round complete \u00b7 Draw"},
  };
  // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(describe_match_event(c.event), c.text);
}

TEST(MatchEventText, WeaponDelaysListShortNamesOfBitsOneToFortyEight) {
  // The mask sets bits 0, 1, 48 and 60: both ends of the accepted range and one bit outside each
  // end.
  const std::string text = describe_match_event(ev::WeaponDelaysEnded{
      3, (std::uint64_t{1} << 1) | (std::uint64_t{1} << 48) | 1U | (std::uint64_t{1} << 60)});
  const std::string prefix = "Team 3 \u00b7 Weapon delays ended: ";
  // Must stop the test on failure: substr below throws when the text is shorter than the prefix.
  ASSERT_TRUE(text.starts_with(prefix));
  const std::string list = text.substr(prefix.size());
  // Bit 0 and the bits above 48 are ignored; slot 1 first, then slot 48.
  EXPECT_EQ(list, fmt::format("{}, Magic Bullet", weapons::game_slot_short_name(1)));
  // With an empty name for slot 1 the comparison above would still hold for a list starting with a
  // bare comma.
  EXPECT_FALSE(weapons::game_slot_short_name(1).empty());
}

// Slot 48 has a name, unlike selectors 0 and 60 in the table above. Only the text around the name
// is pinned, and the absence of "weapon selector" shows that the numeric form was not used.
TEST(MatchEventText, WeaponCrateNamesTheSlotsLongName) {
  const std::string text = describe_match_event(ev::CrateCollected{1, 1, ev::WeaponCrate{48, 2}});
  EXPECT_TRUE(text.starts_with("Team 1 tumbet 1 collected weapon crate; "));
  EXPECT_TRUE(text.ends_with("; quantity 2"));
  EXPECT_EQ(text.find("weapon selector"), std::string::npos);
}

TEST(SoundCaptionDescription, UnmappedCueThirtyOneReadsHexWithTheEnvironmentNote) {
  shell::CaptionLog log;
  // The note brings its own leading space because it is joined straight onto the sentence before
  // it.
  log.environment_note = " A tumbet skid effect was committed.";
  const shell::CommittedSoundCaption unmapped{.world = true,
                                              .appearance = 4,
                                              .text = "World \u00b7 Sound: Splash",
                                              .cue_id = 31,
                                              .asset_mapped = false};
  EXPECT_EQ(sound_caption_description(log, unmapped),
            "Committed cue 0x1f has no recovered asset mapping; a non-audio fallback is shown. A tumbet skid "
            "effect "
            "was committed. World appearance 4.");
  // The cue id is again 31, so the fixed description comes from the mapping flag and not from the
  // number.
  const shell::CommittedSoundCaption mapped{
      .text = "Team 1 \u00b7 Voice: Hello", .cue_id = 31, .asset_mapped = true};
  log.environment_note.reset();
  EXPECT_EQ(sound_caption_description(log, mapped), std::string(kMappedSoundDescription));
}

// A log filled past its limit of eight events. The sound leaves asset_mapped unset, and the panel
// test below expects the unmapped wording for it.
shell::CaptionLog nine_events(std::uint64_t session) {
  shell::CaptionLog log;
  log.session_id = session;
  // The team number equals the event's place in the sequence, so a row's text tells which events
  // were kept: team 1 is dropped, teams 2 to 9 stay.
  for (std::uint8_t i = 1; i <= 9; ++i) log.add_event({i, ev::TurnStarted{i, 0}});
  log.add_sound({.text = "Team 1 \u00b7 Sound: Fire", .batch_tick = 9, .cue_id = 31});
  return log;
}

TEST(MatchCaptionsPanel, NineEventsLeaveTheLastEightWithTheNewestLive) {
  shell::CaptionLog log = nine_events(7);
  ASSERT_EQ(log.events.size(), 8U);
  // The lambda holds the log by reference, so assigning a new log later changes what the next
  // frame draws.
  ui_testkit::UiHarness harness([&](ui::Ui& root) { match_captions_panel(log, root); });
  harness.frame();
  const ui::AccessNode* latest = harness.find_node(ui::Role::Label, kLatestEventLabel);
  ASSERT_NE(latest, nullptr);
  EXPECT_EQ(latest->value, "Team 9 tumbet 0 \u00b7 Turn started");
  EXPECT_EQ(latest->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(latest->atomic);
  EXPECT_EQ(latest->description, std::string(kLatestEventDescription));
  const ui::AccessNode* sound = harness.find_node(ui::Role::Label, kLatestSoundLabel);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(sound->description->starts_with("Committed cue 0x1f has no recovered asset mapping"));

  // Closed, the section lists nothing; open, the eight retained events oldest first.
  EXPECT_EQ(harness.find_node(ui::Role::Label, "Team 2 tumbet 0 \u00b7 Turn started"), nullptr);
  ASSERT_TRUE(harness.click_node(ui::Role::Button, kRecentEventsTitle));
  harness.frame();
  EXPECT_EQ(harness.find_node(ui::Role::Label, "Team 1 tumbet 0 \u00b7 Turn started"), nullptr);
  std::vector<std::string> rows;
  for (const auto& [id, node] : harness.tree().nodes) {
    // The latest-event label also carries team 9's line, as its value. Leaving out live nodes
    // keeps it from being counted with the section's rows.
    const std::string name = ui_testkit::node_name(node);
    if (node.role == ui::Role::Label && name.ends_with("Turn started") && node.live == ui::LiveRegion::Off)
      rows.push_back(name);
  }
  ASSERT_EQ(rows.size(), 8U);
  EXPECT_TRUE(std::ranges::find(rows, "Team 2 tumbet 0 \u00b7 Turn started") != rows.end());

  // A new match starts with the sections closed.
  log = nine_events(8);
  // This log repeats the same nine events under session 8 instead of 7, so only the changed
  // session id can have closed the section. Team 2's event is still in the log, which makes its
  // missing row a sign of the closed section.
  harness.frame();
  EXPECT_EQ(harness.find_node(ui::Role::Label, "Team 2 tumbet 0 \u00b7 Turn started"), nullptr);
}

// With neither events nor sounds, both live labels are absent altogether, not present with empty
// text.
TEST(MatchCaptionsPanel, AnEmptyLogDrawsNothing) {
  const shell::CaptionLog log;
  ui_testkit::UiHarness harness([&](ui::Ui& root) { match_captions_panel(log, root); });
  harness.frame();
  EXPECT_EQ(harness.find_node(ui::Role::Label, kLatestEventLabel), nullptr);
  EXPECT_EQ(harness.find_node(ui::Role::Label, kLatestSoundLabel), nullptr);
}

}  // namespace
}  // namespace zk::hotseat_panels
