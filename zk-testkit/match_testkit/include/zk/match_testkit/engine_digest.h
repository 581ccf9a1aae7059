// A digest of the whole match engine, for tests and goldens: every field of MatchEngine, down to the
// last word of every record it holds, written in declaration order and hashed. Two engines with the
// same digest hold the same state; a test that expects a step to leave the engine unchanged compares
// the digests before and after, and the per-field digests name what changed.
//
// Records are walked member by member (aggregates in declaration order), containers by length and
// content, the registry's hash index in entry order, so that the digest depends on nothing but the
// values: not on addresses, padding, hash seeds or build type. Two parts are not walked, only their
// presence enters the digest: the computer player's boxed plan record, whose type belongs to the
// computer-player layer, and the terrain's shared resources, which never change once made.
//
// The walk finds the members of every record by itself, so a field added to the engine is digested
// without a change here; a member of a type the walk has no rule for stops the build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk::engine {
struct MatchEngine;
}

namespace zk::match_testkit {

struct FieldDigest {
  std::string name;
  std::uint64_t digest = 0;
  friend bool operator==(const FieldDigest&, const FieldDigest&) = default;
};

struct EngineDigest {
  std::uint64_t whole = 0;
  std::vector<FieldDigest> fields;  // one per MatchEngine field, in declaration order
  friend bool operator==(const EngineDigest&, const EngineDigest&) = default;
};

[[nodiscard]] EngineDigest engine_digest(const engine::MatchEngine& engine);

// The names of the fields whose digests differ (all of them when the field lists differ in length).
[[nodiscard]] std::vector<std::string> changed_fields(const EngineDigest& before, const EngineDigest& after);

}  // namespace zk::match_testkit
