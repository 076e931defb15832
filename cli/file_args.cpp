#include "cli/file_args.h"

#include <sys/stat.h>

#include "platform/folder_listing.h"

namespace vorel::cli {

void ExpandPathArguments(const std::vector<std::string>& operands, bool recursive,
                         std::vector<std::string>& files, Reporter& reporter) {
  for (const std::string& operand : operands) {
    struct stat st {};
    if (::stat(operand.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
      files.push_back(operand);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      // A device, a pipe or a socket is no audio file; opening a pipe would
      // wait forever, and a rewrite would put a file in the place of a device.
      reporter.Fail("cannot open", operand, "not a regular file");
      continue;
    }
    platform::FolderListing listing;
    std::string why;
    const bool listed = recursive ? platform::ListAudioTree(operand, listing, &why)
                                  : platform::ListFolder(operand, listing, &why);
    if (!listed) {
      reporter.Fail("cannot list", operand, why);
      continue;
    }
    if (recursive) {
      for (std::string& path : listing.files) files.push_back(std::move(path));
    } else {
      const std::string base = platform::WithTrailingSlash(operand);
      for (const std::string& name : listing.files) files.push_back(base + name);
    }
  }
}

}  // namespace vorel::cli
