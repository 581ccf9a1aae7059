// The update status in words: the one-line status, the hub button's label and the sizes.
#include "zk/menu_hub/update_status.h"

#include <fmt/format.h>

#ifndef ZK_PROGRAM_VERSION
#error "the build sets ZK_PROGRAM_VERSION"
#endif

namespace zk::menu_hub {

// Each state of the update variant is turned into player-facing text here, once as a full sentence
// and once as a short button label. Both functions work from the status passed in and share
// version_display for version numbers. The running version comes from the build setting, while the
// offered one comes from the state itself.
const std::string_view kCurrentVersion = ZK_PROGRAM_VERSION;

std::string version_display(const std::array<std::uint32_t, 3>& version) {
  return fmt::format("{}.{}.{}", version[0], version[1], version[2]);
}

// A megabyte here is 1,048,576 bytes, rounded to one decimal: 3,145,728 bytes read "3.0 MB".
std::string megabytes(std::uint64_t bytes) {
  constexpr double kMegabyte = 1'048'576.0;
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / kMegabyte);
}

std::string update_status_line(const UpdateStatus& status) {
  namespace s = update_state;
  // Each state type needs its own branch, because no fallback text follows the last one.
  // Unavailable and Failed bring their own message, which is returned unchanged.
  return std::visit(
      [](const auto& state) -> std::string {
        using T = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<T, s::Idle>) return fmt::format("You have Pelmora {}.", kCurrentVersion);
        if constexpr (std::is_same_v<T, s::Checking>) return "Looking for a newer release\u2026";
        if constexpr (std::is_same_v<T, s::UpToDate>)
          return fmt::format("Pelmora {} is the newest release.", kCurrentVersion);
        if constexpr (std::is_same_v<T, s::Unavailable>) return state.message;
        if constexpr (std::is_same_v<T, s::Available>)
          return fmt::format("Pelmora {} is out. Home has the update.", version_display(state.offer.version));
        if constexpr (std::is_same_v<T, s::Downloading>)
          return fmt::format("Downloading Pelmora {}\u2026", version_display(state.version));
        if constexpr (std::is_same_v<T, s::Installing>)
          return fmt::format("Installing Pelmora {}\u2026", version_display(state.version));
        if constexpr (std::is_same_v<T, s::Installed>)
          return fmt::format("Pelmora {} is installed. Restart to use it.", version_display(state.version));
        if constexpr (std::is_same_v<T, s::InstallerReady>)
          return fmt::format("The Pelmora {} installer is ready.", version_display(state.version));
        if constexpr (std::is_same_v<T, s::Failed>) return state.message;
      },
      status);
}

// An empty result means there is no button to show.
std::optional<std::string> update_button_label(const UpdateStatus& status) {
  namespace s = update_state;
  if (const auto* a = std::get_if<s::Available>(&status))
    return fmt::format("Update to {}", version_display(a->offer.version));
  if (const auto* d = std::get_if<s::Downloading>(&status)) {
    // An absent or zero total drops the percentage, which also avoids dividing by zero.
    // Multiplying first keeps the integer division useful: 10 of 40 MiB gives 25, where dividing
    // first would give 0.
    if (d->total && *d->total != 0) return fmt::format("Updating\u2026 {}%", d->received * 100 / *d->total);
    return std::string("Updating\u2026");
  }
  if (std::holds_alternative<s::Installing>(status)) return std::string("Installing\u2026");
  if (std::holds_alternative<s::Installed>(status)) return std::string("Restart to update");
  if (std::holds_alternative<s::InstallerReady>(status)) return std::string("Install update");
  if (std::holds_alternative<s::Failed>(status)) return std::string("Update failed");
  // Idle, Checking, UpToDate and Unavailable end here.
  return std::nullopt;
}

}  // namespace zk::menu_hub
