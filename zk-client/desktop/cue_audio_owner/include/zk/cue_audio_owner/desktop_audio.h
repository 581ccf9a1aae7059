// The desktop's audio: the audio host over the program's output device, the match audio step with
// its cue presentation and music, the frontend cues with their loads on the data worker, the menu
// sounds and the CD order's applied words. The root frame pumps it once per frame; the match drive
// steps its music after every advance; a local match gets its cue audio and its battle music from it
// when it is installed.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "zk/cue_audio/match_cue_audio.h"
#include "zk/cue_audio_owner/frontend_sounds.h"
#include "zk/cue_music/match_audio_step.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_cd/cd_order.h"

namespace zk::platform {
class AudioOutput;
}
namespace zk::preparation {
class PreparedLocalMatch;
}
namespace zk::runtime {
class LocalMatchRuntime;
}
namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class UiContext;
}

namespace zk::cue_audio_owner {

inline constexpr std::string_view kNoGameDataFolder = "No game-data folder is selected.";
inline constexpr std::string_view kGameMusicSilent = "Game music is silent: ";
inline constexpr std::string_view kNoMusicFolder = "no data folder is selected for music files.";
// A lost or failed output is tried again this often while sound is wanted.
inline constexpr std::uint64_t kAudioRetryMs = 3'000;
// The CD titles a game-data folder holds when nothing else is known: the earlier game's nine.
inline constexpr std::uint8_t kOriginalCdTitles = 9;

class DesktopAudio final : public data_source::ResultHandlers {
 public:
  // `facility` is the program's output device; the null form gives a desktop without sound.
  explicit DesktopAudio(std::shared_ptr<platform::AudioOutput> facility);
  DesktopAudio(const DesktopAudio&) = delete;
  DesktopAudio& operator=(const DesktopAudio&) = delete;
  ~DesktopAudio() override;

  // The once-per-frame pump: the first opening of the output and the retries of a lost one, the
  // match audio step and the pruning, the audio sentences, the menu sounds' store and the start of
  // a waiting frontend cue's load. `now_ms` is the monotonic clock in milliseconds.
  void pump(shell::DesktopState& desktop, const ui::UiContext* context, std::uint64_t now_ms);
  // The match audio step again, right after a page acted on the match.
  void step_music(shell::DesktopState& desktop);
  void request_frontend_sound(shell::DesktopState& desktop, std::uint8_t id);
  // Plays a menu sound of the modern menu's set.
  bool play_menu_sound(std::uint8_t id, std::uint64_t now_ms);
  // Plays the modern menu's queued cues from its set, once each, and empties the queue.
  void play_menu_cues(shell::DesktopState& desktop);
  // The modern menu's preview of one CD track: the music channel's voices stop and the track's music
  // file plays there. The failure is the status line's sentence, and the menu then asks for its
  // menu sound 6.
  [[nodiscard]] std::expected<void, std::string> preview_cd_track(
      const std::shared_ptr<const assets::AssetStore>& store, std::uint8_t track);

  // A local match about to be installed: its cue audio over the prepared match's speech banks, the
  // sounds of its cues, and its battle music from the CD order. What fails is a sentence on the
  // audio status line, and the match runs without it.
  void attach_local_match(shell::DesktopState& desktop, runtime::LocalMatchRuntime& live,
                          const preparation::PreparedLocalMatch& prepared, std::uint64_t session);

  // The result pump's audio handlers.
  std::optional<std::uint8_t> play_frontend_cue(data_source::DataSourceState& state,
                                                data_source::FrontendCueDecoded result) override;
  void stop_folder_audio(data_source::DataSourceState& state) override;
  void ensure_audio_output(data_source::DataSourceState& state) override;
  // The speech bank preview's finished reads go to the desktop's pending request.
  void speech_preview(data_source::DataSourceState& state, data_source::AudioSampleOpened sample) override;
  void speech_preview_failed(data_source::DataSourceState& state, std::string text) override;
  // The settings page's preview: the music channel plays it alone, the others beside their voices.
  std::optional<std::uint8_t> play_sample(data_source::DataSourceState& state,
                                          data_source::AudioSampleOpened sample) override;

  [[nodiscard]] audio::AudioHost& host() { return *host_; }
  [[nodiscard]] cue_music::MatchAudioDesk& desk() { return desk_; }
  [[nodiscard]] FrontendCues& frontend() { return frontend_; }
  [[nodiscard]] MenuSoundState& menu() { return menu_; }
  [[nodiscard]] const cue_commit::OriginalMatchCueAudio* match_audio() const { return match_audio_.get(); }

 private:
  void bind_desk(shell::DesktopState& desktop);
  void publish_status(shell::DesktopState& desktop);
  void start_frontend_cue(shell::DesktopState& desktop);
  void install_battle_music(shell::DesktopState& desktop, runtime::LocalMatchRuntime& live,
                            std::uint64_t session);

  std::unique_ptr<audio::AudioHost> host_;
  // The desktop the audio was last pumped for, which owns the speech preview's request.
  shell::DesktopState* desktop_ = nullptr;
  cue_music::MatchAudioDesk desk_;
  cue_music::FrameAudio frame_;
  std::uint64_t frame_number_ = 0;
  bool first_pump_ = true;
  std::optional<std::uint64_t> retry_deadline_ms_;
  FrontendCues frontend_;
  MenuSoundState menu_;
  cue_audio::MatchSoundIds sounds_;
  // The running match's cue audio, and the one before it: the previous match's runtime holds its
  // pointer until the new match's installation drops that runtime.
  std::unique_ptr<cue_commit::OriginalMatchCueAudio> match_audio_;
  std::unique_ptr<cue_commit::OriginalMatchCueAudio> previous_audio_;
  // The runtime the match audio step was last bound to.
  const runtime::MatchRuntime* bound_runtime_ = nullptr;
  // The session of a match attached and not yet bound: the next new runtime the desktop runs is it.
  std::optional<std::uint64_t> attached_session_;
  std::uint64_t bound_session_ = 0;
};

}  // namespace zk::cue_audio_owner
