// The sound-bank tool's resources. The executable is only ever read: its resource tree through the
// front end's checked lookups, its strings through the front end's string tables, its dialogs through
// the template parser and its bitmap rows through the front end's indexed row decoder.
#include "zk/bank_frontend/bank_tool_resources.h"

#include <algorithm>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/indexed_dib.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/frontend_menu/string_tables.h"
#include "zk/frontend_templates/dialog_template.h"

namespace zk::bank_frontend {
namespace {

constexpr std::size_t kDibHeaderBytes = 40;

// The offset is tested before the subtraction, which could otherwise wrap. With 10 bytes, offset 9
// leaves 1 and gives nothing. The low byte comes first, so 0x28 0x00 reads as 40.
std::optional<std::uint16_t> read_u16(base::Bytes bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The strings of one language the tool has; none when they do not load.
std::optional<frontend_menu::OriginalStringTable> string_table(base::Bytes executable,
                                                               std::uint16_t language) {
  auto catalog = frontend_menu::load_frontend_string_tables(executable, language);
  if (!catalog) return std::nullopt;
  return std::move(catalog->strings);
}

// The first language in which the tool has dialog `id`, tried in order.
std::vector<std::uint16_t> dialog_languages(std::uint16_t id, BankToolLanguage language) {
  // The chosen language comes before the neutral one, and US English is a last resort for a single
  // dialog. The caller stops at the first hit, so the order decides which translation is used.
  std::vector<std::uint16_t> order;
  if (language.chosen) order.push_back(language.language);
  order.push_back(kBankToolNeutralLanguage);
  if (id == kBankToolUsEnglishDialog) order.push_back(kBankToolUsEnglish);
  return order;
}

}  // namespace

// Works in one pass and never looks at a kept character again, so "Save && &Open" becomes "Save &
// Open" and a final "&" disappears.
std::string strip_accelerator_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    // "&&" and "&x" both keep the character after the mark; a mark at the end goes.
    if (i + 1 < text.size()) out.push_back(text[++i]);
  }
  return out;
}

// Little-endian, with the same bounds test as the 16-bit reader. Each byte is widened before its
// shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::optional<std::uint32_t> read_tool_u32(base::Bytes bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Accepts an uncompressed, single-plane bitmap of 4 or 8 bits with a 40-byte header, and gives
// nothing for other forms. The checks are ordered so that a field is bounded before it enters a
// size calculation.
std::optional<BankToolBackground> decode_bank_tool_background(base::Bytes dib) {
  if (dib.size() < 16) return std::nullopt;
  const std::optional<std::uint32_t> header = read_tool_u32(dib, 0);
  const std::optional<std::uint16_t> planes = read_u16(dib, 12);
  // A field that could not be read is an empty optional, which compares unequal to the number.
  // Missing and wrong values are thus refused by the same test.
  if (header != kDibHeaderBytes || planes != 1) return std::nullopt;
  const std::optional<std::uint32_t> compression = read_tool_u32(dib, 16);
  const std::optional<std::uint16_t> bits = read_u16(dib, 14);
  if (compression != 0 || !bits || (*bits != 4 && *bits != 8)) return std::nullopt;
  const std::optional<std::uint32_t> width = read_tool_u32(dib, 4);
  const std::optional<std::uint32_t> height_field = read_tool_u32(dib, 8);
  if (!width || !height_field) return std::nullopt;
  // The sign carries the row order: a negative height means the rows are stored from the top down.
  // It is kept for the decoder, while the sizes use the magnitude.
  const auto height_signed = static_cast<std::int32_t>(*height_field);
  // The magnitude in 64 bits: the most negative height has none in 32.
  const std::int64_t height = height_signed < 0 ? -std::int64_t{height_signed} : std::int64_t{height_signed};
  if (*width < 1 || *width > kMaxBankToolBackgroundSide || height < 1 || height > kMaxBankToolBackgroundSide)
    return std::nullopt;
  const std::optional<std::uint32_t> colours_used = read_tool_u32(dib, 32);
  if (!colours_used) return std::nullopt;
  // A colour count of 0 stands for the full palette, which is 16 entries at 4 bits and 256 at 8
  // bits. A larger count than the depth can address is refused.
  const std::uint64_t most = std::uint64_t{1} << *bits;
  const std::uint64_t colours = *colours_used == 0 ? most : *colours_used;
  if (colours > most) return std::nullopt;
  // Every size in 64 bits from fields bounded above: nothing can wrap, and nothing is taken before
  // the bytes are known to be there.
  const std::uint64_t palette_end = kDibHeaderBytes + 4 * colours;
  if (palette_end > dib.size()) return std::nullopt;
  // Rows are padded to 4 bytes. Five pixels at 4 bits are 20 bits and take 4 bytes, while five at
  // 8 bits are 40 bits and take 8.
  const std::uint64_t stride = (std::uint64_t{*bits} * *width + 31) / 32 * 4;
  const auto rows = static_cast<std::uint64_t>(height);
  // The palette is already known to fit, so the subtraction cannot wrap.
  if (stride * rows > dib.size() - palette_end) return std::nullopt;
  const base::Bytes palette = dib.subspan(kDibHeaderBytes, static_cast<std::size_t>(4 * colours));
  const base::Bytes pixels = dib.subspan(static_cast<std::size_t>(palette_end));
  std::vector<std::uint8_t> rgba =
      frontend_menu::decode_indexed_rows(palette, pixels, *width, static_cast<std::uint32_t>(rows), *bits,
                                         height_signed < 0, frontend_menu::kNoDibColourKey);
  if (rgba.empty()) return std::nullopt;
  return BankToolBackground{
      .width = *width, .height = static_cast<std::uint32_t>(rows), .rgba = std::move(rgba)};
}

// Reads strings, background and dialogs in turn. Something that is merely absent is left out, but
// a failed lookup, a background that does not decode or a dialog that is too large or does not
// parse rejects the whole result, so callers never get a half-read set of those.
std::optional<BankToolResources> read_bank_tool_resources(base::Bytes executable, BankToolLanguage language) {
  if (executable.size() > kMaxBankToolBytes) return std::nullopt;
  auto image = formats::open_frontend_image(executable);
  if (!image) return std::nullopt;
  auto blocks = frontend_menu::frontend_string_blocks(*image);
  if (!blocks) return std::nullopt;
  const std::vector<std::uint16_t> languages = frontend_menu::frontend_languages(*blocks);
  // The binary search depends on the language list being in ascending order.
  const auto has = [&](std::uint16_t id) { return std::ranges::binary_search(languages, id); };

  BankToolResources resources;
  // Captions are taken only from a chosen language that the tool has. Hints follow that language
  // too, and otherwise fall back to a fixed one, so hints can be present while captions are not.
  // Strings that fail to load leave the table empty without failing the read.
  if (language.chosen && has(language.language)) {
    resources.captions = string_table(executable, language.language);
    resources.hint_texts = string_table(executable, language.language);
  } else if (has(kBankToolHintLanguage)) {
    resources.hint_texts = string_table(executable, kBankToolHintLanguage);
  }

  auto bitmap = frontend_menu::find_resource_path(*image, frontend_menu::kBitmapResourceType,
                                                  kBankToolBackgroundBitmap, false, 0);
  // Two levels are tested: the outer one says whether the lookup itself worked, the inner one
  // whether the bitmap was found. A tool without the bitmap is accepted and has no background.
  if (!bitmap) return std::nullopt;
  if (*bitmap) {
    resources.background = decode_bank_tool_background(**bitmap);
    if (!resources.background) return std::nullopt;
  }

  for (const std::uint16_t id : kBankToolDialogs) {
    std::optional<base::Bytes> found;
    for (const std::uint16_t tried : dialog_languages(id, language)) {
      auto leaf =
          frontend_menu::find_resource_path(*image, frontend_menu::kDialogResourceType, id, true, tried);
      // A lookup error ends the read, whereas an empty leaf moves on to the next language.
      if (!leaf) return std::nullopt;
      if (*leaf) {
        found = **leaf;
        break;
      }
    }
    // A dialog found in none of its languages has no entry in the map, so users of the map must
    // expect a missing id.
    if (!found) continue;
    if (found->size() > kMaxBankToolDialogBytes) return std::nullopt;
    auto dialog = frontend_templates::parse_dialog_template(*found);
    if (!dialog) return std::nullopt;
    resources.dialogs.emplace(id, std::move(*dialog));
  }
  return resources;
}

// The store and language are recorded even when nothing could be read. The cache then still counts
// as current, and a failed read need not be repeated for the same inputs.
BankToolCache load_bank_tool_resources(std::shared_ptr<const assets::AssetStore> store,
                                       const data_detection::BankToolBytes& tool, BankToolLanguage language) {
  BankToolCache cache{.resources = std::nullopt, .game_data = std::move(store), .language = language};
  if (cache.game_data != nullptr && tool != nullptr) cache.resources = read_bank_tool_resources(*tool, language);
  return cache;
}

void register_bank_tool_background(BankToolCache& cache, const ui::UiContext& context) {
  // Dropped first, so a cache without a background does not keep a texture from before.
  cache.background_texture.reset();
  if (!cache.resources || !cache.resources->background) return;
  const BankToolBackground& background = *cache.resources->background;
  ui::TextureOptions options;
  options.wrap_mode = kRepeatingWrap;
  cache.background_texture =
      ui::load_ui_texture(context, std::string(kBankBackgroundTexture),
                          ui::color_image_from_rgba({background.width, background.height}, background.rgba), options);
}

// The store is compared by address. The cache shares ownership of its store, so that address
// cannot be reused by another one while the cache lives. Language values are ignored when neither
// side has chosen one.
bool bank_tool_cache_current(const BankToolCache& cache, const assets::AssetStore* store,
                             BankToolLanguage language) {
  if (cache.game_data.get() != store || cache.language.chosen != language.chosen) return false;
  return !language.chosen || cache.language.language == language.language;
}

}  // namespace zk::bank_frontend
