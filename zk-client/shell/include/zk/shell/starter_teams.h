// The teams the shell builds itself: the two starter teams of the quick-start presets and the two
// computer teams of the demonstration. They are built in a team library of their own through the
// library's operations (add a new team, check and store its fields, take its 412-byte record of the
// earlier game), so that they are the very records the user's team library holds.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zk::team_library {
struct TeamLibraryDocument;
}

namespace zk::shell {

// A front-end string by its number: none when the table is absent or lacks the number.
using FrontendStringLookup = std::function<std::optional<std::string>(std::uint16_t)>;

// The demonstration's two computer teams (difficulty 100, speech bank "Default"), named by the
// front-end strings 178 to 187 where the table holds them and "Demo CPU {}" and "Tumbet {}"
// otherwise, added one after the other to `library`; their two records in order (824 bytes).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_demonstration_teams(
    team_library::TeamLibraryDocument& library, const FrontendStringLookup& strings);

// The quick-start presets' two human teams "Player 1" and "Player 2", whose tumbets are "Tumbet 1"
// to "Tumbet 8" with the default speech bank, added to `library`; their two records in order.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> build_starter_teams(
    team_library::TeamLibraryDocument& library);

}  // namespace zk::shell
