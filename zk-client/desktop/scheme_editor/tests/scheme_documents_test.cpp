// The kind-wise queries over the editor's two documents: presence, working bytes and unapplied edits.
#include "zk/scheme_editor/scheme_documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_editor {
namespace {

TEST(SchemeDocuments, EachKindIsAskedOfItsOwnDocumentOnly) {
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  for (const SchemeKind kind : {SchemeKind::Options, SchemeKind::Weapons}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const SchemeKind other = kind == SchemeKind::Options ? SchemeKind::Weapons : SchemeKind::Options;
    const std::vector<std::uint8_t>& image = kind == SchemeKind::Options ? options : weapons;
    // New documents for each kind, so that the checks on the other kind see one that was never
    // opened.
    SchemeEditorDocuments documents;
    EXPECT_FALSE(has_scheme_document(documents, kind));
    EXPECT_FALSE(scheme_working_bytes(documents, kind).has_value());
    EXPECT_FALSE(scheme_has_unapplied_edits(documents, kind));

    // The option document is opened directly and put in place, while the weapon document goes
    // through the editor's load. The queries must answer alike for both.
    if (kind == SchemeKind::Options) {
      documents.options = open_option_scheme_document(image).value();
    } else {
      ASSERT_TRUE(load_weapon_scheme_into_editor(documents, kind, image).has_value());
    }
    EXPECT_TRUE(has_scheme_document(documents, kind));
    EXPECT_FALSE(has_scheme_document(documents, other));
    EXPECT_EQ(scheme_working_bytes(documents, kind), image);
    EXPECT_FALSE(scheme_has_unapplied_edits(documents, kind));

    // One word changed is an unapplied edit; changed back, the copy equals the original again.
    std::vector<std::uint8_t> changed = image;
    // Flips the lowest bit of the last byte. In the option image that is the top byte of word 31,
    // which takes the word far out of its range; the queries compare bytes and don't mind.
    changed.back() ^= 1U;
    const auto set_working = [&](const std::vector<std::uint8_t>& bytes) {
      if (kind == SchemeKind::Options) {
        record_scheme_edit(*documents.options, bytes);
      } else {
        // Overwrites the working bytes in place without growing them, so the bytes must be no
        // longer than the image that was loaded. This bypasses the weapon document's history.
        std::ranges::copy(bytes, documents.weapons->working.begin());
      }
    };
    set_working(changed);
    EXPECT_EQ(scheme_working_bytes(documents, kind), changed);
    EXPECT_TRUE(scheme_has_unapplied_edits(documents, kind));
    // A kind without a document has no unapplied edits, whatever the other one holds.
    EXPECT_FALSE(scheme_has_unapplied_edits(documents, other));
    // The answer depends on the bytes as they are now, not on how many edits led there.
    set_working(image);
    EXPECT_FALSE(scheme_has_unapplied_edits(documents, kind));
  }
}

}  // namespace
}  // namespace zk::scheme_editor
