// The sound caption log: one presentation, one batch per frame, eight captions and records kept,
// descriptions spaced at word starts and cut at 160 characters.
#include "zk/bank_library/sound_captions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::bank_library {
namespace {

// Sends batches of cues to a caption log and reads back its captions, records and effect note. The
// log is tied to a presentation by a number and by the address of an object, and a batch must
// match both to be taken. This constant serves only as that object, so its value plays no part.
// Frame numbers must rise from call to call within a test, because the log ignores a frame that is
// not later than the last one it recorded.
const int kPresentationObject = 0;

SoundCaptionLog caption_log() {
  SoundCaptionLog log;
  log.presentation = 7;
  log.presentation_object = &kPresentationObject;
  return log;
}

CaptionCue voice(std::string sound) {
  CaptionCue cue;
  cue.source = CaptionSource::TeamMember;
  cue.team = 2;
  cue.member = 3;
  cue.sound = std::move(sound);
  cue.value = 99;
  cue.voice = 1;
  return cue;
}

CueCaptionBatch batch_of(std::uint64_t frame, std::vector<CaptionCue> cues) {
  CueCaptionBatch batch;
  batch.frame = frame;
  batch.presentation = 7;
  // Copied before the next line moves the cues away; in the other order the committed list would
  // be empty.
  batch.committed = cues;
  batch.cues = std::move(cues);
  return batch;
}

TEST(SoundCaptions, EachCueBecomesACaptionOfSourceKindAndDescription) {
  SoundCaptionLog log = caption_log();
  CaptionCue world;
  world.source = CaptionSource::World;
  world.world = {10, -4};
  CaptionCue team;
  team.source = CaptionSource::Team;
  team.team = 1;
  team.sound = "Boom.WAV";
  CaptionCue end;
  end.source = CaptionSource::EndOfList;
  // The end marker stops the reading, so the voice cue after it gives no caption and three remain.
  record_sound_captions(log, &kPresentationObject,
                        batch_of(5, {voice("CursorSelect.wav"), world, team, end, voice("x")}));
  ASSERT_EQ(log.captions.size(), 3u);
  // Team and member numbers appear as stored, and a cue with a voice is labelled Voice. Only the
  // world caption carries a position, and a cue without a sound name gets the undescribed text.
  EXPECT_EQ(log.captions[0],
            (SoundCaption{std::nullopt, "Team 2 tumbet 3 \u00b7 Voice: Cursor Select", 5, 99, true}));
  EXPECT_EQ(log.captions[1], (SoundCaption{CaptionWorldPosition{10, -4},
                                           "World \u00b7 Sound: Undescribed sound", 5, 0, false}));
  EXPECT_EQ(log.captions[2].text, "Team 1 \u00b7 Sound: Boom.WAV");
  EXPECT_EQ(log.last_frame, 5u);
}

TEST(SoundCaptions, ASecondCallInOneFrameAndAnotherPresentationAddNothing) {
  SoundCaptionLog log = caption_log();
  record_sound_captions(log, &kPresentationObject, batch_of(5, {voice("a.wav")}));
  record_sound_captions(log, &kPresentationObject, batch_of(5, {voice("b.wav")}));
  // An earlier frame is dropped just like a repeated one.
  record_sound_captions(log, &kPresentationObject, batch_of(4, {voice("c.wav")}));
  CueCaptionBatch other = batch_of(6, {voice("d.wav")});
  other.presentation = 8;
  record_sound_captions(log, &kPresentationObject, other);
  // Holds the same value as the expected object but has another address, which is enough for the
  // batch to be ignored.
  const int another_object = 0;
  record_sound_captions(log, &another_object, batch_of(6, {voice("e.wav")}));
  ASSERT_EQ(log.captions.size(), 1u);
  EXPECT_EQ(log.recent_records.size(), 1u);
  EXPECT_EQ(log.captions[0].text, "Team 2 tumbet 3 \u00b7 Voice: a");
}

TEST(SoundCaptions, TenCuesLeaveTheLastEightCaptionsAndRecords) {
  SoundCaptionLog log = caption_log();
  std::vector<CaptionCue> cues;
  for (int i = 0; i < 10; ++i) cues.push_back(voice("Hit" + std::to_string(i) + ".wav"));
  record_sound_captions(log, &kPresentationObject, batch_of(1, cues));
  ASSERT_EQ(log.captions.size(), 8u);
  EXPECT_EQ(log.captions.front().text, "Team 2 tumbet 3 \u00b7 Voice: Hit 2");
  EXPECT_EQ(log.captions.back().text, "Team 2 tumbet 3 \u00b7 Voice: Hit 9");
  ASSERT_EQ(log.recent_records.size(), 8u);
  // The two oldest cues fall out of the records as they do out of the captions, so the first one
  // kept is number 2, stored with its frame.
  EXPECT_EQ(log.recent_records.front(), (std::pair<std::uint64_t, CaptionCue>{1, cues[2]}));
}

TEST(SoundCaptions, DescriptionsSpaceOnlyAfterALowerCaseLetter) {
  // A space goes between a lower case letter and a capital or digit that follows it: "a1b2" splits
  // after a and after b, but not between 1 and b. One ".wav" is removed from the end, in lower
  // case only, so "Loud.WAV" keeps its ending and "x.wav.wav" loses one of two.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"abcDef", "abc Def"},    {"ABC", "ABC"}, {"Hit2.wav", "Hit 2"}, {"CursorSelect", "Cursor Select"},
      {"Loud.WAV", "Loud.WAV"}, {".wav", ""},   {"a1b2", "a 1b 2"},    {"x.wav.wav", "x.wav"},
  };
  for (const auto& [name, description] : cases) EXPECT_EQ(describe_sound_name(name), description) << name;
  SoundCaptionLog log = caption_log();
  // The name is not empty until its ending is removed, so the description stays blank and the
  // undescribed text is not used.
  record_sound_captions(log, &kPresentationObject, batch_of(1, {voice(".wav")}));
  EXPECT_EQ(log.captions[0].text, "Team 2 tumbet 3 \u00b7 Voice: ");
}

TEST(SoundCaptions, ACaptionIsCutAtOneHundredSixtyCharactersNotBytes) {
  SoundCaptionLog log = caption_log();
  std::string name;
  for (int i = 0; i < 200; ++i) name += "\xc3\xa9";  // é, two bytes each
  record_sound_captions(log, &kPresentationObject, batch_of(1, {voice(name)}));
  const std::string& text = log.captions[0].text;
  const std::string prefix = "Team 2 tumbet 3 \u00b7 Voice: ";
  ASSERT_TRUE(text.starts_with(prefix));
  // The prefix is 25 characters (the dot is one); the rest are 135 é of two bytes each.
  EXPECT_EQ(text.size(), prefix.size() + 135 * 2);
}

TEST(SoundCaptions, TheLatestLandingOrSkidEffectIsNoted) {
  SoundCaptionLog log = caption_log();
  CueCaptionBatch batch = batch_of(1, {});
  // The last matching pair decides: 663 replaces the 665 before it. The final pair does not count,
  // because its first number is not 23.
  batch.effects = {{23, 665}, {23, 663}, {5, 664}};
  record_sound_captions(log, &kPresentationObject, batch);
  EXPECT_EQ(log.effect_note, kLandingEffectNote);
  batch = batch_of(2, {});
  batch.effects = {{23, 664}, {23, 665}};
  record_sound_captions(log, &kPresentationObject, batch);
  EXPECT_EQ(log.effect_note, kSkidEffectNote);
  batch = batch_of(3, {});
  // Both numbers of a pair must match. Neither pair does, so the note from the frame before is
  // cleared and not carried over.
  batch.effects = {{22, 665}, {23, 1}};
  record_sound_captions(log, &kPresentationObject, batch);
  EXPECT_FALSE(log.effect_note);
  record_sound_captions(log, &kPresentationObject, batch_of(4, {}));
  EXPECT_FALSE(log.effect_note);
}

}  // namespace
}  // namespace zk::bank_library
