// The saved setup profile on disk and the two data jobs over it. "Save setup profile" writes a copy
// of the applied setup into "setup-profile.zk" of the user's configuration folder, through a
// temporary file that replaces the old one only when complete; "Restore saved setup" reads it back,
// opens the game-data folder it names with the standard inspection limits and rebuilds the setup on a
// fresh shell state, all on the data worker. The result pump hands the restored setup to the setup
// memory, which installs it on the Setup page only.
//
// The file (version 3 is written, 1 and 2 are still read; all numbers little-endian, at most 1 MiB):
// the 8-byte magic "ZKSETUP\0" and the format version (u32); fourteen texts, each a u32 length and its
// UTF-8 bytes (1 the game-data folder, 2 the preview file, 3 the scene terrain, 4 the scene sprite
// archive, 5 its entry, 6 the speech catalogue, 7 the speech bank folder, 8 the setup record, 9 the
// legacy team file, 10 the option scheme, 11 the weapon scheme, 12 the seed, 13 the notes, 14 the
// preview's archive entry); the LND image slot (u8); the text size percentage (u16); the nine bytes
// of local match settings (version 3; versions 1 and 2 keep five: two tumbet counts, the starting
// team, the spare byte and the grenade fuse); the six team slots (i32 each); from version 2 the four
// contents (team pool, option scheme, weapon scheme, GAME block), each a u32 length and its bytes,
// length 0 meaning absent. Nothing may follow.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_source/data_job.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/shell/setup_rebuild.h"

namespace zk::strike_setup {

inline constexpr std::string_view kNoSavedProfile = "No saved setup profile was found.";
inline constexpr std::string_view kProfileTruncated = "Saved setup is truncated.";
inline constexpr std::string_view kProfileBadHeader = "Unrecognized saved setup header.";
inline constexpr std::string_view kProfileUnsupportedVersion = "Saved setup uses an unsupported version.";
inline constexpr std::string_view kProfileOversizedField = "Saved setup has an oversized field.";
inline constexpr std::string_view kProfileTextNotUtf8 = "Saved setup text is not UTF-8.";
inline constexpr std::string_view kProfileTrailingData = "Saved setup has trailing data.";
inline constexpr std::string_view kProfileInvalidFields =
    "Saved setup has invalid or oversized profile fields.";
inline constexpr std::string_view kProfileInvalidSeed = "Saved setup has an invalid seed.";
inline constexpr std::string_view kProfileContentTooLarge = "Saved content exceeds the one-MiB limit.";
inline constexpr std::string_view kProfileOverStorageLimit = "Saved setup exceeds the one-MiB storage limit.";
inline constexpr std::string_view kProfileFieldTooLarge = "Profile field is too large.";
inline constexpr std::size_t kHotseatSetupBytes = shell::kHotseatSetupBytes;
// The whole file, and the four contents together, stay within one MiB.
inline constexpr std::uint64_t kProfileFileBytes = setup_memory::kSetupProfileByteLimit;
inline constexpr std::uint32_t kProfileContentBytes = 1'048'576;
// The read limits of the texts: paths, the seed, the notes (512 characters of up to four bytes) and
// an archive entry.
inline constexpr std::uint32_t kProfileTextBytes = 4096;
inline constexpr std::uint32_t kProfileSeedBytes = 10;
inline constexpr std::uint32_t kProfileNotesBytes = 2048;
inline constexpr std::size_t kProfileNotesCharacters = 512;
inline constexpr std::uint32_t kProfileEntryBytes = 255;
inline constexpr std::size_t kProfileTexts = 14;

// Everything a profile keeps: the setup memory's part (folder, file names, slots, text size, image
// slot, GAME block), the setup's own raw material and the local match settings (the six tumbet
// counts, the starting team, the spare byte and the grenade fuse). `migrated` says that the profile
// was read from a version 1 file.
struct SetupProfileContent {
  setup_memory::SavedSetupProfile profile{};
  shell::StoredSetup stored{};
  std::array<std::uint8_t, kHotseatSetupBytes> hotseat_setup{0, 0, 0, 0, 0, 0, 0, 0, 3};
  bool migrated = false;
};

// The field primitives of the file: a u32 length and at most `limit` bytes; the same checked as
// UTF-8; `count` bytes as they stand; and a field appended within the one-MiB file.
[[nodiscard]] std::expected<base::Bytes, std::string> read_profile_field(base::ByteReader& reader,
                                                                         std::uint32_t limit);
[[nodiscard]] std::expected<std::string, std::string> read_profile_text(base::ByteReader& reader,
                                                                        std::uint32_t limit);
[[nodiscard]] std::expected<base::Bytes, std::string> read_profile_bytes(base::ByteReader& reader,
                                                                         std::size_t count);
[[nodiscard]] std::expected<void, std::string> append_profile_field(base::ByteWriter& out, base::Bytes bytes);

// Nothing, or the first rule the profile breaks: the contents' size, the folder (absolute, without
// a parent-folder part), the texts' bounds, the setup bytes' ranges, the seed and the relative
// game-data paths.
[[nodiscard]] std::expected<void, std::string> validate_setup_profile(const SetupProfileContent& content);

// `validate_setup_profile`, then the setup rebuilt on a fresh shell state (and dropped), with the
// match preparation's team selection and the GAME reader; nothing or the first sentence.
[[nodiscard]] std::expected<void, std::string> check_setup_profile(const SetupProfileContent& content);

// The file's bytes (version 3), or the first check's sentence; nothing is written then.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> encode_setup_profile(
    const SetupProfileContent& content);

// The profile in `bytes` with its `migrated` flag, or the first sentence of the file's checks.
[[nodiscard]] std::expected<SetupProfileContent, std::string> decode_setup_profile(base::Bytes bytes);

// The stored profile of `file`: none when there is no folder or no file, the decoded profile, or the
// reader's or decoder's sentence.
[[nodiscard]] std::expected<std::optional<SetupProfileContent>, std::string> load_setup_profile(
    const profile_content::ProfileContentFile& file);

// The job body of a save: writes `bytes` to `file` through a temporary file; `SetupProfileSaved`, or
// `Failed` with the writer's sentence. Once the file is replaced the result stands even if the job is
// cancelled afterwards.
[[nodiscard]] data_source::DataJobMessage run_setup_profile_save_job(
    const profile_content::ProfileContentFile& file, base::Bytes bytes,
    const data_source::DataJobContext& context);

// The background save of `content`: the cancellation test, the encoding, the file guarded against
// the profile's own game-data folder as well, then `run_setup_profile_save_job`.
[[nodiscard]] data_source::DataJobMessage setup_profile_save_worker(
    profile_content::ProfileContentFile file, const SetupProfileContent& content,
    const data_source::DataJobContext& context);

// What the restore needs beside the file: how the rebuilt setup chooses its pool teams and the
// expected digest of the tested release.
struct ProfileRestoreServices {
  std::shared_ptr<const shell::TeamPoolService> teams;
  std::string expected_digest{};
};

// The job body of a restore: reads and decodes the profile, indexes its game-data folder, checks its
// GAME block and rebuilds the setup on a fresh shell state. `SetupProfileLoaded` with the profile
// (a boxed `SetupProfileContent`), the rebuilt shell state (a boxed `shell::ShellState`), the
// folder's store and the migrated flag of a version 1 file; else `Failed` with the first failing step's
// sentence, "No saved setup profile was found." or the cancellation sentence.
[[nodiscard]] data_source::DataJobMessage restore_setup_profile_job(
    const profile_content::ProfileContentFile& file, const ProfileRestoreServices& services,
    const data_source::DataJobContext& context);

// The two jobs in the slot; the slot's refusal otherwise.
[[nodiscard]] std::expected<void, std::string> start_setup_profile_save(
    data_source::DataJobSlot& slot, profile_content::ProfileContentFile file,
    const SetupProfileContent& content);
[[nodiscard]] std::expected<void, std::string> start_setup_profile_restore(
    data_source::DataJobSlot& slot, profile_content::ProfileContentFile file,
    ProfileRestoreServices services);

}  // namespace zk::strike_setup
