// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_up.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/places.h"
#include "config/settings_store.h"
#include "jobs/rename_by_mask.h"
#include "tags/tag_file.h"
#include "ui/main_window.h"
#include "ui/tool_tips.h"
#include "vorel_version.h"

namespace vorel::ui {

// Takes the program from its arguments to the end of the event loop, with the text helpers needed
// on the way. RunVorel answers help and version first, notes the start folder, builds the
// application object under a message handler that may end the process, and then lets ReadArguments
// sort what Qt left in argv. AbsoluteTail puts the start folder in front of a relative tail. The
// settings reach the tag writers before interrupted writes are recovered, and the window is made
// last.
std::string CommandLineTail(std::string_view line) {
  std::size_t start;
  if (!line.empty() && line.front() == '"') {
    std::size_t close = line.find('"', 1);
    // A quote that never closes ends no name, so the whole line is returned. In "/opt/v x" a b the
    // second quote is at 9, start becomes 10, the blank there is skipped and a b is left.
    if (close == std::string_view::npos) return std::string(line);
    start = close + 1;
  } else {
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    start = blank;
  }
  while (start < line.size() && line[start] == ' ') ++start;
  // start is at most the size here, so substr cannot throw; a name with nothing behind it gives an
  // empty tail.
  return std::string(line.substr(start));
}

std::string TailFromArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += argv[i];
  }
  return tail;
}

std::string AbsoluteTail(const std::string& tail, const std::string& folder) {
  std::string body = tail;
  std::string quote;
  if (!body.empty() && body.front() == '"') {
    quote = "\"";
    body.erase(0, 1);
  }
  // The tests look behind the quote, but the tail goes back with it. The folder is empty when
  // StartFolder could not find it, and then a relative tail stays relative.
  if (body.empty() || body.front() == '/' || body.front() == '~' || folder.empty()) return tail;
  // Repeated prefixes and doubled slashes go too: in /m, ././/a.mp3 becomes /m/a.mp3. A slash left
  // in front would be doubled by the one added below.
  while (body.rfind("./", 0) == 0) {
    body.erase(0, 2);
    while (!body.empty() && body.front() == '/') body.erase(0, 1);
  }
  if (body == "." || body.empty()) return quote + folder;
  return quote + (folder.back() == '/' ? folder : folder + "/") + body;
}

StartRequest ReadArguments(int argc, const char* const* argv, const std::string& startFolder) {
  StartRequest request;
  std::vector<std::string> paths;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // The first option met decides: -x before --help gives BadOption, the other order gives Help.
    if (options && (arg == "--help" || arg == "-h")) return {StartRequest::Help, {}};
    if (options && arg == "--version") return {StartRequest::Version, {}};
    // A lone "-" is too short to be an option and counts as a path.
    if (options && arg.size() > 1 && arg.front() == '-') {
      return {StartRequest::BadOption, std::string(arg)};
    }
    paths.emplace_back(arg);
  }
  std::string tail;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) tail.push_back(' ');
    tail += paths[i];
  }
  // The joined text is treated as one path, so my song.mp3 typed without quotes in /m arrives as
  // two arguments and becomes /m/my song.mp3.
  request.tail = AbsoluteTail(tail, startFolder);
  return request;
}

std::string UsageText() {
  return "Usage: vorel [OPTION]... [--] [FOLDER | FILE]\n"
         "Edit the ID3 tags of MP3 files and rename them in batches.\n"
         "Opens FOLDER, or the folder of FILE with FILE selected; without one,\n"
         "the folder of the last run.\n"
         "\n"
         "  -h, --help     show this text and exit\n"
         "      --version  show the version and exit\n"
         "  --             every argument after it is a path, even one that begins with -\n"
         "\n"
         "Qt's own options (such as -platform and -style) are taken too.\n";
}

namespace {

// While the application object is made: Qt's messages about the display are
// held back, and its fatal one (no platform could be started) becomes one
// line and a plain exit instead of an abort.
bool gStarting = false;
QtMessageHandler gPreviousHandler = nullptr;

// Stays installed for the whole run; gStarting decides whether a message is judged here or passed
// on to the earlier handler.
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!gStarting) {
    if (gPreviousHandler) gPreviousHandler(type, context, message);
    return;
  }
  if (type != QtFatalMsg) return;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string where;
  if (display && *display) where = std::string(" (DISPLAY=") + display + ")";
  else if (wayland && *wayland) where = std::string(" (WAYLAND_DISPLAY=") + wayland + ")";
  else where = " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  std::fprintf(stderr, "vorel: cannot open the window: no display could be reached%s\n",
               where.c_str());
  // _Exit runs no destructors or exit handlers and need not flush streams, so the line is flushed
  // by hand first.
  std::fflush(stderr);
  std::_Exit(ExitNoDisplay);
}

std::string StartFolder() {
  // With a null buffer getcwd allocates the result, which is why it is freed below; free accepts
  // the null of a failed call.
  char* cwd = getcwd(nullptr, 0);
  std::string folder = cwd ? cwd : "";
  std::free(cwd);
  return folder;
}

}  // namespace

tags::TagWriteOptions TagWriteOptionsOf(const config::SettingsStore& settings) {
  tags::TagWriteOptions options;
  // The combo boxes' indexes: 1 old players; 1 version 2.3, 2 version 2.4.
  if (settings.ReadInt(config::keys::TagV2Text) == 1) options.textForm = tags::V2TextForm::OldPlayers;
  switch (settings.ReadInt(config::keys::TagV2Version)) {
    case 1: options.version = tags::V2Version::V23; break;
    case 2: options.version = tags::V2Version::V24; break;
    default: break;
  }
  const int padding = settings.ReadInt(config::keys::TagPadding);
  options.padding = padding < 0 ? 0 : static_cast<std::uint64_t>(padding);
  options.keepMtime = settings.ReadInt(config::keys::TagKeepTime) != 0;
  return options;
}

jobs::NameRules NameRulesOf(const config::SettingsStore& settings) {
  return jobs::NameRules{.allowLeadingDot = settings.ReadInt(config::keys::RenameAllowLeadingDot) != 0};
}

namespace {

// Help and version need no display; Qt's options are not known yet, so
// only these two are looked for before the application object exists.
// Whether one was asked for (and answered).
bool AnsweredWithoutDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return true;
    }
    if (arg == "--version") {
      std::printf("vorel %s\n", VOREL_VERSION);
      return true;
    }
  }
  return false;
}

// The writes put back at the start, told in one message.
void TellRecovered(QWidget& window, const std::vector<std::string>& recovered) {
  if (recovered.empty()) return;
  std::string text;
  for (const std::string& line : recovered) text += line + "\n";
  QMessageBox::information(&window, QStringLiteral("Vorel"), QString::fromStdString(text));
}

}  // namespace

int RunVorel(int argc, char** argv) {
  if (AnsweredWithoutDisplay(argc, argv)) return 0;
  // Relative paths are taken against the folder the program was started
  // in, before start-up changes the working folder.
  const std::string startFolder = StartFolder();

  gPreviousHandler = qInstallMessageHandler(StartUpMessages);
  gStarting = true;
  QApplication app(argc, argv);
  gStarting = false;
  QApplication::setApplicationName(QStringLiteral("vorel"));
  QApplication::setDesktopFileName(QStringLiteral(VOREL_APP_ID));
  InstallToolTipDelays();
  // Qt has taken its own options out of argv.
  const StartRequest request = ReadArguments(argc, argv, startFolder);
  if (request.action == StartRequest::BadOption) {
    std::fprintf(stderr, "vorel: unknown option %s (see vorel --help)\n", request.tail.c_str());
    return ExitBadOption;
  }
  const std::string& tail = request.tail;

  const config::ProgramPlaces places = config::SystemPlaces();
  config::SettingsStore settings = config::SettingsStore::ForProgram(places);
  // A write that a killed run left half-done is put back before any file
  // is shown, and the user is told.
  const std::vector<std::string> recovered = tags::RecoverInterruptedWrites();
  // The journal of this program's in-place writes, which it holds while it runs.
  platform::Journal journal(platform::OwnJournalFolder());
  MainWindow::Services services;
  services.journal = &journal;
  MainWindow window(settings, config::ChooseLanguageFolder(places), std::move(services));
  window.Initialise(tail);
  TellRecovered(window, recovered);
  return QApplication::exec();
}

}  // namespace vorel::ui
