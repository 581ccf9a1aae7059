// Reading the captions out of the executable, checking their texts, and formatting root captions and
// status texts.
#include "zk/root_captions/root_captions.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/ascii.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/pe32.h"

namespace zk::root_captions {
namespace {

using base::TextError;

// The unexpected value converts to any std::expected that has TextError as its error, so functions
// with different result types can all return it directly.
std::unexpected<TextError> fail(const char* sentence) {
  return std::unexpected(TextError(sentence));
}

// The pointer arrays of the 21 caption tables and their sizes; tables 5 to 19 are the kill tables.
constexpr std::array<std::uint32_t, kCaptionTableCount> kTableAddresses = {
    0x47F4D0, 0x47F500, 0x47F518, 0x47F538, 0x47F388, 0x47F558, 0x47F5A8,
    0x47F5D8, 0x47F600, 0x47F618, 0x47F638, 0x47F660, 0x47F680, 0x47F6A0,
    0x47F6C8, 0x47F6E0, 0x47F700, 0x47F718, 0x47F728, 0x47F740, 0x47F3B8};
// Counts leave out the null word that ends each array. Table 1 has 5 texts, so it takes 6 words or
// 24 bytes from 0x47F500 and ends at 0x47F518, where table 2 starts. No size may be 0, because
// select_root_caption divides by it.
constexpr std::array<std::size_t, kCaptionTableCount> kTableSizes = {10, 5, 6, 6, 10, 18, 11, 9, 5, 6, 8,
                                                                     6,  6, 8, 4, 6,  4,  3,  5, 5, 17};
// A kill count n uses table 4 + n, so 1 gives table 5 and 15 gives table 19.
constexpr std::size_t kFirstKillTable = 5;
// The table of kind 6. It does not follow the kinds' own numbering, as the kill tables fill 5 to
// 19.
constexpr std::size_t kActivationTable = 20;
// The executable's own index of the kill tables, which must name them in order.
constexpr std::uint32_t kKillIndexAddress = 0x47F8E0;

constexpr std::uint32_t kStatusNameAddress = 0x4797CC;
// The pointer slots of the status weapon names, in weapon order.
constexpr std::array<std::uint32_t, kStatusWeaponNameCount> kWeaponNameSlots = {
    0x47F818, 0x47F81C, 0x47F820, 0x47F8C8, 0x47F824, 0x47F828, 0x47F82C, 0x47F834, 0x47F83C, 0x47F840,
    0x47F844, 0x47F848, 0x47F84C, 0x47F850, 0x47F854, 0x47F88C, 0x47F858, 0x47F85C, 0x47F8B0, 0x47F8C4,
    0x47F870, 0x47F874, 0x47F878, 0x47F87C, 0x47F8CC, 0x47F884, 0x47F880, 0x47F888, 0x47F894, 0x47F898,
    0x47F8A4, 0x47F890, 0x47F8A8, 0x47F830, 0x47F8C0, 0x47F8AC, 0x47F838, 0x47F860, 0x47F864, 0x47F868,
    0x47F8B8, 0x47F8BC, 0x47F8B4, 0x47F86C, 0x47F8A0, 0x47F89C, 0x47F8D0, 0x47F8D4};

// The contract lists the placeholder letters in the order they must appear: "ds" asks for "%d"
// first and "%s" after it. "%%" is not listed, since it takes no argument.
struct StatusFormat {
  std::uint32_t address;
  std::string_view contract;
};
// The position in this array is the format number that callers pass to status_format_contract()
// and use in status_formats, so entries cannot be reordered freely even where two contracts are
// equal.
constexpr std::array<StatusFormat, kStatusFormatCount> kStatusFormats = {{{0x478AC8, "s"},
                                                                          {0x478AC0, "d"},
                                                                          {0x478AB8, "ds"},
                                                                          {0x478AA8, "ss"},
                                                                          {0x478A9C, "sd"},
                                                                          {0x4709E0, "ds"},
                                                                          {0x4709DC, "d"}}};

// Status texts: read at the address, or at the address held by the pointer word there.
struct StatusText {
  // Where through_pointer is set, this is the address of a word holding the text's address, not of
  // the text itself.
  std::uint32_t address;
  bool through_pointer;
};
constexpr std::array<StatusText, kStatusTextCount> kStatusTexts = {{{0x478AB4, false},
                                                                    {0x478AB0, false},
                                                                    {0x47F2E4, true},
                                                                    {0x47F2DC, true},
                                                                    {0x47F2E0, true},
                                                                    {0x47F8D8, true}}};

constexpr std::size_t kWordBytes = 4;

// Gives each PE failure a sentence of this module. The switch has no default, so compiler warnings
// can point out a kind without a case; the last return covers a value outside the enumeration.
std::string_view pe32_sentence(formats::Pe32Error::Kind kind) {
  using Kind = formats::Pe32Error::Kind;
  switch (kind) {
    case Kind::NotMzFile:
      return "Original captions require a bounded PE32 x86 data file.";
    case Kind::Truncated:
      return "Original caption data is truncated.";
    case Kind::DwordTruncated:
      return "Caption DWORD is truncated.";
    case Kind::OffsetOverflow:
      return "Original caption offset overflows.";
    case Kind::NotX86Sections:
      return "Original captions require PE32 x86 sections.";
    case Kind::UnsupportedHeaders:
      return "Unsupported original caption PE headers.";
    case Kind::ProfileDiffers:
      return "Original caption image base or PE32 profile differs.";
    case Kind::SectionTableTruncated:
      return "Original caption section headers are truncated.";
    case Kind::InvalidImageSize:
      return "Original caption image size is invalid.";
    case Kind::SectionOutsideProfile:
      return "Original caption section range overflows its profile.";
    case Kind::AmbiguousMapping:
      return "Ambiguous original caption section mapping.";
    case Kind::AddressBeforeImage:
      return "Caption pointer precedes its image.";
    case Kind::NoFileBackedSection:
      return "Caption pointer has no file-backed section.";
  }
  return "Original caption data is truncated.";
}

TextError from_pe32(const formats::Pe32Error& error) {
  return TextError(pe32_sentence(error.kind));
}

bool is_control(char c) {
  // Plain char may be signed. Without the cast an accented letter such as byte 0xE9 would be -23,
  // count as below 32 and be refused as a control byte.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// The executable's mapped image with the running count of the bytes taken from it.
class CaptionSource {
 public:
  explicit CaptionSource(formats::Pe32Image image) : image_(std::move(image)) {}

  std::expected<void, TextError> charge(std::size_t bytes) {
    // Compares with what is left instead of adding first. taken_ does not pass the limit, so the
    // subtraction cannot wrap, whereas the sum could. With 16,380 bytes taken, 4 more are accepted
    // and 5 are refused, and a refused charge leaves the count as it was.
    if (bytes > kMaxCaptionSelectionBytes - taken_) return fail("Original caption selection exceeds16KiB.");
    taken_ += bytes;
    return {};
  }

  // Does not charge anything. The result may hold fewer than `count` bytes, so each caller looks
  // at its size or its end before using it.
  std::expected<base::Bytes, TextError> read(std::uint32_t address, std::size_t count) const {
    auto bytes = formats::read_pe32_virtual(image_, address, count);
    if (!bytes) return std::unexpected(from_pe32(bytes.error()));
    return *bytes;
  }

  // A pointer word, charged; a short read gives `short_sentence`.
  std::expected<std::uint32_t, TextError> word(std::uint32_t address, const char* short_sentence) {
    ZK_TRY(charge(kWordBytes));
    const base::Bytes bytes = ZK_TRY(read(address, kWordBytes));
    // read_u32_le needs four bytes, so a short read must stop here.
    if (bytes.size() < kWordBytes) return fail(short_sentence);
    return base::read_u32_le(bytes, 0);
  }

  // The text at `address` that ends at a NUL within `limit` + 1 bytes, charged with its NUL.
  std::expected<std::string, TextError> terminated(std::uint32_t address, std::size_t limit,
                                                   const char* unterminated_sentence) {
    // One byte more than the limit leaves room for the NUL. With limit 32 the window is 33 bytes:
    // a 32-byte text has its NUL at index 32 and passes, and a 33-byte text has none in the window
    // and is refused.
    const base::Bytes window = ZK_TRY(read(address, limit + 1));
    const auto nul = std::ranges::find(window, std::uint8_t{0});
    if (nul == window.end()) return fail(unterminated_sentence);
    const auto length = static_cast<std::size_t>(nul - window.begin());
    // The charge covers the text and its NUL, not the whole window, and so has to wait until the
    // length is known.
    ZK_TRY(charge(length + 1));
    // Copies the bytes, so the result does not depend on the executable's buffer.
    return std::string(window.begin(), nul);
  }

 private:
  formats::Pe32Image image_;
  std::size_t taken_ = 0;
};

std::expected<void, TextError> check_status_text(std::string_view text) {
  // Percent signs are not looked at here, because this check also serves plain texts; formats go
  // through check_status_format as well.
  if (std::ranges::any_of(text, is_control))
    return fail("Actor status text contains a nonliteral control byte.");
  return {};
}

// Walks a status format against its contract.
std::expected<void, TextError> check_status_format(std::string_view text, std::string_view contract) {
  // How many contract letters have been matched so far. For contract "ds", "%d %s" takes it from 0
  // to 2, while "%s %d" fails at its first placeholder.
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 == text.size()) return fail("Actor status format ends with percent.");
    // Takes the letter directly after the percent sign, so widths and flags are refused: in "%5d"
    // the letter is '5', which no contract holds.
    const char letter = text[++i];
    if (letter == '%') continue;
    // The length is tested first, so a surplus placeholder is refused without reading past the end
    // of the contract.
    if (used == contract.size() || contract[used] != letter)
      return fail("Actor status format does not match its original argument contract.");
    ++used;
  }
  if (used != contract.size()) return fail("Actor status format omits an original argument.");
  return {};
}

std::expected<std::vector<std::string>, TextError> read_caption_table(CaptionSource& source,
                                                                      std::size_t table) {
  const std::size_t count = kTableSizes[table];
  // The array is read in one piece with its ending null word: 10 texts need 4 * 11 = 44 bytes.
  const std::size_t bytes = kWordBytes * (count + 1);
  ZK_TRY(source.charge(bytes));
  const base::Bytes words = ZK_TRY(source.read(kTableAddresses[table], bytes));
  if (words.size() < bytes) return fail("Original caption data is truncated.");
  // The null word must sit right after the last expected pointer. A table with more texts than
  // expected has a pointer there and is refused.
  if (base::read_u32_le(words, kWordBytes * count) != 0)
    return fail("Original caption table has no expected terminator.");
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Every text is charged by terminated() on top of the pointer words charged above. Two slots
    // that name the same text pay for it twice.
    std::string text = ZK_TRY(source.terminated(base::read_u32_le(words, kWordBytes * i), kMaxCaptionBytes,
                                                "Original caption is missing its bounded NUL terminator."));
    // Just the failure matters here. Whether the text takes a name is worked out again in
    // select_root_caption.
    ZK_TRY(check_caption_text(text));
    texts.push_back(std::move(text));
  }
  return texts;
}

// Shared by formats and plain texts. A format still needs check_status_format afterwards.
std::expected<std::string, TextError> read_status_text(CaptionSource& source, std::uint32_t address) {
  std::string text = ZK_TRY(
      source.terminated(address, kMaxStatusTextBytes, "Actor status text has no bounded NUL terminator."));
  ZK_TRY(check_status_text(text));
  return text;
}

}  // namespace

std::size_t caption_table_size(std::size_t table) noexcept {
  // An index outside the tables gives 0 instead of reading past the array.
  return table < kTableSizes.size() ? kTableSizes[table] : 0;
}

std::string_view status_format_contract(std::size_t format) noexcept {
  // The view points at constant data, so it stays valid for the whole run. An index out of range
  // gives an empty view.
  return format < kStatusFormats.size() ? kStatusFormats[format].contract : std::string_view{};
}

std::expected<bool, TextError> check_caption_text(std::string_view text) {
  if (std::ranges::any_of(text, is_control))
    return fail("Original caption contains a nonliteral control byte.");
  bool name = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // A percent sign at the very end yields '\0' here, which is neither 's' nor '%' and is
    // therefore refused below.
    const char letter = i + 1 < text.size() ? text[i + 1] : '\0';
    if (letter == 's' && !name) {
      name = true;
    } else if (letter != '%') {
      // A second "%s" ends up here too: `name` is already true, so the first branch is passed over
      // and 's' is not '%'.
      return fail("Unsupported original caption format.");
    }
    // Steps over the letter, so that "%%s" reads as a percent sign followed by a plain s and not
    // as a placeholder.
    ++i;
  }
  return name;
}

std::expected<OriginalCaptions, TextError> parse_original_captions(base::Bytes executable) {
  // Comes before the headers are parsed, so the limit also holds for callers that hand over bytes
  // directly.
  if (executable.size() > kMaxCaptionSourceBytes) return fail("Original caption source exceeds16MiB.");
  // One source serves all reads below, so they share one budget. It is a real limit beside the
  // per-text ones: the 158 table texts at 128 bytes plus NUL would come to 20,382 bytes, more than
  // the 16,384 allowed.
  CaptionSource source(ZK_TRY_WITH(formats::parse_pe32_image(executable, kCaptionImageBase), from_pe32));

  ZK_TRY(source.charge(kWordBytes * kKillTableCount));
  const base::Bytes index = ZK_TRY(source.read(kKillIndexAddress, kWordBytes * kKillTableCount));
  // The size is settled first, because the loop reads words from `index` and must not run past a
  // short result. Its 15 words must equal the addresses of tables 5 to 19 in order.
  bool index_matches = index.size() == kWordBytes * kKillTableCount;
  for (std::size_t i = 0; index_matches && i < kKillTableCount; ++i)
    index_matches = base::read_u32_le(index, kWordBytes * i) == kTableAddresses[kFirstKillTable + i];
  // Comes before any table is read, so a file with a different layout is refused before its
  // pointers are followed.
  if (!index_matches) return fail("Original caption kill-table mapping differs.");

  OriginalCaptions captions;
  for (std::size_t table = 0; table < kCaptionTableCount; ++table)
    captions.caption_tables[table] = ZK_TRY(read_caption_table(source, table));

  constexpr const char* kLongName = "Actor status name exceeds its32-byte descriptor bound.";
  captions.status_name = ZK_TRY(source.terminated(kStatusNameAddress, kMaxStatusNameBytes, kLongName));
  for (std::size_t i = 0; i < kStatusWeaponNameCount; ++i) {
    // Two steps for each name: the slot gives the text's address, and the text is then read there
    // under the 32-byte limit.
    const std::uint32_t name =
        ZK_TRY(source.word(kWeaponNameSlots[i], "Caption range crosses a file-backed section."));
    captions.status_weapon_names[i] = ZK_TRY(source.terminated(name, kMaxStatusNameBytes, kLongName));
  }

  // Reading order: five formats, the two direct texts, three texts through pointer words, the last
  // two formats, the last text through its pointer word.
  const auto format = [&](std::size_t i) -> std::expected<void, TextError> {
    // Stored before it is checked, which does no harm: a failure leaves the whole function and
    // drops `captions`.
    captions.status_formats[i] = ZK_TRY(read_status_text(source, kStatusFormats[i].address));
    return check_status_format(captions.status_formats[i], kStatusFormats[i].contract);
  };
  const auto text = [&](std::size_t i) -> std::expected<void, TextError> {
    // A local copy, since a text behind a pointer word replaces it with the address found there.
    std::uint32_t address = kStatusTexts[i].address;
    if (kStatusTexts[i].through_pointer)
      address = ZK_TRY(source.word(address, "Caption range crosses a file-backed section."));
    captions.status_texts[i] = ZK_TRY(read_status_text(source, address));
    return {};
  };
  // Each text goes to its own index, so the order does not change the result, but it decides which
  // sentence is given for a file with several faults. ZK_TRY inside the lambdas leaves just the
  // lambda, so each call needs its own ZK_TRY to pass the failure on.
  for (std::size_t i = 0; i < 5; ++i) ZK_TRY(format(i));
  for (std::size_t i = 0; i < 5; ++i) ZK_TRY(text(i));
  for (std::size_t i = 5; i < kStatusFormatCount; ++i) ZK_TRY(format(i));
  ZK_TRY(text(5));
  return captions;
}

std::expected<std::optional<OriginalCaptions>, TextError> original_captions_from_read(
    const std::expected<assets::AssetFile, assets::AssetError>& read) {
  if (!read) {
    // An absent file counts as success with no captions, so a match can go on without them. Other
    // read failures are passed on as errors.
    if (read.error().cause == assets::AssetError::Cause::Missing) return std::nullopt;
    return std::unexpected(TextError(assets::display_asset_error(read.error())));
  }
  // Both the indexed length and the bytes in hand are measured, because this function can be
  // called without the earlier length check in read_original_captions.
  if (read->length > kMaxCaptionSourceBytes || read->bytes.size() > kMaxCaptionSourceBytes)
    return fail("Original caption source exceeds16MiB.");
  // The path is the indexed one: the file itself, in any letter case, at the top of the folder.
  if (!base::ascii_equal_ignoring_case(read->path, kCaptionExecutable) || read->bytes.size() != read->length)
    return fail("Original caption source identity or length changed.");
  // Unwraps the parsed captions and wraps them again as a present optional, while a parse failure
  // returns from here.
  return ZK_TRY(parse_original_captions(read->bytes));
}

std::expected<std::optional<OriginalCaptions>, TextError> read_original_captions(
    const assets::AssetStore& store) {
  // The indexed length is checked before any byte is read, so an oversized file takes no memory.
  const auto entry = assets::lookup_asset_entry(store, kCaptionExecutable);
  // The file may also be found here and be missing at the later read; original_captions_from_read
  // handles that case in the same way.
  if (!entry) {
    if (entry.error().cause == assets::AssetError::Cause::Missing) return std::nullopt;
    return std::unexpected(TextError(assets::display_asset_error(entry.error())));
  }
  if (entry->get().length > kMaxCaptionSourceBytes) return fail("Original caption source exceeds16MiB.");
  return original_captions_from_read(assets::read_asset_file(store, kCaptionExecutable));
}

std::expected<std::optional<std::string>, TextError> select_root_caption(
    const std::optional<OriginalCaptions>& captions, std::uint32_t kind, std::uint32_t kill_count,
    std::uint8_t variant, std::string_view name) {
  // Comes before the arguments are looked at, so without captions even a kill count of 0 gives
  // nothing and not an error.
  if (!captions) return std::nullopt;
  // The table for kind 1 and for any kind above 6, which have no case of their own.
  std::size_t table = 1;
  switch (kind) {
    case 0:
      table = 0;
      break;
    case 2:
      table = 2;
      break;
    case 3:
      table = 3;
      break;
    case 4:
      table = 4;
      break;
    case 5:
      // Keeps the sum below within tables 5 to 19. A count of 0 would pick table 4, which belongs
      // to another kind, and 16 would pick the table of kind 6. For other kinds the count is
      // ignored.
      if (kill_count < 1 || kill_count > kKillTableCount) return fail("Caption kill count must be in1..=15.");
      table = 4 + kill_count;
      break;
    case 6:
      table = kActivationTable;
      break;
    default:
      break;
  }
  const std::vector<std::string>& texts = captions->caption_tables[table];
  // An empty table would make the modulo below divide by zero. Parsed captions have their full
  // tables, so a failure here means they were built in some other way.
  ZK_CHECK(!texts.empty(), "original caption tables hold their texts");
  // The same as a plain modulo: in a table of 10, variant 4 picks text 4 and variant 12 picks text
  // 2.
  const std::string& caption = texts[variant < texts.size() ? variant : variant % texts.size()];
  // Tells whether a name is needed and also guards the loop below, which takes any percent pair
  // other than "%s" to be "%%".
  const bool takes_name = ZK_TRY(check_caption_text(caption));
  std::string_view shown_name;
  if (takes_name) {
    // Without a NUL, find gives npos and the minimum turns that into the full size. A name of
    // "Bob", a NUL and more bytes is cut to 3.
    shown_name = name.substr(0, std::min(name.find('\0'), name.size()));
    // Measured after the cut at the NUL, and just for captions that show a name, so an overlong
    // name does not fail a caption without "%s".
    if (shown_name.size() > kMaxCaptionNameBytes) return fail("Caption name exceeds its128-byte host bound.");
  }
  std::string out;
  out.reserve(caption.size() + shown_name.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '%' && i + 1 < caption.size()) {
      // The name is appended as it stands and not scanned again, so a "%s" within it is shown
      // literally.
      out += caption[i + 1] == 's' ? shown_name : std::string_view("%");
      ++i;
    } else {
      out += caption[i];
    }
  }
  return out;
}

std::expected<void, TextError> format_actor_status_caption(std::string_view format,
                                                           std::span<const StatusCaptionArgument> arguments,
                                                           std::string& out) {
  // An empty format is refused even when there are no arguments.
  if (format.empty()) return fail("Actor status formatting did not consume its arguments.");
  constexpr const char* kDiffers = "Actor status formatting argument differs from its contract.";
  // The text is built apart from `out`, so an error halfway through leaves the caller's string
  // untouched.
  std::string formatted;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      formatted += format[i];
      continue;
    }
    if (i + 1 == format.size()) return fail("Actor status format ends with percent.");
    const char letter = format[++i];
    if (letter == '%') {
      formatted += '%';
    } else if (letter == 'd') {
      // The count is tested first, so a placeholder without an argument fails before
      // arguments[next] is read. A text given for "%d" fails in the same way; nothing is
      // converted.
      if (next == arguments.size() || !std::holds_alternative<std::int32_t>(arguments[next]))
        return fail(kDiffers);
      fmt::format_to(std::back_inserter(formatted), "{}", std::get<std::int32_t>(arguments[next++]));
    } else if (letter == 's') {
      if (next == arguments.size() || !std::holds_alternative<std::string_view>(arguments[next]))
        return fail(kDiffers);
      // The argument is added whole, NUL bytes included, unlike the name in select_root_caption.
      // With "%s: %d%%" and the arguments "Rex" and 40 the result is "Rex: 40%".
      formatted += std::get<std::string_view>(arguments[next++]);
    } else {
      return fail(kDiffers);
    }
  }
  // Arguments left over are an error too, so their number has to match the placeholders exactly.
  if (next != arguments.size()) return fail("Actor status formatting did not consume its arguments.");
  // Appends instead of replacing, so a caller can build one line from several formats.
  out += formatted;
  return {};
}

}  // namespace zk::root_captions
