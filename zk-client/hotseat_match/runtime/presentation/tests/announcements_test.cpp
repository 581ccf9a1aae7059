// The announcement and the pre-action banner through the world paint pass: the composed texts and
// their bounds, the selectors, the requests handed to the announcement surface, and failures that
// are shown as diagnostics while the pass goes on.
#include "zk/presentation/announcements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "world_texts_doubles.h"

namespace zk::presentation::announcements_test {
namespace {

using test::ForwardingHarness;
using test::world_packet;

// One unit in 16.16 fixed point; the expected offsets below are written as multiples of it.
constexpr std::int32_t kOne = 0x10000;

// A record for everybody that carries its text directly, with no captions involved. Text longer
// than the array is cut to fit, so the test with 81 bytes depends on the array having room for
// more than 80. The default selector 17 is the lowest one that is painted.
AnnouncementRecord literal_record(std::string_view text, std::int32_t selector = 17) {
  AnnouncementRecord record;
  record.scope_tag = kAnnouncementForEverybody;
  record.form = kLiteralAnnouncementForm;
  record.selector = selector;
  std::copy(text.begin(), text.begin() + std::min(text.size(), record.literal_text.size()),
            record.literal_text.begin());
  return record;
}

// The letter in each template shows which clause produced which part of a composed text. The side
// words are picked by index, so side 1 is "right". The unit suffix is used by the banner tests.
AnnouncementCaptions captions() {
  AnnouncementCaptions c;
  c.weapon_names = {"Bazooka", "Grenade"};
  c.templates = {"A:%s", " B:%d", " C:%d %s", " D:%s %s", " E:%s %d"};
  c.side_words = {"left", "right"};
  c.clause_c_word = "cw";
  c.clause_d_word = "dw";
  c.clause_e_word = "ew";
  c.unit_suffix = "sec";
  return c;
}

// One announcement painted from slot 0 with the queue shown.
struct AnnouncementRun {
  ForwardingHarness h;
  // Only slot 0 is filled and marked as shown. Tests change the queue, the captions or the state
  // through `h` after construction and before run().
  explicit AnnouncementRun(const AnnouncementRecord& record) {
    h.painters.announcements.queue.slots[0] = record;
    h.painters.announcements.queue.shown = 1;
    h.painters.announcements.caption_resources = captions();
  }
  void run() {
    WorldQueue queue;
    queue.push_back(world_packet(HudCuePacket{3, 0, 0}));
    (void)h.run(std::move(queue));
    // The pass must succeed even for a refused announcement, because refusals land in the HUD
    // diagnostics and not in the result. A failing ASSERT here only leaves run(), so the test body
    // goes on and checks its own expectations.
    ASSERT_TRUE(h.result().has_value());
  }
  [[nodiscard]] const std::vector<AnnouncementRequest>& requests() const {
    return h.painters.announcements.requests;
  }
  [[nodiscard]] const std::vector<std::string>& diagnostics() const { return h.paint.hud.diagnostics; }
};

TEST(Announcements, ALiteralOfEightyBytesIsPaintedWholeAndEightyOneAreRefused) {
  {
    AnnouncementRun run(literal_record(std::string(80, 'x')));
    run.run();
    ASSERT_EQ(run.requests().size(), 1u);
    EXPECT_EQ(run.requests()[0].text, std::string(80, 'x'));
    EXPECT_TRUE(run.diagnostics().empty());
  }
  {
    // One byte too many refuses the whole literal. A caption is treated differently and is cut to
    // 80 bytes, as a later test shows.
    AnnouncementRun run(literal_record(std::string(81, 'x')));
    run.run();
    EXPECT_TRUE(run.requests().empty());
    EXPECT_EQ(run.diagnostics(),
              (std::vector<std::string>{"The original announcement text exceeds its source bound."}));
  }
}

TEST(Announcements, TheRequestCarriesTheSurfaceTheOffsetAndTheKey) {
  AnnouncementRun run(literal_record("Hello", 20));
  run.h.painters.announcements.queue.slide = 2 * kOne;
  run.h.painters.announcement_state.announcement_offset = kOne / 2;
  // The view is 800.5 wide and starts at x = 10. The expected surface width of 800 shows that the
  // left edge is subtracted and the fraction dropped.
  run.h.paint.inputs.view_rect = ui::Rect{{10.0F, 0.0F}, {810.5F, 600.0F}};
  run.run();
  ASSERT_EQ(run.requests().size(), 1u);
  const AnnouncementRequest& r = run.requests()[0];
  EXPECT_EQ(r.text, "Hello");
  EXPECT_EQ(r.selector, 20);
  EXPECT_EQ(r.offset_x, 0);
  // The slide of 2 counts 24 units each, which is 48; the half-unit announcement offset adds 10
  // and the fixed part takes away 248. That makes -190 units, or -12451840 in fixed point.
  EXPECT_EQ(r.offset_y, 24 * 2 * kOne + 10 * kOne - 248 * kOne);
  EXPECT_EQ(r.surface_width, 800);
  EXPECT_EQ(r.widget_key, "original-queued-announcement");
  EXPECT_EQ(r.label, "Game announcement");
  // An announcement carries no description and team 0, whereas the banner requests below set both.
  EXPECT_FALSE(r.description.has_value());
  EXPECT_EQ(r.team, 0u);
  // The surface height stays 480 although the view is 600 high; only the width follows the view.
  EXPECT_EQ(run.h.painters.announcements.surfaces[0], (std::array<std::int32_t, 2>{800, 480}));
}

TEST(Announcements, OnlySelectorsSeventeenToTwentyThreeArePainted) {
  // The two values on each edge of the accepted range: 16 and 24 are just outside, 17 and 23 just
  // inside.
  for (const auto& [selector, painted] :
       std::vector<std::pair<std::int32_t, bool>>{{16, false}, {17, true}, {23, true}, {24, false}}) {
    AnnouncementRun run(literal_record("Hi", selector));
    run.run();
    EXPECT_EQ(run.requests().size(), painted ? 1u : 0u) << selector;
    if (!painted) {
      EXPECT_EQ(run.diagnostics(),
                (std::vector<std::string>{
                    "The original announcement selector is outside the supported17..23 roles."}))
          << selector;
    }
  }
}

TEST(Announcements, EmptyHiddenAndUnshownSlotsPaintNothing) {
  AnnouncementRecord empty = literal_record("Hi");
  // The scope tag alone makes the slot empty; the text "Hi" and a valid selector are still in the
  // record.
  empty.scope_tag = kAnnouncementSlotEmpty;
  AnnouncementRun a(empty);
  a.run();
  EXPECT_TRUE(a.requests().empty());

  AnnouncementRun b(literal_record("Hi"));
  b.h.painters.announcements.queue.shown = 0;
  b.run();
  EXPECT_TRUE(b.requests().empty());

  // Nothing is shown before the shown word and the selector are checked.
  AnnouncementRun c(literal_record(std::string(81, 'x'), 99));
  // The record has two faults, a text of 81 bytes and the selector 99. With nothing shown neither
  // may be reported, so the diagnostics have to stay empty as well.
  c.h.painters.announcements.queue.shown = 0;
  c.run();
  EXPECT_TRUE(c.requests().empty());
  EXPECT_TRUE(c.diagnostics().empty());
}

TEST(Announcements, ATeamScopedAnnouncementFollowsItsTeamsDisplayFlag) {
  AnnouncementRecord record = literal_record("Team four");
  record.scope_tag = kAnnouncementForOneTeam;
  record.scope_team = 4;
  for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{1}}) {
    AnnouncementRun run(record);
    // Teams count from 1 and the flags from 0, so team 4 reads flag 3.
    run.h.painters.announcement_state.team_display_flags[3] = flag;
    run.run();
    // The flag is also the expected number of requests: 0 hides the announcement and 1 paints it
    // once.
    EXPECT_EQ(run.requests().size(), flag) << int{flag};
  }
  record.scope_team = 7;  // no such team
  AnnouncementRun run(record);
  run.run();
  EXPECT_TRUE(run.requests().empty());
}

TEST(Announcements, ACaptionAnnouncementComposesItsClausesInOrder) {
  AnnouncementRecord record;
  record.scope_tag = kAnnouncementForEverybody;
  record.form = 1;  // bit 0: clause C
  record.selector = 18;
  // Index 1 picks the second weapon name, "Grenade".
  record.weapon_name_index = 1;
  record.count = 3;
  // The count clause depends on the display flag of this team. Team 2 reads flag 1, which the
  // second half of the test clears.
  record.speaker_team = 2;
  record.third_clause_number = 7;
  record.side = 1;
  record.fifth_clause_flag = 1;
  record.fifth_clause_number = -4;
  {
    AnnouncementRun run(record);
    run.run();
    ASSERT_EQ(run.requests().size(), 1u);
    // A takes the weapon, B the count, C its number before its word, D its word before the side,
    // and E its word before its number, which may be negative.
    EXPECT_EQ(run.requests()[0].text, "A:Grenade B:3 C:7 cw D:right dw E:ew -4");
  }
  // Without the speaker's display flag the count clause is left out, and side 2 leaves out D.
  record.side = kAnnouncementNoSide;
  // With bit 0 clear clause C goes, and with its flag at 0 clause E goes. Together with the side
  // and the display flag only the weapon clause is left.
  record.form = 0;
  record.fifth_clause_flag = 0;
  AnnouncementRun run(record);
  run.h.painters.announcement_state.team_display_flags[1] = 0;
  run.run();
  ASSERT_EQ(run.requests().size(), 1u);
  EXPECT_EQ(run.requests()[0].text, "A:Grenade");
}

TEST(Announcements, ACaptionLosesItsLeadingBangAndIsCutToEightyBytes) {
  AnnouncementRecord record;
  record.scope_tag = kAnnouncementForEverybody;
  record.selector = 17;
  AnnouncementRun run(record);
  run.h.painters.announcements.caption_resources->weapon_names = {"x"};
  // The composed text is the bang, 90 times 'w' and the weapon name "x", 92 bytes in all. Once the
  // bang is gone the first 80 bytes are all 'w', so the expected text proves both the removal and
  // the cut, with no diagnostic needed.
  run.h.painters.announcements.caption_resources->templates[0] = "!" + std::string(90, 'w') + "%s";
  run.run();
  ASSERT_EQ(run.requests().size(), 1u);
  EXPECT_EQ(run.requests()[0].text, std::string(80, 'w'));
}

TEST(Announcements, AWeaponNameOfThirtyTwoBytesIsAcceptedAndThirtyThreeRefused) {
  AnnouncementRecord record;
  record.scope_tag = kAnnouncementForEverybody;
  record.selector = 17;
  // The limit applies to the weapon name alone: with the "A:" in front, the accepted text has 34
  // bytes. The name of 33 bytes is refused whole and not shortened.
  for (const std::size_t length : {std::size_t{32}, std::size_t{33}}) {
    AnnouncementRun run(record);
    run.h.painters.announcements.caption_resources->weapon_names = {std::string(length, 'n')};
    run.run();
    if (length == 32) {
      ASSERT_EQ(run.requests().size(), 1u);
      EXPECT_EQ(run.requests()[0].text, "A:" + std::string(32, 'n'));
    } else {
      EXPECT_TRUE(run.requests().empty());
      EXPECT_EQ(run.diagnostics(),
                (std::vector<std::string>{"Actor status weapon name exceeds its32-byte descriptor bound."}));
    }
  }
}

TEST(Announcements, WithoutCaptionsOrAWeaponNameNothingIsPaintedAndAFormatErrorIsShown) {
  AnnouncementRecord record;
  record.scope_tag = kAnnouncementForEverybody;
  record.selector = 17;
  AnnouncementRun absent(record);
  // Missing captions are no failure: nothing is painted and nothing is reported. The weapon index
  // past the end below is just as silent, unlike the broken template at the end.
  absent.h.painters.announcements.caption_resources.reset();
  absent.run();
  EXPECT_TRUE(absent.requests().empty());
  EXPECT_TRUE(absent.diagnostics().empty());

  record.weapon_name_index = 2;  // past the two names
  AnnouncementRun past(record);
  past.run();
  EXPECT_TRUE(past.requests().empty());
  EXPECT_TRUE(past.diagnostics().empty());

  record.weapon_name_index = 0;
  AnnouncementRun broken(record);
  // The last percent sign has no conversion letter after it, which is a format error and is shown
  // as a diagnostic.
  broken.h.painters.announcements.caption_resources->templates[0] = "A:%s%";
  broken.run();
  EXPECT_EQ(broken.diagnostics(), (std::vector<std::string>{"Actor status format ends with percent."}));
}

TEST(Announcements, ASurfaceFailureIsShownAndTheWalkGoesOn) {
  AnnouncementRun run(literal_record("Hi"));
  // Makes the test surface fail with this text, although the announcement itself is valid.
  run.h.painters.announcements.surface_failure = "The announcement glyphs are unavailable.";
  // This test builds its own queue because run() sends a single packet, and a second one is needed
  // to show that the walk goes on.
  WorldQueue queue;
  queue.push_back(world_packet(HudCuePacket{3, 0, 0}));
  queue.push_back(world_packet(FontTextPacket{15, {}, "after"}));
  const ui::FrameOutput output = run.h.run(std::move(queue));
  ASSERT_TRUE(run.h.result().has_value());
  EXPECT_EQ(run.diagnostics(), (std::vector<std::string>{"The announcement glyphs are unavailable."}));
  EXPECT_FALSE(output.shapes.empty());  // the font text after it
}

// One banner of team 2 (unless the test says otherwise) with a name and a time left.
struct BannerRun {
  ForwardingHarness h;
  std::uint32_t team = 2;
  BannerRun(std::string_view name, std::uint32_t remaining_ms) {
    h.painters.announcements.caption_resources = captions();
    set_team(team, name, remaining_ms);
  }
  // Points the run at team `t` and gives it an entry. The entry of an earlier team stays in place,
  // but run() sends a packet only for the latest one.
  void set_team(std::uint32_t t, std::string_view name, std::uint32_t remaining_ms) {
    team = t;
    // An entry can hold a team, no team or an error, hence the explicit optional around the value.
    // The refusal test stores an error in the same place.
    h.painters.announcements.banner_teams[t] =
        std::optional<PreActionBannerTeam>(PreActionBannerTeam{remaining_ms, {name.begin(), name.end()}});
  }
  void run(std::int32_t clock = 0) {
    // The blink clock picks the font of the banner. The default of 0 lies in the first phase,
    // which uses selector 23.
    h.paint.inputs.blink_clock = clock;
    WorldQueue queue;
    queue.push_back(world_packet(PreActionBannerPacket{team}));
    (void)h.run(std::move(queue));
    ASSERT_TRUE(h.result().has_value());
  }
  [[nodiscard]] const std::vector<AnnouncementRequest>& requests() const {
    return h.painters.announcements.requests;
  }
  [[nodiscard]] const std::vector<std::string>& diagnostics() const { return h.paint.hud.diagnostics; }
};

TEST(PreActionBanner, TheCountdownRoundsUpToWholeSecondsAndZeroShowsNothing) {
  // A started second counts as a whole one, so 1 ms shows 1 and 1001 ms shows 2. At 0 ms there is
  // neither a request nor a diagnostic: the countdown has simply ended.
  for (const auto& [ms, shown] : std::vector<std::pair<std::uint32_t, std::string>>{
           {1, "Reds : 1 sec"}, {1000, "Reds : 1 sec"}, {1001, "Reds : 2 sec"}, {0, ""}}) {
    BannerRun run("Reds", ms);
    run.run();
    if (shown.empty()) {
      EXPECT_TRUE(run.requests().empty()) << ms;
      EXPECT_TRUE(run.diagnostics().empty()) << ms;
      continue;
    }
    ASSERT_EQ(run.requests().size(), 1u) << ms;
    const AnnouncementRequest& r = run.requests()[0];
    EXPECT_EQ(r.text, shown);
    EXPECT_EQ(r.offset_x, 0);
    // The banner sits at a fixed offset of -176 units, with no slide added as there is for
    // announcements.
    EXPECT_EQ(r.offset_y, -176 * kOne);
    EXPECT_EQ(r.surface_width, 480);
    EXPECT_EQ(r.widget_key, "original-pre-action-banner");
    EXPECT_EQ(r.label, "Pre-action countdown");
    EXPECT_EQ(r.team, 2u);
  }
}

TEST(PreActionBanner, ABannerOfFiveHundredAndEightBytesIsPaintedAndOneMoreRefused) {
  // Name 100 bytes, one digit, the suffix makes up the rest; the separators add four.
  for (const std::size_t suffix : {std::size_t{407}, std::size_t{408}}) {
    // 5000 ms gives the single digit "5". The name, the digit and a suffix of 407 bytes make 100 +
    // 1 + 407 = 508, and the separators " : " and " " bring the text to 512.
    BannerRun run(std::string(100, 'n'), 5000);
    run.h.painters.announcements.caption_resources->unit_suffix = std::string(suffix, 's');
    run.run();
    if (suffix == 407) {
      ASSERT_EQ(run.requests().size(), 1u);
      EXPECT_EQ(run.requests()[0].text.size(), 512u);
    } else {
      EXPECT_TRUE(run.requests().empty());
      EXPECT_EQ(run.diagnostics(),
                (std::vector<std::string>{"Formatted pre-action text exceeds its original cache bound."}));
    }
  }
}

TEST(PreActionBanner, TheFontAlternatesEveryTwentyFiveFramesUnlessFlashingIsReduced) {
  // Clocks 0 to 24 are in the first phase, 25 to 49 in the second, and 50 starts the first again.
  // The clock -25 also lands in the second phase, so negative clocks alternate too. With reduced
  // flashing, 25 and 75 keep selector 23 although they would otherwise fall in a second phase.
  for (const auto& [clock, reduced, selector] :
       std::vector<std::tuple<std::int32_t, bool, std::int32_t>>{{0, false, 23},
                                                                 {24, false, 23},
                                                                 {25, false, 18},
                                                                 {49, false, 18},
                                                                 {50, false, 23},
                                                                 {-25, false, 18},
                                                                 {25, true, 23},
                                                                 {75, true, 23}}) {
    BannerRun run("Reds", 3000);
    run.h.painters.announcements.flashing_reduced = reduced;
    run.run(clock);
    ASSERT_EQ(run.requests().size(), 1u);
    EXPECT_EQ(run.requests()[0].selector, selector) << clock << " " << reduced;
  }
}

TEST(PreActionBanner, AnAsciiNameIsDescribedAsGettingReady) {
  BannerRun ascii("Blue Team", 3000);
  ascii.run();
  ASSERT_EQ(ascii.requests().size(), 1u);
  EXPECT_EQ(ascii.requests()[0].description, std::optional<std::string>("Blue Team : get ready"));

  // The byte 0xE9 is outside ASCII, so the name is left out of the description, and the general
  // wording of the label is used instead.
  BannerRun high("Bl\xE9", 3000);
  high.run();
  ASSERT_EQ(high.requests().size(), 1u);
  EXPECT_EQ(high.requests()[0].description, std::optional<std::string>("Pre-action countdown"));
}

TEST(PreActionBanner, EachRefusalIsShownWithItsText) {
  {
    BannerRun run("Reds", 3000);
    // An error stored for the team is shown with its own text, unlike a team with no entry at all,
    // which stays silent at the end of this test.
    run.h.painters.announcements.banner_teams[2] =
        std::unexpected(base::TextError("Pre-action banner has no registered TEAM recipient."));
    run.run();
    EXPECT_EQ(run.diagnostics(),
              (std::vector<std::string>{"Pre-action banner has no registered TEAM recipient."}));
  }
  {
    BannerRun run("Reds", 3000);
    run.h.painters.announcements.caption_resources->unit_suffix.reset();
    run.run();
    EXPECT_EQ(
        run.diagnostics(),
        (std::vector<std::string>{"Original pre-action unit suffix has no admitted presentation profile."}));
  }
  {
    // One byte above the 128 that the last test accepts. The message is the same as for a literal
    // announcement that is too long.
    BannerRun run(std::string(129, 'n'), 3000);
    run.run();
    EXPECT_EQ(run.diagnostics(),
              (std::vector<std::string>{"The original announcement text exceeds its source bound."}));
  }
  {
    BannerRun run("Reds", 3000);
    // Team 7 does get an entry here, so the refusal comes from the team number and not from a
    // missing recipient.
    run.set_team(7, "Reds", 3000);
    run.run();
    EXPECT_EQ(run.diagnostics(),
              (std::vector<std::string>{"The pre-action banner has no supported physical team."}));
  }
  // A team without a banner recipient shows nothing at all.
  BannerRun none("Reds", 3000);
  none.h.painters.announcements.banner_teams.clear();
  none.run();
  EXPECT_TRUE(none.requests().empty());
  EXPECT_TRUE(none.diagnostics().empty());
}

TEST(PreActionBanner, ANameEndsAtItsFirstZeroByteAndOneHundredTwentyEightBytesAreAccepted) {
  // The explicit length of 9 keeps the zero byte and the "junk" behind it in the string. Built
  // from the literal alone, the string would end at "Reds" and the test would prove nothing.
  BannerRun run(std::string("Reds\0junk", 9), 3000);
  run.run();
  ASSERT_EQ(run.requests().size(), 1u);
  EXPECT_EQ(run.requests()[0].text, "Reds : 3 sec");

  BannerRun longest(std::string(128, 'n'), 3000);
  longest.run();
  ASSERT_EQ(longest.requests().size(), 1u);
  // The text is 136 bytes long, so the 80-byte limit of announcements does not apply to the
  // composed banner.
  EXPECT_EQ(longest.requests()[0].text, std::string(128, 'n') + " : 3 sec");

  // An empty name draws without a name.
  BannerRun empty("", 3000);
  empty.run();
  ASSERT_EQ(empty.requests().size(), 1u);
  EXPECT_EQ(empty.requests()[0].text, " : 3 sec");
  EXPECT_EQ(empty.requests()[0].description, std::optional<std::string>(" : get ready"));
}

}  // namespace
}  // namespace zk::presentation::announcements_test
