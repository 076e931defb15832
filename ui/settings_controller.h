// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "platform/shell_integration.h"

namespace vorel::ui {

class Dialog;
class PageHost;

// The behaviour of the settings and integration page: the two
// "open with" commands of MP3 files and folders, their captions written to
// the section Integr as they are typed, the desktop shortcut and the choice
// of the language pack, which restarts the program.
class SettingsController : public QObject {
  Q_OBJECT
 public:
  // Where the commands and the shortcut go, and how the program restarts;
  // tests give their own.
  using PlacesSource = std::function<platform::ShellPlaces()>;
  using Restarter = std::function<Result<void>()>;

  SettingsController(Dialog& page, PageHost& host);

  void SetPlacesSource(PlacesSource places) { places_ = std::move(places); }
  void SetRestarter(Restarter restart) { restart_ = std::move(restart); }

  // Selects the stored code page of 8-bit tags in its combo box and makes
  // it the one the window's reads (and so its ID3v1 writes) use; selects the stored
  // "ID3v2 text for old players" and makes it the form in which the program
  // writes ID3v2 texts; shows whether writes keep the files' modification
  // times and the padding of rewritten tags, and makes them the options of
  // the writes.
  void GiveStartValues();

  // The reason of the last failed integration step (empty after a success).
  const std::string& LastProblem() const { return problem_; }

  // Nothing when `name` is the configured pack (letter case ignored);
  // otherwise stores it as Main/ini, starts the program again and closes
  // this window. True when it restarted.
  bool SwitchLanguage(const std::string& name);

 private:
  void ConnectControls();
  void ConnectDesktopControls();
  void ConnectTagControls();
  void Report(const Result<void>& done);
  // The padding and the keep-file-times choice from the settings into the
  // window's write options, and the choice of hidden names into the renames.
  void TakeFileWriteSettings();

  Dialog& page_;
  PageHost& host_;
  PlacesSource places_;
  Restarter restart_;
  std::string problem_;
};

}  // namespace vorel::ui
