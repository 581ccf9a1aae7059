// Schemes entering and leaving the editor: the supplied files read on the worker, their answers, the
// defaults, the two finishes and the reset for a new game-data folder. A loaded file never silently
// replaces unapplied edits: either the page set the explicit-load flag or the edits stay.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_documents.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::scheme_editor_storage {
namespace {

using data_source::DataJobContext;
using data_source::DataJobMessage;
using data_source::Failed;

// A cancelled read answers as a Failed message with the same sentence start_load returns for a
// missing store, so both cases read alike to the user.
DataJobMessage cancelled() { return Failed{std::string(data_source::kLoadingCancelled)}; }

std::string fmt_option_import_size(std::uint64_t length) {
  return fmt::format("Option import has {} bytes; limit is {}", length, formats::kMaxOptionImportBytes);
}

// The sub-page must match on top of one of the two editor shell pages, so an option file is not
// taken while the weapon page is shown, and the reverse.
bool showing(const SchemeStorageDesk& desk, std::uint8_t sub_page) {
  return (desk.shell_page == kSetupEditorPage || desk.shell_page == kLibraryEditorPage) &&
         desk.sub_page == sub_page;
}

// Shared start of both supplied loads; the flag picks the job. The closure owns the store pointer
// and the path, because the worker runs it after this call has returned and must not depend on the
// caller's objects.
std::expected<void, std::string> start_load(SchemeStorageDesk& desk, std::shared_ptr<const assets::AssetStore> store,
                                            std::string path, bool weapons) {
  // The closure dereferences the store without a test, so a null store has to be refused before a
  // job exists.
  if (store == nullptr) return std::unexpected(std::string(data_source::kLoadingCancelled));
  auto body = [store = std::move(store), path = std::move(path), weapons](const DataJobContext& context) {
    return weapons ? load_weapon_file_job(*store, path, context) : load_option_file_job(*store, path, context);
  };
  auto started = data_source::data_inspection_job_start(desk.slot, std::move(body));
  if (!started) return started;
  // Attached once the start has succeeded. A refused start returns above, so the slot is not
  // marked for a load that did not begin.
  if (desk.setup_fingerprint) data_source::attach_setup_fingerprint(desk.slot, *desk.setup_fingerprint);
  return {};
}

// Turns the sense round for the callers: an engaged optional means the step was refused and holds
// the text to show, an empty one means success.
std::optional<std::string> text_of(const std::expected<void, base::TextError>& outcome) {
  if (outcome) return std::nullopt;
  return outcome.error().message();
}

}  // namespace

// Works from its arguments alone and does not touch the desk, since it runs on the worker. Lookup,
// size test, read and payload check follow in that order, and each refusal ends the job with its
// own text. An entry of 4,097 bytes is refused with "Option import has 4097 bytes; limit is 4096",
// while one of exactly 4,096 is read. The answer carries raw bytes; apply_loaded_option_file turns
// them into a document later.
DataJobMessage load_option_file_job(const assets::AssetStore& store, const std::string& path,
                                    const DataJobContext& context) {
  if (context.cancelled()) return cancelled();
  auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return Failed{entry.error().message()};
  // The size test comes before the read, so that no more than 4,096 bytes are ever taken.
  if (entry->get().length > formats::kMaxOptionImportBytes)
    return Failed{fmt_option_import_size(entry->get().length)};
  auto file = assets::read_asset_file(store, path);
  if (!file) return Failed{file.error().message()};
  // Checked here so that a file of the right size but with bad content arrives as a failure and
  // does not reach the editor as a loaded file.
  if (auto checked = scheme_library::check_scheme_payload(SchemeKind::Options, file->bytes); !checked)
    return Failed{std::move(checked).error()};
  // The request to cancel can come during the read or the check; this second look drops bytes that
  // are no longer wanted.
  if (context.cancelled()) return cancelled();
  return data_source::OptionsFileRead{std::move(file->bytes), file->path, file->length};
}

// Unlike the option job, the length must match exactly: an entry one byte short or one byte long
// is refused before the read. Lookup and read errors keep the store's own text, while a wrong
// length or a refused image gives the one weapon sentence.
DataJobMessage load_weapon_file_job(const assets::AssetStore& store, const std::string& path,
                                    const DataJobContext& context) {
  if (context.cancelled()) return cancelled();
  auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return Failed{entry.error().message()};
  if (entry->get().length != formats::kWeaponSchemeBytes) return Failed{std::string(kWeaponFileRefused)};
  auto file = assets::read_asset_file(store, path);
  if (!file) return Failed{file.error().message()};
  auto scheme = formats::copy_weapon_scheme(file->bytes);
  if (!scheme) return Failed{std::string(kWeaponFileRefused)};
  if (context.cancelled()) return cancelled();
  // The scheme travels behind a shared pointer to const, so copies of the message share one image
  // and no receiver changes it under another.
  return data_source::WeaponsFileRead{file->path, file->length,
                                      std::make_shared<const formats::WeaponScheme>(std::move(*scheme))};
}

std::expected<void, std::string> start_supplied_option_load(SchemeStorageDesk& desk,
                                                            std::shared_ptr<const assets::AssetStore> store,
                                                            std::string path) {
  return start_load(desk, std::move(store), std::move(path), false);
}

std::expected<void, std::string> start_supplied_weapon_load(SchemeStorageDesk& desk,
                                                            std::shared_ptr<const assets::AssetStore> store,
                                                            std::string path) {
  return start_load(desk, std::move(store), std::move(path), true);
}

// The result tells whether the answer was taken, not whether the load succeeded. It is false when
// the options page is not shown; a refusal on that page is put in the status line and still
// returns true.
bool apply_loaded_option_file(SchemeStorageDesk& desk, base::Bytes bytes) {
  if (!showing(desk, kOptionsSubPage)) return false;
  // The flag is used up before any refusal, so one explicit request covers one answer. The next
  // file must find no unapplied edits or a newly set flag.
  const bool explicit_load = std::exchange(desk.state.explicit_load, false);
  auto& document = desk.documents.options;
  const bool replaceable = !scheme_editor::scheme_has_unapplied_edits(desk.documents, SchemeKind::Options);
  // An open back choice outranks the explicit flag. With unapplied edits and the choice closed, a
  // set flag lets the file in; with the choice open the same flag does not help, since the user is
  // still deciding about the draft the file would replace.
  if (desk.option_back_choice_open || !(explicit_load || replaceable)) {
    desk.status.show(std::string(kUnappliedOptionsRetained));
    return true;
  }
  // Opening comes first even when a document exists, because it tests the bytes before the draft
  // is touched. The opened document is then used if there was none; otherwise the existing one
  // takes the bytes in place.
  auto opened = scheme_editor::open_option_scheme_document(bytes);
  if (!opened) {
    desk.status.show(opened.error().message());
    return true;
  }
  if (!document) {
    document = std::move(*opened);
  } else if (auto refused = text_of(scheme_editor::import_option_bytes(*document, bytes))) {
    desk.status.show(std::move(*refused));
    return true;
  }
  desk.status.show(std::string(kOptionSchemeLoaded));
  return true;
}

// Keeps the contract of apply_loaded_option_file: true means the answer was dealt with, even if
// refused, and the explicit flag is used up on the way. An open document takes the image in place;
// with none, a new one is opened from it.
bool apply_loaded_weapon_file(SchemeStorageDesk& desk, base::Bytes image) {
  if (!showing(desk, kWeaponsSubPage)) return false;
  const bool explicit_load = std::exchange(desk.state.explicit_load, false);
  auto& document = desk.documents.weapons;
  const bool unapplied = scheme_editor::scheme_has_unapplied_edits(desk.documents, SchemeKind::Weapons);
  if (desk.weapon_back_choice_open || (unapplied && !explicit_load)) {
    desk.status.show(std::string(kUnappliedWeaponsRetained));
    return true;
  }
  if (document != nullptr) {
    if (auto refused = text_of(formats::replace_weapon_draft(*document, image))) {
      desk.status.show(std::move(*refused));
      return true;
    }
  } else {
    auto opened = formats::open_weapon_scheme_document(image);
    if (!opened) {
      desk.status.show(opened.error().message());
      return true;
    }
    document = std::move(*opened);
  }
  desk.status.show(std::string(kWeaponSchemeLoaded));
  return true;
}

// Resets an open document in place and opens a new one from the defaults otherwise. The refusal
// text goes back to the caller; the status line is not written here. Option defaults come from the
// formats library, weapon defaults from an image on the desk, which may be absent.
std::expected<void, std::string> restore_default_scheme(SchemeStorageDesk& desk, SchemeKind kind) {
  if (kind == SchemeKind::Options) {
    auto& document = desk.documents.options;
    if (document) {
      if (auto refused = text_of(scheme_editor::reset_option_draft(*document)))
        return std::unexpected(std::move(*refused));
      return {};
    }
    const formats::OptionScheme defaults = formats::default_option_scheme();
    auto opened = scheme_editor::open_option_scheme_document(defaults.bytes());
    if (!opened) return std::unexpected(opened.error().message());
    document = std::move(*opened);
    return {};
  }
  if (!desk.default_weapon_image) return std::unexpected(std::string(kNoWeaponDefaults));
  const std::vector<std::uint8_t>& defaults = *desk.default_weapon_image;
  auto& document = desk.documents.weapons;
  if (document != nullptr) {
    // Must precede the iterator arithmetic below: an image shorter than kWeaponRowsOffset would
    // put the start of the copy past its end. The payload check is asked for its more precise
    // text, and if it has no objection the general refusal stands, so a wrong size is turned away
    // either way.
    if (defaults.size() != formats::kWeaponSchemeBytes) {
      auto checked = scheme_library::check_scheme_payload(SchemeKind::Weapons, defaults);
      return std::unexpected(checked ? std::string(kWeaponFileRefused) : std::move(checked).error());
    }
    // The working copy's signature block, then the default rows.
    std::vector<std::uint8_t> image(document->working.begin(),
                                    document->working.begin() + formats::kWeaponRowsOffset);
    // The image gets back its full length: kWeaponRowsOffset bytes from the working copy, then
    // kWeaponSchemeBytes less kWeaponRowsOffset from the defaults.
    image.insert(image.end(), defaults.begin() + formats::kWeaponRowsOffset, defaults.end());
    if (auto refused = text_of(formats::load_weapon_draft(*document, image)))
      return std::unexpected(std::move(*refused));
    return {};
  }
  // With no working copy there is no signature block to preserve, so the default image is opened
  // whole, its own signature included.
  auto opened = formats::open_weapon_scheme_document(defaults);
  if (!opened) return std::unexpected(opened.error().message());
  document = std::move(*opened);
  return {};
}

void finish_option_editing(SchemeStorageDesk& desk) {
  auto& document = desk.documents.options;
  if (!desk.slot.empty() || !document) return;
  if (showing(desk, kOptionsSubPage) && desk.shell_page == kLibraryEditorPage) {
    (void)scheme_editor::commit_option_document(*document);
    desk.option_back_choice_open = false;
    if (desk.leave_current_page) desk.leave_current_page();
  } else if (showing(desk, kOptionsSubPage) && desk.shell_page == kSetupEditorPage) {
    // The setup gets a copy of the working bytes, so its callback holds no reference into the
    // document that is committed afterwards.
    const std::vector<std::uint8_t> working = document->working;
    auto applied = desk.apply_options_to_setup
                       ? desk.apply_options_to_setup(working)
                       : std::expected<void, std::string>(std::unexpected(std::string()));
    // The commit waits for the setup's consent. A refusal, or an unset callback, which counts as
    // one, leaves the document uncommitted and the back choice as it was, so the user can try
    // again.
    if (!applied) {
      desk.status.show(std::move(applied).error());
      return;
    }
    (void)scheme_editor::commit_option_document(*document);
    desk.option_back_choice_open = false;
    if (desk.setup_row_changed != nullptr) *desk.setup_row_changed = 1;
  }
  desk.status.show(std::string(kOptionEditsRetained));
}

// A busy slot does not stop this finish, unlike the option one. From the setup the order is apply,
// commit, then close the choice and deal with the running job; from the library page there is
// nothing to apply, and the page is left straight after the commit.
void finish_weapon_editing(SchemeStorageDesk& desk) {
  auto& document = desk.documents.weapons;
  if (document == nullptr || !showing(desk, kWeaponsSubPage)) return;
  // Taken before the callbacks run, so the branches below stay on one route even if a callback
  // changes the shell page.
  const bool from_setup = desk.shell_page == kSetupEditorPage;
  if (from_setup) {
    const std::vector<std::uint8_t> working(document->working.begin(), document->working.end());
    auto applied = desk.apply_weapons_to_setup
                       ? desk.apply_weapons_to_setup(working)
                       : std::expected<void, std::string>(std::unexpected(std::string()));
    if (!applied) {
      desk.status.show(std::move(applied).error());
      return;
    }
  }
  formats::commit_weapon_document(*document);
  desk.status.show(std::string(kWeaponChangesApplied));
  if (!from_setup) {
    if (desk.leave_current_page) desk.leave_current_page();
    return;
  }
  desk.weapon_back_choice_open = false;
  // A write that is running is never cancelled: once its file is replaced its result must arrive,
  // or the library in memory would stay behind the file. Loads and inspections are cancelled.
  if (!desk.slot.empty() && !pending_storage_writes(desk.state.pending_storage))
    data_source::cancel_data_job(desk.slot);
  if (desk.clear_setup_focus_request) desk.clear_setup_focus_request();
  if (desk.setup_row_changed != nullptr) *desk.setup_row_changed = 2;
}

// Closes the dialogs and drops the drafts that wait in them. The library list and its loaded flag
// are kept, so saved schemes need no second read after a change of game-data folder.
void reset_scheme_editor_state(SchemeStorageDesk& desk) {
  SchemeEditorState& state = desk.state;
  state.delete_focus_return = false;
  state.replace_confirmation.reset();
  state.pending_save.reset();
  state.tools_open = false;
  state.delete_choice.reset();
  state.save_as_open = false;
  state.reserved_name_notice = kReservedNoticeHidden;
  desk.documents.options.reset();
  state.pending_storage = NoSchemeStorage{};
  desk.option_back_choice_open = false;
}

}  // namespace zk::scheme_editor_storage
