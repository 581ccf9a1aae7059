// The built-in layout of the earlier game's team dialog (template 131): where each control the
// original-style team editor draws stands, in the template's dialog units, when the game data's
// template lacks it or is missing.
#pragma once

#include <cstdint>
#include <span>

namespace zk::team_frontend {

// The team dialog's number among the earlier game's dialogs.
inline constexpr std::uint16_t kTeamDialogId = 131;

// The message of the crash path for an id outside the table: only a programming error asks for one.
inline constexpr const char* kUnknownDialog131Control =
    "internal error: entered unreachable code: selected dialog131 control ID";

// A control's rectangle in dialog units of template 131.
struct Dialog131Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Dialog131Rect&, const Dialog131Rect&) = default;
};

// One row of the table: a control id and its built-in rectangle.
struct Dialog131Control {
  std::int32_t control_id = 0;
  Dialog131Rect rect{};
};

// Every row, sorted by control id (the untitled group frame, id -1, first).
[[nodiscard]] std::span<const Dialog131Control> dialog131_controls() noexcept;

// The control's built-in rectangle; an id outside the table goes to the crash path.
[[nodiscard]] Dialog131Rect dialog131_control_rect(std::int32_t control_id) noexcept;

}  // namespace zk::team_frontend
