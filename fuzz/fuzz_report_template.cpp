// The results report's template expander on random templates and variable values. The input's
// first six NUL-terminated pieces are the values of the six report variables and the rest is the
// template. Whatever the input, the cells stay within their bounds (1 to 32 cells, 1,024 bytes in
// all, the joined text at most 1,024 bytes), and a well-formed input never yields a cell cut
// inside a character.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/utf8.h"
#include "zk/results_views/report_templates.h"

namespace {

using zk::results_views::ReportVariables;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  ReportVariables variables{
      {{"Round", ""}, {"Winner", ""}, {"Leader", ""}, {"Rounds", ""}, {"RoundTime", ""}, {"GameTime", ""}}};
  bool well_formed = true;
  for (auto& variable : variables) {
    const std::size_t end = input.find('\0');
    if (end == std::string_view::npos) break;
    variable.value = std::string(input.substr(0, end));
    well_formed = well_formed && zk::base::is_utf8(variable.value);
    input.remove_prefix(end + 1);
  }
  well_formed = well_formed && zk::base::is_utf8(input);

  const std::vector<std::string> cells = zk::results_views::split_report_template(input, variables);
  require(!cells.empty() && cells.size() <= zk::results_views::kMaxTemplateCells);
  std::size_t total = 0;
  for (const std::string& cell : cells) {
    total += cell.size();
    if (well_formed) require(zk::base::is_utf8(cell));
  }
  require(total <= zk::results_views::kTemplateBudgetBytes);

  const std::string joined = zk::results_views::expand_report_text(input, variables);
  require(joined.size() <= zk::results_views::kTemplateBudgetBytes);
  if (well_formed) require(zk::base::is_utf8(joined));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const auto of = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back({});
  static constexpr char kNamed[] =
      "3\0Red\0Blue\0"
      "3\0 0:04:07\0Unavailable\0End of round %Round%.";
  seeds.push_back(of(std::string_view(kNamed, sizeof(kNamed) - 1)));
  seeds.push_back(of("A^B^"));
  seeds.push_back(of("A^^x#note#y%Winner%^%Unknown%^%open"));
  seeds.push_back(of(std::string(40, '^')));
  std::string wide(1023, 'a');
  wide += "\xC3\xA9^\xE2\x82\xAC";
  seeds.push_back(of(wide));
  std::string values;
  for (int i = 0; i < 6; ++i) values += std::string(300, static_cast<char>('a' + i)) + std::string(1, '\0');
  seeds.push_back(of(values + "%Round%%Winner%%Leader%%Rounds%"));
  seeds.push_back(of("\xC0\xAF%\xFF%#\xE2\x82#^"));
  return seeds;
}
