// The saved setup profile on disk and the two data jobs over it. "Save setup profile" writes a copy
// of the applied setup into "setup-profile.zk" of the user's configuration folder, through a
// temporary file that replaces the old one only when complete; "Restore saved setup" reads it back,
// opens the game-data folder it names with the standard inspection limits and rebuilds the setup on a
// fresh shell state, all on the data worker. The result pump hands the restored setup to the setup
// memory, which installs it on the Setup page only.
//
// The file: the 8-byte magic "ZKSETUP\0" and the format version (u32), then the game-data folder and
// the setup's file names, the seed text and the notes (each a u32 length and its UTF-8 bytes), the
// six team slots (i32 each), the four optional contents (a presence byte, then a u32 length and the
// bytes: team pool, option scheme, weapon scheme image, GAME block), the text size percentage (u16),
// the LND image slot (u8) and the nine bytes of local match settings; nothing may follow. All numbers
// are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_source/data_job.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/shell/setup_rebuild.h"

namespace zk::strike_setup {

inline constexpr std::string_view kNoSavedProfile = "No saved setup profile was found.";
inline constexpr std::string_view kProfileDamaged =
    "The saved setup profile is damaged. Previous setup retained.";
inline constexpr std::string_view kProfileFromNewerVersion =
    "The saved setup profile was written by a newer version of Pelmora. Previous setup retained.";
inline constexpr std::size_t kHotseatSetupBytes = shell::kHotseatSetupBytes;
// The longest text field a profile holds: a path of 4,096 bytes, notes of 512 characters of up to four
// bytes each.
inline constexpr std::uint32_t kProfileTextBytes = 4096;
// The file holds at most the one-MiB applied content, the sixteen texts and its fixed fields.
inline constexpr std::uint64_t kProfileFileBytes = 1'048'576 + 16 * (4 + kProfileTextBytes) + 4096;

// Everything a profile keeps: the setup memory's part (folder, file names, slots, text size, image
// slot, GAME block), the setup's own raw material and the local match settings.
struct SetupProfileContent {
  setup_memory::SavedSetupProfile profile{};
  shell::StoredSetup stored{};
  std::array<std::uint8_t, kHotseatSetupBytes> hotseat_setup{};
};

[[nodiscard]] std::vector<std::uint8_t> encode_setup_profile(const SetupProfileContent& content);

// The profile in `bytes`, or `kProfileDamaged` (wrong magic, a length past the end or a text or
// content over its bound, bytes after the end) or `kProfileFromNewerVersion`.
[[nodiscard]] std::expected<SetupProfileContent, std::string> decode_setup_profile(base::Bytes bytes);

// The job body of a save: writes `bytes` to `file` through a temporary file; `SetupProfileSaved`, or
// `Failed` with the writer's sentence. Once the file is replaced the result stands even if the job is
// cancelled afterwards.
[[nodiscard]] data_source::DataJobMessage run_setup_profile_save_job(
    const profile_content::ProfileContentFile& file, base::Bytes bytes,
    const data_source::DataJobContext& context);

// What the restore needs beside the file: how the rebuilt setup chooses its pool teams and the
// expected digest of the tested release.
struct ProfileRestoreServices {
  std::shared_ptr<const shell::TeamPoolService> teams;
  std::string expected_digest{};
};

// The job body of a restore: reads and decodes the profile, indexes its game-data folder, checks its
// GAME block and rebuilds the setup on a fresh shell state. `SetupProfileLoaded` with the profile
// (a boxed `SetupProfileContent`), the rebuilt shell state (a boxed `shell::ShellState`) and the
// folder's store; else `Failed` with the first failing step's sentence, "No saved setup profile was
// found." or the cancellation sentence.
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
