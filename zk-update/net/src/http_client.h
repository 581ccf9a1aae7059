// The one HTTP client of the updater, over libcurl: HTTPS only (redirects included), peer and host
// always verified, the time-outs of the source, and the answer's status, location and body.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/update_net/download.h"

namespace zk::update_net {

struct HttpRequest {
  const UpdateSource* source = nullptr;
  std::string address;
  int redirect_limit = 0;
  // The body is read only for a 200 answer, and never past this many bytes.
  std::uint64_t byte_limit = 0;
  ProgressReporter progress{};
  // The answer's head is all that is wanted (the body is never read).
  bool head_only = false;
};

struct HttpAnswer {
  long status = 0;
  // The final answer's location header, when it sent one.
  std::optional<std::string> location;
  std::optional<std::uint64_t> announced_length;
  std::vector<std::uint8_t> body;
};

// The answer, or the reason a request failed (the client's description or one of the fixed
// phrases), to be put into `reach_error` by the caller.
[[nodiscard]] std::expected<HttpAnswer, std::string> http_get(const HttpRequest& request);

// The reason of a request whose `option` (a fixed name: "CA file", "protocols", ...) the network
// library refused with `code` (a CURLcode): "the network library could not be set up: it does not
// support the {option} option" for an option or feature this build lacks, "... it refused the
// {option} option" for any other refusal.
[[nodiscard]] std::string refused_option_text(std::string_view option, int code);

inline constexpr std::string_view kLargerThanExpected = "the file is larger than expected";
inline constexpr std::string_view kEndedEarly = "the download ended early";
inline constexpr std::string_view kNoAnswerInTime = "the server did not answer in time";
inline constexpr std::string_view kTookTooLong = "the download took too long";

}  // namespace zk::update_net
