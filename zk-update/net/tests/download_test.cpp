// The lookup and the downloads against the loopback HTTPS server: the latest-release redirect, the
// limits of a download, the early end, stalls, and the verified download, whose checksum file must
// be signed by the release key before the asset is even requested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <curl/curl.h>

#include "http_client.h"
#include "zk/base/ascii.h"
#include "zk/https_testkit/https_server.h"
#include "zk/update_net/download.h"

namespace zk::update_net {
namespace {

using https_testkit::file_answer;
using https_testkit::HttpsTestServer;
using https_testkit::redirect_answer;
using https_testkit::ReleaseSigner;
using https_testkit::ScriptedAnswer;
using https_testkit::status_answer;
using https_testkit::text_answer;

constexpr std::string_view kRepository = "owner/name";
constexpr std::string_view kAsset = "pelmora-0.2.4-linux-x86_64.zip";
// Has to be the same version as the "0.2.4" text handed to the server helpers: the client builds
// its paths from this value, the server from that text.
constexpr ReleaseVersion kRelease{0, 2, 4};

// Gives each test its own server, its own signing key and a source that trusts both. Tests that
// need a source with a different trust setting change a copy or this member, which lasts for one
// test only.
class Download : public ::testing::Test {
 protected:
  Download() {
    // The extra slash is there to be dropped by update_source_new. If it stayed, release paths
    // would start with two slashes and miss the scripted answers.
    source_ = update_source_new(server_.base_address() + "/", kRepository, "0.2.3");
    source_.ca_file = server_.ca_file();
    source_.signing_key = signer_.public_key_hex();
    // Stalls end in seconds rather than in the release time-outs, with room for a slow machine.
    source_.timeouts = {.connect = std::chrono::milliseconds(5'000),
                        .head = std::chrono::milliseconds(4'000),
                        .body = std::chrono::milliseconds(3'000)};
  }

  // The port belongs to the expected sentence because request_host keeps it. The literal host must
  // be the one in the server's base address.
  std::string reach(std::string_view reason) const {
    return "Could not reach 127.0.0.1:" + std::to_string(server_.port()) + ": " + std::string(reason);
  }
  std::string address(std::string_view path) const { return server_.base_address() + std::string(path); }
  std::string asset_path() const { return https_testkit::release_asset_path(kRepository, "0.2.4", kAsset); }

  // Folds success and failure into one string, so a table can hold both in one column. Only the
  // size of a download is compared, not its bytes.
  std::string download_message(std::string_view path, std::uint64_t limit) {
    const auto got = download_release_file(source_, address(path), limit, ignore_progress);
    return got ? "downloaded " + std::to_string(got->size()) : got.error().message();
  }

  HttpsTestServer server_;
  ReleaseSigner signer_;
  UpdateSource source_;
};

TEST_F(Download, TheLatestReleaseIsTheTagItsRedirectNames) {
  const std::string latest = "/owner/name/releases/latest";
  struct Case {
    const char* what;
    ScriptedAnswer answer;
    std::string result;
  };
  // Four kinds of answer count as "no release" rather than as a failure: a redirect without a tag,
  // a tag that is no version, a page and a 404. A redirect that names no location and the 5xx
  // answers are errors.
  const std::vector<Case> cases = {
      {"tag", redirect_answer("https://host/owner/name/releases/tag/v0.3.0"), "0.3.0"},
      {"relative tag", redirect_answer("/owner/name/releases/tag/v0.2.4", 301), "0.2.4"},
      {"no tag", redirect_answer("https://host/owner/name/releases"), "none"},
      {"bad tag", redirect_answer("https://host/owner/name/releases/tag/v0.3"), "none"},
      {"no location", redirect_answer(std::nullopt), reach("a redirect without a location")},
      {"page", text_answer("<html>"), "none"},
      {"no release", status_answer(404), "none"},
      {"server error", status_answer(500), reach("HTTP 500")},
      {"unavailable", status_answer(503), reach("HTTP 503")},
  };
  for (const Case& c : cases) {
    server_.answer(latest, c.answer);
    const auto found = lookup_latest_release(source_);
    // The result has two layers: the outer one holds the error, the inner optional is empty when
    // the server was reached but named no release.
    const std::string result =
        found ? (*found ? release_version_text(**found) : std::string("none")) : found.error().message();
    EXPECT_EQ(result, c.result) << c.what;
  }
  // One request each, none followed, every one introducing the program.
  const auto paths = server_.requested_paths();
  // The relative tag is the case that would show here if it were followed, since its target lies
  // on this same server and would add a second path.
  EXPECT_EQ(paths, std::vector<std::string>(cases.size(), latest));
  for (const std::string& agent : server_.user_agents()) EXPECT_EQ(agent, "Pelmora/0.2.3");
}

TEST_F(Download, KeepsEachDownloadWithinItsLimit) {
  const std::vector<std::uint8_t> kib(1'024, 'x');
  ScriptedAnswer over_announced = file_answer(std::vector<std::uint8_t>(1'025, 'x'));
  ScriptedAnswer over_unannounced = over_announced;
  // With no length announced, the excess can only be noticed while the body arrives, so this case
  // covers the byte count and the one before it the header.
  over_unannounced.announce_length = false;
  ScriptedAnswer exact_unannounced = file_answer(kib);
  // Exactly the limit must still pass without a length, which catches a count that stops at the
  // limit instead of past it.
  exact_unannounced.announce_length = false;
  // A huge announced length fails at the head: the server would stall if the body were awaited.
  ScriptedAnswer huge = file_answer({});
  huge.announced_length = 300'000'000;
  huge.stall_after = 0;
  ScriptedAnswer early = file_answer(std::vector<std::uint8_t>(1'000, 'e'));
  early.close_after = 600;
  ScriptedAnswer early_unannounced = early;
  // Nothing tells the client that 400 bytes are missing, so the 600 bytes count as a complete
  // file. Only a digest can tell such a file from a whole one.
  early_unannounced.announce_length = false;
  struct Case {
    const char* what;
    ScriptedAnswer answer;
    std::uint64_t limit;
    std::string result;
  };
  // The limit is inclusive: 1,024 bytes pass under kChecksumFileLimit and 1,025 do not. A redirect
  // without a location reads "HTTP 302" here, while the lookup has its own phrase for it.
  const std::vector<Case> cases = {
      {"1,024 announced", file_answer(kib), kChecksumFileLimit, "downloaded 1024"},
      {"1,025 announced", over_announced, kChecksumFileLimit, reach("the file is larger than expected")},
      {"1,025 unannounced", over_unannounced, kChecksumFileLimit, reach("the file is larger than expected")},
      {"1,024 unannounced", exact_unannounced, kChecksumFileLimit, "downloaded 1024"},
      {"300,000,000 announced", huge, kAssetLimit, reach("the file is larger than expected")},
      {"1,000 announced, 600 sent", early, kAssetLimit, reach("the download ended early")},
      {"600 sent unannounced", early_unannounced, kAssetLimit, "downloaded 600"},
      {"404", status_answer(404), kAssetLimit, reach("HTTP 404")},
      {"redirect without a location", redirect_answer(std::nullopt), kAssetLimit, reach("HTTP 302")},
  };
  for (const Case& c : cases) {
    server_.answer("/file", c.answer);
    EXPECT_EQ(download_message("/file", c.limit), c.result) << c.what;
  }
}

TEST_F(Download, FollowsRedirectsOverHttpsOnly) {
  server_.answer("/moved", redirect_answer("/file"));
  server_.answer("/file", text_answer("body"));
  // Four is the length of "body", so the size comes from the final answer and not from the
  // redirect.
  EXPECT_EQ(download_message("/moved", kAssetLimit), "downloaded 4");
  // Host, port and path are those of the working address; only the scheme differs, so the refusal
  // can be laid to the plain HTTP.
  server_.answer("/plain", redirect_answer("http://127.0.0.1:" + std::to_string(server_.port()) + "/file"));
  const std::string refused = download_message("/plain", kAssetLimit);
  // The rest of the sentence is the network library's own wording, so only the prefix is compared.
  EXPECT_TRUE(refused.starts_with(reach(""))) << refused;
  // The lookup follows nothing: a redirect to a redirect is read where it stands.
  server_.answer("/owner/name/releases/latest", redirect_answer("/owner/name/releases/tag/v0.9.0"));
  server_.answer("/owner/name/releases/tag/v0.9.0", redirect_answer("/elsewhere"));
  const auto found = lookup_latest_release(source_);
  ASSERT_TRUE(found) << found.error().message();
  // Had the first redirect been followed, the location read would be "/elsewhere", which holds no
  // tag, and the result would be empty.
  EXPECT_EQ(*found, std::optional(ReleaseVersion{0, 9, 0}));
}

TEST_F(Download, RefusesAServerItCannotVerify) {
  UpdateSource system_store = source_;
  // Without the test CA nothing vouches for the server's certificate.
  system_store.ca_file.clear();
  server_.answer("/file", text_answer("body"));
  const auto got = download_release_file(system_store, address("/file"), kAssetLimit, ignore_progress);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().message().starts_with(reach(""))) << got.error().message();
  // The TLS handshake fails before an HTTP request can be written, so the server never learns a
  // path.
  EXPECT_TRUE(server_.requested_paths().empty());
}

// An option that the network library refuses stops the request before anything is sent: here the
// CA file's path is longer than the library takes any text option (8,000,000 bytes), so it is refused
// as it is set, and the transfer does not start without the CA it was told to trust.
TEST_F(Download, AnOptionTheLibraryRefusesEndsTheRequestUnsent) {
  UpdateSource refused = source_;
  // One byte over the length that the library takes.
  refused.ca_file = std::string(8'000'001, 'c');
  server_.answer("/file", text_answer("body"));
  const auto got = download_release_file(refused, address("/file"), kAssetLimit, ignore_progress);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            reach("the network library could not be set up: it refused the CA file option"));
  EXPECT_TRUE(server_.requested_paths().empty());
  // The same source with a CA file the library takes goes through.
  EXPECT_EQ(download_message("/file", kAssetLimit), "downloaded 4");
}

// The reason names the option and tells a feature this build of the library lacks from a value it
// would not take.
TEST(RefusedOption, TheReasonNamesTheOption) {
  struct Case {
    std::string_view option;
    CURLcode code;
    std::string_view reason;
  };
  // Only the unknown-option and not-built-in codes mean a missing feature.
  // CURLE_UNSUPPORTED_PROTOCOL belongs with the refusals despite its name, because there the
  // option exists and its value was not taken.
  const Case cases[] = {
      {"CA file", CURLE_BAD_FUNCTION_ARGUMENT,
       "the network library could not be set up: it refused the CA file option"},
      {"address", CURLE_OUT_OF_MEMORY,
       "the network library could not be set up: it refused the address option"},
      {"protocols", CURLE_UNSUPPORTED_PROTOCOL,
       "the network library could not be set up: it refused the protocols option"},
      {"redirect protocols", CURLE_UNKNOWN_OPTION,
       "the network library could not be set up: it does not support the redirect protocols option"},
      {"peer verification", CURLE_NOT_BUILT_IN,
       "the network library could not be set up: it does not support the peer verification option"},
  };
  for (const Case& c : cases) EXPECT_EQ(refused_option_text(c.option, c.code), c.reason) << c.option;
}

// Which sentence appears depends on whether the head has arrived. The test really waits for the
// fixture's time-outs, so it takes several seconds.
TEST_F(Download, EndsAStalledAnswerWithItsSentence) {
  ScriptedAnswer silent;
  silent.stall_before_head = true;
  server_.answer("/silent", silent);
  EXPECT_EQ(download_message("/silent", kAssetLimit), reach("the server did not answer in time"));
  ScriptedAnswer stalled = file_answer(std::vector<std::uint8_t>(100'000, 's'));
  // The head and 1,000 of 100,000 bytes arrive, then the connection stays open but silent. A
  // closed connection would give the early-end sentence instead.
  stalled.stall_after = 1'000;
  server_.answer("/stalled", stalled);
  EXPECT_EQ(download_message("/stalled", kAssetLimit), reach("the download took too long"));
}

// Keeps every received count but only the latest total.
struct Reports {
  std::vector<std::uint64_t> received;
  bool total_known = false;
  std::uint64_t total = 0;
};

// Has the plain function shape the progress reporter calls. The context must point to a Reports
// that outlives the download.
void record(void* context, std::uint64_t received, bool total_known, std::uint64_t total) {
  auto& reports = *static_cast<Reports*>(context);
  reports.received.push_back(received);
  reports.total_known = total_known;
  reports.total = total;
}

TEST_F(Download, AVerifiedAssetPassesItsSignedChecksumAndReportsItsProgress) {
  std::vector<std::uint8_t> asset(300'000);
  // The cast keeps the low eight bits: index 36 gives 252, and index 37 gives 259, stored as 3.
  // Neighbouring bytes differ, so a lost byte shows in the comparison.
  for (std::size_t i = 0; i < asset.size(); ++i) asset[i] = static_cast<std::uint8_t>(i * 7);
  https_testkit::publish_release_asset(server_, kRepository, "0.2.4", kAsset, asset, signer_);
  Reports reports;
  const auto got = download_verified_asset(source_, kRelease, kAsset, {&reports, record});
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, asset);
  // 300,000 bytes in chunks of 65,536 need at least five.
  ASSERT_GE(reports.received.size(), 5U);  // chunks of at most 64 KiB
  // The counts are running totals, so the last one is the size of the whole asset and not of the
  // last chunk.
  EXPECT_EQ(reports.received.back(), asset.size());
  EXPECT_TRUE(reports.total_known);
  EXPECT_EQ(reports.total, asset.size());
  const std::string path = asset_path();
  // The order is the point: the asset comes last, after both files that vouch for it.
  EXPECT_EQ(server_.requested_paths(),
            (std::vector<std::string>{path + ".sha256", path + ".sha256.sig", path}));
}

TEST_F(Download, RefusesAnAssetUnlessSignatureAndDigestCheckOut) {
  const std::vector<std::uint8_t> asset(5'000, 'a');
  const std::string path = asset_path();
  // A second key whose signatures are well formed but do not match the one in source_.
  const ReleaseSigner stranger;
  struct Case {
    const char* what;
    // A function rather than an answer, because a case scripts several paths. Each one publishes
    // the whole release anew, which undoes what the case before it replaced.
    std::function<void()> publish;
    std::string result;
    bool asset_requested;
  };
  const auto publish = [&](const ReleaseSigner& signer) {
    https_testkit::publish_release_asset(server_, kRepository, "0.2.4", kAsset, asset, signer);
  };
  const std::vector<Case> cases = {
      {"checksum file missing",
       [&] {
         publish(signer_);
         // Has to follow the publishing, which would otherwise overwrite this answer.
         server_.answer(path + ".sha256", status_answer(404));
       },
       reach("HTTP 404"), false},
      {"signature missing",
       [&] {
         publish(signer_);
         server_.answer(path + ".sha256.sig", status_answer(404));
       },
       reach("HTTP 404"), false},
      {"signed by another key", [&] { publish(stranger); }, std::string(kBadSignature), false},
      {"another asset's digest",
       [&] {
         publish(signer_);
         // The checksum file and its signature stay valid and the length stays 5,000, so only
         // comparing the digest can reveal the swap. It is the one case in which the asset has to
         // be requested.
         server_.answer(path, file_answer(std::vector<std::uint8_t>(5'000, 'b')));
       },
       std::string(kDigestMismatch), true},
      {"upper-case digest",
       [&] {
         publish(signer_);
         std::string text = https_testkit::checksum_file_text(asset, kAsset);
         // The first 64 characters are the digest; the asset name behind them must keep its case.
         for (std::size_t i = 0; i < 64; ++i) text[i] = base::ascii_upper(text[i]);
         const std::vector<std::uint8_t> bytes(text.begin(), text.end());
         server_.answer(path + ".sha256", file_answer(bytes));
         // The altered text is signed again, so the signature passes and the refusal comes from
         // the digest's form.
         server_.answer(path + ".sha256.sig", file_answer(signer_.sign(bytes)));
       },
       std::string(kChecksumOtherFile), false},
  };
  for (const Case& c : cases) {
    c.publish();
    // The server's list grows over all cases. Without this mark the upper-case case would find the
    // asset request made by the case before it.
    const std::size_t before = server_.requested_paths().size();
    const auto got = download_verified_asset(source_, kRelease, kAsset, ignore_progress);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().message(), c.result) << c.what;
    const auto paths = server_.requested_paths();
    const bool requested =
        std::find(paths.begin() + static_cast<std::ptrdiff_t>(before), paths.end(), path) != paths.end();
    EXPECT_EQ(requested, c.asset_requested) << c.what;
  }
}

TEST_F(Download, WithoutASigningKeyNothingIsRequested) {
  // The release is complete and correctly signed, so the missing key is the only reason left to
  // fail.
  https_testkit::publish_release_asset(server_, kRepository, "0.2.4", kAsset, {1, 2, 3}, signer_);
  source_.signing_key.clear();
  const auto got = download_verified_asset(source_, kRelease, kAsset, ignore_progress);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), kNoSigningKey);
  // verify_release_signature refuses an empty key as well, but it needs the two downloaded files
  // first. The empty list shows that the key is checked before any request.
  EXPECT_TRUE(server_.requested_paths().empty());
}

}  // namespace
}  // namespace zk::update_net
