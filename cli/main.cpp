// SPDX-License-Identifier: GPL-3.0-or-later
#include <malloc.h>

#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  // The worker threads hold tags with covers of a few hundred kilobytes,
  // several copies each: from the heap, and kept there between files, they
  // are not mapped and unmapped for every file (each unmap stops the other
  // threads to flush their address translations). At most this much a
  // thread's heap keeps free.
  ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
  std::vector<std::string> args;
  args.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return vorel::cli::RunCli(args);
}
