// The theme artwork's layer builders on arbitrary bytes: the sky gradient, a plain theme sprite and
// the debris, each with and without a presentation palette. A result keeps its bounds (RGBA of
// width x height pixels with binary alpha, one class byte 0 to 3 per pixel, a palette image exactly
// when there is an identity), and a refusal is a sentence. The first byte picks the layer.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/spr_decode.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace {

using namespace zk;

// Renders the frame a phase selects, stored index v as grey v (0 transparent).
class FuzzArtworkRenderer final : public presentation::AtlasFrameServices {
 public:
  // Chains the reader's steps for one phase: envelope, metadata, frame cache, decoded frame, then
  // RGBA. Each step needs the result of the one before, so the first refusal ends the call, and
  // its message is carried over into the text error that this interface returns.
  [[nodiscard]] std::expected<presentation::RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes bytes, formats::SprProfile profile, std::int32_t phase) const override {
    auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
    if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
    auto metadata = formats::parse_spr_metadata(*envelope, profile);
    if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
    // One entry per palette colour, shifted up by one so that 0 stays free for transparent pixels:
    // colour 0 maps to 1, and with 80 colours the last maps to 80.
    std::vector<std::uint8_t> identity(envelope->palette_count);
    for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::uint8_t>(i + 1);
    auto cache = formats::new_spr_frame_cache(*metadata, identity);
    if (!cache) return std::unexpected(base::TextError(cache.error().message()));
    auto frame = formats::decode_spr_phase_frame(*cache, phase);
    if (!frame) return std::unexpected(base::TextError(frame.error().message()));
    presentation::RenderedSpriteFrame out;
    out.width = static_cast<std::uint16_t>(frame->selection.width);
    out.height = static_cast<std::uint16_t>(frame->selection.height);
    out.geometry = frame->selection;
    // The buffer starts as all zeros, so a pixel skipped below is already transparent black. A
    // value of 7 becomes 7, 7, 7, 255, which keeps alpha at 0 or 255 as check_frame demands.
    out.rgba.assign(frame->pixels.size() * 4, 0);
    for (std::size_t i = 0; i < frame->pixels.size(); ++i) {
      const std::uint8_t v = frame->pixels[i];
      if (v == 0) continue;
      out.rgba[4 * i] = out.rgba[4 * i + 1] = out.rgba[4 * i + 2] = v;
      out.rgba[4 * i + 3] = 255;
    }
    return out;
  }
  // The interface requires this method. It refuses without looking at the frames, so a layer
  // builder can rely on the preview method alone.
  [[nodiscard]] std::expected<presentation::SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const presentation::AtlasFrameInput>) const override {
    return std::unexpected(base::TextError("unused"));
  }
};

// Holds the rules shared by the frames of all layers. The identity buffer may be absent, but the
// RGBA buffer may not, and its size is checked first because the alpha loop walks it from byte 3
// in steps of 4.
void check_frame(const presentation::ArtworkBuffer& rgba, const presentation::ArtworkBuffer& identity,
                 const presentation::LayerRecipientState& recipient, std::size_t width, std::size_t height) {
  const std::size_t pixels = width * height;
  require(rgba && rgba->size() == 4 * pixels);
  for (std::size_t i = 3; i < rgba->size(); i += 4) require((*rgba)[i] == 0 || (*rgba)[i] == 255);
  if (identity) {
    require(identity->size() == pixels);
    for (const std::uint8_t c : *identity) require(c <= 3);
  }
  // A recipient is valid exactly when it has a cached image, and a valid one also needs the
  // identity buffer. The reverse is not demanded: identity may be present while the recipient is
  // not valid.
  require(recipient.valid == recipient.cached_image.has_value());
  require(!recipient.valid || identity);
  // A freshly built layer has no shading, texture or fade pair yet, so these must still hold their
  // empty values.
  require(!recipient.shaded_image && !recipient.texture && recipient.stored_pair == presentation::FadePair{});
}

// Returns true only for a refusal that carries a message. Callers return at once on true, which is
// what lets them dereference the outcome afterwards.
template <typename T>
bool refused(const std::expected<T, base::TextError>& outcome) {
  if (outcome) return false;
  require(!outcome.error().message().empty());
  return true;
}

// The low two bits of the layer byte pick the builder, so all 256 values are usable. A null
// palette runs the same builders without presentation colours.
void check_layers(base::Bytes bytes, std::uint8_t layer, const presentation::PresentationPalette* palette) {
  switch (layer % 4) {
    case 0: {
      const auto gradient = presentation::gradient_artwork(bytes, palette);
      if (refused(gradient)) return;
      require(gradient->width == 64);
      check_frame(gradient->rgba, gradient->palette_identity, gradient->recipient, 64, gradient->height);
      // The sky has no transparent pixels, which is stricter than the 0 or 255 that check_frame
      // accepts.
      for (std::size_t i = 3; i < gradient->rgba->size(); i += 4) require((*gradient->rgba)[i] == 255);
      return;
    }
    case 1: {
      // The third bit of the layer byte chooses the last argument: byte 1 gives 3, while byte 5
      // gives 5 % 4 = 1, the same builder, but 5 % 8 = 5 and so 2.
      const auto plain = presentation::plain_theme_frames(bytes, palette, layer % 8 < 4 ? 3 : 2);
      if (refused(plain)) return;
      require(plain->frames.size() == plain->header.frame_count);
      for (const presentation::PlainLayerFrame& frame : plain->frames)
        check_frame(frame.rgba, frame.palette_identity, frame.recipient, frame.width, frame.height);
      return;
    }
    default: {
      const auto profile = layer % 4 == 2 ? formats::SprProfile::Packed80 : formats::SprProfile::Theme80;
      const auto debris = presentation::debris_artwork(bytes, profile, palette, FuzzArtworkRenderer{});
      if (refused(debris)) return;
      require(debris->frames.size() == debris->header.frame_count);
      for (const auto& frame : debris->frames) {
        // A debris entry may be empty. It still counts towards the header's frame count above, but
        // has no buffers to check.
        if (frame)
          check_frame(frame->rgba, frame->palette_identity, frame->recipient, frame->width, frame->height);
      }
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The layer byte must exist before data[0] is read and size - 1 is formed, which would wrap
  // around at size 0.
  if (size == 0) return 0;
  const base::Bytes bytes(data + 1, size - 1);
  check_layers(bytes, data[0], nullptr);
  // The input's own colours registered in the layer's groups, so that the palette paths get past
  // their group lookups.
  presentation::PaletteGroups groups = presentation::new_palette_groups();
  (void)presentation::register_scene_sprite_palette(groups[0], bytes, 0);
  (void)presentation::register_scene_sprite_palette(groups[1], bytes, presentation::kPlainThemeSpriteFlag);
  (void)presentation::register_scene_sprite_palette(groups[2], bytes, presentation::kPlainThemeSpriteFlag);
  // The groups are moved into the table, so every registration in them has to be done before this
  // call.
  presentation::PresentationPalette palette =
      presentation::build_presentation_colour_table(std::move(groups));
  palette.registrations.push_back({presentation::kDebrisSpriteId, 1});
  check_layers(bytes, data[0], &palette);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  // Adds two seeds per record: the layer byte with the whole record, and the same without its last
  // two bytes, to reach the refusals for cut-off input. The record must hold at least one byte, or
  // the shortened size would wrap below zero.
  const auto add = [&](std::uint8_t layer, const std::vector<std::uint8_t>& record) {
    std::vector<std::uint8_t> seed = {layer};
    seed.insert(seed.end(), record.begin(), record.end());
    seeds.push_back(seed);
    seed.resize(seed.size() - 2);
    seeds.push_back(seed);
  };
  add(0, write_sample_img8(8, 12, 6));
  add(0, write_sample_img8(4, 3, 2));
  const std::vector<SprFrameImage> plain = {sample_spr_frame(6, 3, 3, 1), sample_spr_frame(8, 2, 3, 2)};
  add(1, write_plain_theme_spr(3, 8, 4, 0, plain));
  // The same sprite as the seed before; only the layer byte differs, to take the other argument
  // value of the plain builder.
  add(5, write_plain_theme_spr(3, 8, 4, 0, plain));
  const std::vector<SprFrameImage> debris = {sample_spr_frame(6, 3, 5, 1), sample_spr_frame(4, 2, 7, 2)};
  add(2,
      write_spr(packed_spr_spec(formats::SprProfile::Packed80, 6, 3, formats::kSprFlagPingPong, debris, 1)));
  add(3, write_spr(theme_spr_spec(formats::SprProfile::Theme80, 6, 3, 0, debris)));
  return seeds;
}
