// A file system that behaves like the machine's own but runs a test's action just before a chosen
// file is opened, so that a test can swap what lies on disk in the window between the path checks
// and the open.
#pragma once

#include <functional>
#include <string>

#include "zk/platform/file_system.h"

namespace zk::assets {

class HookedFileSystem final : public platform::FileSystem {
 public:
  std::string trigger_name;                   // the component whose open runs the action
  mutable std::function<void()> before_open;  // runs once

  using Meta = platform::SystemResult<platform::FileMetadata>;
  Meta metadata_without_links(const std::string& path) const override {
    return real().metadata_without_links(path);
  }
  Meta metadata_at_without_links(const platform::FileHandle& d, std::string_view name) const override {
    return real().metadata_at_without_links(d, name);
  }
  Meta handle_metadata(const platform::FileHandle& h) const override { return real().handle_metadata(h); }
  platform::SystemResult<std::string> canonical_path(const std::string& path) const override {
    return real().canonical_path(path);
  }
  platform::SystemResult<std::unique_ptr<platform::DirectoryListing>> list_directory(
      const std::string& path) const override {
    return real().list_directory(path);
  }
  platform::SystemResult<std::unique_ptr<platform::DirectoryListing>> list_directory(
      const platform::FileHandle& d) const override {
    return real().list_directory(d);
  }
  platform::SystemResult<platform::FileHandle> open_directory_without_links(
      const std::string& path) const override {
    return real().open_directory_without_links(path);
  }
  platform::SystemResult<platform::FileHandle> open_at_without_links(
      const platform::FileHandle& d, std::string_view name, platform::OpenTarget target) const override {
    if (name == trigger_name && before_open) {
      auto action = std::move(before_open);
      before_open = nullptr;
      action();
    }
    return real().open_at_without_links(d, name, target);
  }
  platform::SystemResult<std::size_t> read(const platform::FileHandle& f,
                                           std::span<std::uint8_t> b) const override {
    return real().read(f, b);
  }
  platform::SystemResult<std::uint64_t> seek(const platform::FileHandle& f, std::uint64_t o) const override {
    return real().seek(f, o);
  }
  std::string join(std::string_view d, std::string_view n) const override { return real().join(d, n); }

 private:
  static const platform::FileSystem& real() { return platform::native_file_system(); }
};

}  // namespace zk::assets
