// The indexed drawing request error's message.
#include "zk/runtime/indexed_draw_request_error.h"

#include <gtest/gtest.h>

namespace zk::runtime {
namespace {

TEST(IndexedDrawRequestError, MessageWrapsTheDebuggingForm) {
  EXPECT_EQ((IndexedDrawRequestError{"StorageTooShort { needed: 61, actual: 60 }"}).message(),
            "invalid or unsupported indexed drawing request: StorageTooShort { needed: 61, actual: 60 }");
}

}  // namespace
}  // namespace zk::runtime
