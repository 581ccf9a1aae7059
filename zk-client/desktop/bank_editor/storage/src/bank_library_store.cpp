// The program's bank library store over "sound-banks-v1.zklib" of the user's content folder.
#include "zk/bank_editor_storage/bank_library_store.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/bank_codec/bank_library_file.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"

namespace zk::bank_editor_storage {
namespace {

namespace workers = profile_content_workers;
using bank_codec::kBankLibraryFileName;

// Decodes the bytes only to learn whether they form a library and throws the result away. The
// function captures nothing, so it may outlive the store that handed it out.
workers::ContentVetter library_vetter() {
  return [](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
    auto decoded = bank_codec::decode_bank_library(bytes);
    if (!decoded) return std::unexpected(std::move(decoded).error());
    return {};
  };
}

// Keeps one waiting mark for a load and one for a save, set when the worker accepts the job and
// cleared when the answer with the library's file name arrives. The folder comes with each start
// and is not remembered.
class FileBankLibraryStore final : public BankLibraryStore {
 public:
  explicit FileBankLibraryStore(GameDataRoots roots) : roots_(std::move(roots)) {}

  std::expected<void, std::string> start_bank_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& folder) override {
    auto file = library_file(folder);
    if (!file) return std::unexpected(std::move(file).error());
    if (auto started = workers::start_content_load(slot, std::move(*file), library_vetter()); !started)
      return started;
    // Set only after the start was accepted, so a refused load leaves no mark that would claim a
    // later answer.
    loading_ = true;
    return {};
  }

  std::expected<void, std::string> start_bank_library_save(data_source::DataJobSlot& slot,
                                                           const std::optional<std::string>& folder,
                                                           const bank_library::BankLibrary& banks) override {
    auto file = library_file(folder);
    if (!file) return std::unexpected(std::move(file).error());
    // All refusals come before the job starts: a sound that does not open, a library that cannot
    // be encoded, or one over the file's limit ends here with its sentence and no write begun.
    if (auto playable = check_bank_audio_sources(banks); !playable) return std::unexpected(playable.error());
    auto bytes = bank_codec::serialize_bank_library(banks);
    if (!bytes) return std::unexpected(std::move(bytes).error());
    if (bytes->size() > file->limit)
      return std::unexpected(std::string(profile_content::kUserContentTooLarge));
    if (auto started =
            workers::start_content_save(slot, std::move(*file), std::move(*bytes), library_vetter());
        !started) {
      return started;
    }
    // The library the file now holds once the save is reported: the saved bytes decode to it.
    saving_ = banks;
    return {};
  }

  std::optional<std::expected<bank_library::BankLibrary, std::string>> bank_library_loaded(
      const data_source::UserContentLoaded& loaded) override {
    // An answer that was not awaited, or has no outcome, is left alone.
    if (!loading_ || loaded.outcome == nullptr) return std::nullopt;
    const workers::ContentLoaded& content = workers::content_loaded(loaded);
    // Another file's answer keeps the mark set, so the library's own answer is still awaited.
    if (content.name != kBankLibraryFileName) return std::nullopt;
    loading_ = false;
    // An answer without bytes gives an empty library, not a failure.
    if (!content.bytes) return bank_library::BankLibrary{};
    auto library = bank_codec::decode_bank_library(*content.bytes);
    if (!library) return library;
    // Bytes that decode can still hold user audio that does not open; the whole library is then
    // refused, not just that sound.
    if (auto playable = check_bank_audio_sources(*library); !playable)
      return std::unexpected(playable.error());
    return library;
  }

  // Returns the library as it was handed over when the save started, so edits made while the save
  // ran are not in it and still count as unsaved.
  std::optional<std::expected<bank_library::BankLibrary, std::string>> bank_library_saved(
      const data_source::UserContentSaved& saved) override {
    if (!saving_ || saved.outcome == nullptr) return std::nullopt;
    if (workers::content_saved(saved).name != kBankLibraryFileName) return std::nullopt;
    // Taking the value out also ends the wait, whether or not the check below succeeds.
    bank_library::BankLibrary library = *std::exchange(saving_, std::nullopt);
    if (auto playable = check_bank_audio_sources(library); !playable)
      return std::unexpected(playable.error());
    return library;
  }

 private:
  // Builds the file description anew for each load and save, so a changed user folder or game-data
  // folder takes effect at the next start.
  std::expected<profile_content::ProfileContentFile, std::string> library_file(
      const std::optional<std::string>& folder) const {
    // An empty `roots_` function must not be called, as that would throw; it stands for no
    // game-data folders.
    auto storage = profile_content::resolve_user_storage(
        folder, roots_ ? roots_() : std::vector<std::string>{}, kUserStorageUnavailable);
    if (!storage) return std::unexpected(std::move(storage).error());
    auto file =
        profile_content::profile_content_file(storage->directory, storage->game_data_roots,
                                              kBankLibraryFileName, bank_codec::kMaxBankLibraryFileBytes);
    if (!file) return file;
    profile_content::NewerVersionGuard guard;
    // The copy does no bounds check, so the guard's magic must be at least as long as the
    // library's.
    std::copy(bank_codec::kBankLibraryMagic.begin(), bank_codec::kBankLibraryMagic.end(),
              guard.magic.begin());
    guard.version = bank_codec::kBankLibraryVersion;
    file->newer_version_guard = guard;
    return file;
  }

  GameDataRoots roots_;
  // True from an accepted load until its answer is taken.
  bool loading_ = false;
  // Holds the banks being written while a save is awaited; having a value is itself the waiting
  // mark.
  std::optional<bank_library::BankLibrary> saving_;
};

}  // namespace

// Encodes the library first and discards the bytes, so one that cannot be stored is refused before
// any sound is opened. The first sound that fails ends the check with its message.
std::expected<void, std::string> check_bank_audio_sources(const bank_library::BankLibrary& library) {
  if (auto encoded = bank_codec::serialize_bank_library(library); !encoded)
    return std::unexpected(std::move(encoded).error());
  for (const bank_library::SoundBank& bank : library.banks) {
    for (const auto& [key, sound] : bank.sources) {
      const auto* audio = std::get_if<bank_library::UserAudio>(&sound);
      // Game files are not opened here, and neither is user audio without bytes.
      if (audio == nullptr || audio->bytes == nullptr) continue;
      // Every kind other than effects is opened as speech.
      const audio_store::AudioChannel channel = key.kind == bank_library::SoundKind::Effects
                                                    ? audio_store::AudioChannel::Effects
                                                    : audio_store::AudioChannel::Speech;
      audio_store::AudioSource source{std::make_unique<audio_store::MemoryAudioReader>(audio->bytes),
                                      audio->bytes->size(), audio_store::AudioFormat::Wav};
      // Opened and released at once: only whether it plays counts.
      if (auto opened = audio_store::open_audio_source(channel, std::move(source)); !opened)
        return std::unexpected(std::string(audio_store::message(opened.error())));
    }
  }
  return {};
}

std::shared_ptr<BankLibraryStore> file_bank_library_store(GameDataRoots game_data_roots) {
  return std::make_shared<FileBankLibraryStore>(std::move(game_data_roots));
}

// Copies the library, so later edits in the editor do not reach those who hold the shared one.
SharedBankLibrary share_bank_library(const bank_library::BankLibrary& library) {
  return std::make_shared<const bank_library::BankLibrary>(library);
}

}  // namespace zk::bank_editor_storage
