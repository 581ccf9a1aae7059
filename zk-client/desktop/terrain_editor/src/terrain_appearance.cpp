// The appearance upload.

#include "zk/terrain_editor/terrain_appearance.h"

#include <optional>
#include <utility>

#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/texture_filter.h"

namespace zk::terrain_editor {

namespace {

// The three fields are cleared together, so a later upload with the same fingerprint cannot be
// taken for one that is already shown.
void drop_appearance(TerrainEditorState& editor) {
  editor.appearance_texture.reset();
  editor.appearance_fingerprint.reset();
  editor.appearance_terrain.reset();
}

// A failed upload leaves no older appearance on show: the texture is dropped before the error is
// returned.
std::unexpected<std::string> refuse(TerrainEditorState& editor, std::string_view text) {
  drop_appearance(editor);
  return std::unexpected(std::string(text));
}

}  // namespace

std::expected<void, std::string> upload_terrain_appearance(
    TerrainEditorState& editor, const ui::UiContext& context, TerrainPreview preview,
    const AppearanceFingerprint& fingerprint, std::uint64_t flags, ScenePreviewScaleMode scale_mode) {
  const TerrainPreview consumed = std::move(preview);
  // Starting the product with a `std::size_t` makes the multiplication run in that type: a 100 by
  // 50 preview needs 20000 bytes.
  const std::size_t expected_bytes = std::size_t{4} * consumed.width * consumed.height;
  // A record whose bytes do not fill its size has no usable image either.
  if (consumed.rgba == nullptr || consumed.width == 0 || consumed.height == 0 ||
      consumed.rgba->size() != expected_bytes)
    return refuse(editor, kAppearanceUnavailableText);
  // Without a known limit the size check is passed over and the upload goes ahead.
  const std::optional<float> side =
      ui::with_input(context, [](ui::InputState& input) { return input.frame.max_texture_side; });
  if (side && (*side < static_cast<float>(consumed.width) || *side < static_cast<float>(consumed.height)))
    return refuse(editor, kAppearanceTooLargeText);

  // These fields are set before the fingerprint test, so an unchanged image still takes on the new
  // flags and the document's present revision.
  editor.appearance_flags = flags;
  editor.appearance_revision = editor.document.revision;
  // Only the low byte of the flags is compared, so higher bits do not matter here. In the other
  // cases the landscape of an earlier appearance must not linger.
  if ((flags & 0xFFU) == kAppearanceComplete && editor.document.current)
    editor.appearance_terrain = editor.document.current->landscape;
  else
    editor.appearance_terrain.reset();

  // The texture is tested as well as the fingerprint, because a match is of no use when nothing is
  // loaded.
  if (editor.appearance_fingerprint == fingerprint && editor.appearance_texture) return {};
  ui::ColorImage image = ui::color_image_from_rgba({consumed.width, consumed.height}, *consumed.rgba);
  const ui::TextureOptions options = scale_mode == ScenePreviewScaleMode::Classic
                                         ? ui::TextureOptions{}
                                         : ui::texture_filter_options(ui::TextureFilter::Linear);
  editor.appearance_texture =
      ui::load_ui_texture(context, std::string(kAppearanceTextureName), std::move(image), options);
  // Recorded after the texture is in place, so that a later match stands for pixels that were
  // really loaded.
  editor.appearance_fingerprint = fingerprint;
  return {};
}

// Other methods ask for a full upload by resetting `mask_texture_revision`: an empty optional
// differs from every revision, so the comparison below succeeds whenever a mask texture exists.
bool keep_terrain_mask_current(TerrainEditorState& editor, const ui::UiContext& context) {
  terrain_document::TerrainDocument& document = editor.document;
  // Only a forgotten revision forces the whole mask up again: a brush stroke's newer revision goes
  // up as its changed rectangle.
  if (document.mask_texture && editor.mask_texture_revision != document.mask_texture->revision)
    document.mask_texture->revision = document.revision + 1;
  if (!terrain_document::upload_terrain_mask_texture(document, context)) return false;
  // Recorded only after a successful upload. A failed one leaves the old value, so a forgotten
  // revision stays forgotten and the next call tries again.
  editor.mask_texture_revision = document.revision;
  return true;
}

}  // namespace zk::terrain_editor
