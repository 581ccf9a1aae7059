// Early return for std::expected. ZK_TRY(expr) evaluates `expr`, an expected value taken by value
// (an lvalue is copied, never moved from); on failure the enclosing function returns its error,
// converted to the function's error type, otherwise the macro yields the contained value (nothing
// for expected<void, E>). ZK_TRY_WITH(expr, map) returns map(error) instead, for a caller that
// wraps the error of a lower layer into its own.
//
//   const std::uint32_t count = ZK_TRY(reader.read_u32_le());
//   ZK_TRY_WITH(check_header(bytes), [](HeaderError e) { return ImgError::header(e); });
#pragma once

#include <expected>
#include <utility>

namespace zk::base::detail {
// The contained value of a checked expected. The expected's own operator* is [[nodiscard]], which clang
// reports for every ZK_TRY whose value the caller does not use; this accessor is not, since a
// statement that only propagates the error is the macro's ordinary use.
template <class Expected>
constexpr decltype(auto) try_value(Expected&& e) noexcept {
  return *std::forward<Expected>(e);
}
}  // namespace zk::base::detail

// A GNU statement expression (g++ and clang); __extension__ keeps -Wpedantic quiet about it.
#define ZK_TRY(expr)                                                 \
  __extension__({                                                    \
    auto zk_try_result_ = (expr);                                    \
    if (!zk_try_result_) [[unlikely]]                                \
      return ::std::unexpected(::std::move(zk_try_result_).error()); \
    ::zk::base::detail::try_value(::std::move(zk_try_result_));      \
  })

#define ZK_TRY_WITH(expr, map)                                              \
  __extension__({                                                           \
    auto zk_try_result_ = (expr);                                           \
    if (!zk_try_result_) [[unlikely]]                                       \
      return ::std::unexpected((map)(::std::move(zk_try_result_).error())); \
    ::zk::base::detail::try_value(::std::move(zk_try_result_));             \
  })
