/*
 * Reduces the whole state of a match engine to one 64-bit digest for each of its fields and one
 * for all of them together, so that two moments of a match can be compared and the fields that
 * differ named. The engine's members are counted at compile time, bound by the member table and
 * passed one by one to `put`, which picks a rule by type and recurses until plain words and bytes
 * reach the hasher. Types whose memory already equals that byte stream are hashed in one run, with
 * the same result as the walk. The order of members, the length prefixes and the presence bytes
 * are all part of the digest, so changing one of them changes the stored values.
 */
#include "zk/match_testkit/engine_digest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "member_table.h"
#include "zk/base/fixed.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/slot_table.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::match_testkit {

namespace member_count_detail {
// The member count of an aggregate: the most initialisers it takes. The conversions are only ever
// named in unevaluated requirements, so they have no definitions; the type has external linkage so
// that the compiler does not expect one in this file.
struct AnyMember {
  // Takes the position from the index sequence, which lets a pack of any length be expanded into
  // that many initialisers; the value itself is not read.
  std::size_t index;
  template <typename T>
  requires std::is_copy_constructible_v<T>
  operator T&() const& noexcept;
  // Serves types that cannot be copied, such as std::unique_ptr, which can only be initialised
  // from an rvalue. The two constraints exclude each other, so a member type never finds both
  // conversions viable, which would be ambiguous and end the count too early.
  template <typename T>
  requires(!std::is_copy_constructible_v<T>) operator T&&() const& noexcept;
};
}  // namespace member_count_detail

namespace {
using member_count_detail::AnyMember;

// FNV-1a over the little-endian bytes of every word written, kept for two digests at once: the
// field being walked (from the FNV offset basis) and the whole engine (continued from the fields
// before it), so that the engine is walked once for both. The loops keep their states in locals and
// read bytes through raw pointers, as the digest of a whole terrain plane every few ticks otherwise
// dominates the goldens at -O0.
class Hasher {
 public:
  static constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;
  static constexpr std::uint64_t kPrime = 0x100000001b3ull;

  // The field state starts at the basis in every new hasher; only the whole-engine state can be
  // handed in and continued.
  explicit Hasher(std::uint64_t whole = kBasis) noexcept : whole_(whole) {}

  // Folds in the low `bytes` bytes, lowest first: word(0x0102, 2) takes 02 and then 01, on a host
  // of any byte order. `bytes` must not exceed 8, as a larger count would shift a 64-bit value by
  // 64 or more.
  void word(std::uint64_t value, std::size_t bytes) noexcept {
    std::uint64_t field = field_;
    std::uint64_t whole = whole_;
    for (std::size_t i = 0; i < bytes; ++i) {
      const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
      field = (field ^ byte) * kPrime;
      whole = (whole ^ byte) * kPrime;
    }
    field_ = field;
    whole_ = whole;
  }
  // The bytes in order, as word(byte, 1) for each.
  void bytes(const std::uint8_t* data, std::size_t count) noexcept {
    // A count of zero leaves both states as they were, so an empty vector or string adds nothing
    // here beyond the length its caller wrote.
    std::uint64_t field = field_;
    std::uint64_t whole = whole_;
    for (const std::uint8_t* end = data + count; data != end; ++data) {
      field = (field ^ *data) * kPrime;
      whole = (whole ^ *data) * kPrime;
    }
    field_ = field;
    whole_ = whole;
  }
  [[nodiscard]] std::uint64_t field() const noexcept { return field_; }
  [[nodiscard]] std::uint64_t whole() const noexcept { return whole_; }

 private:
  std::uint64_t field_ = kBasis;
  std::uint64_t whole_;
};

// Hashes `count` values as one run of raw bytes. It does not check the type itself: the caller
// must have established InMemoryOrder, since padding would otherwise bring indeterminate bytes
// into the digest.
template <typename T>
void put_in_memory_order(Hasher& h, const T* values, std::size_t count) noexcept {
  h.bytes(reinterpret_cast<const std::uint8_t*>(values), count * sizeof(T));
}


// Tells whether T can be brace-initialised from as many values as there are indices. T is a
// template parameter, so a refusal makes the requirement false instead of stopping the build.
template <typename T, std::size_t... I>
constexpr bool takes_initialisers(std::index_sequence<I...>) {
  return requires {
    T{AnyMember{I}...};
  };
}

// Counts upwards, trying one initialiser more each time: with three members, 1, 2 and 3 are
// accepted, 4 is refused and the result is 3.
template <typename T, std::size_t N = 0>
constexpr std::size_t member_count() {
  // Ends the recursion for large types. The result 65 then means "more than the table can bind"
  // and is not the true count; the callers compare it with the limit.
  if constexpr (N > detail::kBindableMembers) {
    return N;
  } else if constexpr (takes_initialisers<T>(std::make_index_sequence<N + 1>{})) {
    return member_count<T, N + 1>();
  } else {
    return N;
  }
}

// Records whose memory holds exactly the bytes that `put` writes for them, so that they (and runs
// of them) are hashed straight from memory: integers (and enumerations, in their underlying type,
// and bools, as 0 or 1) in little-endian memory, fixed-point words, and arrays and aggregates made
// only of such members without any padding between them (members lie in declaration order). Any
// other type, or an aggregate with another kind of member, is walked member by member as before.
template <typename T>
constexpr bool in_memory_order();

template <typename T>
struct MembersInMemoryOrder : std::false_type {};
// Every member type must qualify by itself. Reference members are refused because the object's
// memory would hold an address and not the value that the walk hashes.
template <typename... M>
struct MembersInMemoryOrder<detail::MemberTypes<M...>>
    : std::bool_constant<(... && (!std::is_reference_v<M> && in_memory_order<std::remove_cv_t<M>>()))> {};

template <typename T>
struct IsStdArrayOf : std::false_type {};
template <typename T, std::size_t N>
struct IsStdArrayOf<std::array<T, N>> : std::true_type {
  using Element = T;
};

template <typename T>
constexpr bool in_memory_order() {
  // On a big-endian host everything takes the walk, which writes the same bytes. The second test
  // rejects padding and floating-point types: a one-byte member followed by an aligned four-byte
  // one typically occupies 8 bytes, of which the walk writes only 5.
  if constexpr (std::endian::native != std::endian::little || !std::has_unique_object_representations_v<T>) {
    return false;
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return true;
  } else if constexpr (std::is_same_v<T, base::Fixed>) {
    static_assert(sizeof(base::Fixed) == sizeof(std::int32_t), "a fixed-point value is its raw word");
    return true;
  } else if constexpr (IsStdArrayOf<T>::value) {
    return in_memory_order<typename IsStdArrayOf<T>::Element>();
  } else if constexpr (std::is_array_v<T>) {
    // Strips all dimensions at once, so a two-dimensional array is judged by its innermost
    // element.
    return in_memory_order<std::remove_all_extents_t<T>>();
  } else if constexpr (std::is_aggregate_v<T> && !std::is_union_v<T>) {
    constexpr std::size_t members = member_count<T>();
    // Neither count can be bound, so the type is left to the walk, where an empty aggregate writes
    // nothing and one that is too large stops the build.
    if constexpr (members == 0 || members > detail::kBindableMembers) {
      return false;
    } else {
      return MembersInMemoryOrder<decltype(detail::member_types<members>(std::declval<const T&>()))>::value;
    }
  } else {
    return false;
  }
}

template <typename T>
concept InMemoryOrder = in_memory_order<T>();

template <typename T>
struct IsStdArray : std::false_type {};
template <typename T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <typename T>
struct IsOwner : std::false_type {};
template <typename T, typename D>
struct IsOwner<std::unique_ptr<T, D>> : std::true_type {};
template <typename T>
struct IsOwner<std::shared_ptr<T>> : std::true_type {};
// Listed by name because it is neither of the two standard pointers, yet is hashed as one: a
// presence byte, then what it points to.
template <>
struct IsOwner<configuration::SharedCpuSettings> : std::true_type {};

// Holds when the size of T is known at this point. `put` uses it to follow a pointer only where
// the pointee can be seen; for a type that is merely declared, only the pointer's presence is
// hashed.
template <typename T>
concept Complete = requires {
  sizeof(T);
};

// Declared ahead of its definition because the registry and terrain functions below call it, and
// it calls them in turn.
template <typename T>
void put(Hasher& h, const T& value);

// Hashes the registry's tables and counts, then its lookup index in a sorted order of its own.
void put_registry(Hasher& h, const engine::CommonRegistry& registry) {
  put(h, registry.entries());
  put(h, registry.order());
  put(h, registry.free());
  h.word(registry.order_count(), 8);
  h.word(registry.free_count(), 8);
  // The hash index in entry order, not in the order of its buckets.
  std::vector<std::pair<std::uint16_t, engine::PhysicalIdentity>> index;
  index.reserve(registry.index().size());
  // The pairs are copied out with the entry first, since the order in which a hash map is
  // traversed may depend on its insertion history and on the library. Two registries with equal
  // contents would then give different digests.
  for (const auto& [identity, entry] : registry.index()) index.emplace_back(entry, identity);
  std::sort(index.begin(), index.end(), [](const auto& a, const auto& b) {
    // Identities that share an entry are ordered by their bytes, so the sequence is fully
    // determined even though std::sort does not keep the order of equal elements.
    return a.first != b.first ? a.first < b.first : a.second.bytes < b.second.bytes;
  });
  h.word(index.size(), 8);
  for (const auto& [entry, identity] : index) {
    h.word(entry, 2);
    put(h, identity.bytes);
  }
}

// Hashes one terrain source and, through `staged`, the one waiting behind it. The chain of staged
// sources has to end, as the recursion stops only at a null pointer.
void put_terrain(Hasher& h, const terrain_source::TerrainSource& terrain) {
  const auto plane = terrain.plane();
  // The length goes first so that bytes cannot move between the plane and the values after it and
  // still give the same stream.
  h.word(plane.size(), 8);
  h.bytes(plane.data(), plane.size());
  put(h, terrain.layout());
  h.word(terrain.roof ? 1 : 0, 1);
  put(h, terrain.second_plane);
  h.word(terrain.words[0], 8);
  h.word(terrain.words[1], 8);
  // Only whether resources are attached is hashed, not what they hold; a change inside them does
  // not show here.
  h.word(terrain.resources != nullptr ? 1 : 0, 1);
  h.word(terrain.resources_word, 8);
  put(h, terrain.palette);
  put(h, terrain.identity);
  h.word(terrain.flag, 1);
  // Written for a null pointer too, so that a missing staged source and a present one start
  // differently.
  h.word(terrain.staged != nullptr ? 1 : 0, 1);
  if (terrain.staged != nullptr) put_terrain(h, *terrain.staged);
}

// Chooses the rule for a type at compile time, and the first matching branch wins. The resource
// pointer therefore has to come before the general owner rule, and the named engine classes and
// the containers before the aggregate rule.
template <typename T>
void put(Hasher& h, const T& value) {
  if constexpr (std::is_same_v<T, std::shared_ptr<const engine::MatchResourceFields>>) {
    // The match's identity, fixed when it was prepared, and not its state: the replay header covers
    // it, and this digest follows only what the ticks change.
    static_cast<void>(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    h.word(value ? 1 : 0, 1);
  } else if constexpr (std::is_integral_v<T>) {
    // The cast extends the sign, but only sizeof(T) bytes are written: a 16-bit -1 gives FF FF,
    // just as it lies in little-endian memory.
    h.word(static_cast<std::uint64_t>(value), sizeof(T));
  } else if constexpr (std::is_enum_v<T>) {
    h.word(static_cast<std::uint64_t>(static_cast<std::underlying_type_t<T>>(value)), sizeof(T));
  } else if constexpr (std::is_same_v<T, base::Fixed>) {
    h.word(static_cast<std::uint32_t>(value.raw()), 4);
  } else if constexpr (std::is_same_v<T, std::string>) {
    h.word(value.size(), 8);
    h.bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
  } else if constexpr (IsStdArray<T>::value) {
    // No length is written, because it is part of the type and cannot differ between two digests.
    if constexpr (InMemoryOrder<typename T::value_type>) {
      put_in_memory_order(h, value.data(), value.size());
    } else {
      for (const auto& element : value) put(h, element);
    }
  } else if constexpr (IsVector<T>::value) {
    // A vector of the 16-bit values 1 and 2 writes its length as eight bytes, 02 and seven zeros,
    // then 01 00 02 00. Without the length, elements could pass from one vector to the next
    // unnoticed.
    h.word(value.size(), 8);
    // std::vector<bool> packs its elements and has no array of bool to point at, so it is walked
    // and each element becomes one byte.
    if constexpr (InMemoryOrder<typename T::value_type> && !std::is_same_v<typename T::value_type, bool>) {
      put_in_memory_order(h, value.data(), value.size());
    } else {
      for (const auto& element : value) put(h, element);
    }
  } else if constexpr (IsOptional<T>::value) {
    // The leading byte separates an empty optional, 00, from one that holds a one-byte zero, 01
    // 00.
    h.word(value.has_value() ? 1 : 0, 1);
    if (value) put(h, *value);
  } else if constexpr (IsPair<T>::value) {
    put(h, value.first);
    put(h, value.second);
  } else if constexpr (IsOwner<T>::value) {
    // Addresses never enter the digest, as they vary from run to run; only presence and contents
    // do.
    h.word(value != nullptr ? 1 : 0, 1);
    using Pointee = std::remove_cv_t<typename T::element_type>;
    if constexpr (Complete<Pointee>) {
      if (value != nullptr) put(h, *value);
    }
  } else if constexpr (std::is_same_v<T, engine::SlotTable>) {
    put(h, value.slots());
  } else if constexpr (std::is_same_v<T, engine::ProjectileTable>) {
    put(h, value.records());
  } else if constexpr (std::is_same_v<T, engine::CommonRegistry>) {
    put_registry(h, value);
  } else if constexpr (std::is_same_v<T, terrain_source::TerrainSource>) {
    put_terrain(h, value);
  } else if constexpr (InMemoryOrder<T>) {
    // A shortcut for speed alone: the aggregate branch below would write the same bytes for such a
    // type.
    put_in_memory_order(h, &value, 1);
  } else if constexpr (std::is_aggregate_v<T>) {
    constexpr std::size_t members = member_count<T>();
    static_assert(members <= detail::kBindableMembers, "aggregate too large for the member table");
    if constexpr (members > 0) {
      // Adds no marker or length around the members, so a nested aggregate yields the same bytes
      // as its members would if they stood in its place.
      detail::visit_members<members>(value, [&h](const auto& member) { put(h, member); });
    }
  } else {
    // Raw pointers and floating-point members end here and stop the build, so that a new kind of
    // state cannot be left out silently. The condition depends on T, so it fails only when such a
    // type is really used.
    static_assert(sizeof(T) == 0, "the engine digest has no rule for this type");
  }
}

// The field names in declaration order; a field added to the engine that is not named here yet is
// still digested, under its position.
constexpr std::array<std::string_view, 51> kFieldNames{"inventory",
                                                       "manual_selection_locked",
                                                       "cheats_shared",
                                                       "death_requested",
                                                       "death_animation",
                                                       "grave",
                                                       "configuration",
                                                       "terrain",
                                                       "projectile",
                                                       "common_registry",
                                                       "draw_tasks",
                                                       "cpu",
                                                       "root_hud",
                                                       "statistics",
                                                       "registry",
                                                       "turn",
                                                       "turn_control",
                                                       "world_configuration",
                                                       "profile",
                                                       "seed",
                                                       "seed_provenance",
                                                       "resource_fields",
                                                       "environment",
                                                       "actors",
                                                       "trailer",
                                                       "slot_terrain_words",
                                                       "actor_inventory",
                                                       "actor_statistics",
                                                       "actor_blast_words",
                                                       "idle_fidget",
                                                       "settlement",
                                                       "turn_cycle",
                                                       "team_bars",
                                                       "announcements",
                                                       "ambient_loop",
                                                       "timed_drops",
                                                       "controller_countdown",
                                                       "terrain_revision",
                                                       "projectile_sequence",
                                                       "fire",
                                                       "sudden_death",
                                                       "shared",
                                                       "mine_deck",
                                                       "forced_draw",
                                                       "pending_sudden_death",
                                                       "kamikaze_started",
                                                       "cheats_pending",
                                                       "scene_children",
                                                       "crates",
                                                       "turn_crates",
                                                       "death_bubble_accumulators"};

}  // namespace

// Walks the engine once, member by member, and gathers both kinds of digest from that single pass.
EngineDigest engine_digest(const engine::MatchEngine& engine) {
  constexpr std::size_t members = member_count<engine::MatchEngine>();
  EngineDigest digest;
  Hasher whole;
  std::size_t position = 0;
  detail::visit_members<members>(engine, [&](const auto& member) {
    // Starts the field digest afresh while continuing the whole digest from the members before it.
    // After `put`, copying the hasher back carries that state on; the field state copied along
    // with it is not used again.
    Hasher field(whole.whole());
    put(field, member);
    whole = field;
    // Names are matched purely by position, so their order must follow the declaration. If the
    // count is not exactly 51, every name becomes positional, "field 0" onwards, and not just that
    // of the added member; the lookup also stays within the array this way.
    std::string name = members == kFieldNames.size() ? std::string(kFieldNames[position])
                                                     : "field " + std::to_string(position);
    digest.fields.push_back(FieldDigest{std::move(name), field.field()});
    ++position;
  });
  digest.whole = whole.whole();
  return digest;
}

// Lists the names of the fields whose digests differ, in declaration order; the list is empty when
// none do. The whole-engine digest is not consulted.
std::vector<std::string> changed_fields(const EngineDigest& before, const EngineDigest& after) {
  std::vector<std::string> changed;
  // With different field counts the positions no longer correspond, so every field of `after` is
  // reported as changed.
  if (before.fields.size() != after.fields.size()) {
    for (const FieldDigest& field : after.fields) changed.push_back(field.name);
    return changed;
  }
  for (std::size_t i = 0; i < before.fields.size(); ++i) {
    if (before.fields[i].digest != after.fields[i].digest) changed.push_back(after.fields[i].name);
  }
  return changed;
}

}  // namespace zk::match_testkit
