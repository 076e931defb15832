// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "jobs/tag_fields.h"
#include "ui/control_ids.h"
#include "text/transform.h"

class QCheckBox;
class QWidget;

namespace vorel::ui {

class Dialog;
class PageHost;

// The behaviour of the tag editor page: showing the focused
// file's tags and stream properties, the transform choices, the lock boxes
// and the two copy buttons.
//
// With several files selected the page shows what they share: a field
// holds the value every selected file has, or stays empty and says
// "different values"; the tag boxes are ticked when every file has the
// tag, partly ticked when some have it. A field the user edits is locked by
// itself, and only locked fields are written; a tag is removed only where
// the user unticked its box. Locks are released when the folder changes.
class TagEditorController : public QObject {
  Q_OBJECT
 public:
  TagEditorController(Dialog& page, PageHost& host);

  // Loads the file's tags and stream properties into the page; with
  // several files selected, the values they share. No path, or a path
  // without a dot, leaves the page as it is.
  void ShowFocusedFile(const std::optional<std::string>& path);

  // The file list's selection changed: the page follows a new focused file,
  // and with several files selected every change of the selection.
  void FollowSelection(bool focusChanged);
  // Reads the files again (a run changed them, the transform changed).
  void Refresh();

  // The groups of fields that ClearTagEditorFields empties.
  enum class FieldGroup { BothTags, V1, V2, Stream };
  // Empties a group of fields; locked fields keep their text. Every call
  // also sets the progress bar to 0.
  void ClearTagEditorFields(FieldGroup group);

  // Unless `lock` is ticked, shows `text` with the page's transform in
  // `control` (absent, empty or no result: an empty field).
  void ShowFieldText(ControlId control, ControlId lock, const std::optional<std::string>& text,
                     const text::TextTransform& transform);

  // The transform the transliteration and case combo boxes choose.
  text::TextTransform PageTransform() const;

  // The text of a field as the job takes it. The multi-line comment edit
  // turns CR LF and CR into its own line breaks; while it still shows the
  // text put there, that text comes back with its own line breaks.
  std::string FieldText(ControlId control) const;

  // Unticks every lock of the page (a new folder was opened).
  void ReleaseLocks();

  // Whether a run may remove the tags whose boxes the user unticked: asks
  // the user, naming how many selected files would lose each tag. True
  // when nothing would be removed.
  bool ConfirmTagRemoval();

  // How many of the selected files have an ID3v1 and an ID3v2 tag, read
  // now; a kind not asked for is not read and counts 0.
  struct TagCounts {
    std::size_t v1 = 0, v2 = 0;
  };
  TagCounts SelectedTagCounts(bool countV1, bool countV2) const;

 private:
  struct Row {
    ControlId field{};
    QCheckBox* lock = nullptr;
    QWidget* control = nullptr;
    bool v2 = false;
  };

  void ConnectControls();
  void TransformChosen(int index, bool translit);
  void SelectGenre(const std::string& name);
  void ShowStream(const std::string& path, const std::string& extension);
  void ShowSelection(const text::TextTransform& transform);
  void ShowFileV2(const std::string& path, const text::TextTransform& transform);
  void ShowFileV1(const std::string& path, const text::TextTransform& transform);
  // The user changed a field's text: with several files selected, the
  // field is locked; a tag whose box is unticked is ticked again, so the
  // field is written.
  void FieldEdited(const Row& row);
  void LockClicked(const Row& row);
  // A locked field is marked: its lock box and its text in bold.
  void MarkLock(const Row& row);
  void SetDifferent(const Row& row, bool different);
  void SetTagBox(QCheckBox* box, std::size_t have, std::size_t of);

  void SetField(ControlId control, const std::string& text);

  Dialog& page_;
  PageHost& host_;
  QCheckBox* v1Box_ = nullptr;
  QCheckBox* v2Box_ = nullptr;
  std::array<Row, jobs::V1RowCount> v1Rows_{};
  std::array<Row, jobs::V2RowCount> v2Rows_{};
  // Set while the program fills the fields, so that only the user's
  // changes lock them.
  bool showing_ = false;
  // What the page shows of several files: the selection and focused file
  // it was made for, so that the two reactions to one click read the files
  // once. Unset: the page shows one file.
  std::optional<std::pair<std::uint64_t, std::string>> shownSelection_;
  // The ID3v2 comment: the text last put there, and what the edit made of it.
  std::string commentPut_;
  std::string commentShown_;
};

}  // namespace vorel::ui
