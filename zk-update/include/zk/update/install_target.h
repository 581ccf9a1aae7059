// How this copy of the program was installed, which decides what an update means: its files
// replaced in place, its application bundle swapped, a Windows installer package or a system
// package handed over, or no update at all (the release page is offered instead).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zk::update {

enum class PackageFlavour : std::uint8_t { Deb = 0, Rpm = 1 };

namespace install_target {
// A portable copy: the executable and its companion files beside it.
struct ReplaceFiles {
  std::string executable;
  friend bool operator==(const ReplaceFiles&, const ReplaceFiles&) = default;
};
// The application bundle folder, replaced as a whole.
struct AppBundle {
  std::string bundle;
  friend bool operator==(const AppBundle&, const AppBundle&) = default;
};
struct WindowsInstaller {
  friend bool operator==(const WindowsInstaller&, const WindowsInstaller&) = default;
};
struct SystemPackage {
  PackageFlavour flavour = PackageFlavour::Deb;
  friend bool operator==(const SystemPackage&, const SystemPackage&) = default;
};
struct Unsupported {
  std::string reason;
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};
}  // namespace install_target

// Kind codes 0 to 4 in this order.
using InstallTarget =
    std::variant<install_target::ReplaceFiles, install_target::AppBundle, install_target::WindowsInstaller,
                 install_target::SystemPackage, install_target::Unsupported>;

// A deep copy (paths and texts duplicated).
[[nodiscard]] InstallTarget copy_install_target(const InstallTarget& target);

}  // namespace zk::update
