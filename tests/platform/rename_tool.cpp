// SPDX-License-Identifier: GPL-3.0-or-later
// rename_tool FROM TO: one no-replace rename, for the tests that run it
// under strace to take features of the file system away. Prints the error
// number of a refusal and exits 1; exits 0 when the file was renamed.
// rename_tool --recover: the recovery of the next start, a line per note.
#include <cstdio>
#include <cstring>

#include "platform/journal.h"
#include "platform/rename.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--recover") == 0) {
    for (const auto& note : vorel::platform::RecoverJournals(vorel::platform::JournalFolder()))
      std::printf("%s\n", vorel::platform::DescribeRecovery(note).c_str());
    return 0;
  }
  if (argc != 3) return 2;
  // The program's own journal, as vorel-cli keeps one.
  vorel::platform::Journal journal(vorel::platform::OwnJournalFolder());
  const auto renamed = vorel::platform::RenameNoReplace(argv[1], argv[2], &journal);
  if (renamed) return 0;
  std::printf("%d\n", renamed.error().System());
  return 1;
}
