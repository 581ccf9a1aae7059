// The language job end to end on a fixture game folder: an import is saved, restored by a new run
// and switched off; a changed executable, another folder, a missing file and cancels at each point.
#include "zk/frontend_languages/language_job.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zk/assets/asset_store.h"
#include "zk/frontend_languages/language_document.h"
#include "zk/profile_content/profile_content.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/language_writer.h"

namespace zk::frontend_languages {
namespace {

// The game and the profile are separate folders because language_cache_file refuses a profile
// inside the game folder.
struct Fixture {
  testkit::GameFolder game;
  testkit::GameFolder profile;
  profile_content::ProfileFolderStore profiles;

  Fixture() { game.add_file("frontend.exe", testkit::language_frontend_exe()); }

  // Indexes the folder anew on each call, so a request built after a test has changed or removed
  // the executable sees the folder as it is then.
  std::shared_ptr<const assets::AssetStore> store() const {
    auto built = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(built.has_value());
    return built ? std::make_shared<const assets::AssetStore>(*std::move(built)) : nullptr;
  }
  // The id returns as the token of the loaded answer, where document_of compares it. The language
  // matters to import_language; the other kinds leave it at 0.
  LanguageJobRequest request(LanguageJobKind kind, std::uint64_t id, std::uint16_t language = 0) {
    auto file = language_cache_file(profiles, profile.root(), game.root());
    EXPECT_TRUE(file.has_value());
    return LanguageJobRequest{
        game.root(), file.value_or(profile_content::ProfileContentFile{}), store(), id, kind, language};
  }
  std::string saved_path() const { return profile.path(kLanguageDocumentName); }
  // A file that cannot be opened reads as an empty vector, so tests that compare before and after
  // first make sure that an import has saved something.
  std::vector<std::uint8_t> saved_bytes() const {
    std::ifstream in(saved_path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// Null stands for a failure as well as for a loaded answer without a document. A test that has to
// tell them apart must look at the message's alternative first.
const LanguageDocument* document_of(const data_source::DataJobMessage& message, std::uint64_t id) {
  const auto* loaded = std::get_if<data_source::FrontendLanguageLoaded>(&message);
  if (loaded == nullptr) return nullptr;
  EXPECT_EQ(loaded->token, id);
  return loaded_language_document(*loaded);
}

// The marker text lets a test demand some failure without fixing its sentence, and it makes a
// comparison with a sentence fail when the job succeeded.
std::string failure(const data_source::DataJobMessage& message) {
  const auto* failed = std::get_if<data_source::Failed>(&message);
  return failed != nullptr ? failed->text : "<not a failure>";
}

// Each job builds on the file left by the one before it, so the order of the steps matters:
// import, restore, switch off, restore, import in another language.
TEST(LanguageJob, AnImportIsSavedRestoredByANewRunAndSwitchedOff) {
  Fixture fixture;
  const data_source::DataJobContext context;
  const auto imported = run_language_job(fixture.request(LanguageJobKind::import_automatic, 7), context);
  const LanguageDocument* document = document_of(imported, 7);
  ASSERT_NE(document, nullptr) << failure(imported);
  EXPECT_EQ(document->catalog.default_language, 2057);
  EXPECT_TRUE(document->use_supplied_labels);
  EXPECT_TRUE(std::filesystem::exists(fixture.saved_path()));

  // A new run: a fresh store and context restore what was saved.
  const data_source::DataJobContext next_run;
  const auto restored = run_language_job(fixture.request(LanguageJobKind::restore_saved, 8), next_run);
  const LanguageDocument* again = document_of(restored, 8);
  ASSERT_NE(again, nullptr) << failure(restored);
  EXPECT_EQ(again->catalog, document->catalog);
  EXPECT_EQ(again->mission_dialogs.size(), 2U);
  EXPECT_TRUE(again->use_supplied_labels);

  // Switching off answers with the saved document, its labels now off. The restore that follows
  // proves that the choice reached the disk, and the equal catalog that nothing else was lost.
  const auto off = run_language_job(fixture.request(LanguageJobKind::use_client_text, 9), next_run);
  ASSERT_NE(document_of(off, 9), nullptr) << failure(off);
  EXPECT_FALSE(document_of(off, 9)->use_supplied_labels);
  const auto after = run_language_job(fixture.request(LanguageJobKind::restore_saved, 10), next_run);
  ASSERT_NE(document_of(after, 10), nullptr) << failure(after);
  EXPECT_FALSE(document_of(after, 10)->use_supplied_labels);
  EXPECT_EQ(document_of(after, 10)->catalog, document->catalog);

  // A later import turns the labels on again, in the language asked for.
  const auto us = run_language_job(fixture.request(LanguageJobKind::import_language, 11, 1033), next_run);
  ASSERT_NE(document_of(us, 11), nullptr) << failure(us);
  EXPECT_TRUE(document_of(us, 11)->use_supplied_labels);
  EXPECT_EQ(document_of(us, 11)->catalog.default_language, 1033);
}

TEST(LanguageJob, NothingSavedRestoresNothingAndCannotBeSwitchedOff) {
  Fixture fixture;
  const data_source::DataJobContext context;
  const auto restored = run_language_job(fixture.request(LanguageJobKind::restore_saved, 3), context);
  // Having nothing saved is a success without a document. Checking the alternative first keeps a
  // failure from passing as that, since document_of gives null for both.
  ASSERT_TRUE(std::holds_alternative<data_source::FrontendLanguageLoaded>(restored)) << failure(restored);
  EXPECT_EQ(document_of(restored, 3), nullptr);
  EXPECT_EQ(failure(run_language_job(fixture.request(LanguageJobKind::use_client_text, 4), context)),
            "Import a language catalog before changing its saved selection.");
  // Neither the restore nor the refused switch-off may create the file.
  EXPECT_FALSE(std::filesystem::exists(fixture.saved_path()));
}

// The fixture executable does not offer 1031. The import has to fail before the save, so the
// earlier selection stays on disk byte for byte.
TEST(LanguageJob, AnUnofferedLanguageLeavesTheSavedFileUntouched) {
  Fixture fixture;
  const data_source::DataJobContext context;
  ASSERT_NE(document_of(run_language_job(fixture.request(LanguageJobKind::import_automatic, 1), context), 1),
            nullptr);
  const std::vector<std::uint8_t> before = fixture.saved_bytes();
  const auto refused = run_language_job(fixture.request(LanguageJobKind::import_language, 2, 1031), context);
  EXPECT_NE(failure(refused), "<not a failure>");
  EXPECT_EQ(fixture.saved_bytes(), before);
}

TEST(LanguageJob, ADocumentOfAnotherFolderOrAChangedExecutableIsRefused) {
  Fixture fixture;
  const data_source::DataJobContext context;
  ASSERT_NE(document_of(run_language_job(fixture.request(LanguageJobKind::import_automatic, 1), context), 1),
            nullptr);
  // The user picked another folder: the same profile file, another source root.
  testkit::GameFolder other;
  // The other folder holds the same executable, so the root is the only difference and the digest
  // cannot be the cause of the refusal.
  other.add_file("frontend.exe", testkit::language_frontend_exe());
  // The request keeps the fixture's cache file and store; only its root is replaced, and it no
  // longer equals the root stored in the document.
  LanguageJobRequest elsewhere = fixture.request(LanguageJobKind::restore_saved, 2);
  elsewhere.source_root = other.root();
  EXPECT_EQ(failure(run_language_job(elsewhere, context)),
            "Language cache belongs to a different source root.");

  // One byte at the end leaves the language resources alone but changes the digest of the
  // executable, and that is enough to require a new import.
  std::vector<std::uint8_t> changed = testkit::language_frontend_exe();
  changed.push_back(0);
  fixture.game.add_file("frontend.exe", changed);
  EXPECT_EQ(failure(run_language_job(fixture.request(LanguageJobKind::restore_saved, 3), context)),
            "The supplied frontend changed; reimport its language resources. Accepted text is retained.");
  // Without an executable in the folder the saved document is accepted as it stands.
  fixture.game.remove("frontend.exe");
  EXPECT_NE(document_of(run_language_job(fixture.request(LanguageJobKind::restore_saved, 4), context), 4),
            nullptr);
}

TEST(LanguageJob, ADamagedSavedFileGivesTheDecoderSentence) {
  Fixture fixture;
  const data_source::DataJobContext context;
  ASSERT_NE(document_of(run_language_job(fixture.request(LanguageJobKind::import_automatic, 1), context), 1),
            nullptr);
  std::vector<std::uint8_t> bytes = fixture.saved_bytes();
  // Offset 40 lies behind the header fields and the closing digest is not renewed, so the decoder
  // reports corruption and not a header refusal.
  bytes[40] ^= 1;
  fixture.profile.add_file(kLanguageDocumentName, bytes);
  EXPECT_EQ(failure(run_language_job(fixture.request(LanguageJobKind::restore_saved, 2), context)),
            "Language document is truncated, trailing or corrupt.");
}

// Covers the two early points for a cancel: after the new content is written but before it
// replaces the old, and before the job has started.
TEST(LanguageJob, ACancelBeforeTheReplacementKeepsTheOldFile) {
  Fixture fixture;
  const data_source::DataJobContext first;
  ASSERT_NE(document_of(run_language_job(fixture.request(LanguageJobKind::import_automatic, 1), first), 1),
            nullptr);
  const std::vector<std::uint8_t> before = fixture.saved_bytes();

  const data_source::DataJobContext context;
  LanguageJobRequest request = fixture.request(LanguageJobKind::use_client_text, 2);
  // The hook is called between the finished temporary file and the last cancel check in
  // save_profile_content, which makes the timing exact without a second thread. It works on a
  // const context because cancel is a pointer to the flag.
  request.before_replace = [&] { context.cancel->store(true); };
  EXPECT_EQ(failure(run_language_job(request, context)), "Loading cancelled. Previous resources retained.");
  // A job that was stopped here must not have declared itself committed, or the slot would treat
  // its outcome as standing.
  EXPECT_FALSE(context.is_committed());
  EXPECT_EQ(fixture.saved_bytes(), before);

  const data_source::DataJobContext early;
  early.cancel->store(true);
  EXPECT_EQ(failure(run_language_job(fixture.request(LanguageJobKind::import_automatic, 3), early)),
            "Loading cancelled. Previous resources retained.");
}

TEST(LanguageJob, ACancelAfterTheReplacementStillDeliversTheSavedDocument) {
  // The file on disk and the accepted language must agree: once the new file is in place its
  // document is the result, and the job says so to the slot.
  Fixture fixture;
  data_source::DataJobSlot slot;
  const LanguageJobRequest request = fixture.request(LanguageJobKind::import_automatic, 5);
  // The two flags fix the order between the threads: the job sets saved once its file is in place
  // and then holds its answer back until the test has cancelled and set release.
  std::atomic<bool> saved{false};
  std::atomic<bool> release{false};
  ASSERT_TRUE(data_source::data_inspection_job_start(slot, [&](const data_source::DataJobContext& context) {
    auto message = run_language_job(request, context);
    saved = true;
    while (!release) std::this_thread::yield();
    return message;
  }));
  while (!saved) std::this_thread::yield();
  // The slot has no answer yet, so this cancel meets a running job whose file has already been
  // replaced.
  data_source::cancel_data_job(slot);
  release = true;
  const data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the committed language save's answer");
  // A cancelled slot has to hand over the job's message here, because dropping it would leave the
  // desktop with the old language and the disk with the new one.
  ASSERT_TRUE(std::holds_alternative<data_source::DataJobMessage>(poll));
  const auto& message = std::get<data_source::DataJobMessage>(poll);
  ASSERT_NE(document_of(message, 5), nullptr) << failure(message);
  const auto on_disk = decode_language_document(fixture.saved_bytes());
  ASSERT_TRUE(on_disk.has_value());
  EXPECT_EQ(on_disk->catalog, document_of(message, 5)->catalog);
}

TEST(LanguageJob, TheCacheFileNeedsAValidUnicodeRoot) {
  Fixture fixture;
  EXPECT_EQ(language_cache_file(fixture.profiles, fixture.profile.root(), "relative/root").error(),
            "Language source root is invalid or oversized.");
  // The bytes are checked as UTF-8 with a sentence of their own, apart from the rule for relative
  // or oversized roots.
  EXPECT_EQ(language_cache_file(fixture.profiles, fixture.profile.root(), "/games/\xFF").error(),
            "Language source root is not UTF8.");
  const auto file = language_cache_file(fixture.profiles, fixture.profile.root(), fixture.game.root());
  ASSERT_TRUE(file.has_value());
  // 4,259,840 is 4 MiB plus 64 KiB: 4,194,304 + 65,536.
  EXPECT_EQ(file->limit, 4259840U);
  EXPECT_TRUE(file->path().ends_with("/language.zklang"));
  // The imported language may not be kept inside the folder it is imported from.
  EXPECT_EQ(language_cache_file(fixture.profiles, fixture.game.path("profile"), fixture.game.root()).error(),
            "User content storage must be outside original game data.");
  // The request is built with a valid root and patched afterwards, because language_cache_file
  // would already refuse this one. So the job's own check is reached, which has a different
  // sentence.
  LanguageJobRequest request = fixture.request(LanguageJobKind::restore_saved, 1);
  request.source_root = "/games/\xFF";
  EXPECT_EQ(failure(run_language_job(request, data_source::DataJobContext{})),
            "The selected folder cannot be represented as Unicode.");
}

}  // namespace
}  // namespace zk::frontend_languages
