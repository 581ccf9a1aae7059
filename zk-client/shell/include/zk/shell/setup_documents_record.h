// The local setup's and the scheme editors' documents that outlive their frames: the option and
// weapon editors' drafts, the scheme selectors' supplied lists and last choices, the setup memory,
// and the scene preview window's view mode that the terrain editor samples its appearance by.
#pragma once

#include <cstdint>
#include <memory>

namespace zk::scheme_editor {
struct SchemeEditorDocuments;
}

namespace zk::setup_selectors {
struct SetupSchemeFields;
}

namespace zk::setup_memory {
struct SetupMemoryFields;
}

namespace zk::terrain_editor {
enum class ScenePreviewScaleMode : std::uint8_t;
}

namespace zk::shell {

// Each document is allocated once when the desktop is built and lives as long as it.
struct SetupDocumentsRecord {
  std::unique_ptr<scheme_editor::SchemeEditorDocuments> schemes;
  std::unique_ptr<setup_selectors::SetupSchemeFields> setup_schemes;
  std::unique_ptr<setup_memory::SetupMemoryFields> setup_memory;
  // "Classic" until the scene preview window was drawn.
  terrain_editor::ScenePreviewScaleMode scene_preview_scale_mode{};
};

}  // namespace zk::shell
