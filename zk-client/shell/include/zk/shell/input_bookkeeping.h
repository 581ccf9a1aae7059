// The desktop's bookkeeping of the frame's input: the keys whose further events are taken out of
// the input until their release, whether the frame's input counted as activity, and the settings
// page's wait for one preview step key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"

namespace zk::shell {

// The preview key capture's targets; kCaptureNone while no capture runs.
inline constexpr std::uint8_t kCaptureStepRight = 0;
inline constexpr std::uint8_t kCaptureStepLeft = 1;
inline constexpr std::uint8_t kCaptureNone = 2;
inline constexpr std::string_view kCaptureFocusChanged = "Key capture canceled because focus changed.";
inline constexpr std::string_view kCaptureOneKey = "Press one key without modifiers. Bindings were retained.";
inline constexpr std::string_view kCaptureReservedKey =
    "Navigation and editing keys are reserved. Choose another key.";
inline constexpr std::string_view kCaptureKeySelected = "Key selected. Apply to use these preview bindings.";
inline constexpr std::string_view kCaptureSameKeys = "Step left and Step right must use different keys.";
// Keys below this code are the navigation and editing keys.
inline constexpr std::uint8_t kFirstAssignableKey = 18;

// The settings page's wait for one preview step key, and the keys it may change.
struct PreviewKeyCapture {
  std::uint8_t target = kCaptureNone;
  std::optional<ui::WidgetId> widget{};
  ui::Key pending_left = ui::Key::A;
  ui::Key pending_right = ui::Key::D;
};

struct InputBookkeeping {
  std::vector<ui::Key> swallowed_keys;
  // Set by the frame's handlers; the end of the input step turns it into `active`.
  bool activity_mark = false;
  bool active = false;
  PreviewKeyCapture preview_key_capture;
};

}  // namespace zk::shell
