// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/locked_file.h"

namespace vorel::platform {

// Where the new content of a file being replaced goes. Every write is
// checked; after the first failure the sink refuses further writes.
class FileSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // Writes all of `bytes` (partial writes and EINTR are retried). The error
  // on any failure (ENOSPC, EFBIG, EIO...).
  Result<void> Write(std::string_view bytes);
  std::uint64_t written() const { return written_; }

 private:
  int fd_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// Produces the new content into the sink; an error aborts the replacement.
using ContentWriter = std::function<Result<void>(FileSink& out)>;

// Temporary files are named ".vorel-" + 16 hexadecimal digits + ".tmp" in
// the target's folder: 27 bytes, whatever the length of the target's name.
bool IsTemporaryName(std::string_view name);
std::string NewTemporaryName();

struct ReplaceOptions {
  // Give the new file the modification time of the old one.
  bool keepMtime = false;
  // Called with the folder and the name just before a temporary file gets
  // that name, so that a journal can tell a leftover as ours after a crash.
  std::function<void(const std::string& folder, const std::string& name)> naming;
  // Called with the temporary's identity once it has its name, before it is
  // put in the place of the file, so that a journal can tell the temporary
  // from anything another program might put under that name.
  std::function<void(const FileIdentity& temporary)> named_file;
  // Called once the temporary is renamed over the file or removed.
  std::function<void()> named_done;
  // When given: a file that a new file cannot stand in for (it has more
  // than one hard link, or the new file cannot get its owner, group,
  // permission bits or extended attributes) is left alone before any
  // content is written, and this receives why, so that the caller can
  // change the file itself. Without it the new file keeps what it can.
  Error* identityLost = nullptr;
};

// Replaces the content of the locked regular file by what `write` produces,
// so that at every moment the file holds either its old or its new content:
//  - a file that may not be written (also one without any write permission
//    bit, even for the superuser) is left alone ("Permission denied");
//  - the content goes to a temporary file in the same folder: unnamed
//    (O_TMPFILE) where the file system allows, else created exclusively
//    under a unique name; nothing that exists is ever removed or replaced
//    but the file itself;
//  - the temporary gets the original's owner and group (when the process
//    may set them), its extended attributes (POSIX ACLs among them) and
//    exactly its permission bits (see ReplaceOptions::identityLost); every
//    write is checked, the data is flushed with fsync;
//  - it takes the file's place only if the name still leads to the file
//    that was read (device, inode, size, modification and change time):
//    the two names are swapped (RENAME_EXCHANGE) and what came out is
//    checked, else swapped back and the step fails with "changed by another
//    program". Where the file system cannot swap, the check comes right
//    before a plain rename over the name;
//  - any failure removes the temporary, leaves the original byte for byte as
//    it was and returns the reason.
Result<void> ReplaceLockedFile(const LockedFile& file, const ContentWriter& write,
                               const ReplaceOptions& options);

// The same for a path: opens and locks the file first (symbolic links are
// followed; the real file is replaced and the link kept).
Result<void> ReplaceFileContents(const std::string& path, const ContentWriter& write);

// Writes `bytes` as the whole content of `path` the same safe way. The file
// need not exist; a new one gets the permission bits 0666 less the umask.
Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes);

// A full disk named: the error of a write that found no space
// (ENOSPC) gets the mount point of `path` in front ("the disk at /media/usb
// is full: No space left on device"); any other error stays as it is.
Error NameFullDisk(Error error, const std::string& path);

// The folder that holds a path: "." for a bare name, "/" for a name in the
// root (jobs::FolderPartOf is the text in front of the name instead).
std::string FolderOf(const std::string& path);

}  // namespace vorel::platform
