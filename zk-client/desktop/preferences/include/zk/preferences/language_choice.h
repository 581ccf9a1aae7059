// The front-end language section of the settings page: a drop-down of the language ids that the
// loaded front-end resources offer, after "Client labels" for none. The page compares the working
// choice with the stored preference after the call and applies it when they differ.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::preferences {

// What the drop-down reads and writes of the page.
struct FrontendLanguageChoice {
  // The working choice: a language id, or none for the client's own labels.
  std::optional<std::uint16_t> working;
};

// "Supplied LANGID " and the id, or "Client labels" for none.
[[nodiscard]] std::string frontend_language_text(std::optional<std::uint16_t> language);

// Drawn only while front-end resources are loaded, in a region of its own that is disabled while a
// data operation runs. The response's changed flag tells that the working choice changed.
ui::Response frontend_language_dropdown(ui::Ui& ui, FrontendLanguageChoice& choice,
                                        std::span<const std::uint16_t> offered, bool data_operation_running);

}  // namespace zk::preferences
