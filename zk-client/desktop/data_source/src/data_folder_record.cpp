// The remembered folder's record: the encoder's checks and the strict reading, which encodes the
// path it found again and accepts only an identical text.
#include "zk/data_source/data_folder_record.h"

#include <fmt/format.h>

#include "zk/base/utf8.h"
#include "zk/data_source/folder_panel.h"

namespace zk::data_source {
namespace {

// Turns a folder path into a record of header, path and newline and back, and moves it through the
// settings storage. The encoder holds the checks on the path and the decoder calls it too, so both
// directions accept the same paths. Writing passes errors on as text, while reading turns every
// failure into no value.
bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool is_rememberable_absolute(std::string_view path) {
  // Paths with two leading slashes are left to the last test, which passes //server but refuses //
  // alone and ///x.
  if (path.starts_with('/') && !path.starts_with("//")) return true;
  if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
  // \\server\share, \\.\device and \\?\verbatim: two separators and at least one name after them.
  return path.size() > 2 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
}

std::expected<std::string, std::string> encode_data_folder_record(std::string_view path) {
  if (!base::is_utf8(path)) return std::unexpected(std::string(kPathNotUnicode));
  // The set of refused characters needs its explicit length 3: it begins with a zero byte, where a
  // view made from the plain literal would already end.
  if (path.empty() || !is_rememberable_absolute(path) || character_count(path) > kMaxRememberedChars ||
      path.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return std::unexpected(std::string(kPathNotRememberable));
  }
  std::string text;
  text.reserve(kDataFolderHeader.size() + path.size() + 1);
  text += kDataFolderHeader;
  text += path;
  text += '\n';
  return text;
}

std::expected<std::string, std::string> decode_data_folder_record(std::string_view bytes) {
  if (!base::is_utf8(bytes)) return std::unexpected(std::string(kRecordNotUtf8));
  // The record must be longer than the header, so the closing newline is a byte of its own and the
  // length computed below cannot wrap. Header and newline alone give an empty path, which the
  // encoder refuses.
  if (bytes.size() <= kDataFolderHeader.size() || !bytes.starts_with(kDataFolderHeader) ||
      !bytes.ends_with('\n'))
    return std::unexpected(std::string(kRecordBadLayout));
  const std::string_view path =
      bytes.substr(kDataFolderHeader.size(), bytes.size() - kDataFolderHeader.size() - 1);
  auto encoded = encode_data_folder_record(path);
  if (!encoded) return std::unexpected(encoded.error());
  if (*encoded != bytes) return std::unexpected(std::string(kRecordNoncanonical));
  return std::string(path);
}

std::expected<void, std::string> remember_data_folder(const settings_file::RecordStorage& storage,
                                                      std::string_view path) {
  // Encoding comes before any write, so a refused path leaves the stored record as it was.
  auto text = encode_data_folder_record(path);
  if (!text) return std::unexpected(text.error());
  auto written = settings_file::write_settings_atomically(storage, std::string_view(*text));
  if (!written) return std::unexpected(written.error().message());
  return {};
}

std::optional<std::string> read_remembered_data_folder(const settings_file::RecordStorage& storage) {
  auto bytes = settings_file::read_record_file(storage);
  // The read can fail, or succeed without a value; both mean that no folder is remembered.
  if (!bytes || !bytes->has_value()) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size());
  auto path = decode_data_folder_record(text);
  if (!path) return std::nullopt;
  return *std::move(path);
}

}  // namespace zk::data_source
