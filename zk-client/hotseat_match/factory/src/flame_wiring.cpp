// The contact delivery, heat and scorch stamper that a running match lends the flames' fire context.
#include "flame_wiring.h"

#include <algorithm>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/firearms.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::factory {

namespace {

constexpr std::string_view fw_kContactPlaneUnavailable =
    "The flame contact's terrain plane does not match the match terrain.";

// A little-endian word of the contact data.
std::int32_t fw_word(const engine::ContactRecord& contact, std::size_t at) noexcept {
  // Assembled unsigned so the shift into the top bit is well defined; the bytes FE FF FF FF come
  // out as -2. The caller must leave four bytes from `at` within the data.
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < 4; ++i) w |= std::uint32_t{contact.data[at + i]} << (8 * i);
  return static_cast<std::int32_t>(w);
}

// A negative word becomes 0; a plain cast would turn -1 into 4294967295, an enormous heat.
std::uint32_t fw_unsigned(std::int32_t v) noexcept {
  return v < 0 ? 0u : static_cast<std::uint32_t>(v);
}

// Values above 2147483647 are held at that maximum, so a large heat never turns negative in a
// signed record.
std::int32_t fw_signed(std::uint32_t v) noexcept {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(v, std::numeric_limits<std::int32_t>::max()));
}

// Called from the initializer of the first declared member, so the drum and scorch members bind
// their references after the check. The replay is not checked, since null is a valid state for it.
const FlameWiringParts& fw_checked(const FlameWiringParts& parts) {
  ZK_CHECK(parts.blast != nullptr && parts.table != nullptr && parts.changes != nullptr &&
               parts.pending_craters != nullptr && parts.staged != nullptr && parts.terrain != nullptr,
           "flame wiring has its parts");
  return parts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<engine::ActorContactContext> deferred_actor_contact(
    engine::BlastContext& blast, const std::optional<terrain_source::TerrainCheckpoint>& staged,
    std::uint64_t tick_counter, engine::ActorTable& actors, engine::RequestJournal& journal) {
  ZK_CHECK(blast.terrain != nullptr && blast.exit != nullptr, "deferred contacts hold the blast records");
  // The collision plane of the tick so far: the craters and scorches of this tick live only in its
  // copy, and without one it is the source's own plane. The bytes a contact delivery offers are the
  // source's staged layer when it has one, which holds the material behind the terrain, not its
  // collision.
  const std::span<const std::uint8_t> plane =
      staged.has_value() ? std::span<const std::uint8_t>(staged->plane) : blast.terrain->plane();
  if (plane.size() != blast.terrain->row_extent()) return std::nullopt;
  // Only the data pointer and length are replaced; the rest of the layout comes from the source,
  // which is why the size had to match first. The plane is borrowed, so the context must not
  // outlive the staged copy or a change of its buffer.
  sim::BitPlane receiver = terrain_source::terrain_layout_view(*blast.terrain).plane;
  receiver.data = plane.data();
  receiver.data_len = plane.size();

  engine::ActorContactContext context;
  context.actors = &actors;
  context.journal = &journal;
  context.inventory = blast.inventory;
  context.turn = blast.turn;
  context.turn_words = blast.turn_words;
  context.contact = blast.contact;
  context.exit = blast.exit;
  context.view = blast.view;
  // Must follow the copy of the whole view, which would otherwise overwrite the substituted plane.
  // The blast's own view keeps its terrain.
  context.view.terrain = receiver;
  context.sparks = blast.sparks;
  context.random = blast.random;
  context.gravity = blast.gravity;
  context.spark_option = blast.spark_option;
  // Keeps the low 8 bits: counter 300 gives 44.
  context.tick_byte = static_cast<std::uint8_t>(tick_counter);
  context.tick_counter = static_cast<std::uint32_t>(tick_counter);
  return context;
}

// ---------------------------------------------------------------------------------------------

std::expected<void, base::TextError> FlameActorContacts::apply_actor_contact(
    engine::ActorTable& actors, engine::RequestJournal& journal, std::uint64_t slot,
    const engine::ContactRecord& contact, std::span<const std::uint8_t>) {
  // Built anew for each contact, so a terrain copy staged earlier in the same tick is seen. The
  // terrain bytes passed in are ignored in favour of that plane.
  std::optional<engine::ActorContactContext> context =
      deferred_actor_contact(blast_, staged_, tick_counter_, actors, journal);
  if (!context) return std::unexpected(base::TextError(fw_kContactPlaneUnavailable));
  const engine::ActorContact burn{fw_word(contact, 0),  fw_word(contact, 4), fw_word(contact, 8),
                                  fw_word(contact, 12), kFlameContactKind,   fw_signed(contact.value)};
  // The returned value is dropped, but an error still leaves through ZK_TRY.
  static_cast<void>(ZK_TRY(engine::apply_actor_contact(*context, slot, burn)));
  return {};
}

// ---------------------------------------------------------------------------------------------

std::optional<std::int32_t> FlameDrumContacts::occupied_kind(std::uint64_t index) const {
  if (index >= table_.size() || table_[index].vacant()) return std::nullopt;
  return table_[index].world.present;
}

std::expected<void, base::TextError> FlameDrumContacts::receive_contact(std::uint64_t,
                                                                        const engine::ContactRecord&) {
  return std::unexpected(base::TextError(engine::kContactedEntityUnavailable));
}

// There is a single lent record, so the previous drum is settled before its values are
// overwritten. The returned reference shows this drum only until the next call.
engine::OilDrumHeat& FlameDrumContacts::oil_drum_heat(std::uint64_t index) {
  settle();
  ZK_CHECK(index < table_.size() && !table_[index].vacant(), "flame heat of an occupied oil drum");
  const engine::WorldPart& world = table_[index].world;
  heat_ = engine::OilDrumHeat{fw_unsigned(world.settle), world.oil_event, fw_unsigned(world.contents),
                              fw_unsigned(world.amount)};
  lent_ = static_cast<std::size_t>(index);
  return heat_;
}

void FlameDrumContacts::settle() noexcept {
  // A second settle, or one after a flame that touched no drum, does nothing.
  if (!lent_) return;
  const std::size_t index = *lent_;
  lent_.reset();
  // The table only grows while a flame steps, so the lent drum is still at its index.
  if (index >= table_.size() || table_[index].vacant()) return;
  engine::WorldPart& world = table_[index].world;
  // Only the heat and the trigger go back; a change to the other two lent words would stay in the
  // copy. Any nonzero trigger is stored as 1.
  world.contents = fw_signed(heat_.heat);
  world.oil_event = static_cast<std::uint8_t>(heat_.triggered != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------

std::expected<void, base::TextError> FlameScorches::stamp_scorch(terrain_source::TerrainCheckpoint& terrain,
                                                                 const terrain_source::TerrainSource& source,
                                                                 std::uint32_t stamp_class, std::int32_t x,
                                                                 std::int32_t y) const {
  if (replay_ == nullptr) return {};
  // Scorch marks are kept in the same list as girder stamps and count against the same limit,
  // tested before any pixel changes.
  if (changes_.girders.size() >= sim::kTerrainStampLimit) {
    return std::unexpected(base::TextError(sim::kTerrainStampBudget));
  }
  // Only the low byte of the stamp class enters the word.
  const std::uint64_t word = terrain_tools::terrain_stamp_word(terrain_tools::TerrainStampKind::Fire,
                                                               static_cast<std::uint8_t>(stamp_class), 0);
  const std::uint64_t placement = terrain_tools::terrain_stamp_position(x, y);
  // The replay checks everything before a pixel changes: a refused mark is neither carved nor kept.
  ZK_TRY(replay_->stamp_girder_pixels(terrain, source, word, placement));
  // The middle value is the number of craters that come before this mark: with 3 recorded and 2
  // pending it is 5. Leaving out the pending ones would place the mark ahead of craters already
  // made this tick.
  changes_.girders.push_back(
      engine::GirderStamp{word, changes_.craters.size() + pending_craters_.size(), placement});
  return {};
}

// ---------------------------------------------------------------------------------------------

MatchFlameWiring::MatchFlameWiring(const FlameWiringParts& parts)
    : actors_(*fw_checked(parts).blast, *parts.staged, parts.tick_counter),
      drums_(*parts.table),
      scorches_(parts.replay, *parts.changes, *parts.pending_craters) {
  // The delivery holds pointers to this object's own members, which a copied wiring would still
  // aim at the old object. Its actor table and journal stay unset until bind.
  delivery_.terrain = parts.terrain;
  delivery_.changes = parts.changes;
  delivery_.girders = parts.replay;
  delivery_.actor_handler = &actors_;
  delivery_.world_objects = &drums_;
}

// The fire context borrows these pointers, so the wiring must outlive every flame step that uses
// it.
void MatchFlameWiring::attach(engine::FireContext& fire) noexcept {
  fire.contacts = &delivery_;
  fire.flame_source_word = kFlameContactHeat;
  fire.scorcher = &scorches_;
}

// Replaces both pointers together, so a contact does not pair one flame's actor table with
// another's journal.
void MatchFlameWiring::bind(engine::ActorTable& actors, engine::RequestJournal& journal) noexcept {
  delivery_.actors = &actors;
  delivery_.journal = &journal;
}

}  // namespace zk::factory
