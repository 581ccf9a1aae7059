// The bitmap cache over a fake resource lookup (a test double of the executable's lookup) and a
// fake decoder that reads a 1 × 1 picture from a payload's first byte.
#include "zk/menu_art/frontend_bitmap_cache.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace zk::menu_art {
namespace {

// Payloads by (exact language, LANGID); a LANGID listed in `errors` answers with a sentence.
struct FakeLookup {
  // The key {false, 0} holds the answer to the lookup that does not ask for an exact language.
  std::map<std::pair<bool, std::uint16_t>, std::vector<std::uint8_t>> payloads;
  std::vector<std::uint16_t> errors;
  std::vector<std::tuple<std::uint16_t, std::uint16_t, bool, std::uint16_t>> calls;

  // The returned function keeps a pointer to this object, so the fake must outlive it and stay
  // where it is.
  FrontendResourceLookup bind() {
    return [this](std::uint16_t type, std::uint16_t number, bool exact,
                  std::uint16_t langid) -> std::expected<std::optional<base::Bytes>, base::TextError> {
      // Recorded before the answer is chosen, so failed and empty lookups count as well.
      calls.emplace_back(type, number, exact, langid);
      for (const std::uint16_t e : errors)
        if (exact && e == langid) return std::unexpected(base::TextError("Missing frontend resource."));
      // Without an exact language the LANGID is replaced by 0, so such a call finds the {false, 0}
      // entry whatever it passed.
      const auto found = payloads.find({exact, exact ? langid : std::uint16_t{0}});
      if (found == payloads.end()) return std::optional<base::Bytes>{};
      return std::optional<base::Bytes>{base::Bytes(found->second)};
    };
  }
};

// Shared by all tests in this file and never reset by the decoder, so a test that checks it has to
// set it to 0 first.
int decodes = 0;

std::optional<MenuArtImage> fake_decode(base::Bytes bytes) {
  ++decodes;
  if (bytes.empty() || bytes[0] == 0) return std::nullopt;  // a refused bitmap
  return menu_art_image_from_rgba(1, 1, {bytes[0], 0, 0, 255});
}

// An absent picture reads as 0. That cannot be mistaken for a decoded one, because fake_decode
// refuses a first byte of 0.
std::uint8_t red(const std::optional<MenuArtImage>& image) {
  return image ? image->pixels()[0] : 0;
}

// Each payload's byte names its source, so the red value shows which lookup won and the call count
// shows where the search stopped.
TEST(CachedFrontendBitmap, TriesUkThenUsThenTheFirstStoredLanguage) {
  struct Case {
    const char* what;
    std::map<std::pair<bool, std::uint16_t>, std::vector<std::uint8_t>> payloads;
    std::vector<std::uint16_t> errors;
    std::uint8_t red;
    std::size_t lookups;
  };
  const Case cases[] = {
      {"UK first", {{{true, 2057}, {1}}, {{true, 1033}, {2}}, {{false, 0}, {3}}}, {}, 1, 1},
      {"US next", {{{true, 1033}, {2}}, {{false, 0}, {3}}}, {}, 2, 2},
      {"then the first stored", {{{false, 0}, {3}}}, {}, 3, 3},
      {"a failed lookup counts as not found", {{{true, 1033}, {2}}}, {2057}, 2, 2},
      {"nowhere", {}, {2057, 1033}, 0, 3},
      {"a refused bitmap ends the search", {{{true, 2057}, {0}}, {{true, 1033}, {2}}}, {}, 0, 1},
  };
  for (const Case& c : cases) {
    FakeLookup fake{c.payloads, c.errors, {}};
    // A new cache for each case, since all of them use id 249 and a kept entry would answer
    // without any lookup.
    FrontendBitmapCache cache;
    const auto picture = cached_frontend_bitmap(cache, fake.bind(), fake_decode, 249);
    EXPECT_EQ(red(picture), c.red) << c.what;
    EXPECT_EQ(fake.calls.size(), c.lookups) << c.what;
    EXPECT_EQ(std::get<0>(fake.calls.front()), kBitmapResourceType);
    EXPECT_EQ(std::get<1>(fake.calls.front()), 249);
    // The entry must exist even where the picture is absent; that is how a failure is remembered.
    ASSERT_TRUE(cache.entries.contains(249)) << c.what;
  }
}

// Counts lookups and decodes over repeated calls on one cache, for a picture that exists and for
// one that does not.
TEST(CachedFrontendBitmap, EachIdIsLookedUpAndDecodedOncePerBuild) {
  FakeLookup fake{{{{true, 2057}, {9}}}, {}, {}};
  const FrontendResourceLookup lookup = fake.bind();
  FrontendBitmapCache cache;
  decodes = 0;
  // Not const, because it is overwritten further down to show that the cached entry does not
  // change with it.
  auto first = cached_frontend_bitmap(cache, lookup, fake_decode, 211);
  ASSERT_TRUE(first.has_value());
  const auto second = cached_frontend_bitmap(cache, lookup, fake_decode, 211);
  EXPECT_EQ(second, first);
  EXPECT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(decodes, 1);
  // The caller's copy is its own.
  first = menu_art_image_from_rgba(0, 0, {});
  EXPECT_EQ(red(cache.entries.at(211)), 9);

  // A failed id is remembered as absent and not looked up again.
  FakeLookup empty;
  const FrontendResourceLookup none = empty.bind();
  EXPECT_FALSE(cached_frontend_bitmap(cache, none, fake_decode, 300).has_value());
  // All three attempts ran and found nothing. The count staying at 3 after the next call shows
  // that the stored absence answered it.
  EXPECT_EQ(empty.calls.size(), 3u);
  EXPECT_FALSE(cached_frontend_bitmap(cache, none, fake_decode, 300).has_value());
  EXPECT_EQ(empty.calls.size(), 3u);
}

}  // namespace
}  // namespace zk::menu_art
