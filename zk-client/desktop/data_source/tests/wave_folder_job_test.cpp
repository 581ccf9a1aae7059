// The WAV folder inspection on folders made by our own writers.
#include "zk/data_source/wave_folder_job.h"

#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace zk::data_source {
namespace {

// Gives the reason of a Failed message, or a placeholder for any other outcome. The placeholder
// makes a comparison with an expected reason fail readably, and differing from it proves that the
// job failed.
std::string failure(const DataJobMessage& message) {
  const auto* failed = std::get_if<Failed>(&message);
  return failed == nullptr ? std::string("<not a failure>") : failed->text;
}

TEST(WaveFolderJob, AFolderInsideOrEqualToAGameDataFolderIsRefused) {
  testkit::GameFolder game;
  game.add_file("Data/Wav/a.wav", "x");
  EXPECT_EQ(failure(inspect_user_wav_folder_job(game.root(), {game.root()}, {})), kWaveFolderInsideGameData);
  // The inspected folder lies two levels below the listed one, and the listed path ends in a
  // slash; neither may hide the containment.
  EXPECT_EQ(failure(inspect_user_wav_folder_job(game.path("Data/Wav"), {game.root() + "/"}, {})),
            kWaveFolderInsideGameData);
  // A sibling whose name only begins like the game folder is not inside it.
  testkit::GameFolder user;
  user.add_file("Wav2/b.wav", "y");
  user.add_folder("Wav");
  // Wav2 begins with the letters of Wav, so a plain text prefix test would wrongly refuse it.
  const DataJobMessage sibling = inspect_user_wav_folder_job(user.path("Wav2"), {user.path("Wav")}, {});
  ASSERT_TRUE(std::holds_alternative<WaveFolderInspected>(sibling)) << failure(sibling);
}

TEST(WaveFolderJob, AListedFolderThatIsGoneDoesNotBlockAndTheStoreIsBuilt) {
  testkit::GameFolder user;
  user.add_file("Sounds/b.wav", "y");
  const DataJobMessage message = inspect_user_wav_folder_job(user.path("Sounds"), {user.path("gone")}, {});
  ASSERT_TRUE(std::holds_alternative<WaveFolderInspected>(message)) << failure(message);
  EXPECT_EQ(std::get<WaveFolderInspected>(message).store->index.size(), 1U);
  // Only a missing listed folder is tolerated; a missing inspected folder is a failure.
  EXPECT_NE(failure(inspect_user_wav_folder_job(user.path("absent"), {}, {})), "<not a failure>");
  DataJobContext cancelled;
  // The flag is set before the job starts, so even a folder that passed above must end as
  // cancelled.
  cancelled.cancel->store(true);
  EXPECT_EQ(failure(inspect_user_wav_folder_job(user.path("Sounds"), {}, cancelled)), kLoadingCancelled);
}

}  // namespace
}  // namespace zk::data_source
