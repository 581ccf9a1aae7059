// The background restore of the terrain family: the family file read from the user's content folder,
// checked, each choice's retained picture painted as a chooser preview, and the prepared family left
// in the slot that the terrain pages share with the job. A restore that does not succeed leaves the
// slot as it was: the slot write is undone unless the job hands its result on.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain/resource_view.h"

namespace zk::terrain {
struct TerrainCancelToken;
}

namespace zk::chooser {

struct PreparedFamily {
  terrain::TerrainFamily family;
  std::array<std::optional<terrain::ResourceView>, terrain::kFamilyCards> previews;  // in choice order
  std::array<std::uint8_t, 32> digest{};                                             // of the file's bytes
};

// Holds at most one prepared family; a new one replaces the old. The lock is held only while a
// family is moved in or out.
class FamilyPreparationSlot {
 public:
  [[nodiscard]] std::shared_ptr<const PreparedFamily> peek() const;
  [[nodiscard]] std::shared_ptr<const PreparedFamily> take();

 private:
  friend class FamilySlotWrite;
  mutable std::mutex lock_;
  std::shared_ptr<const PreparedFamily> family_;
};

// One write into the slot. Unless `keep` is called, destroying the write puts the slot back as it
// was (when nothing else has replaced the family since), so that a job that drops its result after
// the write, because the user cancelled, leaves no trace.
class FamilySlotWrite {
 public:
  FamilySlotWrite(FamilyPreparationSlot& slot, std::shared_ptr<const PreparedFamily> family);
  FamilySlotWrite(FamilySlotWrite&& other) noexcept;
  FamilySlotWrite& operator=(FamilySlotWrite&&) = delete;
  FamilySlotWrite(const FamilySlotWrite&) = delete;
  FamilySlotWrite& operator=(const FamilySlotWrite&) = delete;
  ~FamilySlotWrite();

  // The result is handed on: the written family stays.
  void keep() noexcept { slot_ = nullptr; }

 private:
  FamilyPreparationSlot* slot_;
  std::shared_ptr<const PreparedFamily> previous_;
  std::shared_ptr<const PreparedFamily> written_;
};

// The family file's request to the user's content store: its name and byte limit.
struct FamilyContentRequest {
  std::string name;
  std::uint64_t byte_limit = terrain::kMaxFamilyFileBytes;
};

// The content store's read: the file's bytes or its refusal text.
using FamilyContentReader =
    std::function<std::expected<std::vector<std::uint8_t>, base::TextError>(const FamilyContentRequest&)>;

// What the job sends (as user content, claimed by its name) once the family is in the slot; the
// slot write rides along and must be kept when the content is sent.
struct RestoredFamily {
  std::string name;
  std::vector<std::uint8_t> bytes;
  FamilySlotWrite slot_write;
};

[[nodiscard]] std::expected<RestoredFamily, base::TextError> restore_terrain_family(
    const FamilyContentReader& read, const FamilyContentRequest& request, FamilyPreparationSlot& slot,
    terrain::TerrainCancelToken& token);

// The family check and previews without the slot: what the restore puts into it.
[[nodiscard]] std::expected<PreparedFamily, base::TextError> prepare_terrain_family(
    std::span<const std::uint8_t> bytes);

}  // namespace zk::chooser
