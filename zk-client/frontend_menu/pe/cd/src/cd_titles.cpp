// CD titles. Titles are read one byte at a time through the section mapping, so a title that runs
// into the end of its section is refused with the mapping's own sentence.
#include "zk/cd_titles/cd_titles.h"

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"

namespace zk::cd_titles {

namespace {

// Import follows a pointer table in the executable's data, copies each C string, checks it and
// appends one record with a count and length-prefixed titles; reading walks that record and
// returns decoded text. Both apply the same title check, so what import writes is tested by the
// reader's own rule. An executable in which no section covers the table imports nothing and still
// succeeds, whereas a covered table that is empty or broken is an error. The bundle is touched
// only after all titles have passed.
constexpr std::string_view kTruncated = "Truncated original menu resource.";

std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// Unicode White_Space among the characters Windows-1252 can give.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0;
}

// Empty text counts as blank, so a pointer to a lone zero byte is refused on import.
bool blank(std::u32string_view text) {
  for (const char32_t c : text) {
    if (!is_space(c)) return false;
  }
  return true;
}

std::u32string code_points(base::Bytes bytes) {
  std::u32string out;
  // A byte without a character becomes U+FFFD, which is neither space nor control, so the result
  // keeps one code point per byte.
  for (const std::uint8_t b : bytes) out.push_back(base::windows_1252_char(b).value_or(U'\uFFFD'));
  return out;
}

bool section_holds_table(const formats::FrontendImage& image) {
  for (std::uint16_t i = 0; i < image.section_count; ++i) {
    const std::uint64_t at = image.section_table_offset + std::uint64_t{i} * formats::kPe32SectionHeaderBytes;
    // A section header that runs past the file counts as "no table here", not as an error.
    if (at + formats::kPe32SectionHeaderBytes > image.data.size()) return false;
    const std::uint64_t address = base::read_u32_le(image.data, at + 12);
    const std::uint64_t raw_size = base::read_u32_le(image.data, at + 16);
    // The fields at 12 and 16 are the section's virtual address and its raw size in the file, so
    // the table must start in bytes the file really stores. Only its first byte is tested; later
    // words are checked as they are mapped.
    if (address <= kCdTitleTableRva && address + raw_size > kCdTitleTableRva) return true;
  }
  return false;
}

}  // namespace

std::expected<std::string, base::TextError> check_cd_title(base::Bytes bytes) {
  bool printable = !bytes.empty() && bytes.size() <= kMaxCdTitleBytes;
  // Bytes from 128 up pass here and are left to the decoder, which knows which of them have a
  // character.
  for (const std::uint8_t b : bytes) printable = printable && b >= 32 && b != 127;
  if (!printable) return fail("Original CD title exceeds its printable bounded profile.");
  auto text = base::decode_windows_1252(bytes);
  if (!text) return fail(text.error().message());
  // The no-break space, byte 0xA0, passes the printable test but counts as space, so a title made
  // of it alone is stopped here.
  if (blank(code_points(bytes))) return fail("Original CD title is blank.");
  return std::move(*text);
}

std::expected<void, base::TextError> import_cd_titles(const formats::FrontendImage& image,
                                                      std::vector<std::uint8_t>& bundle) {
  if (!section_holds_table(image)) return {};
  const base::Bytes file = image.data;
  if (file.size() < formats::kPe32DosHeaderBytes) return fail(std::string(kTruncated));
  const std::uint64_t pe = base::read_u32_le(file, formats::kPe32HeaderOffsetField);
  // The image base lies 52 bytes after the PE signature's start and is four bytes long, hence 56.
  // The 64-bit offset keeps the sum from wrapping.
  if (pe + 56 > file.size()) return fail(std::string(kTruncated));
  // The table holds absolute addresses, and the code below turns them into image offsets by
  // subtracting this base: 0x516280 would become 0x116280.
  if (base::read_u32_le(file, pe + 52) != kCdTitleImageBase)
    return fail("Original CD titles require the selected0x400000 image base.");
  std::vector<std::vector<std::uint8_t>> titles;
  // The zero word is tested before the limit, so nine titles followed by a zero are accepted, and
  // a non-zero tenth word, at t = 9, is refused.
  for (std::uint32_t t = 0;; ++t) {
    const base::Bytes word = ZK_TRY(formats::map_frontend_range(image, kCdTitleTableRva + 4 * t, 4));
    if (word.size() < 4) return fail(std::string(kTruncated));
    const std::uint32_t pointer = base::read_u32_le(word, 0);
    if (pointer == 0) break;
    if (t == kMaxCdTitles) return fail("Original CD titles exceed the nine-word editor domain.");
    // Without this test the unsigned subtraction below would wrap to a huge offset.
    if (pointer < kCdTitleImageBase)
      return fail(fmt::format("CD title{} pointer precedes the selected image base.", t));
    std::vector<std::uint8_t> bytes;
    bool terminated = false;
    // 64 bytes leave room for 63 of title and the terminator, in step with kMaxCdTitleBytes.
    for (std::uint32_t i = 0; i < 64; ++i) {
      auto byte = formats::map_frontend_range(image, pointer - kCdTitleImageBase + i, 1);
      if (!byte) return fail(fmt::format("CD title{}: {}", t, byte.error().message()));
      if ((*byte)[0] == 0) {
        terminated = true;
        break;
      }
      bytes.push_back((*byte)[0]);
    }
    if (!terminated)
      return fail(fmt::format("CD title{} has no terminator within its64-byte C-string bound.", t));
    const auto text = base::decode_windows_1252(bytes);
    if (!text) return fail(fmt::format("CD title{}: {}", t, text.error().message()));
    const std::u32string points = code_points(bytes);
    bool control = false;
    // The test looks at decoded characters, not bytes: byte 0x85 is an ellipsis in Windows-1252
    // and passes, although the code point 0x85 would be a control.
    for (const char32_t c : points) control = control || c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (blank(points) || control)
      return fail(fmt::format("CD title{} is empty or contains forbidden control text.", t));
    titles.push_back(std::move(bytes));
  }
  if (titles.empty()) return fail("The mapped original CD-title table is empty.");
  std::vector<std::uint8_t> payload;
  payload.push_back(static_cast<std::uint8_t>(titles.size()));
  for (const auto& title : titles) {
    const std::string text = ZK_TRY(check_cd_title(title));
    auto encoded = base::encode_windows_1252(text);
    if (!encoded) return fail(encoded.error().message());
    // The re-encoded bytes are what gets stored, so they are checked too. That caps them at 63 and
    // lets the length fit its single byte.
    ZK_TRY(check_cd_title(*encoded));
    payload.push_back(static_cast<std::uint8_t>(encoded->size()));
    payload.insert(payload.end(), encoded->begin(), encoded->end());
  }
  // Tested before appending, so a refusal leaves the bundle as it was.
  if (!frontend_menu::bundle_record_fits(bundle.size(), payload.size()))
    return fail("Original CD titles exceed the frontend import bound.");
  frontend_menu::append_bundle_record(bundle, kCdTitlesTag, payload);
  return {};
}

std::expected<std::optional<std::vector<std::string>>, base::TextError> read_cd_titles(
    base::Bytes bundle, std::size_t& position) {
  const std::optional<frontend_menu::BundleRecord> record =
      ZK_TRY(frontend_menu::find_bundle_record(bundle, position, kCdTitlesTag));
  if (!record) return std::nullopt;
  const base::Bytes payload = record->payload;
  if (payload.empty()) return fail("Missing original CD title count.");
  const std::uint8_t count = payload[0];
  if (count == 0 || count > kMaxCdTitles)
    return fail("Original CD titles exceed the nine-word supported domain.");
  std::vector<std::string> titles;
  std::size_t at = 1;
  for (std::uint8_t i = 0; i < count; ++i) {
    if (at >= payload.size()) return fail("Truncated original CD title length.");
    const std::size_t length = payload[at++];
    // `at` is at most the payload size here, so the subtraction cannot wrap. For the payload 1, 3,
    // A, B, C the length 3 is read at index 1, 5 - 2 = 3 bytes remain, and `at` ends at 5.
    if (length > payload.size() - at) return fail(std::string(kTruncated));
    titles.push_back(ZK_TRY(check_cd_title(payload.subspan(at, length))));
    at += length;
  }
  // The titles must fill the payload exactly, and the position moves only after this last test.
  if (at != payload.size()) return fail("Unexpected trailing original CD title data.");
  position = record->end;
  return titles;
}

}  // namespace zk::cd_titles
