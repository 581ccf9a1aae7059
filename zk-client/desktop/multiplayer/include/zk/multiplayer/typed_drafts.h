// The texts the network pages' fields edit in place: an immediate-mode field changes the string it
// is given, so these drafts are the one part of the network game's record a page writes itself.
// They live in a record of their own, inside the network game's record, so that a page can be given
// them writable beside a read-only view of everything else.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zk::multiplayer {

struct TypedDrafts {
  std::string join_address_text{};
  std::string game_port_text{};
  std::string join_code_text{};
  std::string chat_draft{};
  std::string replay_path_text{};
  std::string room_name_text{};
  // Sent with a join request when not empty; kept in memory only.
  std::string join_password_text{};
  std::optional<std::string> room_password_field{};                    // none: switched off
  std::optional<std::pair<std::string, std::string>> servers_draft{};  // lobby service, relay
  std::string lan_interface_text{};
  std::string lan_search_text{};
};

}  // namespace zk::multiplayer
