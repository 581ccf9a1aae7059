// The background load and save of the user's library files. A page builds the file's
// `ProfileContentFile`, prepares the encoded bytes for a save, and starts one of these bodies on the
// data job slot. A loader reads the file, makes sure its bytes decode and sends them back; a saver
// makes sure the bytes decode, writes them through the temporary slots and reports the outcome.
// Every body tests the job's cancellation flag at fixed points and answers with exactly one
// message: `UserContentLoaded` holding a `ContentLoaded`, `UserContentSaved` holding a
// `ContentSaved`, or `Failed` with a sentence. The members of the family differ only in their file and
// in the decoder that vets its bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"

namespace zk::profile_content_workers {

// A loader's answer: the file's name and its bytes, or none when there was no folder or no file
// (an absent file is an empty or default library, not a failure).
struct ContentLoaded {
  std::string name{};
  std::optional<std::vector<std::uint8_t>> bytes{};
};
// A saver's answer: the name of the file it replaced.
struct ContentSaved {
  std::string name{};
};

// The member's decoder: nothing when it accepts the bytes, else its sentence. Only acceptance
// counts; the library that takes the result decodes the bytes again.
using ContentVetter = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

// Loader: the file's bytes (none when there is no folder or no file), vetted before they are sent.
// The flag is tested before the read, after it and after the vetting.
[[nodiscard]] data_source::DataJobMessage content_load_worker(const profile_content::ProfileContentFile& file,
                                                              const ContentVetter& vet,
                                                              const data_source::DataJobContext& context);

// Saver: bytes the decoder refuses are never written. The flag is tested before and after the
// vetting, then by the cancellable write (before the write, before the bytes go into the temporary
// file and before the replace). Once the file is replaced the job is committed, so that the save is
// reported even when a cancellation comes afterwards: the page and the disk agree on what was done.
[[nodiscard]] data_source::DataJobMessage content_save_worker(const profile_content::ProfileContentFile& file,
                                                              std::span<const std::uint8_t> bytes,
                                                              const ContentVetter& vet,
                                                              const data_source::DataJobContext& context);

// The answer of a content job's message. Only the library that started the job opens its answer.
[[nodiscard]] const ContentLoaded& content_loaded(const data_source::UserContentLoaded& loaded);
[[nodiscard]] const ContentSaved& content_saved(const data_source::UserContentSaved& saved);
// The name of the file a content save replaced, or none when the message is no such save.
[[nodiscard]] std::optional<std::string> saved_content_name(const data_source::DataJobMessage& message);

// Start the bodies on the slot with their inputs moved in; the refusal is the slot's sentence.
[[nodiscard]] std::expected<void, std::string> start_content_load(data_source::DataJobSlot& slot,
                                                                  profile_content::ProfileContentFile file,
                                                                  ContentVetter vet);
[[nodiscard]] std::expected<void, std::string> start_content_save(data_source::DataJobSlot& slot,
                                                                  profile_content::ProfileContentFile file,
                                                                  std::vector<std::uint8_t> bytes,
                                                                  ContentVetter vet);

}  // namespace zk::profile_content_workers
