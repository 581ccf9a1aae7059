// A file system that behaves like the machine's own but runs a test's action just before a chosen
// file is opened, so that a test can swap what lies on disk in the window between the path checks
// and the open. It can also answer for chosen names as the system answers for a symbolic link (its
// metadata says link, and opening it is refused), so that the link cases run where the system makes
// no link (wine).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "zk/platform/file_system.h"

namespace zk::assets {

// Said by the cases that make real links where the system makes none that is followed.
inline constexpr std::string_view kNoLinksMessage =
    "this system makes no link that is followed; its link cases are left out";

class HookedFileSystem final : public platform::FileSystem {
 public:
  std::string trigger_name;                   // the component whose open runs the action
  mutable std::function<void()> before_open;  // runs once
  std::set<std::string, std::less<>> linked_names;  // components answered for as links

  using Meta = platform::SystemResult<platform::FileMetadata>;
  Meta metadata_without_links(const std::string& path) const override {
    if (linked(last_component(path))) return link_metadata();
    return real().metadata_without_links(path);
  }
  Meta metadata_at_without_links(const platform::FileHandle& d, std::string_view name) const override {
    if (linked(name)) return link_metadata();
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
    if (linked(last_component(path))) return std::unexpected(link_refusal());
    return real().open_directory_without_links(path);
  }
  platform::SystemResult<platform::FileHandle> open_at_without_links(
      const platform::FileHandle& d, std::string_view name, platform::OpenTarget target) const override {
    if (name == trigger_name && before_open) {
      auto action = std::move(before_open);
      before_open = nullptr;
      action();
    }
    if (linked(name)) return std::unexpected(link_refusal());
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
  [[nodiscard]] bool linked(std::string_view name) const { return linked_names.contains(name); }
  static std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && (path.ends_with('/') || path.ends_with('\\'))) path.remove_suffix(1);
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
  }
  // What the system reports for a symbolic link to a file, read without following it.
  static Meta link_metadata() {
    platform::FileMetadata link;
    link.link = true;
    link.size = 12;
    link.modified = platform::FileTime{1'500'000'000, 0};
    return link;
  }
  static platform::SystemError link_refusal() {
    return platform::SystemError{platform::IoErrorKind::FilesystemLoop, "Too many levels of symbolic links"};
  }
};

}  // namespace zk::assets
