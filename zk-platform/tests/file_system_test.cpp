#include "zk/platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zk::platform {
namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zk-fs-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }
  std::string path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

TEST(FileSystem, ErrnoValuesMapToTheirCategories) {
  EXPECT_EQ(io_error_kind_from_errno(ENOENT), IoErrorKind::NotFound);
  EXPECT_EQ(io_error_kind_from_errno(EACCES), IoErrorKind::PermissionDenied);
  EXPECT_EQ(io_error_kind_from_errno(EPERM), IoErrorKind::PermissionDenied);
  EXPECT_EQ(io_error_kind_from_errno(ELOOP), IoErrorKind::FilesystemLoop);
  EXPECT_EQ(io_error_kind_from_errno(ENOTDIR), IoErrorKind::NotADirectory);
  EXPECT_EQ(io_error_kind_from_errno(EINTR), IoErrorKind::Interrupted);
  EXPECT_EQ(io_error_kind_from_errno(EPIPE), IoErrorKind::BrokenPipe);
  EXPECT_EQ(io_error_kind_from_errno(EMFILE), IoErrorKind::TooManyOpenFiles);
  EXPECT_EQ(io_error_kind_from_errno(ENAMETOOLONG), IoErrorKind::InvalidFilename);
  EXPECT_EQ(io_error_kind_from_errno(EDOM), IoErrorKind::Uncategorized);
  EXPECT_EQ(io_error_kind_name(IoErrorKind::NotFound), "NotFound");
  EXPECT_EQ(io_error_kind_name(IoErrorKind::StaleNetworkFileHandle), "StaleNetworkFileHandle");
  EXPECT_EQ(io_error_kind_name(IoErrorKind::Uncategorized), "Uncategorized");
}

TEST(FileSystem, MetadataDescribesLinksWithoutFollowingThem) {
  TempFolder folder;
  std::ofstream(folder.path("file")) << "abc";
  ASSERT_EQ(::symlink(folder.path("file").c_str(), folder.path("link").c_str()), 0);
  const FileSystem& fs = native_file_system();
  const auto file = fs.metadata_without_links(folder.path("file"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->regular);
  EXPECT_EQ(file->size, 3u);
  EXPECT_TRUE(file->modified && file->created);
  const auto link = fs.metadata_without_links(folder.path("link"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->link);
  EXPECT_FALSE(link->regular);
  const auto absent = fs.metadata_without_links(folder.path("absent"));
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind, IoErrorKind::NotFound);
}

TEST(FileSystem, OpensRelativeToAFolderAndRefusesLinks) {
  TempFolder folder;
  std::ofstream(folder.path("file")) << "abc";
  ASSERT_EQ(::symlink(folder.path("file").c_str(), folder.path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
  const FileSystem& fs = native_file_system();
  auto dir = fs.open_directory_without_links(folder.root());
  ASSERT_TRUE(dir);
  auto file = fs.open_at_without_links(*dir, "file", OpenTarget::File);
  ASSERT_TRUE(file);
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(fs.read(*file, buffer), SystemResult<std::size_t>(3));
  EXPECT_EQ(fs.seek(*file, 1), SystemResult<std::uint64_t>(1));
  const auto same = fs.metadata_at_without_links(*dir, "file");
  const auto opened = fs.handle_metadata(*file);
  ASSERT_TRUE(same && opened);
  EXPECT_EQ(same->inode, opened->inode);
  EXPECT_EQ(same->created, opened->created);
  const auto link = fs.open_at_without_links(*dir, "link", OpenTarget::File);
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().kind, IoErrorKind::FilesystemLoop);
  // A pipe opens at once instead of waiting for a writer; its metadata shows it is no file.
  const auto pipe = fs.open_at_without_links(*dir, "pipe", OpenTarget::File);
  ASSERT_TRUE(pipe);
  EXPECT_FALSE(fs.handle_metadata(*pipe)->regular);
  const auto listing = fs.list_directory(*dir);
  ASSERT_TRUE(listing);
  int names = 0;
  while (auto next = (*listing)->next()) {
    if (!next->has_value()) break;
    ++names;
  }
  EXPECT_EQ(names, 3);
}

TEST(FileSystem, CanonicalPathResolvesLinks) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path("real"));
  ASSERT_EQ(::symlink(folder.path("real").c_str(), folder.path("alias").c_str()), 0);
  const FileSystem& fs = native_file_system();
  const auto canonical = fs.canonical_path(folder.path("alias"));
  const auto expected = fs.canonical_path(folder.path("real"));
  ASSERT_TRUE(canonical && expected);
  EXPECT_EQ(*canonical, *expected);
  EXPECT_EQ(fs.join("/a", "b"), "/a/b");
  EXPECT_EQ(fs.join("/", "b"), "/b");
}

}  // namespace
}  // namespace zk::platform
