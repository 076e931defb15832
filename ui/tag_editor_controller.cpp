// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tag_editor_controller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "config/settings_store.h"
#include "jobs/batch_job.h"
#include "jobs/batch_loop.h"
#include "jobs/tag_fields.h"
#include "tags/file_reader.h"
#include "tags/genres.h"
#include "tags/mpeg_info.h"
#include "tags/ogg_head.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/status_texts.h"
#include "ui/tag_editor_rows.h"

namespace vorel::ui {

namespace {

// Shows the tags of the selected files in the editor page, marks what the user changes and asks
// before tags are removed. A change of focus or selection ends in ShowFocusedFile, which shows one
// file's tags or, for two or more files, the values they share. A checked lock keeps its field's
// contents through these refills. While showing_ is set, changes made by the code do not count as
// edits; shownSelection_ names the selection already read, so that it is not read twice. Worker
// threads only read files; the widgets are filled in the window thread.
constexpr ControlId V2Comment = V2RowControls[jobs::V2Comm].field;

// Only A to Z change. The bytes of other UTF-8 letters lie outside that range and pass through,
// whatever the locale.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text after the last dot of the file's name, or none without a dot.
std::optional<std::string> ExtensionOf(const std::string& path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  // "Song.MP3" gives "mp3". A name that ends in a dot gives an empty extension, which is not the
  // same as none: ShowFocusedFile still shows that file's tags.
  return LowerAscii(path.substr(dot + 1));
}

std::vector<std::string> SelectedPaths(const jobs::FileList& list) {
  std::vector<std::string> paths;
  for (const jobs::FileListEntry& entry : list.entries) {
    // A selected entry of another kind is passed over, so the result can be shorter than the
    // selection. The paths keep the list's order.
    if (entry.selected && entry.kind == jobs::KindFile) paths.push_back(jobs::EntryPath(list, entry));
  }
  return paths;
}

// The tags of a large selection are read on a few threads, the window
// thread among them, a piece of consecutive files at a time: one after
// another, the opens and reads of 10,000 files would keep the window
// waiting for a good part of what a run over them takes.
constexpr std::size_t FilesPerPiece = 32;

// `read(path, part)` for each of `paths`, folding the files of a piece
// into that piece's part; the parts come back in list order.
template <class Part, class Read>
std::vector<Part> ReadInPieces(const std::vector<std::string>& paths, const Read& read) {
  // Rounded up: 70 files give (70 + 31) / 32 = 3 pieces, the last one with 6 files. No files give
  // no pieces.
  const std::size_t pieces = (paths.size() + FilesPerPiece - 1) / FilesPerPiece;
  // Made at full size before the threads start. Each part is written only by the thread that took
  // its piece, so no lock is needed, and the vector never grows under them.
  std::vector<Part> parts(pieces);
  std::atomic<std::size_t> next{0};
  const std::function<void()> work = [&] {
    // fetch_add gives each piece number to one thread only, and a thread that finishes early
    // simply takes the next. A number past the end stops the loop.
    for (std::size_t p = next.fetch_add(1); p < pieces; p = next.fetch_add(1)) {
      const std::size_t last = std::min(paths.size(), (p + 1) * FilesPerPiece);
      // `read` runs in several threads at once, so it must not touch widgets or change anything
      // but its part.
      for (std::size_t i = p * FilesPerPiece; i < last; ++i) read(paths[i], parts[p]);
    }
  };
  // Without another thread the window thread reads every piece itself.
  std::vector<std::thread> threads = jobs::StartWorkers(pieces > 0 ? pieces - 1 : 0, work);
  work();
  // The threads use this function's locals by reference, so they must end before it returns.
  // Joining also makes their writes visible to the window thread.
  for (std::thread& thread : threads) thread.join();
  return parts;
}

}  // namespace

TagEditorController::TagEditorController(Dialog& page, PageHost& host)
    : QObject(&page), page_(page), host_(host) {
  v1Box_ = page_.controlAs<QCheckBox>(ids::tag_editor::V1Tag);
  v2Box_ = page_.controlAs<QCheckBox>(ids::tag_editor::V2Tag);
  for (std::size_t i = 0; i < jobs::V1RowCount; ++i) {
    const RowControls& row = V1RowControls[i];
    // The last value tells the row which tag it belongs to, and FieldEdited picks the tag's box by
    // it. The lock and the control are tested for null wherever the rows are used.
    v1Rows_[i] = {row.field, page_.controlAs<QCheckBox>(row.lock), page_.control(row.field), false};
  }
  for (std::size_t i = 0; i < jobs::V2RowCount; ++i) {
    const RowControls& row = V2RowControls[i];
    v2Rows_[i] = {row.field, page_.controlAs<QCheckBox>(row.lock), page_.control(row.field), true};
  }
  // Comes last, since the connections refer to the rows filled above.
  ConnectControls();
}

void TagEditorController::ConnectControls() {
  if (auto* combo = page_.controlAs<QComboBox>(ids::shared::Transliteration)) {
    // This signal also comes when code changes the index, unless the combo's signals are blocked,
    // as FillTransliteration does.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { TransformChosen(index, true); });
  }
  if (auto* combo = page_.controlAs<QComboBox>(ids::shared::Case)) {
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { TransformChosen(index, false); });
  }
  // A lock box marks its field; a field the user changes locks itself.
  auto connectRow = [this](const Row& row) {
    // The row is captured by reference and must stay in its member array as long as the connection
    // lives. `clicked` comes from the user and not from setChecked, so code can set a lock without
    // starting LockClicked.
    if (row.lock) connect(row.lock, &QAbstractButton::clicked, this, [this, &row] { LockClicked(row); });
    auto edited = [this, &row] {
      // textChanged of the plain text edit also comes when code sets the text, unlike textEdited.
      // Without this test, showing a comment would tick the tag box and could lock the field.
      if (!showing_) FieldEdited(row);
    };
    if (auto* edit = qobject_cast<QLineEdit*>(row.control)) {
      connect(edit, &QLineEdit::textEdited, this, edited);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(row.control)) {
      connect(area, &QPlainTextEdit::textChanged, this, edited);
    } else if (auto* combo = qobject_cast<QComboBox*>(row.control)) {
      connect(combo, &QComboBox::activated, this, edited);
      // An editable combo reports a pick from its list and typed text by different signals; both
      // count as an edit.
      if (QLineEdit* line = combo->lineEdit()) connect(line, &QLineEdit::textEdited, this, edited);
    }
  };
  for (const Row& row : v1Rows_) connectRow(row);
  for (const Row& row : v2Rows_) connectRow(row);
  if (auto* button = page_.controlAs<QAbstractButton>(ids::tag_editor::CopyV1ToV2)) {
    connect(button, &QAbstractButton::clicked, this,
            [this] { host_.RunDirectJob(jobs::CopyV1ToV2Job{}); });
  }
  if (auto* button = page_.controlAs<QAbstractButton>(ids::tag_editor::CopyV2ToV1)) {
    connect(button, &QAbstractButton::clicked, this,
            [this] { host_.RunDirectJob(jobs::CopyV2ToV1Job{}); });
  }
}

void TagEditorController::FieldEdited(const Row& row) {
  QCheckBox* box = row.v2 ? v2Box_ : v1Box_;
  // A value typed into a tag means that the tag is wanted, while an unticked box stands for its
  // removal. A partly ticked box is left alone.
  if (box && box->checkState() == Qt::Unchecked) box->setCheckState(Qt::Checked);
  // With fewer than two files selected no lock is set. With more, the lock keeps the typed value
  // when the fields are filled again.
  if (host_.SelectedFileCount() < 2 || !row.lock || row.lock->isChecked()) return;
  row.lock->setChecked(true);
  MarkLock(row);
}

void TagEditorController::LockClicked(const Row& row) {
  MarkLock(row);
  // An unlocked field shows the files' own value again.
  if (!row.lock->isChecked()) {
    // Refresh and not FollowSelection: the selection has not changed, so the files would otherwise
    // not be read again.
    Refresh();
  }
}

void TagEditorController::MarkLock(const Row& row) {
  const bool locked = row.lock && row.lock->isChecked();
  // A locked field has one value for all the files, so the note about different values no longer
  // fits. After unlocking, the refill decides on the note again.
  if (locked) SetDifferent(row, false);
  for (QWidget* w : {static_cast<QWidget*>(row.lock), row.control}) {
    if (!w) continue;
    QFont font = w->font();
    // bold() already equal to the wanted state means there is nothing to set, which spares the
    // widget a font change.
    if (font.bold() == locked) continue;
    font.setBold(locked);
    w->setFont(font);
  }
}

void TagEditorController::ReleaseLocks() {
  auto release = [this](const Row& row) {
    if (!row.lock || !row.lock->isChecked()) return;
    // setChecked does not emit `clicked`, so the bold mark has to be removed by hand. No refill
    // follows from here: the fields keep their contents until the next one.
    row.lock->setChecked(false);
    MarkLock(row);
  };
  for (const Row& row : v1Rows_) release(row);
  for (const Row& row : v2Rows_) release(row);
}

void TagEditorController::SetDifferent(const Row& row, bool different) {
  // The note is only ever a placeholder or a tooltip, never the field's text, so it cannot be
  // taken for a value of the tag.
  const QString note = different ? ToQt(StatusText(host_.Pack(), StatusKey::DifferentValues)) : QString();
  // A narrow field cuts the note short; its tooltip says it whole.
  if (row.control) row.control->setToolTip(note);
  if (auto* edit = qobject_cast<QLineEdit*>(row.control)) {
    edit->setPlaceholderText(note);
  } else if (auto* area = qobject_cast<QPlainTextEdit*>(row.control)) {
    area->setPlaceholderText(note);
  } else if (auto* combo = qobject_cast<QComboBox*>(row.control)) {
    // An editable combo shows the placeholder in its line edit. A combo without one shows its own
    // only while no item is current, which is why differing genres also set index -1.
    if (QLineEdit* line = combo->lineEdit()) {
      line->setPlaceholderText(note);
    } else {
      combo->setPlaceholderText(note);
    }
  }
}

void TagEditorController::SetTagBox(QCheckBox* box, std::size_t have, std::size_t of) {
  if (!box) return;
  // Partly ticked: some of the files have the tag. Only then does a click
  // lead through the third state, back to what the files have.
  const bool some = have > 0 && have < of;
  // 3 of 10 files give a partly ticked box, 10 of 10 a ticked one, and 0 of 10 an unticked one. An
  // empty selection, 0 of 0, is unticked as well.
  box->setTristate(some);
  box->setCheckState(some ? Qt::PartiallyChecked : have > 0 ? Qt::Checked : Qt::Unchecked);
}

void TagEditorController::TransformChosen(int index, bool translit) {
  host_.Settings().WriteComboIndex(
      true, index, translit ? config::keys::TagInfoTranslit : config::keys::TagInfoRegistr);
  // The files are read again because the transform applies to the stored text. Working on the text
  // already shown would pile one choice on top of another.
  Refresh();
}

void TagEditorController::Refresh() {
  // Without this, ShowFocusedFile would find the same selection and path as before and leave the
  // fields alone.
  shownSelection_.reset();
  ShowFocusedFile(host_.FocusedFile());
}

void TagEditorController::FollowSelection(bool focusChanged) {
  // The last condition covers the way back from several files: when 3 selected files become 1 and
  // the focus stays, the fields still show the shared values and have to return to the focused
  // file.
  if (focusChanged || host_.SelectedFileCount() >= 2 || shownSelection_) {
    ShowFocusedFile(host_.FocusedFile());
  }
}

text::TextTransform TagEditorController::PageTransform() const {
  return text::MakeTextTransform(page_.currentIndex(ids::shared::Transliteration),
                                  page_.currentIndex(ids::shared::Case));
}

void TagEditorController::ShowFieldText(ControlId control, ControlId lock,
                                        const std::optional<std::string>& text,
                                        const text::TextTransform& transform) {
  // A locked field keeps what it holds; this one test protects it for callers that do not look at
  // the lock themselves.
  if (page_.isChecked(lock)) return;
  std::optional<std::string> shown;
  // A missing or empty text skips the transform and clears the field, so nothing of the file shown
  // before is left behind.
  if (text && !text->empty()) shown = text::ApplyTextTransform(*text, transform);
  SetField(control, shown.value_or(std::string()));
}

void TagEditorController::SetField(ControlId control, const std::string& text) {
  page_.setText(control, text);
  if (control == V2Comment) {
    // The edit may give back other line ends than it was given, so both forms are kept. The second
    // has to be read after the text is set. Comments must therefore be put in through this method
    // and not by setText alone.
    commentPut_ = text;
    commentShown_ = page_.text(control);
  }
}

std::string TagEditorController::FieldText(ControlId control) const {
  std::string shown = page_.text(control);
  if (control != V2Comment) return shown;
  // The user has not changed the comment, so the text goes back exactly as it came, with its own
  // line ends.
  if (shown == commentShown_) return commentPut_;
  // The edit separates its lines by LF; a comment's lines end in CR LF.
  std::string comment;
  comment.reserve(shown.size() + shown.size() / 8);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Only an LF without a CR before it gets one: "a\nb" becomes "a\r\nb", and an existing "\r\n"
    // is not doubled.
    if (shown[i] == '\n' && (i == 0 || shown[i - 1] != '\r')) comment.push_back('\r');
    comment.push_back(shown[i]);
  }
  return comment;
}

void TagEditorController::ClearTagEditorFields(FieldGroup group) {
  // The old value is put back at the end instead of false, because calls nest: within this method
  // for both tags, and inside ShowFocusedFile, where false would end the guard too early.
  const bool wasShowing = std::exchange(showing_, true);
  switch (group) {
    case FieldGroup::BothTags:
      ClearTagEditorFields(FieldGroup::V1);
      ClearTagEditorFields(FieldGroup::V2);
      break;
    case FieldGroup::V1:
      SetTagBox(v1Box_, 0, 1);
      for (const Row& row : v1Rows_) {
        // A locked row is skipped whole, so its text, genre and mark all survive the clearing.
        if (row.lock && row.lock->isChecked()) continue;
        SetDifferent(row, false);
        if (row.field == ids::tag_editor::V1Genre) {
          page_.setCurrentIndex(row.field, -1);
        } else {
          page_.setText(row.field, {});
        }
      }
      break;
    case FieldGroup::V2:
      SetTagBox(v2Box_, 0, 1);
      for (const Row& row : v2Rows_) {
        if (row.lock && row.lock->isChecked()) continue;
        SetDifferent(row, false);
        if (row.field == ids::tag_editor::V2Genre) {
          // This genre can be typed as well as picked, so the index and the text are both cleared.
          page_.setCurrentIndex(row.field, -1);
          page_.setText(row.field, {});
        } else {
          SetField(row.field, {});
        }
      }
      break;
    case FieldGroup::Stream:
      for (ControlId field : ids::tag_editor::StreamValues) page_.setText(field, {});
      break;
  }
  showing_ = wasShowing;
  host_.SetProgress(0);
}

void TagEditorController::SelectGenre(const std::string& name) {
  auto* combo = page_.controlAs<QComboBox>(ids::tag_editor::V1Genre);
  if (combo == nullptr) return;
  // The list is sorted, so the first item that begins with the name is the
  // name itself ("Rock" before "Rock & Roll"); the empty name of no genre
  // matches the empty item at the top.
  const QString wanted = ToQt(name);
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  // No item begins with the name, so the field shows no genre instead of keeping the one of the
  // file before.
  combo->setCurrentIndex(-1);
}

// The ID3v2 fields of one file, or none.
void TagEditorController::ShowFileV2(const std::string& path, const text::TextTransform& transform) {
  tags::TagV2 v2;
  // A failed read and a file without the tag are treated alike: the box is unticked and the
  // unlocked fields are emptied.
  if (tags::ReadTagV2(v2, path, host_.Reading().options) && v2.present) {
    SetTagBox(v2Box_, 1, 1);
    for (std::size_t i = 0; i < jobs::V2RowCount; ++i) {
      ShowFieldText(V2RowControls[i].field, V2RowControls[i].lock,
                    v2.text[jobs::V2FieldRows[i].slot], transform);
    }
    // A single file has no differing values, so notes left from a larger selection are removed.
    for (const Row& row : v2Rows_) SetDifferent(row, false);
  } else {
    ClearTagEditorFields(FieldGroup::V2);
  }
}

// The ID3v1 fields of one file, or none; track and year as stored.
void TagEditorController::ShowFileV1(const std::string& path, const text::TextTransform& transform) {
  tags::TagV1 v1;
  if (tags::ReadTagV1(v1, path, host_.Reading().options) && v1.present) {
    SetTagBox(v1Box_, 1, 1);
    for (const Row& row : v1Rows_) SetDifferent(row, false);
    const auto shownAsRead = [this](jobs::V1Row row, const std::string& text) {
      // Goes round ShowFieldText to skip the transform, and so has to test the lock itself.
      if (!page_.isChecked(V1RowControls[row].lock)) page_.setText(V1RowControls[row].field, text);
    };
    const auto shownTransformed = [&](jobs::V1Row row, const std::string& text) {
      ShowFieldText(V1RowControls[row].field, V1RowControls[row].lock, text, transform);
    };
    shownAsRead(jobs::V1Track, std::to_string(v1.track));
    shownAsRead(jobs::V1Year, v1.year);
    if (!page_.isChecked(V1RowControls[jobs::V1Genre].lock)) {
      // The tag holds a number, but the list is sorted by name, so the item is found by its text
      // and not by using the number as an index.
      SelectGenre(std::string(tags::GenreName(v1.genre)));
    }
    shownTransformed(jobs::V1Title, v1.title);
    shownTransformed(jobs::V1Artist, v1.artist);
    shownTransformed(jobs::V1Album, v1.album);
    shownTransformed(jobs::V1Comm, v1.comment);
  } else {
    ClearTagEditorFields(FieldGroup::V1);
  }
}

void TagEditorController::ShowFocusedFile(const std::optional<std::string>& path) {
  // Without a focused file, or with a path that has no dot, the fields stay as they are; they are
  // not cleared.
  if (!path) return;
  const std::optional<std::string> extension = ExtensionOf(*path);
  if (!extension) return;
  const text::TextTransform transform = PageTransform();
  const bool wasShowing = std::exchange(showing_, true);

  if (host_.SelectedFileCount() >= 2) {
    // The path belongs to the key because the stream values are those of the focused file: moving
    // the focus within one selection must show them anew.
    std::pair<std::uint64_t, std::string> key{host_.SelectionGeneration(), *path};
    if (shownSelection_ != key) {
      ShowSelection(transform);
      ClearTagEditorFields(FieldGroup::Stream);
      ShowStream(*path, *extension);
      shownSelection_ = std::move(key);
    }
    showing_ = wasShowing;
    return;
  }
  // From here on the fields show one file, which tells FollowSelection that no view of several
  // files is left to replace.
  shownSelection_.reset();

  ShowFileV2(*path, transform);
  ShowFileV1(*path, transform);
  // ShowStream sets only what it can read, so the values of the file before have to go first.
  ClearTagEditorFields(FieldGroup::Stream);
  ShowStream(*path, *extension);
  showing_ = wasShowing;
}

namespace {

// Whether the selected files share a field's value, and which.
struct Shared {
  // A flag of its own is needed because an empty string is a real value: a first file with an
  // empty field must still differ from a second with "Rock".
  bool seen = false;
  bool same = true;
  std::string value;
  void Add(const std::string& v) {
    if (!seen) {
      value = v;
      seen = true;
    } else if (same && v != value) {
      same = false;
    }
  }
  // The files of `later` after these.
  void Add(const Shared& later) {
    // A part without files says nothing about the value and must not change the result.
    if (!later.seen) return;
    if (!seen) {
      *this = later;
    } else if (same && (!later.same || later.value != value)) {
      // The later part can differ within itself although its first value matches: "Rock" joined
      // with "Rock", "Jazz" is not shared. Once false, `same` stays false.
      same = false;
    }
  }
};

// What a run of consecutive selected files holds.
struct SelectionPart {
  std::array<Shared, jobs::V2RowCount> v2;
  std::array<Shared, jobs::V1RowCount> v1;
  std::size_t haveV1 = 0, haveV2 = 0;
};

// Adds one file to the part. A file without the tag, or one that cannot be
// read, has empty fields. Both tags are read from one open of the file.
void AddFile(const std::string& path, const tags::ReadOptions& options, SelectionPart& part) {
  // A reader of its own for each call, so that threads working on different pieces share no open
  // file.
  tags::FileReader file;
  const bool opened = static_cast<bool>(file.Open(path));
  tags::TagV2 v2;
  const bool hasV2 = opened && tags::ReadTagV2(v2, file, options) && v2.present;
  part.haveV2 += hasV2 ? 1 : 0;
  for (std::size_t i = 0; i < jobs::V2RowCount; ++i) {
    const auto& text = v2.text[jobs::V2FieldRows[i].slot];
    // Missing counts as empty, so a file with a title and one without the tag differ, while an
    // empty title and a missing tag are the same.
    part.v2[i].Add(hasV2 && text ? *text : std::string());
  }
  tags::TagV1 v1;
  const bool hasV1 = opened && tags::ReadTagV1(v1, file, options) && v1.present;
  part.haveV1 += hasV1 ? 1 : 0;
  // The order must be that of jobs::V1Row, since the index is used for the rows of the page too. A
  // swapped pair would show one field's value in another.
  const std::array<std::string, jobs::V1RowCount> v1Texts{
      std::to_string(v1.track), v1.title, v1.artist, v1.album, v1.year, v1.comment,
      std::string(tags::GenreName(v1.genre))};
  for (std::size_t i = 0; i < jobs::V1RowCount; ++i) {
    part.v1[i].Add(hasV1 ? v1Texts[i] : std::string());
  }
}

// The parts, in their order, as one.
SelectionPart Joined(const std::vector<SelectionPart>& parts) {
  // With no parts the counts stay 0 and the fields count as the same with an empty value, so
  // ShowSelection clears what is not locked.
  SelectionPart all;
  for (const SelectionPart& part : parts) {
    all.haveV2 += part.haveV2;
    all.haveV1 += part.haveV1;
    for (std::size_t i = 0; i < jobs::V2RowCount; ++i) all.v2[i].Add(part.v2[i]);
    for (std::size_t i = 0; i < jobs::V1RowCount; ++i) all.v1[i].Add(part.v1[i]);
  }
  return all;
}

}  // namespace

void TagEditorController::ShowSelection(const text::TextTransform& transform) {
  const std::vector<std::string> paths = SelectedPaths(host_.Files());
  // Copied once in the window thread, so that the workers need not call the host.
  const tags::ReadOptions options = host_.Reading().options;
  const SelectionPart all = Joined(ReadInPieces<SelectionPart>(
      paths, [&options](const std::string& path, SelectionPart& part) { AddFile(path, options, part); }));
  SetTagBox(v2Box_, all.haveV2, paths.size());
  SetTagBox(v1Box_, all.haveV1, paths.size());

  for (std::size_t i = 0; i < jobs::V2RowCount; ++i) {
    const Row& row = v2Rows_[i];
    // ShowFieldText tests the lock as well, but the note and the genre's index are set before it
    // and need the test here.
    if (row.lock && row.lock->isChecked()) continue;
    const Shared& shared = all.v2[i];
    SetDifferent(row, !shared.same);
    // Drops the current item, so that no single file's genre stands for all of them.
    if (row.field == ids::tag_editor::V2Genre && !shared.same) page_.setCurrentIndex(row.field, -1);
    ShowFieldText(row.field, V2RowControls[i].lock,
                  shared.same ? shared.value : std::string(), transform);
  }
  for (std::size_t i = 0; i < jobs::V1RowCount; ++i) {
    const Row& row = v1Rows_[i];
    if (row.lock && row.lock->isChecked()) continue;
    const Shared& shared = all.v1[i];
    SetDifferent(row, !shared.same);
    const std::string value = shared.same ? shared.value : std::string();
    if (row.field == ids::tag_editor::V1Genre) {
      // If no file has the tag, the shared value is empty, and SelectGenre would pick the first
      // item for it. Index -1 leaves the genre unset instead.
      if (shared.same && all.haveV1 > 0) {
        SelectGenre(value);
      } else {
        page_.setCurrentIndex(row.field, -1);
      }
    } else if (i == jobs::V1Track || i == jobs::V1Year) {
      // Track and year show as stored, without a transform.
      page_.setText(row.field, value);
    } else {
      ShowFieldText(row.field, V1RowControls[i].lock, value, transform);
    }
  }
}

TagEditorController::TagCounts TagEditorController::SelectedTagCounts(bool countV1,
                                                                      bool countV2) const {
  const tags::ReadOptions options = host_.Reading().options;
  const std::vector<TagCounts> parts = ReadInPieces<TagCounts>(
      SelectedPaths(host_.Files()),
      [countV1, countV2, &options](const std::string& path, TagCounts& part) {
        tags::FileReader file;
        // A file that cannot be opened counts for neither tag.
        if (!file.Open(path)) return;
        tags::TagV2 v2;
        // A tag that was not asked for is not read, which saves time on a large selection; its
        // count stays 0.
        if (countV2 && tags::ReadTagV2(v2, file, options) && v2.present) ++part.v2;
        tags::TagV1 v1;
        if (countV1 && tags::ReadTagV1(v1, file, options) && v1.present) ++part.v1;
      });
  TagCounts counts;
  for (const TagCounts& part : parts) {
    counts.v1 += part.v1;
    counts.v2 += part.v2;
  }
  return counts;
}

bool TagEditorController::ConfirmTagRemoval() {
  // Only an unticked box stands for removal; a partly ticked one does not lead to a question.
  // Without the box there is nothing to drop.
  const bool dropV1 = v1Box_ && v1Box_->checkState() == Qt::Unchecked;
  const bool dropV2 = v2Box_ && v2Box_->checkState() == Qt::Unchecked;
  // Leaves before any file is read, so the usual case of ticked boxes costs nothing.
  if (!dropV1 && !dropV2) return true;
  const TagCounts counts = SelectedTagCounts(dropV1, dropV2);
  const config::LanguagePack& pack = host_.Pack();
  QStringList lines;
  // With the ID3v1 box unticked and the tag in 3 of 10 files, the English line says that 3 of the
  // selected files will lose it. The files without the tag are not mentioned.
  if (dropV1 && counts.v1 > 0) {
    lines << ToQt(StatusText(pack, StatusKey::RemoveV1)).arg(counts.v1);
  }
  if (dropV2 && counts.v2 > 0) {
    lines << ToQt(StatusText(pack, StatusKey::RemoveV2)).arg(counts.v2);
  }
  // A box was unticked, but no readable file has that tag, so there is nothing to ask about.
  if (lines.isEmpty()) return true;
  QMessageBox ask(QMessageBox::Question, ToQt(StatusText(pack, StatusKey::RemoveCaption)),
                  lines.join(QLatin1Char('\n')), QMessageBox::Yes | QMessageBox::No, &page_);
  // Enter pressed out of habit answers No. Only an explicit Yes lets the caller go on.
  ask.setDefaultButton(QMessageBox::No);
  ask.setObjectName(QStringLiteral("tagRemovalQuestion"));
  return ask.exec() == QMessageBox::Yes;
}



void TagEditorController::ShowStream(const std::string& path, const std::string& extension) {
  // The extension arrives in lower case from ExtensionOf. Any other than the two tested here
  // leaves the stream values empty, as the caller has cleared them.
  if (extension == "mp3") {
    tags::MpegInfo info;
    // Nothing is set before this point, so a file whose stream cannot be read shows no values at
    // all, not even its size.
    if (!tags::ReadMpegInfo(info, path)) return;
    page_.setText(ids::tag_editor::FileSize, std::to_string(info.fileSize));
    page_.setText(ids::tag_editor::MpegVersion, tags::VersionText(info));
    page_.setText(ids::tag_editor::Length, tags::LengthText(info));
    page_.setText(ids::tag_editor::Bitrate, std::to_string(tags::BitrateKbps(info)) +
                                                (info.isVbr ? " (Variable)" : " (Constant)"));
    page_.setText(ids::tag_editor::Frequency, std::to_string(tags::SampleRateHz(info)));
    page_.setText(ids::tag_editor::Mode, tags::ChannelModeText(info));
    page_.setText(ids::tag_editor::Frames, std::to_string(tags::FrameCount(info)));
  } else if (extension == "ogg") {
    // Only a regular file has a size and a first page to show; the page has
    // no place for why another has none, as for an MP3 file's stream.
    const Result<tags::OggHead> head = tags::ReadOggHead(path);
    if (!head) return;
    // Set before the test for a complete head, so a file too short for its first page still shows
    // its size.
    page_.setText(ids::tag_editor::FileSize, std::to_string(head->fileSize));
    // The capture pattern "OggS" and the stream structure version behind it.
    if (!head->complete) return;
    // With the capture "OggS" and version 0 the field reads "OggS 1.0".
    page_.setText(ids::tag_editor::MpegVersion,
                  FromQt(FileNameToQt(head->capture)) + " 1." + std::to_string(head->version));
  }
}

}  // namespace vorel::ui
