/*
 * Builds match cue audio from a hand-made slot table, both directly and through the builder
 * interface. It covers the bindings, the roster lookup and the refusals.
 */
#include <gtest/gtest.h>

#include "zk/cue_audio/match_cue_audio.h"
#include "zk/engine/slot_table.h"
#include "zk/preparation/match_preparation.h"
#include "zk/sim/actor_slot.h"

namespace zk::cue_audio {
namespace {

TEST(MatchCueAudioTest, TheRosterOfTheSpeechBanksCoversTheLiveSlots) {
  engine::SlotTable slots;
  slots.store(0, sim::new_actor_slot(1, 1, 100, 10, 10));
  slots.store(8, sim::new_actor_slot(2, 1, 100, 50, 10));
  const std::vector<preparation::SpeechBankBinding> banks = {{"Brit", 1, 1}, {"Cockney", 2, 1}};
  auto audio = build_match_cue_audio(slots, nullptr, banks);
  ASSERT_TRUE(audio.has_value()) << audio.error();
  EXPECT_EQ((*audio)->bindings().size(), 2U);
  EXPECT_EQ((*audio)->projection()->find(2, 1)->bank, "Cockney");
  const OriginalCueProjectionBuilder builder;
  EXPECT_TRUE(builder.build_cue_projection(slots, nullptr, banks).has_value());
  // Only the bank for (1, 1) is left, so the actor in slot 8 has no match.
  EXPECT_EQ(builder.build_cue_projection(slots, nullptr, std::span(banks).first(1)).error(),
            "A movement actor has no explicit speech bank binding.");
  // These entries are also duplicates, but 129 exceeds the limit, so the refusal comes before any
  // of them is copied.
  const std::vector<preparation::SpeechBankBinding> many(129, preparation::SpeechBankBinding{"B", 1, 1});
  EXPECT_EQ(build_match_cue_audio(slots, nullptr, many).error(),
            "Audio roster identities are ambiguous or exceed capacity.");
}

}  // namespace
}  // namespace zk::cue_audio
