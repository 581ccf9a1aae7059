// The table form of zk_base's Unicode properties (unicode_data.inc, written by
// scripts/gen-unicode-tables): sorted ranges searched by halving, the upper case, and the lower case
// with the final sigma's context rule (a capital sigma preceded by a cased letter, with only case-ignorable
// code points between, and not followed the same way by one, becomes the final form).
#include "unicode_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "zk/base/debug_text.h"

namespace zk::base::unicode_tables {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// first, first + stride, ..., last all map to themselves plus delta.
struct CaseRun {
  char32_t first;
  char32_t last;
  std::int32_t stride;
  std::int32_t delta;
};

// A code point that maps to two or three; the tables list them by code point.
struct CaseExpansion {
  char32_t from;
  char32_t to[3];
  std::size_t length;
};

#include "unicode_data.inc"

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;
constexpr char32_t kSmallSigma = 0x3C3;

bool in_ranges(std::span<const CodePointRange> ranges, char32_t c) noexcept {
  const auto it =
      std::upper_bound(ranges.begin(), ranges.end(), c,
                       [](char32_t value, const CodePointRange& range) { return value < range.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

char32_t mapped_one(std::span<const CaseRun> runs, char32_t c) noexcept {
  const auto it = std::upper_bound(runs.begin(), runs.end(), c,
                                   [](char32_t value, const CaseRun& run) { return value < run.first; });
  if (it == runs.begin()) return c;
  const CaseRun& run = *std::prev(it);
  if (c > run.last || (c - run.first) % static_cast<char32_t>(run.stride) != 0) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

// Appends what one code point maps to: its expansion when it has one, else its run's offset.
void append_mapped(std::string& out, std::span<const CaseRun> runs, std::span<const CaseExpansion> expansions,
                   char32_t c) {
  const auto expansion =
      std::lower_bound(expansions.begin(), expansions.end(), c,
                       [](const CaseExpansion& e, char32_t value) { return e.from < value; });
  if (expansion != expansions.end() && expansion->from == c) {
    for (std::size_t k = 0; k < expansion->length; ++k) append_utf8(out, expansion->to[k]);
    return;
  }
  append_utf8(out, mapped_one(runs, c));
}

}  // namespace

bool cased(char32_t c) noexcept {
  return in_ranges(kCasedRanges, c);
}

bool case_ignorable(char32_t c) noexcept {
  return in_ranges(kCaseIgnorableRanges, c);
}

namespace {

// Whether a cased code point lies before `index` (or after it, `forward`) with only case-ignorable
// ones between. A code point that is both is passed over, as ICU does.
bool cased_beside(const std::vector<char32_t>& text, std::size_t index, bool forward) noexcept {
  std::size_t i = index;
  while (forward ? i + 1 < text.size() : i > 0) {
    i = forward ? i + 1 : i - 1;
    const char32_t c = text[i];
    if (case_ignorable(c)) continue;
    return cased(c);
  }
  return false;
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::vector<char32_t> code_points;
  code_points.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) code_points.push_back(next_utf8(text, pos));
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const char32_t c = code_points[i];
    if (c == kCapitalSigma) {
      const bool final = cased_beside(code_points, i, false) && !cased_beside(code_points, i, true);
      append_utf8(out, final ? kFinalSigma : kSmallSigma);
      continue;
    }
    append_mapped(out, kLowerCaseRuns, kLowerCaseExpansions, c);
  }
  return out;
}

std::string upper_case(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t pos = 0; pos < text.size();)
    append_mapped(out, kUpperCaseRuns, kUpperCaseExpansions, next_utf8(text, pos));
  return out;
}

bool alphanumeric(char32_t c) noexcept {
  return in_ranges(kAlphanumericRanges, c);
}

bool unprintable_category(char32_t c) noexcept {
  return in_ranges(kUnprintableCategoryRanges, c);
}

std::string_view icu_version() noexcept {
  return kUnicodeTablesIcuVersion;
}

}  // namespace zk::base::unicode_tables
