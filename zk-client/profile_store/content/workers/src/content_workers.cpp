// The content load and save bodies, in their fixed order of cancellation points.
#include "zk/profile_content_workers/content_workers.h"

#include <memory>
#include <utility>

#include "zk/base/crash.h"

namespace zk::profile_content_workers {
namespace {

// The saver passes the write's error text on unchanged, so a cancellation noticed inside the write
// reads the same as one from cancelled() only while these two constants are equal.
static_assert(profile_content::kContentCancelled == data_source::kLoadingCancelled,
              "a cancelled content job and a cancelled data job say the same");

// The flag is read with a sequentially consistent load, so that a cancellation raised before a
// point is seen at that point.
[[nodiscard]] bool flag_set(const data_source::DataJobContext& context) {
  return context.cancel->load();
}

[[nodiscard]] data_source::DataJobMessage cancelled() {
  return data_source::Failed{std::string(data_source::kLoadingCancelled)};
}

[[nodiscard]] data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

}  // namespace

data_source::DataJobMessage content_load_worker(const profile_content::ProfileContentFile& file,
                                                const ContentVetter& vet,
                                                const data_source::DataJobContext& context) {
  if (flag_set(context)) return cancelled();
  auto read = profile_content::read_profile_content(file);
  if (!read) return failed(std::move(read).error());
  // A cancellation raised during the read is answered here, before time is spent on decoding.
  if (flag_set(context)) return cancelled();
  // An absent file skips the decoder and is sent as no bytes, while a file of zero bytes is
  // present and still vetted. The test of vet matters because calling an empty std::function
  // throws.
  if (*read && vet) {
    if (auto accepted = vet(**read); !accepted) return failed(std::move(accepted).error());
  }
  if (flag_set(context)) return cancelled();
  // The job slot tests the flag once more after the body and sends the cancellation instead.
  return data_source::UserContentLoaded{
      std::make_shared<const ContentLoaded>(ContentLoaded{file.name, *std::move(read)})};
}

data_source::DataJobMessage content_save_worker(const profile_content::ProfileContentFile& file,
                                                std::span<const std::uint8_t> bytes, const ContentVetter& vet,
                                                const data_source::DataJobContext& context) {
  if (flag_set(context)) return cancelled();
  if (vet) {
    if (auto accepted = vet(bytes); !accepted) return failed(std::move(accepted).error());
  }
  if (flag_set(context)) return cancelled();
  // The write gets the flag itself, so it can still stop partway. Its errors, cancellation
  // included, return here and never reach the commit below.
  if (auto written = profile_content::write_profile_content_cancellable(file, bytes, *context.cancel);
      !written)
    return failed(std::move(written).error());
  // Reached only after a successful write. Without the mark, a flag raised late could turn a
  // finished save into a reported cancellation.
  context.mark_committed();
  return data_source::UserContentSaved{std::make_shared<const ContentSaved>(ContentSaved{file.name})};
}

const ContentLoaded& content_loaded(const data_source::UserContentLoaded& loaded) {
  ZK_CHECK(loaded.outcome != nullptr, "a content load answers with its content");
  // The cast is unchecked: it holds only for an outcome made by content_load_worker. The reference
  // is valid only while the outcome is still owned, so keep the message or copy what you need.
  return *static_cast<const ContentLoaded*>(loaded.outcome.get());
}

const ContentSaved& content_saved(const data_source::UserContentSaved& saved) {
  ZK_CHECK(saved.outcome != nullptr, "a content save answers with its file");
  return *static_cast<const ContentSaved*>(saved.outcome.get());
}

std::optional<std::string> saved_content_name(const data_source::DataJobMessage& message) {
  const auto* saved = std::get_if<data_source::UserContentSaved>(&message);
  // Another kind of message, such as Failed, gives a null pointer here. A save without an outcome
  // also yields none, so the check in content_saved cannot fire from this call.
  if (saved == nullptr || saved->outcome == nullptr) return std::nullopt;
  return content_saved(*saved).name;
}

std::expected<void, std::string> start_content_load(data_source::DataJobSlot& slot,
                                                    profile_content::ProfileContentFile file,
                                                    ContentVetter vet) {
  // The closure owns the file and the decoder, since the body takes both by reference. They are
  // moved before the slot answers, so a caller that may retry after a refusal must keep its own
  // copies.
  return data_source::data_inspection_job_start(
      slot, [file = std::move(file), vet = std::move(vet)](const data_source::DataJobContext& context) {
        return content_load_worker(file, vet, context);
      });
}

std::expected<void, std::string> start_content_save(data_source::DataJobSlot& slot,
                                                    profile_content::ProfileContentFile file,
                                                    std::vector<std::uint8_t> bytes, ContentVetter vet) {
  return data_source::data_inspection_job_start(
      slot, [file = std::move(file), bytes = std::move(bytes),
             vet = std::move(vet)](const data_source::DataJobContext& context) {
        // The span views the closure's own vector, so later edits to the page's buffer cannot
        // change what is vetted and written.
        return content_save_worker(file, bytes, vet, context);
      });
}

}  // namespace zk::profile_content_workers
