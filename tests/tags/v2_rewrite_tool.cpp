// Rewrites one file's ID3v2 tag with a new title; the kill test runs it
// under strace and kills it at each of its system calls in turn.
#include <cstdio>
#include <string>

#include "tags/tag_v2.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: v2_rewrite_tool FILE TITLE\n");
    return 2;
  }
  vorel::tags::TagV2 tag;
  std::string why;
  if (!vorel::tags::ReadTagV2(tag, argv[1], &why)) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  vorel::tags::SetTagText(tag, vorel::tags::SlotTitle, std::string(argv[2]));
  if (!vorel::tags::WriteTagV2(tag, argv[1], &why)) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  return 0;
}
