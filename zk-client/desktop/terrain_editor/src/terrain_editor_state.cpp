// The editor block's field refresh, the family's centre card, the drawing inversion, the workshop's
// card and the front-end texts.

#include "zk/terrain_editor/terrain_editor_state.h"

#include <algorithm>
#include <charconv>

#include "zk/hints/accessible_text.h"
#include "zk/terrain/terrain_math.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor {

namespace {

// The current terrain's drawing as a family picture: the card's own when the bytes agree, so that an
// unchanged drawing is never copied.
SharedFamilyPicture centre_picture(const TerrainChoice& terrain, const SharedFamilyPicture& card_picture) {
  // With drawing mode 0 the result is null even if drawing bytes are still present, which matches
  // what `card_drawing_consistent` expects of a card.
  if (terrain.request.drawing_mode == 0 || terrain.drawing == nullptr) return nullptr;
  const std::vector<std::uint8_t>& bytes = *terrain.drawing;
  if (card_picture != nullptr && card_picture->width == terrain::kDrawingWidth &&
      card_picture->height == terrain::kDrawingHeight && card_picture->bytes == bytes)
    return card_picture;
  return std::make_shared<const TerrainFamilyPicture>(
      TerrainFamilyPicture{bytes, terrain::kDrawingWidth, terrain::kDrawingHeight});
}

// Compares by content, so that `sync_family_center` can tell an edited terrain from a repeated
// call.
bool same_card_request(const terrain::TerrainRequest& a, const terrain::TerrainRequest& b) noexcept {
  return a.shape_seed == b.shape_seed && a.decoration_seed == b.decoration_seed &&
         a.top_border == b.top_border && a.object_amount == b.object_amount &&
         a.drawing_mode == b.drawing_mode && a.cavern == b.cavern && a.roughness_short == b.roughness_short &&
         a.roughness_long == b.roughness_long && a.theme == b.theme && a.water == b.water;
}

}  // namespace

// The draft that stands before a terrain exists; `refresh_terrain_fields` replaces it as soon as
// there is a current terrain.
terrain::TerrainRequest initial_request_draft() {
  terrain::TerrainRequest request;
  request.theme = std::string(kDefaultTheme);
  request.water = std::string(kDefaultWater);
  request.roughness_short = 50;
  request.roughness_long = 50;
  request.object_amount = 100;
  return request;
}

// The largest 32-bit value, 4294967295, has ten digits, so the buffer suffices and the conversion
// cannot fail. No terminator is written; the length comes from the returned end pointer.
std::string decimal_text(std::uint32_t value) {
  char buffer[16];
  const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end.ptr);
}

// Bit 0 of the shown code tells the kind of terrain, whatever the seed holds there. Seed 1234 with
// cavern 1 shows as 1235, and seed 1235 with cavern 0 shows as 1234.
std::uint32_t shown_shape_code(const terrain::TerrainRequest& request) noexcept {
  return (request.shape_seed & ~std::uint32_t{1}) | (request.cavern & 1U);
}

// Brings the edit fields back in line with the document. Without a current terrain the draft and
// the texts keep their values, but the mask is still marked for a full upload.
void refresh_terrain_fields(TerrainEditorState& editor) {
  if (const std::optional<TerrainChoice>& current = editor.document.current) {
    editor.request_draft = current->request;
    // A terrain that came from a typed or stored code shows that text as it was recorded. Only
    // without one is a number derived from the request.
    if (current->source_code) {
      editor.shape_code_text = current->source_code->provenance;
      editor.shape_code_kind = current->source_code->kind;
    } else {
      editor.shape_code_text = decimal_text(shown_shape_code(current->request));
      editor.shape_code_kind = ShapeCodeKind::ShapeCode;
    }
    editor.decoration_seed_text = decimal_text(current->request.decoration_seed);
  }
  sync_family_center(editor);
  editor.mask_texture_revision.reset();
}

// Card 0 of the family stands for the current terrain. When nothing differs the method returns
// early, which keeps the card's thumbnail and label and does not mark the family as changed.
void sync_family_center(TerrainEditorState& editor) {
  const std::optional<TerrainChoice>& current = editor.document.current;
  if (!current || !editor.terrain_family) return;
  TerrainFamily& family = *editor.terrain_family;
  TerrainFamilyCard& centre = family.cards[0];
  // A terrain without a landscape type takes the card's own preference, so the missing type alone
  // never counts as a difference.
  const std::uint8_t preference = current->landscape_type.value_or(centre.preference);
  SharedFamilyPicture picture = centre_picture(*current, centre.drawing);
  if (same_card_request(centre.request, current->request) && same_family_picture(centre.drawing, picture) &&
      centre.preference == preference)
    return;
  centre.request = current->request;
  // Copied here and moved on the next line, so the card and the family's picture list share one
  // picture.
  centre.drawing = picture;
  family.pictures[0] = std::move(picture);
  centre.preference = preference;
  // The old name no longer fits the edited terrain. The pointer is left non-null but empty, a case
  // that `workshop_terrain_card` tests for.
  centre.label = std::make_shared<const std::string>();
  // The old thumbnail shows the previous terrain, so it must not stay beside the new request.
  family.thumbnails[0].reset();
  editor.family_dirty = true;
}

// Works on a copy of the drawing, so the current terrain is changed only through the import. An
// import error is handed back as plain text.
std::expected<void, std::string> invert_document_drawing(TerrainEditorState& editor) {
  const std::optional<TerrainChoice>& current = editor.document.current;
  if (!current) return std::unexpected(std::string(kNoTerrainToInvertText));
  terrain::OneBitPlane inverted{{}, terrain::kDrawingWidth, terrain::kDrawingHeight};
  if (current->drawing != nullptr) inverted.bytes = *current->drawing;
  // `~` widens the byte to an `int`, and the cast keeps the low eight bits: 0x0F becomes 0xF0.
  std::ranges::transform(inverted.bytes, inverted.bytes.begin(),
                         [](std::uint8_t byte) { return static_cast<std::uint8_t>(~byte); });
  std::expected<void, base::TextError> imported =
      terrain_document::import_terrain_drawing(editor.document, inverted);
  if (!imported) return std::unexpected(std::string(imported.error().message()));
  return {};
}

// A running data operation or a failed inversion changes only the status text; the draft, the card
// and the mask revision stay as they were.
void invert_terrain_drawing(TerrainEditorState& editor, bool data_operation_running) {
  if (data_operation_running) {
    editor.editor_status = std::string(kDataOperationBusyText);
    return;
  }
  std::expected<void, std::string> inverted = invert_document_drawing(editor);
  if (!inverted) {
    editor.editor_status = std::move(inverted.error());
    return;
  }
  // Only this field of the draft is set, so other edits that have not been applied survive, unlike
  // in `refresh_terrain_fields`. The document already holds the inverted drawing, which the card
  // update below reads.
  editor.request_draft.drawing_mode = 1;
  sync_family_center(editor);
  editor.mask_texture_revision.reset();
  editor.last_brush_point.reset();
  editor.editor_status = std::string(kTerrainInvertedText);
}

// Without a thumbnail both its id and its size keep their defaults. With a thumbnail but no
// context the id is set and the size is not.
WorkshopTerrainCard workshop_terrain_card(const TerrainFamilyCard& card, const ui::TextureHandle* thumbnail,
                                          const ui::UiContext* context) {
  WorkshopTerrainCard shown;
  if (thumbnail != nullptr) {
    shown.thumbnail = thumbnail->id();
    if (context != nullptr) {
      const std::array<std::uint64_t, 2> size = ui::texture_meta(*context, thumbnail->id());
      shown.thumbnail_size = {static_cast<float>(size[0]), static_cast<float>(size[1])};
    }
  }
  shown.code = terrain::format_terrain_code(card.request);
  // The label is passed on only if it is printable ASCII throughout. The conversion to `unsigned
  // char` matters because `char` may be signed, and the bytes of "é" would then be negative. A
  // rejected label leaves the field at its default.
  if (card.label != nullptr && !card.label->empty() && std::ranges::all_of(*card.label, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E;
      }))
    shown.label = *card.label;
  shown.cavern = card.request.cavern != 0;
  shown.has_theme = !card.request.theme.empty();
  return shown;
}

// The fallback is for a missing string only; an entry that exists but is empty is returned empty.
std::string frontend_text_or(const frontend_menu::FrontendStringTables& texts, std::uint16_t id,
                             std::string_view fallback) {
  std::optional<std::string> text = hints::original_string(texts, id);
  return text ? std::move(*text) : std::string(fallback);
}

}  // namespace zk::terrain_editor
