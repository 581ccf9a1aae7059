// The mission job: one of the earlier game's missions read, parsed and checked, and its match
// terrain prepared through the terrain build pipeline, on the data-job slot. It answers with
// `MissionPrepared` carrying the boxed `PreparedMission`, or the first failure's sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/formats/mission_lev.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/terrain/terrain_pipeline.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::start_library {

// The missions pages' check that a parsed descriptor lies in the supported profile; its refusal is
// the job's sentence unchanged.
using DescriptorProfileCheck =
    std::function<std::expected<void, std::string>(const formats::MissionDescriptor&)>;

struct PreparedMission {
  formats::OptionScheme options;
  formats::TeamPool teams;
  formats::MissionLev landscape;
  // The descriptor's values; its text is the mission's own descriptor bytes, kept here.
  std::string descriptor_text;
  formats::MissionDescriptor descriptor;
  formats::WeaponScheme weapons;
  base::Digest bundle_digest{};
  std::uint8_t mission = 0;
  terrain::TerrainBuildResult terrain;
  std::shared_ptr<const assets::AssetStore> store;
};

// The job's operation (the frame's flag checks around it are the caller's).
[[nodiscard]] std::expected<data_source::DataJobMessage, std::string> prepare_original_mission(
    std::shared_ptr<const assets::AssetStore> store, std::uint64_t request, std::uint8_t mission,
    const data_source::DataJobContext& context, const DescriptorProfileCheck& profile_check);

}  // namespace zk::start_library
