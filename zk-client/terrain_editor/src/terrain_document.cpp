// The terrain editor document's operations. The histories hold whole terrains whose byte buffers are
// shared, so that an undo entry costs a few pointers until the drawing it shares is painted over.
#include "zk/terrain_document/terrain_document.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/try.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::terrain_document {
namespace {

using terrain::kDrawingBytes;
using terrain::kDrawingHeight;
using terrain::kDrawingWidth;

// 1920 pixels at eight to the byte give 240 bytes a row, so pixel (x, y) is bit x % 8 of byte y *
// 240 + x / 8. The lowest bit is the leftmost of its eight pixels.
constexpr std::size_t kDrawingRowBytes = kDrawingWidth / 8;
constexpr std::string_view kMaskTextureName = "terrain-editor-mask";

std::unexpected<base::TextError> fail(std::string_view text) {
  return std::unexpected(base::TextError(std::string(text)));
}

// The revision stops at the largest value rather than wrapping to zero, so it never goes
// backwards. Tickets, the mask texture and the drawing damage are all matched against it.
void raise_revision(TerrainDocument& document) noexcept {
  if (document.revision != std::numeric_limits<std::uint64_t>::max()) ++document.revision;
}

// With no outstanding ticket, accept_generated_terrain turns down a result that is still on its
// way. Each operation that changes the current terrain ends up here, so a late result cannot
// overwrite a newer edit.
void forget_requests(TerrainDocument& document) noexcept {
  document.outstanding_request.reset();
  document.code_for_request.reset();
}

// A buffer shared by several entries is counted once for each of them. Two entries over one
// 167040-byte drawing count as 334080 bytes, so the total can exceed the memory really held.
std::uint64_t history_bytes(const TerrainHistory& history) noexcept {
  std::uint64_t total = 0;
  for (const SavedTerrain& entry : history) total += terrain_entry_bytes(entry);
  return total;
}

// Entries go from the front, the oldest first. A single entry larger than the whole budget is
// dropped too, which leaves the history empty.
void trim_history(TerrainHistory& history) {
  std::uint64_t total = history_bytes(history);
  while (total > kMaxTerrainHistoryBytes && !history.empty()) {
    total -= terrain_entry_bytes(history.front());
    history.pop_front();
  }
}

bool is_full_drawing(const terrain::OneBitPlane& image) noexcept {
  return image.width == kDrawingWidth && image.height == kDrawingHeight &&
         image.bytes.size() == kDrawingBytes;
}

// Bits first to last inclusive, both within 0 to 7. For 2 and 5 this is 0x3F & ~0x03 = 0x3C. The
// shifts are done in unsigned int, so last = 7 gives 256 - 1 = 0xFF without overflow.
std::uint8_t bit_range(std::int32_t first, std::int32_t last) noexcept {
  return static_cast<std::uint8_t>(((1u << (last + 1)) - 1u) & ~((1u << first) - 1u));
}

// The result tells whether any bit really flipped. paint_terrain_brush relies on it to leave the
// revision alone when a stroke covers only pixels that already have the wanted value.
bool apply_mask(std::uint8_t& byte, std::uint8_t mask, bool set) noexcept {
  const std::uint8_t before = byte;
  byte = static_cast<std::uint8_t>(set ? (before | mask) : (before & ~mask));
  return byte != before;
}

// Sets or clears pixels x0 ..= x1 of one drawing row: the partial bytes at both ends by mask, the
// whole bytes between them in one run.
bool fill_row_span(std::uint8_t* row, std::int32_t x0, std::int32_t x1, bool set) noexcept {
  const std::int32_t first = x0 / 8;
  const std::int32_t last = x1 / 8;
  // A span inside one byte needs a single mask made from both ends. Pixels 10 to 13 are bits 2 to
  // 5 of byte 1, whereas the two end masks below would together touch the entire byte.
  if (first == last) return apply_mask(row[first], bit_range(x0 % 8, x1 % 8), set);
  bool changed = apply_mask(row[first], bit_range(x0 % 8, 7), set);
  // The call stands to the left of the ||, so the last byte is painted even when the first one has
  // already changed.
  changed = apply_mask(row[last], bit_range(0, x1 % 8), set) || changed;
  const std::uint8_t fill = set ? 0xFF : 0x00;
  std::uint8_t differs = 0;
  for (std::int32_t i = first + 1; i < last; ++i) {
    // The XOR has to be taken before the byte is overwritten. Gathering the differences in one
    // value lets the run finish without a branch for each byte.
    differs = static_cast<std::uint8_t>(differs | (row[i] ^ fill));
    row[i] = fill;
  }
  return changed || differs != 0;
}

std::int32_t clamp_coordinate(std::int32_t value, std::int32_t high) noexcept {
  return std::clamp<std::int32_t>(value, 0, high);
}

// The largest dx with dx² ≤ value.
std::int32_t floor_sqrt(std::int64_t value) noexcept {
  // The square root in floating point may land one off after rounding, so the loops below settle
  // the exact integer. For 8 the root 2.83 is cut to 2, and 3 * 3 > 8 keeps it there.
  auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
  while (root * root > value) --root;
  while ((root + 1) * (root + 1) <= value) ++root;
  return static_cast<std::int32_t>(root);
}

constexpr ui::Color32 kSolidColour =
    ui::Color32::rgba(kMaskSolid[0], kMaskSolid[1], kMaskSolid[2], kMaskSolid[3]);
constexpr ui::Color32 kClearColour =
    ui::Color32::rgba(kMaskClear[0], kMaskClear[1], kMaskClear[2], kMaskClear[3]);

// The mask picture of the drawing's pixels in the rectangle, bounds included and clamped to the
// drawing; nothing for an empty rectangle.
std::optional<ui::ColorImage> mask_image(const SavedTerrain& terrain, std::int32_t left, std::int32_t top,
                                         std::int32_t right, std::int32_t bottom) {
  // Clamping comes before the test for emptiness, so a rectangle wholly past an edge shrinks to
  // the pixels along that edge. Only bounds still crossed after clamping, such as left 3 and right
  // 2, give nothing.
  left = clamp_coordinate(left, kDrawingWidth - 1);
  right = clamp_coordinate(right, kDrawingWidth - 1);
  top = clamp_coordinate(top, kDrawingHeight - 1);
  bottom = clamp_coordinate(bottom, kDrawingHeight - 1);
  if (left > right || top > bottom) return std::nullopt;
  const auto width = static_cast<std::size_t>(right - left + 1);
  const auto height = static_cast<std::size_t>(bottom - top + 1);
  // The picture starts out clear, so a terrain with no drawing, or with one of another size, still
  // yields a picture of the requested size.
  std::vector<ui::Color32> pixels(width * height, kClearColour);
  if (terrain.drawing && terrain.drawing->size() == kDrawingBytes) {
    // Each drawing byte's eight pixels, lowest bit first, for the whole bytes inside the rectangle.
    static const std::array<std::array<ui::Color32, 8>, 256> kByteColours = [] {
      // Built once, on the first call that meets a drawing, and then kept for the life of the
      // program: 256 byte values with eight colours each.
      std::array<std::array<ui::Color32, 8>, 256> table{};
      for (std::size_t byte = 0; byte < 256; ++byte)
        for (std::size_t bit = 0; bit < 8; ++bit)
          table[byte][bit] = ((byte >> bit) & 1u) != 0 ? kSolidColour : kClearColour;
      return table;
    }();
    const auto x0 = static_cast<std::size_t>(left);
    const auto x1 = static_cast<std::size_t>(right) + 1;
    // The row is split into leading pixels, whole bytes and trailing pixels. Columns 90 to 140
    // give x1 = 141, whole_from = 96 and whole_to = 136: 6 single pixels, 5 bytes from the table
    // and 5 single pixels, 51 in all. The min and max keep a narrow span such as 10 to 12 in the
    // first loop alone, with both limits at 13.
    const std::size_t whole_from = std::min((x0 + 7) / 8 * 8, x1);
    const std::size_t whole_to = std::max(x1 / 8 * 8, whole_from);
    ui::Color32* out = pixels.data();
    for (std::size_t y = static_cast<std::size_t>(top); y <= static_cast<std::size_t>(bottom); ++y) {
      const std::uint8_t* row = terrain.drawing->data() + y * kDrawingRowBytes;
      const auto pixel = [row](std::size_t x) {
        return ((row[x / 8] >> (x % 8)) & 1u) != 0 ? kSolidColour : kClearColour;
      };
      for (std::size_t x = x0; x < whole_from; ++x) *out++ = pixel(x);
      for (std::size_t x = whole_from; x < whole_to; x += 8, out += 8)
        std::memcpy(out, kByteColours[row[x / 8]].data(), sizeof(ui::Color32) * 8);
      for (std::size_t x = whole_to; x < x1; ++x) *out++ = pixel(x);
    }
  }
  return ui::color_image_new({width, height}, std::move(pixels));
}

}  // namespace

// The pending snapshot becomes one undo entry unless the strokes since it left the terrain as it was.
void commit_pending_snapshot(TerrainDocument& document) {
  // The snapshot is taken out of the document first, so a second commit finds nothing and adds no
  // second entry.
  std::optional<SavedTerrain> snapshot = std::exchange(document.pending_snapshot, std::nullopt);
  // This happens even without a snapshot. From here on the current drawing no longer counts as the
  // stroke's own, and the next brush application paints into a new copy.
  document.stroke_drawing.reset();
  if (!snapshot) return;
  if (document.current && *snapshot == *document.current) return;
  push_terrain_history(document.undo_history, std::move(*snapshot));
  // Redo entries follow from the state before this edit and no longer lead anywhere once it is
  // recorded. The early return above leaves them in place when nothing changed.
  document.redo_history.clear();
  trim_terrain_history(document);
}

// Only the two byte buffers count towards the budget, and a missing one counts as zero. The
// request and the other fields are left out.
std::uint64_t terrain_entry_bytes(const SavedTerrain& terrain) noexcept {
  return (terrain.landscape ? terrain.landscape->size() : 0) +
         (terrain.drawing ? terrain.drawing->size() : 0);
}

// This enforces the limit by count only. Callers that add to a document's history follow it with
// trim_terrain_history for the limit by bytes.
void push_terrain_history(TerrainHistory& history, SavedTerrain terrain) {
  history.push_back(std::move(terrain));
  while (history.size() > kMaxTerrainHistoryEntries) history.pop_front();
}

// Each history is held to the full byte budget on its own, so a long undo history does not push
// out redo entries.
void trim_terrain_history(TerrainDocument& document) {
  trim_history(document.undo_history);
  trim_history(document.redo_history);
}

// A first terrain is installed without an undo entry, since there is nothing to go back to. An
// equal terrain returns early, leaving histories, revision and outstanding ticket as they were.
// Otherwise the old terrain moves into the undo history. Callers with strokes pending commit them
// first, so that the older snapshot lies below the terrain pushed here.
void install_current_terrain(TerrainDocument& document, SavedTerrain terrain) {
  if (!document.current) {
    document.current = std::move(terrain);
  } else {
    if (terrain == *document.current) return;
    push_terrain_history(document.undo_history, std::move(*document.current));
    document.redo_history.clear();
    document.current = std::move(terrain);
  }
  trim_terrain_history(document);
  raise_revision(document);
  forget_requests(document);
}

std::expected<void, base::TextError> begin_terrain_generation(TerrainDocument& document,
                                                              const terrain::TerrainRequest& request) {
  ZK_TRY(terrain::validate_terrain_request(request));
  if (!document.current) return fail("Choose or generate terrain first.");
  SavedTerrain copy = terrain::copy_terrain_request(*document.current);
  // An unchanged request succeeds without committing the pending strokes, so the stroke series
  // goes on as one undo entry.
  if (copy.request == request) return {};
  // The type follows the cavern value only when that value changes: cavern 0 gives type 1 and
  // cavern 1 gives type 2. Otherwise the stored type is kept.
  if (copy.request.cavern != request.cavern)
    copy.landscape_type = static_cast<std::uint8_t>(request.cavern + 1);
  copy.request = request;
  // A terrain code that no longer describes the request is dropped, so the document does not offer
  // a code that stands for other terrain.
  if (copy.source_code && !terrain::terrain_code_agrees(*copy.source_code, request)) copy.source_code.reset();
  copy.stale = 1;
  commit_pending_snapshot(document);
  install_current_terrain(document, std::move(copy));
  return {};
}

void update_terrain_document(TerrainDocument& document, const SavedTerrain& terrain) {
  commit_pending_snapshot(document);
  install_current_terrain(document, terrain::copy_terrain_request(terrain));
  // Set even when the install found an equal terrain and returned early, so the last complete
  // terrain follows each update.
  document.last_complete = terrain::copy_terrain_request(terrain);
}

std::expected<void, base::TextError> import_terrain_drawing(TerrainDocument& document,
                                                            const terrain::OneBitPlane& image) {
  if (!is_full_drawing(image)) return fail("Imported terrain drawings must be exactly 1920×696.");
  if (!document.current) return fail("Choose terrain and a theme before importing a drawing.");
  SavedTerrain copy = terrain::copy_terrain_request(*document.current);
  copy.drawing = std::make_shared<const std::vector<std::uint8_t>>(image.bytes);
  // The landscape still shows the old drawing. Marking it stale makes current_landscape_bytes
  // refuse it, and drawing mode 1 lets terrain_preparation_request pass the imported drawing on.
  copy.stale = 1;
  copy.request.drawing_mode = 1;
  commit_pending_snapshot(document);
  install_current_terrain(document, std::move(copy));
  return {};
}

std::expected<TerrainRequestTicket, base::TextError> next_terrain_request_id(TerrainDocument& document) {
  commit_pending_snapshot(document);
  // The strokes are already committed when this fails, and a ticket handed out earlier stays
  // outstanding.
  if (document.request_counter == std::numeric_limits<std::uint64_t>::max())
    return fail("Terrain request identities exhausted.");
  ++document.request_counter;
  // The ticket ties the new identity to the revision it was asked for. Storing it replaces the
  // previous ticket, so only the latest request can still be accepted.
  const TerrainRequestTicket ticket{document.request_counter, document.revision};
  document.outstanding_request = ticket;
  document.code_for_request.reset();
  return ticket;
}

// The returned pointer shares the document's buffer instead of copying it. It is null when the
// terrain is not stale but holds no landscape.
std::expected<SharedBytes, base::TextError> current_landscape_bytes(const TerrainDocument& document) {
  if (!document.current) return fail("Choose or generate terrain first.");
  if (document.current->stale != 0)
    return fail("Update the edited terrain preview before applying or saving.");
  return document.current->landscape;
}

std::expected<bool, base::TextError> accept_generated_terrain(TerrainDocument& document,
                                                              GeneratedTerrainResult result) {
  // A superseded or outdated result is an ordinary event and comes back as false. An error is
  // returned only for a matching result whose content is refused.
  if (document.outstanding_request != result.ticket || result.ticket.revision != document.revision)
    return false;
  SavedTerrain terrain =
      ZK_TRY(terrain::import_lnd_into_request(result.request, std::move(result.landscape)));
  terrain.from_request = 1;
  if (result.remember_type) {
    terrain.landscape_type = result.landscape_type;
  } else {
    terrain.landscape_type = document.current ? document.current->landscape_type : std::nullopt;
  }
  // With no code recorded for this request, the current terrain's code is carried over as long as
  // it still agrees with the generated request.
  if (!document.code_for_request) {
    if (document.current && document.current->source_code &&
        terrain::terrain_code_agrees(*document.current->source_code, result.request)) {
      terrain.source_code = document.current->source_code;
    }
  } else {
    const RequestCode& code = *document.code_for_request;
    if (code.ticket != result.ticket || !terrain::terrain_code_agrees(code.code, result.request))
      return fail("Generated terrain and its source code disagree. Previous terrain retained.");
    terrain.source_code = code.code;
  }
  if (result.drawing) {
    if (!is_full_drawing(*result.drawing))
      return fail("Generated terrain retained an invalid source drawing.");
    terrain.drawing = std::make_shared<const std::vector<std::uint8_t>>(std::move(result.drawing->bytes));
  }
  // Cleared here because install_current_terrain returns early for an equal terrain and would then
  // leave the ticket outstanding. The error returns above keep both the ticket and the current
  // terrain.
  document.outstanding_request.reset();
  install_current_terrain(document, std::move(terrain));
  return true;
}

void undo_or_redo_terrain(TerrainDocument& document, bool undo) {
  // Strokes in progress become the entry that this undo takes back. For a redo, a stroke that
  // changed something clears the redo history, so nothing is left to redo.
  commit_pending_snapshot(document);
  if (!document.current) return;
  TerrainHistory& from = undo ? document.undo_history : document.redo_history;
  TerrainHistory& to = undo ? document.redo_history : document.undo_history;
  if (from.empty()) return;
  SavedTerrain taken = std::move(from.back());
  from.pop_back();
  // Pushed directly rather than through install_current_terrain, which would clear the redo
  // history and break the way back.
  push_terrain_history(to, std::move(*document.current));
  document.current = std::move(taken);
  trim_terrain_history(document);
  raise_revision(document);
  forget_requests(document);
}

// Both histories and the pending snapshot are discarded, so a revert cannot be undone. The request
// counter is kept, so that identities are not handed out twice.
void revert_terrain_document(TerrainDocument& document) {
  document.current =
      document.baseline ? std::optional(terrain::copy_terrain_request(*document.baseline)) : std::nullopt;
  document.undo_history.clear();
  document.redo_history.clear();
  document.pending_snapshot.reset();
  forget_requests(document);
  raise_revision(document);
}

void replace_terrain_document(TerrainDocument& document, const std::optional<SavedTerrain>& terrain) {
  document.undo_history.clear();
  document.redo_history.clear();
  document.current = terrain ? std::optional(terrain::copy_terrain_request(*terrain)) : std::nullopt;
  // The baseline is a copy of its own beside the current terrain, and revert_terrain_document
  // returns to it.
  document.baseline = terrain ? std::optional(terrain::copy_terrain_request(*terrain)) : std::nullopt;
  document.pending_snapshot.reset();
  forget_requests(document);
  raise_revision(document);
}

void replace_terrain_drawing(TerrainDocument& document, SavedTerrain terrain) {
  commit_pending_snapshot(document);
  install_current_terrain(document, std::move(terrain));
}

std::expected<void, base::TextError> paint_terrain_brush(TerrainDocument& document, BrushPoint from,
                                                         BrushPoint to, std::uint16_t radius, bool erase) {
  if (radius < 1 || radius > kMaxBrushRadius) return fail("Brush radius must be 1–80 terrain pixels.");
  // Only the first application of a series takes the snapshot. Later ones keep it, and
  // commit_pending_snapshot turns the series into one undo entry.
  if (!document.pending_snapshot) {
    if (!document.current) return fail("Choose terrain before painting.");
    document.pending_snapshot = terrain::copy_terrain_request(*document.current);
  }
  constexpr std::int32_t kMaxX = kDrawingWidth - 1;
  constexpr std::int32_t kMaxY = kDrawingHeight - 1;
  const std::int32_t x0 = clamp_coordinate(from.x, kMaxX);
  const std::int32_t y0 = clamp_coordinate(from.y, kMaxY);
  const std::int32_t x1 = clamp_coordinate(to.x, kMaxX);
  const std::int32_t y1 = clamp_coordinate(to.y, kMaxY);
  const std::int32_t dx = x1 - x0;
  const std::int32_t dy = y1 - y0;
  // The longer axis sets the number of steps. The minimum of 1 keeps a single click, where dx and
  // dy are 0, from dividing by zero below.
  const std::int32_t n = std::max({std::abs(dx), std::abs(dy), 1});
  const std::int32_t r = radius;

  // The discs' union on each row. Successive centres differ by at most one pixel on each axis, and
  // the centres whose discs reach a row follow one another, so on every row the union is the one
  // span from the leftmost to the rightmost disc's end.
  std::array<std::int32_t, kMaxBrushRadius + 1> half_width{};
  // Half widths by distance from the centre row. Radius 3 gives 3, 2, 2, 0, so the disc has 7 + 2
  // * (5 + 5 + 1) = 29 pixels.
  for (std::int32_t row = 0; row <= r; ++row)
    half_width[static_cast<std::size_t>(row)] = floor_sqrt(r * r - row * row);
  const std::int32_t band_top = std::max(0, std::min(y0, y1) - r);
  const std::int32_t band_bottom = std::min(kMaxY, std::max(y0, y1) + r);
  std::array<std::int32_t, kDrawingHeight> span_left;
  std::array<std::int32_t, kDrawingHeight> span_right;
  // The arrays start uninitialised, and only the rows of the band are set, to an empty span with
  // left 1920 and right -1. Each centre lies between the two end rows, so no disc reaches outside
  // the band.
  for (std::int32_t y = band_top; y <= band_bottom; ++y) {
    span_left[static_cast<std::size_t>(y)] = kMaxX + 1;
    span_right[static_cast<std::size_t>(y)] = -1;
  }
  for (std::int32_t s = 0; s <= n; ++s) {
    // Multiplying before dividing makes the last step land exactly on the end point. The product
    // is at most 1919 * 1919, about 3.7 million, and fits 32 bits.
    const std::int32_t cx = x0 + s * dx / n;
    const std::int32_t cy = y0 + s * dy / n;
    const std::int32_t top = std::max(0, cy - r);
    const std::int32_t bottom = std::min(kMaxY, cy + r);
    for (std::int32_t y = top; y <= bottom; ++y) {
      const std::int32_t half = half_width[static_cast<std::size_t>(std::abs(y - cy))];
      auto& left = span_left[static_cast<std::size_t>(y)];
      auto& right = span_right[static_cast<std::size_t>(y)];
      left = std::min(left, std::max(0, cx - half));
      right = std::max(right, std::min(kMaxX, cx + half));
    }
  }

  // Histories and the snapshot share the drawing they were taken from, so a stroke's first
  // application paints into a copy of its own; later ones paint over that copy while the document
  // alone holds it.
  SavedTerrain& current = *document.current;
  // The two expected owners are stroke_drawing and the current terrain. Any further holder raises
  // the count and forces a copy. The pointer comparison catches a terrain replaced since the
  // stroke, as after an undo.
  const bool own = document.stroke_drawing && current.drawing.get() == document.stroke_drawing.get() &&
                   document.stroke_drawing.use_count() == 2;
  std::shared_ptr<std::vector<std::uint8_t>> fresh;
  std::uint8_t* drawing = nullptr;
  if (own) {
    drawing = document.stroke_drawing->data();
  } else {
    fresh = std::make_shared<std::vector<std::uint8_t>>(kDrawingBytes, 0);
    if (current.drawing && current.drawing->size() == kDrawingBytes)
      std::memcpy(fresh->data(), current.drawing->data(), kDrawingBytes);
    drawing = fresh->data();
  }
  bool changed = false;
  // The rectangle starts inside out, so the first changed row sets all four bounds through min and
  // max.
  DrawingDamage damage{0, 0, kMaxX + 1, kMaxY + 1, -1, -1};
  for (std::int32_t y = band_top; y <= band_bottom; ++y) {
    const std::int32_t left = span_left[static_cast<std::size_t>(y)];
    const std::int32_t right = span_right[static_cast<std::size_t>(y)];
    if (left > right) continue;
    if (!fill_row_span(drawing + static_cast<std::size_t>(y) * kDrawingRowBytes, left, right, !erase))
      continue;
    changed = true;
    damage.left = std::min(damage.left, left);
    damage.right = std::max(damage.right, right);
    damage.top = std::min(damage.top, y);
    damage.bottom = y;
  }
  // A copy made above is simply dropped here. Drawing, stale mark, revision and outstanding ticket
  // stay as they were, while the snapshot remains pending until the next commit.
  if (!changed) return {};
  if (!own) {
    // Both pointers now refer to one buffer and the local one is moved away, which leaves the
    // count of two that the next application looks for.
    current.drawing = fresh;
    document.stroke_drawing = std::move(fresh);
  }
  current.stale = 1;
  current.request.drawing_mode = 1;
  // The damage grows while it runs on from the revision it reached.
  const std::optional<DrawingDamage>& earlier = document.drawing_damage;
  // A stroke from revision 5 to 6 followed by one from 6 to 7 leaves one rectangle from 5 to 7. If
  // another change came between them, the older rectangle is dropped and the new one starts at the
  // present revision.
  if (earlier && earlier->to_revision == document.revision) {
    damage.from_revision = earlier->from_revision;
    damage.left = std::min(damage.left, earlier->left);
    damage.top = std::min(damage.top, earlier->top);
    damage.right = std::max(damage.right, earlier->right);
    damage.bottom = std::max(damage.bottom, earlier->bottom);
  } else {
    damage.from_revision = document.revision;
  }
  raise_revision(document);
  damage.to_revision = document.revision;
  document.drawing_damage = damage;
  forget_requests(document);
  return {};
}

std::vector<std::uint8_t> terrain_mask_rgba(const SavedTerrain& terrain) {
  // The full rectangle is never empty, so the optional holds a picture even for a terrain without
  // a drawing.
  const ui::ColorImage image = *mask_image(terrain, 0, 0, kDrawingWidth - 1, kDrawingHeight - 1);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(image.pixels.size() * 4);
  for (const ui::Color32 colour : image.pixels)
    rgba.insert(rgba.end(), {colour.r(), colour.g(), colour.b(), colour.a()});
  return rgba;
}

bool upload_terrain_mask_texture(TerrainDocument& document, const ui::UiContext& context) {
  if (!document.current) return false;
  // Only the width is compared with the limit, as 1920 is the longer side. A reported limit that
  // is infinite or not a number refuses the texture.
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  // A device that has not reported its limit is not held to one.
  if (side && !(std::isfinite(*side) && *side >= static_cast<float>(kDrawingWidth))) return false;
  if (document.mask_texture && document.mask_texture->revision == document.revision) return true;
  // Taken out whether or not it is used, because both branches below bring the texture up to the
  // present revision and the damage is then spent.
  const std::optional<DrawingDamage> damage = std::exchange(document.drawing_damage, std::nullopt);
  // A patch is enough only if the damage spans exactly from the texture's revision to the
  // document's. With the texture at 5 and damage from 5 to 7, a document at 7 gets the patch,
  // while one moved on to 8 by an undo gets the whole picture.
  if (document.mask_texture && damage && damage->from_revision == document.mask_texture->revision &&
      damage->to_revision == document.revision) {
    std::optional<ui::ColorImage> patch =
        mask_image(*document.current, damage->left, damage->top, damage->right, damage->bottom);
    if (patch)
      ui::set_texture_image(
          document.mask_texture->handle,
          {static_cast<std::uint64_t>(damage->left), static_cast<std::uint64_t>(damage->top)},
          std::move(*patch), ui::TextureOptions{});
  } else {
    ui::ColorImage image = *mask_image(*document.current, 0, 0, kDrawingWidth - 1, kDrawingHeight - 1);
    if (document.mask_texture) {
      ui::set_ui_texture(document.mask_texture->handle, std::move(image), ui::TextureOptions{});
    } else {
      document.mask_texture = MaskTexture{
          ui::load_ui_texture(context, std::string(kMaskTextureName), std::move(image), ui::TextureOptions{}),
          true, 0};
    }
  }
  document.mask_texture->shown = true;
  document.mask_texture->revision = document.revision;
  return true;
}

terrain::TerrainBuildRequest terrain_preparation_request(const terrain::TerrainRequest& request,
                                                         SharedBytes drawing, std::uint64_t identity) {
  terrain::TerrainBuildRequest build;
  build.theme = request.theme;
  build.water = request.water;
  build.precision_bits = terrain::kTerrainPrecisionBits;
  // The lowest bit of the shape seed carries the cavern choice and the seed's own lowest bit is
  // lost: 0x0001E240 with cavern 1 becomes 0x0001E241.
  build.shape_seed = (request.shape_seed & ~1u) | (request.cavern & 1u);
  build.decoration_seed = request.decoration_seed;
  build.top_border = request.top_border;
  build.roughness_short = request.roughness_short;
  build.roughness_long = request.roughness_long;
  build.object_amount = request.object_amount;
  build.request_tag = identity;
  // A missing drawing or one of another size is passed over without an error, and the build keeps
  // its default kind.
  if (request.drawing_mode != 0 && drawing && drawing->size() == kDrawingBytes) {
    build.kind = 1;
    // The bytes are copied into the build request, so later strokes that paint the document's
    // drawing in place do not reach a build already prepared.
    build.drawing = std::make_shared<const terrain::OneBitPlane>(
        terrain::OneBitPlane{*drawing, kDrawingWidth, kDrawingHeight});
  }
  return build;
}

}  // namespace zk::terrain_document
