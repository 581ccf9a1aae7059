// The family restore's steps: read, check, paint the previews, digest, fill the slot.
#include "zk/chooser/family_restore.h"

#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/terrain/chooser_preview.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::chooser {
namespace {

// Decodes a saved terrain family, paints its previews and places the result in a shared slot, in
// such a way that the placing can be undone. The reader supplies bytes, prepare_terrain_family
// turns them into an immutable value, and FamilySlotWrite swaps that value in while remembering
// the old one. The slot's lock guards each access to its pointer. Dropping the write restores the
// old value, provided that the slot still holds the written one.
std::unexpected<base::TextError> refuse(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

}  // namespace

std::shared_ptr<const PreparedFamily> FamilyPreparationSlot::peek() const {
  const std::lock_guard guard(lock_);
  return family_;
}

// Empties the slot, so a second take returns null until something is written again.
std::shared_ptr<const PreparedFamily> FamilyPreparationSlot::take() {
  const std::lock_guard guard(lock_);
  return std::exchange(family_, nullptr);
}

FamilySlotWrite::FamilySlotWrite(FamilyPreparationSlot& slot, std::shared_ptr<const PreparedFamily> family)
    : slot_(&slot), written_(std::move(family)) {
  const std::lock_guard guard(slot.lock_);
  previous_ = std::exchange(slot.family_, written_);
}

// The source loses its slot pointer, so its destructor does nothing and the undo runs once.
FamilySlotWrite::FamilySlotWrite(FamilySlotWrite&& other) noexcept
    : slot_(std::exchange(other.slot_, nullptr)),
      previous_(std::move(other.previous_)),
      written_(std::move(other.written_)) {}

FamilySlotWrite::~FamilySlotWrite() {
  if (slot_ == nullptr) return;
  const std::lock_guard guard(slot_->lock_);
  // Compares pointers, not contents. If the family was taken or replaced meanwhile, the newer
  // state stays.
  if (slot_->family_ == written_) slot_->family_ = std::move(previous_);
}

std::expected<PreparedFamily, base::TextError> prepare_terrain_family(std::span<const std::uint8_t> bytes) {
  PreparedFamily prepared;
  prepared.family = ZK_TRY(terrain::decode_terrain_family(bytes));
  for (std::size_t i = 0; i < terrain::kFamilyCards; ++i) {
    const std::optional<terrain::OneBitPlane>& picture = prepared.family.pictures[i];
    // A card without a picture is allowed and keeps an empty preview.
    if (!picture) continue;
    // Widened before multiplying so that large sides can't overflow.
    const std::uint64_t pixels = static_cast<std::uint64_t>(picture->width) * picture->height;
    if (picture->width > terrain::kMaxChooserPreviewSide ||
        picture->height > terrain::kMaxChooserPreviewSide || pixels > terrain::kMaxChooserPreviewPixels)
      return refuse("Terrain chooser image exceeds the bounded preview dimensions.");
    // The row bytes must match exactly, padding included, before the renderer reads them.
    if (picture->width == 0 || picture->height == 0 ||
        picture->bytes.size() != terrain::plane_row_bytes(picture->width) * picture->height)
      return refuse("Terrain mono image has invalid dimensions or rows.");
    prepared.previews[i] = ZK_TRY(terrain::render_chooser_preview(*picture, nullptr));
  }
  prepared.digest = base::sha256(bytes);
  return prepared;
}

std::expected<RestoredFamily, base::TextError> restore_terrain_family(const FamilyContentReader& read,
                                                                      const FamilyContentRequest& request,
                                                                      FamilyPreparationSlot& slot,
                                                                      terrain::TerrainCancelToken& token) {
  ZK_TRY(terrain::ensure_not_cancelled(&token));
  std::vector<std::uint8_t> bytes = ZK_TRY(read(request));
  // Polled again because the read may have taken long.
  ZK_TRY(terrain::ensure_not_cancelled(&token));
  auto prepared = std::make_shared<const PreparedFamily>(ZK_TRY(prepare_terrain_family(bytes)));
  FamilySlotWrite write(slot, std::move(prepared));
  // A cancellation from here on undoes the write as `write` goes out of scope.
  ZK_TRY(terrain::ensure_not_cancelled(&token));
  // The write travels in the result: destroying the result undoes it too.
  return RestoredFamily{request.name, std::move(bytes), std::move(write)};
}

}  // namespace zk::chooser
