// The display choice and the presentation scale derived from it and the window's physical size.
#include <algorithm>
#include <cmath>

#include "context_state.h"
#include "zk/ui/context.h"

namespace zk::ui {

namespace {

// Turns a packed display choice and the window's physical size into the scale the UI is drawn at.
// `set_display_choice` stores the choice, `update_presentation_scale` derives the result from it,
// and `display_scale_of` uses that result or falls back to zoom times native scale while there is
// none. Status 2 marks a result that must not be used; 1 means the scale was reduced or the window
// is smaller than the design size.
constexpr float kDesignWidth = 640.0F;
constexpr float kDesignHeight = 480.0F;
constexpr std::uint32_t kDesignWidthPixels = 640;
constexpr std::uint32_t kDesignHeightPixels = 480;

// A choice holds its kind in the low byte, a whole scale in the next byte and a percent in the
// upper 16 bits.
std::uint8_t choice_kind(DisplayChoice choice) {
  return static_cast<std::uint8_t>(choice);
}
std::uint8_t choice_scale_byte(DisplayChoice choice) {
  return static_cast<std::uint8_t>(choice >> 8);
}
std::uint32_t choice_percent(DisplayChoice choice) {
  return choice >> 16;
}

ScalePart read_scale(ContextState& state) {
  std::lock_guard lock(state.scale_lock);
  return state.scale;
}

}  // namespace

bool set_display_choice(const UiContext& context, DisplayChoice choice) {
  const std::uint8_t kind = choice_kind(choice);
  if (kind == 2 && choice_scale_byte(choice) == 0) return false;
  // A percent outside 50 to 300, in one unsigned comparison.
  if (kind == 1 && choice - 0x320000U >= 0xfb0000U) return false;
  ContextState& state = context.state();
  {
    std::lock_guard lock(state.display_lock);
    DisplayPart& display = state.display;
    // The first choice starts at status 2, so the fallback scale applies until a window size has
    // been processed.
    if (!display.chosen) {
      display.used_choice = choice;
      display.result.status = 2;
      display.physical_width = 0;
      display.physical_height = 0;
    }
    display.chosen = true;
    display.choice = choice;
  }
  // Called after the display lock is released: `end_frame` takes that lock while holding the frame
  // lock, and the opposite nesting could deadlock.
  request_repaint(context);
  return true;
}

DisplayChoice display_choice(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.display_lock);
  return state.display.chosen ? state.display.choice : kDisplayNone;
}

PresentationScale presentation_scale_result(const UiContext& context) {
  ContextState& state = context.state();
  std::lock_guard lock(state.display_lock);
  if (!state.display.chosen) return PresentationScale{};
  return state.display.result;
}

void update_presentation_scale(const UiContext& context, std::uint32_t width, std::uint32_t height) {
  ContextState& state = context.state();
  const float native = read_scale(state).native;
  std::lock_guard lock(state.display_lock);
  DisplayPart& display = state.display;
  if (!display.chosen) return;
  display.physical_width = width;
  display.physical_height = height;
  display.used_choice = display.choice;
  PresentationScale& result = display.result;
  if (width == 0 || height == 0) {
    result.status = 2;
    return;
  }
  float m = native > 0.0F ? native : 1.0F;
  if (std::isinf(m)) {
    result.status = 2;
    result.effective = 1.0F;
    return;
  }
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // For 1920 by 1080 this is min(3, 2.25) = 2.25. Kind 0 then gives 2, and a fixed scale of 3 is
  // capped to 2 with status 1. Kind 1 at 150 percent with native scale 2 asks for 3 and gets 2.25.
  const float fit = std::min(w / kDesignWidth, h / kDesignHeight);
  const std::uint8_t kind = choice_kind(display.choice);
  float effective = 0.0F;
  bool whole_cap = true;
  if (kind == 0) {
    m = std::max(std::floor(fit), 1.0F);
  } else if (kind == 1) {
    m = m * static_cast<float>(choice_percent(display.choice)) / 100.0F;
    effective = std::min(m, fit);
    whole_cap = false;
  } else {
    const std::uint8_t n = choice_scale_byte(display.choice);
    // `set_display_choice` refuses a zero scale for kind 2 only, so kinds above 2 can still bring
    // one here.
    if (n == 0) {
      result.status = 2;
      return;
    }
    m = static_cast<float>(n);
  }
  if (whole_cap) {
    const std::uint32_t k = std::min(width / kDesignWidthPixels, height / kDesignHeightPixels);
    // A window smaller than the design size gives k = 0, and the cap stays at 1 rather than
    // shrinking the UI to nothing.
    const float cap = k == 0 ? 1.0F : static_cast<float>(std::min<std::uint32_t>(k, 255));
    effective = std::min(m, cap);
  }
  result.requested = m;
  result.effective = effective;
  // Keeps zero, subnormal, infinite and NaN scales out of the division.
  if (std::isnormal(effective) && effective > 0.0F) {
    result.logical_size = {w / effective, h / effective};
    result.status = (effective < m || fit < 1.0F) ? 1 : 0;
  } else {
    result.status = 2;
  }
}

float display_scale_of(ContextState& state) {
  {
    std::lock_guard lock(state.display_lock);
    if (state.display.chosen && state.display.result.status != 2) return state.display.result.effective;
  }
  const ScalePart scale = read_scale(state);
  const float zoom = scale.zoom > 0.0F ? scale.zoom : 1.0F;
  const float native = scale.native > 0.0F ? scale.native : 1.0F;
  return zoom * native;
}

float display_scale(const UiContext& context) {
  return display_scale_of(context.state());
}

void set_native_scale(const UiContext& context, float zoom, float native) {
  ContextState& state = context.state();
  std::lock_guard lock(state.scale_lock);
  state.scale.zoom = zoom;
  state.scale.native = native;
}

}  // namespace zk::ui
