// The sound bank editor's previews and its import of a user WAV into a phrase. A preview plays the
// selected phrase's current sound (user audio at once, a game-data WAV once the data job worker has
// read it) or a candidate WAV of the inspected user sound folder, on the effects channel (1) for an
// Effects phrase and on the speech channel (2) otherwise, and never touches the libraries. The import
// reads the candidate WAV the same way and replaces the selected phrase's sound once its bytes arrive
// and pass the user WAV check. Every outcome is the editor's one status line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zk/bank_editor_storage/bank_editing_state.h"

namespace zk::audio {
class AudioHost;
}

namespace zk::bank_editor {

using bank_editor_storage::BankEditingState;

inline constexpr std::string_view kPhraseHasNoSound = "The phrase has no sound.";
inline constexpr std::string_view kPhraseRemoved =
    "This phrase is removed from the user bank. Undo or replace it; saved bank/team assignments are "
    "unchanged.";
inline constexpr std::string_view kChooseGameDataFirst = "Choose the original game-data folder first.";
inline constexpr std::string_view kInspectSoundFolderFirst = "Inspect a user sound folder first.";
inline constexpr std::string_view kValidatingCandidate =
    "Validating the candidate WAV without changing the phrase…";
inline constexpr std::string_view kValidatingUserWav = "Validating the complete user PCM WAV…";
inline constexpr std::string_view kPreviewPlaying =
    "Edited sound preview playing with your applied audio settings.";
inline constexpr std::string_view kCandidatePlaying =
    "Candidate user WAV preview playing. The current phrase and bank assignment are unchanged.";
inline constexpr std::string_view kPreviewStopped = "Edited sound preview stopped.";
inline constexpr std::string_view kPlaybackRetained = " Prior valid playback and bank assignments retained.";
// A preview's largest source.
inline constexpr std::uint64_t kMaxPreviewBytes = 268'435'456;

// What the previews use of the desktop: the data job slot, the audio host and the sources a job
// depends on (the opened game data among them).
struct BankSoundDesk {
  data_source::DataJobSlot& slot;
  audio::AudioHost& audio;
  bank_editor_storage::BankJobSources sources;
};

// The channel a phrase of this kind previews on: 2 for Speech, 1 for Effects.
[[nodiscard]] std::uint8_t preview_channel_of(bank_library::SoundKind kind) noexcept;

// Play: the selected phrase's current sound. Pending drafts of a user bank are applied first.
void preview_selected_phrase(BankEditingState& state, BankSoundDesk& desk);

// The candidate WAV (`wav_candidate`, relative to the inspected folder) on the selected phrase's
// channel, 2 without one; the read runs on the worker.
void start_user_wav_preview(BankEditingState& state, BankSoundDesk& desk);

// Reads the candidate WAV to replace the selected phrase's sound with it once it arrives.
void start_user_wav_import(BankEditingState& state, BankSoundDesk& desk);

// Checks the WAV and plays it on the channel beside what already plays there; false, with the
// refusal and `kPlaybackRetained` on the status line, when it cannot play.
bool play_bank_preview(BankEditingState& state, audio::AudioHost& audio, std::uint8_t channel,
                       bank_library::SharedBytes bytes);

// The result pump's hand-over of a finished sound read: true when the pending preview or import took
// it (or dropped it because its sources changed), false when it answers no pending sound read of the
// editor (the bytes are dropped and the pending job stays).
bool apply_sound_read_result(BankEditingState& state, BankSoundDesk& desk, std::string_view path,
                             std::vector<std::uint8_t> bytes);

// Stop: a pending preview read is cancelled and every voice of the preview's channel stops. With
// nothing playing and nothing pending nothing changes, not even the status line.
void stop_bank_preview(BankEditingState& state, data_source::DataJobSlot& slot, audio::AudioHost& audio);

}  // namespace zk::bank_editor
