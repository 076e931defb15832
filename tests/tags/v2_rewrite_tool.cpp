// SPDX-License-Identifier: GPL-3.0-or-later
// Writes one file's tags in one step (a new ID3v2 title and, when given, a
// new ID3v1 title), or recovers interrupted writes; the kill tests run it
// under strace and kill it, or fail its calls, at each of them in turn.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/journal.h"
#include "tags/tag_file.h"

int main(int argc, char** argv) {
  using vorel::tags::TagFileEdit;
  if (argc == 2 && std::strcmp(argv[1], "--recover") == 0) {
    for (const std::string& line : vorel::tags::RecoverInterruptedWrites())
      std::printf("%s\n", line.c_str());
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: v2_rewrite_tool FILE TITLE [V1TITLE] | --recover\n");
    return 2;
  }
  TagFileEdit edit;
  if (const vorel::Result<void> opened = edit.Open(argv[1], {}); !opened) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], opened.error().Text().c_str());
    return 1;
  }
  // The program's own journal, as vorel-cli keeps one.
  vorel::platform::Journal journal(vorel::platform::OwnJournalFolder());
  vorel::tags::SetTagText(edit.v2, vorel::tags::SlotTitle, std::string(argv[2]));
  if (argc == 4) edit.v1.title = argv[3];
  if (const vorel::Result<void> written = edit.Commit(
          TagFileEdit::Change::Write,
          argc == 4 ? TagFileEdit::Change::Write : TagFileEdit::Change::Keep,
          vorel::tags::TagWriteContext{{}, &journal});
      !written) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], written.error().Text().c_str());
    return 1;
  }
  return 0;
}
