// The bank model: keys and lookups, library equality and the user bank tokens.
#include "zk/bank_library/bank_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "zk/assets/asset_error.h"

namespace zk::bank_library {
namespace {

// Checks the bank model through one-phrase banks built by a helper: lookups by kind and name, key
// folding and order, library equality, and the text tokens that stand for bank identities. Lookups
// go through folded keys, while the stored names and paths keep their spelling. The helper fills
// originals and sources under the same key, so a single bank serves both lookups.
assets::AssetPath asset(std::string_view path) {
  return assets::normalize_asset_path(path).value();
}

SoundBank bank_with_phrase(std::string file_name, SoundKind kind = SoundKind::Speech) {
  SoundBank bank;
  bank.identity = 1;
  bank.name = "Mine";
  bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  // file_name is moved from here, so the lines below read phrase.file_name instead.
  const BankPhrase phrase{"Hello", std::move(file_name), "", kind};
  const std::string folder = kind == SoundKind::Speech ? "Data/Wav/Speech/" : "Data/Wav/Effects/";
  bank.originals[phrase_sound_key(phrase)] = asset(folder + phrase.file_name);
  bank.sources[phrase_sound_key(phrase)] = GameFile{asset(folder + phrase.file_name)};
  bank.phrases.push_back(phrase);
  return bank;
}

TEST(BankLookup, IgnoresTheCaseOfAsciiLettersOnlyAndKeepsKindsApart) {
  const SoundBank bank = bank_with_phrase("Hello.WAV");
  for (std::string_view name : {"hello.wav", "HELLO.wav", "Hello.WAV"}) {
    const auto found = lookup_bank_sound(bank, SoundKind::Speech, name);
    ASSERT_TRUE(found.has_value()) << name;
    // The path comes back in the bank's spelling, whatever case the query used.
    EXPECT_EQ(std::get<GameFile>(*found).path.normalised, "Data/Wav/Speech/Hello.WAV");
    EXPECT_EQ(find_original_sound(bank, SoundKind::Speech, name), asset("Data/Wav/Speech/Hello.WAV"));
  }
  // The kind is part of the key, so a speech sound is not found under the same name as an effect.
  EXPECT_FALSE(lookup_bank_sound(bank, SoundKind::Effects, "hello.wav"));
  EXPECT_FALSE(find_original_sound(bank, SoundKind::Effects, "hello.wav"));

  // é (U+00E9) against É (U+00C9): only ASCII letters fold.
  const SoundBank accented = bank_with_phrase("\xc3\xa9.wav");
  // The extension folds although the name before it holds non-ASCII bytes, which must match
  // exactly.
  EXPECT_TRUE(lookup_bank_sound(accented, SoundKind::Speech, "\xc3\xa9.WAV"));
  EXPECT_FALSE(lookup_bank_sound(accented, SoundKind::Speech, "\xc3\x89.wav"));
}

TEST(BankLookup, FindPhraseIndexNeedsAKeyAndAMatchOfKindAndName) {
  SoundBank bank = bank_with_phrase("Hello.wav");
  bank.phrases.push_back({"Boom", "Boom.wav", "", SoundKind::Effects});
  // Shares its folded name with the phrase before it and differs only in kind, so a search by name
  // alone would stop at index 1 for both.
  bank.phrases.push_back({"Boom", "BOOM.WAV", "", SoundKind::Speech});
  EXPECT_FALSE(find_phrase_index(std::nullopt, bank.phrases));
  EXPECT_FALSE(find_phrase_index(PhraseKey{SoundKind::Speech, "hello.wav"}, {}));
  // The key need not be folded beforehand: an upper-case name still matches "Hello.wav".
  EXPECT_EQ(find_phrase_index(PhraseKey{SoundKind::Speech, "HELLO.WAV"}, bank.phrases), 0u);
  EXPECT_EQ(find_phrase_index(PhraseKey{SoundKind::Effects, "boom.wav"}, bank.phrases), 1u);
  EXPECT_EQ(find_phrase_index(PhraseKey{SoundKind::Speech, "boom.wav"}, bank.phrases), 2u);
  EXPECT_FALSE(find_phrase_index(PhraseKey{SoundKind::Effects, "hello.wav"}, bank.phrases));
}

TEST(SoundKeys, FoldAsciiOnlyAndOrderSpeechFirst) {
  EXPECT_EQ(fold_sound_name("HeLLo.WAV\xc3\x89"), "hello.wav\xc3\x89");
  EXPECT_EQ(phrase_sound_key({"", "Zed.wav", "", SoundKind::Speech}),
            (SoundKey{SoundKind::Speech, "zed.wav"}));
  // Kind is compared before name, so "zz.wav" as speech sorts ahead of "a.wav" as an effect.
  EXPECT_LT((SoundKey{SoundKind::Speech, "zz.wav"}), (SoundKey{SoundKind::Effects, "a.wav"}));
  // Within one kind, a name that is a prefix of another comes first.
  EXPECT_LT((SoundKey{SoundKind::Speech, "a"}), (SoundKey{SoundKind::Speech, "a.wav"}));
  EXPECT_EQ(sound_kind_name(SoundKind::Speech), "Speech");
  EXPECT_EQ(sound_kind_name(SoundKind::Effects), "Effects");
}

TEST(LibraryEquality, EmptyLibrariesAreEqualOnlyWithTheSameNextIdentity) {
  BankLibrary a;
  BankLibrary b;
  EXPECT_EQ(a, b);
  // The counter is part of equality, so two libraries without banks can still differ.
  b.next_bank_identity = 2;
  EXPECT_NE(a, b);
}

TEST(LibraryEquality, ComparesBytesNotBuffersAndEveryField) {
  BankLibrary a;
  a.banks.push_back(bank_with_phrase("Hello.wav"));
  a.next_bank_identity = 2;
  const BankPhrase& phrase = a.banks[0].phrases[0];
  a.banks[0].sources[phrase_sound_key(phrase)] =
      UserAudio{std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2})};
  // Copying a library copies the shared pointers, not the audio, so both sides point at the same
  // buffers until they are replaced below.
  BankLibrary b = a;
  // The copy shares the buffers; other buffers of equal bytes are equal too.
  EXPECT_EQ(std::get<UserAudio>(b.banks[0].sources.begin()->second).bytes,
            std::get<UserAudio>(a.banks[0].sources.begin()->second).bytes);
  b.banks[0].catalogue = std::make_shared<const std::vector<std::uint8_t>>();
  b.banks[0].sources.begin()->second =
      UserAudio{std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2})};
  EXPECT_EQ(a, b);

  // Takes a new copy of the library for every change, so the changes do not add up and each check
  // rests on a single altered field. The buffers are const and shared with the original, so a
  // change must swap in another buffer rather than write to the bytes.
  const auto differs = [&](auto change) {
    BankLibrary c = a;
    change(c.banks[0]);
    return !(c == a);
  };
  EXPECT_TRUE(differs([](SoundBank& s) { s.identity = 9; }));
  EXPECT_TRUE(differs([](SoundBank& s) { s.name = "mine"; }));
  EXPECT_TRUE(differs([](SoundBank& s) { s.phrases[0].display_name = "x"; }));
  EXPECT_TRUE(differs([](SoundBank& s) { s.phrases[0].description = "x"; }));
  // Only the phrase changes; the map keys keep the old kind, so the phrase comparison alone must
  // notice.
  EXPECT_TRUE(differs([](SoundBank& s) { s.phrases[0].kind = SoundKind::Effects; }));
  EXPECT_TRUE(differs([](SoundBank& s) { s.sources.begin()->second = Removed{}; }));
  EXPECT_TRUE(differs([](SoundBank& s) {
    s.sources.begin()->second = UserAudio{std::make_shared<const std::vector<std::uint8_t>>(1, 1)};
  }));
  EXPECT_TRUE(
      differs([](SoundBank& s) { s.originals.begin()->second = asset("Data/Wav/Speech/x/Hello.wav"); }));
  // One zero byte against an empty catalogue: the length has to count, not just the values.
  EXPECT_TRUE(
      differs([](SoundBank& s) { s.catalogue = std::make_shared<const std::vector<std::uint8_t>>(1, 0); }));
}

// 255 is FF in hexadecimal, padded on the left to 16 digits. The largest 64-bit value fills all
// 16, so every identity gives a token of the same length.
TEST(UserBankToken, IsSixteenZeroPaddedUpperCaseDigits) {
  EXPECT_EQ(user_bank_token(255), "ZKB-00000000000000FF");
  EXPECT_EQ(user_bank_token(0), "ZKB-0000000000000000");
  EXPECT_EQ(user_bank_token(UINT64_MAX), "ZKB-FFFFFFFFFFFFFFFF");
}

TEST(UserBankToken, ParsesOnlyItsOwnForm) {
  EXPECT_EQ(parse_user_bank_token("ZKB-00000000000000FF"), 255u);
  EXPECT_EQ(parse_user_bank_token("ZKB-FFFFFFFFFFFFFFFF"), UINT64_MAX);
  // In turn: too few digits, lower-case digits, a lower-case prefix, 17 digits, a character that
  // is not hexadecimal, and empty text. Accepting any of them would let one bank have several
  // spellings of its token.
  for (std::string_view bad : {"ZKB-FF", "ZKB-00000000000000ff", "zkb-00000000000000FF",
                               "ZKB-000000000000000FF", "ZKB-00000000000000G0", ""}) {
    EXPECT_FALSE(parse_user_bank_token(bad)) << bad;
  }
}

TEST(UserBankToken, FindsTheBankOfItsIdentity) {
  BankLibrary library;
  library.banks.push_back(bank_with_phrase("a.wav"));
  // Replaces the helper's identity 1, which is why looking up 1 at the end finds nothing.
  library.banks[0].identity = 255;
  library.next_bank_identity = 256;
  ASSERT_NE(find_bank_by_token(library, "ZKB-00000000000000FF"), nullptr);
  EXPECT_EQ(find_bank_by_token(library, "ZKB-00000000000000FF")->identity, 255u);
  // A well-formed token whose identity no bank has gives null, as does text that is not a token,
  // even when it is the bank's name.
  EXPECT_EQ(find_bank_by_token(library, user_bank_token(254)), nullptr);
  EXPECT_EQ(find_bank_by_token(library, "Mine"), nullptr);
  // The result points into the library's own vector, not at a copy, so it lasts only while the
  // banks stay in place.
  EXPECT_EQ(find_bank(library, 255), &library.banks[0]);
  EXPECT_EQ(find_bank(library, 1), nullptr);
}

}  // namespace
}  // namespace zk::bank_library
