// The Workshop screen of the program: the shell's side of the tool cards and the speech banks page's
// side of the desktop.
#include "workshop_screen.h"

#include "terrain_workshop_screen.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/audio_store/audio_source.h"
#include "zk/bank_jobs/bank_sample_import.h"
#include "zk/bank_preview/speech_cue_catalogue.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/wave_folder_job.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/context.h"

namespace zk::frontend_root {
namespace {

using workshop::EditorKind;

// Told apart from the next message by play_bank_sound: this one is for a cue that has a sound
// whose bytes could not be had, the next for a cue that holds no sound at all.
constexpr std::string_view kCueSoundUnreadable = "That cue's sound could not be read from the game data.";
constexpr std::string_view kNoSound = "That cue has no sound yet.";
// The limit is the audio host's own limit for a channel source. A file of exactly this size is
// still accepted by read_game_sound.
constexpr std::uint64_t kMaxPreviewBytes = audio::kMaxChannelSourceBytes;

// The sound's bytes from the opened game data, within the preview's limit.
std::optional<std::vector<std::uint8_t>> read_game_sound(const shell::DesktopState& desktop,
                                                         std::string_view path) {
  const std::shared_ptr<const assets::AssetStore>& store = desktop.asset_store();
  if (store == nullptr) return std::nullopt;
  auto file = assets::read_asset_file(*store, path);
  // An empty or oversized file is treated like one that could not be read, so callers have a
  // single failure to handle and play_game_cue can fall back to its other path.
  if (!file || file->bytes.empty() || file->bytes.size() > kMaxPreviewBytes) return std::nullopt;
  return std::move(file->bytes);
}

// Resolves the states a bank sound can be in: bytes held in memory are copied out, a reference to
// an original sound is read from the game data by its path, and anything else gives nullopt. The
// second case therefore needs the game data to be open, the first does not.
std::optional<std::vector<std::uint8_t>> sound_bytes(const shell::DesktopState& desktop,
                                                     const bank_editor::BankSoundState& sound) {
  if (const auto* bytes = std::get_if<bank_editor::SharedBytes>(&sound)) {
    // Both a null pointer and an empty buffer count as no bytes, so a player is never handed a
    // zero-length source from here.
    if (!*bytes || (*bytes)->empty()) return std::nullopt;
    return **bytes;
  }
  if (const auto* ref = std::get_if<bank_editor::OriginalSoundRef>(&sound))
    return read_game_sound(desktop, ref->first);
  return std::nullopt;
}

// Folds only A to Z, whatever the locale: 'G' is 71, and 71 - 65 + 97 = 103 is 'g'. Other bytes,
// including those of UTF-8 sequences, pass through unchanged.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool same_ascii(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so "Hello" equals "HELLO" but not "Hello2", and
  // neither view is read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// What the speech banks page asks of the program.
class DesktopBanks final : public banks_page::BankPageDesktop {
 public:
  // Holds references only and is rebuilt with DesktopWorkshop on each call of workshop_screen.
  // Whatever must last between frames belongs in ModernBanks or the desktop, not in a member here.
  DesktopBanks(shell::DesktopState& desktop, ModernBanks& banks) : desktop_(desktop), banks_(banks) {}

  // The library load and save, the folder inspection and the sample import below all start in this
  // one slot, so an empty slot is the page's sign that another job can begin.
  bool data_job_idle() const override { return desktop_.data().slot.empty(); }
  std::string data_status() const override { return desktop_.data().status_line; }
  bool game_data_open() const override { return desktop_.asset_store() != nullptr; }
  std::vector<std::string> game_banks() const override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr) return {};
    std::vector<std::string> paths;
    paths.reserve(store->index.size());
    // The list is built from each entry's own path, not from the key it is indexed under.
    for (const auto& [key, entry] : store->index) paths.push_back(entry.path);
    return workshop_banks::list_original_speech_banks(paths);
  }
  std::optional<std::span<const workshop_banks::SpeechCue>> speech_cues() const override {
    const data_source::BoxedRecord& loaded = desktop_.data().derived.speech_cue_catalogue;
    // Nullopt means that no catalogue is loaded yet. A loaded catalogue without entries gives an
    // empty span instead, so the page can tell the two apart.
    if (loaded == nullptr) return std::nullopt;
    // The converted cues are kept until a different record is loaded, so the entries are not
    // copied again on every frame. The record is remembered before the list is refilled. A refill
    // invalidates spans returned earlier, so callers should ask again rather than keep one.
    if (banks_.catalogue_source != loaded) {
      banks_.catalogue_source = loaded;
      banks_.catalogue.clear();
      for (const bank_preview::SpeechCueEntry& entry :
           static_cast<const bank_preview::SpeechCueCatalogue*>(loaded.get())->entries) {
        banks_.catalogue.push_back({entry.name, entry.wav_file.normalised, entry.description});
      }
    }
    return std::span<const workshop_banks::SpeechCue>(banks_.catalogue);
  }
  std::expected<void, std::string> start_speech_cue_catalogue_load() override {
    data_source::start_speech_cue_catalogue_load(
        desktop_.data(), bank_preview::speech_cue_catalogue_job(std::string(bank_preview::kDefaultCatalogue)),
        desktop_.setup_fingerprint());
    // The start call above hands no result on, so this answers success in every case. The outcome
    // shows later, when speech_cues finds the loaded record.
    return {};
  }
  std::expected<void, std::string> start_bank_library_load() override {
    return banks_.store->start_bank_library_load(desktop_.data().slot, desktop_.user_folder());
  }
  std::expected<void, std::string> start_bank_library_save(const bank_editor::BankList& list) override {
    return banks_.store->start_bank_library_save(desktop_.data().slot, desktop_.user_folder(), list);
  }
  // The user's folder is never one of the game-data folders: the inspection refuses those.
  std::expected<void, std::string> inspect_wav_folder(const std::string& folder) override {
    std::vector<std::string> protected_folders;
    // An empty data folder setting is left out, so the list of protected folders holds either one
    // real path or nothing.
    if (const std::string data = desktop_.data_folder(); !data.empty()) protected_folders.push_back(data);
    // The job captures the folder and the protected list by value. It must not capture this
    // object, which lives only for the duration of the workshop_screen call.
    return data_source::data_inspection_job_start(
        desktop_.data().slot, [folder, protected_folders = std::move(protected_folders)](
                                  const data_source::DataJobContext& context) {
          return data_source::inspect_user_wav_folder_job(folder, protected_folders, context);
        });
  }
  std::expected<void, std::string> start_wav_import(const banks_page::WavFolderInspection& folder,
                                                    const std::string& file_name) override {
    // The import reads through the store that the inspection produced, so a folder that has not
    // been inspected is refused here, before the data slot is touched.
    if (folder.store == nullptr) return std::unexpected(std::string(banks_page::kInspectFolderFirst));
    // The request carries its own copies of the file name and the store handle. The lambda is
    // mutable because it moves the request out when it runs, so it is good for one run only.
    return data_source::data_inspection_job_start(
        desktop_.data().slot, [request = bank_jobs::BankSampleRequest{file_name, folder.store}](
                                  const data_source::DataJobContext& context) mutable {
          return bank_jobs::run_bank_sample_import_job(std::move(request), context);
        });
  }
  bool folder_exists(const std::string& folder) const override {
    // The error_code overload makes a missing or inaccessible path answer false instead of
    // throwing while the page is being drawn.
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
  }
  std::expected<void, std::string> play_bank_sound(const bank_editor::BankSoundState& sound) override {
    std::optional<std::vector<std::uint8_t>> bytes = sound_bytes(desktop_, sound);
    // The variant, not the missing bytes, picks the message: monostate is a cue without a sound,
    // while an empty buffer or a failed game data read is reported as unreadable.
    if (!bytes)
      return std::unexpected(
          std::string(std::holds_alternative<std::monostate>(sound) ? kNoSound : kCueSoundUnreadable));
    return play(std::move(*bytes));
  }
  std::expected<void, std::string> play_game_cue(const workshop_banks::BankSoundPaths& paths) override {
    std::optional<std::vector<std::uint8_t>> bytes;
    // The bank's own recording is preferred. The general speech path is tried when there is no
    // bank path, and also when the bank's file is missing, empty or over the preview limit.
    if (paths.bank_path) bytes = read_game_sound(desktop_, *paths.bank_path);
    if (!bytes) bytes = read_game_sound(desktop_, paths.speech_path);
    if (!bytes) return std::unexpected(std::string(kCueSoundUnreadable));
    return play(std::move(*bytes));
  }
  bool preview_playing() const override {
    const std::vector<audio::AudioVoice>& voices = desktop_.audio_host().voices();
    return std::any_of(voices.begin(), voices.end(), [](const audio::AudioVoice& voice) {
      return voice.channel == audio::AudioChannel::Speech;
    });
  }
  void stop_bank_preview() override {
    // Voices are stopped first and erased afterwards, because erasing destroys the handles that
    // stop them. Only the Speech channel is touched, so other sounds play on, and preview_playing
    // is false as soon as this returns.
    std::vector<audio::AudioVoice>& voices = desktop_.audio_host().voices();
    for (audio::AudioVoice& voice : voices) {
      if (voice.channel == audio::AudioChannel::Speech) voice.handle.stop();
    }
    std::erase_if(
        voices, [](const audio::AudioVoice& voice) { return voice.channel == audio::AudioChannel::Speech; });
  }
  // From the voices tool's editor page back to the Library page, and on to Home.
  void leave_workshop_tool() override {
    // The page is read afresh at each step, so one call can go from LibraryEditor through Library
    // to Home. The steps must keep this order, and the tool is marked closed only if Home was
    // really reached.
    if (desktop_.page() == shell::ShellPage::LibraryEditor) desktop_.leave_current_page();
    if (desktop_.page() == shell::ShellPage::Library) desktop_.leave_current_page();
    if (desktop_.page() == shell::ShellPage::Home) banks_.workshop.tool_open = false;
  }

 private:
  std::expected<void, std::string> play(std::vector<std::uint8_t> bytes) {
    // The length is taken before the bytes are moved into the reader, since the moved-from vector
    // no longer tells its size.
    const std::uint64_t length = bytes.size();
    // The reader owns the bytes, so the source does not depend on the caller's buffer. The file
    // name serves only for its extension, which selects the WAV format for every preview.
    audio_store::AudioSource source{
        .reader = std::make_unique<audio_store::MemoryAudioReader>(std::move(bytes)),
        .length = length,
        .format = audio_store::audio_format_from_extension("cue.wav")};
    auto played = audio::play_on_channel(desktop_.audio_host(), audio::AudioChannel::Speech,
                                         std::move(source), true, false);
    if (!played) return std::unexpected(std::string(kCueSoundUnreadable));
    return {};
  }

  shell::DesktopState& desktop_;
  ModernBanks& banks_;
};

// The shell as the workshop's cards see it. The voices and terrain tools have their editors in this
// version.
class DesktopWorkshop final : public workshop::WorkshopShell {
 public:
  DesktopWorkshop(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state)
      : desktop_(desktop), banks_(banks), state_(state), pages_(desktop, banks) {}

  std::uint8_t shell_page() const override { return static_cast<std::uint8_t>(desktop_.page()); }
  std::uint8_t shell_sub_page() const override { return desktop_.shell().sub_page; }
  void enter_library_from_workshop() override {
    static_cast<void>(shell::open_home_destination(desktop_.shell(), shell::kHomeLibrary));
  }
  void open_editor_page(EditorKind kind) override {
    // Without a terrain record the terrain card falls through to the next test and is reported as
    // unavailable, like the scheme editors. The return to the workshop is noted only when the
    // shell did open the editor.
    if (kind == EditorKind::Terrain && banks_.terrain != nullptr) {
      if (shell::open_resource_editor(desktop_.shell(), app::EditorKind::Terrain))
        state_.workshop_return = true;
      return;
    }
    if (kind != EditorKind::SoundBanks) {
      banks_.unavailable_tool = kind;
      return;
    }
    if (shell::open_resource_editor(desktop_.shell(), app::EditorKind::SoundBanks))
      state_.workshop_return = true;
  }
  void leave_current_page() override { desktop_.leave_current_page(); }
  bool scheme_document_exists(EditorKind /*kind*/) const override { return false; }
  bool data_job_idle() const override { return desktop_.data().slot.empty(); }
  std::expected<void, std::string> load_original_scheme_defaults(EditorKind kind) override {
    return std::unexpected(tool_not_built_message(kind));
  }
  void clear_status_line() override {}
  void open_terrain_page(double /*opened_at*/) override {
    if (banks_.terrain != nullptr) workshop_terrain_page::open_terrain_page(banks_.terrain->page);
  }
  // Only the page's own state is reset. The bank library and any running job are kept in
  // banks_.editor and survive reopening the page.
  void reset_bank_page() override { banks_page::reset_bank_page_state(banks_.page); }
  void reset_scheme_page(EditorKind /*kind*/, bool /*preselect_default*/) override {}
  // The scheme editors are not built yet: a shell left on their page goes back to Home.
  void draw_scheme_frame(menu::MenuFrame& /*frame*/, const ui::Rect& /*window*/, EditorKind kind) override {
    // The refusal is only recorded here. workshop_screen shows the notice later in the same frame,
    // after the shell has been taken off the page.
    banks_.unavailable_tool = kind;
    pages_.leave_workshop_tool();
  }
  void draw_banks_page(menu::MenuFrame& frame, const ui::Rect& window) override {
    banks_page::workshop_banks_page(pages_, banks_.editor, banks_.page, frame, window,
                                    banks_.workshop.opened_at);
  }

 private:
  shell::DesktopState& desktop_;
  ModernBanks& banks_;
  menu::MenuState& state_;
  DesktopBanks pages_;
};

}  // namespace

// SoundBanks and None break out to the general sentence, as does a value outside the enumeration.
// With no default label, the compiler can warn when a new kind is added without a case.
std::string tool_not_built_message(EditorKind kind) {
  switch (kind) {
    case EditorKind::Terrain:
      return "The terrain workshop is not part of this version yet.";
    case EditorKind::Weapons:
      return "The weapon scheme editor is not part of this version yet.";
    case EditorKind::Options:
      return "The option scheme editor is not part of this version yet.";
    case EditorKind::SoundBanks:
    case EditorKind::None:
      break;
  }
  return "That tool is not part of this version yet.";
}

void workshop_screen(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state,
                     menu::MenuFrame& frame, const ui::Rect& content) {
  DesktopWorkshop shell(desktop, banks, state);
  // Must come before workshop_page: the card callbacks set this field while the page is drawn, and
  // the check at the end reads it. Clearing it later would lose the notice, and not clearing it
  // would raise the notice again every frame.
  banks.unavailable_tool.reset();
  const workshop::WorkshopCardsClock clock{state.clock, state.transition_start, state.reduced_motion};
  workshop::workshop_page(shell, banks.workshop, frame, content, clock);
  // While the voices tool is open its card answers the confirm and back inputs.
  if (banks.workshop.tool_open && desktop.page() == shell::ShellPage::LibraryEditor)
    state.page_prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Confirm, "Select"},
                                                            {menu::MenuAction::Back, "Close"}};
  if (banks.unavailable_tool) {
    menu::show_menu_notice(frame.motion, frame.notice, std::string(kToolNotBuiltTitle),
                           tool_not_built_message(*banks.unavailable_tool));
  }
}

// Needs banks.terrain to be set, as it is dereferenced without a test. open_editor_page opens the
// terrain editor only when it is.
void terrain_tool_screen(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state,
                         menu::MenuFrame& frame, const ui::Rect& content) {
  std::vector<workshop_terrain_page::TerrainHint> hints;
  modern_terrain_page(desktop, *banks.terrain, frame, content, &hints);
  std::vector<menu::MenuPromptEntry> prompts;
  // Inputs 0, 1 and 3 become the Confirm, Back and Extra prompts, in the order of the hints. A
  // hint with another input gets no prompt.
  for (const workshop_terrain_page::TerrainHint& hint : hints) {
    if (hint.input == 0) prompts.push_back({menu::MenuAction::Confirm, std::string(hint.label)});
    if (hint.input == 1) prompts.push_back({menu::MenuAction::Back, std::string(hint.label)});
    if (hint.input == 3) prompts.push_back({menu::MenuAction::Extra, std::string(hint.label)});
  }
  // The prompts are replaced on every frame, even by an empty list, so none linger from an earlier
  // state of the page.
  state.page_prompts = std::move(prompts);
  if (desktop.page() == shell::ShellPage::Home) banks.workshop.tool_open = false;
}

bool take_bank_library_loaded(ModernBanks& banks, const data_source::UserContentLoaded& loaded) {
  // Both tests must pass before the answer is claimed: the editor must be waiting for a library
  // load, and the store must recognise the message as its own. False leaves the editor untouched.
  if (banks.editor.job != banks_page::BankJob::LibraryLoad) return false;
  std::optional<std::expected<bank_editor::BankList, std::string>> result =
      banks.store->bank_library_loaded(loaded);
  if (!result) return false;
  // A failed load is also handed on, as the expected's error, and still counts as taken: true
  // means that the answer was the library's, not that it succeeded.
  banks_page::finish_bank_library_load(banks.editor, *std::move(result));
  return true;
}

bool take_bank_library_saved(ModernBanks& banks, const data_source::UserContentSaved& saved) {
  // Same contract as take_bank_library_loaded, but for a pending save. A load in progress does not
  // accept a save's answer.
  if (banks.editor.job != banks_page::BankJob::LibrarySave) return false;
  std::optional<std::expected<bank_editor::BankList, std::string>> result =
      banks.store->bank_library_saved(saved);
  if (!result) return false;
  banks_page::finish_bank_library_save(banks.editor, *std::move(result));
  return true;
}

bool take_wav_folder(ModernBanks& banks, const data_source::WaveFolderInspected& inspected) {
  // The inspected store is passed along with the folder because start_wav_import later needs it
  // and refuses a folder without one.
  return banks_page::take_wav_folder_inspection(banks.editor, {inspected.folder, inspected.store});
}

bool take_bank_wav(ModernBanks& banks, const data_source::BankSampleImported& imported) {
  return banks_page::take_bank_sample(banks.editor, imported.path, imported.bytes);
}

std::vector<std::string> speech_bank_choices(const shell::DesktopState& desktop, const ModernBanks& banks) {
  // The order is "Default", then the game's banks, then the keys of the user's library. Without
  // open game data the middle group is simply absent. Names that occur in more than one group are
  // not merged.
  std::vector<std::string> choices{"Default"};
  if (const std::shared_ptr<const assets::AssetStore>& store = desktop.asset_store()) {
    std::vector<std::string> paths;
    for (const auto& [key, entry] : store->index) paths.push_back(entry.path);
    for (std::string& name : workshop_banks::list_original_speech_banks(paths)) {
      if (!name.empty()) choices.push_back(std::move(name));
    }
  }
  for (std::string& key : bank_editor::bank_choice_keys(banks.editor.library))
    choices.push_back(std::move(key));
  return choices;
}

std::optional<std::vector<std::uint8_t>> user_bank_voice(const shell::DesktopState& desktop,
                                                         const ModernBanks& banks, std::string_view key,
                                                         std::string_view sound) {
  const bank_editor::UserBank* bank = bank_editor::find_user_bank_by_key(banks.editor.library, key);
  if (bank == nullptr) return std::nullopt;
  for (const bank_editor::BankSample& sample : bank->samples) {
    // Sound names match without regard to ASCII case, and the first matching sample decides. If it
    // has no entry in the sounds map the result is nullopt, and later samples of the same name are
    // not tried.
    if (!same_ascii(sample.sound_name, sound)) continue;
    const auto found = bank->sounds.find(bank_editor::bank_sound_key(sample));
    if (found == bank->sounds.end()) return std::nullopt;
    // The user's bank may refer to an original sound, so this can read from the game data and
    // gives nullopt when that is not open.
    return sound_bytes(desktop, found->second);
  }
  return std::nullopt;
}

}  // namespace zk::frontend_root
