// The world queue builders, its budget and its order. A build works on a queue of its own and
// hands it out only when every producer succeeded, so a failure leaves nothing behind.
#include "zk/presentation/effect_queue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/presentation/projectile_overlays.h"

namespace zk::presentation {

namespace {

std::unexpected<base::TextError> eq_fail(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

// Clearing the low 16 bits rounds toward negative infinity, not toward zero: 0x00018000 becomes
// 0x00010000, while -1 becomes -65536.
WorldPoint eq_whole_pixels(WorldPoint point) noexcept {
  return WorldPoint{static_cast<std::int32_t>(static_cast<std::uint32_t>(point.x) & 0xFFFF0000u),
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(point.y) & 0xFFFF0000u)};
}

// The packet starts with a default source. Only the entity path replaces it afterwards, through
// eq_stamp_source.
void eq_push(WorldQueue& queue, WorldPacketPayload payload, std::int32_t key) {
  queue.push_back(WorldPacket{WorldPacketSource{}, std::move(payload), key});
}

// Gives every packet appended since `from` the event's reference as its source.
void eq_stamp_source(WorldQueue& queue, std::size_t from, const WorldPacketSource& reference) {
  for (std::size_t i = from; i < queue.size(); ++i) queue[i].source = reference;
}

// Null means no preview, either because the slot lies past the list or because its entry is empty.
// The pointer refers into `inputs`, so it is valid only while they live.
const ControlPreview* eq_preview(const WorldQueueInputs& inputs, std::size_t slot) {
  if (slot >= inputs.control_previews.size() || !inputs.control_previews[slot]) return nullptr;
  return &*inputs.control_previews[slot];
}

std::expected<void, base::TextError> eq_common_sprites(WorldQueue& queue,
                                                       const WorldQueueServices& services) {
  for (const CommonSpriteRecord& record : services.common_sprites()) {
    // One record with a nonzero draw word fails the whole build, since the error passes up through
    // eq_walk and eq_build.
    if (record.draw != 0) return eq_fail("The common sprite packet has an unsupported draw word.");
    eq_push(queue, EffectSpritePacket{record.sprite, record.phase, record.point}, record.key);
  }
  return {};
}

std::expected<void, base::TextError> eq_entity(WorldQueue& queue, const WorldQueueInputs& inputs,
                                               const ObservedWorldEvent& event, bool theme) {
  const WorldPacketSource& reference = event.reference;
  const std::size_t entity_start = queue.size();
  if (auto entity = inputs.services->queue_entity_packets(queue, reference); !entity) return entity;
  // The stamp comes before the fuse text and the indicator are appended, so those packets keep the
  // source they were pushed with. The actor packets below get a stamp of their own from a second
  // start index.
  eq_stamp_source(queue, entity_start, reference);
  if (auto fuse = queue_fuse_text(queue, *inputs.engine, reference); !fuse) return fuse;
  if (auto indicator = queue_projectile_indicator(queue, *inputs.engine, reference); !indicator)
    return indicator;
  if (theme && reference.kind == WorldPacketSource::kActor) {
    const std::size_t actor_start = queue.size();
    if (auto actor = queue_actor_packets(queue, *inputs.engine, eq_preview(inputs, reference.index),
                                         reference.index, inputs.label_clock, inputs.label_mode);
        !actor) {
      return actor;
    }
    eq_stamp_source(queue, actor_start, reference);
  }
  return {};
}

// Tries the slot's text first. A slot in use that shows no text becomes a sprite instead: the
// prepared retained child in the themed build, the slot's own sprite and phase in the plain one. A
// stale identity fails in either build.
std::expected<void, base::TextError> eq_moving_text(WorldQueue& queue, const WorldQueueInputs& inputs,
                                                    const ObservedWorldEvent& event, bool theme) {
  const std::uint64_t identity = event.reference.identity;
  auto text = moving_text_packet(*inputs.services, event.slot, identity);
  if (!text) return std::unexpected(std::move(text.error()));
  if (*text) {
    queue.push_back(std::move(**text));
    return {};
  }
  if (theme) {
    const auto& retained = inputs.retained_children;
    // Slot and identity must both match, because a slot number alone could name a child that held
    // the slot earlier.
    const auto it = std::find_if(retained.begin(), retained.end(), [&](const RetainedSceneChild& child) {
      return child.slot == event.slot && child.identity == identity;
    });
    if (it == retained.end())
      return eq_fail("The retained scene child has no matching prepared draw admission.");
    if (!it->drawable) return std::unexpected(it->drawable.error());
    eq_push(queue, it->drawable->record, it->drawable->key);
    return {};
  }
  const auto slots = inputs.services->moving_texts();
  // The bounds tests stand first so that short-circuiting keeps the subscripts inside the span.
  if (event.slot >= kMovingTextSlots || event.slot >= slots.size() ||
      slots[event.slot].state == kMovingTextFree || slots[event.slot].identity != identity) {
    return eq_fail("The fallback scene child has a stale committed identity.");
  }
  const MovingTextSlot& slot = slots[event.slot];
  eq_push(queue, EffectSpritePacket{slot.sprite, slot.phase, eq_whole_pixels(slot.position)},
          kFallbackSceneChildKey);
  return {};
}

std::expected<void, base::TextError> eq_walk(WorldQueue& queue, const WorldQueueInputs& inputs, bool theme) {
  const WorldQueueServices& services = *inputs.services;
  // The event list is checked as a whole before the walk appends anything.
  if (auto visits = services.check_observed_visits(inputs.events); !visits) return visits;
  // Append order matters twice: the budget admits packets in this order, and the sort's result for
  // equal keys depends on where they stood.
  for (const ObservedWorldEvent& event : inputs.events) {
    switch (event.type) {
      case ObservedWorldEvent::kSceneChildren:
        if (theme) {
          for (const ThemeSceneChild& child : inputs.scene_children) eq_push(queue, child.record, child.key);
        }
        break;
      case ObservedWorldEvent::kTeam: {
        const auto team = static_cast<std::uint32_t>(event.value);
        if (auto drawn = services.queue_team_packets(queue, team); !drawn) return drawn;
        auto recipient = services.pre_action_banner_recipient(team);
        if (!recipient) return std::unexpected(std::move(recipient.error()));
        // The banner is appended after the team's own packets, and only when the service reports a
        // recipient. No recipient is an ordinary case, unlike a failed query, which ends the
        // build.
        if (*recipient) eq_push(queue, PreActionBannerPacket{team}, 0);
        break;
      }
      case ObservedWorldEvent::kCommonSprites:
        if (auto sprites = eq_common_sprites(queue, services); !sprites) return sprites;
        break;
      case ObservedWorldEvent::kEntity:
        if (auto entity = eq_entity(queue, inputs, event, theme); !entity) return entity;
        break;
      case ObservedWorldEvent::kMovingText:
        if (auto text = eq_moving_text(queue, inputs, event, theme); !text) return text;
        break;
      // Event types not listed above add nothing and are not an error.
      default:
        break;
    }
  }
  return {};
}

std::expected<BuiltWorldQueue, base::TextError> eq_build(const WorldQueueInputs& inputs, bool theme) {
  // The cues go in ahead of the world's packets, so they have first claim on the budget.
  auto cues = queue_hud_cues(inputs.cues, *inputs.services);
  if (!cues) return std::unexpected(std::move(cues.error()));
  BuiltWorldQueue built{std::move(*cues), {}};
  if (auto walk = eq_walk(built.packets, inputs, theme); !walk)
    return std::unexpected(std::move(walk.error()));
  // The budget has to run before the sort. It then cuts by append order, so a late packet can be
  // dropped even though its key is higher than that of a kept one.
  built.budget = apply_world_queue_budget(built.packets);
  order_world_queue(built.packets);
  return built;
}

}  // namespace

std::expected<WorldQueue, base::TextError> queue_hud_cues(const HudCueInputs& inputs,
                                                          const WorldQueueServices& services) {
  // A row holds 0 for empty or a team from 1 to 6. One bad value refuses all cues, before any
  // packet is made.
  if (inputs.health_rows.size() > kMaxHealthRows ||
      std::any_of(inputs.health_rows.begin(), inputs.health_rows.end(),
                  [](std::uint8_t v) { return v > 6; })) {
    return eq_fail("The common root health rows exceed the checked physical team domain.");
  }
  WorldQueue queue;
  if (inputs.status_flag && inputs.status_value != 0) {
    // The final order is by descending key, so key 1 puts this cue ahead of the two that follow
    // with key 0.
    eq_push(queue, HudCuePacket{0, 0, 0}, 1);
    eq_push(queue, HudCuePacket{1, 0, 0}, 0);
    if (inputs.cue_flag == 1) eq_push(queue, HudCuePacket{2, 0, 0}, 0);
  }
  if (inputs.announcement != 0) eq_push(queue, HudCuePacket{3, 0, 0}, 0);
  for (const ReplayBorderItem& item : inputs.replay_border) {
    if (auto piece = services.check_replay_border_piece(item.piece, item.step); !piece) {
      return std::unexpected(std::move(piece.error()));
    }
    eq_push(queue, ReplayBorderPacket{item.point, item.piece, item.step}, item.key);
  }
  for (std::size_t j = 0; j < inputs.health_rows.size(); ++j) {
    const std::uint32_t team = inputs.health_rows[j];
    if (team == 0) continue;
    // Keys fall by two for each row, and an empty row still uses up its step. Rows {3, 0, 5} give
    // team 3 key 13 and team 5 key 9, with row indexes 0 and 2.
    const auto key = static_cast<std::int32_t>(13 - 2 * j);
    eq_push(queue, HudCuePacket{4, team, j}, key);
    eq_push(queue, HudCuePacket{5, team, j}, key);
  }
  return queue;
}

// Separates two outcomes that callers treat differently: an error for a slot that is out of range,
// free or held by another identity, and an empty optional for a valid slot that is not showing
// text.
std::expected<std::optional<WorldPacket>, base::TextError> moving_text_packet(
    const WorldQueueServices& services, std::size_t slot, std::uint64_t identity) {
  const auto slots = services.moving_texts();
  if (slot >= kMovingTextSlots || slot >= slots.size() || slots[slot].state == kMovingTextFree ||
      slots[slot].identity != identity) {
    return eq_fail("The moving-text draw has a stale committed identity.");
  }
  const MovingTextSlot& text = slots[slot];
  if (text.state != kMovingTextShowsText) return std::nullopt;
  // The text ends at its first zero byte, or fills the whole array when there is none.
  const auto nul = std::find(text.text.begin(), text.text.end(), std::uint8_t{0});
  const auto length = static_cast<std::size_t>(nul - text.text.begin());
  // The box's height limit follows the engine's text font set.
  std::int64_t limit = 1;
  // Without a font height the limit stays 1. A height of -1 gives 9, 12 gives 13, and anything
  // below -1 is raised to 0 on the next line. The 64-bit sum keeps the addition from overflowing.
  if (const auto height = services.text_font_height()) limit = *height == -1 ? 9 : std::int64_t{*height} + 1;
  const auto height_limit = static_cast<std::uint32_t>(std::max<std::int64_t>(limit, 0));
  std::uint32_t width = kMovingTextBoxWidth;
  std::uint32_t height = height_limit;
  // Other colours, and a measurement that yields nothing, keep the full box width and the height
  // limit.
  if (text.colour >= 9 && text.colour <= 15) {
    if (const auto measured = services.measure_moving_text(text.colour, std::span(text.text).first(length))) {
      // A measured width of 40 gives 49, unless the box width is smaller. The sum is 64-bit so
      // that a huge measurement is capped instead of wrapping to a small one.
      width = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{(*measured)[0]} + 9, kMovingTextBoxWidth));
      height = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{(*measured)[1]} + 1, height_limit));
    }
  }
  MovingTextPacket packet{
      text.colour, static_cast<std::uint32_t>(slot), text.identity, width,
      height,      eq_whole_pixels(text.position),   text.text,     static_cast<std::uint8_t>(length)};
  // Added as unsigned, since a large offset would otherwise overflow a signed sum, which is
  // undefined.
  const auto key = static_cast<std::int32_t>(static_cast<std::uint32_t>(text.key_offset) +
                                             static_cast<std::uint32_t>(kMovingTextKeyBase));
  return WorldPacket{WorldPacketSource{}, std::move(packet), key};
}

// Compacts the queue in place and keeps the survivors in their order. A packet too big for the
// remaining bytes is skipped, not a stopping point: with 100 bytes left, one of 120 is dropped and
// a following one of 80 is kept. Once the packet limit is reached, everything after it is dropped.
WorldQueueBudget apply_world_queue_budget(WorldQueue& queue) {
  WorldQueueBudget budget;
  std::size_t write = 0;
  for (std::size_t read = 0; read < queue.size(); ++read) {
    WorldPacket& packet = queue[read];
    snap_world_packet_point(packet);
    const std::uint64_t size = world_packet_size(packet);
    // Kept bytes never exceed the budget, so the subtraction cannot wrap below zero.
    if (budget.kept < kWorldQueuePacketLimit && size <= kWorldQueueByteBudget - budget.bytes) {
      if (write != read) queue[write] = std::move(packet);
      ++write;
      ++budget.kept;
      budget.bytes += size;
    } else {
      ++budget.dropped;
    }
  }
  queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(write), queue.end());
  return budget;
}

// An in-place quicksort with a fixed pivot rule and a selection sort for short ranges, ascending,
// then reversed: the order of equal keys is the one this procedure gives, and it is kept exactly so
// that equal-key packets always overlap the same way.
void order_world_queue(WorldQueue& queue) {
  // Also guards the `size() - 1` below, which would wrap for an empty queue.
  if (queue.size() < 2) return;
  const auto key = [&](std::size_t i) { return queue[i].key; };
  const auto swap_at = [&](std::size_t a, std::size_t b) {
    if (a != b) std::swap(queue[a], queue[b]);
  };
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  ranges.emplace_back(0, queue.size() - 1);
  while (!ranges.empty()) {
    auto [lo, hi] = ranges.back();
    ranges.pop_back();
    // Both ends are inclusive, so a difference of 8 means nine packets. Smaller ranges take the
    // selection sort.
    if (hi - lo >= 8) {
      // The pivot is the middle, rounded up: for 0 to 9 it is index 5, for 0 to 8 index 4.
      // Changing the rounding would change how equal keys end up.
      swap_at(lo + (hi - lo) / 2 + (hi - lo) % 2, lo);
      const std::int32_t pivot = key(lo);
      std::size_t i = lo + 1;
      std::size_t j = hi;
      for (;;) {
        while (i <= hi && key(i) <= pivot) ++i;
        while (j > lo && key(j) >= pivot) --j;
        // Both scans pass over keys equal to the pivot. Once they cross, `j` is the last smaller
        // key or `lo`, `i` is the first greater key or `hi + 1`, and whatever lies between equals
        // the pivot.
        if (i >= j) break;
        swap_at(i, j);
      }
      swap_at(lo, j);
      // Only ranges of at least two packets are pushed, and this test also keeps `j - 1` from
      // wrapping when `j` is 0. Keys equal to the pivot are already in place and belong to neither
      // range.
      if (j > lo + 1) ranges.emplace_back(lo, j - 1);
      if (i < hi) ranges.emplace_back(i, hi);
    } else {
      while (lo < hi) {
        std::size_t greatest = lo;
        for (std::size_t k = lo + 1; k <= hi; ++k) {
          // The strict comparison picks the first of equal keys. Three equal packets A, B, C
          // become B, C, A here, and A, C, B after the final reversal.
          if (key(k) > key(greatest)) greatest = k;
        }
        swap_at(greatest, hi);
        --hi;
      }
    }
  }
  std::reverse(queue.begin(), queue.end());
}

// Unlike the plain build, this one adds the scene children and the actor packets, and needs a
// prepared draw for each moving-text child that shows no text.
std::expected<BuiltWorldQueue, base::TextError> build_world_queue(const WorldQueueInputs& inputs) {
  return eq_build(inputs, true);
}

std::expected<BuiltWorldQueue, base::TextError> build_plain_world_queue(const WorldQueueInputs& inputs) {
  return eq_build(inputs, false);
}

// Totals grow on every call with drops, but the sentence is returned once per notice. Drops of 5
// and then 3 leave a total of 8 over two frames, and only the first call reports, naming 5.
std::optional<std::string> note_world_queue_drops(WorldQueueDropNotice& notice,
                                                  const WorldQueueBudget& budget) {
  if (budget.dropped == 0) return std::nullopt;
  notice.dropped_total += budget.dropped;
  ++notice.frames_with_drops;
  if (notice.raised) return std::nullopt;
  notice.raised = true;
  return fmt::format("The world queue dropped {} packets beyond its budget of {} packets and {} bytes.",
                     budget.dropped, kWorldQueuePacketLimit, kWorldQueueByteBudget);
}

}  // namespace zk::presentation
