// The in-match menu record's reads and writes in the typed widget memory.
#include "zk/match_normal/match_menu_record.h"

#include <optional>

#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"

namespace zk::match_normal {
namespace {

// Keeps the menu record in the widget memory under one fixed key, so all matches share a single
// slot and the owner number inside the record tells whose it is. A read for another match gives a
// fresh default instead. Opening or closing reads the record, changes the copy and stores it
// whole, which makes the asked match the owner.
ui::WidgetId record_id() {
  return ui::widget_id_from_key(kMatchMenuRecordKey);
}

}  // namespace

MatchMenuRecord default_match_menu_record(std::uint64_t match) {
  MatchMenuRecord record;
  record.owner_match = match;
  return record;
}

MatchMenuRecord match_menu_state(const ui::UiContext& context, std::uint64_t match) {
  std::optional<MatchMenuRecord> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<MatchMenuRecord>(record_id());
  }
  if (!stored || stored->owner_match != match) return default_match_menu_record(match);
  return *stored;
}

void store_match_menu_record(const ui::UiContext& context, const MatchMenuRecord& record) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put<MatchMenuRecord>(record_id(), record);
}

void set_match_menu_open(const ui::UiContext& context, std::uint64_t match, bool open) {
  MatchMenuRecord record = match_menu_state(context, match);
  record.open = open ? 1 : 0;
  // Opening resets these three as closing does; the remaining fields, such as the return focus,
  // carry over.
  record.confirm_kind = kMenuChoiceNone;
  record.pending_cue_present = 0;
  record.cursor_layer_order = kNoCursorLayer;
  store_match_menu_record(context, record);
}

}  // namespace zk::match_normal
