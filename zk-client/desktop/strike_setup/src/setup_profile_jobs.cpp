// The setup profile's encoding, its save and its restore on the data worker.
#include "zk/strike_setup/setup_profile_jobs.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/base/byte_text.h"
#include "zk/base/utf8.h"
#include "zk/data_detection/game_data_check.h"
#include "zk/profile_content/profile_content.h"
#include "zk/setup_import/setup_import.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"

namespace zk::strike_setup {
namespace {

// Version 1 files end after the pool slots and carry no content blocks. The decoder marks them as
// migrated, and the restore passes that on as a flag.
constexpr std::uint32_t kFirstVersion = 1;
// From this version on, four length-prefixed content blocks follow the pool slots.
constexpr std::uint32_t kFirstVersionWithContents = 2;
// Files older than the current version store the hotseat setup in five bytes, which the decoder
// spreads over the current block.
constexpr std::size_t kOlderSetupBytes = 5;
constexpr std::uint8_t kMaxTumbetsPerTeam = 8;
constexpr std::uint8_t kMaxStartingTeam = 6;
// The fuse must lie in 1 to 5, so a zeroed block is refused, while a team count or starting team
// of 0 passes validation.
constexpr std::uint8_t kMinFuse = 1;
constexpr std::uint8_t kMaxFuse = 5;
// Image slots count from zero, so 0 to 3 are accepted.
constexpr std::uint8_t kImageSlots = 4;
constexpr std::uint16_t kMinTextPercent = 100;
constexpr std::uint16_t kMaxTextPercent = 200;
// Offsets into the current hotseat block, whose first bytes hold one count per pool slot. The
// decoder's conversion of the older five bytes must put its values at these same offsets.
constexpr std::size_t kStartingTeamByte = 6;
constexpr std::size_t kFuseByte = 8;

// Copies the sentence into an owned string, so that every check can refuse with a single return
// whatever the value type of its result is.
std::unexpected<std::string> refuse(std::string_view sentence) {
  return std::unexpected(std::string(sentence));
}

// The profile's fourteen texts in the order of the file, with their read limits.
template <typename Content, typename Visit>
void each_text(Content& content, Visit&& visit) {
  // Encoder and decoder both walk this one list, which keeps their field order identical. Moving,
  // adding or removing a line changes the file format and needs a new version. Content is deduced
  // as const for writing and as mutable for reading.
  auto& files = content.profile.files;
  visit(content.profile.game_data_folder, kProfileTextBytes);
  visit(files.preview_file, kProfileTextBytes);
  visit(files.scene_terrain_file, kProfileTextBytes);
  visit(files.scene_sprite_archive, kProfileTextBytes);
  visit(files.scene_sprite_entry, kProfileTextBytes);
  visit(files.speech_catalogue_file, kProfileTextBytes);
  visit(files.speech_bank_folder, kProfileTextBytes);
  visit(files.setup_record_file, kProfileTextBytes);
  visit(files.team_pool_file, kProfileTextBytes);
  visit(files.option_scheme_file, kProfileTextBytes);
  visit(files.weapon_scheme_file, kProfileTextBytes);
  visit(content.stored.seed_text, kProfileSeedBytes);
  visit(content.stored.setup_notes, kProfileNotesBytes);
  visit(files.preview_archive_entry, kProfileEntryBytes);
}

// The optional content blocks in file order, shared by the size sum, the encoder and the decoder.
// The same rule holds as for the texts: a change of order changes the format.
template <typename Content, typename Visit>
void each_content(Content& content, Visit&& visit) {
  visit(content.stored.team_pool);
  visit(content.stored.options_file);
  visit(content.stored.weapons_file);
  visit(content.stored.game_configuration);
}

// The relative game-data paths among the texts: 2, 3, 4 and 6 to 11.
std::array<const std::string*, 9> relative_paths(const SetupProfileContent& content) {
  // The game-data folder is left out because it must be absolute, and the two archive entries
  // because they are not checked as asset paths. The result points into content, so it must not
  // outlive it.
  const auto& files = content.profile.files;
  return {&files.preview_file,          &files.scene_terrain_file, &files.scene_sprite_archive,
          &files.speech_catalogue_file, &files.speech_bank_folder, &files.setup_record_file,
          &files.team_pool_file,        &files.option_scheme_file, &files.weapon_scheme_file};
}

bool has_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// A path that starts at a root: "/...", "\\..." or a drive letter with its separator.
bool is_absolute_path(std::string_view path) {
  // A single leading separator is enough, so "/data" and "\\server" both pass.
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
  const bool letter =
      path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // The separator after the colon is required: "C:/games" passes, while "C:" and "C:games" do not,
  // since on Windows they depend on the drive's current folder.
  return letter && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

// Compares whole parts between separators of either kind, so "C:/a/../b" is caught while "C:/a..b"
// and "C:/..a" are not.
bool has_parent_part(std::string_view path) {
  std::size_t begin = 0;
  // The bound includes the size itself: after a trailing separator begin equals the size, the last
  // part is empty and the loop ends at the npos test. An empty path takes the same way out.
  while (begin <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", begin);
    const std::string_view part = path.substr(begin, end == std::string_view::npos ? path.npos : end - begin);
    if (part == "..") return true;
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return false;
}

// The characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t character_count(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx, so masking with C0 leaves 80 for them. "é" is
  // stored as C3 A9: C3 is counted, A9 is not, which gives one character. The count is meaningful
  // only for valid UTF-8, which is not checked here.
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<std::uint8_t>(c) & 0xC0U) != 0x80U; }));
}

// A decimal unsigned 32-bit value, with an optional leading plus sign.
bool is_seed(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused as well as an empty text.
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit value from overflowing on long input, since it
    // never exceeds ten times the 32-bit maximum plus nine. "4294967295" passes, "4294967296"
    // fails, and leading zeros are harmless.
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return true;
}

// The GAME block of a stored setup goes through the setup import (the whole block, its seed and its
// two paths) before the rebuild applies it.
class GameBlockCheck final : public shell::SetupImportService {
 public:
  // Only the outcome matters here: the imported configuration is dropped, and a failure is turned
  // into display text for the rebuild to report.
  [[nodiscard]] std::expected<void, std::string> import_game_configuration(base::Bytes bytes) const override {
    const auto imported = setup_import::import_game_configuration(bytes);
    if (!imported) return std::unexpected(setup_import::display_setup_import_error(imported.error()));
    return {};
  }
};

}  // namespace

// Reads a four-byte little-endian length and then that many bytes. The limit is tested before the
// bytes are taken, so an excessive length is reported as oversized even when the file is also too
// short for it. A length of zero is valid and gives an empty field.
std::expected<base::Bytes, std::string> read_profile_field(base::ByteReader& reader, std::uint32_t limit) {
  const auto length = reader.read_u32_le();
  if (!length) return refuse(kProfileTruncated);
  if (*length > limit) return refuse(kProfileOversizedField);
  const auto bytes = reader.take(*length);
  if (!bytes) return refuse(kProfileTruncated);
  return *bytes;
}

// The limit counts bytes, not characters. The result is an owned string, so it stays valid after
// the file's buffer is gone.
std::expected<std::string, std::string> read_profile_text(base::ByteReader& reader, std::uint32_t limit) {
  const auto bytes = read_profile_field(reader, limit);
  if (!bytes) return std::unexpected(bytes.error());
  if (!base::is_utf8(*bytes)) return refuse(kProfileTextNotUtf8);
  return std::string(bytes->begin(), bytes->end());
}

// For the parts of fixed size, which have no length prefix. A short file gives the same truncation
// message as a short field.
std::expected<base::Bytes, std::string> read_profile_bytes(base::ByteReader& reader, std::size_t count) {
  const auto bytes = reader.take(count);
  if (!bytes) return refuse(kProfileTruncated);
  return *bytes;
}

std::expected<void, std::string> append_profile_field(base::ByteWriter& out, base::Bytes bytes) {
  // Must come before the narrowing cast below, which would otherwise write a wrong length.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return refuse(kProfileFieldTooLarge);
  // The first test keeps the subtraction from wrapping below zero. The 4 is the length prefix, so
  // a field of 10 bytes needs 14 free bytes. Anything written directly to out beforehand is
  // counted through its size.
  if (out.size() > kProfileFileBytes || bytes.size() + 4 > kProfileFileBytes - out.size())
    return refuse(kProfileOverStorageLimit);
  out.u32_le(static_cast<std::uint32_t>(bytes.size())).raw(bytes);
  return {};
}

// Checks the values alone, without rebuilding the setup, which makes it usable for a version 1
// file that has no contents. The first failing check decides the message. The seed and asset path
// checks come last, so that general field errors are reported before them.
std::expected<void, std::string> validate_setup_profile(const SetupProfileContent& content) {
  std::uint64_t contents = 0;
  // The limit applies to the sum of the four blocks. The decoder limits each block separately, so
  // four blocks that pass there can still be refused together here.
  each_content(content, [&](const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (bytes) contents += bytes->size();
  });
  if (contents > kProfileContentBytes) return refuse(kProfileContentTooLarge);

  const std::string& folder = content.profile.game_data_folder;
  // The folder is mandatory and must be a complete path. A parent part is refused even inside an
  // absolute path, such as "C:/games/../other".
  if (folder.empty() || folder.size() > kProfileTextBytes || has_nul(folder) || !is_absolute_path(folder) ||
      has_parent_part(folder))
    return refuse(kProfileInvalidFields);
  for (const std::string* path : relative_paths(content))
    if (path->size() > kProfileTextBytes || has_nul(*path)) return refuse(kProfileInvalidFields);
  const auto& files = content.profile.files;
  // The notes are limited here by characters, while the reader limits their bytes.
  if (character_count(content.stored.setup_notes) > kProfileNotesCharacters)
    return refuse(kProfileInvalidFields);
  if (files.preview_archive_entry.size() > kProfileEntryBytes || has_nul(files.preview_archive_entry))
    return refuse(kProfileInvalidFields);
  if (files.scene_sprite_entry.size() > kProfileEntryBytes) return refuse(kProfileInvalidFields);
  if (content.profile.preview_image_slot >= kImageSlots) return refuse(kProfileInvalidFields);

  const auto& bytes = content.hotseat_setup;
  if (content.stored.seed_text.size() > kProfileSeedBytes) return refuse(kProfileInvalidFields);
  if (content.profile.text_size_percent < kMinTextPercent ||
      content.profile.text_size_percent > kMaxTextPercent)
    return refuse(kProfileInvalidFields);
  // One count per pool slot, from 0 to 8. The lower limit of 1 applies only to the two counts in
  // the older format.
  for (std::size_t slot = 0; slot < shell::kPoolSlots; ++slot)
    if (bytes[slot] > kMaxTumbetsPerTeam) return refuse(kProfileInvalidFields);
  if (bytes[kStartingTeamByte] > kMaxStartingTeam) return refuse(kProfileInvalidFields);
  // The value for an empty slot is the lowest one accepted. No upper bound is tested at this
  // point.
  if (std::ranges::any_of(content.stored.pool_slots,
                          [](std::int32_t slot) { return slot < shell::kEmptyPoolSlot; }))
    return refuse(kProfileInvalidFields);
  if (bytes[kFuseByte] < kMinFuse || bytes[kFuseByte] > kMaxFuse) return refuse(kProfileInvalidFields);

  // An empty seed is allowed and means that none was entered. Any other text must be a plain
  // 32-bit number.
  if (!content.stored.seed_text.empty() && !is_seed(content.stored.seed_text))
    return refuse(kProfileInvalidSeed);
  for (const std::string* path : relative_paths(content)) {
    // Empty relative paths are allowed and skip the asset check. For the others only success
    // counts: the normalized form is dropped and the profile keeps the text as entered.
    if (path->empty()) continue;
    if (auto checked = assets::normalize_asset_path(*path); !checked)
      return std::unexpected(assets::display_asset_error(checked.error()));
  }
  return {};
}

// Validates the fields and then rebuilds the setup as a trial, so a profile passes only if its
// stored setup can be rebuilt. The field checks run first and the rebuilt state is thrown away.
// Save, decode and restore all use this check.
std::expected<void, std::string> check_setup_profile(const SetupProfileContent& content) {
  if (auto valid = validate_setup_profile(content); !valid) return valid;
  // An empty content is an absent one, in the file and in the rebuild.
  shell::StoredSetup stored = content.stored;
  // Works on the copy, so the caller's content keeps its empty blocks.
  for (auto* bytes :
       {&stored.team_pool, &stored.options_file, &stored.weapons_file, &stored.game_configuration})
    if (*bytes && (*bytes)->empty()) bytes->reset();
  // The rebuild chooses the pool's teams as the match preparation does.
  const shell::LibraryPoolTeams teams;
  const GameBlockCheck import;
  auto rebuilt = shell::restore_setup_draft(stored, teams, import);
  if (!rebuilt) return std::unexpected(std::move(rebuilt).error());
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> encode_setup_profile(
    const SetupProfileContent& content) {
  // The whole profile is checked before the first byte is produced, so a refused profile yields no
  // partial output.
  if (auto checked = check_setup_profile(content); !checked)
    return std::unexpected(std::move(checked).error());
  // A text the reader would refuse is never written: the saved file must read back.
  bool utf8 = true;
  // Validation does not test the encoding, so it is done here for all fourteen texts.
  each_text(content,
            [&](const std::string& text, std::uint32_t /*limit*/) { utf8 = utf8 && base::is_utf8(text); });
  if (!utf8) return refuse(kProfileTextNotUtf8);

  base::ByteWriter out;
  out.raw(base::Bytes(setup_memory::kSetupProfileMagic)).u32_le(setup_memory::kSetupProfileVersion);
  // Starts out as success and keeps the first failure. The visitor cannot stop the walk, so later
  // fields are skipped by testing it.
  std::expected<void, std::string> appended;
  each_text(content, [&](const std::string& text, std::uint32_t /*limit*/) {
    if (appended) appended = append_profile_field(out, base::text_bytes(text));
  });
  if (!appended) return std::unexpected(std::move(appended).error());
  // These fixed parts are written without a size test of their own. The content fields that follow
  // measure the whole output so far, so the file limit still covers them.
  out.u8(content.profile.preview_image_slot).u16_le(content.profile.text_size_percent);
  out.raw(base::Bytes(content.hotseat_setup));
  for (const std::int32_t slot : content.stored.pool_slots) out.i32_le(slot);
  each_content(content, [&](const std::optional<std::vector<std::uint8_t>>& bytes) {
    // An absent block is written as a zero length rather than left out, because the reader expects
    // four fields. An empty block therefore reads back as absent.
    if (appended) appended = append_profile_field(out, bytes ? base::Bytes(*bytes) : base::Bytes());
  });
  if (!appended) return std::unexpected(std::move(appended).error());
  return std::move(out).take();
}

// Reads the parts in exactly the order in which the encoder writes them, then validates the
// result. No content is returned unless every byte has been used and all checks have passed.
std::expected<SetupProfileContent, std::string> decode_setup_profile(base::Bytes bytes) {
  if (bytes.size() > kProfileFileBytes) return refuse(kProfileOverStorageLimit);
  base::ByteReader reader(bytes);
  const auto magic = reader.take(setup_memory::kSetupProfileMagic.size());
  if (!magic) return refuse(kProfileTruncated);
  if (!std::ranges::equal(*magic, setup_memory::kSetupProfileMagic)) return refuse(kProfileBadHeader);
  // The version is read before anything else is interpreted, because it decides the layout of the
  // setup block and whether contents follow. A version above the current one is refused, not
  // guessed at.
  const auto version = reader.read_u32_le();
  if (!version) return refuse(kProfileTruncated);
  if (*version < kFirstVersion || *version > setup_memory::kSetupProfileVersion)
    return refuse(kProfileUnsupportedVersion);

  SetupProfileContent content;
  std::expected<void, std::string> read;
  // After the first failure the reader's position no longer matches the field order, so the
  // remaining visits must do nothing.
  each_text(content, [&](std::string& text, std::uint32_t limit) {
    if (!read) return;
    auto field = read_profile_text(reader, limit);
    if (!field)
      read = std::unexpected(std::move(field).error());
    else
      text = *std::move(field);
  });
  if (!read) return std::unexpected(std::move(read).error());

  const auto image_slot = read_profile_bytes(reader, 1);
  if (!image_slot) return std::unexpected(image_slot.error());
  const auto text_size = read_profile_bytes(reader, 2);
  if (!text_size) return std::unexpected(text_size.error());
  content.profile.preview_image_slot = (*image_slot)[0];
  // Byte order is fixed as little-endian, matching the encoder, whatever the machine uses.
  content.profile.text_size_percent = base::read_u16_le(*text_size, 0);

  if (*version == setup_memory::kSetupProfileVersion) {
    const auto block = read_profile_bytes(reader, kHotseatSetupBytes);
    if (!block) return std::unexpected(block.error());
    std::ranges::copy(*block, content.hotseat_setup.begin());
  } else {
    const auto block = read_profile_bytes(reader, kOlderSetupBytes);
    if (!block) return std::unexpected(block.error());
    const base::Bytes b = *block;
    // The older block is checked before conversion because its rules are stricter: both counts
    // must be at least 1 and the starting team must be 1 or 2, where the current block also
    // accepts 0 and up to 6.
    const auto tumbets = [](std::uint8_t count) { return count >= 1 && count <= kMaxTumbetsPerTeam; };
    if (!tumbets(b[0]) || !tumbets(b[1]) || (b[2] != 1 && b[2] != 2) || b[4] < kMinFuse || b[4] > kMaxFuse)
      return refuse(kProfileInvalidFields);
    // The two counts move to the first two slots, the next four become zero, and the other three
    // values follow. For example 4, 3, 2, 7, 5 becomes 4, 3, 0, 0, 0, 0, 2, 7, 5, which puts the
    // starting team at offset 6 and the fuse at offset 8.
    content.hotseat_setup = {b[0], b[1], 0, 0, 0, 0, b[2], b[3], b[4]};
  }

  // The slots are read as one run of signed 32-bit values, so slot 2 comes from bytes 8 to 11 of
  // the run.
  const auto slots = read_profile_bytes(reader, shell::kPoolSlots * 4);
  if (!slots) return std::unexpected(slots.error());
  for (std::size_t slot = 0; slot < shell::kPoolSlots; ++slot)
    content.stored.pool_slots[slot] = base::read_i32_le(*slots, slot * 4);

  if (*version >= kFirstVersionWithContents) {
    each_content(content, [&](std::optional<std::vector<std::uint8_t>>& blob) {
      if (!read) return;
      const auto field = read_profile_field(reader, kProfileContentBytes);
      // A zero length leaves the block absent, the counterpart of what the encoder writes.
      if (!field)
        read = std::unexpected(field.error());
      else if (!field->empty())
        blob.emplace(field->begin(), field->end());
    });
    if (!read) return std::unexpected(std::move(read).error());
  }
  // Leftover bytes mean that the file does not match the layout of its version, so it is refused
  // instead of being partly accepted.
  if (reader.remaining() != 0) return refuse(kProfileTrailingData);

  content.migrated = *version == kFirstVersion;
  // A version 1 file holds no contents to rebuild from; the restore still rebuilds before it applies.
  auto checked = content.migrated ? validate_setup_profile(content) : check_setup_profile(content);
  if (!checked) return std::unexpected(std::move(checked).error());
  // The game record and the retained slots are not stored separately. They are filled from the
  // stored setup after it has passed its check.
  content.profile.game_record = content.stored.game_configuration;
  std::ranges::copy(content.stored.pool_slots, content.profile.retained_team_slots.begin());
  return content;
}

// Three outcomes: an error, an empty optional when there is nothing to read, and a decoded
// profile. Callers must test both layers before using the content.
std::expected<std::optional<SetupProfileContent>, std::string> load_setup_profile(
    const profile_content::ProfileContentFile& file) {
  auto read = profile_content::read_profile_content(file);
  if (!read) return std::unexpected(std::move(read).error());
  if (!*read) return std::optional<SetupProfileContent>{};
  auto content = decode_setup_profile(base::Bytes(**read));
  if (!content) return std::unexpected(std::move(content).error());
  return std::optional<SetupProfileContent>(*std::move(content));
}

// Writes bytes that are already encoded. The context's cancel pointer is dereferenced, so it must
// be set.
data_source::DataJobMessage run_setup_profile_save_job(const profile_content::ProfileContentFile& file,
                                                       base::Bytes bytes,
                                                       const data_source::DataJobContext& context) {
  if (context.cancelled()) return data_source::Failed{std::string(data_source::kLoadingCancelled)};
  auto saved = profile_content::write_profile_content_cancellable(file, bytes, *context.cancel);
  if (!saved) return data_source::Failed{std::move(saved).error()};
  // The file is replaced: the desktop must hear so even when a cancel comes now.
  context.mark_committed();
  return data_source::SetupProfileSaved{};
}

data_source::DataJobMessage setup_profile_save_worker(profile_content::ProfileContentFile file,
                                                      const SetupProfileContent& content,
                                                      const data_source::DataJobContext& context) {
  // A cancel that came while the job was waiting avoids the encoding and its trial rebuild. The
  // save job tests again before it writes.
  if (context.cancelled()) return data_source::Failed{std::string(data_source::kLoadingCancelled)};
  auto bytes = encode_setup_profile(content);
  if (!bytes) return data_source::Failed{std::move(bytes).error()};
  // The profile's own game-data folder is one the user's files must stay out of, too.
  const std::string& folder = content.profile.game_data_folder;
  // Added only when it is not listed yet. The comparison is by exact text, so another spelling of
  // the same folder is added as a further root. The change stays in this function's own copy of
  // file.
  if (std::ranges::find(file.game_data_roots, folder) == file.game_data_roots.end())
    file.game_data_roots.push_back(folder);
  file.limit = kProfileFileBytes;
  // Gives the writer the magic and the version that this code writes, the same pair that the
  // encoder puts at the start of the file.
  file.newer_version_guard = profile_content::NewerVersionGuard{setup_memory::kSetupProfileMagic,
                                                                setup_memory::kSetupProfileVersion};
  return run_setup_profile_save_job(file, base::Bytes(*bytes), context);
}

// Loads the profile, inspects its game-data folder, and only then rebuilds the setup. The desktop
// receives either a complete result or one failure, never a partly restored state. The teams
// pointer in services must be set, and file must already carry its size limit.
data_source::DataJobMessage restore_setup_profile_job(const profile_content::ProfileContentFile& file,
                                                      const ProfileRestoreServices& services,
                                                      const data_source::DataJobContext& context) {
  using data_source::Failed;
  const auto cancelled = [] { return Failed{std::string(data_source::kLoadingCancelled)}; };
  if (context.cancelled()) return cancelled();
  auto loaded_profile = load_setup_profile(file);
  if (!loaded_profile) return Failed{std::move(loaded_profile).error()};
  // For the restore a missing profile is a failure with its own message, while the loader treats
  // it as a normal outcome.
  if (!*loaded_profile) return Failed{std::string(kNoSavedProfile)};
  auto content = std::move(*loaded_profile);
  if (context.cancelled()) return cancelled();

  auto inspected =
      data_detection::inspect_game_folder(content->profile.game_data_folder, services.expected_digest);
  if (!inspected) return Failed{std::move(inspected).error()};
  // The profile keeps its contents itself: there are no game-data files to read back.
  if (context.cancelled()) return cancelled();

  // A version 1 profile was only validated by the decoder; every profile is checked before the rebuild,
  // which checks the GAME block with the GAME reader before it applies it.
  if (auto checked = check_setup_profile(*content); !checked) return Failed{std::move(checked).error()};
  const GameBlockCheck import;
  // This rebuild uses the teams supplied by the caller, whereas the check used its own, so it can
  // still fail after a successful check and its error must be handled.
  auto rebuilt = shell::restore_setup_draft(content->stored, *services.teams, import);
  if (!rebuilt) return Failed{std::move(rebuilt).error()};

  data_source::SetupProfileLoaded loaded;
  // Must be read before the content is moved into the shared profile below.
  if (content->migrated) loaded.flags = setup_memory::kProfileMigratedFlag;
  loaded.profile = std::make_shared<const SetupProfileContent>(*std::move(content));
  loaded.shell_state = std::make_shared<const shell::ShellState>(*std::move(rebuilt));
  // The store and the bank tool come from the folder inspection above, so they belong to the same
  // folder as the restored profile.
  loaded.store = std::move(inspected->store);
  loaded.bank_tool = std::move(inspected->bank_tool);
  return loaded;
}

std::expected<void, std::string> start_setup_profile_save(data_source::DataJobSlot& slot,
                                                          profile_content::ProfileContentFile file,
                                                          const SetupProfileContent& content) {
  return data_source::data_inspection_job_start(
      slot, [file = std::move(file), content](const data_source::DataJobContext& context) {
        return setup_profile_save_worker(file, content, context);
      });
}

std::expected<void, std::string> start_setup_profile_restore(data_source::DataJobSlot& slot,
                                                             profile_content::ProfileContentFile file,
                                                             ProfileRestoreServices services) {
  // The limit is set here because the restore job does not set it itself. For a save, the worker
  // does the same.
  file.limit = kProfileFileBytes;
  return data_source::data_inspection_job_start(
      slot,
      [file = std::move(file), services = std::move(services)](const data_source::DataJobContext& context) {
        return restore_setup_profile_job(file, services, context);
      });
}

}  // namespace zk::strike_setup
