// The indexed drawing request error's message.
#include "zk/runtime/indexed_draw_request_error.h"

#include <gtest/gtest.h>

namespace zk::runtime {
namespace {

TEST(IndexedDrawRequestError, MessageWrapsTheDebuggingForm) {
  EXPECT_EQ((IndexedDrawRequestError{"ClipOutside"}).message(),
            "invalid or unsupported indexed drawing request: ClipOutside");
}

}  // namespace
}  // namespace zk::runtime
