// The running match as the desktop owns it: its runtime and the identity the in-match dispatch
// tells matches apart by, the match and results pages' fields around it, its status line, the
// preparation of the next match on its worker, and the engine resource held while a match exists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zk/shell/match_page_fields.h"
#include "zk/shell/match_preparation.h"

namespace zk::runtime {
class MatchRuntime;
}

namespace zk::shell {

struct ActiveMatchRecord {
  std::unique_ptr<runtime::MatchRuntime> runtime;
  std::optional<std::uint64_t> identity;
  MatchPageFields fields;
  bool input_suspended = false;
  std::string status;
  // The modal shows over the pages while a preparation exists.
  std::optional<MatchPreparation> preparation;
  // A held engine resource that must be empty outside a match.
  std::shared_ptr<const void> engine_slot;
};

}  // namespace zk::shell
