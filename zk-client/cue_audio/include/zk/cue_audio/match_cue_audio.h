// The cue audio of a running match: the audio roster made of the match's speech bank bindings (one
// entry per tumbet with the bank of its side), checked against the engine's actor slots, and the
// runtime's audio side over the projection. A local match gets it from its prepared match; a network
// match through the projection builder that its start is given.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "zk/cue_commit/cue_commit.h"
#include "zk/network_start/network_match_start.h"
#include "zk/runtime/cue_translation.h"

namespace zk::engine {
class SlotTable;
}
namespace zk::preparation {
class PreparedLocalMatch;
struct SpeechBankBinding;
}  // namespace zk::preparation

namespace zk::cue_audio {

[[nodiscard]] std::expected<std::unique_ptr<cue_commit::OriginalMatchCueAudio>, std::string>
build_match_cue_audio(const engine::SlotTable& slots, std::shared_ptr<const assets::AssetStore> store,
                      std::span<const preparation::SpeechBankBinding> speech_banks);

// The cue audio of a prepared local match, over the store it was prepared from.
[[nodiscard]] std::expected<std::unique_ptr<cue_commit::OriginalMatchCueAudio>, std::string>
local_match_cue_audio(const preparation::PreparedLocalMatch& prepared,
                      std::shared_ptr<const assets::AssetStore> store);

// The sounds of a running match's queued cues: a cue's own sound id is its source, which the cue
// presentation resolves to a file of the game data.
class MatchSoundIds final : public runtime::CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const runtime::CommonCue& cue) const override {
    return std::uint64_t{cue.sound};
  }
};

// The projection builder a network match start is given.
class OriginalCueProjectionBuilder final : public network_start::CueProjectionBuilder {
 public:
  [[nodiscard]] std::expected<std::unique_ptr<runtime::MatchCueAudio>, std::string> build_cue_projection(
      const engine::SlotTable& slots, const std::shared_ptr<const assets::AssetStore>& store,
      std::span<const preparation::SpeechBankBinding> speech_banks) const override;
};

}  // namespace zk::cue_audio
