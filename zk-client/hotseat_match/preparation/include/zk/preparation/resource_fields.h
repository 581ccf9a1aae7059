// The resource fields of a prepared match (zk/engine/resource_fields.h), taken from its match
// resources once they are complete, for the engine to carry for the whole match.
#pragma once

#include "zk/engine/resource_fields.h"

namespace zk::resources {
struct MatchResources;
}  // namespace zk::resources

namespace zk::preparation {

// The identities of the sources, the decoder word, the generated-terrain resources, the mask sets,
// the girder sources, the body masks and, for every sprite of the match sprite table in its order,
// the SHA-256 of its bytes with the timing the match sprite loader reads at phase 0 (or the
// loader's text). A footprint whose rows do not span it is a broken invariant.
[[nodiscard]] engine::MatchResourceFields match_resource_fields(const resources::MatchResources& resources);

}  // namespace zk::preparation
