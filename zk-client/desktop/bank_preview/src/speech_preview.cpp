// The speech bank preview's request, result and stop.
#include "zk/bank_preview/speech_preview.h"

#include <utility>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/ui/status_line.h"

namespace zk::bank_preview {
namespace {

// The playback errors of the file itself (decoding, format, duration, size): the default bank may
// still play its copy. The others concern the output and end the request.
[[nodiscard]] bool sp_source_error(std::uint8_t code) noexcept {
  // Codes 11 and 14 lead to the default bank, while 1, 12 and 13 end the request. A code added to
  // the playback errors counts as an output error until it is listed here.
  return (code >= 2 && code <= 11) || code == 14;
}

// ASCII case is ignored, so a path reported as "hello.wav" still matches a request for
// "HELLO.WAV".
[[nodiscard]] bool sp_same_path(std::string_view a, std::string_view b) noexcept {
  return base::ascii_equal_ignoring_case(a, b);
}

// first_failure is set only when the default bank is tried as well, so its presence selects the
// sentence that names both banks.
void sp_final(SpeechPreviewState& state, const SpeechPreviewRequest& request, std::string_view failure,
              const ui::StatusLine& status_line) {
  status_line.show(request.first_failure
                       ? fmt::format("Selected bank: {} Default bank: {} Previous playback retained.",
                                     base::end_sentence(*request.first_failure), base::end_sentence(failure))
                       : fmt::format("{} Previous playback retained.", base::end_sentence(failure)));
  state.pending.reset();
}

// A failure of the file: once per request the default bank's copy is opened instead.
void sp_source_failure(SpeechPreviewState& state, SpeechPreviewRequest request, const SpeechPreviewView& view,
                       SpeechPreviewServices& services, std::string failure,
                       const ui::StatusLine& status_line) {
  // There is nothing left to try when the fallback was already used, when the request had no bank
  // cue and the default file is the one that failed, or when the game data has been closed.
  if (request.fallback_used || !request.paths.bank_cue || !view.game_data_open)
    return sp_final(state, request, failure, status_line);
  // Set before the request is stored again, so a second failure ends in sp_final and the two files
  // cannot alternate endlessly.
  request.fallback_used = true;
  request.first_failure = std::move(failure);
  if (auto started = services.start_audio_read(request.paths.default_cue); !started) {
    status_line.show(started.error());
    state.pending.reset();
    return;
  }
  status_line.show("Selected bank cue unavailable. Opening default bank cue\u2026");
  // The whole request goes back, so the next result is checked against the selection again and is
  // expected to be the default cue.
  state.pending = std::move(request);
  state.owns_data_job = true;
}

}  // namespace

// The checks run in order and the first that fails gives the sentence, except that a request from
// another page is dropped silently. The state changes only after the read has started, so a
// refusal leaves it as it was.
void request_speech_preview(SpeechPreviewState& state, const SpeechPreviewView& view,
                            SpeechPreviewServices& services, const ui::StatusLine& status_line) {
  if (!data_source::is_editor_page(view.page) || view.sub_page != data_source::kSubPageSoundBanks) return;
  if (view.catalogue == nullptr || view.selected >= view.catalogue->entries.size()) {
    status_line.show("Load a speech cue catalogue first.");
    return;
  }
  // A copy, because the catalogue may be replaced while the read runs.
  const SpeechCueEntry entry = view.catalogue->entries[view.selected];
  auto paths = resolve_bank_sound_path(entry.wav_file.normalised, view.bank_folder);
  if (!paths) {
    status_line.show(paths.error());
    return;
  }
  if (!view.game_data_open) {
    status_line.show("Choose a game-data folder before previewing speech.");
    return;
  }
  SpeechPreviewRequest request{
      *std::move(paths), std::string(view.bank_folder), entry, std::nullopt, view.page, view.sub_page, false};
  // Refers into `request`, so it must not be used after the move into state.pending below.
  const assets::AssetPath& open =
      request.paths.bank_cue ? *request.paths.bank_cue : request.paths.default_cue;
  if (auto started = services.start_audio_read(open); !started) {
    status_line.show(started.error());
    return;
  }
  state.pending = std::move(request);
  state.owns_data_job = true;
  status_line.show("Opening speech cue\u2026");
}

// A result that arrives with no request pending, as after a stop, is ignored. Otherwise the
// selection is checked first, then the outcome of the read, then the path, and only then is the
// file played.
void apply_speech_preview_result(SpeechPreviewState& state, const SpeechPreviewView& view,
                                 SpeechPreviewServices& services,
                                 std::expected<data_source::AudioSampleOpened, std::string> result,
                                 const ui::StatusLine& status_line) {
  if (!state.pending) return;
  SpeechPreviewRequest request = *std::move(state.pending);
  // Moving out of an optional leaves it engaged, so it is reset explicitly. From here on each
  // return leaves nothing pending unless sp_source_failure stores the request again.
  state.pending.reset();
  state.owns_data_job = false;
  const bool same_page = view.page == request.page &&
                         (!data_source::is_editor_page(view.page) || view.sub_page == request.sub_page);
  // The whole entry is compared, not the index: a reloaded catalogue with another cue at the same
  // place is refused, and one with an equal entry there is accepted.
  const bool same_cue = view.catalogue != nullptr && view.selected < view.catalogue->entries.size() &&
                        view.catalogue->entries[view.selected] == request.entry;
  if (!same_page || view.bank_folder != request.bank_folder || !same_cue) {
    status_line.show("Speech selection changed. Previous playback retained.");
    return;
  }
  // With a bank cue the first result must be that file, and after the fallback the default one;
  // without a bank cue it is the default from the start.
  const bool default_expected = !request.paths.bank_cue || request.fallback_used;
  const assets::AssetPath& expected = default_expected ? request.paths.default_cue : *request.paths.bank_cue;
  if (!result)
    return sp_source_failure(state, std::move(request), view, services, std::move(result.error()),
                             status_line);
  if (!sp_same_path(result->path, expected.normalised)) {
    status_line.show("Speech source no longer matches the requested cue. Previous playback retained.");
    return;
  }
  // Copied because the result is moved into play_speech before the status line names the path.
  const std::string path = result->path;
  // The preview plays alone on the Speech channel, replacing its voice: the channel is never full.
  if (const std::optional<std::uint8_t> refused = services.play_speech(*std::move(result))) {
    std::string failure(data_source::audio_error_text(*refused));
    if (sp_source_error(*refused))
      return sp_source_failure(state, std::move(request), view, services, std::move(failure), status_line);
    return sp_final(state, request, failure, status_line);
  }
  // Tells stop_speech_previews that there is a voice to silence.
  state.playing = true;
  const std::string_view bank = !request.paths.bank_cue ? "default bank"
                                : request.fallback_used ? "default bank fallback"
                                                        : "selected bank";
  status_line.show(fmt::format("Playing {} on Speech ({}).", path, bank));
}

void stop_speech_previews(SpeechPreviewState& state, SpeechPreviewServices& services,
                          const ui::StatusLine& status_line) {
  const bool pending = state.pending.has_value();
  if (pending) {
    // The data slot also serves other jobs such as the catalogue load, so a job is cancelled only
    // if the preview owns it. The cancel does not wait; a result that still arrives finds no
    // pending request.
    if (state.owns_data_job) services.cancel_data_job();
    state.owns_data_job = false;
    state.pending.reset();
  }
  // Reading and clearing in one step makes a second stop do nothing and stay silent.
  const bool playing = std::exchange(state.playing, false);
  if (playing) services.stop_speech_voices();
  if (pending || playing) status_line.show("Speech preview stopped.");
}

}  // namespace zk::bank_preview
