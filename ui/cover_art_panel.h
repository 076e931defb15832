// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tags/id3v2_frames.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace vorel::ui {

class Dialog;
class PageHost;

// The picture a file's panel shows: its front cover, else its first picture.
std::optional<tags::FrameInfo> ShownPicture(const std::vector<tags::FrameInfo>& frames);

// The cover art panel of the tag editor page, inside its own group box: the
// focused file's front cover (or its first picture) with its type and its
// size in pixels and bytes; a button, or an image file dropped on the
// picture, sets the front cover; another saves the picture as a file, a
// third removes it; the fourth shows every frame of the file. With several
// files selected, setting and removing go to every selected file (after a
// question naming how many). The writes go through the tag edit job, which
// carries every other frame.
class CoverArtPanel : public QObject {
  Q_OBJECT
 public:
  // Asks for a file to read (`save` false) or to write; nothing when the
  // user cancels.
  using ChooseFile = std::function<std::optional<std::string>(QWidget* owner, bool save,
                                                              const QString& title,
                                                              const QString& suggested)>;

  // The page shows the focused file again at the end of a write (the tag
  // edit job's end action), and with it the panel.
  CoverArtPanel(Dialog& page, PageHost& host);

  // Shows the picture of the file (none: the panel empties).
  void ShowFile(const std::optional<std::string>& path);
  void Clear();

  // The commands of the buttons.
  void SetPictureFromFile(const std::string& imagePath);
  void ChooseAndSetPicture();
  void SavePicture();
  void RemovePicture();
  void ShowAllFrames();

  void SetFileChooser(ChooseFile choose) { choose_ = std::move(choose); }

  QLabel* Picture() const { return picture_; }
  QLabel* Info() const { return info_; }
  QPushButton* SetButton() const { return set_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* RemoveButton() const { return remove_; }
  QPushButton* FramesButton() const { return frames_; }
  // The picture shown, if any.
  const std::optional<tags::FrameInfo>& Shown() const { return shown_; }

  // The pack's texts on the buttons (tooltips and accessible names), and
  // their pictures.
  void ApplyTexts();

 protected:
  // Drops of image files on the picture.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString Text(int key, const char* fallback) const;
  // Runs the edits over every selected file; false when the user declined.
  bool RunOverSelection(std::vector<tags::FrameEdit> edits, int question);
  void UpdateButtons();

  Dialog& page_;
  PageHost& host_;
  ChooseFile choose_;
  QGroupBox* box_;
  QLabel* picture_;
  QLabel* info_;
  QPushButton* set_;
  QPushButton* save_;
  QPushButton* remove_;
  QPushButton* frames_;
  std::optional<std::string> path_;
  std::optional<tags::FrameInfo> shown_;
};

}  // namespace vorel::ui
