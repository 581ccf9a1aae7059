// An HTTPS server on 127.0.0.1 at a port the system chooses, for the self-updater's tests. It makes
// a throwaway certificate authority and a certificate for 127.0.0.1 when it starts (the authority's
// certificate is written to a private temporary folder, for the client to trust), and answers each
// request path with its scripted answer: a status with headers, a body with or without its length
// announced, an early close, or a stall that lasts until the server stops. Paths without an answer
// get 404. Connections are served side by side; every request's path and user agent are recorded.
//
// A throwaway release signing key signs checksum files the way a release does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::https_testkit {

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
  // The length announced in place of the body's own; with `announce_length` false none is
  // announced and the end of the body is the end of the connection.
  std::optional<std::uint64_t> announced_length;
  bool announce_length = true;
  // Only this many body bytes are sent before the connection is closed.
  std::optional<std::size_t> close_after;
  // Only this many body bytes are sent (none: not even the head), then the server waits, sending
  // nothing more, until it stops.
  std::optional<std::size_t> stall_after;
  bool stall_before_head = false;
};

[[nodiscard]] ScriptedAnswer file_answer(std::vector<std::uint8_t> body);
[[nodiscard]] ScriptedAnswer text_answer(std::string_view body);
[[nodiscard]] ScriptedAnswer status_answer(int status);
// A 302 to `location`, or without a location header when it is nothing.
[[nodiscard]] ScriptedAnswer redirect_answer(std::optional<std::string> location, int status = 302);

class HttpsTestServer {
 public:
  HttpsTestServer();
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  // "https://127.0.0.1:{port}".
  [[nodiscard]] std::string base_address() const;
  [[nodiscard]] std::uint16_t port() const;
  // The throwaway authority's certificate (PEM), to be trusted by the client.
  [[nodiscard]] const std::string& ca_file() const;

  // Answers requests for `path` ("/owner/name/releases/latest") from now on.
  void answer(std::string path, ScriptedAnswer answer);
  // The paths requested so far, in order, and the user agents they came with.
  [[nodiscard]] std::vector<std::string> requested_paths() const;
  [[nodiscard]] std::vector<std::string> user_agents() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An Ed25519 key pair made for one test.
class ReleaseSigner {
 public:
  ReleaseSigner();
  ~ReleaseSigner();
  ReleaseSigner(const ReleaseSigner&) = delete;
  ReleaseSigner& operator=(const ReleaseSigner&) = delete;

  // 64 lower-case hexadecimal digits of the public key.
  [[nodiscard]] std::string public_key_hex() const;
  // The 64-byte signature of `message`.
  [[nodiscard]] std::vector<std::uint8_t> sign(std::span<const std::uint8_t> message) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

// "{digest}  {asset}\n" of the bytes.
[[nodiscard]] std::string checksum_file_text(std::span<const std::uint8_t> bytes, std::string_view asset);

// Publishes a release asset as a release host does: the asset under
// "/{repository}/releases/download/v{version}/{asset}", its checksum file (".sha256") and the
// checksum file's signature (".sha256.sig").
void publish_release_asset(HttpsTestServer& server, std::string_view repository, std::string_view version,
                           std::string_view asset, const std::vector<std::uint8_t>& bytes,
                           const ReleaseSigner& signer);
// The path of a release asset on the server.
[[nodiscard]] std::string release_asset_path(std::string_view repository, std::string_view version,
                                             std::string_view asset);

}  // namespace zk::https_testkit
