// The shell's local setup as the setup's helpers above the shell see it: its state to read and the
// named transitions they ask of it (a scheme or the teams put into the setup, the typed seed and
// notes, an editor page or the scene preview opened). Each transition makes its whole change or
// refuses. `DesktopSetupShell` is the desktop's, each call its transition of the same name;
// `StateSetupShell` works on a shell state its owner holds apart (a copy being prepared before it
// is installed), each call the shell transition that the desktop's of the same name makes.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/shell/shell_state.h"

namespace zk::shell {

class DesktopState;

class SetupShell {
 public:
  SetupShell() = default;
  SetupShell(const SetupShell&) = delete;
  SetupShell& operator=(const SetupShell&) = delete;
  virtual ~SetupShell() = default;

  [[nodiscard]] virtual const ShellState& state() const = 0;
  virtual std::expected<void, std::string> choose_setup_options(base::Bytes bytes) = 0;
  virtual std::expected<void, std::string> choose_setup_weapons(base::Bytes bytes) = 0;
  virtual std::expected<void, std::string> choose_setup_teams(const TeamPoolService& teams,
                                                              const formats::TeamPool& pool,
                                                              const PoolSlots& slots) = 0;
  virtual std::expected<void, std::string> type_setup_seed(std::string_view text) = 0;
  virtual void type_setup_notes(std::string_view text) = 0;
  virtual std::expected<void, AppError> open_editor_page(EditorKind kind) = 0;
  virtual std::expected<void, AppError> open_setup_preview_page() = 0;
};

class DesktopSetupShell final : public SetupShell {
 public:
  explicit DesktopSetupShell(DesktopState& desktop) : desktop_(desktop) {}

  [[nodiscard]] const ShellState& state() const override;
  std::expected<void, std::string> choose_setup_options(base::Bytes bytes) override;
  std::expected<void, std::string> choose_setup_weapons(base::Bytes bytes) override;
  std::expected<void, std::string> choose_setup_teams(const TeamPoolService& teams,
                                                      const formats::TeamPool& pool,
                                                      const PoolSlots& slots) override;
  std::expected<void, std::string> type_setup_seed(std::string_view text) override;
  void type_setup_notes(std::string_view text) override;
  std::expected<void, AppError> open_editor_page(EditorKind kind) override;
  std::expected<void, AppError> open_setup_preview_page() override;

 private:
  DesktopState& desktop_;
};

class StateSetupShell final : public SetupShell {
 public:
  explicit StateSetupShell(ShellState& state) : state_(state) {}

  [[nodiscard]] const ShellState& state() const override { return state_; }
  std::expected<void, std::string> choose_setup_options(base::Bytes bytes) override;
  std::expected<void, std::string> choose_setup_weapons(base::Bytes bytes) override;
  std::expected<void, std::string> choose_setup_teams(const TeamPoolService& teams,
                                                      const formats::TeamPool& pool,
                                                      const PoolSlots& slots) override;
  std::expected<void, std::string> type_setup_seed(std::string_view text) override;
  void type_setup_notes(std::string_view text) override;
  std::expected<void, AppError> open_editor_page(EditorKind kind) override;
  std::expected<void, AppError> open_setup_preview_page() override;

 private:
  ShellState& state_;
};

}  // namespace zk::shell
