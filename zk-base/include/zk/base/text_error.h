// The error of an operation whose only failure report is a sentence: the fixed text a page shows,
// kept whole. Typed errors stay typed up to the caller that shows them; this type is for the
// results whose description is the sentence itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zk::base {

class TextError {
 public:
  TextError() = default;
  explicit TextError(std::string message) noexcept : message_(std::move(message)) {}
  explicit TextError(std::string_view message) : message_(message) {}
  explicit TextError(const char* message) : message_(message) {}

  [[nodiscard]] const std::string& message() const& noexcept { return message_; }
  [[nodiscard]] std::string message() && noexcept { return std::move(message_); }

  friend bool operator==(const TextError&, const TextError&) = default;

 private:
  std::string message_;
};

}  // namespace zk::base
