/*
 * Turns the scheme being edited into a draft, a snapshot of its name, bytes and surroundings, and
 * takes it as far as a save job. A new draft is checked at once, or waits in `queued_draft()`
 * while the library loads and must then be handed to `check_scheme_draft`. The check either
 * commits the draft or, if its name is taken, leaves it in `replace_draft()` for the user's
 * answer. Check and commit both compare the draft with the desktop first, so a change made while
 * it waited refuses the save. Success means the step was accepted, not that anything has been
 * written.
 */
#include "zk/workshop_schemes/scheme_drafts.h"

#include <algorithm>

#include "zk/scheme_library/scheme_library.h"

#include "zk/base/ascii.h"

namespace zk::workshop_schemes {

namespace {

// Must agree with the shell's own sub pages, since `scheme_draft_is_current` takes a draft seen on
// the other kind's sub page for stale.
std::uint8_t sub_page_of(SchemeKind kind) {
  return kind == SchemeKind::Options ? 1 : 2;
}

}  // namespace

std::expected<std::string, std::string> check_workshop_scheme_name(
    std::string_view text, SchemeKind kind, std::optional<std::string_view> reserved,
    std::optional<std::string_view> reserved_refusal) {
  // Trims spaces and tabs at the ends only; a tab inside the name is left to the general rule. For
  // "  Fast  " the first kept index is 2 and the last 5, which gives a length of 4.
  const std::size_t first = text.find_first_not_of(" \t");
  // A name of blanks alone has to stop here, because `substr` throws when it starts at `npos`.
  if (first == std::string_view::npos) return std::unexpected(std::string(kSchemeNameLength));
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // The earlier game's own name keeps its own refusal, whatever the general rule says of it.
  if (kind == SchemeKind::Weapons && reserved && base::ascii_equal_ignoring_case(text, *reserved)) {
    return std::unexpected(std::string(reserved_refusal.value_or(kReservedNameFallback)));
  }
  if (auto checked = scheme_library::check_scheme_name(text); !checked)
    return std::unexpected(checked.error());
  return std::string(text);
}

std::string replace_scheme_message(const SchemeSaveDraft& draft) {
  return std::string(draft.user_copy ? "A legacy user copy is already called "
                                     : "A saved scheme is already called ") +
         draft.name + ".";
}

bool scheme_draft_is_current(const SchemeDraftDesktop& desktop, const SchemeSaveDraft& draft) {
  // Compares pointers, not contents. The draft shares ownership of its store, so no new store can
  // turn up at the same address while the draft lives.
  if (desktop.asset_store() != draft.asset_store) return false;
  if (desktop.game_data_folder() != draft.game_data_folder) return false;
  if (desktop.source_generation() != draft.source_generation) return false;
  const std::uint8_t page = desktop.shell_page();
  if ((page != 10 && page != 11) || desktop.shell_sub_page() != sub_page_of(draft.kind)) return false;
  const auto working = desktop.working_bytes(draft.kind);
  // A closed document counts as a change. An edit that was undone does not, as only the bytes are
  // compared.
  if (!working || *working != draft.payload) return false;
  if (desktop.scheme_name_field() != draft.name) return false;
  return desktop.user_storage_folder() == draft.user_storage_folder;
}

std::expected<void, std::string> save_workshop_scheme_draft(SchemeDraftDesktop& desktop, SchemeKind kind,
                                                            bool user_copy) {
  if (desktop.data_job_running()) return std::unexpected(std::string(kWaitForSchemeJob));
  auto working = desktop.working_bytes(kind);
  if (!working) return std::unexpected(std::string(kLoadSchemeFirst));
  // A library save takes a name of the saved-scheme rule; a legacy copy the longer user-copy rule.
  if (!user_copy) {
    if (auto name = scheme_library::check_scheme_name(desktop.scheme_name_field()); !name)
      return std::unexpected(std::move(name).error());
  }
  // Runs for both sorts of save; the draft takes its name and payload from the validated record.
  auto record = scheme_library::validate_scheme_record(desktop.scheme_name_field(), kind, *working);
  if (!record) return std::unexpected(std::move(record.error()));
  SchemeSaveDraft draft{std::move(record->name),
                        std::move(record->payload),
                        desktop.game_data_folder(),
                        desktop.user_storage_folder(),
                        desktop.asset_store(),
                        desktop.source_generation(),
                        kind,
                        user_copy};
  // A user copy needs no library, as its clash check asks `user_copy_exists` instead.
  if (user_copy || desktop.library_loaded()) return check_scheme_draft(desktop, std::move(draft));
  desktop.start_scheme_library_load();
  // The start returns nothing, so a running job is the only sign that it worked. Queueing the
  // draft and setting the status come after this test, so that a failed start leaves no draft
  // behind and its reason isn't overwritten.
  if (!desktop.data_job_running()) return std::unexpected(desktop.status_line());
  desktop.queued_draft() = std::move(draft);
  desktop.set_status_line(std::string(kCheckingNames));
  return {};
}

std::expected<void, std::string> check_scheme_draft(SchemeDraftDesktop& desktop, SchemeSaveDraft draft) {
  if (!scheme_draft_is_current(desktop, draft)) return std::unexpected(std::string(kDraftChanged));
  bool taken = false;
  if (!draft.user_copy) {
    // The draft's name passed the user-copy rules, so it has a key.
    const std::string key = scheme_library::user_copy_name_key(draft.name).value_or(std::string());
    for (const SchemeRecord& record : desktop.library()) {
      // Names clash by key and only within one kind, so a saved weapon "fast" blocks a weapon
      // "Fast" but not an option scheme.
      if (record.kind() == draft.kind &&
          scheme_library::user_copy_name_key(record.name).value_or(std::string()) == key)
        taken = true;
    }
  } else {
    if (auto again = scheme_library::validate_scheme_record(draft.name, draft.kind, draft.payload); !again) {
      return std::unexpected(std::move(again.error()));
    }
    if (!draft.user_storage_folder) {
      return std::unexpected(std::string("User storage is unavailable; drafts remain usable for this run."));
    }
    auto exists = desktop.user_copy_exists(draft);
    if (!exists) return std::unexpected(std::move(exists.error()));
    taken = *exists;
  }
  if (!taken) return commit_scheme_draft(desktop, std::move(draft));
  desktop.clear_pending_save_mark();
  // The draft waits here unsaved, yet the call succeeds; a caller tells this from a started save
  // by looking at `replace_draft()`.
  desktop.replace_draft() = std::move(draft);
  desktop.set_status_line(std::string(kNameTakenStatus));
  return {};
}

std::expected<void, std::string> commit_scheme_draft(SchemeDraftDesktop& desktop, SchemeSaveDraft draft) {
  // Asked again because a draft from the replace question may have waited while the user went on
  // editing. The job below is given only the kind and the flag, so this test is what ties the
  // desktop's present name and bytes to the draft.
  if (!scheme_draft_is_current(desktop, draft)) return std::unexpected(std::string(kDraftChangedRetained));
  desktop.start_scheme_save_job(draft.kind, draft.user_copy);
  if (desktop.data_job_running()) return {};
  return std::unexpected(desktop.status_line());
}

// Drops the waiting drafts only; a job already running goes on.
void discard_scheme_save_drafts(SchemeDraftDesktop& desktop) {
  desktop.queued_draft().reset();
  desktop.replace_draft().reset();
}

std::expected<void, std::string> take_picker_choice(std::optional<std::string>& last_picked_label,
                                                    const SchemePickerChoice& choice, bool busy) {
  // Refused before the label is touched, so a choice made while busy leaves the earlier one
  // showing.
  if (busy) return std::unexpected(std::string(kPickerBusy));
  if (choice.source == SchemePickerChoice::Source::Saved) {
    last_picked_label.reset();
  } else {
    last_picked_label = choice.label;
  }
  return {};
}

}  // namespace zk::workshop_schemes
