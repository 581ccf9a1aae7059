#include "zk/workshop_schemes/scheme_drafts.h"

#include <algorithm>

#include "zk/base/windows_1252.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"

namespace zk::workshop_schemes {

namespace {

constexpr std::size_t kMaxUserCopyNameBytes = 144;
constexpr std::size_t kMaxUserCopyEncodedBytes = 48;
constexpr std::string_view kUserCopyNameRefusal =
    "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.";

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// A Windows-1252 byte that is a letter, a digit, an underscore or a hyphen.
bool name_byte(std::uint8_t b) {
  if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == '-')
    return true;
  if (b == 0x83 || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C || b == 0x9E || b == 0x9F)
    return true;
  return b >= 0xC0 && b != 0xD7 && b != 0xF7;
}

std::expected<void, std::string> check_user_copy_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxUserCopyNameBytes)
    return std::unexpected(std::string(kUserCopyNameRefusal));
  auto encoded = base::encode_windows_1252(name);
  if (!encoded) return std::unexpected("User-copy names use Windows-1252: " + encoded.error().message());
  if (encoded->size() > kMaxUserCopyEncodedBytes ||
      !std::all_of(encoded->begin(), encoded->end(), name_byte)) {
    return std::unexpected(std::string(kUserCopyNameRefusal));
  }
  return {};
}

std::expected<void, std::string> check_scheme_bytes(SchemeKind kind,
                                                    const std::vector<std::uint8_t>& payload) {
  if (kind == SchemeKind::Weapons) {
    auto checked = formats::check_weapon_scheme_image(payload);
    if (!checked) return std::unexpected(checked.error().message());
    return {};
  }
  auto opened = scheme_editor::open_option_scheme_document(payload);
  if (!opened) return std::unexpected(opened.error().message());
  return {};
}

}  // namespace

std::string scheme_name_key(std::string_view name) {
  auto encoded = base::encode_windows_1252(name);
  if (!encoded) return std::string(name);
  std::string key;
  for (std::uint8_t b : *encoded) {
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
      b = static_cast<std::uint8_t>(b + 32);
    if (b == 0x8A || b == 0x8C || b == 0x8E) b = static_cast<std::uint8_t>(b + 0x10);
    if (b == 0x9F) b = 0xFF;
    key.push_back(static_cast<char>(b));
  }
  return key;
}

namespace {

// Characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::uint8_t sub_page_of(SchemeKind kind) {
  return kind == SchemeKind::Options ? 1 : 2;
}

}  // namespace

std::expected<std::string, std::string> check_workshop_scheme_name(
    std::string_view text, SchemeKind kind, std::optional<std::string_view> reserved,
    std::optional<std::string_view> reserved_refusal) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::unexpected(std::string(kSchemeNameLength));
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (char_count(text) > kMaxSchemeNameChars) return std::unexpected(std::string(kSchemeNameLength));
  if (kind == SchemeKind::Weapons && reserved && ascii_equal_ignoring_case(text, *reserved)) {
    return std::unexpected(std::string(reserved_refusal.value_or(kReservedNameFallback)));
  }
  return std::string(text);
}

std::expected<SchemeRecord, std::string> validate_scheme_record(std::string_view name, SchemeKind kind,
                                                                std::vector<std::uint8_t> payload) {
  if (auto ok = check_user_copy_name(name); !ok) return std::unexpected(std::move(ok.error()));
  if (auto ok = check_scheme_bytes(kind, payload); !ok) return std::unexpected(std::move(ok.error()));
  return SchemeRecord{std::string(name), std::move(payload), kind};
}

bool scheme_draft_is_current(const SchemeDraftDesktop& desktop, const SchemeSaveDraft& draft) {
  if (desktop.asset_store() != draft.asset_store) return false;
  if (desktop.game_data_folder() != draft.game_data_folder) return false;
  if (desktop.source_generation() != draft.source_generation) return false;
  const std::uint8_t page = desktop.shell_page();
  if ((page != 10 && page != 11) || desktop.shell_sub_page() != sub_page_of(draft.kind)) return false;
  const auto working = desktop.working_bytes(draft.kind);
  if (!working || *working != draft.payload) return false;
  if (desktop.scheme_name_field() != draft.name) return false;
  return desktop.user_storage_folder() == draft.user_storage_folder;
}

std::expected<void, std::string> save_workshop_scheme_draft(SchemeDraftDesktop& desktop, SchemeKind kind,
                                                            bool user_copy) {
  if (desktop.data_job_running()) return std::unexpected(std::string(kWaitForSchemeJob));
  auto working = desktop.working_bytes(kind);
  if (!working) return std::unexpected(std::string(kLoadSchemeFirst));
  auto record = validate_scheme_record(desktop.scheme_name_field(), kind, std::move(*working));
  if (!record) return std::unexpected(std::move(record.error()));
  SchemeSaveDraft draft{std::move(record->name),
                        std::move(record->payload),
                        desktop.game_data_folder(),
                        desktop.user_storage_folder(),
                        desktop.asset_store(),
                        desktop.source_generation(),
                        kind,
                        user_copy};
  if (user_copy || desktop.library_loaded()) return check_scheme_draft(desktop, std::move(draft));
  desktop.start_scheme_library_load();
  if (!desktop.data_job_running()) return std::unexpected(desktop.status_line());
  desktop.queued_draft() = std::move(draft);
  desktop.set_status_line(std::string(kCheckingNames));
  return {};
}

std::expected<void, std::string> check_scheme_draft(SchemeDraftDesktop& desktop, SchemeSaveDraft draft) {
  if (!scheme_draft_is_current(desktop, draft)) return std::unexpected(std::string(kDraftChanged));
  bool taken = false;
  if (!draft.user_copy) {
    const std::string key = scheme_name_key(draft.name);
    for (const SchemeRecord& record : desktop.library()) {
      if (record.kind == draft.kind && scheme_name_key(record.name) == key) taken = true;
    }
  } else {
    if (auto again = validate_scheme_record(draft.name, draft.kind, draft.payload); !again) {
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
  desktop.replace_draft() = std::move(draft);
  desktop.set_status_line(std::string(kNameTakenStatus));
  return {};
}

std::expected<void, std::string> commit_scheme_draft(SchemeDraftDesktop& desktop, SchemeSaveDraft draft) {
  if (!scheme_draft_is_current(desktop, draft)) return std::unexpected(std::string(kDraftChangedRetained));
  desktop.start_scheme_save_job(draft.kind, draft.user_copy);
  if (desktop.data_job_running()) return {};
  return std::unexpected(desktop.status_line());
}

void discard_scheme_save_drafts(SchemeDraftDesktop& desktop) {
  desktop.queued_draft().reset();
  desktop.replace_draft().reset();
}

std::expected<void, std::string> take_picker_choice(std::optional<std::string>& last_picked_label,
                                                    const SchemePickerChoice& choice, bool busy) {
  if (busy) return std::unexpected(std::string(kPickerBusy));
  if (choice.source == SchemePickerChoice::Source::Saved) {
    last_picked_label.reset();
  } else {
    last_picked_label = choice.label;
  }
  return {};
}

}  // namespace zk::workshop_schemes
