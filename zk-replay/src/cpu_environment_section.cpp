// The first sections after the header: the computer players' state, the statistics, draw-task and
// common-registry word lists, the per-actor draw words, the environment and the seed. Word lists are
// built whole in a temporary list and then written as a count and one field per word.
#include <bit>
#include <vector>

#include "sections.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"

namespace zk::replay::detail {
namespace {

class Words {
 public:
  void u32(std::uint32_t v) { words_.push_back(v); }
  void i32(std::int32_t v) { words_.push_back(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) {
    u32(low_word(v));
    u32(high_word(v));
  }
  // Four bytes per word, little-endian; the last word holds what remains.
  void bytes(std::span<const std::uint8_t> b) {
    for (std::size_t i = 0; i < b.size(); i += 4) {
      std::uint32_t w = 0;
      for (std::size_t k = 0; k < 4 && i + k < b.size(); ++k) w |= std::uint32_t{b[i + k]} << (8 * k);
      u32(w);
    }
  }
  void zeros(std::size_t n) { words_.insert(words_.end(), n, 0); }
  [[nodiscard]] std::size_t size() const noexcept { return words_.size(); }
  [[nodiscard]] const std::vector<std::uint32_t>& list() const noexcept { return words_; }

 private:
  std::vector<std::uint32_t> words_;
};

void cpu_control_words(Words& w, const engine::CpuControl& c) {
  w.u32(c.code);
  w.i32(c.first);
  w.i32(c.second);
  w.u32(c.value);
  w.u32(c.flag);
  w.u32(c.sixth);
  w.u32(c.type);
}

// The planner of a computer turn: its scalars, the stored option, the output stage, the route it
// follows, and the navigation record with its two route tables and the route point pool, each
// written as a count and its used entries. 16-bit values are sign-extended.
void planner_words(Words& w, const engine::CpuPlayerRecord& r) {
  w.u32(r.kept_failures);
  w.u32(r.on_top);
  w.u32(r.level);
  w.u32(r.first_search.flag);
  w.u32(r.first_search.tumbet);
  w.u32(r.re_search.flag);
  w.u32(r.re_search.tumbet);
  w.u32(r.finished);
  w.u32(r.pending_play.has_value() ? 1 : 0);
  w.u32(r.pending_play.has_value() ? r.pending_play->state : 0);

  const engine::CpuStoredOption& o = r.option;
  w.u32(o.kind != 0 ? 1 : 0);
  if (o.kind != 0) {
    w.u32(o.tumbet);
    w.u32(o.weapon);
    w.i32(o.score);
    w.u32(o.kind);
    w.i32(o.error);
    for (const std::int32_t v : o.words) w.i32(v);
    w.u32(o.second_kind);
  }

  const sim::CpuOutput& out = r.output;
  for (const std::int32_t v : {out.aim, out.power, out.target_x, out.target_y}) w.i32(v);
  w.u32(out.word.state);
  w.u32(out.aim_settle);
  w.u32(out.wanted_weapon);
  for (const std::int32_t v : {out.fuse_seconds, out.fuse_ticks, out.turn_direction, out.further}) w.i32(v);
  for (const std::uint8_t v :
       {out.accuracy, out.handicap, out.countdown, out.mode, out.resume_mode, out.pending_change, out.hold}) {
    w.u32(v);
  }

  const sim::RouteFollowing& f = r.following;
  w.u64(f.offset);
  w.i32(f.point.x);
  w.i32(f.point.y);
  w.i32(f.point.kind);
  w.i32(f.end_x);
  w.i32(f.end_y);
  w.u32(f.failure_count);
  w.u32(f.marker);
  w.u32(f.stall_count);
  w.u32(f.jump_issued ? 1 : 0);

  const sim::NavigationRecord& n = r.navigation;
  ZK_CHECK(n.route_count <= sim::kRouteTableCapacity && n.alternate_route_count <= sim::kRouteTableCapacity,
           "computer-player route tables stay within 128 entries");
  ZK_CHECK(n.pool_used <= sim::kRoutePoolBytes, "computer-player route pool stays within 8,192 bytes");
  ZK_CHECK(n.path_length <= sim::kPathCapacity && n.visited_count <= sim::kVisitedCapacity,
           "computer-player search stays within its path and visited tables");
  const auto routes = [&w](std::span<const sim::RouteEntry> table) {
    w.u32(static_cast<std::uint32_t>(table.size()));
    for (const sim::RouteEntry& e : table) {
      w.i32(e.end_x);
      w.i32(e.end_y);
      w.u32(static_cast<std::uint32_t>(e.offset));
    }
  };
  routes(std::span(n.routes).first(n.route_count));
  routes(std::span(n.alternate_routes).first(n.alternate_route_count));
  w.u32(static_cast<std::uint32_t>(n.pool_used));
  for (std::size_t i = 0; i < n.pool_used; ++i) w.u32(n.pool[i]);
  w.u32(static_cast<std::uint32_t>(n.path_length));
  for (std::size_t i = 0; i < n.path_length; ++i) {
    w.i32(n.path[i].x);
    w.i32(n.path[i].y);
    w.i32(n.path[i].kind);
  }
  w.u32(static_cast<std::uint32_t>(n.visited_count));
  for (std::size_t i = 0; i < n.visited_count; ++i) {
    w.i32(n.visited[i].x);
    w.i32(n.visited[i].y);
  }
  w.u32(n.nodes_since_record);
  w.u32(n.hazard_countdown);
  w.u32(n.backtrack_depth);
  w.u32(n.backtrack_count);
  w.u32(n.hazard_latch);
}

// The computer player's words. The engine keeps one (word, flag) pair per team position, six in
// all; the planner's scalar state follows when a computer turn holds one.
std::vector<std::uint32_t> cpu_words(const engine::CpuState& cpu) {
  Words w;
  for (const engine::CpuTeamWord& pair : cpu.teams) {
    w.u32(pair.word);
    w.u32(pair.flag);
  }
  // The input byte counts only while the turn belongs to a computer team.
  w.u32(cpu.active != 0 ? cpu.input : 0);
  w.u32(cpu.active);
  const engine::CpuPlayerRecord* planner = cpu.record.get();
  w.u32(planner != nullptr ? 1 : 0);
  if (planner != nullptr) planner_words(w, *planner);
  // The last decision: a presence word (its tag 2 means none), then the record and its tag.
  const bool decided = cpu.decision_tag != engine::kNoCpuDecision;
  w.u32(decided ? 1 : 0);
  if (decided) {
    cpu_control_words(w, cpu.decision);
    w.u32(cpu.decision_tag);
  }
  w.u32(cpu.commit);
  w.i32(cpu.commit_x);
  w.i32(cpu.commit_y);
  w.u32(cpu.status);
  // This tick's control records.
  w.u32(static_cast<std::uint32_t>(cpu.controls.size()));
  for (const engine::CpuControl& c : cpu.controls) cpu_control_words(w, c);
  return w.list();
}

// One draw-task entry: kind 0 for an actor (value16 its slot), 1 for a world object, 2 for the
// others (both with the identity's index and value).
void identity_task_words(Words& w, const engine::PhysicalIdentity& id) {
  const std::uint8_t variant = id.kind();
  if (variant == 0) {
    w.u32(0);
    w.u32(id.slot());
    w.u64(0);
    return;
  }
  w.u32(variant == 1 ? 1 : 2);
  w.u32(id.index());
  w.u64(id.value());
}

std::vector<std::uint32_t> draw_task_words(const engine::TaskTree& tree) {
  Words w;
  w.u32(static_cast<std::uint32_t>(tree.root.size()));
  for (const engine::TaskRootRecord& r : tree.root) {
    if (r.tag == engine::TaskRootRecord::kSceneTask) {
      w.u32(3);
      w.u32(r.scene_task);
      w.u64(r.task_value);
    } else {
      identity_task_words(w, r.body);
    }
  }
  w.u32(static_cast<std::uint32_t>(tree.world.size()));
  for (const engine::PhysicalIdentity& id : tree.world) identity_task_words(w, id);
  for (const std::vector<engine::PhysicalIdentity>& team : tree.teams) {
    w.u32(static_cast<std::uint32_t>(team.size()));
    for (const engine::PhysicalIdentity& id : team) identity_task_words(w, id);
  }
  return w.list();
}

constexpr std::size_t kRootHudFrameWords = 14;
constexpr std::size_t kRootHudEntryWords = 34;
constexpr std::size_t kRootHudDetailWords = 10;

std::vector<std::uint32_t> root_hud_words(const engine::RootHud& hud, const engine::TeamBarMotion& bars) {
  Words w;
  w.u32(static_cast<std::uint32_t>(hud.teams.size()));
  for (const std::uint32_t team : hud.teams) w.u32(team);

  const std::size_t frame_start = w.size();
  w.u64(hud.write);
  w.u64(hud.read);
  w.u32(hud.timer);
  w.i32(hud.order.order_swap_progress);
  w.i32(hud.order.order_swap_index);
  w.i32(hud.order.order_shift_amount);
  w.i32(hud.order.order_shift_index);
  w.u32(hud.order.order_shift_mode);
  // The team bars' motion that the order words do not hold.
  w.i32(bars.drop_speed);
  w.i32(bars.slide_position);
  w.i32(bars.slide_target);
  w.u32(bars.slide_hold);
  ZK_CHECK(w.size() - frame_start == kRootHudFrameWords, "root HUD frame words");

  for (const engine::RootHudEntry& e : hud.entries) {
    const std::size_t start = w.size();
    if (e.tag == engine::kRootHudEmptyTag) {
      w.zeros(kRootHudEntryWords);
      continue;
    }
    w.u32(1);
    w.u32(e.caption_word);
    w.bytes({reinterpret_cast<const std::uint8_t*>(e.text.data()), e.text.size()});
    // The detail: the fuse settings of a turn activation with its team, and the entry's tag.
    const std::size_t detail = w.size();
    w.u32(e.fuse.has_value() ? 1 : 0);
    if (e.fuse.has_value()) {
      for (const std::uint32_t v : e.fuse->words) w.u32(v);
      w.u32(e.team);
    } else {
      w.zeros(8);
    }
    w.u32(e.tag);
    ZK_CHECK(w.size() - detail == kRootHudDetailWords, "root HUD detail words");
    w.u32(e.tag == engine::kRootHudTeamCaptionTag ? e.team_word : 0);
    ZK_CHECK(w.size() - start == kRootHudEntryWords, "root HUD entry words");
  }
  return w.list();
}

}  // namespace

void write_word_list(FieldOut& out, std::string_view base, std::span<const std::uint32_t> words) {
  out.u32([&] { return fmt::format("{}.word_count", base); }, static_cast<std::uint32_t>(words.size()));
  if (!out.named()) {
    // Compact mode: the words are the bytes, appended in one copy. On a little-endian host they
    // are copied as they lie in memory, so that the buffer is not zero-filled first only to be
    // written over word by word.
    SnapshotWriter& writer = out.writer();
    std::vector<std::uint8_t>& buffer = writer.buffer;
    make_snapshot_room(writer, 4 * words.size());
    if constexpr (std::endian::native == std::endian::little) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
      buffer.insert(buffer.end(), bytes, bytes + 4 * words.size());
    } else {
      const std::size_t at = buffer.size();
      buffer.resize(at + 4 * words.size());
      for (std::size_t i = 0; i < words.size(); ++i) base::put_u32_le(buffer, at + 4 * i, words[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    out.u32([&] { return fmt::format("{}.words[{}]", base, i); }, words[i]);
  }
}

std::vector<std::uint32_t> statistics_words(const engine::MatchEngine& engine) {
  const engine::Statistics& s = engine.statistics;
  Words w;
  w.u32(s.failure.has_value() ? 1 : 0);
  for (const auto& counters : s.counters) {
    for (const std::int32_t v : counters) w.i32(v);
  }
  for (const std::int32_t v : s.starting) w.i32(v);
  for (const std::int32_t v : s.opposing_kills_since_read) w.i32(v);
  for (const std::uint64_t v : s.last_opposing_attacker) w.u64(v);
  for (const std::uint32_t v : s.redirections) w.u32(v);
  for (const std::uint8_t v : s.member_counts) w.u32(v);
  w.u64(s.turn_actor);
  for (const engine::StatisticsTurnRecord& r : s.turn_records) {
    w.i32(r.turns);
    w.i32(r.turns_without_damage);
    w.i32(r.most_kills);
    w.i32(r.most_damage);
  }
  const engine::StatisticsTurnSummary& t = s.summary;
  for (const std::int32_t v : {t.kills, t.damage, t.revenge_team, t.team_mate_harm_team, t.self_harm_team,
                               t.biggest_hit, t.biggest_hit_team}) {
    w.i32(v);
  }
  for (const std::uint32_t v : s.commentary.compliment_teams) w.u32(v);
  w.u32(s.commentary.fatality_pending);
  w.u32(s.commentary.first_blood_spoken);
  return w.list();
}

void project_cpu_and_environment(FieldOut& out, const engine::MatchEngine& engine) {
  write_word_list(out, "cpu", cpu_words(engine.cpu));
  write_word_list(out, "statistics", statistics_words(engine));
  out.u8("manual_selection.locked", engine.manual_selection_locked);
  write_word_list(out, "draw_tasks", draw_task_words(engine.draw_tasks));
  write_word_list(out, "common_registry", engine::common_registry_words(engine.common_registry));

  // Each actor's draw words go in as one group, which compact mode stores in one go.
  with_mode(out, [&](auto& mode) {
    auto draws = mode.nested();
    for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
      draws.u32s([&](std::size_t k) { return fmt::format("controls.actor_draw[{}].word[{}]", a, k); },
                 engine.inventory.actor_controls[a].actor_draw);
    }
  });

  const engine::Environment& env = engine.environment;
  out.i32("environment.water_start", env.water_start);
  out.i32("environment.water_target", env.water_target);
  out.i32("environment.water_progress", env.water_progress);
  out.i32("environment.water_coefficient", env.water_coefficient);
  out.i32("environment.environmental_progress", env.environmental_progress);
  out.i32("environment.environmental_value", env.environmental_value);
  out.u32("sudden_death.round_ms", engine.sudden_death.round_ms);
  out.i32("sudden_death.transition_delay", engine.sudden_death.transition_delay);
  out.u32("sudden_death.active", engine.sudden_death.active);
  out.u32("sudden_death.water_pending", engine.sudden_death.water_pending);
  out.i32("environment.envelope.gain", env.envelope_gain);
  out.i32("environment.envelope.triangle", env.envelope_triangle);
  out.i32("environment.health_bars.maximum", env.health_bars.maximum);
  for (std::size_t t = 0; t < engine::kEngineTeams; ++t) {
    out.i32([&] { return fmt::format("environment.health_bars.displayed[{}]", t); },
            env.health_bars.displayed[t]);
    out.i32([&] { return fmt::format("environment.health_bars.target[{}]", t); }, env.health_bars.target[t]);
  }
  write_word_list(out, "root_hud", root_hud_words(engine.root_hud, engine.team_bars));
  const engine::Controller& c = env.controller;
  out.i32("environment.controller.inactivity", c.inactivity);
  out.i32("environment.controller.left_fixed", c.left_fixed);
  out.i32("environment.controller.top_fixed", c.top_fixed);
  out.i32("environment.controller.lower_fixed", c.lower_fixed);
  out.i32("environment.controller.removal_y", c.removal_y);
  out.u32("environment.controller.selection_mode", c.selection_mode);
  out.u64("profile", engine.profile);
  out.u32("seed", engine.seed);
  // Plus one, so that the field is never 0.
  out.u32("seed.provenance", std::uint32_t{engine.seed_provenance} + 1);
}

}  // namespace zk::replay::detail
