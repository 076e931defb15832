// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <optional>
#include <string>

#include "text/transform.h"

namespace vorel::ui {

class Dialog;
class PageHost;

// The behaviour of the tag editor page (dialog 103): showing the focused
// file's tags and stream properties, the transform choices, the lock boxes
// and the two copy buttons.
class TagEditorController : public QObject {
  Q_OBJECT
 public:
  TagEditorController(Dialog& page, PageHost& host);

  // Loads the file's tags and stream properties into the page. No path, or a
  // path without a dot, leaves the page as it is.
  void ShowFocusedFile(const std::optional<std::string>& path);

  // Empties groups of fields (0: both tag groups, 1: ID3v1, 2: ID3v2,
  // 3: stream fields); locked fields keep their text. Every call also sets
  // the progress bar to 0.
  void ClearTagEditorFields(int kind);

  // Unless `lock` is ticked, shows `text` with the page's transform in
  // `control` (absent, empty or no result: an empty field).
  void ShowFieldText(int control, int lock, const std::optional<std::string>& text,
                     const text::TextTransform& transform);

  // The transform the two combo boxes 10030 and 10031 choose.
  text::TextTransform PageTransform() const;

  // The text of a field as the job takes it. The multi-line comment edit
  // turns CR LF and CR into its own line breaks; while it still shows the
  // text put there, that text comes back with its own line breaks.
  std::string FieldText(int control) const;

 private:
  void ConnectControls();
  void TransformChosen(int index, bool translit);
  void SelectGenre(const std::string& name);
  void ShowStream(const std::string& path, const std::string& extension);

  void SetField(int control, const std::string& text);

  Dialog& page_;
  PageHost& host_;
  // The comment 10321: the text last put there, and what the edit made of it.
  std::string commentPut_;
  std::string commentShown_;
};

}  // namespace vorel::ui
