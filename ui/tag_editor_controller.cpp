#include "ui/tag_editor_controller.h"

#include <QAbstractButton>
#include <QComboBox>

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <iterator>
#include <utility>

#include "config/settings_store.h"
#include "jobs/batch_job.h"
#include "tags/genres.h"
#include "tags/mpeg_info.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "ui/page.h"
#include "ui/qt_text.h"

namespace vorel::ui {

namespace {

// The ID3v2 rows: (field, lock box, frame slot) in the page's order.
struct V2Field {
  int field;
  int lock;
  std::size_t slot;
};
constexpr std::array<V2Field, 12> V2Fields = {{
    {10316, 10329, tags::SlotTrack},     {10317, 10330, tags::SlotTitle},
    {10318, 10331, tags::SlotArtist},    {10319, 10332, tags::SlotAlbum},
    {10320, 10333, tags::SlotYear},      {10327, 10340, tags::SlotGenre},
    {10321, 10334, tags::SlotComment},   {10322, 10335, tags::SlotComposer},
    {10323, 10336, tags::SlotOrigArtist}, {10324, 10337, tags::SlotCopyright},
    {10325, 10338, tags::SlotUrl},       {10326, 10339, tags::SlotEncodedBy},
}};

// The ID3v1 edits 10301-10306 and the genre list 10307, locked by the box 8
// above; the ID3v2 fields 10316-10327, locked by the box 13 above.
constexpr int V1FirstField = 10301, V1LastField = 10306, V1Genre = 10307;
constexpr int V1LockOffset = 8;
constexpr int V2FirstField = 10316, V2LastField = 10326, V2Genre = 10327;
constexpr int V2LockOffset = 13;
constexpr int V1Box = 10308, V2Box = 10328;
constexpr int V2Comment = 10321;
constexpr int StreamFirst = 10341, StreamLast = 10347;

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
  return LowerAscii(path.substr(dot + 1));
}

}  // namespace

TagEditorController::TagEditorController(Dialog& page, PageHost& host)
    : QObject(&page), page_(page), host_(host) {
  ConnectControls();
}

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
  struct LockGroup {
    int firstField, lastField, offset;
  };
  for (const LockGroup& group : {LockGroup{V1FirstField, V1Genre, V1LockOffset},
                                 LockGroup{V2FirstField, V2Genre, V2LockOffset}}) {
    for (int field = group.firstField; field <= group.lastField; ++field) {
      const int lock = field + group.offset;
      if (auto* box = page_.controlAs<QAbstractButton>(lock)) {
        connect(box, &QAbstractButton::clicked, this,
                [this, lock, field] { host_.EnableFieldByCheck(page_, lock, field); });
      }
    }
  }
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
  if (text && !text->empty()) shown = text::ApplyTextTransform(*text, transform);
  SetField(control, shown.value_or(std::string()));
}

void TagEditorController::SetField(int control, const std::string& text) {
  page_.setText(control, text);
  if (control == V2Comment) {
    commentPut_ = text;
    commentShown_ = page_.text(control);
  }
}

std::string TagEditorController::FieldText(int control) const {
  std::string shown = page_.text(control);
  if (control != V2Comment) return shown;
  if (shown == commentShown_) return commentPut_;
  // The edit separates its lines by LF; a comment's lines end in CR LF.
  std::string comment;
  comment.reserve(shown.size() + shown.size() / 8);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\n' && (i == 0 || shown[i - 1] != '\r')) comment.push_back('\r');
    comment.push_back(shown[i]);
  }
  return comment;
}

void TagEditorController::ClearTagEditorFields(int kind) {
  switch (kind) {
    case 0:
      ClearTagEditorFields(1);
      ClearTagEditorFields(2);
      break;
    case 1:
      page_.setChecked(V1Box, false);
      if (!page_.isChecked(V1Genre + V1LockOffset)) page_.setCurrentIndex(V1Genre, -1);
      for (int field = V1FirstField; field <= V1LastField; ++field) {
        if (!page_.isChecked(field + V1LockOffset)) page_.setText(field, {});
      }
      break;
    case 2:
      page_.setChecked(V2Box, false);
      if (!page_.isChecked(V2Genre + V2LockOffset)) {
        page_.setCurrentIndex(V2Genre, -1);
        page_.setText(V2Genre, {});
      }
      for (int field = V2FirstField; field <= V2LastField; ++field) {
        if (!page_.isChecked(field + V2LockOffset)) SetField(field, {});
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
  auto* combo = page_.controlAs<QComboBox>(V1Genre);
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
  combo->setCurrentIndex(-1);
}

void TagEditorController::ShowFocusedFile(const std::optional<std::string>& path) {
  if (!path) return;
  const std::optional<std::string> extension = ExtensionOf(*path);
  if (!extension) return;
  const text::TextTransform transform = PageTransform();

  tags::TagV2 v2;
  if (tags::ReadTagV2(v2, *path) && v2.present) {
    page_.setChecked(V2Box, true);
    for (const V2Field& row : V2Fields) ShowFieldText(row.field, row.lock, v2.text[row.slot], transform);
  } else {
    ClearTagEditorFields(2);
  }

  tags::TagV1 v1;
  if (tags::ReadTagV1(v1, *path) && v1.present) {
    page_.setChecked(V1Box, true);
    if (!page_.isChecked(10309)) page_.setText(10301, std::to_string(v1.track));
    if (!page_.isChecked(10313)) page_.setText(10305, v1.year);
    if (!page_.isChecked(10315)) SelectGenre(std::string(tags::GenreName(v1.genre)));
    ShowFieldText(10302, 10310, v1.title, transform);
    ShowFieldText(10303, 10311, v1.artist, transform);
    ShowFieldText(10304, 10312, v1.album, transform);
    ShowFieldText(10306, 10314, v1.comment, transform);
  } else {
    ClearTagEditorFields(1);
  }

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
    page_.setText(10344, std::to_string(tags::BitrateKbps(info)) +
                             (info.isVbr ? " (Variable)" : " (Constant)"));
    page_.setText(10345, std::to_string(tags::SampleRateHz(info)));
    page_.setText(10346, tags::ChannelModeText(info));
    page_.setText(10347, std::to_string(tags::FrameCount(info)));
  } else if (extension == "ogg") {
    // A folder opens as a stream too, with a length of its own: only a
    // regular file has a size and a first page to show.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    const std::streamoff length = in.tellg();
    page_.setText(10341, std::to_string(length < 0 ? 0 : length));
    // The capture pattern "OggS" and the stream structure version behind it.
    char head[5] = {};
    in.seekg(0);
    in.read(head, sizeof head);
    if (in.gcount() < static_cast<std::streamsize>(sizeof head)) return;
    std::string magic(head, 4);
    magic.resize(magic.find('\0') == std::string::npos ? 4 : magic.find('\0'));
    page_.setText(10342, FromQt(FileNameToQt(magic)) + " 1." +
                             std::to_string(static_cast<int>(static_cast<signed char>(head[4]))));
  }
}

}  // namespace vorel::ui
