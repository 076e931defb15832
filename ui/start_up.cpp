#include "ui/start_up.h"

#include <QApplication>

#include "config/places.h"
#include "config/settings_store.h"
#include "ui/main_window.h"

namespace vorel::ui {

std::string CommandLineTail(std::string_view line) {
  std::size_t start;
  if (!line.empty() && line.front() == '"') {
    std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line);
    start = close + 1;
  } else {
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    start = blank;
  }
  while (start < line.size() && line[start] == ' ') ++start;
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

int RunVorel(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vorel"));
  QApplication::setDesktopFileName(QStringLiteral("vorel"));
  InstallToolTipDelays();
  // Qt may have taken its own options out of argv.
  const std::string tail = TailFromArguments(argc, argv);

  const config::ProgramPlaces places = config::SystemPlaces();
  config::SettingsStore settings = config::SettingsStore::ForProgram(places);
  MainWindow window(settings, config::ChooseLanguageFolder(places));
  window.Initialise(tail);
  return QApplication::exec();
}

}  // namespace vorel::ui
