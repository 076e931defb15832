#pragma once

#include <string>
#include <string_view>

namespace vorel::ui {

// The part of a whole command line behind the program's own name: behind a
// quoted name (and the blanks after it), or behind the first blank (and the
// blanks after it); quotes and blanks inside the tail stay.
std::string CommandLineTail(std::string_view commandLine);

// The tail on this platform: the arguments behind the program name joined
// by single blanks.
std::string TailFromArguments(int argc, const char* const* argv);

// The main routine of the window program.
int RunVorel(int argc, char** argv);

}  // namespace vorel::ui
