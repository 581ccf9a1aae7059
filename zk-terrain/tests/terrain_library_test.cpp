// The named terrain library file: the empty library, a round trip sorted by name with letter case
// ignored, the name rule, and a table of damaged files each refused with its own sentence; the
// writer refuses what the reader would refuse.
#include "zk/terrain/terrain_library.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "terrain_fixtures.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/saved_terrain.h"

namespace zk::terrain {
namespace {

// A terrain-v1 record of the fixture terrain with `seed` as its decoration seed.
std::shared_ptr<const std::vector<std::uint8_t>> record(std::uint32_t seed) {
  // The landscape does not depend on `seed`, so it is encoded once on the first call and shared by
  // later ones; a record differs from another through its request alone.
  static const SharedBytes landscape = std::make_shared<const std::vector<std::uint8_t>>(
      *encode_generated_landscape(fixtures::sample_terrain(), fixtures::sample_build_request()));
  TerrainRequest request = fixtures::sample_request();
  // `sample_request` leaves the top border at its default, while the fixture terrain behind the
  // landscape has 1, so the request is brought into line before the import.
  request.top_border = 1;
  request.decoration_seed = seed;
  const SavedTerrain terrain = *import_lnd_into_request(request, landscape);
  return std::make_shared<const std::vector<std::uint8_t>>(*encode_saved_terrain(terrain));
}

// The body written field by field, then sealed with its digest.
struct RawLibrary {
  // The defaults of this struct describe a well-formed library, so a test changes one member and
  // knows that this change alone causes the refusal.
  std::vector<std::uint8_t> magic = {'Z', 'K', 'T', 'L', 'I', 'B', 26, 0};
  std::uint32_t version = 1;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
  // When set, this replaces the true number of entries in the header, so the count can disagree
  // with the entries that follow it.
  std::optional<std::uint16_t> count;
  // These bytes go after the last entry but before the digest, so they are covered by it and do
  // not upset the checksum.
  std::vector<std::uint8_t> trailing;
  [[nodiscard]] std::vector<std::uint8_t> bytes() const {
    base::ByteWriter out;
    // The header takes 8 bytes of magic, 4 of version and 2 of count, 14 in all, with the integers
    // in little-endian order.
    out.raw(magic).u32_le(version).u16_le(count.value_or(static_cast<std::uint16_t>(entries.size())));
    for (const auto& [name, bytes] : entries) {
      // A name is preceded by its length in one byte and a record by its length in four. Both
      // lengths come from the data as it stands now, so a shortened record still sits in a
      // consistent entry.
      out.u8(static_cast<std::uint8_t>(name.size())).text(name);
      out.u32_le(static_cast<std::uint32_t>(bytes.size())).raw(bytes);
    }
    out.raw(trailing);
    // The digest is taken last, over everything written so far. A changed version, count or name
    // is therefore sealed with a matching checksum, and the reader gets past that test to the
    // check the case is about.
    const base::Digest digest = base::sha256(out.bytes());
    out.raw(digest);
    return std::move(out).take();
  }
};

// The size is the 14-byte header plus the 32-byte SHA-256 digest, with no entries between them.
TEST(TerrainLibrary, AnEmptyLibraryIs46BytesAndLoadsEmpty) {
  const auto bytes = encode_terrain_library({});
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(bytes->size(), 46U);
  const auto entries = decode_terrain_library(*bytes);
  ASSERT_TRUE(entries) << entries.error().message();
  EXPECT_TRUE(entries->empty());
}

TEST(TerrainLibrary, EntriesComeBackSortedByNameWithLetterCaseIgnored) {
  // The list is out of order on purpose, and each record has its own seed so that a record
  // attached to the wrong name would be noticed.
  const std::vector<LibraryEntry> written{
      {"island 2", record(2)}, {"Hill", record(1)}, {"ISLAND", record(3)}};
  // `RawLibrary` keeps the order it is given, so the sorted result must come from the reader and
  // not from the writer.
  RawLibrary raw;
  for (const LibraryEntry& entry : written) raw.entries.emplace_back(entry.name, *entry.record);
  const auto entries = decode_terrain_library(raw.bytes());
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 3U);
  EXPECT_EQ((*entries)[0].name, "Hill");
  EXPECT_EQ((*entries)[1].name, "ISLAND") << "a name that is a prefix of another comes first";
  EXPECT_EQ((*entries)[2].name, "island 2");
  // "island 2" was written first and is read back last; its record has to move along with its
  // name.
  EXPECT_EQ(*(*entries)[2].record, *written[0].record);
  // What was read writes the same entries again.
  const auto bytes = encode_terrain_library(*entries);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto again = decode_terrain_library(*bytes);
  ASSERT_TRUE(again) << again.error().message();
  ASSERT_EQ(again->size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*again)[i].name, (*entries)[i].name);
    EXPECT_EQ(*(*again)[i].record, *(*entries)[i].record);
  }
}

// The bad names of each cause get the rule's one sentence. A device name is an ordinary name here:
// a terrain's name only labels an entry inside the library file and never names a file.
TEST(TerrainLibrary, BadNamesGetTheOneSentenceOfTheNameRule) {
  const std::string rule(kLibraryNameRule);
  // An empty second string marks a name that is accepted. The last name is built with an explicit
  // length of 4, because a plain literal would end at its zero byte and leave just "n".
  const std::vector<std::pair<std::string, std::string>> cases{
      {std::string(32, 'x'), ""},   {"CON", ""},          {"nul 1", ""},     {std::string(33, 'x'), rule},
      {std::string(64, 'x'), rule}, {"", rule},           {" ", rule},       {"tab\there", rule},
      {"bell\x07", rule},           {"line\nfeed", rule}, {"del\x7f", rule}, {std::string("n\0ul", 4), rule},
  };
  for (const auto& [name, sentence] : cases) {
    const auto checked = check_library_name(name);
    if (sentence.empty()) {
      EXPECT_TRUE(checked.has_value()) << name;
    } else {
      ASSERT_FALSE(checked.has_value()) << name;
      EXPECT_EQ(checked.error(), sentence) << name;
    }
  }
  // The field must have room for at least one character more than the limit. Otherwise a typed
  // name of 33 characters would be cut to 32 and accepted as a different name.
  EXPECT_GT(kLibraryNameFieldChars, kMaxLibraryNameBytes) << "a field never cuts a name the rule refuses";
}

TEST(TerrainLibrary, NamesAreOneToThirtyTwoLettersDigitsAndSpacesBeginningWithALetterOrDigit) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The last name ends in the two UTF-8 bytes of an accented letter: valid text, but letters here
  // are the unaccented ones.
  const std::vector<Case> cases{
      {"A1 b", true},        {"Island 2", true}, {"7", true},      {std::string(32, 'x'), true},
      {"", false},           {"a-b", false},     {" lead", false}, {std::string(33, 'x'), false},
      {"caf\xC3\xA9", false}};
  for (const Case& test : cases) EXPECT_EQ(is_valid_library_name(test.name), test.valid) << test.name;
  EXPECT_TRUE(library_has_name("HILL", "hill"));
  // Whole names are compared, so a name that is a prefix of another does not count as the same
  // one.
  EXPECT_FALSE(library_has_name("Hill", "Hills"));
  EXPECT_FALSE(library_lacks_name("HILL", "hill"));
  EXPECT_TRUE(library_lacks_name("Hill", "Hills"));
}

// A name typed in a field that drops the spaces around it: the rule applies to what is left.
TEST(TerrainLibrary, TypedNamesLoseTheirSurroundingSpacesBeforeTheRule) {
  struct Case {
    std::string name;
    std::string saved;  // empty: refused
  };
  // Length is judged after trimming: 32 letters with a space at each end are 34 characters typed
  // and 32 saved. Spaces inside a name stay as they are, a name of spaces alone trims to nothing
  // and is refused, and a leading tab is not trimmed, so it reaches the rule and fails.
  const Case cases[] = {
      {std::string(32, 'a'), std::string(32, 'a')},
      {std::string(33, 'a'), ""},
      {"Island 2", "Island 2"},
      {"Big   island 7", "Big   island 7"},
      {"  Island 2  ", "Island 2"},
      {"Island_2", ""},
      {"Island-2", ""},
      {"\xc3\x8ele", ""},
      {"     ", ""},
      {"", ""},
      {" 9lives", "9lives"},
      {" " + std::string(32, 'a') + " ", std::string(32, 'a')},
      {"\tIsland", ""},
  };
  for (const Case& c : cases) {
    const auto result = check_typed_library_name(c.name);
    if (c.saved.empty()) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), kLibraryNameRule);
    } else {
      ASSERT_TRUE(result) << c.name;
      EXPECT_EQ(*result, c.saved);
    }
  }
}

// The save steps over any list of named entries: a held name (any letter case) asks first, the
// replaced entry takes the name as typed; a 65th name and a name the rule refuses leave the list.
TEST(TerrainLibrary, SavingUnderANameAsksBeforeAReplaceAndKeepsSixtyFourAtMost) {
  struct Named {
    std::string name;
    // The value tells which call last wrote an entry, since a replace may change the name's letter
    // case as well.
    int value = 0;
  };
  std::vector<Named> list{{"Hill", 1}, {"Sea 2", 2}};
  // This view holds the list's present storage and size. Adding an entry can move the storage, so
  // the view is used before the first put only, and a fresh one is made at the end of the test.
  const std::span<const Named> view(list);
  EXPECT_EQ(library_save_step(view, "hill"), LibrarySaveStep::AskReplace);
  EXPECT_EQ(library_save_step(view, "SEA 2"), LibrarySaveStep::AskReplace);
  EXPECT_EQ(library_save_step(view, "Hills"), LibrarySaveStep::Write);
  ASSERT_NE(library_entry_named(view, "sea 2"), nullptr);
  EXPECT_EQ(library_entry_named(view, "sea 2")->value, 2);

  ASSERT_TRUE(put_library_entry(list, Named{"HILL", 3}));
  // The size stays at 2 and the entry keeps position 0: a replace happens in place, while the new
  // name "Dune" below goes to the end.
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0].name, "HILL") << "the replaced entry takes the name as typed";
  EXPECT_EQ(list[0].value, 3);
  ASSERT_TRUE(put_library_entry(list, Named{"Dune", 4}));
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(list[2].name, "Dune");

  for (const std::string& bad : std::vector<std::string>{"", " lead", "a-b", std::string(33, 'x')}) {
    const auto refused = put_library_entry(list, Named{bad, 5});
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), kLibraryNameRule);
    EXPECT_EQ(list.size(), 3U);
  }
  // The names run from "T3" to "T63", each made from the size at that moment, so none repeats and
  // 61 puts fill the list to 64. The assertion also ends the test if a put fails, where the loop
  // would otherwise not finish.
  while (list.size() < kMaxLibraryTerrains)
    ASSERT_TRUE(put_library_entry(list, Named{"T" + std::to_string(list.size()), 6}));
  // The name itself obeys the rule, so the full list is the sole reason for this refusal.
  const auto full = put_library_entry(list, Named{"One more", 7});
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), kLibraryFullText);
  EXPECT_EQ(list.size(), kMaxLibraryTerrains);
  ASSERT_TRUE(put_library_entry(list, Named{"dune", 8})) << "a full list still takes a replace";
  EXPECT_EQ(library_entry_named(std::span<const Named>(list), "DUNE")->value, 8);
}

TEST(TerrainLibrary, DamagedFilesAreRefusedEachWithItsSentence) {
  const std::vector<std::uint8_t> one = *record(1);
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    std::string expected;
  };
  // Returns a function that builds the damaged file when its case runs. `change` is a parameter of
  // this lambda and is gone by then, so the returned function must hold copies; capturing by
  // reference would leave it dangling.
  const auto with = [&](std::function<void(RawLibrary&)> change) {
    return [change, one] {
      RawLibrary raw;
      raw.entries.emplace_back("Hill", one);
      change(raw);
      return raw.bytes();
    };
  };
  // The cases also fix the order of the checks. 45 bytes is one short of an empty library. The
  // count of 65 is reported as too many entries although one entry follows, so the limit is tested
  // before entries are read. The shortened record has a correct length field, so the library's own
  // layout holds and the sentence comes from the saved terrain's decoder.
  const std::vector<Case> cases{
      {"45 bytes", [] { return std::vector<std::uint8_t>(45, 0); },
       "The terrain library is truncated or exceeds 32 MiB."},
      {"above 32 MiB", [] { return std::vector<std::uint8_t>(kMaxTerrainLibraryBytes + 1, 0); },
       "The terrain library is truncated or exceeds 32 MiB."},
      {"a changed digest",
       [&] {
         // The last byte belongs to the digest, so the body stays intact and just the comparison
         // fails.
         auto bytes = with([](RawLibrary&) {})();
         bytes.back() ^= 1;
         return bytes;
       },
       "The terrain library checksum is invalid."},
      {"version 2", with([](RawLibrary& raw) { raw.version = 2; }),
       "The terrain library format is unsupported; saved data was retained."},
      {"another magic", with([](RawLibrary& raw) { raw.magic[3] = 'X'; }),
       "The terrain library format is unsupported; saved data was retained."},
      {"65 entries", with([](RawLibrary& raw) { raw.count = 65; }),
       "The terrain library contains too many entries."},
      {"a name that is not UTF-8", with([&](RawLibrary& raw) { raw.entries[0].first = "Hi\xFF"; }),
       "Invalid terrain name."},
      {"a hyphen", with([&](RawLibrary& raw) { raw.entries[0].first = "Hi-ll"; }),
       "The terrain library has an invalid or duplicate name."},
      {"Hill and hill", with([&](RawLibrary& raw) { raw.entries.emplace_back("hill", one); }),
       "The terrain library has an invalid or duplicate name."},
      {"a record that does not decode",
       with([&](RawLibrary& raw) { raw.entries[0].second.resize(raw.entries[0].second.size() - 1); }),
       "Saved terrain checksum does not match. Previous terrain retained."},
      {"trailing bytes", with([](RawLibrary& raw) { raw.trailing = {0}; }),
       "The terrain library has trailing bytes."},
      {"a count above the entries", with([](RawLibrary& raw) { raw.count = 2; }),
       "The terrain library contains a truncated entry."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto entries = decode_terrain_library(test.bytes());
    ASSERT_FALSE(entries);
    EXPECT_EQ(entries.error().message(), test.expected);
  }
}

TEST(TerrainLibrary, TheWriterRefusesWhatTheReaderWouldRefuse) {
  const auto one = record(1);
  struct Case {
    const char* name;
    std::vector<LibraryEntry> entries;
    std::string expected;
  };
  // The 65 entries all share one name, yet the expected sentence is about their number, so the
  // count must be checked before duplicates. "Hill" and "HILL" clash because letter case is
  // ignored here as it is in the reader.
  const std::vector<Case> cases{
      {"a bad name", {{"-x", one}}, "The terrain library has an invalid or duplicate name."},
      {"a duplicate",
       {{"Hill", one}, {"HILL", one}},
       "The terrain library has an invalid or duplicate name."},
      {"no record", {{"Hill", nullptr}}, "The terrain library contains a truncated entry."},
      {"65 entries", std::vector<LibraryEntry>(65, LibraryEntry{"Hill", one}),
       "The terrain library contains too many entries."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto bytes = encode_terrain_library(test.entries);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message(), test.expected);
  }
}

}  // namespace
}  // namespace zk::terrain
