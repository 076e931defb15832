// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "jobs/tag_cache.h"

namespace vorel::platform {
class Journal;
}  // namespace vorel::platform

namespace vorel::cli {

// Each command receives the arguments after its name (and, when it reads
// tags, how the run reads them: the --code-page of the command line and the
// run's tag cache, and the journal of its writes, which RunCli owns) and
// returns the exit status: 0 success, 1 when any file failed, 2 for a usage
// error.
int RunShow(std::span<const std::string> args, const jobs::TagReading& reading,
            platform::Journal& journal);
int RunCopy(std::span<const std::string> args, const jobs::TagReading& reading,
            platform::Journal& journal);
int RunWrite(std::span<const std::string> args, const jobs::TagReading& reading,
             platform::Journal& journal);
int RunRename(std::span<const std::string> args, const jobs::TagReading& reading,
              platform::Journal& journal);
int RunTagsFromNames(std::span<const std::string> args, const jobs::TagReading& reading,
                     platform::Journal& journal);
int RunRenameFromList(std::span<const std::string> args, const jobs::TagReading& reading,
                      platform::Journal& journal);
int RunNames(std::span<const std::string> args);
int RunGenres(std::span<const std::string> args);
int RunRecover(std::span<const std::string> args);
int RunUndo(std::span<const std::string> args, const jobs::TagReading& reading,
            platform::Journal& journal);
int RunRepairOgg(std::span<const std::string> args, const jobs::TagReading& reading,
                 platform::Journal& journal);

// Puts back what interrupted writes of earlier runs left, one line on `out`
// per file; ExitFileFailed when a file had to be left alone.
int RecoverInterruptedWrites(std::FILE* out);

// The whole program: argv without the program name.
int RunCli(std::span<const std::string> args);

}  // namespace vorel::cli
