// Readable failure output: GoogleTest prints the store's errors by their debugging forms.
#pragma once

#include <ostream>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/assets/terrain_resources.h"

namespace zk::assets {

inline void PrintTo(const AssetError& error, std::ostream* out) {
  *out << error.debug_string();
}
inline void PrintTo(const IoError& error, std::ostream* out) {
  *out << platform::io_error_kind_name(error.kind) << ": "
       << (error.error ? error.error->debug_string() : error.detail);
}
inline void PrintTo(const TerrainCatalogueError& error, std::ostream* out) {
  *out << error.debug_string();
}

}  // namespace zk::assets
