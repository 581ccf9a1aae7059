// The load worker's steps around a file's preparation, which the user terrain and the named terrain
// library share: a cancellation before the read or during the preparation answers the cancellation
// sentence; a preparation that throws empties its slot and answers the caller's own sentence; a
// preparation's refusal is the answer; no file is empty content, and a prepared file comes back with
// its bytes.

#include "zk/terrain_editor_library/content_load.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content/profile_content.h"
#include "zk/testkit/game_folder.h"

// Its own namespace: the library's tests are compiled as one unit.
namespace zk::terrain_editor_library::content_load_tests {
namespace {

constexpr std::string_view kFileName = "terrain-v1.zkterrain";
constexpr std::string_view kUnavailable = "The preparation is unavailable.";

std::string failure_text(const data_source::DataJobMessage& message) {
  const auto* failed = std::get_if<data_source::Failed>(&message);
  return failed != nullptr ? failed->text : std::string("not a failure");
}

struct Outcome {
  std::string failure;  // empty for a loaded answer
  std::vector<std::uint8_t> bytes;
  int prepared = 0;
  int forgotten = 0;
};

struct LoadCase {
  std::string_view name;
  bool with_file;
  bool cancelled_before;
  // What the preparation does beside counting itself: nothing, cancel the job, throw or refuse.
  enum class Prepare : std::uint8_t { Accept, Cancel, Throw, Refuse } prepare;
  Outcome expected;
};

Outcome run(const LoadCase& c) {
  testkit::GameFolder user;
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
  if (c.with_file) user.add_file(std::string(kFileName), bytes);
  std::expected<profile_content::ProfileContentFile, std::string> file =
      profile_content::profile_content_file(user.root(), {}, kFileName, 1024);
  EXPECT_TRUE(file.has_value()) << (file ? "" : file.error());
  if (!file) return {};
  data_source::DataJobContext context;
  if (c.cancelled_before) context.cancel->store(true);
  Outcome outcome;
  const data_source::DataJobMessage message = load_content_for_preparation(
      *file, context, kUnavailable,
      [&](const std::vector<std::uint8_t>& read) -> std::expected<void, std::string> {
        ++outcome.prepared;
        EXPECT_EQ(read, bytes);
        switch (c.prepare) {
          case LoadCase::Prepare::Accept:
            return {};
          case LoadCase::Prepare::Cancel:
            context.cancel->store(true);
            return {};
          case LoadCase::Prepare::Throw:
            throw std::bad_alloc();
          case LoadCase::Prepare::Refuse:
            return std::unexpected(std::string("The record is damaged."));
        }
        return {};
      },
      [&] { ++outcome.forgotten; });
  if (const auto* loaded = std::get_if<data_source::UserContentLoaded>(&message)) {
    const auto content = std::static_pointer_cast<const data_source::UserContent>(loaded->outcome);
    EXPECT_NE(content, nullptr);
    if (content != nullptr) {
      EXPECT_EQ(content->name, kFileName);
      outcome.bytes = content->bytes;
    }
  } else {
    outcome.failure = failure_text(message);
  }
  return outcome;
}

TEST(LoadContentForPreparation, EachPointAnswersItsOwnOutcome) {
  const std::string cancelled(profile_content::kContentCancelled);
  const std::vector<LoadCase> cases = {
      {"cancelled before the read", true, true, LoadCase::Prepare::Accept, {cancelled, {}, 0, 0}},
      {"cancelled during the preparation", true, false, LoadCase::Prepare::Cancel, {cancelled, {}, 1, 0}},
      {"a preparation that throws", true, false, LoadCase::Prepare::Throw,
       {std::string(kUnavailable), {}, 1, 1}},
      {"a refused preparation", true, false, LoadCase::Prepare::Refuse, {"The record is damaged.", {}, 1, 0}},
      {"no file", false, false, LoadCase::Prepare::Accept, {"", {}, 0, 0}},
      {"a prepared file", true, false, LoadCase::Prepare::Accept, {"", {1, 2, 3, 4}, 1, 0}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c);
    EXPECT_EQ(outcome.failure, c.expected.failure);
    EXPECT_EQ(outcome.bytes, c.expected.bytes);
    EXPECT_EQ(outcome.prepared, c.expected.prepared);
    EXPECT_EQ(outcome.forgotten, c.expected.forgotten) << "only a preparation that throws empties its slot";
  }
}

}  // namespace
}  // namespace zk::terrain_editor_library::content_load_tests
