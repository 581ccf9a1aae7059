// The track texts, the unlock rule and the rows of the mission-number choice, the start label and
// the progress count, on the worked examples of the missions pages.
#include "zk/missions/mission_choices.h"

#include <array>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "missions_test_support.h"

namespace zk::missions {
namespace {

// Builds a progress by hand: mission n sets bit n-1, so won({1, 2}, 3) has completed 0b11,
// generation 2 and next 3. The next mission is given separately and need not follow from the wins,
// which lets a test vary one without the other.
MissionProgress won(std::initializer_list<std::uint64_t> missions, std::uint64_t next) {
  MissionProgress progress;
  for (const std::uint64_t n : missions) progress.completed |= number(n).bit();
  progress.generation = missions.size();
  progress.next = number(next);
  return progress;
}

TEST(DifficultyTracks, NamesRangesAndTexts) {
  // 15 and 16 are the two sides of the first track border, and 31 opens the last track.
  EXPECT_EQ(track_of(number(15)), DifficultyTrack::Beginner);
  EXPECT_EQ(track_of(number(16)), DifficultyTrack::Medium);
  EXPECT_EQ(track_of(number(31)), DifficultyTrack::Expert);
  EXPECT_EQ(track_closed_text(DifficultyTrack::Beginner), "Beginner \u00b7 missions1\u201315");
  // Wins are counted inside the row's own track: 31, 32 and 45 make 3 of 15 for Expert, while the
  // same progress gives Medium 0.
  EXPECT_EQ(track_row_text(DifficultyTrack::Expert, won({31, 32, 45}, 33)),
            "Expert \u00b7 missions31\u201345 \u00b7 3/15 completed");
  EXPECT_EQ(track_row_text(DifficultyTrack::Medium, won({31, 32, 45}, 33)),
            "Medium \u00b7 missions16\u201330 \u00b7 0/15 completed");
  EXPECT_EQ(track_selected_text(DifficultyTrack::Medium),
            "Medium missions16\u201330 selected. Mission files retain their own opponents and rules.");
  EXPECT_EQ(first_mission(DifficultyTrack::Medium), number(16));
}

TEST(MissionCount, CountsTheWholeCompletedSet) {
  EXPECT_EQ(completed_count_text(MissionProgress{}), "0 of 45 missions completed");
  MissionProgress all;
  // Sets the lowest 45 bits, one for each mission. The 64-bit 1 is needed because a shift by 45
  // does not fit a 32-bit int.
  all.completed = (std::uint64_t{1} << 45) - 1;
  EXPECT_EQ(completed_count_text(all), "45 of 45 missions completed");
}

TEST(MissionNumberChoice, InitiallyOnlyTheTrackOpenersAreAvailable) {
  int locked = 0;
  for (std::uint64_t n = 1; n <= 45; ++n) {
    const std::string row = mission_row_text(number(n), MissionProgress{});
    if (n == 1 || n == 16 || n == 31) {
      EXPECT_EQ(row, "Mission " + std::to_string(n));
    } else {
      EXPECT_EQ(row, "Mission " + std::to_string(n) + " \u00b7 locked");
      ++locked;
    }
  }
  // 45 missions less the three track openers 1, 16 and 31.
  EXPECT_EQ(locked, 42);
}

TEST(MissionNumberChoice, WinsUnlockTheFollowingMission) {
  const MissionProgress two = won({1, 2}, 3);
  EXPECT_EQ(mission_row_text(number(1), two), "Mission 1 \u00b7 completed");
  EXPECT_EQ(mission_row_text(number(2), two), "Mission 2 \u00b7 completed");
  EXPECT_EQ(mission_row_text(number(3), two), "Mission 3");
  EXPECT_EQ(mission_row_text(number(4), two), "Mission 4 \u00b7 locked");

  // Unlocking works forwards: a win in 20 keeps 20 open and opens 21, but 19 stays locked.
  const MissionProgress middle = won({20}, 21);
  EXPECT_TRUE(mission_available(number(20), middle));
  EXPECT_TRUE(mission_available(number(21), middle));
  EXPECT_FALSE(mission_available(number(19), middle));
  EXPECT_TRUE(mission_available(number(19), won({18}, 19)));
  // The completed set is the same as in the locked case above; 19 is open here because it is the
  // next mission.
  EXPECT_TRUE(mission_available(number(19), won({20}, 19)));

  // After mission 45 the next mission is 1, which unlocks nothing more.
  const MissionProgress last = won({45}, 1);
  // Mission 1 is open anyway as a track opener. 44 comes before the won mission and 2 would need a
  // win in 1, so both stay locked.
  EXPECT_FALSE(mission_available(number(44), last));
  EXPECT_FALSE(mission_available(number(2), last));
}

TEST(MissionNumberChoice, PickingALockedOrTheSameRowChangesNothing) {
  OriginalMissionNumber selected = number(1);
  // The result tells whether the selection changed. It is false both for the locked mission 5 and
  // for mission 1, which is open but already selected.
  EXPECT_FALSE(pick_mission(selected, number(5), MissionProgress{}));
  EXPECT_EQ(selected, number(1));
  EXPECT_FALSE(pick_mission(selected, number(1), MissionProgress{}));
  EXPECT_TRUE(pick_mission(selected, number(16), MissionProgress{}));
  EXPECT_EQ(selected, number(16));
}

TEST(MissionStartLabel, TakesTheTextBeforeTheHash) {
  // Everything from the hash on is dropped and the number is appended with no space added, so
  // "Go#" gives "Go7". A text without a hash, an empty one and a missing one all fall back to
  // "Start mission ".
  EXPECT_EQ(mission_start_label(std::string_view("Play mission #now"), number(7)), "Play mission 7");
  EXPECT_EQ(mission_start_label(std::string_view("Go#"), number(7)), "Go7");
  EXPECT_EQ(mission_start_label(std::string_view("No marker"), number(7)), "Start mission 7");
  EXPECT_EQ(mission_start_label(std::string_view(""), number(7)), "Start mission 7");
  EXPECT_EQ(mission_start_label(std::nullopt, number(12)), "Start mission 12");
}

}  // namespace
}  // namespace zk::missions

namespace zk::missions {
namespace {

// The facts under which a track change is allowed. The values are positional, and the single false
// is the pending outcome, the one fact that must not hold.
constexpr TrackChange kIdleMenu{true, true, true, true, false, true};

TEST(TrackChoice, MediumWhileMissionSevenIsSelectedSelectsSixteen) {
  OriginalMissionNumber selected = number(7);
  std::uint64_t counter = 4;
  std::string status;
  // The answer has three forms: true for a change, false for nothing to do, and an error text for
  // a refusal. A change selects the track's first mission and raises the request counter by one,
  // here from 4 to 5.
  EXPECT_EQ(choose_difficulty_track(DifficultyTrack::Medium, kIdleMenu, selected, counter, status), true);
  EXPECT_EQ(selected, number(16));
  EXPECT_EQ(counter, 5u);
  EXPECT_EQ(status,
            "Medium missions16\u201330 selected. Mission files retain their own opponents and rules.");
}

TEST(TrackChoice, TheCurrentTrackChangesNothing) {
  OriginalMissionNumber selected = number(7);
  std::uint64_t counter = 4;
  std::string status;
  // Mission 7 is already a Beginner mission, so the selection stays at 7 and does not fall back to
  // the track's opener.
  EXPECT_EQ(choose_difficulty_track(DifficultyTrack::Beginner, kIdleMenu, selected, counter, status), false);
  EXPECT_EQ(selected, number(7));
  EXPECT_EQ(counter, 4u);
  EXPECT_EQ(status, "");
}

TEST(TrackChoice, OnlyTheIdleMissionMenuMayChangeIt) {
  // Each entry spoils one fact of the idle menu. A new fact in TrackChange needs its own entry
  // here to be covered.
  const std::array<void (*)(TrackChange&), 6> breaks{
      [](TrackChange& f) { f.missions_open = false; },  [](TrackChange& f) { f.library_loaded = false; },
      [](TrackChange& f) { f.job_idle = false; },       [](TrackChange& f) { f.no_mission_job = false; },
      [](TrackChange& f) { f.outcome_pending = true; }, [](TrackChange& f) { f.on_play_or_results = false; },
  };
  for (const auto change : breaks) {
    // A fresh copy for every round, so the facts spoiled earlier do not add up and each refusal
    // has a single cause.
    TrackChange facts = kIdleMenu;
    change(facts);
    OriginalMissionNumber selected = number(7);
    std::uint64_t counter = 4;
    std::string status;
    EXPECT_EQ(choose_difficulty_track(DifficultyTrack::Expert, facts, selected, counter, status).error(),
              kTrackRefusedText);
    EXPECT_EQ(selected, number(7));
    EXPECT_EQ(counter, 4u);
  }
  OriginalMissionNumber selected = number(7);
  // All facts are in order here, so the refusal comes from the counter alone: raising it from its
  // largest value would wrap to 0. The selection must still be untouched.
  std::uint64_t counter = std::numeric_limits<std::uint64_t>::max();
  std::string status;
  EXPECT_EQ(choose_difficulty_track(DifficultyTrack::Expert, kIdleMenu, selected, counter, status).error(),
            kRequestsExhaustedText);
  EXPECT_EQ(selected, number(7));
}

}  // namespace
}  // namespace zk::missions
