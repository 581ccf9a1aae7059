// Test doubles of the in-match input dispatch: the desktop with its fields and shell answers as
// plain values a test sets, counters of the desktop services the dispatch calls, and a controller
// service that hands out the events a test queues and moves the navigation as a test scripts it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classic_panel_fakes.h"
#include "zk/controller_input/input_dispatch.h"
#include "zk/runtime/match_runtime.h"

namespace zk::controller_input::testing {

class FakeControllerService final : public ControllerService {
 public:
  // Handed out by the next poll.
  std::vector<ControllerEvent> next{};
  std::uint8_t family_value = 1;
  int polls = 0;
  std::vector<ControllerEvent> navigated{};

  [[nodiscard]] std::vector<ControllerEvent> poll(bool /*window_active*/) override {
    ++polls;
    return std::exchange(next, {});
  }
  [[nodiscard]] std::uint8_t family(std::uint64_t /*controller*/) const override { return family_value; }
  // A direction button pressed holds its step and queues it once; released it lets go.
  void update_navigation(NavigationInput& navigation, const ControllerEvent& event,
                         bool /*active*/) override {
    navigated.push_back(event);
    if (event.kind != ControllerEventKind::kButton) return;
    navigation.controller = event.controller;
    const std::uint8_t step = event.code;
    if (event.pressed) {
      navigation.direction = step;
      navigation.hold = 0;
      navigation.pending.push_back(static_cast<NavigationStep>(step));
    } else if (navigation.direction == step) {
      navigation.direction = kNoNavigationDirection;
      navigation.hold = 0;
    }
  }
};

class FakeMatchInputDesktop final : public MatchInputDesktop {
 public:
  ClassicPanels panel_state{};
  runtime::MatchRuntime* runtime = nullptr;
  bool input_open = true;
  std::string outcome{};
  int music_steps = 0;
  int refreshes = 0;
  FakeWeaponPanelPainter painter{};
  GameplayInputState input{};
  GameplayControlsPage page{};
  MatchInputFields fields{};
  std::optional<std::uint64_t> match = 1;
  std::uint8_t shell = kShellMatchPage;
  bool immersive = true;
  bool blocking = false;
  bool menu_open = false;
  std::optional<ui::WidgetId> grab{};
  int grab_releases = 0;
  std::vector<bool> pointer_holds{};
  bool menu_shown = false;
  std::vector<std::uint8_t> menu_controllers{};
  std::optional<std::string> service_failure{};
  FakeControllerService* service = nullptr;  // the last service opened
  std::uint64_t clock = 0;

  [[nodiscard]] ClassicPanels& panels() override { return panel_state; }
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return runtime; }
  [[nodiscard]] bool runtime_input_open() const override { return input_open; }
  [[nodiscard]] std::string& last_gameplay_outcome() override { return outcome; }
  void set_controls_status(std::string text) override { page.status = std::move(text); }
  void refresh_gameplay_input() override {
    ++refreshes;
    controller_input::refresh_gameplay_input(*this);
  }
  void step_music_playlist() override { ++music_steps; }
  [[nodiscard]] WeaponPanelPainter& weapon_panel_painter() override { return painter; }

  [[nodiscard]] GameplayInputState& gameplay_input() override { return input; }
  [[nodiscard]] GameplayControlsPage& controls_page() override { return page; }
  [[nodiscard]] MatchInputFields& input_fields() override { return fields; }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override { return match; }
  [[nodiscard]] std::uint8_t shell_page() const override { return shell; }
  [[nodiscard]] bool immersive_match() const override { return immersive; }
  [[nodiscard]] bool panels_blocking() const override { return blocking; }
  [[nodiscard]] bool match_menu_open() const override { return menu_open; }
  [[nodiscard]] std::optional<ui::WidgetId> current_pointer_grab() const override { return grab; }
  void release_pointer_grab() override {
    ++grab_releases;
    grab.reset();
  }
  void send_pointer_hold(bool held) override { pointer_holds.push_back(held); }
  [[nodiscard]] bool modern_menu_shown() const override { return menu_shown; }
  void note_menu_controller(std::uint8_t family) override { menu_controllers.push_back(family); }
  [[nodiscard]] std::expected<std::unique_ptr<ControllerService>, std::string> open_controller_service()
      override {
    if (service_failure) return std::unexpected(*service_failure);
    auto opened = std::make_unique<FakeControllerService>();
    service = opened.get();
    return opened;
  }
  [[nodiscard]] std::uint64_t precise_system_time() const override { return clock; }
};

// A match runtime that records the control inputs and gameplay actions it is given and answers as
// a test sets it up: a running view whose tick follows the inputs it admits.
class DispatchRuntime final : public runtime::MatchRuntime {
 public:
  std::optional<runtime::LocalControlView> view = runtime::LocalControlView{50, 3, 0};
  bool network = false;
  bool shortcuts = true;
  bool prompt_due = false;
  std::optional<std::uint8_t> ready{};
  // The control input with this ordinal is refused.
  std::optional<std::uint64_t> refuse_ordinal{};
  std::optional<std::string> action_refusal{};
  std::optional<std::string> camera_refusal{};
  std::optional<std::string> canned{};

  std::vector<runtime::ControlInput> inputs{};
  std::vector<runtime::GameplayAction> actions{};
  std::vector<std::uint8_t> camera{};
  std::vector<std::pair<std::uint8_t, bool>> chat_asks{};  // (machine number, toggle)

  [[nodiscard]] std::optional<runtime::LocalControlView> local_control_view() const override { return view; }
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(
      const runtime::ControlInput& input) override {
    if (refuse_ordinal == input.ordinal) return std::unexpected(base::TextError("Refused input."));
    inputs.push_back(input);
    return {};
  }
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override {
    actions.push_back(action);
    if (action_refusal) return std::unexpected(base::TextError(*action_refusal));
    return {};
  }
  [[nodiscard]] bool local_shortcuts_enabled() const override { return shortcuts; }
  [[nodiscard]] bool direction_prompt_due() const override { return prompt_due; }
  [[nodiscard]] std::optional<std::uint8_t> ready_weapon_slot() const override { return ready; }
  [[nodiscard]] std::expected<void, base::TextError> camera_command(std::uint8_t code) override {
    camera.push_back(code);
    if (camera_refusal) return std::unexpected(base::TextError(*camera_refusal));
    return {};
  }
  [[nodiscard]] bool is_network_match() const override { return network; }
  [[nodiscard]] std::expected<std::optional<std::string>, base::TextError> chat_command(
      std::uint8_t machine, bool toggle) override {
    chat_asks.emplace_back(machine, toggle);
    return canned;
  }

  // The (kind, code) pairs of the inputs given so far.
  [[nodiscard]] std::vector<std::pair<std::uint8_t, std::uint8_t>> given() const {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
    for (const runtime::ControlInput& i : inputs) out.emplace_back(i.kind, i.code);
    return out;
  }
};

}  // namespace zk::controller_input::testing
