// Pelmora's entry point: hands the arguments after the program name to the shell.
#include <cstdio>
#include <string_view>
#include <vector>

#include "zk/shell/program.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  args.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return zk::shell::run_program(args, stdout, stderr);
}
