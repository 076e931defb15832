// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_up.h"

// Passes the command line unchanged to RunVorel, whose result becomes the exit status.
int main(int argc, char** argv) { return vorel::ui::RunVorel(argc, argv); }
