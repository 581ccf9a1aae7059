// The writer is header-only; this unit keeps the library non-empty until the format writers land.
#include "zk/testkit/byte_writer.h"
