// The updater's HTTP client over libcurl. The answer's head is judged as soon as it is complete: a
// redirect that libcurl follows goes on, any other status than 200 ends the transfer before its body,
// and an announced length past the limit ends it before a body byte is read. The body is read in
// libcurl's chunks of at most 64 KiB, each counted against the limit before it is kept. The head and
// body time-outs are kept by the progress callback, which libcurl calls at least once a second.
#include "http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/ascii.h"

namespace zk::update_net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kChunkBytes = 65'536;

struct Transfer {
  const HttpRequest* request = nullptr;
  CURL* curl = nullptr;
  Clock::time_point head_started = Clock::now();
  Clock::time_point body_started{};
  bool head_done = false;
  // The transfer was ended on purpose after the final head (a status other than 200, or a request
  // for the head only): the answer stands without its body.
  bool stopped_at_head = false;
  std::optional<std::string_view> failure;
  std::optional<std::string> location;
  HttpAnswer answer;
};

std::string_view trim_header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
    value.remove_suffix(1);
  }
  return value;
}

// Called when a response head is complete; false ends the transfer.
bool head_complete(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return true;
  const HttpRequest& request = *transfer.request;
  const bool followed = status >= 300 && status < 400 && request.redirect_limit > 0 && transfer.location &&
                        status != 304 && status != 305 && status != 306;
  if (followed) {
    // libcurl follows it; the next answer has a head time-out of its own.
    transfer.head_started = Clock::now();
    return true;
  }
  transfer.head_done = true;
  transfer.body_started = Clock::now();
  transfer.answer.status = status;
  transfer.answer.location = transfer.location;
  if (status != 200 || request.head_only) {
    transfer.stopped_at_head = true;
    return false;
  }
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) {
    if (static_cast<std::uint64_t>(length) > request.byte_limit) {
      transfer.failure = kLargerThanExpected;
      return false;
    }
    transfer.answer.announced_length = static_cast<std::uint64_t>(length);
    transfer.answer.body.reserve(static_cast<std::size_t>(length));
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.location.reset();
  } else if (base::ascii_starts_with_ignoring_case(line, "location:")) {
    transfer.location = std::string(trim_header_value(line.substr(9)));
  } else if (line == "\r\n" || line == "\n") {
    if (!head_complete(transfer)) return 0;
  }
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (!transfer.head_done || transfer.answer.status != 200) {
    // A head libcurl did not follow after all: it is the final answer, without its body.
    if (!transfer.head_done) {
      long status = 0;
      curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
      transfer.answer.status = status;
      transfer.answer.location = transfer.location;
    }
    transfer.stopped_at_head = true;
    return CURL_WRITEFUNC_ERROR;
  }
  std::vector<std::uint8_t>& body = transfer.answer.body;
  if (bytes > transfer.request->byte_limit - body.size()) {
    transfer.failure = kLargerThanExpected;
    return CURL_WRITEFUNC_ERROR;
  }
  body.insert(body.end(), data, data + bytes);
  const ProgressReporter& progress = transfer.request->progress;
  if (progress.report != nullptr) {
    const auto& announced = transfer.answer.announced_length;
    progress.report(progress.context, body.size(), announced.has_value(), announced.value_or(0));
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  const HttpTimeouts& timeouts = transfer.request->source->timeouts;
  const auto now = Clock::now();
  if (!transfer.head_done && now - transfer.head_started > timeouts.head) {
    transfer.failure = kNoAnswerInTime;
    return 1;
  }
  if (transfer.head_done && now - transfer.body_started > timeouts.body) {
    transfer.failure = kTookTooLong;
    return 1;
  }
  return 0;
}

struct CurlFree {
  void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};

// Sets options on one handle and keeps the first that the library refused; the options after a
// refusal are not set, as the transfer will not start.
struct OptionSetter {
  CURL* handle = nullptr;
  std::optional<std::string_view> refused;
  CURLcode code = CURLE_OK;

  template <typename Value>
  void set(CURLoption option, std::string_view name, Value value) {
    if (refused) return;
    const CURLcode result = curl_easy_setopt(handle, option, value);
    if (result == CURLE_OK) return;
    refused = name;
    code = result;
  }
};

}  // namespace

std::string refused_option_text(std::string_view option, int code) {
  // The library's own codes for a value it cannot take and for a feature it was built without.
  const std::string_view reason =
      code == CURLE_UNKNOWN_OPTION || code == CURLE_NOT_BUILT_IN ? "it does not support" : "it refused";
  return "the network library could not be set up: " + std::string(reason) + " the " + std::string(option) +
         " option";
}

std::expected<HttpAnswer, std::string> http_get(const HttpRequest& request) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return std::unexpected(std::string("the network library could not start"));
  CURL* handle = curl.get();
  const UpdateSource& source = *request.source;

  Transfer transfer;
  transfer.request = &request;
  transfer.curl = handle;
  char error_text[CURL_ERROR_SIZE] = {};

  // Every option is checked: a transfer with one of them refused (a value past the library's
  // bounds, or a feature this build of the library lacks) would run without the protection it
  // stands for, so it does not start.
  OptionSetter options{handle};
  options.set(CURLOPT_URL, "address", request.address.c_str());
  options.set(CURLOPT_HTTPGET, "request method", 1L);
  options.set(CURLOPT_PROTOCOLS_STR, "protocols", "https");
  options.set(CURLOPT_REDIR_PROTOCOLS_STR, "redirect protocols", "https");
  options.set(CURLOPT_FOLLOWLOCATION, "redirect following", request.redirect_limit > 0 ? 1L : 0L);
  options.set(CURLOPT_MAXREDIRS, "redirect limit", static_cast<long>(request.redirect_limit));
  options.set(CURLOPT_USERAGENT, "user agent", source.user_agent.c_str());
  options.set(CURLOPT_SSL_VERIFYPEER, "peer verification", 1L);
  options.set(CURLOPT_SSL_VERIFYHOST, "host verification", 2L);
  if (!source.ca_file.empty()) options.set(CURLOPT_CAINFO, "CA file", source.ca_file.c_str());
  // The loopback address never goes through a proxy.
  options.set(CURLOPT_NOPROXY, "proxy exceptions", "localhost,127.0.0.1,::1");
  options.set(CURLOPT_NOSIGNAL, "signal handling", 1L);
  options.set(CURLOPT_CONNECTTIMEOUT_MS, "connect time-out",
              static_cast<long>(source.timeouts.connect.count()));
  options.set(CURLOPT_BUFFERSIZE, "buffer size", kChunkBytes);
  options.set(CURLOPT_ERRORBUFFER, "error buffer", static_cast<char*>(error_text));
  options.set(CURLOPT_HEADERFUNCTION, "header callback", on_header);
  options.set(CURLOPT_HEADERDATA, "header data", static_cast<void*>(&transfer));
  options.set(CURLOPT_WRITEFUNCTION, "body callback", on_body);
  options.set(CURLOPT_WRITEDATA, "body data", static_cast<void*>(&transfer));
  options.set(CURLOPT_NOPROGRESS, "progress reports", 0L);
  options.set(CURLOPT_XFERINFOFUNCTION, "progress callback", on_progress);
  options.set(CURLOPT_XFERINFODATA, "progress data", static_cast<void*>(&transfer));
  if (options.refused) return std::unexpected(refused_option_text(*options.refused, options.code));

  const CURLcode code = curl_easy_perform(handle);
  if (transfer.stopped_at_head) {
    transfer.answer.body.clear();
    return std::move(transfer.answer);
  }
  if (transfer.failure) return std::unexpected(std::string(*transfer.failure));
  if (code == CURLE_PARTIAL_FILE && transfer.answer.announced_length) {
    return std::unexpected(std::string(kEndedEarly));
  }
  if (code != CURLE_OK) {
    std::string reason =
        error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code));
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
    return std::unexpected(std::move(reason));
  }
  if (transfer.answer.announced_length && transfer.answer.body.size() != *transfer.answer.announced_length) {
    return std::unexpected(std::string(kEndedEarly));
  }
  return std::move(transfer.answer);
}

}  // namespace zk::update_net
