// The fall-sprite commit reads the journal's index from where it stopped last time, so that each
// entry and each queued request is moved exactly once however often the tick commits. It works on
// a copy of the list and stores the copy and the cursors only when it succeeds.
#include "zk/engine/fall_sprites.h"

#include <array>
#include <memory>
#include <string_view>

#include "zk/base/crash.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine {

namespace {

constexpr std::string_view kFallPoisoned = "match committed request budget";
constexpr std::string_view kFallRequestBudget = "fall sprite request budget";
constexpr std::string_view kFallJournalCursor = "fall sprite journal cursor";
constexpr std::string_view kFallOrphanParameters = "orphan fall sprite parameters";
constexpr std::string_view kFallActorSlot = "fall sprite actor slot";
constexpr std::string_view kFallResource = "fall sprite resource";
constexpr std::string_view kFallTruncatedPair = "truncated fall sprite pair";
constexpr std::string_view kFallPairAdjacency = "fall sprite pair adjacency";
constexpr std::string_view kFallPairActor = "fall sprite pair actor";
constexpr std::string_view kFallOrder = "fall sprite order";
constexpr std::string_view kFallRequestPair = "match fall sprite request pair";

// Every text a commit can fail with. The error keeps its text as a constant, so a latched text is
// matched back to its constant; a text that is none of them reads as the failed pair.
constexpr std::array kFallCommitTexts{
    kFallPoisoned,  kFallRequestBudget, kFallJournalCursor, kFallOrphanParameters,
    kFallActorSlot, kFallResource,      kFallTruncatedPair, kFallPairAdjacency,
    kFallPairActor, kFallOrder,         kFallRequestPair};

MovementSessionError latched_error(const base::TextError& latched) {
  for (const std::string_view text : kFallCommitTexts) {
    if (latched.message() == text) return MovementSessionError::invalid(text);
  }
  return MovementSessionError::invalid(kFallRequestPair);
}

bool is_fall_sprite_resource(std::uint32_t resource) noexcept {
  return resource == sim::kSpriteFallParticle || resource == sim::kSpriteFallParticleVariant ||
         resource == sim::kSpriteHealthEffectParticle;
}

std::unexpected<MovementSessionError> refuse(std::string_view text) {
  return std::unexpected(MovementSessionError::invalid(text));
}

}  // namespace

std::expected<std::uint64_t, MovementSessionError> commit_fall_sprite_requests(RequestJournal& journal,
                                                                               sim::EffectSpriteList& sprites,
                                                                               bool strict) {
  if (journal.latched_failure) return std::unexpected(latched_error(*journal.latched_failure));
  if (journal.poisoned) return refuse(kFallPoisoned);
  const std::vector<JournalIndexEntry>& index = journal.index;
  if (index.size() > kJournalIndexLimit) return refuse(kFallRequestBudget);
  std::uint64_t h = journal.fall_sprite_index_cursor;
  std::uint64_t i = journal.fall_sprite_record_cursor;
  if (i > journal.fall_sprites.size() || h > index.size()) return refuse(kFallJournalCursor);
  ZK_CHECK(sprites.count <= sim::kEffectSpriteLimit, "effect sprite list holds at most 64 sprites");

  // The sprites are added to a working copy, which replaces the list only when the whole commit
  // succeeds. The copy is made at the first sprite added: most commits add none, and for them the
  // list is neither copied nor written back. It lives on the heap: an empty std::optional of the
  // list would still cost a blanking of the list's size on every commit.
  std::unique_ptr<sim::EffectSpriteList> list;
  std::uint64_t added = 0;
  const auto push = [&](const sim::EffectSprite& sprite) {
    if (list == nullptr) list = std::make_unique<sim::EffectSpriteList>(sprites);
    if (list->push(sprite)) ++added;
  };
  const auto store = [&] {
    if (list != nullptr) sprites = *list;
    journal.fall_sprite_index_cursor = h;
    journal.fall_sprite_record_cursor = i;
    return added;
  };
  for (;;) {
    // The requests committed before entry h come first; those that find the list full are dropped.
    for (; i < journal.fall_sprites.size() && journal.fall_sprites[i].index_position <= h; ++i) {
      push(journal.fall_sprites[i].request.record());
    }
    if (h == index.size()) return store();

    const JournalIndexEntry& entry = index[h];
    if (entry.kind == kFallSpriteParametersKind) return refuse(kFallOrphanParameters);
    if (entry.kind != kFallSpriteEntryKind) {
      ++h;
      continue;
    }
    if (entry.entity >= sim::kActorSlots) return refuse(kFallActorSlot);
    if (!is_fall_sprite_resource(entry.data[2])) return refuse(kFallResource);
    if (h + 1 == index.size()) {
      if (strict) return refuse(kFallTruncatedPair);
      return store();  // the parameters come with a later commit
    }
    const JournalIndexEntry& parameters = index[h + 1];
    if (parameters.kind != kFallSpriteParametersKind) return refuse(kFallPairAdjacency);
    if (parameters.entity >= sim::kActorSlots) return refuse(kFallActorSlot);
    if (parameters.entity != entry.entity) return refuse(kFallPairActor);
    if (parameters.data[0] != static_cast<std::uint32_t>(sim::kFallSpriteDisplay.raw()))
      return refuse(kFallOrder);

    const auto word = [](std::uint32_t w) { return static_cast<std::int32_t>(w); };
    sim::EffectSprite fall{};
    fall.display = sim::kFallSpriteDisplay;
    fall.x = sim::Fixed::from_raw(word(entry.data[0]));
    fall.y = sim::Fixed::from_raw(word(entry.data[1]));
    fall.lifetime = sim::Fixed::from_raw(word(parameters.data[1]));
    fall.age_step = sim::Fixed::from_raw(word(parameters.data[2]));
    fall.sprite = word(entry.data[2]);
    push(fall);
    h += 2;
  }
}

std::expected<bool, MovementSessionError> queue_fall_sprite(RequestJournal& journal, ActorTable& actors,
                                                            sim::EffectSpriteList& sprites,
                                                            const sim::EffectSpriteRequest& request) {
  // A refused flush leaves nothing but its poison latch, which must stay; a commit refused after a
  // flush that went through takes the flush back, so that the whole queueing leaves no trace.
  const ActorTable::Mark actors_mark = actors.mark();
  RequestJournal::Mark journal_mark = journal.mark();
  const auto undo = [&] {
    journal.rollback(std::move(journal_mark));
    actors.rollback(actors_mark);
  };
  if (auto flushed = flush_actor_requests(journal, actors); !flushed) {
    journal.keep(journal_mark);
    actors.keep(actors_mark);
    return std::unexpected(std::move(flushed.error()));
  }
  const auto committed = commit_fall_sprite_requests(journal, sprites, false);
  if (!committed) {
    undo();
    return std::unexpected(committed.error());
  }
  if (sprites.full()) {
    journal.keep(journal_mark);
    actors.keep(actors_mark);
    return false;
  }
  if (journal.fall_sprites.size() >= kJournalIndexLimit) {
    undo();
    return refuse(kFallRequestBudget);
  }
  journal.fall_sprites.push_back(FallSpriteRecord{journal.index.size(), request});
  journal.keep(journal_mark);
  actors.keep(actors_mark);
  return true;
}

void latch_fall_sprite_failure(RequestJournal& journal, const MovementSessionError& error) {
  if (journal.latched_failure) return;  // the first failure stays
  const std::string_view text =
      error.cause == MovementSessionError::Cause::Invalid ? error.text : kFallRequestPair;
  journal.latched_failure = base::TextError(text);
}

}  // namespace zk::engine
