// Shared by the tests of the data jobs: an asset store over a game folder made by our own writers,
// and the text of a job's failure.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job_message.h"
#include "zk/testkit/game_folder.h"

namespace zk::data_source::test_support {

inline std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store) << store.error().message();
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

// The failure's text, or "<not a failure>" for any other message.
inline std::string failure(const DataJobMessage& message) {
  const auto* failed = std::get_if<Failed>(&message);
  return failed == nullptr ? std::string("<not a failure>") : failed->text;
}

}  // namespace zk::data_source::test_support
