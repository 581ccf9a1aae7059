// The sound bank editor's previews and its import of a user WAV into a phrase.
#include "zk/bank_editor/bank_previews.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/bank_editor_storage/bank_sound_read.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"

namespace zk::bank_editor {
namespace {

using bank_editor_storage::BankJob;
using bank_editor_storage::BankSoundRead;
using bank_library::SoundBank;
using bank_library::SoundKind;

// Plays bank sounds and candidate WAVs, and imports a candidate into a phrase. User audio held in
// the bank plays at once; other sounds take two steps. A start function puts a read job into the
// desk's slot and records it in the editing state, then `apply_sound_read_result` matches the
// delivered bytes to that record by path and plays or stores them. The job kind and the read
// record are set and cleared together, so the state describes one pending read at a time. Refusals
// and results are reported through `state.status`.
constexpr std::string_view kDefaultSpeechFolder = "Data/Wav/Speech/";
constexpr std::uint8_t kSpeechChannel = 2;

// An import is not a preview, so `stop_bank_preview` leaves the job and record of a running import
// alone.
bool is_preview(BankJob job) {
  return job == BankJob::PreviewBankSound || job == BankJob::PreviewUserWav;
}

// Records a sound read job that has started.
void record_sound_read(BankEditingState& state, const BankSoundDesk& desk, BankJob job, BankSoundRead read) {
  // Call this only after the job has started, or the state would wait for a result that cannot
  // arrive. The captured context is what `apply_sound_read_result` later checks against the
  // sources of that moment.
  state.job = job;
  state.sound_read = std::move(read);
  bank_editor_storage::capture_bank_job_context(state, desk.sources);
}

// The pending job has been answered.
void end_sound_read(BankEditingState& state) {
  state.job = BankJob::None;
  state.sound_read.reset();
  bank_editor_storage::end_bank_job_answered(state);
}

// The candidate's path in the inspected folder, normalised; the asset error's text.
std::expected<std::string, std::string> candidate_path(const BankEditingState& state) {
  // The normalised spelling goes both to the read job and into the record, and the delivered path
  // must equal it exactly.
  auto path = assets::normalize_asset_path(state.wav_candidate);
  if (!path) return std::unexpected(path.error().message());
  return std::move(path->normalised);
}

}  // namespace

// Channels count down from the speech channel: a kind with underlying value 0 gives 2, value 1
// gives 1 and value 2 gives 0. The result is unsigned, so the subtraction relies on kinds not
// exceeding 2.
std::uint8_t preview_channel_of(SoundKind kind) noexcept {
  return static_cast<std::uint8_t>(kSpeechChannel - static_cast<std::uint8_t>(kind));
}

// Pending metadata drafts are applied first, because they may alter the bank that is read next; if
// they are refused, nothing is played. The phrase's sound then decides the path: user audio plays
// immediately, a removed sound only sets the status, and a game file starts a read job.
void preview_selected_phrase(BankEditingState& state, BankSoundDesk& desk) {
  if (auto applied = bank_editor_storage::apply_metadata_drafts(state); !applied) {
    state.status = std::move(applied.error());
    return;
  }
  if (!state.selected_user_bank) {
    state.status = std::string(bank_library::kChooseBank);
    return;
  }
  const SoundBank* bank = bank_editor_storage::selected_user_bank(state);
  if (bank == nullptr) {
    state.status = std::string(bank_library::kChooseSoundBank);
    return;
  }
  // The stored index can lie beyond the phrases, for instance in an empty bank, so it is checked
  // before it is used.
  if (state.sample_index >= bank->phrases.size()) {
    state.status = std::string(bank_library::kChoosePhrase);
    return;
  }
  const bank_library::BankPhrase& phrase = bank->phrases[state.sample_index];
  const std::optional<bank_library::SoundSource> sound =
      bank_library::lookup_bank_sound(*bank, phrase.kind, phrase.file_name);
  if (!sound) {
    state.status = std::string(kPhraseHasNoSound);
    return;
  }
  const std::uint8_t channel = preview_channel_of(phrase.kind);
  if (const auto* audio = std::get_if<bank_library::UserAudio>(&*sound)) {
    static_cast<void>(play_bank_preview(state, desk.audio, channel, audio->bytes));
    return;
  }
  if (std::holds_alternative<bank_library::Removed>(*sound)) {
    state.status = std::string(kPhraseRemoved);
    return;
  }
  // `std::get` cannot throw here, as the other two kinds of sound have returned above.
  const std::string& path = std::get<bank_library::GameFile>(*sound).path.normalised;
  // A Speech phrase falls back once to the default bank's file of the same name.
  std::optional<std::string> fallback;
  if (phrase.kind == SoundKind::Speech) {
    std::string default_path = std::string(kDefaultSpeechFolder) + phrase.file_name;
    // If the phrase already names the default file, no fallback is recorded, since it would read
    // the same path again.
    if (default_path != path) fallback = std::move(default_path);
  }
  if (desk.sources.game_data == nullptr) {
    state.status = std::string(kChooseGameDataFirst);
    return;
  }
  if (auto started = bank_editor_storage::start_bank_sound_read(desk.slot, desk.sources.game_data, path);
      !started) {
    state.status = std::move(started.error());
    return;
  }
  record_sound_read(state, desk, BankJob::PreviewBankSound,
                    BankSoundRead{path, std::move(fallback), std::nullopt, channel, 0, 0});
}

void start_user_wav_preview(BankEditingState& state, BankSoundDesk& desk) {
  if (!state.wav_inspection || state.wav_inspection->store == nullptr) {
    state.status = std::string(kInspectSoundFolderFirst);
    return;
  }
  auto path = candidate_path(state);
  if (!path) {
    state.status = std::move(path.error());
    return;
  }
  // The candidate plays on the channel of the selected phrase's kind. With no bank or no valid
  // phrase selected it uses the speech channel, so a candidate can be heard before a phrase is
  // chosen.
  std::uint8_t channel = kSpeechChannel;
  if (const SoundBank* bank = bank_editor_storage::selected_user_bank(state);
      bank != nullptr && state.sample_index < bank->phrases.size()) {
    channel = preview_channel_of(bank->phrases[state.sample_index].kind);
  }
  if (auto started =
          bank_editor_storage::start_bank_sound_read(desk.slot, state.wav_inspection->store, *path);
      !started) {
    state.status = std::move(started.error());
    return;
  }
  record_sound_read(state, desk, BankJob::PreviewUserWav,
                    BankSoundRead{std::move(*path), std::nullopt, std::nullopt, channel, 0, 0});
  state.status = std::string(kValidatingCandidate);
}

// Unlike the preview, the import needs a selected bank. It only starts the read; the library is
// changed when the bytes are delivered.
void start_user_wav_import(BankEditingState& state, BankSoundDesk& desk) {
  if (auto applied = bank_editor_storage::apply_metadata_drafts(state); !applied) {
    state.status = std::move(applied.error());
    return;
  }
  if (!state.selected_user_bank) {
    state.status = std::string(bank_editor_storage::kChooseBankAndCue);
    return;
  }
  if (!state.wav_inspection || state.wav_inspection->store == nullptr) {
    state.status = std::string(kInspectSoundFolderFirst);
    return;
  }
  auto path = candidate_path(state);
  if (!path) {
    state.status = std::move(path.error());
    return;
  }
  if (auto started =
          bank_editor_storage::start_bank_sound_read(desk.slot, state.wav_inspection->store, *path);
      !started) {
    state.status = std::move(started.error());
    return;
  }
  // The target bank and phrase are stored with the read, so the delivery uses these and not
  // whatever is selected by then. The channel is a filler that the import branch does not read.
  record_sound_read(state, desk, BankJob::ImportUserWav,
                    BankSoundRead{std::move(*path), std::nullopt, std::nullopt, kSpeechChannel,
                                  *state.selected_user_bank, state.sample_index});
  state.status = std::string(kValidatingUserWav);
}

// Returns true only when the host accepted the sound. A refusal leaves `preview_channel`
// unchanged, so an earlier preview can still be stopped. Null bytes are treated as an empty view.
bool play_bank_preview(BankEditingState& state, audio::AudioHost& audio, std::uint8_t channel,
                       bank_library::SharedBytes bytes) {
  const auto refuse = [&](std::string_view why) {
    state.status = base::end_sentence(why) + std::string(kPlaybackRetained);
    return false;
  };
  const base::Bytes view = bytes != nullptr ? base::Bytes(*bytes) : base::Bytes();
  if (auto checked = bank_wav::read_user_wav(view); !checked) return refuse(checked.error().message());
  if (view.empty() || view.size() > kMaxPreviewBytes)
    return refuse(audio_store::message(audio_store::AudioError::SourceSize));
  const std::uint64_t length = view.size();
  audio_store::AudioSource source{
      .reader = std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)),
      .length = length,
      .format = audio_store::AudioFormat::Wav};
  if (auto played =
          audio::play_preview_on_channel(audio, static_cast<audio::AudioChannel>(channel), std::move(source));
      !played) {
    return refuse(audio_store::message(played.error()));
  }
  state.preview_channel = channel;
  state.status = std::string(kPreviewPlaying);
  return true;
}

// False means the result does not belong here: no sound read is pending, or the path differs, and
// the record then stays as it was. True means the result was used up, even if playback or the
// import was refused.
bool apply_sound_read_result(BankEditingState& state, BankSoundDesk& desk, std::string_view path,
                             std::vector<std::uint8_t> bytes) {
  // Copied now because `end_sound_read` resets the job to `None` before the branches below test
  // it.
  const BankJob job = state.job;
  if (!state.sound_read ||
      (job != BankJob::PreviewBankSound && job != BankJob::PreviewUserWav && job != BankJob::ImportUserWav))
    return false;
  // A job whose sources changed ends there with its sentence.
  if (!bank_editor_storage::bank_job_context_current(state, desk.sources)) return true;
  if (state.sound_read->path != path) return false;
  // The record is taken out before `end_sound_read` clears it; the channel, target and reason are
  // still needed.
  const BankSoundRead read = *std::exchange(state.sound_read, std::nullopt);
  end_sound_read(state);
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  if (job == BankJob::PreviewBankSound) {
    static_cast<void>(play_bank_preview(state, desk.audio, read.channel, std::move(shared)));
    // The delivered sound is the default bank's: the status says why the phrase's own was not.
    if (read.reason)
      state.status = fmt::format("Selected sound unavailable: {} Default phrase preview: {}", *read.reason,
                                 state.status);
  } else if (job == BankJob::PreviewUserWav) {
    if (play_bank_preview(state, desk.audio, read.channel, std::move(shared)))
      state.status = std::string(kCandidatePlaying);
  } else {
    // Read only for the status text. Whether the sound is accepted is decided by the replacement
    // below, and missing information would be shown as zeros.
    const std::optional<bank_wav::WavInfo> info = [&]() -> std::optional<bank_wav::WavInfo> {
      auto checked = bank_wav::read_user_wav(base::Bytes(*shared));
      return checked ? std::optional(*checked) : std::nullopt;
    }();
    if (auto replaced =
            bank_library::replace_phrase_with_user_wav(state.library, read.bank, read.phrase, shared);
        !replaced) {
      state.status = std::move(replaced.error());
    } else {
      state.status =
          fmt::format("User sound retained: {} Hz, {} channels, {} frames. Save the bank to commit it.",
                      info ? info->sample_rate : 0, info ? info->channels : 0, info ? info->frames : 0);
    }
  }
  return true;
}

// Handles both stages of a preview: a read still under way is cancelled and forgotten, and a sound
// already playing is stopped. If neither applies, the status is left untouched.
void stop_bank_preview(BankEditingState& state, data_source::DataJobSlot& slot, audio::AudioHost& audio) {
  bool dropped = false;
  if (is_preview(state.job)) {
    // The slot may already be empty while the state still awaits the answer, so the record is
    // ended in either case.
    if (!slot.empty()) data_source::cancel_data_job(slot);
    end_sound_read(state);
    dropped = true;
  }
  const std::uint8_t channel = std::exchange(state.preview_channel, bank_editor_storage::kNoPreviewChannel);
  if (channel == bank_editor_storage::kNoPreviewChannel && !dropped) return;
  if (channel != bank_editor_storage::kNoPreviewChannel) {
    const auto stopped = static_cast<audio::AudioChannel>(channel);
    // Matches by channel, so each voice on the preview's channel is stopped and then removed,
    // while voices on other channels keep playing.
    std::erase_if(audio.voices(), [&](audio::AudioVoice& voice) {
      if (voice.channel != stopped) return false;
      voice.handle.stop();
      return true;
    });
  }
  state.status = std::string(kPreviewStopped);
}

}  // namespace zk::bank_editor
