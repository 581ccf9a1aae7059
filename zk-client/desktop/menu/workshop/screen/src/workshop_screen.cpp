// The Workshop screen of the program: the shell's side of the tool cards and the speech banks page's
// side of the desktop.
#include "zk/menu_workshop_screen/workshop_screen.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/audio/audio_host.h"
#include "zk/audio/voices.h"
#include "zk/audio_store/audio_source.h"
#include "zk/bank_editor/bank_previews.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_storage/bank_job_results.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/bank_preview/speech_cue_catalogue.h"
#include "zk/banks_page/bank_editor_screen.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/folder_panel.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_languages/desktop_language.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/setup_selectors/scheme_loads.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/context.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::menu_workshop_screen {
namespace {

using workshop::EditorKind;

constexpr std::string_view kCueSoundUnreadable = "That cue's sound could not be read from the game data.";
constexpr std::string_view kNoSound = "That cue has no sound yet.";
// The limit is the audio channel's own source limit, so a file that passes here is not too large
// for the channel it is played on. A file of exactly this size is accepted, one byte more is not.
constexpr std::uint64_t kMaxPreviewBytes = audio::kMaxChannelSourceBytes;

// The sound's bytes from the opened game data, within the preview's limit.
std::optional<std::vector<std::uint8_t>> read_game_sound(const shell::DesktopState& desktop,
                                                         std::string_view path) {
  // The store is null while no game data is open. That gives the same empty answer as a missing
  // file, so callers need no separate test before they ask for a sound.
  const std::shared_ptr<const assets::AssetStore>& store = desktop.asset_store();
  if (store == nullptr) return std::nullopt;
  auto file = assets::read_asset_file(*store, path);
  // An empty file and one over the limit count as unreadable, like a failed read. play_game_cue
  // relies on this single answer to move on from the bank's file to the speech file.
  if (!file || file->bytes.empty() || file->bytes.size() > kMaxPreviewBytes) return std::nullopt;
  return std::move(file->bytes);
}

// User audio is copied from the bank, a game file is read from the opened game data, and every
// other kind of source, bank_library::Removed among them, has no bytes. play_bank_sound looks at
// the source again to tell a removed sound from an unreadable one.
std::optional<std::vector<std::uint8_t>> sound_bytes(const shell::DesktopState& desktop,
                                                     const bank_library::SoundSource& sound) {
  if (const auto* audio = std::get_if<bank_library::UserAudio>(&sound)) {
    if (!audio->bytes || audio->bytes->empty()) return std::nullopt;
    // This is a copy because the caller moves the result into a reader that owns it, while the
    // bank keeps its own bytes for the next preview or save.
    return *audio->bytes;
  }
  if (const auto* ref = std::get_if<bank_library::GameFile>(&sound))
    return read_game_sound(desktop, ref->path.normalised);
  return std::nullopt;
}

using scheme_page::SchemeKind;

// The original defaults of a kind into the scheme editor's document, as a new document or as an
// edit of the one there (which its undo takes back): the option defaults are the program's own, the
// weapon defaults those of the installed front-end import.
std::expected<void, std::string> load_scheme_defaults(shell::DesktopState& desktop, SchemeKind kind) {
  const std::optional<std::vector<std::uint8_t>>& imported = desktop.data().artwork().default_weapon_scheme;
  // Only the weapon defaults can be absent. The test must come before the call below, which
  // dereferences `imported` for the weapons kind; the option defaults are built in the program and
  // need no import.
  if (kind == SchemeKind::Weapons && !imported)
    return std::unexpected(std::string("Original weapon defaults have not been imported yet."));
  const formats::OptionScheme option_defaults = formats::default_option_scheme();
  auto loaded = desktop.load_scheme_into_editor(
      kind, kind == SchemeKind::Options ? option_defaults.bytes() : base::Bytes(*imported));
  if (!loaded) return std::unexpected(std::string(loaded.error().message()));
  return {};
}

}  // namespace

void refresh_frontend_string_tables(const shell::DesktopState& desktop,
                                    frontend_menu::FrontendStringTables& tables,
                                    std::shared_ptr<const void>& tables_language) {
  const std::optional<frontend_menu::OriginalStringTable>& installed =
      desktop.data().artwork().selected_strings;
  // Comparing first avoids copying the whole table on every draw. Without an import the wanted
  // table is the empty one: an already empty base counts as unchanged, and a base left from an
  // earlier import is cleared.
  if (installed ? tables.base != *installed : !tables.base.empty())
    tables.base = installed.value_or(frontend_menu::OriginalStringTable{});
  std::shared_ptr<const frontend_languages::LanguageDocument> language = desktop.language().accepted;
  // An accepted language whose labels are switched off is treated as no language at all. Switching
  // the labels off therefore differs from the remembered pointer below, and the language's table
  // is dropped.
  if (language != nullptr && !language->use_supplied_labels) language.reset();
  // The test is on the identity of the document, not its content. Because `tables_language` shares
  // ownership, the remembered document stays alive and its address cannot be reused by a newer
  // one, so equal pointers do mean the same document.
  if (language == tables_language) return;
  tables_language = language;
  if (language == nullptr) {
    tables.imported.reset();
  } else {
    tables.imported = language->catalog.strings;
  }
}

namespace {

// The cards' copy of the desktop's string tables.
void refresh_scheme_tables(const shell::DesktopState& desktop, ModernSchemes& schemes) {
  refresh_frontend_string_tables(desktop, schemes.tables, schemes.tables_language);
}

// Returns a reference because start_scheme_file_load writes the name through it and
// take_scheme_file empties it again. A non-empty name is what ties a file's answer to the kind
// that asked for it.
std::string& file_target(ModernSchemes& schemes, SchemeKind kind) {
  return kind == SchemeKind::Options ? schemes.option_file_target : schemes.weapon_file_target;
}

// A game-file load that ended without its file reaching the card (it failed, or a changed setup
// stopped it): the mark goes, the picker gets back its label, and the status says why.
constexpr std::string_view kSchemeFileNotLoaded = "The scheme file could not be loaded.";
void settle_scheme_file_load(const shell::DesktopState& desktop, ModernSchemes& schemes) {
  // take_scheme_file clears the mark when it takes an answer, so a mark that is still set over an
  // empty slot means the job has ended without one. While the slot is occupied the answer can
  // still come, and settling would be too early.
  if (!schemes.scheme_loading || !desktop.data().slot.empty()) return;
  schemes.scheme_loading = false;
  // The mark does not say which kind was loading, so both names go. A name left behind could claim
  // an answer of its kind during a later load.
  schemes.option_file_target.clear();
  schemes.weapon_file_target.clear();
  // The exchange also empties the saved label, so a later failure cannot bring back a label from
  // an earlier load.
  schemes.page.last_picked_label = std::exchange(schemes.label_before_load, std::nullopt);
  const std::string& why = desktop.data().status_line();
  schemes.status = why.empty() ? std::string(kSchemeFileNotLoaded) : why;
}

// The card's "Loading saved user schemes…" (and the name check waiting for that load) lasts while
// the desktop's library load is pending: once the pump has answered it, a loaded library clears the
// line and a refused file leaves the pump's sentence (an answer that never came is the frame's lost
// job).
void settle_scheme_library_load(const shell::DesktopState& desktop, ModernSchemes& schemes) {
  // Only the two waiting sentences are replaced. Any other status was written for another reason
  // and has to stay on the card.
  if (schemes.status != scheme_page::kLoadingSchemes && schemes.status != workshop_schemes::kCheckingNames)
    return;
  const scheme_editor_storage::SchemeEditorState& editor = desktop.scheme_editor();
  // Any alternative other than NoSchemeStorage means that the operation's answer has not been
  // applied yet, so the waiting sentence is still true.
  if (!std::holds_alternative<scheme_editor_storage::NoSchemeStorage>(editor.pending_storage)) return;
  schemes.status = editor.scheme_library_loaded ? std::string() : desktop.data().status_line();
}

// What the speech banks page asks of the program.
class DesktopBanks final : public banks_page::BankPageDesktop {
 public:
  DesktopBanks(shell::DesktopState& desktop, ModernBanks& banks) : desktop_(desktop), banks_(banks) {}

  bool data_job_idle() const override { return desktop_.data().slot.empty(); }
  data_source::DataJobSlot& data_slot() override { return desktop_.data_job_slot(); }
  std::string data_status() const override { return desktop_.data().status_line(); }
  bank_editor_storage::BankJobSources job_sources() const override { return bank_job_sources(desktop_); }
  bool game_data_open() const override { return desktop_.asset_store() != nullptr; }
  // Without game data the list is empty. The paths are taken from the entries and not from the
  // index keys, and every path is passed on: list_original_speech_banks decides which of them are
  // speech banks.
  std::vector<std::string> game_banks() const override {
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (store == nullptr) return {};
    std::vector<std::string> paths;
    paths.reserve(store->index.size());
    for (const auto& [key, entry] : store->index) paths.push_back(entry.path);
    return bank_editor_storage::list_original_speech_banks(paths);
  }
  // No value means that the catalogue is not loaded; an empty span means that it is loaded and has
  // no cues. The span points into `banks_.catalogue`, so it is valid only until a newly loaded
  // catalogue rebuilds that list.
  std::optional<std::span<const bank_editor_storage::SpeechCue>> speech_cues() const override {
    const data_source::BoxedRecord& loaded = desktop_.data().derived().speech_cue_catalogue;
    if (loaded == nullptr) return std::nullopt;
    // The list is rebuilt only when the desktop holds a different record from the one it was made
    // from. The source is remembered in ModernBanks because this object lives for one draw only
    // and would otherwise convert the catalogue each time.
    if (banks_.catalogue_source != loaded) {
      banks_.catalogue_source = loaded;
      banks_.catalogue.clear();
      for (const bank_preview::SpeechCueEntry& entry :
           static_cast<const bank_preview::SpeechCueCatalogue*>(loaded.get())->entries) {
        banks_.catalogue.push_back({entry.name, entry.wav_file.normalised, entry.description});
      }
    }
    return std::span<const bank_editor_storage::SpeechCue>(banks_.catalogue);
  }
  // The record is kept without its type, so it is first cast back to the type the derived slot
  // holds; the conversion to the returned pointer type follows from that. The pointer does not own
  // the catalogue and is good only while the desktop keeps the record.
  const bank_library::SpeechCueCatalogue* speech_cue_catalogue() const override {
    const data_source::BoxedRecord& loaded = desktop_.data().derived().speech_cue_catalogue;
    return loaded == nullptr ? nullptr : static_cast<const bank_preview::SpeechCueCatalogue*>(loaded.get());
  }
  // A load that could not start leaves the slot empty and its reason in the data status.
  std::expected<void, std::string> start_speech_cue_catalogue_load() override {
    desktop_.start_speech_cue_catalogue_load(
        bank_preview::speech_cue_catalogue_job(std::string(bank_preview::kDefaultCatalogue)));
    // An occupied slot is read as a successful start, so the answer means something only when the
    // slot was idle before the call.
    if (desktop_.data().slot.empty()) return std::unexpected(desktop_.data().status_line());
    return {};
  }
  std::expected<void, std::string> start_bank_library_load() override {
    // Success means only that the job has started. The library itself arrives later through
    // take_bank_library_loaded.
    return banks_.store->start_bank_library_load(desktop_.data_job_slot(), desktop_.user_folder());
  }
  std::expected<void, std::string> start_bank_library_save(const bank_library::BankLibrary& list) override {
    // `list` is what is to be written. The editor's saved library changes when the answer reaches
    // take_bank_library_saved, not here.
    return banks_.store->start_bank_library_save(desktop_.data_job_slot(), desktop_.user_folder(), list);
  }
  // The user's WAV folder is never one of the game-data folders: its inspection refuses those.
  std::string typed_data_folder() const override { return desktop_.data().typed_folder_path(); }
  audio::AudioHost& audio_host() override { return desktop_.audio_host(); }
  // The overload with an error code reports a failed query as false instead of throwing, so a
  // folder that cannot be examined counts as one that does not exist.
  bool folder_exists(const std::string& folder) const override {
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
  }
  std::optional<std::string> user_folder() const override { return desktop_.user_folder(); }
  std::expected<void, std::string> play_bank_sound(const bank_library::SoundSource& sound) override {
    std::optional<std::vector<std::uint8_t>> bytes = sound_bytes(desktop_, sound);
    // A removed sound has its own sentence, since there is nothing to read. Every other source
    // without bytes is reported as unreadable, such as user audio of zero length or a game file
    // over the preview limit.
    if (!bytes)
      return std::unexpected(
          std::string(std::holds_alternative<bank_library::Removed>(sound) ? kNoSound : kCueSoundUnreadable));
    return play(std::move(*bytes));
  }
  std::expected<void, std::string> play_game_cue(const bank_editor_storage::BankSoundPaths& paths) override {
    std::optional<std::vector<std::uint8_t>> bytes;
    // The bank's file is tried first, and the speech file stands in both when there is no bank
    // path and when the bank's file cannot be read. A cue whose bank file is missing but whose
    // speech file is readable thus still plays; only two failures give the error.
    if (paths.bank_path) bytes = read_game_sound(desktop_, *paths.bank_path);
    if (!bytes) bytes = read_game_sound(desktop_, paths.speech_path);
    if (!bytes) return std::unexpected(std::string(kCueSoundUnreadable));
    return play(std::move(*bytes));
  }
  bool preview_playing() const override {
    const std::vector<audio::AudioVoice>& voices = desktop_.audio_host().voices();
    // The test is by channel, because play() puts its sounds on Speech. Any voice on that channel
    // counts as a preview, whoever started it.
    return std::any_of(voices.begin(), voices.end(), [](const audio::AudioVoice& voice) {
      return voice.channel == audio::AudioChannel::Speech;
    });
  }
  void stop_bank_preview() override {
    // The bank editor's own preview is stopped first, with the slot at hand for a sound that is
    // still being read. The loop below then ends whatever the page itself plays on the Speech
    // channel.
    bank_editor::stop_bank_preview(banks_.editor, desktop_.data_job_slot(), desktop_.audio_host());
    std::vector<audio::AudioVoice>& voices = desktop_.audio_host().voices();
    // The handles are stopped before their entries are erased, since the erase destroys the
    // entries through which the handles are reached. Voices on other channels keep playing.
    for (audio::AudioVoice& voice : voices) {
      if (voice.channel == audio::AudioChannel::Speech) voice.handle.stop();
    }
    std::erase_if(
        voices, [](const audio::AudioVoice& voice) { return voice.channel == audio::AudioChannel::Speech; });
  }
  // From the voices tool's editor page back to the Library page, and on to Home.
  void leave_workshop_tool() override {
    // The page is read again before each step because a leave can be held back, for instance by
    // the unsaved-changes question. If the editor stays, neither of the next tests matches and the
    // tool remains open; if all goes through, the path is LibraryEditor, Library, Home, and only
    // then is the card marked closed.
    if (desktop_.page() == shell::ShellPage::LibraryEditor) desktop_.leave_current_page();
    if (desktop_.page() == shell::ShellPage::Library) desktop_.leave_current_page();
    if (desktop_.page() == shell::ShellPage::Home) banks_.workshop.tool_open = false;
  }

 private:
  std::expected<void, std::string> play(std::vector<std::uint8_t> bytes) {
    // The length must be taken before the bytes are moved into the reader; read afterwards, it
    // would come from a moved-from vector.
    const std::uint64_t length = bytes.size();
    // The reader owns the bytes, so the sound does not depend on the bank or the file it came
    // from. The name "cue.wav" is no real file: only its extension matters, and it has every
    // preview treated as WAV.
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

// What the options and weapons tools ask of the program: the scheme editor's documents, the saved
// scheme library through its store on the data job slot, and the last battle setup.
class DesktopSchemes final : public scheme_page::SchemePageDesktop {
 public:
  DesktopSchemes(shell::DesktopState& desktop, ModernBanks& banks)
      : desktop_(desktop), banks_(banks), schemes_(banks.schemes) {
    // The Workshop makes this object anew for each draw, so the tables are brought up to date
    // before the card reads them. When nothing has changed, this costs only the comparisons.
    refresh_scheme_tables(desktop_, schemes_);
  }

  bool data_job_running() const override { return !desktop_.data().slot.empty(); }
  // Gives a copy, or no value when the kind has no document. scheme_document_exists uses that as
  // its whole test, and start_scheme_save_job refuses to save without it.
  std::optional<std::vector<std::uint8_t>> working_bytes(SchemeKind kind) const override {
    const scheme_editor::SchemeEditorDocuments& documents = desktop_.scheme_documents();
    if (kind == SchemeKind::Options && documents.options) return documents.options->working;
    if (kind == SchemeKind::Weapons && documents.weapons)
      return std::vector<std::uint8_t>(documents.weapons->working.begin(), documents.weapons->working.end());
    return std::nullopt;
  }
  std::string scheme_name_field() const override { return schemes_.name; }
  std::optional<std::string> game_data_folder() const override { return desktop_.data().data_folder(); }
  std::optional<std::string> user_storage_folder() const override { return desktop_.user_folder(); }
  std::shared_ptr<const void> asset_store() const override { return desktop_.asset_store(); }
  std::uint64_t source_generation() const override { return desktop_.inspection_generation(); }
  std::uint8_t shell_page() const override { return static_cast<std::uint8_t>(desktop_.page()); }
  std::uint8_t shell_sub_page() const override { return desktop_.shell().sub_page; }
  bool library_loaded() const override { return desktop_.scheme_editor().scheme_library_loaded; }
  const std::vector<workshop_schemes::SchemeRecord>& library() const override {
    return desktop_.scheme_editor().user_scheme_entries;
  }
  // The answer is an error for every draft, which agrees with start_scheme_save_job refusing a
  // user copy.
  std::expected<bool, std::string> user_copy_exists(const workshop_schemes::SchemeSaveDraft&) const override {
    return std::unexpected(std::string(scheme_page::unavailable_scheme_storage(desktop_.user_folder())));
  }
  void start_scheme_library_load() override {
    scheme_editor_storage::SchemeStorageDesk desk = desktop_.scheme_storage_desk();
    auto started = schemes_.store->start_scheme_library_load(desk);
    desktop_.sync_scheme_request();
    // settle_scheme_library_load recognises the wait by exactly this sentence. With another text
    // here, the line would stay on the card after the library has arrived.
    schemes_.status = started ? std::string(scheme_page::kLoadingSchemes) : std::move(started.error());
  }
  // Only the library target is offered by the workshop; a user copy is not written here.
  void start_scheme_save_job(SchemeKind kind, bool user_copy) override {
    std::optional<std::vector<std::uint8_t>> bytes = working_bytes(kind);
    // This test also guards the dereference of `bytes` further down.
    if (user_copy || !bytes) {
      schemes_.status = std::string(scheme_page::unavailable_scheme_storage(desktop_.user_folder()));
      return;
    }
    // The record goes into a copy, so a refused name or a save that cannot start leaves the
    // desktop's library as it was.
    scheme_page::SchemeLibrary updated = library();
    // The last field of the record tells the kinds apart: true for weapons, false for options.
    // `bytes` is moved from here and must not be used afterwards.
    if (auto upserted = scheme_library::upsert_scheme_record(
            updated, {schemes_.name, *std::move(bytes), kind == SchemeKind::Weapons});
        !upserted) {
      schemes_.status = std::move(upserted).error();
      return;
    }
    save_library(updated);
  }
  std::string status_line() const override { return schemes_.status; }
  void set_status_line(std::string text) override { schemes_.status = std::move(text); }
  // No mark of that sort is kept here. A running save shows in the scheme editor's pending
  // storage, which scheme_job_recorded reads.
  void clear_pending_save_mark() override {}
  // The drafts are handed out by reference from ModernSchemes because this object is gone after
  // the draw, while a question such as whether to replace a scheme stays open over many draws.
  std::optional<workshop_schemes::SchemeSaveDraft>& queued_draft() override { return schemes_.queued; }
  std::optional<workshop_schemes::SchemeSaveDraft>& replace_draft() override { return schemes_.replace; }

  const scheme_editor::SchemeEditorDocuments& documents() const override {
    return desktop_.scheme_documents();
  }
  void edit_documents(const std::function<void(scheme_editor::SchemeEditorDocuments&)>& edit) override {
    desktop_.edit_scheme_documents(edit);
  }
  const frontend_menu::FrontendStringTables& string_tables() const override { return schemes_.tables; }
  const frontend_menu::DialogTemplates* weapon_page_templates() const override {
    const std::optional<frontend_menu::DialogTemplates>& templates =
        desktop_.data().artwork().dialog_templates;
    // The pointer leads into the desktop's artwork record and is null until the templates are
    // there. It should be asked for again at each draw and not kept.
    return templates ? &*templates : nullptr;
  }
  std::string& name_field() override { return schemes_.name; }
  std::optional<scheme_page::RememberedScheme>& remembered_selection() override {
    return schemes_.remembered;
  }
  // The desktop's pending storage operation, whichever page started it: with the slot idle it is one
  // whose answer never came.
  bool scheme_job_recorded() const override {
    return scheme_editor_storage::pending_storage_code(desktop_.scheme_editor().pending_storage).has_value();
  }
  void drop_scheme_job() override { desktop_.drop_scheme_storage_job(); }
  // The library's first load is started once per run, by the card or the editor pages.
  bool library_load_requested() const override { return desktop_.scheme_editor().automatic_load_started; }
  void note_library_load_requested() override { desktop_.note_scheme_library_load_requested(); }
  bool original_weapon_defaults_present() const override {
    // This is the same field that load_scheme_defaults requires for weapons, so the card can tell
    // in advance whether that load would be refused for want of an import.
    return desktop_.data().artwork().default_weapon_scheme.has_value();
  }
  std::expected<void, std::string> load_original_scheme_defaults(SchemeKind kind) override {
    return load_scheme_defaults(desktop_, kind);
  }
  // Read again from the opened game data's index every time the picker asks.
  std::vector<std::string> scheme_files(SchemeKind kind) override {
    setup_selectors::SuppliedSchemeLists lists;
    // Both kinds are listed in one pass and the list that was not asked for is dropped. The store
    // pointer passed here is null while no game data is open.
    setup_selectors::list_scheme_files(lists, desktop_.asset_store().get());
    return kind == SchemeKind::Options ? std::move(lists.options) : std::move(lists.weapons);
  }
  // The file's load runs on the data job slot with the current setup's fingerprint, so that a
  // changed setup stops it; its file reaches the card through `take_*_scheme_file`.
  std::optional<std::expected<void, std::string>> start_scheme_file_load(SchemeKind kind,
                                                                         const std::string& file) override {
    const data_source::DataSourceState& data = desktop_.data();
    // There are three outcomes: no value when no game data is open, an error when the load was
    // refused, and an empty success when the job is running.
    if (data.asset_store() == nullptr) return std::nullopt;
    // The name is noted before the start, because take_scheme_file accepts an answer only for a
    // kind with a name. After a refusal the name may stay: with the mark off it is ignored, and
    // the next load of this kind overwrites it.
    file_target(schemes_, kind) = file;
    const std::optional<std::string> refusal = kind == SchemeKind::Weapons
                                                   ? setup_selectors::start_weapon_scheme_inspection(
                                                         desktop_.data_job_slot(), data.asset_store(), file)
                                                   : setup_selectors::start_option_scheme_inspection(
                                                         desktop_.data_job_slot(), data.asset_store(), file);
    if (refusal) {
      schemes_.scheme_loading = false;
      return std::unexpected(*refusal);
    }
    // The fingerprint is attached to the job in the slot, so this has to follow a successful
    // start.
    data_source::attach_setup_fingerprint(desktop_.data_job_slot(), desktop_.setup_fingerprint());
    schemes_.scheme_loading = true;
    // The label is saved for a load that fails. Whichever of take_scheme_file and
    // settle_scheme_file_load ends the load takes it out again, so it serves one load only.
    schemes_.label_before_load = schemes_.page.last_picked_label;
    return std::expected<void, std::string>{};
  }
  std::expected<void, std::string> request_saved_scheme_deletion(SchemeKind kind,
                                                                 const std::string& name) override {
    // The slot holds one job at a time, so a deletion is refused while any data job runs, not only
    // a scheme job.
    if (data_job_running()) return std::unexpected(std::string(workshop_schemes::kWaitForSchemeJob));
    scheme_page::SchemeLibrary kept = library();
    // The result has two layers. An error means that the removal itself failed; a false value
    // means that no such record was in the library, for instance when the scheme had already gone.
    // Only a true value leads to a write.
    auto left_out = scheme_library::remove_scheme_record(kept, kind, name);
    if (!left_out) return std::unexpected(std::move(left_out).error());
    if (!*left_out) return std::unexpected(std::string(scheme_editor_storage::kSavedSchemeGone));
    scheme_editor_storage::SchemeStorageDesk desk = desktop_.scheme_storage_desk();
    // A deletion is a save of the library without the record. The list in memory still shows the
    // scheme until the answer to that write is applied.
    auto started = schemes_.store->start_scheme_library_save(desk, kept);
    desktop_.sync_scheme_request();
    return started;
  }
  std::optional<std::string> reserved_scheme_name() const override {
    return scheme_page::frontend_reserved_scheme_name(schemes_.tables);
  }
  std::optional<std::string> reserved_name_refusal() const override {
    return scheme_page::frontend_reserved_name_refusal(schemes_.tables);
  }
  void mark_reserved_name_refusal() override { schemes_.reserved_refusal_marked = true; }
  void finish_scheme_editing(SchemeKind kind) override {
    // The commit comes before the leave, so that the leave finds the edits already committed. A
    // missing document is passed over and the page is left all the same.
    desktop_.edit_scheme_documents([kind](scheme_editor::SchemeEditorDocuments& documents) {
      if (kind == SchemeKind::Options && documents.options)
        static_cast<void>(scheme_editor::commit_option_document(*documents.options));
      if (kind == SchemeKind::Weapons && documents.weapons)
        formats::commit_weapon_document(*documents.weapons);
    });
    desktop_.leave_current_page();
  }
  // The bytes go to two places. `for_setup` keeps them for the setup's upkeep, which may run much
  // later, and the desktop applies them to the battle setup at once. The kept copy stays even when
  // the direct application returns an error. Applying a second scheme of the same kind replaces
  // the first.
  std::expected<void, std::string> apply_scheme_to_setup(SchemeKind kind,
                                                         const std::vector<std::uint8_t>& bytes) override {
    (kind == SchemeKind::Options ? schemes_.for_setup->options : schemes_.for_setup->weapons) = bytes;
    return desktop_.apply_scheme_to_battle_setup(kind, bytes);
  }
  void leave_current_page() override { desktop_.leave_current_page(); }
  void clear_tool_open() override { banks_.workshop.tool_open = false; }

 private:
  // The library in memory becomes `library` only when the pump applies the write's answer.
  void save_library(const scheme_page::SchemeLibrary& library) {
    scheme_editor_storage::SchemeStorageDesk desk = desktop_.scheme_storage_desk();
    auto started = schemes_.store->start_scheme_library_save(desk, library);
    desktop_.sync_scheme_request();
    // Only a start that fails writes the status; after a good start the line is left for others to
    // set.
    if (!started) schemes_.status = std::move(started.error());
  }

  shell::DesktopState& desktop_;
  ModernBanks& banks_;
  ModernSchemes& schemes_;
};

// The shell as the workshop's cards see it: each of the four tools opens its editor page.
class DesktopWorkshop final : public workshop::WorkshopShell {
 public:
  DesktopWorkshop(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state)
      : desktop_(desktop), banks_(banks), state_(state), pages_(desktop, banks), schemes_(desktop, banks) {}

  std::uint8_t shell_page() const override { return static_cast<std::uint8_t>(desktop_.page()); }
  std::uint8_t shell_sub_page() const override { return desktop_.shell().sub_page; }
  void enter_library_from_workshop() override {
    static_cast<void>(desktop_.open_home_destination_page(shell::kHomeLibrary));
  }
  void open_editor_page(EditorKind kind) override {
    // Terrain has its own branch because it depends on the record. Without one, control falls
    // through to the next test, which does not list Terrain, so nothing opens.
    if (kind == EditorKind::Terrain && banks_.terrain != nullptr) {
      if (desktop_.open_editor_page(app::EditorKind::Terrain)) state_.workshop_return = true;
      return;
    }
    // The terrain editor needs the terrain tool's record, which the installed front end always
    // gives; a kind without an editor page (none of the workshop's cards) opens nothing.
    if (kind != EditorKind::SoundBanks && kind != EditorKind::Options && kind != EditorKind::Weapons) return;
    // The workshop's kinds carry the shell's editor kind numbers.
    if (desktop_.open_editor_page(static_cast<app::EditorKind>(kind))) {
      // The return mark is set only after the shell has really opened the page. Set on a refusal,
      // it would promise a return from a page that was never entered.
      state_.workshop_return = true;
      // The dialogs belong to the scheme editor, so the sound bank editor leaves them alone.
      if (kind != EditorKind::SoundBanks) desktop_.reset_scheme_editor_dialogs();
    }
  }
  void leave_current_page() override { desktop_.leave_current_page(); }
  bool scheme_document_exists(EditorKind kind) const override {
    return schemes_.working_bytes(scheme_kind(kind)).has_value();
  }
  bool data_job_idle() const override { return desktop_.data().slot.empty(); }
  std::expected<void, std::string> load_original_scheme_defaults(EditorKind kind) override {
    return load_scheme_defaults(desktop_, scheme_kind(kind));
  }
  void clear_status_line() override { banks_.schemes.status.clear(); }
  void open_terrain_page(double /*opened_at*/) override {
    // Without the record there is no page state to open, and the call does nothing.
    if (banks_.terrain != nullptr) workshop_terrain_page::open_terrain_page(banks_.terrain->page);
  }
  void reset_bank_page() override { banks_page::reset_bank_page_state(banks_.page); }
  void reset_scheme_page(EditorKind /*kind*/, bool preselect_default) override {
    scheme_page::reset_scheme_page_state(banks_.schemes.page, preselect_default);
  }
  void draw_scheme_frame(menu::MenuFrame& frame, const ui::Rect& window, EditorKind kind) override {
    banks_.schemes.page.opened_at = banks_.workshop.opened_at;
    // Both settlings run before the card is drawn, so this frame already shows the outcome and the
    // restored label. The library's settling touches only its own waiting sentences and so keeps a
    // reason that the file load has just written.
    settle_scheme_file_load(desktop_, banks_.schemes);
    settle_scheme_library_load(desktop_, banks_.schemes);
    scheme_page::workshop_scheme_frame(schemes_, banks_.schemes.page, frame, window, scheme_kind(kind));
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
  DesktopSchemes schemes_;

  // Every kind other than Options becomes Weapons, SoundBanks and Terrain included, so the result
  // has meaning only for the two scheme tools.
  static SchemeKind scheme_kind(EditorKind kind) {
    return kind == EditorKind::Options ? SchemeKind::Options : SchemeKind::Weapons;
  }
};

}  // namespace

void load_saved_banks(shell::DesktopState& desktop, ModernBanks& banks) {
  DesktopBanks pages(desktop, banks);
  // Settling comes first so that the load below judges the editor's present state. A job recorded
  // in the editor whose answer never came would otherwise still look as if it were running.
  bank_editor_storage::settle_bank_job(banks.editor, desktop.data_job_slot(), pages.data_status(),
                                       bank_job_sources(desktop));
  banks_page::load_saved_banks(pages, banks.editor);
}

void workshop_screen(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state,
                     menu::MenuFrame& frame, const ui::Rect& content) {
  // The shell object holds references and is made for each draw. Whatever has to last from one
  // frame to the next must therefore live in `banks`, `state` or the desktop, not in these
  // classes.
  DesktopWorkshop shell(desktop, banks, state);
  const workshop::WorkshopCardsClock clock{state.clock, state.transition_start, state.reduced_motion};
  // The prompts are chosen after this call because drawing the page can itself open or leave a
  // tool, which changes both values tested below.
  workshop::workshop_page(shell, banks.workshop, frame, content, clock);
  // While the voices tool is open its card answers the confirm and back inputs.
  if (banks.workshop.tool_open && desktop.page() == shell::ShellPage::LibraryEditor)
    state.page_prompts = std::vector<menu::MenuPromptEntry>{{menu::MenuAction::Confirm, "Select"},
                                                            {menu::MenuAction::Back, "Close"}};
}

void terrain_tool_screen(shell::DesktopState& desktop, ModernBanks& banks, menu::MenuState& state,
                         menu::MenuFrame& frame, const ui::Rect& content) {
  std::vector<workshop_terrain_page::TerrainHint> hints;
  // The record must exist here. open_editor_page keeps to that by opening the terrain editor only
  // when `banks.terrain` is set.
  modern_terrain_page(desktop, *banks.terrain, frame, content, &hints);
  std::vector<menu::MenuPromptEntry> prompts;
  for (const workshop_terrain_page::TerrainHint& hint : hints) {
    // The hints name their inputs by number: 0 becomes Confirm, 1 Back and 3 Extra, and a hint
    // with another number is left out. Hints with the inputs 0, 2 and 3 thus give two prompts,
    // Confirm and Extra, in the order the page listed them.
    if (hint.input == 0) prompts.push_back({menu::MenuAction::Confirm, std::string(hint.label)});
    if (hint.input == 1) prompts.push_back({menu::MenuAction::Back, std::string(hint.label)});
    if (hint.input == 3) prompts.push_back({menu::MenuAction::Extra, std::string(hint.label)});
  }
  // The prompts are replaced at every draw, even by an empty list, so that none remains from an
  // earlier state of the page.
  state.page_prompts = std::move(prompts);
  // The page is tested after drawing, since the terrain page may have left for Home in this very
  // frame. The Workshop must then show its cards again and not an open tool.
  if (desktop.page() == shell::ShellPage::Home) banks.workshop.tool_open = false;
}

bool take_bank_library_loaded(ModernBanks& banks, const data_source::UserContentLoaded& loaded,
                              const bank_editor_storage::BankJobSources& sources) {
  // Each load or save that succeeds shares a new copy of the saved library, which playback takes.
  const bank_editor_storage::SharedBankLibrary before = banks.editor.shared_library;
  // False means that the answer was not for the bank page, and nothing is published.
  if (!bank_editor_storage::apply_bank_job_result(banks.editor, *banks.store, loaded, sources)) return false;
  // An answer that was taken but left the shared library as it was, such as a failed load,
  // publishes nothing. The function is tested as well because calling an empty std::function
  // throws.
  if (banks.editor.shared_library != before && banks.publish) banks.publish(banks.editor.shared_library);
  return true;
}

bool take_bank_library_saved(shell::DesktopState& desktop, ModernBanks& banks,
                             const data_source::UserContentSaved& saved) {
  // The library from before is held so that the comparison after the answer can tell whether this
  // save has replaced it.
  const bank_editor_storage::SharedBankLibrary before = banks.editor.shared_library;
  const std::optional<bank_editor_storage::BankSaveFollowUp> follow =
      bank_editor_storage::apply_bank_save_result(banks.editor, *banks.store, saved,
                                                  bank_job_sources(desktop));
  // No value means that the save belonged to another page. That differs from a follow-up without a
  // leave, which is still an answer taken.
  if (!follow) return false;
  if (banks.editor.shared_library != before && banks.publish) banks.publish(banks.editor.shared_library);
  // "Save then leave" and "Assign saved bank and return to team" leave once the banks are written.
  if (follow->leave) desktop.leave_current_page();
  return true;
}

bool take_wav_folder(ModernBanks& banks, const data_source::WaveFolderInspected& inspected,
                     const std::optional<std::string>& user_folder,
                     const bank_editor_storage::BankJobSources& sources) {
  return bank_editor_storage::apply_wav_folder_inspection(banks.editor, {inspected.folder, inspected.store},
                                                          user_folder, sources);
}

bank_editor_storage::BankJobSources bank_job_sources(const shell::DesktopState& desktop) {
  const std::string folder = desktop.data_folder();
  // An empty folder name becomes no value, so that "no folder" has a single form wherever sources
  // are compared or tested: "" gives none, "data" gives "data". The fields are filled by position
  // and must keep the order of BankJobSources.
  return {desktop.asset_store(), folder.empty() ? std::nullopt : std::optional<std::string>(folder),
          desktop.inspection_generation(), desktop.user_folder()};
}

namespace {

class DesktopStartBanks final : public hotseat::StartBankLibrary {
 public:
  // The panel's object shares ownership of the records, so they stay alive as long as it can ask
  // about them.
  explicit DesktopStartBanks(std::shared_ptr<ModernBanks> banks) : banks_(std::move(banks)) {}
  void settle(shell::DesktopState& desktop) override {
    bank_editor_storage::settle_bank_job(banks_->editor, desktop.data_job_slot(),
                                         desktop.data().status_line(), bank_job_sources(desktop));
  }
  // Settled does not mean loaded: a load that was given up in a leave sets the same mark (see
  // take_bank_leave_fields), so the panel does not wait for an answer that will not come.
  bool ready(const shell::DesktopState& /*desktop*/) const override { return banks_->editor.library_settled; }
  bool load_requested(const shell::DesktopState& /*desktop*/) const override {
    return banks_->editor.library_load_requested;
  }
  // This is the same entry as for the other pages, so a lost job is settled before the load is
  // considered.
  void start_load(shell::DesktopState& desktop) override { load_saved_banks(desktop, *banks_); }

 private:
  std::shared_ptr<ModernBanks> banks_;
};

}  // namespace

std::shared_ptr<hotseat::StartBankLibrary> start_bank_library(std::shared_ptr<ModernBanks> banks) {
  return std::make_shared<DesktopStartBanks>(std::move(banks));
}

void draw_modern_bank_editor(shell::DesktopState& desktop, ModernBanks& banks, ui::Ui& ui) {
  const data_source::DataSourceState& data = desktop.data();
  const DesktopBanks pages(desktop, banks);
  // The desk is put together for this one draw. Its callbacks capture the desktop by reference and
  // must not be kept after the call. `returning_to_team` is true exactly while the bank's leave
  // fields hold a saved shell.
  banks_page::BankEditorScreenDesk desk{
      .state = banks.editor,
      .store = *banks.store,
      .slot = desktop.data_job_slot(),
      .audio = desktop.audio_host(),
      .sources = bank_job_sources(desktop),
      .data_status = data.status_line(),
      .catalogue = pages.speech_cue_catalogue(),
      .source_bank_folder = data.derived().source_bank_folder,
      .typed_data_folder = data.typed_folder_path(),
      // The outcome of "Enable or retry bank audio" (and of every other opening) is the audio's line.
      .audio_status = data.audio_status(),
      .request_audio_retry = [&desktop] { desktop.request_audio_retry(); },
      // The page dispatch draws the speech cue browser above the editor.
      .speech_cue_browser = nullptr,
      // The page dispatch draws the editor only while its page is shown.
      .shown = true,
      .page = {static_cast<std::uint8_t>(desktop.page()), desktop.shell().sub_page},
      .returning_to_team = desktop.leave_fields().bank.saved_shell.has_value(),
      .leave = [&desktop] { desktop.leave_current_page(); },
  };
  banks_page::modern_bank_editor_screen(desk, ui);
}

void read_bank_leave_fields(const ModernBanks& banks, shell::BankLeaveFields& fields) {
  using bank_editor_storage::BankJob;
  const bank_editor_storage::BankEditingState& editor = banks.editor;
  fields.replace_confirmation_open = editor.overwrite.has_value();
  fields.unsaved_choice_open = editor.unsaved_return_open;
  // The bank chosen for the team editor is handed over once the editor is left without unsaved
  // changes; a leave that stops before that keeps it chosen.
  fields.pending_choice = editor.chosen_bank_for_team;
  // The shell knows only four states, so each job other than a library save or load is reported as
  // Queued. The answer comes back through take_bank_leave_fields, where None tells the editor to
  // forget its job. A new kind of job falls under Queued unless it is given a case.
  switch (editor.job) {
    case BankJob::None:
      fields.pending_request = shell::BankRequest::None;
      break;
    case BankJob::LibrarySave:
      fields.pending_request = shell::BankRequest::RunningSave;
      break;
    case BankJob::LibraryLoad:
      fields.pending_request = shell::BankRequest::KindZero;
      break;
    default:
      fields.pending_request = shell::BankRequest::Queued;
      break;
  }
}

void take_bank_leave_fields(ModernBanks& banks, shell::BankLeaveFields& fields) {
  bank_editor_storage::BankEditingState& editor = banks.editor;
  // Each exchange in this function empties the field it reads, so a result is applied once. If the
  // leave handed the choice to the team editor, the field comes back empty and the editor forgets
  // the bank as well.
  editor.chosen_bank_for_team = std::exchange(fields.pending_choice, std::nullopt);
  // The field was true before the leave if the question was open. False now, with the editor still
  // holding the question, means that the leave closed it. For a question that was never open,
  // nothing happens.
  if (!fields.replace_confirmation_open && editor.overwrite) {
    editor.overwrite.reset();
    editor.overwrite_prompt_closed = true;
  }
  // The editor draws its own unsaved-changes confirmation; the shell's mark would outlive it.
  if (std::exchange(fields.unsaved_choice_open, false) && !editor.unsaved_return_open) {
    // This runs only when the editor's question is not open yet, so that repeated leaves do not
    // ask for the focus again.
    editor.unsaved_return_open = true;
    editor.prompt_focus_pending = true;
  }
  fields.unsaved_choice_first_frame = false;
  // The mark is only ever raised here. A leave that does not ask for it must not cancel a return
  // that already waits for a save.
  if (std::exchange(fields.leave_after_save, false)) editor.return_after_save = true;
  // A load given up still counts as the saved library's answer, so that it is not started again.
  if (std::exchange(fields.kind_zero, false)) editor.library_settled = true;
  // The leave gave up the job if the editor still has one while the request reads None. This holds
  // only for fields that read_bank_leave_fields filled before the same leave; fields not filled
  // that way could drop a running job.
  if (fields.pending_request == shell::BankRequest::None &&
      editor.job != bank_editor_storage::BankJob::None) {
    editor.job = bank_editor_storage::BankJob::None;
    // The context and the earlier WAV choice belong to the dropped job. Left in place, they would
    // be taken for those of the next one.
    editor.job_context.reset();
    editor.wav_choice_before.reset();
  }
  // An empty status means that the leave had nothing to say, so the editor's own line stays.
  if (!fields.status.empty()) editor.status = std::exchange(fields.status, std::string());
}

void finish_bank_editing(shell::DesktopState& desktop, ModernBanks& banks) {
  // The same settling as in load_saved_banks, but without starting a load, since the page is being
  // left.
  bank_editor_storage::settle_bank_job(banks.editor, desktop.data_job_slot(), desktop.data_status(),
                                       bank_job_sources(desktop));
}

void stop_bank_preview(shell::DesktopState& desktop, ModernBanks& banks) {
  // Only the editor's own preview ends here. The page's DesktopBanks::stop_bank_preview goes
  // further and clears the whole Speech channel.
  bank_editor::stop_bank_preview(banks.editor, desktop.data_job_slot(), desktop.audio_host());
}

bool bank_library_changed(const ModernBanks& banks) {
  return bank_editor_storage::bank_library_dirty(banks.editor);
}

void reset_bank_workspace(ModernBanks& banks) {
  bank_editor_storage::discard_bank_edits(banks.editor);
}

bool take_bank_wav(shell::DesktopState& desktop, ModernBanks& banks,
                   data_source::BankSampleImported imported) {
  bank_editor::BankSoundDesk desk{desktop.data_job_slot(), desktop.audio_host(), bank_job_sources(desktop)};
  // The bytes are moved out while the path is only read; they are separate members, so the order
  // in which the arguments are evaluated does not matter. `imported` was taken by value, so a
  // sound that nobody wanted ends with this call.
  return bank_editor::apply_sound_read_result(banks.editor, desk, imported.path, std::move(imported.bytes));
}

namespace {

bool take_scheme_file(shell::DesktopState& desktop, ModernSchemes& schemes, SchemeKind kind,
                      base::Bytes bytes) {
  std::string& target = file_target(schemes, kind);
  // Both the mark and the name of this kind are needed. If a weapon file arrives while an option
  // file is loading, the weapon name is empty, the card declines the file and the option load goes
  // on undisturbed.
  if (!schemes.scheme_loading || target.empty()) return false;
  schemes.scheme_loading = false;
  const std::string file = std::exchange(target, std::string());
  // The label is taken out in either case but used only after a failure; after a success the
  // picker keeps the newly picked one.
  const std::optional<std::string> label_before = std::exchange(schemes.label_before_load, std::nullopt);
  auto loaded = desktop.load_scheme_into_editor(kind, bytes);
  if (!loaded) {
    schemes.page.last_picked_label = label_before;
    schemes.status = std::string(loaded.error().message());
    // A file that the editor refused still counts as taken, because it was the answer to this
    // card's load.
    return true;
  }
  // For a file named "Example" the line reads "Example selected."
  schemes.status = fmt::format("{} selected.", file);
  return true;
}

}  // namespace

bool take_weapon_scheme_file(shell::DesktopState& desktop, ModernBanks& banks,
                             const data_source::WeaponsFileRead& read) {
  // The record is kept without its type. The cast shares ownership, so the scheme stays alive
  // while its image is being loaded.
  const auto scheme = std::static_pointer_cast<const formats::WeaponScheme>(read.scheme);
  // A file that gave no scheme is passed on as empty bytes and not dropped, so that the card's
  // load is still ended and its mark cleared.
  const base::Bytes bytes = scheme != nullptr ? base::Bytes(scheme->image()) : base::Bytes();
  return take_scheme_file(desktop, banks.schemes, SchemeKind::Weapons, bytes);
}

bool take_option_scheme_file(shell::DesktopState& desktop, ModernBanks& banks,
                             const data_source::OptionsFileRead& read) {
  return take_scheme_file(desktop, banks.schemes, SchemeKind::Options, base::Bytes(read.bytes));
}

std::optional<std::vector<std::uint8_t>> user_bank_voice(const shell::DesktopState& desktop,
                                                         const ModernBanks& banks, std::string_view key,
                                                         std::string_view sound) {
  // The search covers the saved library only, so edits that have not been saved yet are not heard
  // in the team's preview.
  const bank_library::SoundBank* bank =
      bank_editor_picker::find_user_bank_by_name(banks.editor.library.saved_library, key);
  if (bank == nullptr) return std::nullopt;
  const std::optional<bank_library::SoundSource> found =
      bank_library::lookup_bank_sound(*bank, bank_library::SoundKind::Speech, sound);
  if (!found) return std::nullopt;
  // The bank may list a sound whose source has been removed or cannot be read; that gives no
  // value, just like an unknown bank or sound name.
  return sound_bytes(desktop, *found);
}

}  // namespace zk::menu_workshop_screen
