// The full-window play page's two scheme rows: one row per kind (options 0, weapons 1) showing the
// setup's current scheme; Left and Right step through the scheme files that the game data supplies
// and after them the user's saved schemes of the kind, as picking one in the original-style
// selector does: a file is loaded in the background, a saved scheme goes into the setup at once
// under its name; a click on the value's "‹" steps
// back as Left does. Activating the row (Confirm, or a click anywhere else on it, its "›" among
// them) opens the scheme editor on the kind's tab where the desktop can show one, and otherwise
// takes the next scheme. The weapon row also shows the icons of the weapons the current weapon
// scheme enables. What the rows read and start in the desktop is behind `SchemePickerDesktop`;
// `desktop_scheme_picker` gives the desktop's own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::shell {
class DesktopState;
}

namespace zk::setup_modern {

inline constexpr std::string_view kCantChangeScheme = "Can't change scheme";
inline constexpr std::string_view kWaitForLoadingScheme = "Wait for the current loading to finish.";
inline constexpr std::string_view kNoSuppliedSchemesHere = "No supplied schemes in this data folder.";
inline constexpr std::string_view kChooseDataFirst = "Choose original data in Settings first.";

// The supplied scheme files the rows step through, listed once per game-data folder: a folder of
// another identity lists its own files again, so that a step never loads a file of the folder
// before.
struct SchemePickerLists {
  std::optional<std::uint64_t> folder{};
  std::vector<std::string> options{};
  std::vector<std::string> weapons{};
};

class SchemePickerDesktop {
 public:
  SchemePickerDesktop() = default;
  SchemePickerDesktop(const SchemePickerDesktop&) = delete;
  SchemePickerDesktop& operator=(const SchemePickerDesktop&) = delete;
  virtual ~SchemePickerDesktop() = default;

  [[nodiscard]] virtual bool data_operation_busy() const = 0;
  // A game-data folder is open, and its identity (a new folder has another).
  [[nodiscard]] virtual bool has_store() const = 0;
  [[nodiscard]] virtual std::uint64_t folder_identity() const = 0;
  // The open folder's supplied files of both kinds.
  virtual void list_scheme_files(SchemePickerLists& lists) = 0;
  // The row's label ("Custom", "Choose a scheme" or the file's name) and the current file.
  [[nodiscard]] virtual std::string current_label(std::uint8_t kind) const = 0;
  [[nodiscard]] virtual std::optional<std::string> current_file(std::uint8_t kind) const = 0;
  // Starts the kind's load of `path`; the loader's refusal otherwise. A started load records the
  // setup fingerprint, the pending name and the loading notice.
  [[nodiscard]] virtual std::optional<std::string> start_scheme_load(std::uint8_t kind,
                                                                     const std::string& path) = 0;
  // Opens the scheme editor on the kind's tab; true when the shell is now there, false when the
  // desktop has no editor to show over the page (the row then takes the next scheme).
  [[nodiscard]] virtual bool open_scheme_editor(std::uint8_t kind) = 0;
  // The art ids of the weapons the setup's weapon scheme enables, in menu order; empty without one.
  [[nodiscard]] virtual std::vector<std::string> enabled_weapons() const = 0;
  // The names of the user's saved schemes of the kind, in library order (empty until the library
  // has been read), and the selection of one into the setup under its name: none on success, else
  // the refusal's sentence with the setup unchanged.
  [[nodiscard]] virtual std::vector<std::string> saved_scheme_names(std::uint8_t kind) const = 0;
  [[nodiscard]] virtual std::optional<std::string> select_saved_scheme(std::uint8_t kind,
                                                                       const std::string& name) = 0;
};

// The entry a step takes: the neighbour of the current one in the list (wrapping), or the first
// (+1) or last (−1) entry when none is current. None for an empty list.
[[nodiscard]] std::optional<std::string> scheme_step_target(const std::vector<std::string>& list,
                                                            const std::optional<std::string>& current,
                                                            std::int32_t step);

// The art ids of the menu's weapons, in the menu's order, that a 5,344-byte weapon scheme enables
// (its row of the weapon has a non-zero first word); a weapon the scheme has no row for is not
// shown. Empty for an image of another length.
[[nodiscard]] std::vector<std::string> enabled_menu_weapons(const std::vector<std::uint8_t>& image);

// The value text's size: from 1.05 U down one point at a time while above 8 points and wider than
// 0.6 of the inner width.
[[nodiscard]] float scheme_value_size(float u, float inner_width,
                                      const std::function<float(float)>& width_at);

void modern_scheme_picker(menu::MenuFrame& frame, const ui::Rect& rect, std::uint8_t kind,
                          SchemePickerLists& lists, SchemePickerDesktop& desktop);

// The desktop's own picker services, over its setup, scheme fields and data job slot.
[[nodiscard]] std::unique_ptr<SchemePickerDesktop> desktop_scheme_picker(shell::DesktopState& desktop);

}  // namespace zk::setup_modern
