// The frame state's id map against a reference map: inserts, lookups, erasing from the middle of
// probe runs, clearing and refilling, and values reused after a clear.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "id_map.h"
#include "zk/ui/widget_id.h"

namespace {

using zk::ui::IdMap;
using zk::ui::WidgetId;

// Checks every id of the reference, and that the map holds nothing else.
void expect_same(const IdMap<int>& map, const std::map<std::uint64_t, int>& reference) {
  ASSERT_EQ(map.size(), reference.size());
  for (const auto& [id, value] : reference) {
    const auto found = map.find(WidgetId{id});
    ASSERT_NE(found, map.end()) << id;
    EXPECT_EQ(found->second, value) << id;
  }
  for (const auto& [id, value] : map) EXPECT_TRUE(reference.contains(id.value)) << id.value;
}

TEST(IdMap, AgreesWithAReferenceMapThroughInsertsErasesAndClears) {
  IdMap<int> map;
  std::map<std::uint64_t, int> reference;
  // Small consecutive ids and a fixed stream of pseudo-random ones: both fill long probe runs.
  std::uint64_t state = 0x1234'5678'9ABC'DEF0ULL;
  auto next_id = [&state](int i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return i % 3 == 0 ? static_cast<std::uint64_t>(i % 97 + 1) : (state >> 8) % 4096 + 1;
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2'000; ++i) {
      const std::uint64_t id = next_id(i);
      if (i % 5 == 4) {
        map.erase(WidgetId{id});
        reference.erase(id);
      } else if (i % 7 == 6) {
        map[WidgetId{id}] += i;
        reference[id] += i;
      } else {
        map.insert_or_assign(WidgetId{id}, i);
        reference.insert_or_assign(id, i);
      }
    }
    expect_same(map, reference);
    map.clear();
    reference.clear();
    expect_same(map, reference);
    EXPECT_FALSE(map.contains(WidgetId{1}));
  }
}

TEST(IdMap, TryEmplaceKeepsTheFirstValueAndAtFindsIt) {
  IdMap<std::string> map;
  const auto [first, inserted] = map.try_emplace(WidgetId{42}, "first");
  EXPECT_TRUE(inserted);
  EXPECT_EQ(first->second, "first");
  const auto [again, inserted_again] = map.try_emplace(WidgetId{42}, "second");
  EXPECT_FALSE(inserted_again);
  EXPECT_EQ(again->second, "first");
  EXPECT_EQ(map.at(WidgetId{42}), "first");
  EXPECT_EQ(map.find(WidgetId{43}), map.end());
}

TEST(IdMap, EntriesAfterAClearStartFromTheirNewValues) {
  // A dropped value is assigned over, never seen through the new entry.
  IdMap<std::vector<int>> map;
  map.insert_or_assign(WidgetId{7}, std::vector<int>{1, 2, 3});
  (void)map.try_emplace(WidgetId{8});
  map.at(WidgetId{8}).push_back(9);
  map.clear();
  EXPECT_TRUE(map.empty());
  map.insert_or_assign(WidgetId{9}, std::vector<int>{4});
  EXPECT_EQ(map.at(WidgetId{9}), std::vector<int>{4});
  EXPECT_TRUE(map.try_emplace(WidgetId{10}).first->second.empty());
  EXPECT_EQ(map.size(), 2U);
}

TEST(IdMap, ReservedEntriesStayInPlaceWhileTheMapGrows) {
  IdMap<int> map;
  map[WidgetId{1}] = 1;
  map.reserve(map.size() + 500);
  const int* first = &map.at(WidgetId{1});
  for (std::uint64_t id = 2; id <= 501; ++id) map[WidgetId{id}] = static_cast<int>(id);
  EXPECT_EQ(first, &map.at(WidgetId{1}));
  EXPECT_EQ(*first, 1);
}

}  // namespace
