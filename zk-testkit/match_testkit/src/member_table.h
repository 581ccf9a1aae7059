// Binds the members of an aggregate of up to 64 members and hands each to a visitor, in
// declaration order. Generated once; extend the table when an aggregate grows past it.
#pragma once

#include <cstddef>

namespace zk::match_testkit::detail {

// Shared by the member count, which gives up one past it, and by the checks that refuse larger
// types. It must equal the highest branch below: if it were raised alone, a type with 65 members
// would pass the assertion, match no branch and be visited not at all, without any error.
inline constexpr std::size_t kBindableMembers = 64;

// clang-format off
template <std::size_t Members, typename T, typename Visit>
void visit_members(const T& value, Visit&& visit) {
  // Zero is refused as well, since there is no binding without names; `put` therefore calls this
  // only when the count is above zero. A count of 65, which stands for "too many", stops the build
  // here instead of giving a partial walk.
  static_assert(Members >= 1 && Members <= kBindableMembers, "aggregate too large for the member table");
  // The selection has to be `if constexpr`: the bindings depend on T, and only the chosen branch
  // is instantiated. With a plain `if`, all 64 decompositions would be compiled for the same type,
  // and every one with the wrong number of names would be an error.
  if constexpr (Members == 1) {
    // Binds by reference, so nothing is copied. Aggregates holding move-only members such as
    // std::unique_ptr can be visited, and the visitor gets the members in place, which lets `put`
    // read their memory directly.
    const auto& [m0] = value;
    // The visitor is called as an lvalue and not forwarded, even if it was passed as a temporary,
    // because the larger branches call the same object again for each further member and it may
    // carry state between the calls.
    visit(m0);
  } else if constexpr (Members == 2) {
    // The number of names must be exactly the number of members. A three-member type sent here
    // with Members == 2 does not compile, so a wrong count is found at build time and cannot drop
    // a member.
    const auto& [m0, m1] = value;
    // Separate statements fix the order from left to right. Passing the results as arguments of
    // one call would leave the order open, and the digest depends on it: the bytes 1, 2 hash
    // differently from 2, 1.
    visit(m0); visit(m1);
  } else if constexpr (Members == 3) {
    // The members may all have different types, so the visitor needs a call operator that accepts
    // each of them; the callers use a lambda with an `auto` parameter, which is instantiated once
    // for each type.
    const auto& [m0, m1, m2] = value;
    // Nested aggregates are handed over whole and not opened here. If the second of three members
    // is itself a pair of values in a struct, there are three calls, and it is `put` that comes
    // back with Members == 2 for the inner one.
    visit(m0); visit(m1); visit(m2);
  } else if constexpr (Members == 4) {
    // A type that specialises std::tuple_size is bound through `get` and not through its data
    // members. std::array and std::pair are such types, but `put` deals with both before it
    // reaches this table.
    const auto& [m0, m1, m2, m3] = value;
    visit(m0); visit(m1); visit(m2); visit(m3);
  } else if constexpr (Members == 5) {
    // All the non-static data members must belong to one class and be accessible from here. An
    // aggregate that has data both in a base class and in itself cannot be bound; making the base
    // a named member avoids that. Static members are not counted.
    const auto& [m0, m1, m2, m3, m4] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4);
  } else if constexpr (Members == 6) {
    // A class with an anonymous union among its members cannot be bound at all, whatever the
    // count, so such a type needs a rule of its own in `put`.
    const auto& [m0, m1, m2, m3, m4, m5] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5);
  } else if constexpr (Members == 7) {
    // A name may stand for a bit-field. A visitor that takes its argument by const reference then
    // receives a temporary with the right value, and the address it sees is not inside the visited
    // object.
    const auto& [m0, m1, m2, m3, m4, m5, m6] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6);
  } else if constexpr (Members == 8) {
    // If a member is a reference, its name denotes the object referred to. The visitor therefore
    // sees that object's value, and this is what the walk hashes.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7);
  } else if constexpr (Members == 9) {
    // The names are const because the object is, so a visitor asking for a non-const reference
    // does not compile. The constness stops at a pointer member: what it points to can still be
    // changed through it if the pointer's type allows that.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8);
  } else if constexpr (Members == 10) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9] = value;
    // Whatever the visitor returns is discarded, so it cannot end the walk early by its result. An
    // exception is the only way out, and it leaves the remaining members unvisited.
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9);
  } else if constexpr (Members == 11) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10] = value;
    // With N members the names run from m0 to m(N-1), here to m10, and each must appear once and
    // in order in the visits. The compiler does not check this line against the binding: leaving
    // out a visit would still build and would silently take that member out of the digest.
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10);
  } else if constexpr (Members == 12) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11);
  } else if constexpr (Members == 13) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12);
  } else if constexpr (Members == 14) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13);
  } else if constexpr (Members == 15) {
    // Callers compute the count from the type, so an aggregate that gains a member moves from this
    // branch to the next one by itself and no call has to be edited. The digests of whatever
    // contains it do change.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14);
  } else if constexpr (Members == 16) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15);
  } else if constexpr (Members == 17) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16] = value;
    // Visit number k, counted from zero, always receives mk. The engine digest relies on this when
    // it increments its own position after each call and uses it to look up the member's name.
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16);
  } else if constexpr (Members == 18) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17);
  } else if constexpr (Members == 19) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18);
  } else if constexpr (Members == 20) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19);
  } else if constexpr (Members == 21) {
    // Members of an empty class type also get a name and a call. `put` writes no bytes for them,
    // but a visitor that counts its calls still advances, so positions stay in step with the
    // declaration.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20);
  } else if constexpr (Members == 22) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21);
  } else if constexpr (Members == 23) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22);
  } else if constexpr (Members == 24) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23);
  } else if constexpr (Members == 25) {
    // Nothing is looked up while the program runs: the count is a template argument, so an
    // instance contains only the visits of its own branch.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24);
  } else if constexpr (Members == 26) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25);
  } else if constexpr (Members == 27) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26);
  } else if constexpr (Members == 28) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27);
  } else if constexpr (Members == 29) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28);
  } else if constexpr (Members == 30) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29);
  } else if constexpr (Members == 31) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30);
  } else if constexpr (Members == 32) {
    // The conditions compare for equality and exclude each other, so the ascending order of the
    // branches serves the reader and has no influence on which one is taken.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31);
  } else if constexpr (Members == 33) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32);
  } else if constexpr (Members == 34) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33);
  } else if constexpr (Members == 35) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34);
  } else if constexpr (Members == 36) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35);
  } else if constexpr (Members == 37) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36);
  } else if constexpr (Members == 38) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37);
  } else if constexpr (Members == 39) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38);
  } else if constexpr (Members == 40) {
    // Every combination of count, type and visitor type is a separate instance. The lambda in
    // `put` has a different type for each T, so each large aggregate walked there compiles its own
    // copy of the chosen branch.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39);
  } else if constexpr (Members == 41) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40);
  } else if constexpr (Members == 42) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41);
  } else if constexpr (Members == 43) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42);
  } else if constexpr (Members == 44) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43);
  } else if constexpr (Members == 45) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44);
  } else if constexpr (Members == 46) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45);
  } else if constexpr (Members == 47) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46);
  } else if constexpr (Members == 48) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47);
  } else if constexpr (Members == 49) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48);
  } else if constexpr (Members == 50) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49);
  } else if constexpr (Members == 51) {
    // This is the branch an engine takes whose member count equals the 51 entries of the field
    // name list. There m0 is reported as "inventory" and m50 as "death_bubble_accumulators".
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50);
  } else if constexpr (Members == 52) {
    // One member beyond the name list is still bound and hashed here, but the engine digest then
    // labels its fields "field 0" to "field 51" until the list has 52 names too.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51);
  } else if constexpr (Members == 53) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52);
  } else if constexpr (Members == 54) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53);
  } else if constexpr (Members == 55) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54);
  } else if constexpr (Members == 56) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55);
  } else if constexpr (Members == 57) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56);
  } else if constexpr (Members == 58) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57);
  } else if constexpr (Members == 59) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57); visit(m58);
  } else if constexpr (Members == 60) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57); visit(m58); visit(m59);
  } else if constexpr (Members == 61) {
    // An aggregate that comes near the limit can also be made smaller by grouping members. Putting
    // the last 3 of 61 into a nested struct leaves 59, and `put` still writes the same bytes in
    // the same order, as it adds nothing around a nested aggregate. For the engine itself, the
    // grouped members would then share one field digest.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59, m60] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57); visit(m58); visit(m59); visit(m60);
  } else if constexpr (Members == 62) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59, m60, m61] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57); visit(m58); visit(m59); visit(m60); visit(m61);
  } else if constexpr (Members == 63) {
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59, m60, m61, m62] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57); visit(m58); visit(m59); visit(m60); visit(m61); visit(m62);
  } else if constexpr (Members == 64) {
    // The last branch, with names up to m63. Growing the table means adding a branch for 65 names
    // in the same pattern and raising the limit above in the same change, as each is useless or
    // harmful without the other.
    const auto& [m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40, m41, m42, m43, m44, m45, m46, m47, m48, m49, m50, m51, m52, m53, m54, m55, m56, m57, m58, m59, m60, m61, m62, m63] = value;
    visit(m0); visit(m1); visit(m2); visit(m3); visit(m4); visit(m5); visit(m6); visit(m7); visit(m8); visit(m9); visit(m10); visit(m11); visit(m12); visit(m13); visit(m14); visit(m15); visit(m16); visit(m17); visit(m18); visit(m19); visit(m20); visit(m21); visit(m22); visit(m23); visit(m24); visit(m25); visit(m26); visit(m27); visit(m28); visit(m29); visit(m30); visit(m31); visit(m32); visit(m33); visit(m34); visit(m35); visit(m36); visit(m37); visit(m38); visit(m39); visit(m40); visit(m41); visit(m42); visit(m43); visit(m44); visit(m45); visit(m46); visit(m47); visit(m48); visit(m49); visit(m50); visit(m51); visit(m52); visit(m53); visit(m54); visit(m55); visit(m56); visit(m57); visit(m58); visit(m59); visit(m60); visit(m61); visit(m62); visit(m63);
  }
}
// clang-format on

}  // namespace zk::match_testkit::detail
