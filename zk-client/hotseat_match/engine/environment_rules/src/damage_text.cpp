// Damage texts. See the header for the rules.
#include "zk/environment_rules/damage_text.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"

namespace zk::environment_rules {

using base::TextError;

namespace {

// The decimal digits of the amount: ten at most, so they always fit the text.
std::array<std::uint8_t, kDamageTextBytes> damage_digits(std::uint32_t amount) {
  std::array<std::uint8_t, kDamageTextBytes> text{};
  const std::string digits = fmt::format("{}", amount);
  ZK_CHECK(digits.size() <= text.size(), "damage text digits fit their text");
  std::copy(digits.begin(), digits.end(), text.begin());
  return text;
}

}  // namespace

std::uint64_t damage_text_anchor(std::int32_t x, std::int32_t y) noexcept {
  return std::uint64_t{static_cast<std::uint32_t>(x)} | (std::uint64_t{static_cast<std::uint32_t>(y)} << 32);
}

std::expected<void, TextError> spawn_damage_text_task(SceneTaskTable& table, std::uint64_t anchor,
                                                      std::uint32_t amount, std::uint32_t team,
                                                      std::int32_t value, engine::RequestJournal& journal) {
  if (team < kFirstTextTeam || team > kLastTextTeam) return std::unexpected(TextError(kDamageTextTeamFont));
  const std::array<std::uint8_t, kDamageTextBytes> text = damage_digits(amount);
  const auto free =
      std::ranges::find_if(table.tasks, [](const SceneTask& t) { return t.kind == kSceneTaskFree; });
  if (free == table.tasks.end()) return {};
  if (table.next_order == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(TextError(engine::kSceneChildOrderText));
  }
  const auto index = static_cast<std::uint32_t>(free - table.tasks.begin());
  // The journal takes the event whole or not at all, so the table is written only after it.
  ZK_TRY(engine::push_task_event(journal, index, table.next_order));
  *free = SceneTask{kSceneTaskDamageText,
                    static_cast<std::uint8_t>(team + kDamageTextStyleBase),
                    value,
                    text,
                    table.next_order,
                    anchor,
                    kDamageTextWords};
  ++table.next_order;
  return {};
}

std::expected<void, TextError> construct_damage_text_task(SceneTaskTable& table,
                                                          engine::RequestJournal& journal, std::int32_t x,
                                                          std::int32_t y, std::uint32_t damage,
                                                          std::uint32_t team, std::uint64_t rank) {
  // Ranks count the live identities of the registry, which holds at most 63,860.
  ZK_CHECK(rank <= engine::kLargestEntityId, "removed actor rank inside the registry");
  return spawn_damage_text_task(table, damage_text_anchor(x, y), damage, team,
                                static_cast<std::int32_t>(rank), journal);
}

}  // namespace zk::environment_rules
