// A scheme save is captured as a draft: the name, the bytes, the kind and the context in which the
// user asked. The draft is saved only while the editor still shows what it captured; a stale draft
// is refused and nothing is overwritten. The desktop is reached through `SchemeDraftDesktop`, which
// the scheme library's owner implements.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/scheme_library/scheme_library.h"

namespace zk::workshop_schemes {

using scheme_library::SchemeKind;

inline constexpr std::size_t kWeaponSchemeBytes = 5344;
inline constexpr std::size_t kMaxSchemeNameChars = scheme_library::kMaxSchemeNameChars;

inline constexpr std::string_view kWaitForSchemeJob = "Wait for the current scheme operation.";
inline constexpr std::string_view kLoadSchemeFirst = "Load a scheme before saving.";
inline constexpr std::string_view kCheckingNames = "Checking saved scheme names before saving…";
inline constexpr std::string_view kDraftChanged =
    "Scheme, name or source changed. Save again to confirm the current draft.";
inline constexpr std::string_view kDraftChangedRetained =
    "Scheme, name or source changed. Previous user scheme retained.";
inline constexpr std::string_view kNameTakenStatus =
    "An existing user scheme has that name. Confirm Replace or keep it.";
// The replace question, asked before a save overwrites a saved scheme (or a legacy copy file) of
// the same name.
inline constexpr std::string_view kReplaceSchemeTitle = "Replace scheme?";
inline constexpr std::string_view kReplaceSchemeButton = "Replace";
inline constexpr std::string_view kKeepSchemeButton = "Keep it";
inline constexpr std::string_view kSchemeKept = "Saved scheme kept. Nothing was written.";
inline constexpr std::string_view kSchemeNameLength = scheme_library::kSchemeNameRule;
inline constexpr std::string_view kReservedNameFallback =
    "Choose a different name for the saved user scheme.";

// The editor's scheme name: trimmed, then the saved-scheme name rule (`check_scheme_name`); a weapon
// scheme may not take the earlier game's own scheme name (`reserved`, ASCII case ignored), refused
// with that game's sentence for it (`reserved_refusal`) or the fallback sentence.
[[nodiscard]] std::expected<std::string, std::string> check_workshop_scheme_name(
    std::string_view text, SchemeKind kind, std::optional<std::string_view> reserved,
    std::optional<std::string_view> reserved_refusal);

// A saved scheme is the scheme library's record.
using scheme_library::SchemeRecord;

struct SchemeSaveDraft {
  std::string name;
  std::vector<std::uint8_t> payload;
  std::optional<std::string> game_data_folder;
  std::optional<std::string> user_storage_folder;
  std::shared_ptr<const void> asset_store;  // compared by identity
  std::uint64_t source_generation = 0;
  SchemeKind kind = SchemeKind::Options;
  bool user_copy = false;
};

// What the drafts read and start of the desktop.
class SchemeDraftDesktop {
 public:
  SchemeDraftDesktop() = default;
  SchemeDraftDesktop(const SchemeDraftDesktop&) = delete;
  SchemeDraftDesktop& operator=(const SchemeDraftDesktop&) = delete;
  virtual ~SchemeDraftDesktop() = default;

  [[nodiscard]] virtual bool data_job_running() const = 0;
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> working_bytes(SchemeKind kind) const = 0;
  [[nodiscard]] virtual std::string scheme_name_field() const = 0;
  [[nodiscard]] virtual std::optional<std::string> game_data_folder() const = 0;
  [[nodiscard]] virtual std::optional<std::string> user_storage_folder() const = 0;
  [[nodiscard]] virtual std::shared_ptr<const void> asset_store() const = 0;
  [[nodiscard]] virtual std::uint64_t source_generation() const = 0;
  [[nodiscard]] virtual std::uint8_t shell_page() const = 0;
  [[nodiscard]] virtual std::uint8_t shell_sub_page() const = 0;
  [[nodiscard]] virtual bool library_loaded() const = 0;
  [[nodiscard]] virtual const std::vector<SchemeRecord>& library() const = 0;
  // Whether the user copy of this name and kind already exists; the error is the file system's.
  [[nodiscard]] virtual std::expected<bool, std::string> user_copy_exists(
      const SchemeSaveDraft& draft) const = 0;
  // Start their data jobs; a refusal lands in the status line and leaves the slot idle.
  virtual void start_scheme_library_load() = 0;
  virtual void start_scheme_save_job(SchemeKind kind, bool user_copy) = 0;
  [[nodiscard]] virtual std::string status_line() const = 0;
  virtual void set_status_line(std::string text) = 0;
  virtual void clear_pending_save_mark() = 0;
  // The desktop's two draft places: the save waiting for the library load and the replace question.
  virtual std::optional<SchemeSaveDraft>& queued_draft() = 0;
  virtual std::optional<SchemeSaveDraft>& replace_draft() = 0;
};

// The replace question's message for the held draft: "A saved scheme is already called {name}.", or
// for a legacy copy "A legacy user copy is already called {name}.".
[[nodiscard]] std::string replace_scheme_message(const SchemeSaveDraft& draft);

[[nodiscard]] bool scheme_draft_is_current(const SchemeDraftDesktop& desktop, const SchemeSaveDraft& draft);
[[nodiscard]] std::expected<void, std::string> save_workshop_scheme_draft(SchemeDraftDesktop& desktop,
                                                                          SchemeKind kind, bool user_copy);
[[nodiscard]] std::expected<void, std::string> check_scheme_draft(SchemeDraftDesktop& desktop,
                                                                  SchemeSaveDraft draft);
[[nodiscard]] std::expected<void, std::string> commit_scheme_draft(SchemeDraftDesktop& desktop,
                                                                   SchemeSaveDraft draft);
void discard_scheme_save_drafts(SchemeDraftDesktop& desktop);

// The scheme picker's remembered label: it names the entry whose load was carried out, so a choice
// made while a data job runs is refused and changes nothing.
struct SchemePickerChoice {
  enum class Source : std::uint8_t { Default = 0, Saved = 1, GameFile = 2 };
  Source source = Source::Default;
  std::string label;
};
inline constexpr std::string_view kPickerBusy = "Wait for the current scheme operation.";
// True when the choice may be carried out now (the caller then loads it); the label follows only
// then. While busy the label stays and the refusal is returned.
[[nodiscard]] std::expected<void, std::string> take_picker_choice(
    std::optional<std::string>& last_picked_label, const SchemePickerChoice& choice, bool busy);

}  // namespace zk::workshop_schemes
