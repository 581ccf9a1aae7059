// The program's rebuild source of a network session: the session's own copy of the Setup, a share of
// the asset store and the match services, from which a fresh match is started exactly as every
// machine starts its network match. The recovery worker asks it; the Setup is its own copy, the store
// is read-only and the services answer through const calls.
#pragma once

#include <memory>

#include "zk/network_lobby/network_setup.h"
#include "zk/network_session/network_session.h"
#include "zk/network_start/network_match_start.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::network_session {

[[nodiscard]] std::unique_ptr<SessionRebuildSource> setup_rebuild_source(
    network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetStore> store,
    network_start::NetworkMatchServices services);

}  // namespace zk::network_session
