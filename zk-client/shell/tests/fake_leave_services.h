// The services a leave calls, for the shell's tests: plain flags for what each service would report,
// and a record of what was asked of it.
#pragma once

#include <string>
#include <vector>

#include "zk/shell/leave_page.h"

namespace zk::shell::testing {

// Test double driven by public fields: a test sets them to decide what the queries report, runs a
// leave, then reads the fields and the ordered `calls` list. Some steps also change what a later
// query answers, so a leave that runs in several passes meets its own earlier effects. Steps that
// only change a field, and the two empty terrain drops, add nothing to `calls`.
class FakeLeaveServices final : public LeavePageServices {
 public:
  void cancel_match_preparation() override { calls.push_back("cancel_match_preparation"); }
  [[nodiscard]] bool preparation_running() const override { return preparation; }
  void request_preparation_cancel() override { preparation_cancel = true; }
  [[nodiscard]] bool preparation_cancel_requested() const override { return preparation_cancel; }

  // Asking for the cancel does not end the job: `job_busy` stays as it is until the test clears
  // it.
  [[nodiscard]] bool data_job_idle() const override { return !job_busy; }
  void request_data_job_cancel() override { calls.push_back("request_data_job_cancel"); }

  void discard_terrain_edits(LeavePageFields& fields) override {
    fields.status_line = "Terrain regeneration cancelled. Previous landscape retained.";
    fields.terrain_regeneration_pending = false;
    calls.push_back("discard_terrain_edits");
  }

  void finish_bank_editing(LeavePageFields& fields) override {
    // Only a Queued request moves on, and only when the test allows it; with
    // `start_queued_bank_save` false the request stays Queued, and any other value is kept.
    if (start_queued_bank_save && fields.bank.pending_request == BankRequest::Queued) {
      fields.bank.pending_request = BankRequest::RunningSave;
    }
  }
  void stop_bank_preview() override { calls.push_back("stop_bank_preview"); }
  void stop_speech_previews() override { calls.push_back("stop_speech_previews"); }
  [[nodiscard]] bool bank_library_changed() const override { return bank_changed; }
  [[nodiscard]] std::expected<void, std::string> apply_bank_choice(std::string_view name) override {
    // The name is recorded before the refusal is looked at, so `applied_banks` also lists the
    // names that were refused.
    applied_banks.emplace_back(name);
    if (bank_choice_refusal) return std::unexpected(*bank_choice_refusal);
    return {};
  }
  void reset_bank_workspace() override {
    bank_changed = false;
    calls.push_back("reset_bank_workspace");
  }

  [[nodiscard]] bool team_draft_present() const override { return team_draft; }
  [[nodiscard]] std::expected<void, std::string> validate_team_bank(std::string_view) const override {
    if (team_refusal) return std::unexpected(*team_refusal);
    return {};
  }
  void assign_team_bank(std::string_view name) override { team_bank = std::string(name); }
  void reset_team_workspace() override { calls.push_back("reset_team_workspace"); }
  void close_team_editor() override { team_draft = false; }

  void drop_idle_terrain_request(LeavePageFields&) override {}
  [[nodiscard]] bool terrain_save_in_progress() const override { return terrain_saving; }
  void drop_terrain_request() override {}
  void reset_terrain_editor() override { calls.push_back("reset_terrain_editor"); }
  [[nodiscard]] bool terrain_family_save_due() const override { return family_save_due; }
  void save_terrain_family() override {
    // From here on a save is reported as running, while `family_save_due` stays set; the test
    // itself ends the save.
    terrain_saving = true;
    calls.push_back("save_terrain_family");
  }

  void reset_settings_drafts() override { calls.push_back("reset_settings_drafts"); }

  // Matches the recorded name exactly, and answers false for a method that keeps no record even if
  // it ran.
  [[nodiscard]] bool called(std::string_view name) const {
    for (const std::string& call : calls) {
      if (call == name) return true;
    }
    return false;
  }

  bool preparation = false;
  bool preparation_cancel = false;
  bool job_busy = false;
  bool start_queued_bank_save = false;
  bool bank_changed = false;
  std::optional<std::string> bank_choice_refusal;
  std::vector<std::string> applied_banks;
  bool team_draft = false;
  std::optional<std::string> team_refusal;
  std::string team_bank;
  bool terrain_saving = false;
  bool family_save_due = false;
  std::vector<std::string> calls;
};

}  // namespace zk::shell::testing
