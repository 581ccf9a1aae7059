// The bank library file over libraries made by the model's own types and over files made field by
// field by a writer of the test's own (with its own checksum), so that reader and writer cannot agree
// on a mistake: the empty file's 30 bytes, every refusal sentence in its order, round trips and the
// 32 MiB bound.
#include "zk/bank_codec/bank_library_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/riff_writer.h"

namespace zk::bank_codec {
namespace {

using bank_library::BankLibrary;
using bank_library::BankPhrase;
using bank_library::SharedBytes;
using bank_library::SoundBank;
using bank_library::SoundKind;

using Bytes = std::vector<std::uint8_t>;

// 64-bit FNV-1a as published: the offset basis, then xor and multiply by the prime per byte.
std::uint64_t test_fnv(const Bytes& bytes, std::size_t count) {
  // Unsigned arithmetic wraps modulo 2^64, which the checksum relies on. `count` may be smaller
  // than the vector, so that a file's own checksum can be left out of the sum; it must not be
  // larger, as the loop indexes without a check.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

// The file written field by field.
class TestFile {
 public:
  // `banks` is written as given and never compared with the banks appended later, so a test can
  // declare 65 banks and write none.
  TestFile(std::uint64_t next, std::uint16_t banks, std::uint32_t version = 1) {
    // The explicit length 8 keeps the closing NUL as part of the magic; without it the view would
    // stop after seven characters and every later field would sit one byte early.
    for (char c : std::string_view("ZKBANKS\0", 8)) bytes_.push_back(static_cast<std::uint8_t>(c));
    u32(version);
    u64(next);
    u16(banks);
  }
  TestFile& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  TestFile& u16(std::uint16_t v) {
    // Integers go out least significant byte first whatever the host's byte order: u16(3) appends
    // 03 00. The cast keeps just the low eight bits of the shifted value.
    for (int s = 0; s < 16; s += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> s));
    return *this;
  }
  TestFile& u32(std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> s));
    return *this;
  }
  TestFile& u64(std::uint64_t v) {
    for (int s = 0; s < 64; s += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> s));
    return *this;
  }
  // A field is its length in four bytes, then its bytes. No limit is applied here, so that names
  // of 97 bytes and catalogues of 65,537 bytes can be put before the reader.
  TestFile& field(const Bytes& data) {
    u32(static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  TestFile& text(std::string_view data) { return field(Bytes(data.begin(), data.end())); }
  // Writes a bank up to and including its phrase count. The phrases themselves must follow through
  // `phrase`, as many as declared, unless the test wants a file that breaks off or contradicts
  // itself.
  TestFile& bank(std::uint64_t identity, std::string_view name, const Bytes& catalogue,
                 std::uint16_t phrases) {
    u64(identity);
    text(name);
    field(catalogue);
    return u16(phrases);
  }
  // A phrase whose original is `original` and whose source is the code with its data.
  TestFile& phrase(std::uint8_t kind, std::string_view file, std::string_view original, std::uint8_t code,
                   std::optional<Bytes> data = std::nullopt) {
    u8(kind);
    text(file);
    text("Display");
    text("Description");
    text(original);
    u8(code);
    // No data means no field at all, which is what source code 0 (no sound) needs. An empty
    // `Bytes` would still write a length of four zero bytes and shift whatever comes next.
    if (data) field(*data);
    return *this;
  }
  // The checksum covers everything before it, magic and version included. It is added to a copy,
  // so the builder itself stays unsealed and a file changed after sealing needs its sum computed
  // again.
  Bytes sealed() const {
    Bytes out = bytes_;
    const std::uint64_t sum = test_fnv(out, out.size());
    for (int s = 0; s < 64; s += 8) out.push_back(static_cast<std::uint8_t>(sum >> s));
    return out;
  }

 private:
  // Header and fields so far, without the checksum.
  Bytes bytes_;
};

Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes catalogue_of(std::vector<std::string> wavs) {
  std::vector<testkit::CueContent> cues;
  for (std::string& wav : wavs) cues.push_back({"Cue", std::move(wav), "A cue"});
  return testkit::write_cue_list(cues);
}

SharedBytes shared(Bytes bytes) {
  return std::make_shared<const Bytes>(std::move(bytes));
}

// `text` must be a path that normalises, since `value()` throws on a refused one.
assets::AssetPath path_of(std::string_view text) {
  return assets::normalize_asset_path(text).value();
}

// A bank whose speech phrases are the catalogue's cues, each playing its game file.
SoundBank catalogue_bank(std::uint64_t identity, std::string name, std::vector<std::string> wavs) {
  SoundBank bank;
  bank.identity = identity;
  bank.name = std::move(name);
  // `wavs` is copied here, not moved, because the loop below still reads the names.
  bank.catalogue = shared(catalogue_of(wavs));
  for (const std::string& wav : wavs) {
    const BankPhrase phrase{"Cue", wav, "A cue", SoundKind::Speech};
    const assets::AssetPath path = path_of("Data/Wav/Speech/" + wav);
    // The key holds the name in lower case, so "Bye.WAV" is filed under "bye.wav"; tests that
    // replace an entry must use that form. Both maps get an entry for each phrase, as the writer
    // refuses a phrase missing from either.
    bank.originals[bank_library::phrase_sound_key(phrase)] = path;
    bank.sources[bank_library::phrase_sound_key(phrase)] = bank_library::GameFile{path};
    bank.phrases.push_back(phrase);
  }
  return bank;
}

const Bytes kSmallestWav = testkit::write_pcm_wav(1, 22'050, 16, 1);

// Gives a fixed word for an accepted file, so that a missing refusal shows up as a plain text
// mismatch and `error()` is not called on a result that holds a library.
std::string decode_error(const Bytes& file) {
  auto decoded = decode_bank_library(file);
  return decoded ? std::string("accepted") : decoded.error();
}

TEST(BankLibraryFile, AnEmptyLibraryIsThirtyBytesAndDecodesBack) {
  BankLibrary empty;
  // Differs from the default of 1, so the 5 checked below can only have come out of the file.
  empty.next_bank_identity = 5;
  const auto bytes = serialize_bank_library(empty);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  // 8 bytes of magic, 4 of version, 8 of next identity, 2 of bank count and 8 of checksum.
  EXPECT_EQ(bytes->size(), 30u);
  EXPECT_EQ(*bytes, TestFile(5, 0).sealed());
  const auto decoded = decode_bank_library(*bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_TRUE(decoded->banks.empty());
  EXPECT_EQ(decoded->next_bank_identity, 5u);
  // The published checksum of nothing is the offset basis.
  EXPECT_EQ(test_fnv({}, 0), 14'695'981'039'346'656'037ull);
}

TEST(BankLibraryFile, ALibraryOfEveryKindOfSoundRoundTripsAndReencodesToTheSameBytes) {
  BankLibrary library;
  // Bank identities need not be consecutive, but each must be below this number; here they are 3
  // and 8.
  library.next_bank_identity = 9;
  SoundBank speech = catalogue_bank(3, "Voices", {"Hello.wav", "Bye.WAV", "Hit2.wav"});
  // The lower-case key replaces the entry made by `catalogue_bank`. With "bye.WAV" as the key, the
  // map would gain a second entry and the phrase would keep its game file.
  speech.sources[{SoundKind::Speech, "bye.wav"}] = bank_library::Removed{};
  speech.sources[{SoundKind::Speech, "hit2.wav"}] = bank_library::UserAudio{shared(kSmallestWav)};
  // An original may lie one folder below the speech folder. `path_of` has already turned the
  // backslashes into slashes, so the library compares equal to the one read back.
  speech.originals[{SoundKind::Speech, "hello.wav"}] = path_of("Data\\Wav\\Speech\\Pirate\\Hello.wav");
  // The catalogue has no cue for this phrase, which is allowed because only speech phrases are
  // matched against it.
  const BankPhrase effect{"Boom", "Boom.wav", "", SoundKind::Effects};
  speech.phrases.push_back(effect);
  speech.originals[bank_library::phrase_sound_key(effect)] = path_of("Data/Wav/Effects/Boom.wav");
  speech.sources[bank_library::phrase_sound_key(effect)] =
      bank_library::GameFile{path_of("data/wav/effects/BOOM.wav")};
  library.banks.push_back(speech);
  library.banks.push_back(catalogue_bank(8, "\xc3\x89t\xc3\xa9", {}));

  const auto bytes = serialize_bank_library(library);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  auto decoded = decode_bank_library(*bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  // The decoded library has buffers of its own; equality still holds because catalogue and user
  // audio are compared by their bytes, not by pointer.
  EXPECT_EQ(*decoded, library);
  EXPECT_EQ(serialize_bank_library(*decoded), bytes);
}

// A sound path is read in its normalised form, so a file whose original or game-file path holds
// backslashes writes back with slashes there (and so a new checksum), every other byte as it was,
// backslashes in other texts included; that form is read as the same library and writes itself back.
TEST(BankLibraryFile, BackslashesInSoundPathsWriteBackAsSlashes) {
  // Written out field by field instead of through `phrase`, whose description is fixed, because
  // this one must carry a backslash that has to survive. Kind 0 is speech and source code 1 a game
  // file.
  const auto file = [](std::string_view original, std::string_view game_file) {
    return TestFile(2, 1)
        .bank(1, "Voices", catalogue_of({"Hello.wav"}), 1)
        .u8(0)
        .text("Hello.wav")
        .text("Hello")
        .text("A greeting \\ with a backslash")
        .text(original)
        .u8(1)
        .text(game_file)
        .sealed();
  };
  const struct {
    std::string label;
    Bytes read;
  } cases[] = {
      {"a backslash before the file",
       file("Data/Wav/Speech/Voices\\Hello.wav", "Data/Wav/Speech/Voices/Hello.wav")},
      {"backslashes throughout",
       file("Data\\Wav\\Speech\\Hello.wav", "Data\\Wav\\Speech\\Voices\\Hello.wav")},
  };
  // Two expected files are needed because the second case has its original directly in the speech
  // folder: only the separators change, no folder is added or dropped.
  const Bytes canonical = file("Data/Wav/Speech/Voices/Hello.wav", "Data/Wav/Speech/Voices/Hello.wav");
  const Bytes canonical_top = file("Data/Wav/Speech/Hello.wav", "Data/Wav/Speech/Voices/Hello.wav");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto decoded = decode_bank_library(cases[i].read);
    ASSERT_TRUE(decoded.has_value()) << cases[i].label << ": " << decoded.error();
    EXPECT_EQ(decoded->banks[0].phrases[0].description, "A greeting \\ with a backslash") << cases[i].label;
    const auto written = serialize_bank_library(*decoded);
    ASSERT_TRUE(written.has_value()) << cases[i].label << ": " << written.error();
    // Comparing whole files also covers the checksum, which has to be computed anew once a path
    // byte has changed.
    EXPECT_EQ(*written, i == 0 ? canonical : canonical_top) << cases[i].label;
    const auto reread = decode_bank_library(*written);
    ASSERT_TRUE(reread.has_value()) << cases[i].label << ": " << reread.error();
    EXPECT_EQ(*reread, *decoded) << cases[i].label;
    EXPECT_EQ(serialize_bank_library(*reread), written) << cases[i].label;
  }
}

TEST(BankLibraryFile, SizesOutsideThirtyBytesToThirtyTwoMebibytesAreRefusedBeforeTheChecksum) {
  const std::string bounds = "Saved sound banks exceed their bounds or are truncated.";
  // These zero bytes would fail the checksum as well, so getting the sentence about bounds shows
  // that the size is looked at first.
  EXPECT_EQ(decode_error(Bytes(29, 0)), bounds);
  EXPECT_EQ(decode_error(Bytes(kMaxBankLibraryFileBytes + 1, 0)), bounds);
  // Thirty bytes pass the size check and reach the checksum. The stored sum is 0, but the sum of
  // 22 zero bytes cannot be: xor with 0 changes nothing, and multiplying a nonzero value by an odd
  // number modulo 2^64 never gives 0.
  EXPECT_EQ(decode_error(Bytes(30, 0)), "Saved sound bank checksum failed; previous library retained.");
}

TEST(BankLibraryFile, AnySingleChangedByteFailsTheChecksum) {
  BankLibrary library;
  library.next_bank_identity = 2;
  library.banks.push_back(catalogue_bank(1, "Voices", {"Hello.wav"}));
  const Bytes file = serialize_bank_library(library).value();
  // The loop runs over the stored checksum too. A single changed byte cannot go unnoticed: it
  // gives a different state at its position, and the xor and odd multiplication that follow keep
  // different states different. That a change in the magic also yields the checksum sentence shows
  // that the checksum is verified before the header is interpreted.
  for (std::size_t i = 0; i < file.size(); ++i) {
    Bytes changed = file;
    changed[i] ^= 0x01;
    EXPECT_EQ(decode_error(changed), "Saved sound bank checksum failed; previous library retained.") << i;
  }
}

struct FileCase {
  std::string label;
  Bytes file;
  std::string error;  // empty: accepted
};

// Some rows are accepted files that sit next to a refused one, such as an original one folder deep
// beside one two folders deep, so that a check that is too strict fails the test as well.
std::vector<FileCase> refused_files() {
  const Bytes hello = catalogue_of({"Hello.wav"});
  const Bytes none = catalogue_of({});
  // A file with one bank and one phrase, good by default, in which a case changes just the
  // argument it is about. Code 0 carries no data. The default catalogue holds the single cue
  // Hello.wav and so demands one speech phrase of that name; a case with an effects phrase passes
  // the empty catalogue, or the cue would be left without its phrase.
  const auto one = [&](std::string_view original, std::uint8_t code = 0, std::uint8_t kind = 0,
                       std::string_view file = "hello.wav", const Bytes* catalogue = nullptr) {
    return TestFile(2, 1)
        .bank(1, "Mine", catalogue ? *catalogue : hello, 1)
        .phrase(kind, file, original, code)
        .sealed();
  };
  Bytes bad_magic = TestFile(1, 0).sealed();
  bad_magic[0] = 'z';
  // The sum is renewed over the 22 header bytes and stored behind them; otherwise the file would
  // be refused for its checksum and the magic never be looked at.
  const std::uint64_t bad_sum = test_fnv(bad_magic, 22);
  for (int s = 0; s < 64; s += 8) bad_magic[22 + s / 8] = static_cast<std::uint8_t>(bad_sum >> s);
  // The bank count is 0 and the checksum includes the extra byte, so nothing but the check for
  // leftover data can object.
  Bytes trailing = TestFile(1, 0).u8(0).sealed();
  Bytes two_wavs = TestFile(2, 1)
                       .bank(1, "Mine", hello, 1)
                       .phrase(0, "hello.wav", "Data/Wav/Speech/hello.wav", 2, kSmallestWav)
                       .sealed();
  Bytes bad_wav_bytes = kSmallestWav;
  // A RIFF file keeps its size from byte 4 on, low byte first. This value no longer agrees with
  // the file's length, while the bank field around it stays intact, so the refusal must come from
  // the WAV check.
  bad_wav_bytes[4] = 37;

  // The cases for 65 banks and 257 phrases stop after the count, so these counts must be checked
  // before any entry is read. In "a field longer than the rest", the field claims 5 bytes but only
  // one precedes the checksum; the 8 checksum bytes would make up the difference, so the case
  // fails if the reader counts them as data. In the user WAV case, "hello.wav" matches the
  // catalogue's "Hello.wav": letter case and display texts do not matter there.
  return {
      {"version 2", TestFile(1, 0, 2).sealed(),
       "Unknown sound bank file/version; previous library retained."},
      {"another magic", bad_magic, "Unknown sound bank file/version; previous library retained."},
      {"identity 0 without banks", TestFile(0, 0).sealed(), "Invalid saved bank identities/count."},
      {"65 banks", TestFile(100, 65).sealed(), "Invalid saved bank identities/count."},
      {"trailing byte", trailing, "Saved sound banks have trailing data."},
      {"a bank cut short", TestFile(2, 1).u64(1).sealed(), "Saved sound banks are truncated."},
      {"a field count cut short", TestFile(2, 1).u64(1).u16(3).sealed(), "Saved sound banks are truncated."},
      {"a field longer than the rest", TestFile(2, 1).u64(1).u32(5).u8('a').sealed(),
       "Saved sound banks are truncated."},
      {"a name over 96 bytes", TestFile(2, 1).bank(1, std::string(97, 'a'), hello, 0).sealed(),
       "A saved bank field exceeds its limit."},
      {"a name not UTF-8", TestFile(2, 1).bank(1, "a\xff", hello, 0).sealed(),
       "Saved bank text is not UTF-8."},
      {"a bad bank name", TestFile(2, 1).bank(1, "a/b", hello, 0).sealed(),
       std::string(bank_library::kOneBankName)},
      {"Default", TestFile(2, 1).bank(1, "DEFAULT", hello, 0).sealed(),
       std::string(bank_library::kDefaultBankNameReserved)},
      {"Voices and VOICES", TestFile(3, 2).bank(1, "Voices", none, 0).bank(2, "VOICES", none, 0).sealed(),
       std::string(bank_library::kBankNameTaken)},
      {"identity equal to the next", TestFile(2, 1).bank(2, "Mine", none, 0).sealed(),
       "Duplicate or invalid bank identity."},
      {"identity 0", TestFile(2, 1).bank(0, "Mine", none, 0).sealed(), "Duplicate or invalid bank identity."},
      {"identity twice", TestFile(3, 2).bank(1, "A", none, 0).bank(1, "B", none, 0).sealed(),
       "Duplicate or invalid bank identity."},
      {"catalogue unreadable", TestFile(2, 1).bank(1, "Mine", Bytes{1, 2, 3}, 0).sealed(),
       "Could not read speech cue catalogue: "},
      {"catalogue over 64 KiB", TestFile(2, 1).bank(1, "Mine", Bytes(65'537, 0), 0).sealed(),
       "A saved bank field exceeds its limit."},
      {"257 phrases", TestFile(2, 1).bank(1, "Mine", none, 257).sealed(), "Saved bank has too many phrases."},
      {"kind 2", one("Data/Wav/Speech/hello.wav", 0, 2), "Unknown bank sound category."},
      {"file name not WAV", one("Data/Wav/Speech/hello.txt", 0, 0, "hello.txt"),
       std::string(bank_library::kOneWavFileName)},
      {"speech phrase outside its catalogue", one("Data/Wav/Speech/bye.wav", 0, 0, "bye.wav"),
       "Saved speech mappings differ from their retained names.wdb catalogue; previous banks retained."},
      {"catalogue cue without its phrase", TestFile(2, 1).bank(1, "Mine", hello, 0).sealed(),
       "Saved speech mappings differ from their retained names.wdb catalogue; previous banks retained."},
      {"an effect never counts",
       TestFile(2, 1)
           .bank(1, "Mine", none, 1)
           .phrase(1, "hello.wav", "Data/Wav/Effects/hello.wav", 0)
           .sealed(),
       ""},
      {"the same phrase twice",
       TestFile(2, 1)
           .bank(1, "Mine", hello, 2)
           .phrase(0, "hello.wav", "Data/Wav/Speech/hello.wav", 0)
           .phrase(0, "HELLO.wav", "Data/Wav/Speech/hello.wav", 0)
           .sealed(),
       "Duplicate saved phrase filename/category."},
      {"original in a bank folder", one("Data\\Wav\\Speech\\SomeBank\\Hello.wav"), ""},
      {"original among the effects", one("data/wav/effects/hello.wav"),
       "A saved bank source is outside its speech/effect namespace."},
      {"original of another file", one("data/wav/speech/bye.wav"),
       "A saved bank source is outside its speech/effect namespace."},
      {"original two folders deep", one("data/wav/speech/a/b/hello.wav"),
       "Saved bank source is nested outside a bank."},
      {"effect in a folder", one("data/wav/effects/a/hello.wav", 0, 1, "hello.wav", &none),
       "Saved bank source is nested outside a bank."},
      {"original in a badly named folder", one("data/wav/speech/con/hello.wav"),
       assets::display_asset_error(assets::normalize_asset_path("data/wav/speech/con/hello.wav").error())},
      {"source code 3", one("Data/Wav/Speech/hello.wav", 3), "Unknown saved sound state."},
      {"game file outside",
       TestFile(2, 1)
           .bank(1, "Mine", hello, 1)
           .phrase(0, "hello.wav", "Data/Wav/Speech/hello.wav", 1, text_bytes("Data/Wav/hello.wav"))
           .sealed(),
       "A saved bank source is outside its speech/effect namespace."},
      {"user WAV", two_wavs, ""},
      {"refused user WAV",
       TestFile(2, 1)
           .bank(1, "Mine", hello, 1)
           .phrase(0, "hello.wav", "Data/Wav/Speech/hello.wav", 2, bad_wav_bytes)
           .sealed(),
       "The WAV length is truncated or has trailing bytes."},
  };
}

TEST(BankLibraryFile, EachFaultIsRefusedWithTheSentenceOfItsCheck) {
  for (const FileCase& c : refused_files()) {
    const auto decoded = decode_bank_library(c.file);
    if (c.error.empty()) {
      // GoogleTest evaluates the streamed message only when the expectation fails, so `error()` is
      // not called on an accepted file.
      EXPECT_TRUE(decoded.has_value()) << c.label << ": " << decoded.error();
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.label;
      // Only the start is compared, because the sentence for an unreadable catalogue goes on with
      // the catalogue reader's own reason.
      EXPECT_TRUE(decoded.error().starts_with(c.error)) << c.label << ": " << decoded.error();
    }
  }
}

TEST(BankLibraryFile, TheWriterRefusesWhatTheReaderWouldRefuseAndWritesNothing) {
  BankLibrary library;
  library.next_bank_identity = 2;
  library.banks.push_back(catalogue_bank(1, "Mine", {"Hello.wav"}));
  // Each fault is put into a fresh copy of a library that is otherwise in order, so the refusal
  // can have no other cause.
  BankLibrary no_source = library;
  no_source.banks[0].sources.clear();
  EXPECT_EQ(serialize_bank_library(no_source).error(), "A phrase has no sound state.");
  BankLibrary no_original = library;
  no_original.banks[0].originals.clear();
  EXPECT_EQ(serialize_bank_library(no_original).error(), "Original sound mapping is missing.");
  BankLibrary same_identity = library;
  // Bank 1 already exists, so a next identity of 1 would be given out a second time; it must be
  // above that of each bank.
  same_identity.next_bank_identity = 1;
  EXPECT_EQ(serialize_bank_library(same_identity).error(), "Duplicate or invalid bank identity.");
  BankLibrary many;
  many.next_bank_identity = 100;
  // Identities 1 to 65 stay below 100 and the names B1 to B65 differ, which leaves the number of
  // banks as the only thing to refuse. Dropping one below shows that 64 is still accepted.
  for (std::uint64_t i = 1; i <= 65; ++i)
    many.banks.push_back(catalogue_bank(i, "B" + std::to_string(i), {}));
  EXPECT_EQ(serialize_bank_library(many).error(), "Invalid saved bank identities/count.");
  many.banks.pop_back();
  EXPECT_TRUE(serialize_bank_library(many).has_value());
}

TEST(BankLibraryFile, TwoSixteenMebibyteWavsCannotBeStoredTogether) {
  // 16 MiB of 8-bit mono at 192 kHz (87 seconds).
  const SharedBytes wav = shared(testkit::write_pcm_wav(1, 192'000, 8, kMaxSavedUserWavBytes - 44));
  ASSERT_EQ(wav->size(), kMaxSavedUserWavBytes);
  BankLibrary library;
  library.next_bank_identity = 2;
  library.banks.push_back(catalogue_bank(1, "Mine", {"a.wav", "b.wav"}));
  library.banks[0].sources[{SoundKind::Speech, "a.wav"}] = bank_library::UserAudio{wav};
  const auto one = serialize_bank_library(library);
  ASSERT_TRUE(one.has_value()) << one.error();
  EXPECT_EQ(decode_bank_library(*one).value(), library);
  // Both phrases share one buffer in memory, but the file stores the bytes once for each phrase.
  // Twice 16 MiB fills the 32 MiB by itself, leaving no room for header, names and checksum.
  library.banks[0].sources[{SoundKind::Speech, "b.wav"}] = bank_library::UserAudio{wav};
  EXPECT_EQ(serialize_bank_library(library).error(), "The bank library exceeds 32 MiB.");
}

TEST(BankLibraryFile, AFieldFitsWhileTheFileWithItsChecksumStaysWithinThirtyTwoMebibytes) {
  // Leaves room for the field's 100 bytes and 12 more: 4 for its length and 8 for the checksum
  // still to come. 33,554,320 bytes grow by 104 to 33,554,424, and the checksum brings them to
  // 33,554,432, exactly 32 MiB.
  Bytes buffer(kMaxBankLibraryFileBytes - 12 - 100, 0);
  const Bytes field(100, 1);
  Bytes fits = buffer;
  ASSERT_TRUE(put_bank_field(fits, field).has_value());
  EXPECT_EQ(fits.size() + 8, kMaxBankLibraryFileBytes);
  // One byte more and the finished file would have 33,554,433 bytes.
  buffer.push_back(0);
  const std::size_t before = buffer.size();
  EXPECT_EQ(put_bank_field(buffer, field).error(), kLibraryTooLarge);
  // The size must be checked before anything is appended: a refused field may not leave even its
  // length behind.
  EXPECT_EQ(buffer.size(), before);
}

TEST(BankLibraryFile, SavedSoundPathsLieInTheirKindsNamespace) {
  // The file name is matched ignoring case, yet the result keeps the spelling of the path; only
  // the separators are changed.
  EXPECT_EQ(check_saved_sound_path("Data\\Wav\\Speech\\SomeBank\\Hello.wav", SoundKind::Speech, "hello.wav")
                ->normalised,
            "Data/Wav/Speech/SomeBank/Hello.wav");
  EXPECT_TRUE(check_saved_sound_path("DATA/WAV/EFFECTS/Boom.WAV", SoundKind::Effects, "boom.wav"));
  // The path is a good one for speech, so the refusal depends on the kind alone.
  EXPECT_EQ(check_saved_sound_path("data/wav/speech/hello.wav", SoundKind::Effects, "hello.wav").error(),
            "A saved bank source is outside its speech/effect namespace.");
  // A path that cannot be normalised is refused with the normaliser's own sentence, not with the
  // one about namespaces.
  EXPECT_EQ(check_saved_sound_path("../hello.wav", SoundKind::Speech, "hello.wav").error(),
            assets::display_asset_error(assets::normalize_asset_path("../hello.wav").error()));
}

// Every library the edit operations make stores, reads back equal and writes again to the same bytes.
TEST(BankLibraryFile, EveryLibraryTheOperationsMakeRoundTrips) {
  using namespace bank_library;
  const SpeechCueCatalogue catalogue =
      read_speech_cue_catalogue(catalogue_of({"Hello.wav", "BYE.WAV", "Hit2.wav"})).value();
  // Starts with no banks and next identity 1, so the steps below can count on the identities 1 and
  // 2 for the two created banks and 3 for the copy.
  BankEditHistory history;
  // Some operations return the new bank's identity and others nothing; this drops the identity but
  // keeps the error, so that they fit one function type.
  const auto ignore_identity =
      [](std::expected<std::uint64_t, std::string> made) -> std::expected<void, std::string> {
    if (!made) return std::unexpected(made.error());
    return {};
  };
  // The steps share `history` and build on each other, so their order matters. Bank 1 gets phrases
  // 0 to 2 from the catalogue, the added effect becomes phrase 3, which the edit then renames, and
  // bank 3 can be overwritten only once the copy has made it. Deleting bank 1 comes last and
  // leaves a library whose identities no longer start at 1.
  const std::vector<std::function<std::expected<void, std::string>()>> steps = {
      [&] { return ignore_identity(create_bank_from_catalogue(history, "Voices", catalogue, "Pirate")); },
      [&] { return ignore_identity(create_bank_from_catalogue(history, "Plain", catalogue, "")); },
      [&] { return replace_phrase_with_user_wav(history, 1, 0, kSmallestWav); },
      [&] { return remove_phrase_sound(history, 1, 1); },
      [&] { return restore_default_phrase_sound(history, 1, 2); },
      [&] { return add_effect_sound(history, 1, "Boom.wav", "Boom.wav"); },
      [&] { return edit_bank_library(history, 1, "\xc3\x89t\xc3\xa9", 3, "Bang", "A loud one"); },
      [&] { return ignore_identity(copy_bank_as(history, 1, "Copy")); },
      [&] { return overwrite_bank_with_copy(history, 3, 2); },
      [&] { return reset_phrase_to_imported_sound(history, 2, 1); },
      [&] { return delete_bank(history, 1); },
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto done = steps[i]();
    // A failed step ends the test at once, since later steps would act on banks or phrases that
    // are not there.
    ASSERT_TRUE(done.has_value()) << i << ": " << done.error();
    // The working library is the one the operations change; `saved_library` would stay empty here
    // and prove nothing.
    const auto bytes = serialize_bank_library(history.working_library);
    ASSERT_TRUE(bytes.has_value()) << i << ": " << bytes.error();
    const auto decoded = decode_bank_library(*bytes);
    ASSERT_TRUE(decoded.has_value()) << i << ": " << decoded.error();
    EXPECT_EQ(*decoded, history.working_library) << i;
    EXPECT_EQ(serialize_bank_library(*decoded), bytes) << i;
  }
}

}  // namespace
}  // namespace zk::bank_codec
