// The loopback HTTPS server of the updater's tests. Its certificate authority and server key are
// made fresh at every start (P-256 keys, certificates valid for a day), so no key is ever stored
// with the sources. One thread accepts connections and serves each on a thread of its own; a stalled
// answer holds its connection until the server stops, which wakes it at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "zk/base/sha256.h"
#include "zk/https_testkit/https_server.h"

namespace zk::https_testkit {

// Owners of OpenSSL objects (the server's state holds some of them).
struct PkeyFree {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* cert) const noexcept { X509_free(cert); }
};
struct SslCtxFree {
  void operator()(SSL_CTX* context) const noexcept { SSL_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

namespace {

constexpr std::size_t kMaxRequestBytes = 16'384;
// A stalled answer never outlasts this, even if the server is not stopped.
constexpr auto kLongestStall = std::chrono::seconds(60);

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("test HTTPS server: ") + what);
}

Pkey make_ec_key() {
  Pkey key(EVP_EC_gen("P-256"));
  if (!key) fail("no key");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) fail("no extension");
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

Cert make_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial,
                      bool authority) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86'400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  if (authority) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) fail("no signature");
  return cert;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Answer";
  }
}

}  // namespace

struct HttpsTestServer::State {
  std::filesystem::path folder;
  std::string ca_file;
  std::unique_ptr<SSL_CTX, SslCtxFree> context;
  int listener = -1;
  std::uint16_t port = 0;

  mutable std::mutex mutex;
  std::condition_variable stop_signal;
  bool stopping = false;
  std::map<std::string, ScriptedAnswer> answers;
  std::vector<std::string> paths;
  std::vector<std::string> agents;
  std::thread thread;
  std::vector<std::thread> connections;

  void serve() {
    while (true) {
      {
        const std::lock_guard lock(mutex);
        if (stopping) return;
      }
      pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int connection = ::accept(listener, nullptr, nullptr);
      if (connection < 0) continue;
      // Each connection has a thread of its own, so that a stalled answer holds up no other.
      const std::lock_guard lock(mutex);
      connections.emplace_back([this, connection] {
        serve_connection(connection);
        ::close(connection);
      });
    }
  }

  // Waits until the server stops (bounded).
  void stall() {
    std::unique_lock lock(mutex);
    stop_signal.wait_for(lock, kLongestStall, [&] { return stopping; });
  }

  void serve_connection(int connection) {
    timeval timeout{.tv_sec = 5, .tv_usec = 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    SSL* ssl = SSL_new(context.get());
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1) respond(ssl);
    SSL_free(ssl);
    ERR_clear_error();
  }

  bool send_all(SSL* ssl, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const int wrote = SSL_write(ssl, bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
      if (wrote <= 0) return false;
      bytes += wrote;
      size -= static_cast<std::size_t>(wrote);
    }
    return true;
  }

  void respond(SSL* ssl) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
      const int got = SSL_read(ssl, buffer, sizeof buffer);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t path_start = request.find(' ');
    const std::size_t path_end = request.find(' ', path_start + 1);
    if (path_start == std::string::npos || path_end == std::string::npos) return;
    const std::string path = request.substr(path_start + 1, path_end - path_start - 1);
    std::string agent;
    for (std::size_t at = request.find("\r\n"); at != std::string::npos && at + 2 < request.size();) {
      const std::size_t next = request.find("\r\n", at + 2);
      const std::string line = request.substr(at + 2, next - at - 2);
      if (line.rfind("User-Agent: ", 0) == 0) agent = line.substr(12);
      at = next;
    }
    ScriptedAnswer answer = status_answer(404);
    {
      const std::lock_guard lock(mutex);
      paths.push_back(path);
      agents.push_back(agent);
      if (const auto found = answers.find(path); found != answers.end()) answer = found->second;
    }
    if (answer.stall_before_head) {
      stall();
      return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                       std::string(reason_phrase(answer.status)) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    if (answer.announce_length) {
      head +=
          "Content-Length: " + std::to_string(answer.announced_length.value_or(answer.body.size())) + "\r\n";
    }
    head += "\r\n";
    if (!send_all(ssl, head.data(), head.size())) return;
    std::size_t sent = answer.body.size();
    if (answer.close_after) sent = std::min(sent, *answer.close_after);
    if (answer.stall_after) sent = std::min(sent, *answer.stall_after);
    if (!send_all(ssl, answer.body.data(), sent)) return;
    if (answer.stall_after) {
      stall();
      return;
    }
    SSL_shutdown(ssl);
  }
};

ScriptedAnswer file_answer(std::vector<std::uint8_t> body) {
  ScriptedAnswer answer;
  answer.body = std::move(body);
  return answer;
}

ScriptedAnswer text_answer(std::string_view body) {
  return file_answer({body.begin(), body.end()});
}

ScriptedAnswer status_answer(int status) {
  ScriptedAnswer answer;
  answer.status = status;
  return answer;
}

ScriptedAnswer redirect_answer(std::optional<std::string> location, int status) {
  ScriptedAnswer answer = status_answer(status);
  if (location) answer.headers.emplace_back("Location", std::move(*location));
  return answer;
}

HttpsTestServer::HttpsTestServer() : state_(std::make_unique<State>()) {
  State& s = *state_;
  char folder[] = "/tmp/zk-https-testkit-XXXXXX";
  if (::mkdtemp(folder) == nullptr) fail("no folder");
  s.folder = folder;

  const Pkey ca_key = make_ec_key();
  const Cert ca = make_certificate(ca_key.get(), "Pelmora test authority", nullptr, ca_key.get(), 1, true);
  const Pkey server_key = make_ec_key();
  const Cert server = make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), 2, false);

  s.ca_file = (s.folder / "authority.pem").string();
  FILE* out = std::fopen(s.ca_file.c_str(), "w");
  if (out == nullptr || PEM_write_X509(out, ca.get()) != 1) fail("no authority file");
  std::fclose(out);

  s.context.reset(SSL_CTX_new(TLS_server_method()));
  if (!s.context || SSL_CTX_use_certificate(s.context.get(), server.get()) != 1 ||
      SSL_CTX_use_PrivateKey(s.context.get(), server_key.get()) != 1) {
    fail("no TLS context");
  }

  s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s.listener, 16) != 0) {
    fail("no listening socket");
  }
  socklen_t length = sizeof address;
  ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length);
  s.port = ntohs(address.sin_port);
  s.thread = std::thread([&s] { s.serve(); });
}

HttpsTestServer::~HttpsTestServer() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stop_signal.notify_all();
  state_->thread.join();
  // No connection thread is added once the accepting thread has ended.
  for (std::thread& connection : state_->connections) connection.join();
  ::close(state_->listener);
  std::error_code ignored;
  std::filesystem::remove_all(state_->folder, ignored);
}

std::string HttpsTestServer::base_address() const {
  return "https://127.0.0.1:" + std::to_string(state_->port);
}
std::uint16_t HttpsTestServer::port() const {
  return state_->port;
}
const std::string& HttpsTestServer::ca_file() const {
  return state_->ca_file;
}

void HttpsTestServer::answer(std::string path, ScriptedAnswer answer) {
  const std::lock_guard lock(state_->mutex);
  state_->answers[std::move(path)] = std::move(answer);
}

std::vector<std::string> HttpsTestServer::requested_paths() const {
  const std::lock_guard lock(state_->mutex);
  return state_->paths;
}

std::vector<std::string> HttpsTestServer::user_agents() const {
  const std::lock_guard lock(state_->mutex);
  return state_->agents;
}

struct ReleaseSigner::Key {
  Pkey key;
};

ReleaseSigner::ReleaseSigner() : key_(std::make_unique<Key>()) {
  key_->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key_->key) fail("no signing key");
}

ReleaseSigner::~ReleaseSigner() = default;

std::string ReleaseSigner::public_key_hex() const {
  std::uint8_t raw[32];
  std::size_t length = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key_->key.get(), raw, &length) != 1 || length != sizeof raw)
    fail("no public key");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : raw) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::vector<std::uint8_t> ReleaseSigner::sign(std::span<const std::uint8_t> message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::vector<std::uint8_t> signature(64);
  std::size_t length = signature.size();
  if (context == nullptr || EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->key.get()) != 1 ||
      EVP_DigestSign(context, signature.data(), &length, message.data(), message.size()) != 1) {
    fail("no signature");
  }
  EVP_MD_CTX_free(context);
  signature.resize(length);
  return signature;
}

std::string checksum_file_text(std::span<const std::uint8_t> bytes, std::string_view asset) {
  return base::lower_hex_digest(base::sha256(bytes)) + "  " + std::string(asset) + "\n";
}

std::string release_asset_path(std::string_view repository, std::string_view version,
                               std::string_view asset) {
  return "/" + std::string(repository) + "/releases/download/v" + std::string(version) + "/" +
         std::string(asset);
}

void publish_release_asset(HttpsTestServer& server, std::string_view repository, std::string_view version,
                           std::string_view asset, const std::vector<std::uint8_t>& bytes,
                           const ReleaseSigner& signer) {
  const std::string path = release_asset_path(repository, version, asset);
  const std::string checksum = checksum_file_text(bytes, asset);
  const std::vector<std::uint8_t> checksum_bytes(checksum.begin(), checksum.end());
  server.answer(path, file_answer(bytes));
  server.answer(path + ".sha256", file_answer(checksum_bytes));
  server.answer(path + ".sha256.sig", file_answer(signer.sign(checksum_bytes)));
}

}  // namespace zk::https_testkit
