// The setup profile's encoding, its save and its restore on the data worker.
#include "zk/strike_setup/setup_profile_jobs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/data_detection/game_data_check.h"
#include "zk/formats/game_config.h"
#include "zk/profile_content/profile_content.h"
#include "zk/shell/shell_state.h"

namespace zk::strike_setup {
namespace {

constexpr std::uint32_t kNoContent = 0;
constexpr std::uint8_t kContentPresent = 1;

// The profile's text fields in the order of the file.
template <typename Content, typename Visit>
void each_text(Content& content, Visit&& visit) {
  auto& files = content.profile.files;
  visit(content.profile.game_data_folder);
  visit(files.preview_file);
  visit(files.preview_archive_entry);
  visit(files.scene_terrain_file);
  visit(files.scene_sprite_archive);
  visit(files.scene_sprite_entry);
  visit(files.speech_catalogue_file);
  visit(files.speech_bank_folder);
  visit(files.setup_record_file);
  visit(files.team_pool_file);
  visit(files.option_scheme_file);
  visit(files.weapon_scheme_file);
  visit(content.stored.seed_text);
  visit(content.stored.setup_notes);
}

template <typename Content, typename Visit>
void each_content(Content& content, Visit&& visit) {
  visit(content.stored.team_pool);
  visit(content.stored.options_file);
  visit(content.stored.weapons_file);
  visit(content.stored.game_configuration);
}

// Reads the profile field by field; any shortfall or bound crossed is a damaged profile.
class ProfileReader {
 public:
  explicit ProfileReader(base::Bytes bytes) : reader_(bytes) {}

  bool text(std::string& out) {
    const auto length = reader_.read_u32_le();
    if (!length || *length > kProfileTextBytes) return false;
    const auto bytes = reader_.take(*length);
    if (!bytes) return false;
    out.assign(bytes->begin(), bytes->end());
    return true;
  }
  bool content(std::optional<std::vector<std::uint8_t>>& out) {
    const auto present = reader_.read_u8();
    if (!present || *present > kContentPresent) return false;
    if (*present == 0) {
      out.reset();
      return true;
    }
    const auto length = reader_.read_u32_le();
    // Each content is bounded by the whole applied content before anything is taken.
    if (!length || *length > kProfileFileBytes) return false;
    const auto bytes = reader_.take(*length);
    if (!bytes) return false;
    out.emplace(bytes->begin(), bytes->end());
    return true;
  }
  base::ByteReader& raw() { return reader_; }

 private:
  base::ByteReader reader_;
};

// The GAME block of a stored setup is checked by the GAME reader before the rebuild applies it.
class GameBlockCheck final : public shell::SetupImportService {
 public:
  [[nodiscard]] std::expected<void, std::string> import_game_configuration(base::Bytes bytes) const override {
    const auto read = formats::read_game_configuration(bytes);
    if (!read) return std::unexpected(std::string(shell::kGameConfigurationRefused) + read.error().message());
    return {};
  }
};

}  // namespace

std::vector<std::uint8_t> encode_setup_profile(const SetupProfileContent& content) {
  base::ByteWriter out;
  out.raw(base::Bytes(setup_memory::kSetupProfileMagic)).u32_le(setup_memory::kSetupProfileVersion);
  each_text(content,
            [&](const std::string& text) { out.u32_le(static_cast<std::uint32_t>(text.size())).text(text); });
  for (const std::int32_t slot : content.stored.pool_slots) out.i32_le(slot);
  each_content(content, [&](const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes) {
      out.u8(kNoContent);
      return;
    }
    out.u8(kContentPresent).u32_le(static_cast<std::uint32_t>(bytes->size())).raw(base::Bytes(*bytes));
  });
  out.u16_le(content.profile.text_size_percent).u8(content.profile.preview_image_slot);
  out.raw(base::Bytes(content.hotseat_setup));
  return std::move(out).take();
}

std::expected<SetupProfileContent, std::string> decode_setup_profile(base::Bytes bytes) {
  const auto damaged = [] { return std::unexpected(std::string(kProfileDamaged)); };
  ProfileReader reader(bytes);
  const auto magic = reader.raw().take(setup_memory::kSetupProfileMagic.size());
  if (!magic || !std::ranges::equal(*magic, setup_memory::kSetupProfileMagic)) return damaged();
  const auto version = reader.raw().read_u32_le();
  if (!version) return damaged();
  if (*version > setup_memory::kSetupProfileVersion)
    return std::unexpected(std::string(kProfileFromNewerVersion));
  if (*version != setup_memory::kSetupProfileVersion) return damaged();

  SetupProfileContent content;
  bool whole = true;
  each_text(content, [&](std::string& text) { whole = whole && reader.text(text); });
  for (std::int32_t& slot : content.stored.pool_slots) {
    const auto value = reader.raw().read_u32_le();
    if (!value) return damaged();
    slot = static_cast<std::int32_t>(*value);
  }
  each_content(content, [&](std::optional<std::vector<std::uint8_t>>& blob) {
    whole = whole && reader.content(blob);
  });
  if (!whole) return damaged();
  const auto text_size = reader.raw().read_u16_le();
  const auto image_slot = reader.raw().read_u8();
  const auto hotseat = reader.raw().take(kHotseatSetupBytes);
  if (!text_size || !image_slot || !hotseat || reader.raw().remaining() != 0) return damaged();
  content.profile.text_size_percent = *text_size;
  content.profile.preview_image_slot = *image_slot;
  std::ranges::copy(*hotseat, content.hotseat_setup.begin());
  content.profile.game_record = content.stored.game_configuration;
  std::ranges::copy(content.stored.pool_slots, content.profile.retained_team_slots.begin());
  return content;
}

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

data_source::DataJobMessage restore_setup_profile_job(const profile_content::ProfileContentFile& file,
                                                      const ProfileRestoreServices& services,
                                                      const data_source::DataJobContext& context) {
  using data_source::Failed;
  const auto cancelled = [] { return Failed{std::string(data_source::kLoadingCancelled)}; };
  if (context.cancelled()) return cancelled();
  auto read = profile_content::read_profile_content(file);
  if (!read) return Failed{std::move(read).error()};
  if (!*read) return Failed{std::string(kNoSavedProfile)};
  auto content = decode_setup_profile(base::Bytes(**read));
  if (!content) return Failed{std::move(content).error()};
  if (context.cancelled()) return cancelled();

  auto inspected =
      data_detection::inspect_game_folder(content->profile.game_data_folder, services.expected_digest);
  if (!inspected) return Failed{std::move(inspected).error()};
  // The profile keeps its contents itself: there are no game-data files to read back.
  if (context.cancelled()) return cancelled();

  // The rebuild checks the GAME block with the GAME reader before it applies it.
  const GameBlockCheck import;
  auto rebuilt = shell::restore_setup_draft(content->stored, *services.teams, import);
  if (!rebuilt) return Failed{std::move(rebuilt).error()};

  data_source::SetupProfileLoaded loaded;
  loaded.profile = std::make_shared<const SetupProfileContent>(*std::move(content));
  loaded.shell_state = std::make_shared<const shell::ShellState>(*std::move(rebuilt));
  loaded.store = std::move(inspected->store);
  return loaded;
}

std::expected<void, std::string> start_setup_profile_save(data_source::DataJobSlot& slot,
                                                          profile_content::ProfileContentFile file,
                                                          const SetupProfileContent& content) {
  // The file's bound is the profile's own: one MiB of applied content beside its texts.
  file.limit = kProfileFileBytes;
  return data_source::data_inspection_job_start(
      slot, [file = std::move(file),
             bytes = encode_setup_profile(content)](const data_source::DataJobContext& context) {
        return run_setup_profile_save_job(file, base::Bytes(bytes), context);
      });
}

std::expected<void, std::string> start_setup_profile_restore(data_source::DataJobSlot& slot,
                                                             profile_content::ProfileContentFile file,
                                                             ProfileRestoreServices services) {
  file.limit = kProfileFileBytes;
  return data_source::data_inspection_job_start(
      slot,
      [file = std::move(file), services = std::move(services)](const data_source::DataJobContext& context) {
        return restore_setup_profile_job(file, services, context);
      });
}

}  // namespace zk::strike_setup
