// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "jobs/tag_cache.h"

namespace vorel::cli {

// Each command receives the arguments after its name (and, when it reads
// tags, how the run reads them: the --code-page of the command line and the
// run's tag cache, which RunCli owns) and returns the exit status: 0
// success, 1 when any file failed, 2 for a usage error.
int RunShow(std::span<const std::string> args, const jobs::TagReading& reading);
int RunCopy(std::span<const std::string> args, const jobs::TagReading& reading);
int RunWrite(std::span<const std::string> args, const jobs::TagReading& reading);
int RunRename(std::span<const std::string> args, const jobs::TagReading& reading);
int RunTagsFromNames(std::span<const std::string> args, const jobs::TagReading& reading);
int RunRenameFromList(std::span<const std::string> args, const jobs::TagReading& reading);
int RunNames(std::span<const std::string> args);
int RunGenres(std::span<const std::string> args);
int RunRecover(std::span<const std::string> args);
int RunUndo(std::span<const std::string> args, const jobs::TagReading& reading);
int RunRepairOgg(std::span<const std::string> args, const jobs::TagReading& reading);

// Puts back what interrupted writes of earlier runs left, one line on `out`
// per file; ExitFileFailed when a file had to be left alone.
int RecoverInterruptedWrites(std::FILE* out);

// The whole program: argv without the program name.
int RunCli(std::span<const std::string> args);

}  // namespace vorel::cli
