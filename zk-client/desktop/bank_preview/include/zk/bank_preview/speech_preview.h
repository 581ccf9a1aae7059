// Hearing one cue of a speech bank: a request names the cue's file in the chosen bank folder and in
// the default bank, the data worker opens the file, and the finished read is played on the Speech
// channel, replacing what that channel plays. A cue the chosen bank cannot play falls back once to
// the default bank's file. The request keeps copies of everything it checks later, so a selection
// changed meanwhile never plays the wrong cue. Every outcome is one sentence on the status line.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/assets/asset_path.h"
#include "zk/bank_library/bank_sound_path.h"
#include "zk/bank_preview/speech_cue_catalogue.h"
#include "zk/data_source/data_job_message.h"

namespace zk::ui {
class StatusLine;
}

namespace zk::bank_preview {

// The cue paths belong to the bank library, whose new banks take their sounds by them.
using bank_library::kSpeechFolder;
using bank_library::resolve_bank_sound_path;
using bank_library::SpeechCuePaths;

struct SpeechPreviewRequest {
  SpeechCuePaths paths;
  std::string bank_folder;
  SpeechCueEntry entry;
  std::optional<std::string> first_failure{};
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  bool fallback_used = false;
};

// The preview's own fields of the desktop.
struct SpeechPreviewState {
  std::optional<SpeechPreviewRequest> pending{};
  bool owns_data_job = false;
  bool playing = false;
  // Which of the section's controls held the keyboard focus in the previous frame, one bit each, so
  // that a control that has just taken it is scrolled into view.
  std::uint8_t focused_controls = 0;
};

// What the preview sees of the desktop when it acts.
struct SpeechPreviewView {
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  std::string_view bank_folder{};
  const SpeechCueCatalogue* catalogue = nullptr;
  std::uint64_t selected = 0;
  bool game_data_open = false;
};

// The desktop's side: the worker's audio file read, the Speech channel and the data job slot.
class SpeechPreviewServices {
 public:
  SpeechPreviewServices() = default;
  SpeechPreviewServices(const SpeechPreviewServices&) = delete;
  SpeechPreviewServices& operator=(const SpeechPreviewServices&) = delete;
  virtual ~SpeechPreviewServices() = default;
  // Starts the bounded read of a game-data audio file on the data worker, or the starter's refusal.
  [[nodiscard]] virtual std::expected<void, std::string> start_audio_read(const assets::AssetPath& path) = 0;
  // Plays the opened file alone on the Speech channel; the playback error's code on failure.
  [[nodiscard]] virtual std::optional<std::uint8_t> play_speech(data_source::AudioSampleOpened sample) = 0;
  // Sets the stop flag of every Speech voice and drops them, keeping the others in order.
  virtual void stop_speech_voices() = 0;
  // Asks a running data job to stop, without waiting for it; nothing when the slot is idle.
  virtual void cancel_data_job() = 0;
};

// "Preview speech cue": the status line says what happened.
void request_speech_preview(SpeechPreviewState& state, const SpeechPreviewView& view,
                            SpeechPreviewServices& services, const ui::StatusLine& status_line);

// A finished read (the opened file or the job's error text) while a request is pending.
void apply_speech_preview_result(SpeechPreviewState& state, const SpeechPreviewView& view,
                                 SpeechPreviewServices& services,
                                 std::expected<data_source::AudioSampleOpened, std::string> result,
                                 const ui::StatusLine& status_line);

// Abandons a pending request and silences the preview it started.
void stop_speech_previews(SpeechPreviewState& state, SpeechPreviewServices& services,
                          const ui::StatusLine& status_line);

}  // namespace zk::bank_preview
