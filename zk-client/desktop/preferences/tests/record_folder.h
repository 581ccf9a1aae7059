// A temporary user folder for the record tests, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zk/settings_file/record_storage.h"

namespace zk::preferences::testing {

// Gives each test its own directory, named from the process id and a counter, so tests running
// side by side do not share files. Setup clears leftovers under the same name before creating it,
// and teardown deletes the whole tree. The storage folder is a subfolder of root_, which lets a
// test guard root_ to make a save fail.
class RecordFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() / fmt::format("zk-preferences-{}-{}", ::getpid(), counter_++);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  [[nodiscard]] std::string folder() const { return (root_ / "pelmora").string(); }
  [[nodiscard]] settings_file::RecordStorage storage(const settings_file::RecordKind& kind) const {
    return *settings_file::open_record_storage(folder(), kind);
  }
  static void put(const settings_file::RecordStorage& storage, std::string_view text) {
    // The storage directory may not exist yet, and an output stream does not create one.
    std::filesystem::create_directories(storage.directory);
    std::ofstream(storage.path(), std::ios::binary) << text;
  }
  [[nodiscard]] static std::string text_of(const settings_file::RecordStorage& storage) {
    // A missing file reads as an empty string, so only exists tells the two apart.
    std::ifstream in(storage.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  [[nodiscard]] static bool exists(const settings_file::RecordStorage& storage) {
    return std::filesystem::exists(storage.path());
  }

  std::filesystem::path root_;
  static inline int counter_ = 0;
};

}  // namespace zk::preferences::testing
