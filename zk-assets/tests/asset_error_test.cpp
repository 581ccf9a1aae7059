/*
 * Pins down the wording of AssetError without touching the disk. A table pairs an error from each
 * named factory with its two written forms, the sentence shown to a user and the field-by-field
 * debug form, and one loop compares both. A second test enters by asset_io_error, which turns a
 * platform error into an asset error and shortens its texts on the way.
 */
#include "zk/assets/asset_error.h"

#include <gtest/gtest.h>

#include "asset_test_print.h"

#include <vector>

namespace zk::assets {
namespace {

struct TextCase {
  AssetError error;
  std::string message;
  std::string debug;
};

TEST(AssetError, MessagesAndDebugFormsOfEveryVariant) {
  // Both forms quote a path with its special characters escaped: a single backslash is written as
  // two, and a tab as a backslash and a t. A limit's name stands bare in the sentence but in
  // quotes in the debug form, so a change to the quoting of one form must not leak into the other.
  const std::vector<TextCase> cases = {
      {AssetError::invalid_path("data/../x.img", AssetPathProblem::Traversal),
       "Invalid asset path \"data/../x.img\": Traversal",
       "InvalidPath { path: \"data/../x.img\", problem: Traversal }"},
      {AssetError::missing("Data/Gfx/Gfx.dir"),
       "Missing asset \"Data/Gfx/Gfx.dir\"; check the selected data folder",
       "Missing { path: \"Data/Gfx/Gfx.dir\" }"},
      {AssetError::not_a_file("Data"), "Asset path \"Data\" is a directory", "NotAFile { path: \"Data\" }"},
      {AssetError::not_a_directory("/x/f"), "Selected asset root \"/x/f\" is not a directory",
       "NotADirectory { path: \"/x/f\" }"},
      {AssetError::symlink("Data/l"), "Asset path \"Data/l\" contains a symlink; supply regular data files",
       "Symlink { path: \"Data/l\" }"},
      {AssetError::unsupported_entry("a\\b"),
       "Asset entry \"a\\\\b\" is not a supported regular file or directory",
       "UnsupportedEntry { path: \"a\\\\b\" }"},
      {AssetError::case_collision("Data", "data"),
       "Ambiguous asset names \"Data\" and \"data\"; retain only one case-insensitive path",
       "CaseCollision { first: \"Data\", second: \"data\" }"},
      {AssetError::source_changed("asset root"),
       "Asset source changed at \"asset root\"; rebuild the directory index",
       "SourceChanged { path: \"asset root\" }"},
      {AssetError::file_too_large("a.bin", 16777217, 16777216),
       "Asset \"a.bin\" has 16777217 bytes, exceeding the 16777216-byte read limit",
       "FileTooLarge { path: \"a.bin\", bytes: 16777217, maximum: 16777216 }"},
      {AssetError::index_limit("entry count", "a/b"), "Asset index exceeds entry count at \"a/b\"",
       "IndexLimit { limit: \"entry count\", path: \"a/b\" }"},
      {AssetError::invalid_limits("stream bytes"),
       "Asset source limit stream bytes exceeds the supported hard bound", "InvalidLimits(\"stream bytes\")"},
      {AssetError::allocation_failed(), "Could not allocate bounded asset storage", "AllocationFailed"},
      {AssetError::io("x\ty", IoErrorKind::PermissionDenied, "Permission denied (os error 13)"),
       "Could not read asset path \"x\\ty\": Permission denied (os error 13)",
       "Io { path: \"x\\ty\", kind: PermissionDenied, message: \"Permission denied (os error 13)\" }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    // The free function has to give the same sentence as the member, so callers may use either.
    EXPECT_EQ(display_asset_error(c.error), c.message);
  }
}

TEST(AssetError, IoErrorCutsPathAndMessageTo160Characters) {
  // Both inputs are 300 ASCII characters, so the cut to 160 characters is also a cut to 160 bytes
  // here. The kind passes through unchanged.
  const AssetError error = asset_io_error(
      std::string(300, 'p'), platform::SystemError{IoErrorKind::NotFound, std::string(300, 'm')});
  EXPECT_EQ(error.cause, AssetError::Cause::Io);
  EXPECT_EQ(error.path, std::string(160, 'p'));
  EXPECT_EQ(error.io_message, std::string(160, 'm'));
  EXPECT_EQ(error.kind, IoErrorKind::NotFound);
}

}  // namespace
}  // namespace zk::assets
