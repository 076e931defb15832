// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tag_editor_controller.h"

#include <QAbstractButton>
#include <QComboBox>


#include <array>
#include <iterator>
#include <utility>

#include "config/settings_store.h"
#include "jobs/batch_job.h"
#include "jobs/tag_fields.h"
#include "tags/genres.h"
#include "tags/mpeg_info.h"
#include "tags/ogg_head.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "ui/page.h"
#include "ui/qt_text.h"

namespace vorel::ui {

namespace {

// Shows the tags and stream data of the focused file in the editor page and gives the edited texts
// back. ShowFocusedFile reads both tags, passes most texts through the transform chosen in the two
// combo boxes, and then fills the stream fields by extension. Fields whose lock box is ticked keep
// their content, both when a file is shown and when fields are cleared. The comment field has a
// remembered copy, which SetField writes and FieldText reads.
constexpr int V1Box = 10308, V2Box = 10328;
constexpr int V2Comment = jobs::V2FieldRows[jobs::V2Comm].field;
constexpr int StreamFirst = 10341, StreamLast = 10347;

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 letters stay whole.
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
  // A path that ends in a dot gives an empty extension, not none: its tags are still read, but
  // ShowStream shows nothing for it.
  return LowerAscii(path.substr(dot + 1));
}

}  // namespace

// The page is the QObject parent and deletes this controller, so page_ stays usable for as long as
// the controller handles signals.
TagEditorController::TagEditorController(Dialog& page, PageHost& host)
    : QObject(&page), page_(page), host_(host) {
  ConnectControls();
}

// A control the page lacks is skipped. The combo signals also fire when code changes the index, so
// start values must be set with signals blocked.
void TagEditorController::ConnectControls() {
  if (auto* combo = page_.controlAs<QComboBox>(10030)) {
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { TransformChosen(index, true); });
  }
  if (auto* combo = page_.controlAs<QComboBox>(10031)) {
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { TransformChosen(index, false); });
  }
  // A lock box applies the lock rule to the field it locks.
  auto connectLock = [this](int lock, int field) {
    if (auto* box = page_.controlAs<QAbstractButton>(lock)) {
      connect(box, &QAbstractButton::clicked, this,
              [this, lock, field] { host_.EnableFieldByCheck(page_, lock, field); });
    }
  };
  for (const jobs::V1FieldRow& row : jobs::V1FieldRows) connectLock(row.lock, row.field);
  for (const jobs::V2FieldRow& row : jobs::V2FieldRows) connectLock(row.lock, row.field);
  if (auto* button = page_.controlAs<QAbstractButton>(10349)) {
    connect(button, &QAbstractButton::clicked, this,
            [this] { host_.RunDirectJob(jobs::BatchJobKind::CopyV1ToV2); });
  }
  if (auto* button = page_.controlAs<QAbstractButton>(10350)) {
    connect(button, &QAbstractButton::clicked, this,
            [this] { host_.RunDirectJob(jobs::BatchJobKind::CopyV2ToV1); });
  }
}

void TagEditorController::TransformChosen(int index, bool translit) {
  host_.Settings().WriteComboIndex(
      true, index, translit ? config::keys::TagInfoTranslit : config::keys::TagInfoRegistr);
  // The texts are made again from the file and not from the fields, so a second choice does not
  // pile up on the first. Unsaved edits in unlocked fields are replaced.
  ShowFocusedFile(host_.FocusedFile());
}

text::TextTransform TagEditorController::PageTransform() const {
  return text::MakeTextTransform(page_.currentIndex(10030), page_.currentIndex(10031));
}

void TagEditorController::ShowFieldText(int control, int lock,
                                        const std::optional<std::string>& text,
                                        const text::TextTransform& transform) {
  if (page_.isChecked(lock)) return;
  std::optional<std::string> shown;
  // A missing text and an empty one both end up clearing the field, so nothing of the previous
  // file stays in it.
  if (text && !text->empty()) shown = text::ApplyTextTransform(*text, transform);
  SetField(control, shown.value_or(std::string()));
}

void TagEditorController::SetField(int control, const std::string& text) {
  page_.setText(control, text);
  if (control == V2Comment) {
    commentPut_ = text;
    // Read back after setting, because the edit may hold other line ends than it was given: a CR
    // LF b can come back as a LF b.
    commentShown_ = page_.text(control);
  }
}

std::string TagEditorController::FieldText(int control) const {
  std::string shown = page_.text(control);
  if (control != V2Comment) return shown;
  // An untouched comment is returned exactly as it was put in, with its own line ends, so showing
  // a file and saving it does not alter the comment.
  if (shown == commentShown_) return commentPut_;
  // The edit separates its lines by LF; a comment's lines end in CR LF.
  std::string comment;
  comment.reserve(shown.size() + shown.size() / 8);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // A CR is added only where none stands before the LF, so an existing CR LF is not doubled. The
    // test for i == 0 keeps the index from going below the start.
    if (shown[i] == '\n' && (i == 0 || shown[i - 1] != '\r')) comment.push_back('\r');
    comment.push_back(shown[i]);
  }
  return comment;
}

// Kind 1 is the ID3v1 part, 2 the ID3v2 part, 0 both of them and 3 the stream fields; 0 leaves the
// stream fields alone. Each kind also sets the progress back to 0.
void TagEditorController::ClearTagEditorFields(int kind) {
  switch (kind) {
    case 0:
      ClearTagEditorFields(1);
      ClearTagEditorFields(2);
      break;
    case 1:
      page_.setChecked(V1Box, false);
      for (const jobs::V1FieldRow& row : jobs::V1FieldRows) {
        if (page_.isChecked(row.lock)) continue;
        if (row.field == jobs::V1GenreField) {
          page_.setCurrentIndex(row.field, -1);
        } else {
          page_.setText(row.field, {});
        }
      }
      break;
    case 2:
      page_.setChecked(V2Box, false);
      for (const jobs::V2FieldRow& row : jobs::V2FieldRows) {
        if (page_.isChecked(row.lock)) continue;
        if (row.field == jobs::V2GenreField) {
          page_.setCurrentIndex(row.field, -1);
          // Setting index -1 changes nothing when no item was selected, so a genre that is only
          // text in the edit has to be emptied separately.
          page_.setText(row.field, {});
        } else {
          // Goes through SetField so that the remembered comment is emptied together with the
          // field.
          SetField(row.field, {});
        }
      }
      break;
    case 3:
      for (int field = StreamFirst; field <= StreamLast; ++field) page_.setText(field, {});
      break;
    default:
      break;
  }
  host_.SetProgress(0);
}

void TagEditorController::SelectGenre(const std::string& name) {
  auto* combo = page_.controlAs<QComboBox>(jobs::V1GenreField);
  if (combo == nullptr) return;
  // The list is sorted, so the first item that begins with the name is the
  // name itself ("Rock" before "Rock & Roll"); the empty name of genre 148
  // matches the empty item at the top.
  const QString wanted = ToQt(name);
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  // Without a match nothing stays selected; otherwise the genre of the previous file would seem to
  // belong to this one.
  combo->setCurrentIndex(-1);
}

void TagEditorController::ShowFocusedFile(const std::optional<std::string>& path) {
  // Returns before any field is touched, so without a path or an extension the page keeps what it
  // showed.
  if (!path) return;
  const std::optional<std::string> extension = ExtensionOf(*path);
  if (!extension) return;
  const text::TextTransform transform = PageTransform();

  tags::TagV2 v2;
  // A tag that cannot be read and one that is absent are treated alike: the box is unticked and
  // the unlocked fields are emptied.
  if (tags::ReadTagV2(v2, *path) && v2.present) {
    page_.setChecked(V2Box, true);
    for (const jobs::V2FieldRow& row : jobs::V2FieldRows) {
      ShowFieldText(row.field, row.lock, v2.text[row.slot], transform);
    }
  } else {
    ClearTagEditorFields(2);
  }

  tags::TagV1 v1;
  if (tags::ReadTagV1(v1, *path) && v1.present) {
    page_.setChecked(V1Box, true);
    using jobs::V1FieldRows;
    // Track and year skip the transform. A track of 0 is shown as "0", not as an empty field.
    const auto shownAsRead = [this](jobs::V1Row row, const std::string& text) {
      if (!page_.isChecked(V1FieldRows[row].lock)) page_.setText(V1FieldRows[row].field, text);
    };
    const auto shownTransformed = [&](jobs::V1Row row, const std::string& text) {
      ShowFieldText(V1FieldRows[row].field, V1FieldRows[row].lock, text, transform);
    };
    shownAsRead(jobs::V1Track, std::to_string(v1.track));
    shownAsRead(jobs::V1Year, v1.year);
    if (!page_.isChecked(V1FieldRows[jobs::V1Genre].lock)) {
      SelectGenre(std::string(tags::GenreName(v1.genre)));
    }
    shownTransformed(jobs::V1Title, v1.title);
    shownTransformed(jobs::V1Artist, v1.artist);
    shownTransformed(jobs::V1Album, v1.album);
    shownTransformed(jobs::V1Comm, v1.comment);
  } else {
    ClearTagEditorFields(1);
  }

  // Must come before ShowStream, which returns early on a failed read or another extension and
  // would leave the previous file's values standing.
  ClearTagEditorFields(3);
  ShowStream(*path, *extension);
}

void TagEditorController::ShowStream(const std::string& path, const std::string& extension) {
  if (extension == "mp3") {
    tags::MpegInfo info;
    if (!tags::ReadMpegInfo(info, path)) return;
    page_.setText(10341, std::to_string(info.fileSize));
    page_.setText(10342, tags::VersionText(info));
    page_.setText(10343, tags::LengthText(info));
    // The bitrate and its kind share one field, as in "128 (Constant)".
    page_.setText(10344, std::to_string(tags::BitrateKbps(info)) +
                             (info.isVbr ? " (Variable)" : " (Constant)"));
    page_.setText(10345, std::to_string(tags::SampleRateHz(info)));
    page_.setText(10346, tags::ChannelModeText(info));
    page_.setText(10347, std::to_string(tags::FrameCount(info)));
  } else if (extension == "ogg") {
    // Only a regular file has a size and a first page to show.
    const std::optional<tags::OggHead> head = tags::ReadOggHead(path);
    if (!head) return;
    // The size is put in before the completeness test, so a file with a cut-off head still shows
    // it.
    page_.setText(10341, std::to_string(head->fileSize));
    // The capture pattern "OggS" and the stream structure version behind it.
    if (!head->complete) return;
    // A capture of "OggS" with version 0 gives "OggS 1.0".
    page_.setText(10342, FromQt(FileNameToQt(head->capture)) + " 1." + std::to_string(head->version));
  }
}

}  // namespace vorel::ui
