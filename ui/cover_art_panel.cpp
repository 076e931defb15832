// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/cover_art_panel.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QSaveFile>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/error.h"
#include "config/language_pack.h"
#include "jobs/tag_cache.h"
#include "jobs/tag_edit.h"
#include "ui/dialog_layer.h"
#include "ui/frames_dialog.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/views_controls.h"

namespace vorel::ui {

namespace {

// Shows the focused file's picture in the tag editor and writes changes to it. ShowFile reads the
// tag, keeps the file in path_ and the chosen frame in shown_, and the save, remove and button
// state code works from these two members. A chosen file and a dropped one both end in
// SetPictureFromFile; setting and removing then share RunOverSelection, which asks, hands the
// edits to the host and calls ShowFile again. The constructor must find the buttons before
// ApplyTexts and Clear, which use them, so those two run last.
constexpr std::uint8_t FrontCover = 3;
// A picture file larger than this is refused before it is read: no cover
// needs it, and every selected file would carry it.
constexpr qint64 MaxPictureBytes = qint64{16} << 20;

// The host's and the tag code's paths are byte strings; Qt's file classes and dialogs take
// QString. This and RawPath convert with QFile's file name encoding in both directions, so the two
// must stay a matching pair.
QString LocalPath(const std::string& raw) {
  return QFile::decodeName(QByteArray::fromStdString(raw));
}

std::string RawPath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The local file that a drop carries, if it carries exactly one.
std::optional<QString> DroppedFile(const QMimeData* mime) {
  // A drop of two or more URLs is refused as a whole instead of taking the first, since the panel
  // can set just one picture.
  if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return std::nullopt;
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

// The default for choose_; SetFileChooser can put another function in its place. Qt returns an
// empty name when the user cancels, which becomes nullopt here so that callers need a single test.
std::optional<std::string> ChooseWithDesktop(QWidget* owner, bool save, const QString& title,
                                             const QString& suggested, const QString& images) {
  const QString filter = images + QStringLiteral(" (*.jpg *.jpeg *.png *.gif *.webp *.bmp)");
  const QString chosen = save ? QFileDialog::getSaveFileName(owner, title, suggested, filter)
                              : QFileDialog::getOpenFileName(owner, title, suggested, filter);
  if (chosen.isEmpty()) return std::nullopt;
  return RawPath(chosen);
}

// The file's name extension for a picture's MIME type.
QString ExtensionOf(const std::string& mime) {
  if (mime == "image/png") return QStringLiteral("png");
  if (mime == "image/gif") return QStringLiteral("gif");
  if (mime == "image/webp") return QStringLiteral("webp");
  if (mime == "image/bmp") return QStringLiteral("bmp");
  // Any other type, image/jpeg included, gets "jpg".
  return QStringLiteral("jpg");
}

// The desktop theme's icon, else a letter drawn in the button's text colour.
QIcon ButtonIcon(const QWidget* button, const char* themeIcon, const char* glyph) {
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeIcon));
  if (!icon.isNull()) return icon;
  const qreal ratio = button->devicePixelRatioF();
  // The pixmap is made in device pixels and then told its ratio, so the painter below still works
  // in a 16 by 16 square. At a ratio of 2 it holds 32 by 32 pixels.
  QPixmap pixmap(QSize(16, 16) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = button->font();
  font.setPixelSize(14);
  font.setBold(true);
  painter.setFont(font);
  // The active colour: the icon makes its own greyed form for a disabled button.
  painter.setPen(button->palette().color(QPalette::Active, QPalette::ButtonText));
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(glyph));
  // The painter must let go of the pixmap before the icon is made from it.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

// A front cover ends the search at once; otherwise the first frame with a picture type is
// remembered and returned after the loop. Types 4, 0, 3 give the frame with 3, and types 4, 0 give
// the one with 4. The result has a picture type whenever it has a value, and ShowFile and
// RemovePicture dereference it on that ground.
std::optional<tags::FrameInfo> ShownPicture(const std::vector<tags::FrameInfo>& frames) {
  const tags::FrameInfo* first = nullptr;
  for (const tags::FrameInfo& frame : frames) {
    if (!frame.pictureType) continue;
    if (*frame.pictureType == FrontCover) return frame;
    if (!first) first = &frame;
  }
  if (first) return *first;
  return std::nullopt;
}

// The panel is a child of the page and the two labels are children of the group box, so Qt deletes
// them with their parents.
CoverArtPanel::CoverArtPanel(Dialog& page, PageHost& host)
    : QObject(&page),
      page_(page),
      host_(host),
      box_(page.controlAs<QGroupBox>(views::CoverArtBox)) {
  box_->setFlat(true);
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(1);
  picture_ = new QLabel(box_);
  picture_->setObjectName(QStringLiteral("coverPicture"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);
  // With the size hints ignored, a new pixmap cannot push the layout wider. Otherwise the label
  // would grow to its picture, and ShowFile would scale the next picture to the grown label.
  picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  picture_->setAcceptDrops(true);
  // Drag and drop events go to the label, not to the panel, so the panel sees them through this
  // filter; without setAcceptDrops Qt would send none.
  picture_->installEventFilter(this);
  info_ = new QLabel(box_);
  info_->setObjectName(QStringLiteral("coverInfo"));
  info_->setWordWrap(true);
  info_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  info_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont small = info_->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  info_->setFont(small);
  // The text shown in place of a picture ("No picture", the image's type)
  // breaks between its words and takes the small font: the frame is about
  // as wide as ten characters.
  picture_->setWordWrap(true);
  picture_->setFont(small);
  column->addWidget(picture_, 1);
  column->addWidget(info_, 0);
  set_ = page.controlAs<QPushButton>(views::SetPictureButton);
  save_ = page.controlAs<QPushButton>(views::SavePictureButton);
  remove_ = page.controlAs<QPushButton>(views::RemovePictureButton);
  frames_ = page.controlAs<QPushButton>(views::AllFramesButton);
  connect(set_, &QPushButton::clicked, this, [this] { ChooseAndSetPicture(); });
  connect(save_, &QPushButton::clicked, this, [this] { SavePicture(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemovePicture(); });
  connect(frames_, &QPushButton::clicked, this, [this] { ShowAllFrames(); });
  // The filter's name is looked up at each call, so it follows the language pack in use at that
  // moment.
  choose_ = [this](QWidget* owner, bool save, const QString& title, const QString& suggested) {
    return ChooseWithDesktop(owner, save, title, suggested, Text(views::text::Images, "Images"));
  };
  ApplyTexts();
  Clear();
}

QString CoverArtPanel::Text(int key, const char* fallback) const {
  return ToQt(host_.Pack().LookupPackTextOr(views::text::Section, key, fallback));
}

// May be called again after a change of language. It leaves the text in the picture and info
// labels alone; that is made anew by the next ShowFile.
void CoverArtPanel::ApplyTexts() {
  namespace t = views::text;
  box_->setAccessibleName(Text(t::Cover, "Cover"));
  picture_->setAccessibleName(Text(t::Cover, "Cover"));
  struct Named {
    QPushButton* button;
    int key;
    const char* fallback;
    const char* icon;
    const char* glyph;
  };
  for (const Named& n : {Named{set_, t::SetPicture, "Picture...", "insert-image", "+"},
                         Named{save_, t::SavePicture, "Save as...", "document-save-as", "\u2193"},
                         Named{remove_, t::RemovePicture, "Remove", "edit-delete", "\u00d7"},
                         Named{frames_, t::AllFrames, "All frames...", "document-properties", "\u2261"}}) {
    // Tooltips and accessible names have no mnemonics, so a "&" from the pack would show up as a
    // character.
    const QString text = Text(n.key, n.fallback).remove(QLatin1Char('&'));
    n.button->setToolTip(text);
    n.button->setAccessibleName(text);
    n.button->setIcon(ButtonIcon(n.button, n.icon, n.glyph));
    n.button->setIconSize(QSize(16, 16));
  }
}

void CoverArtPanel::Clear() {
  path_.reset();
  shown_.reset();
  picture_->clear();
  info_->clear();
  UpdateButtons();
}

void CoverArtPanel::UpdateButtons() {
  const bool files = host_.SelectedFileCount() > 0 || path_.has_value();
  set_->setEnabled(files);
  save_->setEnabled(shown_.has_value());
  // With several files selected the focused one may have no picture while others have one, so the
  // button stays usable then.
  remove_->setEnabled(shown_.has_value() || host_.SelectedFileCount() > 1);
  frames_->setEnabled(path_.has_value());
}

// The argument may be path_ itself, as in the call from RunOverSelection. Clearing path_ before
// the argument has been read would therefore lose the path.
void CoverArtPanel::ShowFile(const std::optional<std::string>& path) {
  if (!path) {
    Clear();
    return;
  }
  path_ = path;
  shown_.reset();
  picture_->clear();
  Result<tags::TagV2> tag = jobs::ReadTagV2ForWrite(*path, host_.Reading().options);
  // A tag that cannot be read, a file without a tag and a tag without pictures all leave shown_
  // empty and end in the "No picture" branch.
  if (tag && tag->present) shown_ = ShownPicture(tags::ListFrames(*tag, host_.TagWrites()));
  if (!shown_) {
    picture_->setText(Text(views::text::NoPicture, "No picture"));
    info_->clear();
    UpdateButtons();
    return;
  }
  const QByteArray bytes = QByteArray::fromStdString(shown_->data);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  QPixmap pixmap;
  // The picture fits a square two pixels short of the label's shorter side, and never under 16. A
  // label of 120 by 100 gives 98.
  const int side = std::max(16, std::min(picture_->width(), picture_->height()) - 2);
  // An image that Qt cannot decode is still kept in shown_, so it can be saved or removed; its
  // MIME type is shown in its place.
  if (pixmap.loadFromData(bytes)) {
    picture_->setPixmap(pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    picture_->setText(ToQt(shown_->mime));
  }
  // The pack holds the names of the types one after another, so type 3 is looked up at
  // FirstPictureType + 3. The temporary string behind c_str() lives until the whole statement
  // ends, which covers the call to Text.
  const QString type = Text(views::text::FirstPictureType + *shown_->pictureType,
                            std::string(tags::PictureTypeName(*shown_->pictureType)).c_str());
  const QString count = QString::number(static_cast<qulonglong>(shown_->data.size()));
  // The reader's size is invalid when it cannot tell the dimensions from the data; then just the
  // byte count is shown.
  QString measures = size.isValid()
                         ? Text(views::text::PictureSize, "%1 x %2 px, %3 bytes")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(count)
                         : Text(views::text::PictureBytes, "%1 bytes").arg(count);
  info_->setText(type + QLatin1Char('\n') + measures);
  info_->setToolTip(type + QLatin1String(", ") + ToQt(shown_->mime) + QLatin1String(", ") + measures);
  UpdateButtons();
}

// Returns false, with nothing written, when no file is selected or the question is declined. The
// question's key also picks the fallback text, so a further kind of question needs its own
// fallback here.
bool CoverArtPanel::RunOverSelection(std::vector<tags::FrameEdit> edits, int question) {
  const std::size_t files = host_.SelectedFileCount();
  if (files == 0) return false;
  if (files > 1) {
    const QString asked =
        Text(question, question == views::text::SetForAll ? "Set the picture of %1 files?"
                                                          : "Remove the pictures of %1 files?")
            .arg(files);
    if (QMessageBox::question(&page_, QString(), asked, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes) != QMessageBox::Yes) {
      return false;
    }
  }
  // The tag edit job with no field locked and several files: only the
  // picture changes; every other frame and the ID3v1 block stay. Its end
  // shows the focused file again; the status bar reports the run.
  jobs::TagEditForm form;
  form.singleFile = false;
  form.frameEdits = std::move(edits);
  host_.RunTagEditForm(std::move(form));
  ShowFile(path_);
  return true;
}

// Each failure puts its reason in `why`, and the selection is touched only when that is still
// empty at the end.
void CoverArtPanel::SetPictureFromFile(const std::string& imagePath) {
  QFile file(LocalPath(imagePath));
  QString why;
  std::string data;
  if (!file.open(QIODevice::ReadOnly)) {
    // A file of exactly 16777216 bytes still passes the size test below; one byte more is refused.
    why = file.errorString();
  } else if (file.size() > MaxPictureBytes) {
    why = ToQt(Error::FromErrno(EFBIG).Text());
  } else {
    const QByteArray bytes = file.readAll();
    data.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  // The removal stands before the addition. In the other order, the removal by type would also
  // match the new picture.
  std::vector<tags::FrameEdit> edits(2);
  // The front cover is replaced, whatever its description; other pictures stay.
  edits[0].kind = tags::FrameEdit::Kind::RemovePictures;
  edits[0].pictureType = FrontCover;
  edits[1].kind = tags::FrameEdit::Kind::AddPicture;
  edits[1].pictureType = FrontCover;
  // The type is found from the bytes, not from the file's name, and must be taken before the next
  // line moves the data away.
  edits[1].mime = std::string(tags::PictureMimeType(data));
  edits[1].data = std::move(data);
  if (why.isEmpty()) {
    if (const Result<void> checked = tags::CheckFrameEdit(edits[1]); !checked)
      why = ToQt(checked.error().Text());
  }
  if (!why.isEmpty()) {
    QMessageBox::warning(&page_, QString(),
                         Text(views::text::NotAPicture, "The file is no picture that can be stored: %1").arg(why));
    return;
  }
  RunOverSelection(std::move(edits), views::text::SetForAll);
}

void CoverArtPanel::ChooseAndSetPicture() {
  if (!choose_) return;
  const std::optional<std::string> chosen =
      choose_(&page_, false, Text(views::text::ChoosePicture, "Choose a picture"), QString());
  if (chosen) SetPictureFromFile(*chosen);
}

void CoverArtPanel::SavePicture() {
  if (!shown_ || !choose_ || !path_) return;
  QString suggested = LocalPath(*path_);
  const int dot = suggested.lastIndexOf(QLatin1Char('.'));
  // A dot counts as the start of an extension only after the last slash. "/music/song.mp3" becomes
  // "/music/song", while "/music/a.b/song" keeps its whole name because its dot belongs to a
  // folder.
  if (dot > suggested.lastIndexOf(QLatin1Char('/'))) suggested.truncate(dot);
  suggested += QLatin1Char('.') + ExtensionOf(shown_->mime);
  const std::optional<std::string> target =
      choose_(&page_, true, Text(views::text::SavePictureTitle, "Save the picture"), suggested);
  if (!target) return;
  // Written to a temporary that takes the name only when it is whole.
  QSaveFile out(LocalPath(*target));
  const QByteArray bytes = QByteArray::fromStdString(shown_->data);
  // The steps stop at the first failure. Without a commit, QSaveFile drops its temporary and a
  // file already at the target keeps its content.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    QMessageBox::warning(&page_, QString(), LocalPath(*target) + QLatin1String(": ") + out.errorString());
  }
}

void CoverArtPanel::RemovePicture() {
  // The picture the panel shows goes: its type, from every selected file.
  tags::FrameEdit edit;
  edit.kind = tags::FrameEdit::Kind::RemovePictures;
  // With no picture shown, which UpdateButtons allows for several selected files, the front cover
  // is the type to remove.
  edit.pictureType = shown_ ? *shown_->pictureType : FrontCover;
  RunOverSelection({edit}, views::text::RemoveForAll);
}

void CoverArtPanel::ShowAllFrames() {
  if (!path_) return;
  FramesDialog dialog(*path_, host_.Pack(), host_.Reading().options, &page_);
  dialog.exec();
}

bool CoverArtPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != picture_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData()) && host_.SelectedFileCount() > 0) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<QString> file = DroppedFile(drop->mimeData());
      if (!file) {
        drop->ignore();
        return true;
      }
      // Accepted before the picture is set, because that call can open message boxes and returns
      // only after they are closed.
      drop->acceptProposedAction();
      SetPictureFromFile(RawPath(*file));
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace vorel::ui
