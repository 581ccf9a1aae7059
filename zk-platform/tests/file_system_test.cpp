// The native file system, one table of folder entries on every system: a file, a folder, a symbolic
// link, a junction and a reparse point that is no link (Windows only), each described without being
// followed and opened only when it is no link; a file deleted and one rewritten while open; a name
// beyond Windows-1252 and a path longer than 260 characters. Where the system (or wine) cannot make
// a kind of link, the case is skipped with a message: the hooked file system double of the asset
// store's tests answers the same metadata for it.
#include "zk/platform/file_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zk::platform {
namespace {

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    do {
      root_ = base / ("zk-fs-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
    } while (!std::filesystem::create_directory(root_));
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  [[nodiscard]] std::string root() const { return utf8(root_); }
  [[nodiscard]] std::string path(const std::string& name) const { return root() + "/" + name; }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(from_utf8(path(name)), std::ios::binary);
    out << bytes;
  }

 private:
  std::filesystem::path root_;
};

// The ways to make a link of each kind; false when this system refuses to make one here.
#if defined(_WIN32)

bool make_symbolic_link(const std::string& target, const std::string& link, bool directory) {
  const std::wstring wide_target = from_utf8(target).make_preferred().wstring();
  const std::wstring wide_link = from_utf8(link).make_preferred().wstring();
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (directory) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), flags) == 0) return false;
  // Some systems (wine among them) report success for a link that the system itself then does not
  // see as a reparse point.
  const DWORD attributes = GetFileAttributesW(wide_link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The reparse data of a mount point (a junction) or of a reparse point with another tag, in the
// system's layout: a header of tag, data length and reserved word, then the tag's own data.
bool set_reparse_point(const std::string& folder, DWORD tag, const std::vector<std::uint8_t>& data) {
  const std::wstring wide = from_utf8(folder).make_preferred().wstring();
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::vector<std::uint8_t> buffer(8 + data.size());
  std::memcpy(buffer.data(), &tag, 4);
  const auto length = static_cast<std::uint16_t>(data.size());
  std::memcpy(buffer.data() + 4, &length, 2);
  std::memcpy(buffer.data() + 8, data.data(), data.size());
  DWORD returned = 0;
  const BOOL done = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  return done != 0;
}

bool make_junction(const std::string& target, const std::string& link) {
  std::filesystem::create_directory(from_utf8(link));
  const std::wstring substitute = L"\\??\\" + from_utf8(target).make_preferred().wstring();
  const std::wstring print = from_utf8(target).make_preferred().wstring();
  // Substitute name offset and length, print name offset and length, then both names with their NULs.
  std::vector<std::uint8_t> data(8);
  const auto put16 = [&data](std::size_t at, std::size_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(data.data() + at, &v, 2);
  };
  const std::size_t substitute_bytes = substitute.size() * 2;
  const std::size_t print_bytes = print.size() * 2;
  put16(0, 0);
  put16(2, substitute_bytes);
  put16(4, substitute_bytes + 2);
  put16(6, print_bytes);
  const auto append = [&data](const std::wstring& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
    data.insert(data.end(), bytes, bytes + (text.size() + 1) * 2);
  };
  append(substitute);
  append(print);
  return set_reparse_point(link, IO_REPARSE_TAG_MOUNT_POINT, data);
}

// A reparse point whose tag lacks the name-surrogate bit (the tag of deduplicated files): an
// ordinary folder to the store.
bool make_plain_reparse_point(const std::string& folder) {
  std::filesystem::create_directory(from_utf8(folder));
  return set_reparse_point(folder, 0x80000013, std::vector<std::uint8_t>(16, 0));
}

#else

bool make_symbolic_link(const std::string& target, const std::string& link, bool) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

#endif

enum class Kind { File, Folder, Link };

struct EntryCase {
  const char* name;
  Kind kind;
  // Makes the entry `name` in the folder; false when this system cannot make it.
  std::function<bool(const TempFolder&)> make;
};

std::vector<EntryCase> entry_cases() {
  std::vector<EntryCase> cases = {
      {"file", Kind::File,
       [](const TempFolder& f) {
         f.write("file", "abc");
         return true;
       }},
      {"folder", Kind::Folder,
       [](const TempFolder& f) { return std::filesystem::create_directory(from_utf8(f.path("folder"))); }},
      {"file link", Kind::Link,
       [](const TempFolder& f) {
         f.write("target", "abc");
         return make_symbolic_link(f.path("target"), f.path("file link"), false);
       }},
      {"folder link", Kind::Link,
       [](const TempFolder& f) {
         std::filesystem::create_directory(from_utf8(f.path("real")));
         return make_symbolic_link(f.path("real"), f.path("folder link"), true);
       }},
      // Greek, Cyrillic and a character beyond the basic plane: none is in Windows-1252.
      {"\xCE\xB1\xD0\xB6\xF0\x9F\x8E\xAE.dat", Kind::File,
       [](const TempFolder& f) {
         f.write("\xCE\xB1\xD0\xB6\xF0\x9F\x8E\xAE.dat", "abc");
         return true;
       }},
  };
#if defined(_WIN32)
  cases.push_back({"junction", Kind::Link, [](const TempFolder& f) {
                     std::filesystem::create_directory(from_utf8(f.path("real")));
                     return make_junction(f.path("real"), f.path("junction"));
                   }});
  cases.push_back({"plain reparse point", Kind::Folder, [](const TempFolder& f) {
                     return make_plain_reparse_point(f.path("plain reparse point"));
                   }});
#endif
  return cases;
}

class FileSystemEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(FileSystemEntry, IsDescribedWithoutFollowingAndOpenedOnlyWhenNoLink) {
  const EntryCase& entry = GetParam();
  TempFolder folder;
  if (!entry.make(folder)) GTEST_SKIP() << "this system cannot make a " << entry.name << " here";
  const FileSystem& fs = native_file_system();
  const auto by_path = fs.metadata_without_links(folder.path(entry.name));
  ASSERT_TRUE(by_path) << by_path.error().message;
  EXPECT_EQ(by_path->link, entry.kind == Kind::Link);
  EXPECT_EQ(by_path->directory, entry.kind == Kind::Folder);
  EXPECT_EQ(by_path->regular, entry.kind == Kind::File);
  EXPECT_TRUE(by_path->modified && by_path->created);
  if (entry.kind == Kind::File) {
    EXPECT_EQ(by_path->size, 3U);
  }

  auto dir = fs.open_directory_without_links(folder.root());
  ASSERT_TRUE(dir) << dir.error().message;
  const auto at = fs.metadata_at_without_links(*dir, entry.name);
  ASSERT_TRUE(at) << at.error().message;
  EXPECT_EQ(at->link, by_path->link);
  EXPECT_EQ(at->modified, by_path->modified);
  EXPECT_EQ(at->created, by_path->created);

  const OpenTarget target = entry.kind == Kind::Folder ? OpenTarget::Directory : OpenTarget::File;
  auto opened = fs.open_at_without_links(*dir, entry.name, target);
  if (entry.kind == Kind::Link) {
    ASSERT_FALSE(opened) << "a link was followed";
    EXPECT_EQ(opened.error().kind, IoErrorKind::FilesystemLoop);
    const auto as_folder = fs.open_directory_without_links(folder.path(entry.name));
    EXPECT_FALSE(as_folder) << "a link was opened as a folder";
    return;
  }
  ASSERT_TRUE(opened) << opened.error().message;
  const auto handle = fs.handle_metadata(*opened);
  ASSERT_TRUE(handle) << handle.error().message;
  EXPECT_EQ(handle->inode, at->inode);
  EXPECT_EQ(handle->device, at->device);
  EXPECT_EQ(handle->modified, at->modified);
  EXPECT_EQ(handle->created, at->created);
  if (entry.kind == Kind::File) {
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(fs.read(*opened, buffer), SystemResult<std::size_t>(3));
    EXPECT_EQ(fs.seek(*opened, 1), SystemResult<std::uint64_t>(1));
    EXPECT_EQ(fs.read(*opened, buffer), SystemResult<std::size_t>(2));
    EXPECT_EQ(buffer[0], 'b');
    // The name reads back as written, and the listing shows it.
    const auto canonical = fs.canonical_path(folder.path(entry.name));
    ASSERT_TRUE(canonical) << canonical.error().message;
    EXPECT_TRUE(canonical->ends_with(entry.name)) << *canonical;
  }
  auto listing = fs.list_directory(*dir);
  ASSERT_TRUE(listing);
  bool listed = false;
  while (true) {
    auto next = (*listing)->next();
    ASSERT_TRUE(next);
    if (!next->has_value()) break;
    listed = listed || **next == entry.name;
  }
  EXPECT_TRUE(listed);
}

INSTANTIATE_TEST_SUITE_P(Entries, FileSystemEntry, testing::ValuesIn(entry_cases()),
                         [](const testing::TestParamInfo<EntryCase>& entry) {
                           std::string name;
                           for (const char c : std::string(entry.param.name)) {
                             if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) name += c;
                           }
                           return name.empty() ? "unicode" : name;
                         });

// An open file goes on reading what it held when the file is deleted or rewritten under it, and its
// metadata then tells the change: the stamp of the open handle differs from the one taken before.
TEST(FileSystem, AFileChangedWhileOpenStillReadsAndItsStampDiffers) {
  for (const bool delete_it : {true, false}) {
    TempFolder folder;
    folder.write("data", "abcdef");
    const FileSystem& fs = native_file_system();
    auto dir = fs.open_directory_without_links(folder.root());
    ASSERT_TRUE(dir);
    auto file = fs.open_at_without_links(*dir, "data", OpenTarget::File);
    ASSERT_TRUE(file) << file.error().message;
    const auto before = fs.handle_metadata(*file);
    ASSERT_TRUE(before);
    std::error_code error;
    if (delete_it) {
      // The name goes at once where the system deletes as POSIX does; where a deleted file's name
      // stays until its last handle closes, the store's next look at it finds a pending deletion.
      std::filesystem::remove(from_utf8(folder.path("data")), error);
      EXPECT_FALSE(error) << "others may delete a file the store holds open: " << error.message();
    } else {
      std::ofstream out(from_utf8(folder.path("data")), std::ios::binary | std::ios::app);
      out << "gh";
      out.close();
      EXPECT_TRUE(out) << "others may write to a file the store holds open";
      const auto after = fs.handle_metadata(*file);
      ASSERT_TRUE(after);
      EXPECT_NE(after->size, before->size);
    }
    std::uint8_t buffer[6] = {};
    EXPECT_EQ(fs.read(*file, buffer), SystemResult<std::size_t>(6));
    EXPECT_EQ(buffer[5], 'f');
  }
}

// A path of more than 260 characters is read like any other.
TEST(FileSystem, APathLongerThanTwoHundredSixtyCharactersWorks) {
  TempFolder folder;
  std::string relative;
  std::filesystem::path deep = from_utf8(folder.root());
  while (utf8(deep).size() < 300) {
    const std::string part = std::string(40, 'd') + std::to_string(relative.size());
    deep /= part;
    relative += (relative.empty() ? "" : "/") + part;
  }
  std::error_code error;
  std::filesystem::create_directories(deep, error);
  ASSERT_FALSE(error) << error.message();
  { std::ofstream(deep / "file", std::ios::binary) << "abc"; }
  const FileSystem& fs = native_file_system();
  const std::string path = utf8(deep / "file");
  ASSERT_GT(path.size(), 260U);
  const auto metadata = fs.metadata_without_links(path);
  ASSERT_TRUE(metadata) << metadata.error().message;
  EXPECT_TRUE(metadata->regular);
  EXPECT_EQ(metadata->size, 3U);
  auto dir = fs.open_directory_without_links(utf8(deep));
  ASSERT_TRUE(dir) << dir.error().message;
  auto file = fs.open_at_without_links(*dir, "file", OpenTarget::File);
  ASSERT_TRUE(file) << file.error().message;
  std::uint8_t buffer[4] = {};
  EXPECT_EQ(fs.read(*file, buffer), SystemResult<std::size_t>(3));
  const auto canonical = fs.canonical_path(path);
  if (!canonical && canonical.error().message.ends_with("(os error 234)")) {
    // Wine's final path of a handle stops at 260 characters; Windows gives the whole path.
    GTEST_SKIP() << "this system gives no final path longer than 260 characters";
  }
  ASSERT_TRUE(canonical) << canonical.error().message;
  EXPECT_TRUE(canonical->ends_with(relative + "/file")) << *canonical;
}

TEST(FileSystem, MissingEntriesAndWrongTargetsAreRefused) {
  TempFolder folder;
  folder.write("file", "abc");
  std::filesystem::create_directory(from_utf8(folder.path("folder")));
  const FileSystem& fs = native_file_system();
  const auto absent = fs.metadata_without_links(folder.path("absent"));
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind, IoErrorKind::NotFound);
  auto dir = fs.open_directory_without_links(folder.root());
  ASSERT_TRUE(dir);
  const auto not_folder = fs.open_at_without_links(*dir, "file", OpenTarget::Directory);
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error().kind, IoErrorKind::NotADirectory);
  const auto absent_file = fs.open_at_without_links(*dir, "absent", OpenTarget::File);
  ASSERT_FALSE(absent_file);
  EXPECT_EQ(absent_file.error().kind, IoErrorKind::NotFound);
}

TEST(FileSystem, ErrorCategoriesHaveTheirNames) {
  EXPECT_EQ(io_error_kind_name(IoErrorKind::NotFound), "NotFound");
  EXPECT_EQ(io_error_kind_name(IoErrorKind::StaleNetworkFileHandle), "StaleNetworkFileHandle");
  EXPECT_EQ(io_error_kind_name(IoErrorKind::Uncategorized), "Uncategorized");
  const FileSystem& fs = native_file_system();
  EXPECT_EQ(fs.join("/a", "b"), "/a/b");
  EXPECT_EQ(fs.join("/", "b"), "/b");
}

// The reparse points that wine cannot make on its disks, told by their two words: only one whose tag has
// the name-surrogate bit is a link.
TEST(FileSystem, OnlyNameSurrogateReparsePointsAreWindowsLinks) {
  struct Case {
    const char* what;
    std::uint32_t attributes;
    std::uint32_t tag;
    bool link;
  };
  const Case cases[] = {
      {"symbolic link to a file", 0x400 | 0x20, 0xA000000C, true},
      {"symbolic link to a folder", 0x400 | 0x10, 0xA000000C, true},
      {"junction", 0x400 | 0x10, 0xA0000003, true},
      {"deduplicated file", 0x400 | 0x20, 0x80000013, false},
      {"cloud file", 0x400 | 0x20, 0x9000001A, false},
      {"tag without the reparse attribute", 0x20, 0xA000000C, false},
      {"plain folder", 0x10, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_reparse_point_is_link(c.attributes, c.tag), c.link) << c.what;
}

#if defined(_WIN32)
TEST(FileSystem, WindowsErrorCodesMapToTheirCategories) {
  struct Case {
    DWORD code;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, IoErrorKind::NotFound},
      {ERROR_PATH_NOT_FOUND, IoErrorKind::NotFound},
      {ERROR_ACCESS_DENIED, IoErrorKind::PermissionDenied},
      {ERROR_CANT_RESOLVE_FILENAME, IoErrorKind::FilesystemLoop},
      {ERROR_DIRECTORY, IoErrorKind::NotADirectory},
      {ERROR_BROKEN_PIPE, IoErrorKind::BrokenPipe},
      {ERROR_TOO_MANY_OPEN_FILES, IoErrorKind::TooManyOpenFiles},
      {ERROR_FILENAME_EXCED_RANGE, IoErrorKind::InvalidFilename},
      {ERROR_NO_UNICODE_TRANSLATION, IoErrorKind::InvalidData},
      {ERROR_SHARING_VIOLATION, IoErrorKind::ResourceBusy},
      {ERROR_INVALID_PARAMETER, IoErrorKind::InvalidInput},
      {ERROR_GEN_FAILURE, IoErrorKind::Uncategorized},
  };
  for (const Case& c : cases) EXPECT_EQ(io_error_kind_from_win32(c.code), c.kind) << c.code;
}

// A name that is not valid UTF-16 is listed as bytes that are not valid UTF-8, which the store skips.
TEST(FileSystem, ANameThatIsNotValidUtf16IsListedAsInvalidUtf8) {
  TempFolder folder;
  const std::wstring name =
      from_utf8(folder.root()).make_preferred().wstring() + L"\\a" + wchar_t(0xD800) + L"b";
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this system cannot make a name with a lone surrogate";
  CloseHandle(handle);
  const FileSystem& fs = native_file_system();
  auto listing = fs.list_directory(folder.root());
  ASSERT_TRUE(listing);
  auto next = (*listing)->next();
  ASSERT_TRUE(next && next->has_value());
  EXPECT_EQ(**next,
            "a\xED\xA0\x80"
            "b");
  EXPECT_FALSE(fs.metadata_without_links(folder.path(**next))) << "an invalid name is never opened";
}

#else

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
}

// A pipe swapped in for a file opens at once instead of waiting for a writer; its metadata shows it
// is no file.
TEST(FileSystem, APipeOpensAtOnceAndIsNoFile) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.path("pipe").c_str(), 0600), 0);
  const FileSystem& fs = native_file_system();
  auto dir = fs.open_directory_without_links(folder.root());
  ASSERT_TRUE(dir);
  const auto pipe = fs.open_at_without_links(*dir, "pipe", OpenTarget::File);
  ASSERT_TRUE(pipe);
  EXPECT_FALSE(fs.handle_metadata(*pipe)->regular);
}

#endif

TEST(FileSystem, CanonicalPathResolvesLinks) {
  TempFolder folder;
  std::filesystem::create_directory(from_utf8(folder.path("real")));
  if (!make_symbolic_link(folder.path("real"), folder.path("alias"), true)) {
    GTEST_SKIP() << "this system cannot make a symbolic link here";
  }
  const FileSystem& fs = native_file_system();
  const auto canonical = fs.canonical_path(folder.path("alias"));
  const auto expected = fs.canonical_path(folder.path("real"));
  ASSERT_TRUE(canonical && expected);
  EXPECT_EQ(*canonical, *expected);
}

}  // namespace
}  // namespace zk::platform
