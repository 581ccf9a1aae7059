// The bank library file's writer and reader. The reader checks in a fixed order, the first failure
// ending it with its sentence; every count is checked against its limit and against the unread rest
// before any memory is taken for it.
#include "zk/bank_codec/bank_library_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <variant>

#include "zk/assets/asset_error.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_sizes.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/bank_wav/user_wav.h"
#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"

namespace zk::bank_codec {
namespace {

using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::SoundBank;
using bank_library::SoundKind;
using bank_library::SoundSource;

// 8 bytes of magic, 4 of version, 8 of next bank identity and 2 of bank count. With the 8-byte
// checksum this makes the 30 bytes of `kMinBankLibraryFileBytes`, a library without banks.
constexpr std::size_t kHeaderBytes = 22;
constexpr std::size_t kChecksumBytes = 8;
// A field fits while the buffer, its 4-byte count and the checksum stay within 32 MiB.
constexpr std::size_t kFieldRoom = kMaxBankLibraryFileBytes - 4 - kChecksumBytes;

// These codes are stored in the file ahead of a phrase's source, so a changed value would make
// existing files read as something else.
constexpr std::uint8_t kRemovedCode = 0;
constexpr std::uint8_t kGameFileCode = 1;
constexpr std::uint8_t kUserAudioCode = 2;

// Refuses the size of the whole file before anything in it is read; `kTruncated` is for a read
// that runs out of bytes further in.
constexpr std::string_view kBoundsRefused = "Saved sound banks exceed their bounds or are truncated.";
constexpr std::string_view kChecksumFailed = "Saved sound bank checksum failed; previous library retained.";
constexpr std::string_view kUnknownFile = "Unknown sound bank file/version; previous library retained.";
constexpr std::string_view kBadIdentities = "Invalid saved bank identities/count.";
constexpr std::string_view kBadIdentity = "Duplicate or invalid bank identity.";
constexpr std::string_view kTooManyPhrases = "Saved bank has too many phrases.";
constexpr std::string_view kUnknownCategory = "Unknown bank sound category.";
constexpr std::string_view kDuplicatePhrase = "Duplicate saved phrase filename/category.";
constexpr std::string_view kUnknownSource = "Unknown saved sound state.";
constexpr std::string_view kCatalogueMismatch =
    "Saved speech mappings differ from their retained names.wdb catalogue; previous banks retained.";
constexpr std::string_view kTrailingData = "Saved sound banks have trailing data.";
constexpr std::string_view kTruncated = "Saved sound banks are truncated.";
constexpr std::string_view kFieldTooLong = "A saved bank field exceeds its limit.";
constexpr std::string_view kNotUtf8 = "Saved bank text is not UTF-8.";
constexpr std::string_view kOutsideNamespace = "A saved bank source is outside its speech/effect namespace.";
constexpr std::string_view kNested = "Saved bank source is nested outside a bank.";
constexpr std::string_view kNoOriginal = "Original sound mapping is missing.";
constexpr std::string_view kNoSource = "A phrase has no sound state.";

std::unexpected<std::string> fail(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

// 64-bit FNV-1a with its published offset basis and prime.
std::uint64_t fnv1a64(base::Bytes bytes) noexcept {
  std::uint64_t hash = 14'695'981'039'346'656'037ull;
  for (const std::uint8_t byte : bytes) {
    // The byte goes in before the multiplication, which is what sets FNV-1a apart from FNV-1. The
    // product wraps modulo 2^64, as unsigned arithmetic does.
    hash ^= byte;
    hash *= 1'099'511'628'211ull;
  }
  return hash;
}

std::uint64_t read_u64_le(base::Bytes bytes, std::size_t offset) noexcept {
  // The low half comes first. The high half is widened before the shift, since shifting a 32-bit
  // value by 32 is undefined. Callers make sure that 8 bytes follow `offset`.
  return std::uint64_t{base::read_u32_le(bytes, offset)} |
         (std::uint64_t{base::read_u32_le(bytes, offset + 4)} << 32);
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  // Low byte first, with each cast dropping the higher bits: 0x0102 is written as 02 01.
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The unread rest between the header and the checksum.
class BankCursor {
 public:
  explicit BankCursor(base::Bytes rest) noexcept : reader_(rest) {}

  std::expected<std::uint8_t, std::string> read_bank_u8() {
    auto value = reader_.read_u8();
    if (!value) return fail(kTruncated);
    return *value;
  }
  std::expected<std::uint16_t, std::string> read_bank_u16() {
    auto value = reader_.read_u16_le();
    if (!value) return fail(kTruncated);
    return *value;
  }
  std::expected<std::uint64_t, std::string> read_bank_u64() {
    auto value = reader_.take(8);
    if (!value) return fail(kTruncated);
    return read_u64_le(*value, 0);
  }
  std::expected<base::Bytes, std::string> read_bank_bytes(std::size_t limit) {
    auto count = reader_.read_u32_le();
    if (!count) return fail(kTruncated);
    // The limit comes before the take, so an oversized count is reported as too long even if its
    // bytes are missing as well. With a limit of 96 and 10 bytes left, a count of 97 gives
    // `kFieldTooLong` and a count of 90 gives `kTruncated`.
    if (*count > limit) return fail(kFieldTooLong);
    auto bytes = reader_.take(*count);
    if (!bytes) return fail(kTruncated);
    return *bytes;
  }
  std::expected<std::string_view, std::string> read_bank_text(std::size_t limit) {
    auto bytes = read_bank_bytes(limit);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    if (!base::is_utf8(*bytes)) return fail(kNotUtf8);
    // The text is a view into the file's bytes, so a caller that keeps it beyond them has to copy
    // it, as the decoders do with `std::string`.
    return base::bytes_text(*bytes);
  }
  [[nodiscard]] std::size_t remaining() const noexcept { return reader_.remaining(); }

 private:
  base::ByteReader reader_;
};

// Whether the decoded library keeps copies of the catalogue and audio bytes. The writer's own check
// of its output keeps none: the decoded copy is dropped, and the audio stays in the one buffer. That
// check also takes the checksum as it is, having just computed it over the same bytes.
enum class KeepBytes : bool { No, Yes };

bank_library::SharedBytes shared_copy(base::Bytes bytes, KeepBytes keep) {
  // With `KeepBytes::No` the catalogue and audio pointers of the decoded library stay null, so
  // that library serves as a verdict on the bytes and not as a usable result.
  if (keep == KeepBytes::No) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// Reads the fields in the order `encode_bank` writes them. The bank's two maps are filled at the
// very end, once every check has passed, while the phrase itself is returned for `decode_bank` to
// append.
std::expected<BankPhrase, std::string> decode_phrase(BankCursor& cursor, SoundBank& bank, KeepBytes keep) {
  auto kind_byte = ZK_TRY(cursor.read_bank_u8());
  // Checked before the cast, which would otherwise produce a `SoundKind` that names no kind.
  if (kind_byte > 1) return fail(kUnknownCategory);
  const auto kind = static_cast<SoundKind>(kind_byte);
  auto file_name = ZK_TRY(cursor.read_bank_text(bank_library::kMaxPhraseFileNameBytes));
  ZK_TRY(bank_library::validate_phrase_file_name(file_name));
  auto display_name = ZK_TRY(cursor.read_bank_text(bank_library::kMaxDisplayNameBytes));
  ZK_TRY(bank_library::check_phrase_text(display_name, bank_library::kMaxDisplayNameBytes));
  auto description = ZK_TRY(cursor.read_bank_text(bank_library::kMaxDescriptionBytes));
  ZK_TRY(bank_library::check_phrase_text(description, bank_library::kMaxDescriptionBytes));
  // The folded name makes "Yes.wav" and "yes.wav" of one kind duplicates. The kind is part of the
  // key, so a speech phrase and an effect may share a file name.
  bank_library::SoundKey key{kind, bank_library::fold_sound_name(file_name)};
  if (bank.sources.contains(key)) return fail(kDuplicatePhrase);

  auto original_text = ZK_TRY(cursor.read_bank_text(kMaxSavedPathBytes));
  // The original path is stored for a removed or replaced sound too, so the mapping survives
  // whatever the source code below says.
  auto original = ZK_TRY(check_saved_sound_path(original_text, kind, file_name));
  auto code = ZK_TRY(cursor.read_bank_u8());
  SoundSource source;
  if (code == kRemovedCode) {
    source = bank_library::Removed{};
  } else if (code == kGameFileCode) {
    auto path_text = ZK_TRY(cursor.read_bank_text(kMaxSavedPathBytes));
    auto path = ZK_TRY(check_saved_sound_path(path_text, kind, file_name));
    source = bank_library::GameFile{std::move(path)};
  } else if (code == kUserAudioCode) {
    auto wav = ZK_TRY(cursor.read_bank_bytes(kMaxSavedUserWavBytes));
    // The reader's result counts just as acceptance; what is stored is the WAV field as it stood
    // in the file.
    if (auto accepted = bank_wav::read_user_wav(wav); !accepted)
      return std::unexpected(std::string(accepted.error().message()));
    source = bank_library::UserAudio{shared_copy(wav, keep)};
  } else {
    return fail(kUnknownSource);
  }
  // The key is copied here and moved on the next line; the other way round, this map would get a
  // moved-from name. Both maps end up with the same keys.
  bank.originals.emplace(key, std::move(original));
  bank.sources.emplace(std::move(key), std::move(source));
  // The phrase takes its display name first, whereas the file stores the file name first.
  return BankPhrase{std::string(display_name), std::string(file_name), std::string(description), kind};
}

std::expected<SoundBank, std::string> decode_bank(BankCursor& cursor, const BankLibrary& so_far,
                                                  KeepBytes keep) {
  SoundBank bank;
  auto identity = ZK_TRY(cursor.read_bank_u64());
  auto name = ZK_TRY(cursor.read_bank_text(kMaxSavedBankNameBytes));
  // `so_far` holds the banks decoded before this one, so the name is checked against those.
  ZK_TRY(bank_library::validate_bank_entry(so_far.banks, name, false, 0));
  const bool taken = bank_library::find_bank(so_far, identity) != nullptr;
  // Valid identities run from 1 to one below the next identity: with a next identity of 5, 4 is
  // accepted and 5 refused. This keeps the next identity handed out from matching a stored bank.
  if (identity == 0 || identity >= so_far.next_bank_identity || taken) return fail(kBadIdentity);
  bank.identity = identity;
  bank.name = std::string(name);

  auto catalogue_bytes = ZK_TRY(cursor.read_bank_bytes(kMaxSavedCatalogueBytes));
  auto catalogue = bank_library::read_speech_cue_catalogue(catalogue_bytes);
  if (!catalogue) return std::unexpected(catalogue.error().message());
  std::set<std::string> cue_names;
  for (const bank_library::SpeechCueEntry& cue : catalogue->entries)
    cue_names.insert(bank_library::fold_sound_name(cue.wav_file.normalised));
  bank.catalogue = shared_copy(catalogue_bytes, keep);

  auto count = ZK_TRY(cursor.read_bank_u16());
  // Tested before the reserve, so a damaged count cannot ask for more memory than the model's
  // limit.
  if (count > bank_library::kMaxPhrases) return fail(kTooManyPhrases);
  bank.phrases.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto phrase = ZK_TRY(decode_phrase(cursor, bank, keep));
    bank.phrases.push_back(std::move(phrase));
  }
  std::set<std::string> speech_names;
  for (const auto& [key, source] : bank.sources) {
    if (key.kind == SoundKind::Speech) speech_names.insert(key.name);
  }
  // The sets must match both ways: a cue without a speech phrase is refused, and so is a speech
  // phrase without a cue. Removed phrases still count, as they have an entry in `sources`; effects
  // are left out. Cues a.wav and b.wav with a lone speech phrase a.wav therefore fail.
  if (speech_names != cue_names) return fail(kCatalogueMismatch);
  return bank;
}

std::expected<BankLibrary, std::string> decode(base::Bytes bytes, KeepBytes keep) {
  // The size check has to come first, because the fixed offsets below rely on it. At the minimum
  // of 30 bytes the body is 22, and the cursor gets 22 - 22 = 0 bytes rather than a wrapped
  // length.
  if (bytes.size() < kMinBankLibraryFileBytes || bytes.size() > kMaxBankLibraryFileBytes)
    return fail(kBoundsRefused);
  const std::size_t body = bytes.size() - kChecksumBytes;
  // Comes before the magic and version, so a file with a damaged magic is reported as a failed
  // checksum, not as an unknown file.
  if (keep == KeepBytes::Yes && fnv1a64(bytes.first(body)) != read_u64_le(bytes, body))
    return fail(kChecksumFailed);
  if (base::bytes_text(bytes.first(kBankLibraryMagic.size())) != kBankLibraryMagic ||
      base::read_u32_le(bytes, 8) != kBankLibraryVersion)
    return fail(kUnknownFile);
  BankLibrary library;
  // The magic is at offset 0, the version at 8, the next identity at 12, the bank count at 20, and
  // the first bank starts at 22.
  library.next_bank_identity = read_u64_le(bytes, 12);
  const std::uint16_t count = base::read_u16_le(bytes, 20);
  if (count > bank_library::kMaxBanks || library.next_bank_identity == 0) return fail(kBadIdentities);
  library.banks.reserve(count);
  BankCursor cursor(bytes.subspan(kHeaderBytes, body - kHeaderBytes));
  for (std::size_t i = 0; i < count; ++i) {
    auto bank = ZK_TRY(decode_bank(cursor, library, keep));
    library.banks.push_back(std::move(bank));
  }
  // The banks must use up the body exactly; bytes left over mean the count and the contents
  // disagree, even under a matching checksum.
  if (cursor.remaining() != 0) return fail(kTrailingData);
  return library;
}

std::expected<void, std::string> put_text(std::vector<std::uint8_t>& buffer, std::string_view text) {
  return put_bank_field(buffer, base::text_bytes(text));
}

// The order of the writes is the file format and must stay in step with `decode_bank` and
// `decode_phrase`. A failure leaves a partly written bank in `out`, which `serialize_bank_library`
// then discards.
std::expected<void, std::string> encode_bank(std::vector<std::uint8_t>& out, const SoundBank& bank) {
  put_u64(out, bank.identity);
  if (auto put = put_text(out, bank.name); !put) return put;
  // A missing catalogue becomes a field of length zero; whether that is acceptable is settled by
  // the decode at the end of `serialize_bank_library`.
  if (auto put = put_bank_field(out, bank.catalogue ? base::Bytes(*bank.catalogue) : base::Bytes()); !put)
    return put;
  // Refused before the count is narrowed to 16 bits on the next line.
  if (bank.phrases.size() > bank_library::kMaxPhrases) return fail(kTooManyPhrases);
  put_u16(out, static_cast<std::uint16_t>(bank.phrases.size()));
  for (const BankPhrase& phrase : bank.phrases) {
    out.push_back(static_cast<std::uint8_t>(phrase.kind));
    if (auto put = put_text(out, phrase.file_name); !put) return put;
    if (auto put = put_text(out, phrase.display_name); !put) return put;
    if (auto put = put_text(out, phrase.description); !put) return put;
    const auto original = bank_library::find_original_sound(bank, phrase.kind, phrase.file_name);
    if (!original) return fail(kNoOriginal);
    if (auto put = put_text(out, original->normalised); !put) return put;
    const auto it = bank.sources.find(bank_library::phrase_sound_key(phrase));
    if (it == bank.sources.end()) return fail(kNoSource);
    if (const auto* file = std::get_if<bank_library::GameFile>(&it->second)) {
      out.push_back(kGameFileCode);
      if (auto put = put_text(out, file->path.normalised); !put) return put;
    } else if (const auto* audio = std::get_if<bank_library::UserAudio>(&it->second)) {
      out.push_back(kUserAudioCode);
      if (auto put = put_bank_field(out, audio->bytes ? base::Bytes(*audio->bytes) : base::Bytes()); !put)
        return put;
    } else {
      // `Removed` is the remaining alternative. Its code has no field after it, and the reader
      // likewise goes straight on to the next phrase.
      out.push_back(kRemovedCode);
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> put_bank_field(std::vector<std::uint8_t>& buffer, base::Bytes bytes) {
  // The first comparison keeps the subtraction from wrapping below zero. With 33,554,400 bytes in
  // the buffer, a field of 20 still fits, as 4 + 20 + 8 brings it to exactly 33,554,432, and one
  // of 21 is refused. A refusal leaves the buffer unchanged.
  if (buffer.size() > kFieldRoom || bytes.size() > kFieldRoom - buffer.size()) return fail(kLibraryTooLarge);
  put_u32(buffer, static_cast<std::uint32_t>(bytes.size()));
  buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> serialize_bank_library(const BankLibrary& library) {
  // A library of more banks than the file's count can say is refused as the reader would refuse it.
  if (library.banks.size() > bank_library::kMaxBanks) return fail(kBadIdentities);
  std::vector<std::uint8_t> out;
  // The reserve spares repeated growth; the cap keeps a library that is too large from reserving
  // more than a file may hold.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      bank_library::bank_library_file_size(library.banks), kMaxBankLibraryFileBytes)));
  out.insert(out.end(), kBankLibraryMagic.begin(), kBankLibraryMagic.end());
  put_u32(out, kBankLibraryVersion);
  put_u64(out, library.next_bank_identity);
  put_u16(out, static_cast<std::uint16_t>(library.banks.size()));
  for (const SoundBank& bank : library.banks) {
    if (auto put = encode_bank(out, bank); !put) return std::unexpected(std::move(put.error()));
  }
  // The hash is computed before `put_u64` appends anything, so it covers just the bytes ahead of
  // the checksum.
  put_u64(out, fnv1a64(out));
  // Catches what the encoder does not test itself, such as duplicate phrases or invalid names. It
  // also bounds the final size, since identities, counts and codes are appended without the room
  // check that fields get.
  if (auto checked = decode(out, KeepBytes::No); !checked) return std::unexpected(std::move(checked.error()));
  return out;
}

std::expected<BankLibrary, std::string> decode_bank_library(base::Bytes bytes) {
  return decode(bytes, KeepBytes::Yes);
}

std::expected<assets::AssetPath, std::string> check_saved_sound_path(std::string_view path, SoundKind kind,
                                                                     std::string_view file_name) {
  auto normalised = assets::normalize_asset_path(path);
  if (!normalised) return std::unexpected(assets::display_asset_error(normalised.error()));
  const std::string prefix =
      "data/wav/" + bank_library::fold_sound_name(bank_library::sound_kind_name(kind)) + "/";
  const std::string lowered = bank_library::fold_sound_name(normalised->normalised);
  const std::string ending = "/" + bank_library::fold_sound_name(file_name);
  // The prefix ends in a slash and the ending starts with one, and they may be the same slash:
  // "data/wav/effects/boom.wav" satisfies both for boom.wav. The slash in the ending keeps
  // "bigboom.wav" from passing as "boom.wav".
  if (!lowered.starts_with(prefix) || !lowered.ends_with(ending)) return fail(kOutsideNamespace);
  // Cut from the unfolded path, so the folder name is validated in its stored letter case. This
  // relies on folding leaving the length of the prefix unchanged.
  const std::string_view rest = std::string_view(normalised->normalised).substr(prefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return *std::move(normalised);
  // For speech, "Bank1/yes.wav" has a single slash and passes if "Bank1" is a valid bank name,
  // while "a/b/yes.wav" has a second one and counts as nested. An effect in any folder is nested
  // too.
  if (kind == SoundKind::Speech && rest.find('/', slash + 1) == std::string_view::npos) {
    if (auto folder = bank_library::validate_bank_name(rest.substr(0, slash)); !folder)
      return std::unexpected(folder.error());
    return *std::move(normalised);
  }
  return fail(kNested);
}

}  // namespace zk::bank_codec
