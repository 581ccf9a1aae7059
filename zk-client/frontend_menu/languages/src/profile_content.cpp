// User content files are small (a few MiB at most), so a read takes the whole file after checking
// its length against the file's limit, and a save writes the whole buffer through the record
// writer's temporary sibling.
#include "zk/frontend_languages/profile_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "zk/data_source/data_job_message.h"
#include "zk/settings_file/temporary_sibling.h"
#include "zk/settings_file/user_folder.h"

namespace zk::frontend_languages {
namespace {

std::string system_text(int error_number) {
  return std::strerror(error_number);
}

// An error number of 0 means that no system call failed, so there is no system text to show and
// the sentence names the exhausted temporary slots instead.
std::string step_text(const settings_file::ReplaceFailure& failure) {
  return fmt::format("User content could not be saved: {}", failure.error_number != 0
                                                                ? failure.system_text()
                                                                : std::string("no free temporary slot"));
}

}  // namespace

std::expected<setup_memory::ProfileContentFile, std::string> ProfileFolderStore::profile_content_file(
    const std::string& folder, std::span<const std::string> game_data_roots, std::string_view name,
    std::uint64_t byte_limit) {
  // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before it.
  // With slashes, backslashes and a leading dot refused, the name stays one path component
  // directly below the folder.
  const bool safe_name = !name.empty() && name.size() <= 128 && name.front() != '.' && name != ".." &&
                         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
  const bool safe_folder = !folder.empty() && folder.front() == '/' && folder.size() <= 4096 &&
                           folder.find('\0') == std::string::npos;
  // The upper bound on the limit also bounds memory, because read_profile_content allocates limit
  // + 1 bytes before it reads.
  if (!safe_name || !safe_folder || byte_limit == 0 || byte_limit > kMaxUserContentBytes ||
      game_data_roots.size() > kMaxContentGameDataRoots) {
    return std::unexpected(std::string(kInvalidContentFile));
  }
  std::string path = folder;
  // A folder of "/" gives "/name" and not "//name".
  if (path.back() != '/') path.push_back('/');
  path.append(name);
  // Folder and name can each pass alone and still be too long together: 4,090 bytes of folder, a
  // slash and a 10-byte name make 4,101.
  if (path.size() > 4096) return std::unexpected(std::string(kInvalidContentFile));
  if (auto placed = settings_file::check_content_directory(folder, game_data_roots); !placed)
    return std::unexpected(placed.error().message());
  return setup_memory::ProfileContentFile{std::move(path), std::nullopt, byte_limit};
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_profile_content(
    const setup_memory::ProfileContentFile& file) {
  // O_NOFOLLOW makes the open fail when the last component is a symbolic link; links in the
  // folders above it are still followed.
  const int descriptor = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) {
    // A missing file is a normal answer, an empty optional, and differs from an existing file of
    // length zero, which gives an empty vector.
    if (errno == ENOENT) return std::optional<std::vector<std::uint8_t>>{};
    return std::unexpected(fmt::format("User content could not be read: {}", system_text(errno)));
  }
  struct stat status {};
  const bool stated = ::fstat(descriptor, &status) == 0;
  if (!stated || !S_ISREG(status.st_mode)) {
    // After a successful fstat errno says nothing about the file type, so EISDIR supplies the
    // text. The number is copied before close, which may overwrite errno.
    const int error_number = stated ? EISDIR : errno;
    ::close(descriptor);
    return std::unexpected(fmt::format("User content could not be read: {}", system_text(error_number)));
  }
  if (static_cast<std::uint64_t>(status.st_size) > file.byte_limit) {
    ::close(descriptor);
    return std::unexpected(std::string(kUserContentTooLarge));
  }
  // One byte more than the limit shows a file that grew after the length was read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.byte_limit) + 1);
  std::size_t filled = 0;
  // A read may return fewer bytes than asked, so the loop runs until end of file or a full buffer.
  // With a limit of 10 the buffer holds 11: a 10-byte file stops at got == 0 with filled 10, a
  // longer one reaches 11 and is refused below.
  while (filled < bytes.size()) {
    const ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error_number = errno;
      ::close(descriptor);
      return std::unexpected(fmt::format("User content could not be read: {}", system_text(error_number)));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  if (filled > file.byte_limit) return std::unexpected(std::string(kUserContentTooLarge));
  bytes.resize(filled);
  // The buffer was sized for the limit, so a small file would otherwise keep that whole capacity.
  bytes.shrink_to_fit();
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

std::expected<void, std::string> save_profile_content(const setup_memory::ProfileContentFile& file,
                                                      base::Bytes bytes, const std::atomic<bool>& cancel,
                                                      const std::function<void()>& before_replace) {
  if (cancel.load(std::memory_order_relaxed))
    return std::unexpected(std::string(data_source::kLoadingCancelled));
  if (bytes.size() > file.byte_limit) return std::unexpected(std::string(kUserContentTooLarge));
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(file.path).parent_path();
  // create_directories also returns false when the folder already exists, so the error code
  // decides and not the return value.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(fmt::format("User content could not be saved: {}", error.message()));
  auto temporary = settings_file::TemporarySibling::create(file.path);
  if (!temporary) return std::unexpected(step_text(temporary.error()));
  // The content is written and synced under the temporary name first, so a failure up to here
  // leaves the old file as it was.
  if (auto written = temporary->write_and_sync(bytes); !written)
    return std::unexpected(step_text(written.error()));
  // The hook runs before the last cancel check, so a cancel raised inside it still stops the
  // replacement. Calling an empty std::function would throw, hence the test.
  if (before_replace) before_replace();
  // The last point at which a cancel can still keep the old file; after the rename the caller's
  // result stands.
  if (cancel.load(std::memory_order_relaxed))
    return std::unexpected(std::string(data_source::kLoadingCancelled));
  if (auto committed = temporary->commit(file.path); !committed)
    return std::unexpected(step_text(committed.error()));
  return {};
}

}  // namespace zk::frontend_languages
