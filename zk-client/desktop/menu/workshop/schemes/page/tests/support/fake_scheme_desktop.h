// A stand-in for the program in tests of the scheme card: the scheme editor's documents, a saved
// scheme library in memory, and a data job that a load or save holds until `finish_job` answers
// it, as the desktop's data job slot would. The benchmarks and the image tests use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/ascii.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_page/scheme_page.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_page::testing {

using workshop_schemes::SchemeRecord;
using workshop_schemes::SchemeSaveDraft;

// State sits in public fields that a test sets beforehand and reads afterwards; most methods are
// plain views of them. Starting a job overwrites `job` without asking whether one is running, so
// the caller must check `data_job_running` first.
class FakeSchemeDesktop final : public SchemePageDesktop {
 public:
  enum class Job : std::uint8_t { None, Load, Save, Other };

  bool data_job_running() const override { return job != Job::None; }
  // Gives a copy of the open document's bytes, so a draft taken from it doesn't follow later
  // edits. It is empty when no document of that kind is open.
  std::optional<std::vector<std::uint8_t>> working_bytes(SchemeKind kind) const override {
    if (kind == SchemeKind::Options && docs.options) return docs.options->working;
    if (kind == SchemeKind::Weapons && docs.weapons)
      return std::vector<std::uint8_t>(docs.weapons->working.begin(), docs.weapons->working.end());
    return std::nullopt;
  }
  std::string scheme_name_field() const override { return name; }
  std::optional<std::string> game_data_folder() const override { return std::string("/game"); }
  std::optional<std::string> user_storage_folder() const override { return user_folder; }
  // The store, the generation and the game folder have fixed answers here, so a draft can go stale
  // only through the name, bytes, page, sub page or user folder.
  std::shared_ptr<const void> asset_store() const override { return nullptr; }
  std::uint64_t source_generation() const override { return 1; }
  std::uint8_t shell_page() const override { return page; }
  std::uint8_t shell_sub_page() const override { return sub_page; }
  bool library_loaded() const override { return loaded; }
  const std::vector<SchemeRecord>& library() const override { return records; }
  // A user copy never clashes here, so saving one never leads to the replace question.
  std::expected<bool, std::string> user_copy_exists(const SchemeSaveDraft&) const override { return false; }
  // A refused start is still counted in `loads`. It leaves `job` as it was and puts the reason in
  // `status`, the two things `save_workshop_scheme_draft` looks at after asking for a load.
  void start_scheme_library_load() override {
    ++loads;
    if (!user_folder) {
      status = "User storage is unavailable; drafts remain usable for this run.";
      return;
    }
    job = Job::Load;
    job_recorded = true;
  }
  // A document of this kind must be open, since its bytes are taken without a check. Name and
  // bytes are captured now, so edits made while the job is held don't reach the record that
  // `finish_job` stores.
  void start_scheme_save_job(SchemeKind kind, bool /*user_copy*/) override {
    ++saves;
    job = Job::Save;
    job_recorded = true;
    saving = SchemeRecord{name, *working_bytes(kind), kind == SchemeKind::Weapons};
  }
  std::string status_line() const override { return status; }
  void set_status_line(std::string text) override { status = std::move(text); }
  void clear_pending_save_mark() override {}
  std::optional<SchemeSaveDraft>& queued_draft() override { return queued; }
  std::optional<SchemeSaveDraft>& replace_draft() override { return replace; }

  const scheme_editor::SchemeEditorDocuments& documents() const override { return docs; }
  void edit_documents(const std::function<void(scheme_editor::SchemeEditorDocuments&)>& edit) override {
    edit(docs);
  }
  const frontend_menu::FrontendStringTables& string_tables() const override { return tables; }
  // The pointer leads into `templates` and holds only until a test replaces or resets that field;
  // it is null while the field is empty.
  const frontend_menu::DialogTemplates* weapon_page_templates() const override {
    return templates ? &*templates : nullptr;
  }
  std::string& name_field() override { return name; }
  std::optional<RememberedScheme>& remembered_selection() override { return remembered; }
  bool scheme_job_recorded() const override { return job_recorded; }
  // Forgets only the record of the job. `job` stays set, so `data_job_running` goes on answering
  // true until `finish_job`.
  void drop_scheme_job() override { job_recorded = false; }
  bool library_load_requested() const override { return load_requested; }
  void note_library_load_requested() override { load_requested = true; }
  bool original_weapon_defaults_present() const override { return weapon_defaults; }
  // The missing-defaults refusal comes before the editor's documents are touched and concerns
  // weapons only; options open from the test writer's bytes whatever `weapon_defaults` says.
  std::expected<void, std::string> load_original_scheme_defaults(SchemeKind kind) override {
    if (kind == SchemeKind::Weapons && !weapon_defaults)
      return std::unexpected(std::string("Original weapon defaults have not been imported yet."));
    auto opened = scheme_editor::load_weapon_scheme_into_editor(
        docs, kind,
        kind == SchemeKind::Options ? testkit::write_default_option_scheme()
                                    : testkit::write_playable_weapon_scheme());
    if (!opened) return std::unexpected(std::string(opened.error().message()));
    return {};
  }
  std::vector<std::string> scheme_files(SchemeKind) override { return files; }
  // Notes the file and holds a job of kind `Other`, without marking it as a scheme job or opening
  // a document. `finish_job` then changes neither `loaded` nor `records`.
  std::optional<std::expected<void, std::string>> start_scheme_file_load(SchemeKind,
                                                                         const std::string& file) override {
    file_loads.push_back(file);
    job = Job::Other;
    return std::expected<void, std::string>{};
  }
  // Only notes the name: `records` keeps the scheme and no job starts.
  std::expected<void, std::string> request_saved_scheme_deletion(SchemeKind, const std::string& n) override {
    deletions.push_back(n);
    return {};
  }
  std::optional<std::string> reserved_scheme_name() const override { return reserved; }
  std::optional<std::string> reserved_name_refusal() const override { return reserved_refusal; }
  void mark_reserved_name_refusal() override { reserved_marked = true; }
  // The page is left even when no document of this kind is open or the option commit fails, as its
  // result is dropped.
  void finish_scheme_editing(SchemeKind kind) override {
    if (kind == SchemeKind::Options && docs.options)
      (void)scheme_editor::commit_option_document(*docs.options);
    if (kind == SchemeKind::Weapons && docs.weapons) formats::commit_weapon_document(*docs.weapons);
    leave_current_page();
  }
  std::expected<void, std::string> apply_scheme_to_setup(SchemeKind kind,
                                                         const std::vector<std::uint8_t>& bytes) override {
    // Noted before the error is looked at, so a test sees the attempt even when `setup_error`
    // refuses it.
    applied.emplace_back(kind, bytes);
    if (setup_error) return std::unexpected(*setup_error);
    return {};
  }
  // Goes back one step a call, from editor to library or from library to home. Two separate ifs
  // would take both steps at once; on other pages nothing happens.
  void leave_current_page() override {
    if (page == kLibraryEditorPage) {
      page = kLibraryPage;
    } else if (page == kLibraryPage) {
      page = kHomePage;
    }
  }
  void clear_tool_open() override { tool_open = false; }

  // The data job's answer: a load marks the library loaded, a save writes its record over one of
  // the same kind and name (ASCII case ignored).
  void finish_job() {
    if (job == Job::Load) loaded = true;
    if (job == Job::Save && saving) {
      // The kind must match too: saving a weapon scheme "Fast" replaces a weapon "fast" but leaves
      // an option scheme "fast" alone.
      auto same = [&](const SchemeRecord& r) {
        return r.is_weapons == saving->is_weapons && base::ascii_equal_ignoring_case(r.name, saving->name);
      };
      // Has to run before the next line, which empties the `saving` that `same` reads and adds the
      // new record, itself a match.
      std::erase_if(records, same);
      records.push_back(*std::exchange(saving, std::nullopt));
    }
    job = Job::None;
    job_recorded = false;
  }

  scheme_editor::SchemeEditorDocuments docs;
  frontend_menu::FrontendStringTables tables;
  std::optional<frontend_menu::DialogTemplates> templates;
  Job job = Job::None;
  // Kept apart from `job`, because the page can drop the record while the job still runs.
  bool job_recorded = false;
  // Starts true, so a library save goes straight to its name check; set it false to have the save
  // load the library first and queue its draft.
  bool loaded = true;
  bool load_requested = false;
  bool weapon_defaults = true;
  bool reserved_marked = false;
  bool tool_open = true;
  std::uint8_t page = kLibraryEditorPage;
  // Sub page 2 is the one a weapon draft needs to count as current; a test that saves options has
  // to set 1.
  std::uint8_t sub_page = 2;
  std::optional<std::string> user_folder = std::string("/user");
  std::optional<std::string> reserved;
  std::optional<std::string> reserved_refusal;
  std::optional<std::string> setup_error;
  std::string name;
  std::string status;
  std::vector<SchemeRecord> records;
  // Filled from the start of a save until `finish_job` moves it into `records`.
  std::optional<SchemeRecord> saving;
  std::optional<RememberedScheme> remembered;
  std::optional<SchemeSaveDraft> queued;
  std::optional<SchemeSaveDraft> replace;
  std::vector<std::string> files{"Fortress.wsc"};
  std::vector<std::string> file_loads;
  std::vector<std::string> deletions;
  std::vector<std::pair<SchemeKind, std::vector<std::uint8_t>>> applied;
  int loads = 0;
  int saves = 0;
};

}  // namespace zk::scheme_page::testing
