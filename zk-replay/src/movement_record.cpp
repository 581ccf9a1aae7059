// The movement record and its walk. The slot bodies are the simulation's actor snapshots
// ("ZKPC" with "ZKPM" inside), so the projection carries them byte for byte; the walk names each
// field and checks that the record has exactly the layout it expects.
#include "zk/replay/movement_record.h"

#include <algorithm>
#include <array>

#include "field_out.h"
#include "movement_slot.h"
#include "sections.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/movement_snapshot.h"

namespace zk::replay {
namespace {

using detail::FieldOut;

// Turns the engine's state into one movement record and feeds it to a snapshot writer. A fixed
// header comes first, then one entry per actor slot, whose length depends on whether the slot is
// occupied and its health bound. Sizing, encoding and walking are separate passes that must agree
// on the layout; the size checks and the walk fail when they do not. Named output builds the
// record in a vector of its own and writes it field by field under paths, while compact output
// appends it straight to the writer's buffer and then only checks it there.
constexpr std::size_t kSlotBodyBytes = sim::kActorSnapshotBytes;             // 4,424
// The 84 bytes that bound health adds are the nine words of kHealthPieces and two receipts: 9 * 4
// + 2 * 24 = 84, and 4,424 + 84 = 4,508.
constexpr std::size_t kHealthSlotBodyBytes = sim::kBoundActorSnapshotBytes;  // 4,508
// Where the 64 request rows of 20 bytes start inside a slot body: the two schema words, the
// movement record, five slot words and the resource table with its count, then the request count.
constexpr std::size_t kRequestRowsOffset = 8 + 8 + sim::kMovementRecordBytes + 20 + 4 + 19 * 20 + 4;
// Counted by the walk's fields, the first row starts after 16 schema bytes, 51 entry words, 17 * 5
// provider words, 8 slot words, the resource table and the request count: 16 + 204 + 340 + 32 +
// 380 + 4 = 976. A field added before the rows must move kRequestRowsOffset too, or
// encode_movement_slot would zero the wrong words.
constexpr std::size_t kRequestRowBytes = 20;
constexpr std::size_t kReceiptBytes = 24;
constexpr std::size_t kReceiptCount = 2;
// The leading word of a receipt that the simulation's snapshot left out; the receipt's other 20
// bytes are then zero.
constexpr std::uint32_t kAbsentReceipt = 2;

// These names pair by position with the array in encode_movement_header, whose members are often
// called something else: terrain.vx names context_half and environment.waterline names
// world_height. Change both lists together.
constexpr std::array<std::string_view, 14> kHeaderPieces = {
    "accepted_counter",      "registry_counter",    "rng.state_1138",
    "rng.state_113c",        "rng.state_30c8",      "terrain.category",
    "terrain.class",         "terrain.vx",          "terrain.vy",
    "environment.waterline", "environment.force_x", "environment.force_y",
    "environment.context",   "slot_count"};

// Each name stands for one 4-byte word, in record order, so these 51 cover 204 bytes. A name added
// or dropped here shifts every later field of the named walk by 4 bytes; the compact walk jumps
// over the body and does not read these tables.
constexpr std::array<std::string_view, 51> kEntryPieces = {"entry.word_78",
                                                           "entry.mode",
                                                           "entry.word_a0",
                                                           "entry.word_104",
                                                           "entry.word_130",
                                                           "entry.word_134",
                                                           "entry.word_138",
                                                           "entry.word_154",
                                                           "entry.word_18c",
                                                           "entry.word_210",
                                                           "entry.word_22c",
                                                           "entry.word_2a0",
                                                           "vy",
                                                           "x",
                                                           "y",
                                                           "vx",
                                                           "angle",
                                                           "angular_velocity",
                                                           "wake",
                                                           "landing.word_224",
                                                           "landing.word_228",
                                                           "horizontal_scale",
                                                           "vertical_scale",
                                                           "tangent_scale",
                                                           "response",
                                                           "contact.vx",
                                                           "contact.vy",
                                                           "contact.word_19c",
                                                           "facing",
                                                           "body.word_84",
                                                           "body.word_90",
                                                           "body.word_98",
                                                           "body.word_a4",
                                                           "body.word_a8",
                                                           "body.word_7c",
                                                           "body.word_128",
                                                           "body.word_f8",
                                                           "body.word_fc",
                                                           "body.word_100",
                                                           "control.word_94",
                                                           "control.word_13c",
                                                           "control.word_144",
                                                           "control.word_14c",
                                                           "control.word_1cc",
                                                           "control.word_1dc",
                                                           "control.word_1e0",
                                                           "control.word_1e4",
                                                           "control.word_214",
                                                           "control.word_218",
                                                           "control.word_270",
                                                           "control.word_274"};
constexpr std::array<std::string_view, 5> kProviderPieces = {"phase", "resource", "rate", "loop", "divisor"};
// The first two words still belong to the movement record that kRequestRowsOffset counts as a
// whole; the next five are its slot words and the last is the count of the resource table.
constexpr std::array<std::string_view, 8> kSlotWordPieces = {
    "provider.tail",     "provider.cursor",   "context.input_gate", "context.boost",
    "context.secondary", "state_flag_return", "idle_team_gate",     "resources.count"};
constexpr std::array<std::string_view, 7> kCommonPieces = {
    "common.word_1a8", "common.word_1ac",    "common.word_1c4",   "common.word_1c8",
    "common.word_1d0", "reconcile.word_188", "reconcile.word_1a4"};
// The names in this table and the three after it lack their group, which walk_slot passes to
// pieces: the first becomes actor[0].combat.word_ec.
constexpr std::array<std::string_view, 7> kCombatPieces = {
    "word_ec", "hit_latch_158", "damage_1ec", "word_204", "word_208", "last_voice_280", "repeated_hits_284"};
constexpr std::array<std::string_view, 4> kConstraintPieces = {"anchor108.x", "anchor108.y", "length110",
                                                               "count114"};
// A value keeps its word even when its present word says there is none, so the table takes 44
// bytes in every slot body.
constexpr std::array<std::string_view, 11> kToolPieces = {"word140",
                                                          "word2ac",
                                                          "coefficient_c0.present",
                                                          "coefficient_c0.value",
                                                          "coefficient_c8.present",
                                                          "coefficient_c8.value",
                                                          "clearance198.present",
                                                          "clearance198.value",
                                                          "roster_f00",
                                                          "roster_f80",
                                                          "roster_60c0"};
constexpr std::array<std::string_view, 9> kHealthPieces = {"current",  "pending",      "word_178",
                                                           "word_17c", "word_190",     "word_1fc",
                                                           "word_200", "context_1150", "context_1154"};

// The walk over a record: every field is checked to lie inside it before it is written. In compact
// mode the checked fields are appended in one copy at the end, unless the record already lies at the
// end of the writer's buffer (`in_place`), where the walk only checks it.
class RecordWalk {
 public:
  // The record is only borrowed, so the memory behind it must not move before the walk is over.
  // With in_place set, finish adds nothing, since the bytes would otherwise stand in the buffer
  // twice.
  RecordWalk(SnapshotWriter& writer, std::span<const std::uint8_t> record, bool in_place = false)
      : out_(writer), record_(record), in_place_(in_place) {}

  // field never moves the position past the end, so the subtraction cannot wrap; adding the length
  // to the position instead could overflow for a huge length.
  [[nodiscard]] bool fits(std::size_t length) const noexcept { return record_.size() - position_ >= length; }
  // The offset counts from the current position, which stays where it is: a peeked word still has
  // to be stepped over with field.
  [[nodiscard]] std::uint32_t peek_u32(std::size_t offset) const noexcept {
    return base::read_u32_le(record_, position_ + offset);
  }
  // A schema is the magic followed by its version in the next four bytes. The comparison has no
  // bound of its own, so the walks test that the eight bytes fit before they call it.
  [[nodiscard]] bool peek_schema(std::string_view magic, std::uint32_t version) const noexcept {
    return std::equal(magic.begin(), magic.end(), record_.begin() + static_cast<std::ptrdiff_t>(position_)) &&
           peek_u32(4) == version;
  }

  // The path may be a string or a callable that builds one. It is handed on in named mode alone,
  // so compact mode never pays for formatting. On failure the position stays put and nothing is
  // written for this field.
  template <typename Path>
  [[nodiscard]] std::expected<void, std::string> field(Path&& path, std::size_t length) {
    if (!fits(length)) return std::unexpected(std::string(kFieldMapTruncated));
    if (out_.named()) out_.raw(std::forward<Path>(path), record_.subspan(position_, length));
    position_ += length;
    return {};
  }
  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  // Named mode has written its fields already and an in-place record is in the buffer already, so
  // the copy is for a compact walk over a separate record. That record must not lie in the
  // writer's own buffer, because a vector cannot insert a range of itself. walk_record calls this
  // last, so a record that fails in that mode adds no bytes.
  void finish() {
    if (out_.named() || in_place_) return;
    SnapshotWriter& writer = out_.writer();
    make_snapshot_room(writer, position_);
    std::vector<std::uint8_t>& buffer = writer.buffer;
    buffer.insert(buffer.end(), record_.begin(), record_.begin() + static_cast<std::ptrdiff_t>(position_));
  }
  [[nodiscard]] bool named() const noexcept { return out_.named(); }

 private:
  FieldOut out_;
  std::span<const std::uint8_t> record_;
  bool in_place_ = false;
  std::size_t position_ = 0;
};

// Returns the failure from the enclosing function, which must therefore return the same expected
// type. The do-while makes the macro one statement, as the unbraced slot loop in walk_record
// needs. A comma in the argument has to stand inside parentheses, or the preprocessor would split
// it.
#define ZK_WALK(expr)                     \
  do {                                    \
    if (auto r_ = (expr); !r_) return r_; \
  } while (false)

// Steps over one word per name. With the prefix actor[3] the name x gives actor[3].x, and with the
// group combat the name word_ec gives actor[3].combat.word_ec.
template <std::size_t N>
std::expected<void, std::string> pieces(RecordWalk& walk, std::string_view prefix,
                                        const std::array<std::string_view, N>& names,
                                        std::string_view group = {}) {
  for (const std::string_view name : names) {
    ZK_WALK(walk.field(
        [&] {
          return group.empty() ? fmt::format("{}.{}", prefix, name)
                               : fmt::format("{}.{}.{}", prefix, group, name);
        },
        4));
  }
  return {};
}

// Compact mode checks the same schema words and bounds but steps over a slot body in two jumps,
// since no field needs a path.
std::expected<void, std::string> skip_slot(RecordWalk& walk) {
  if (!walk.fits(4)) return std::unexpected(std::string(kFieldMapTruncated));
  const std::uint32_t present = walk.peek_u32(0);
  ZK_WALK(walk.field("", 4));
  // A vacant slot's entry is this one word, so the next slot follows directly.
  if (present == 0) return {};
  // Covers both schema words at once, so the second peek below needs no test of its own.
  if (!walk.fits(16)) return std::unexpected(std::string(kFieldMapTruncated));
  if (!walk.peek_schema("ZKPC", sim::kActorSnapshotVersion))
    return std::unexpected(std::string(kFieldMapSchema));
  ZK_WALK(walk.field("", 8));
  if (!walk.peek_schema("ZKPM", sim::kMovementBlockVersion))
    return std::unexpected(std::string(kFieldMapSchema));
  // The position is 8 bytes into the body, so this jump ends at 8 + 4,424 - 12 = 4,420, where the
  // health word, the last of an unbound body, begins. It takes in the second schema word, which
  // has been checked but not yet stepped over.
  ZK_WALK(walk.field("", kSlotBodyBytes - 12));
  const std::uint32_t health = walk.peek_u32(0);
  ZK_WALK(walk.field("", 4));
  if (health != 1) return {};
  // The remaining 84 bytes are the health words and both receipts, which walk_slot names one by
  // one.
  return walk.field("", kHealthSlotBodyBytes - kSlotBodyBytes);
}

std::expected<void, std::string> walk_slot(RecordWalk& walk, std::size_t slot) {
  // Both walks have to accept the same records: a change to the fields below must keep their sum
  // equal to the jumps in skip_slot, or a record would pass in one mode and fail in the other.
  if (!walk.named()) return skip_slot(walk);
  const std::string p = walk.named() ? fmt::format("actor[{}]", slot) : std::string();
  if (!walk.fits(4)) return std::unexpected(std::string(kFieldMapTruncated));
  const std::uint32_t present = walk.peek_u32(0);
  ZK_WALK(walk.field(detail::on(p, "present"), 4));
  if (present == 0) return {};

  // The body proper starts here; the present word before it is not part of the 4,424 bytes.
  if (!walk.fits(8)) return std::unexpected(std::string(kFieldMapTruncated));
  if (!walk.peek_schema("ZKPC", sim::kActorSnapshotVersion))
    return std::unexpected(std::string(kFieldMapSchema));
  ZK_WALK(walk.field(detail::on(p, "control_schema"), 8));
  if (!walk.fits(8)) return std::unexpected(std::string(kFieldMapTruncated));
  if (!walk.peek_schema("ZKPM", sim::kMovementBlockVersion))
    return std::unexpected(std::string(kFieldMapSchema));
  ZK_WALK(walk.field(detail::on(p, "movement_schema"), 8));

  ZK_WALK(pieces(walk, p, kEntryPieces));
  // Row 0 is the current provider and rows 1 to 16 are the queue, whose index is one less: row 3
  // is named provider.queue[2].
  for (std::size_t provider = 0; provider < 17; ++provider) {
    for (const std::string_view name : kProviderPieces) {
      ZK_WALK(walk.field(
          [&] {
            return provider == 0 ? fmt::format("{}.provider.current.{}", p, name)
                                 : fmt::format("{}.provider.queue[{}].{}", p, provider - 1, name);
          },
          4));
    }
  }
  ZK_WALK(pieces(walk, p, kSlotWordPieces));
  // The whole table is walked whatever resources.count says, since unused rows keep their place.
  // Its size is also spelled out as 19 * 20 in kRequestRowsOffset, so the limit cannot change
  // alone.
  for (std::size_t r = 0; r < sim::kMovementMetadataLimit; ++r) {
    for (const std::string_view name :
         std::array<std::string_view, 5>{"present", "resource", "rate", "loop", "divisor"}) {
      ZK_WALK(walk.field([&] { return fmt::format("{}.resources[{}].{}", p, r, name); }, 4));
    }
  }
  ZK_WALK(walk.field(detail::on(p, "sanitized_requests.count"), 4));
  // The rows go out as one field of 64 * 20 = 1,280 bytes. encode_movement_slot has already put 0
  // in the leading word of each.
  ZK_WALK(walk.field(detail::on(p, "sanitized_requests.rows"), sim::kSlotRequestLimit * kRequestRowBytes));
  ZK_WALK(pieces(walk, p, kCommonPieces));
  ZK_WALK(pieces(walk, p, kCombatPieces, "combat"));
  ZK_WALK(pieces(walk, p, kConstraintPieces, "constraint"));
  // The segments are a fixed 256 pairs of words, 2,048 bytes and nearly half of the body, with no
  // regard to constraint.count114.
  for (std::size_t s = 0; s < 256; ++s) {
    ZK_WALK(walk.field([&] { return fmt::format("{}.constraint.segment130[{}].word0", p, s); }, 4));
    ZK_WALK(walk.field([&] { return fmt::format("{}.constraint.segment130[{}].angle4", p, s); }, 4));
  }
  ZK_WALK(pieces(walk, p, kToolPieces, "tools"));
  if (!walk.fits(4)) return std::unexpected(std::string(kFieldMapTruncated));
  const std::uint32_t health = walk.peek_u32(0);
  ZK_WALK(walk.field(detail::on(p, "health.present"), 4));
  // Only the value 1 means that health words follow, which matches the bound == 1 test used for
  // sizing and encoding.
  if (health != 1) return {};
  ZK_WALK(pieces(walk, p, kHealthPieces, "health"));
  return walk.field(detail::on(p, "health.sanitized_notifications"), kReceiptCount * kReceiptBytes);
}

// The record's length: the header and one entry per slot.
std::size_t movement_record_size(const engine::MatchEngine& engine) {
  std::size_t size = kMovementHeaderBytes;
  // The choice made here must be the one encode_movement_slot makes, as both encoders check that
  // they end exactly at this size. An occupied entry is its body plus the present word of 4 bytes.
  for (const sim::MatchActorSlot& slot : engine.actors.slots()) {
    size += !slot.occupied() ? kVacantSlotEntryBytes
                             : (slot.health.bound == 1 ? kHealthSlotEntryBytes : kSlotEntryBytes);
  }
  return size;
}

// The record's header: its schema words, the next tick and the header words.
void encode_movement_header(const engine::MatchEngine& engine,
                            std::span<std::uint8_t, kMovementHeaderBytes> out) {
  const sim::ActorTableTrailer& t = engine.trailer;
  std::copy(kMovementMagic.begin(), kMovementMagic.end(), out.begin());
  base::put_u32_le(out, 4, kMovementVersion);
  // Writes the 64-bit tick with its lowest byte first: 0x0102 becomes 02 01 and six zeros.
  for (std::size_t i = 0; i < 8; ++i) out[8 + i] = static_cast<std::uint8_t>(t.tick_counter >> (8 * i));
  // The order is that of kHeaderPieces. The casts keep the bits of a negative value, so -1 is
  // stored as FFFFFFFF.
  const std::array<std::uint32_t, 14> header = {t.entry_counter,
                                                t.actor_step_counter,
                                                t.random.setup.state,
                                                t.random.effects.state,
                                                t.random.play.state,
                                                t.table_words[0],
                                                t.table_words[1],
                                                t.entry_context.context_half,
                                                t.entry_context.context_tail,
                                                static_cast<std::uint32_t>(t.entry_context.world_height),
                                                static_cast<std::uint32_t>(t.entry_context.force_x),
                                                static_cast<std::uint32_t>(t.entry_context.force_y),
                                                t.entry_context.context,
                                                static_cast<std::uint32_t>(sim::kActorSlots)};
  // The words follow 8 schema bytes and 8 tick bytes, so the fourteen of them fill bytes 16 to 71.
  for (std::size_t i = 0; i < header.size(); ++i) base::put_u32_le(out, 16 + 4 * i, header[i]);
}

// Encodes the record into `record`, which holds exactly movement_record_size bytes, all zero.
std::expected<void, std::string> encode_movement_record(const engine::MatchEngine& engine,
                                                        std::span<std::uint8_t> record) {
  encode_movement_header(engine, record.first<kMovementHeaderBytes>());
  std::size_t at = kMovementHeaderBytes;
  for (const sim::MatchActorSlot& slot : engine.actors.slots()) {
    if (!slot.occupied()) {
      // Nothing is written for a vacant slot: its present word is 0 because the record came in
      // zeroed.
      at += kVacantSlotEntryBytes;
      continue;
    }
    base::put_u32_le(record, at, 1);
    at += 4;
    // The slot encoder gets all the room that is left and reports how much of it the body took.
    auto written = encode_movement_slot(slot, record.subspan(at));
    if (!written) return std::unexpected(written.error().message());
    at += *written;
  }
  ZK_CHECK(at == record.size(), "the movement record was sized exactly");
  return {};
}

// Appends the record of `size` bytes to the writer's buffer, each entry written once: an occupied
// slot is encoded into a block on the stack, which stays in the nearest cache, and appended from
// there, so that the buffer is never zero-filled first only to be written over. After each entry the
// writer is told that the bytes before it are final, so that a digest reading the buffer can go on.
// On failure the buffer may hold part of the record; the caller cuts it back.
std::expected<void, std::string> append_movement_record(const engine::MatchEngine& engine,
                                                        SnapshotWriter& writer, std::size_t size) {
  std::vector<std::uint8_t>& buffer = writer.buffer;
  // Kept as a count, not an iterator, because the buffer may move when it grows.
  const std::size_t end = buffer.size() + size;
  // The record's room is made once, growing the buffer as an append would, so that no entry moves
  // it and a digest reading the buffer has let go of it before it moves.
  make_snapshot_room(writer, size);
  // Doubling keeps repeated appends from copying the buffer each time: with a capacity of 100, an
  // end of 150 reserves 200, while an end of 250 reserves 250.
  if (buffer.capacity() < end) buffer.reserve(std::max(end, 2 * buffer.capacity()));

  std::array<std::uint8_t, kMovementHeaderBytes> header;
  encode_movement_header(engine, header);
  buffer.insert(buffer.end(), header.begin(), header.end());
  constexpr std::array<std::uint8_t, kVacantSlotEntryBytes> kVacant{};
  // Left uninitialised on purpose of speed only because each byte appended from it is written
  // first: the present word here, the body by encode_movement_slot. It has room for the longest
  // entry and is reused for every occupied slot.
  std::array<std::uint8_t, kHealthSlotEntryBytes> entry;
  for (const sim::MatchActorSlot& slot : engine.actors.slots()) {
    if (!slot.occupied()) {
      buffer.insert(buffer.end(), kVacant.begin(), kVacant.end());
      continue;
    }
    base::put_u32_le(entry, 0, 1);
    auto written = encode_movement_slot(slot, std::span(entry).subspan(4));
    if (!written) return std::unexpected(written.error().message());
    // Appends the present word and the body actually written, not the whole block, which still
    // holds older bytes after a shorter entry.
    buffer.insert(buffer.end(), entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(4 + *written));
    // The mark is the size of the whole buffer, so it also covers the header and vacant entries
    // before this one, which set no mark themselves.
    mark_snapshot_final(writer, buffer.size());
  }
  ZK_CHECK(buffer.size() == end, "the movement record was sized exactly");
  return {};
}

// Declared ahead because walk_movement_record uses it before its body, which stands in the second
// unnamed namespace below; both blocks are the same namespace.
std::expected<void, std::string> walk_record(RecordWalk& walk, std::size_t size);

}  // namespace

// Takes the simulation's snapshot and then edits it in place: missing receipts are filled in at
// the end and the request rows' leading words are cleared. Both append paths and the sizing rely
// on the result having one of just two lengths.
std::expected<std::size_t, sim::EncodingError> encode_movement_slot(const sim::MatchActorSlot& slot,
                                                                    std::span<std::uint8_t> out) {
  auto written = sim::write_actor_snapshot(slot, out);
  if (!written) return std::unexpected(written.error());
  const std::size_t expected = slot.health.bound == 1 ? kHealthSlotBodyBytes : kSlotBodyBytes;
  // The snapshot may stop short by as much as two receipts, 48 bytes. More than that, or a longer
  // body, means that the layout assumed here no longer holds.
  ZK_CHECK(*written <= expected && *written + kReceiptCount * kReceiptBytes >= expected,
           "the actor snapshot ends in its health receipts");
  // The receipts are written whole, since `out` need not have been cleared.
  for (std::size_t at = *written; at < expected; at += kReceiptBytes) {
    base::put_u32_le(out, at, kAbsentReceipt);
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at + 4), kReceiptBytes - 4, std::uint8_t{0});
  }
  // Touches the first 4 bytes of each 20-byte row, at 976, 996 and so on up to 2,236, and leaves
  // the other 16 as the snapshot wrote them.
  for (std::size_t r = 0; r < sim::kSlotRequestLimit; ++r) {
    base::put_u32_le(out, kRequestRowsOffset + r * kRequestRowBytes, 0);
  }
  return expected;
}

std::expected<std::vector<std::uint8_t>, std::string> build_movement_record(
    const engine::MatchEngine& engine) {
  // The zero fill is required, since encode_movement_record skips over vacant entries without
  // writing them.
  std::vector<std::uint8_t> record(movement_record_size(engine), 0);
  if (auto encoded = encode_movement_record(engine, record); !encoded) {
    return std::unexpected(std::move(encoded).error());
  }
  return record;
}

// Serves a record held apart from the writer's buffer, in either mode: named output gets its
// fields as the walk goes, compact output one copy once the walk has passed.
std::expected<void, std::string> walk_movement_record(SnapshotWriter& writer,
                                                      std::span<const std::uint8_t> record) {
  RecordWalk walk(writer, record);
  return walk_record(walk, record.size());
}

namespace {

// Checks the header, then each slot, then that nothing is left over. The position has to equal the
// size before finish runs, so compact output is never given a record with trailing bytes.
std::expected<void, std::string> walk_record(RecordWalk& walk, std::size_t size) {
  if (!walk.fits(8)) return std::unexpected(std::string(kFieldMapTruncated));
  if (!walk.peek_schema(kMovementMagic, kMovementVersion))
    return std::unexpected(std::string(kFieldMapSchema));
  ZK_WALK(walk.field("movement.schema", 8));
  ZK_WALK(walk.field("movement.next_tick", 8));
  for (const std::string_view piece : kHeaderPieces) {
    ZK_WALK(walk.field([&] { return fmt::format("movement.{}", piece); }, 4));
  }
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) ZK_WALK(walk_slot(walk, slot));
  if (walk.position() != size) return std::unexpected(std::string(kFieldMapTrailing));
  walk.finish();
  return {};
}

}  // namespace

#undef ZK_WALK

namespace detail {

std::expected<void, std::string> project_movement(FieldOut& out, const engine::MatchEngine& engine) {
  if (out.named()) {
    // Named output needs the record apart from the buffer, because each field is written there
    // under its own path.
    auto record = build_movement_record(engine);
    if (!record) return std::unexpected(std::move(record).error());
    return walk_movement_record(out.writer(), *record);
  }
  // Compact mode writes the record at the end of the buffer and checks it there.
  SnapshotWriter& writer = out.writer();
  std::vector<std::uint8_t>& buffer = writer.buffer;
  // An offset stays valid when the append moves the buffer; on failure it is also the length to
  // return to.
  const std::size_t at = buffer.size();
  const std::size_t size = movement_record_size(engine);
  auto walked = append_movement_record(engine, writer, size);
  if (walked) {
    // The span is taken after the append, when the buffer has stopped moving, and covers just the
    // new record. The walk adds nothing to the buffer, so the span holds until it ends.
    RecordWalk walk(out.writer(), std::span(buffer).subspan(at), /*in_place=*/true);
    walked = walk_record(walk, size);
  }
  // Drops a partly appended record as well as a complete one that the walk refused, leaving the
  // earlier sections as they were.
  if (!walked) buffer.resize(at);
  return walked;
}

}  // namespace detail
}  // namespace zk::replay
