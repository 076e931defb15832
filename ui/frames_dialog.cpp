// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frames_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "config/language_pack.h"
#include "jobs/tag_edit.h"
#include "tags/file_reader.h"
#include "tags/genres.h"
#include "tags/id3v2_frames.h"
#include "tags/tag_v1.h"
#include "ui/dialog_layer.h"
#include "ui/qt_text.h"
#include "ui/views_controls.h"

namespace vorel::ui {

namespace {

// Builds the dialog that lists a file's ID3v1 and ID3v2 tags as a two-level tree. The constructor
// opens the file, reads both tags and appends one top-level row for each, with the fields or
// frames hung below that row's first cell. The helpers make those rows in the column order of the
// header labels: frame, language, description, value, bytes. All reading happens in the
// constructor through a local reader, so the dialog shows the file as it was when opened.
QList<QStandardItem*> Row(const QStringList& texts) {
  QList<QStandardItem*> items;
  for (const QString& text : texts) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    items << item;
  }
  return items;
}

// The part after the last slash: "/music/a.mp3" gives "a.mp3". A path without a slash is used
// whole, and one that ends in a slash gives an empty name.
QString NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return FileNameToQt(slash == std::string::npos ? path : path.substr(slash + 1));
}

QString PackText(const config::LanguagePack& pack, int key, const char* fallback) {
  return ToQt(pack.LookupPackTextOr(views::text::Section, key, fallback));
}

// The ID3v1 row, its fields below it; "none" without a tag.
QList<QStandardItem*> V1Rows(const tags::TagV1& v1, const QString& none) {
  // Without a tag the value column says so and the row gets no children.
  QList<QStandardItem*> v1Row = Row({QStringLiteral("ID3v1"), QString(), QString(),
                                     v1.present ? QString() : none, QString()});
  QStandardItem* v1Group = v1Row.front();
  if (v1.present) {
    // Values are held as std::string because the track and genre texts are temporaries that must
    // outlive this statement. A track of 0 is listed as "0", not left blank.
    const std::pair<const char*, std::string> fields[] = {
        {"Track", std::to_string(v1.track)}, {"Title", v1.title},   {"Artist", v1.artist},
        {"Album", v1.album},                 {"Year", v1.year},     {"Genre", std::string(tags::GenreName(v1.genre))},
        {"Comment", v1.comment}};
    for (const auto& [label, value] : fields)
      v1Group->appendRow(Row({QString::fromLatin1(label), QString(), QString(), ToQt(value), QString()}));
  }
  return v1Row;
}

// A frame's value as the list shows it: a picture by its type, MIME type
// and size.
QString FrameValue(const tags::FrameInfo& frame, const config::LanguagePack& pack) {
  // Tests whether a type is there, not its value, so a picture of type 0 still counts as one.
  if (frame.pictureType) {
    // The pack's picture names lie at consecutive keys, so type 3 is looked up at FirstPictureType
    // + 3. The temporary string behind c_str() lives until the whole expression ends, long enough
    // for the lookup.
    return PackText(pack, views::text::FirstPictureType + *frame.pictureType,
                    std::string(tags::PictureTypeName(*frame.pictureType)).c_str()) +
           QLatin1String(", ") + ToQt(frame.mime) + QLatin1String(", ") +
           PackText(pack, views::text::PictureBytes, "%1 bytes")
               .arg(static_cast<qulonglong>(frame.data.size()));
  }
  if (frame.hasText) return ToQt(frame.text);
  return QString();
}

// The ID3v2 row with the tag's size, its frames below it, listed as
// `vorel-cli show` lists them; why it cannot be read, or "none".
QList<QStandardItem*> V2Rows(const Result<tags::TagV2>& v2, const config::LanguagePack& pack,
                             const QString& none) {
  if (!v2) return Row({QStringLiteral("ID3v2"), QString(), QString(), ToQt(v2.error().Text())});
  if (!v2->present) return Row({QStringLiteral("ID3v2"), QString(), QString(), none, QString()});
  const std::vector<tags::FrameInfo> frames = tags::ListFrames(*v2, tags::TagWriteOptions{});
  auto* v2Group = new QStandardItem(QStringLiteral("ID3v2.%1").arg(v2->version));
  v2Group->setEditable(false);
  QList<QStandardItem*> header{v2Group};
  // Three blank cells fill columns 1 to 3, so the tag size lands in column 4, under the bytes
  // heading.
  for (int i = 0; i < 3; ++i) header << new QStandardItem();
  header << new QStandardItem(QString::number(static_cast<qulonglong>(v2->tagSize)));
  // These items were not made by Row, and a new QStandardItem is editable until told otherwise.
  for (QStandardItem* item : header) item->setEditable(false);
  for (const tags::FrameInfo& frame : frames) {
    v2Group->appendRow(Row({ToQt(frame.id), ToQt(frame.language), ToQt(frame.description),
                            FrameValue(frame, pack), QString::number(static_cast<qulonglong>(frame.size))}));
  }
  return header;
}

}  // namespace

FramesDialog::FramesDialog(const std::string& path, const config::LanguagePack& pack,
                           const tags::ReadOptions& options, QWidget* parent)
    : QDialog(parent), rows_(new QStandardItemModel(this)), view_(new QTreeView(this)) {
  auto text = [&pack](int key, const char* fallback) { return PackText(pack, key, fallback); };
  setWindowTitle(text(views::text::FramesOf, "Frames of %1").arg(NameOf(path)));
  namespace t = views::text;
  // The order of these labels fixes what each position in a Row call means; change both together.
  rows_->setHorizontalHeaderLabels({text(t::FrameHeading, "Frame"), text(t::LanguageHeading, "Lang."),
                                    text(t::DescriptionHeading, "Description"),
                                    text(t::ValueHeading, "Value"), text(t::BytesHeading, "Bytes")});
  const QString none = text(t::NoTags, "none");

  tags::FileReader file;
  // When the file cannot be opened, the reason is the only row and neither tag is read.
  if (const Result<void> opened = file.Open(path); !opened) {
    rows_->appendRow(Row({ToQt(opened.error().Text())}));
  } else {
    tags::TagV1 v1;
    (void)tags::ReadTagV1(v1, file, options);  // no block: the record says none
    rows_->appendRow(V1Rows(v1, none));
    rows_->appendRow(V2Rows(jobs::ReadTagV2ForWrite(file, options), pack, none));
  }

  view_->setModel(rows_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setUniformRowHeights(true);
  // Expands only rows that already exist, so it follows the filling of the model. It also precedes
  // the column sizing below, which measures expanded rows and would miss the frames of a collapsed
  // group.
  view_->expandAll();
  ApplyFieldColours(view_);
  for (int c = 0; c < rows_->columnCount(); ++c) view_->resizeColumnToContents(c);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(text(views::text::Close, "Close"));
  // The Close button has the reject role, so pressing it emits rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_, 1);
  layout->addWidget(buttons);
  // Each side is limited separately to nine tenths of the parent's window: a window of 800 by 400
  // allows 720 by 360, giving 640 by 360.
  resize(QSize(640, 420).boundedTo(parent ? parent->window()->size() * 0.9 : QSize(640, 420)));
}

}  // namespace vorel::ui
