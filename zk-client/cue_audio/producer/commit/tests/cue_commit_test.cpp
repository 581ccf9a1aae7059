/*
 * Checks how a match's cue frame becomes the short list of resolved cues that is committed, and
 * how the numeric sounds get their file names. The two name tables are checked directly first;
 * then frames built from `projection` and `actor` go through `commit_match_cues`, and the
 * resulting cues are compared by position. Position carries meaning throughout, because records
 * come before requests and silent ones leave no gap. The last test enters one step earlier, with a
 * runtime record that is first read as a frame and then committed to bytes.
 */
#include <gtest/gtest.h>

#include "zk/cue_commit/cue_commit.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/runtime/cue_translation.h"

namespace zk::cue_commit {
namespace {

// Its roster holds member 1 of team 1 and member 1 of team 2, so a test picks a pair outside it,
// such as team 3, to get a cue without a name.
std::shared_ptr<const CueProjection> projection() {
  return std::make_shared<const CueProjection>(CueProjection{{{"Bank", 1, 1}, {"Bank", 2, 1}}, nullptr, 0});
}

// The owner team follows `team`, so by default the record belongs to its own actor; a test that
// wants a foreign owner overwrites `owner_team` afterwards.
CueRecord actor(std::uint32_t sound, std::uint32_t team = 1, std::uint32_t member = 1) {
  CueRecord record;
  record.kind = CueRecordKind::Actor;
  record.movement.team = team;
  record.movement.member = member;
  record.movement.owner_team = team;
  record.movement.effect = 1;
  record.movement.effect_kind = 1;
  record.movement.sound = sound;
  return record;
}

TEST(SoundNamesTest, EngineNames) {
  struct Case {
    std::uint32_t sound;
    bool speech;
    std::optional<std::string_view> name;
  };
  // Names sit next to numbers without one, to pin the ends of the tables: 56 has a speech name and
  // 57 none, 86 an effect name and 87 none. 0x10015 appears with both flags because the speech
  // flag selects a different table.
  const Case cases[] = {
      {0x10015, false, "BlowTorch.wav"}, {0x10016, false, std::nullopt}, {0x10015, true, std::nullopt},
      {56, true, "YoullRegretThat.wav"}, {57, true, std::nullopt},       {86, false, "TeamBounce.wav"},
      {87, false, std::nullopt},         {0, false, std::nullopt},       {0x20001, false, std::nullopt},
      {1, false, "CrowdPart1.wav"},      {0x10034, false, "Drill.wav"},
  };
  // The sound is printed in decimal when a case fails, so 0x10015 shows up as 65557.
  for (const Case& c : cases) EXPECT_EQ(engine_sound_name(c.sound, c.speech), c.name) << c.sound;
}

TEST(SoundNamesTest, RequestNames) {
  struct Case {
    engine::CueRequest request;
    std::optional<std::string_view> name;
  };
  // Sound 84 has a name with a second value of 8, but loses it with 9 or with a pitch of 0x8000,
  // while 0x10001 keeps its name at that same pitch.
  const Case cases[] = {
      {{84, 8, 0x10000, 0x10000, 0}, "WarningBeep.wav"},
      {{84, 9, 0x10000, 0x10000, 0}, std::nullopt},
      {{84, 8, 0x10000, 0x8000, 0}, std::nullopt},
      {{0x10001, 9, 0x10000, 0x8000, 0}, "CrowdPart1.wav"},  // the pitch is free
      {{0x10003, 10, 0x8000, 0x10000, 0}, std::nullopt},
      {{0x10004, 10, 0x10000, 0x10000, 1}, std::nullopt},
      {{0x20050, 8, 0x10000, 0x10000, 0}, "KeyClick.wav"},
      {{0x20052, 8, 0x10000, 0x10000, 0}, std::nullopt},
      {{0x20054, 8, 0x10000, 0x10000, 0}, "WarningBeep.wav"},
      {{85, 8, 0x10000, 0x10000, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(request_wav_name(c.request), c.name) << c.request.sound;
}

TEST(CueCommitTest, TenRecordsAndTwoRequestsKeepTheLastEight) {
  CueFrame frame;
  frame.projection = projection();
  frame.step = 41;
  // Sounds 31 to 40 with the two requests make twelve cues. Keeping the last eight drops 31 to 34,
  // so 35 to 40 fill places 0 to 5 and the requests places 6 and 7.
  for (std::uint32_t i = 1; i <= 10; ++i) frame.records.push_back(actor(30 + i));
  frame.requests =
      std::vector<engine::CueRequest>{{0x20052, 8, 0x10000, 0x10000, 0}, {84, 8, 0x10000, 0x10000, 0}};
  const CommittedCueBatch batch = commit_match_cues(frame);
  ASSERT_EQ(batch.cues.size(), 8U);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(batch.cues[i].sound, 35 + i);
  EXPECT_EQ(batch.cues[4].name, "Explosion3.wav");
  // A request without a name still takes one of the eight places and keeps its sound number.
  EXPECT_EQ(batch.cues[6], (ResolvedCue{3, 0, 0, 0, std::nullopt, 0x20052, 0}));
  EXPECT_EQ(batch.cues[7].name, "WarningBeep.wav");
  EXPECT_EQ(batch.step, 41U);
  // Compares pointers: the batch must carry the frame's own projection object, not an equal copy.
  EXPECT_EQ(batch.projection, frame.projection);
}

TEST(CueCommitTest, ActorNamesNeedTheirRosterAndOwner) {
  CueFrame frame;
  frame.projection = projection();
  frame.records.push_back(actor(37));
  frame.records.push_back(actor(37, 3, 1));  // not in the roster
  CueRecord foreign = actor(37);
  foreign.movement.owner_team = 2;
  frame.records.push_back(foreign);
  CueRecord speech = actor(56);
  // `actor` sets an effect, so it is cleared here to leave the speech mode as what the record
  // plays.
  speech.movement.effect = 0;
  speech.movement.speech_mode = 1;
  frame.records.push_back(speech);
  // `push_back` copied the record, so the one already in the frame keeps mode 1 and only the next
  // copy has mode 2.
  speech.movement.speech_mode = 2;
  frame.records.push_back(speech);
  frame.records.push_back(CueRecord{});  // silent
  CueRecord failed;
  failed.kind = CueRecordKind::Failed;
  failed.failed.source_kind = kNoSourceKind;
  frame.records.push_back(failed);
  failed.failed = FailedCue{"gone", 1, 2, 0, 0, 37};
  frame.records.push_back(failed);
  const CommittedCueBatch batch = commit_match_cues(frame);
  // Eight records give six cues: the silent one and the failure without a source kind are left
  // out, so the last failure lands in place 5.
  ASSERT_EQ(batch.cues.size(), 6U);
  EXPECT_EQ(batch.cues[0].name, "Explosion1.wav");
  EXPECT_EQ(batch.cues[1].name, std::nullopt);
  EXPECT_EQ(batch.cues[2].name, std::nullopt);
  EXPECT_EQ(batch.cues[3].name, "YoullRegretThat.wav");
  EXPECT_EQ(batch.cues[3].speech, 1);
  EXPECT_EQ(batch.cues[4].name, std::nullopt);
  // A failure with a source kind is still committed, with its numbers and sound 37 but no name,
  // although an actor's 37 is named in place 0.
  EXPECT_EQ(batch.cues[5], (ResolvedCue{1, 2, 0, 0, std::nullopt, 37, 0}));
}

TEST(CueCommitTest, BatchBytesRoundTrip) {
  CueFrame frame;
  frame.projection = projection();
  CueRecord speech = actor(3);
  speech.movement.effect = 0;
  speech.movement.speech_mode = 1;
  frame.records = {actor(21), speech};
  frame.requests = std::vector<engine::CueRequest>{{0x20050, 8, 0x10000, 0x10000, 0}};
  const CommittedCueBatch batch = commit_match_cues(frame);
  const auto decoded = decode_committed_cues(encode_committed_cues(batch.cues));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, batch.cues);
  auto bytes = encode_committed_cues(batch.cues);
  // One missing byte must make decoding fail as a whole instead of returning the cues that are
  // still complete.
  bytes.pop_back();
  EXPECT_FALSE(decode_committed_cues(bytes).has_value());
}

TEST(CueCommitTest, TheRuntimeRecordIsReadAsItsFrame) {
  auto sources = std::make_shared<runtime::CueSourceRegistry>();
  sources->admitted.push_back(runtime::CueSource{4, 2, 1, 0});
  runtime::CueRecord record;
  record.sources = sources;
  record.serial = 12;
  runtime::ResolvedCue bank;
  bank.type = runtime::ResolvedCueType::kEffect;
  bank.physical = 2;
  bank.second = 1;
  // The second word comes back as the sound (23) and the third as the effect kind (5); the team is
  // 2, which is in the roster, so the names can be resolved.
  bank.words = {2, 23, 5};
  record.cues.push_back(bank);
  // Copied from `bank` to share its type and owner; with the changed words, volume and pitch it
  // must come out as a water movement that keeps its pitch.
  runtime::ResolvedCue water = bank;
  water.words = {2, 25, 0x8000};
  water.volume = 0x8000;
  water.pitch = 0x12000;
  record.cues.push_back(water);
  record.queued.push_back({84, 8, 0x10000, 0x10000, 0});
  OriginalMatchCueAudio audio(projection());
  const CueFrame frame = audio.frame_of(record);
  ASSERT_EQ(frame.records.size(), 2U);
  EXPECT_EQ(frame.records[0].kind, CueRecordKind::Actor);
  EXPECT_EQ(frame.records[0].movement.team, 2U);
  EXPECT_EQ(frame.records[0].movement.effect_kind, 5U);
  EXPECT_EQ(frame.records[0].movement.sound, 23U);
  EXPECT_EQ(frame.records[1].movement.water, 1U);
  EXPECT_EQ(frame.records[1].movement.water_pitch, 0x12000U);
  EXPECT_EQ(frame.step, 12U);
  const runtime::EnvironmentAudioRecord committed = audio.commit_match_cues(record);
  EXPECT_EQ(committed.serial, 12U);
  // `value()` throws when the bytes do not decode, which fails the test before the names are
  // compared.
  const auto cues = decode_committed_cues(committed.bytes).value();
  ASSERT_EQ(cues.size(), 3U);
  EXPECT_EQ(cues[0].name, "Sizzle.wav");
  EXPECT_EQ(cues[1].name, "Splash.wav");
  EXPECT_EQ(cues[2].name, "WarningBeep.wav");
  audio.restart_presentation(5);
  EXPECT_EQ(audio.projection()->session, 5U);
}

}  // namespace
}  // namespace zk::cue_commit
