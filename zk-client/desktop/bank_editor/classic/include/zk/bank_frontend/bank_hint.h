// The hint line of the original-style bank editor's controls: the tool's hint texts (string ids
// 1007 to 1018 of its hint table) become a control's accessible description at once, and when the
// pointer rests on the control for half a second they show in a small yellow box under the pointer.
// Without the tool's hint table nothing happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::bank_frontend {

struct BankToolCache;

inline constexpr std::string_view kBankHintKey = "original-bank-hint";
inline constexpr double kBankHintDelaySeconds = 0.5;

// The string id of a hint number 2 to 12; none for the others.
[[nodiscard]] std::optional<std::uint16_t> bank_hint_string_id(std::uint8_t hint);

// Called every frame with the control's response of this frame; `tool` is the window's cache (none
// before the window first ran).
void show_bank_hint(const BankToolCache* tool, ui::Ui& ui, const ui::Response& response, std::uint8_t hint);

}  // namespace zk::bank_frontend
