// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_list_model.h"

#include "ui/dialog_layer.h"
#include "ui/qt_text.h"

namespace vorel::ui {

namespace {

// Pairs a theme icon name with the bundled picture used when the icon theme lacks it; the table
// below is indexed by the numeric EntryKind, so its order must follow that enum.
struct KindPicture {
  const char* theme;     // freedesktop icon name
  const char* fallback;  // bundled picture
};

// By EntryKind value: folder, up entry, audio file, removable, fixed,
// CD-ROM, network.
constexpr KindPicture KindPictures[] = {
    {"folder", ":/icons/ico23.png"},
    {"go-up", ":/icons/ico24.png"},
    {"audio-x-generic", ":/icons/ico25.png"},
    {"drive-removable-media", ":/icons/ico26.png"},
    {"drive-harddisk", ":/icons/ico27.png"},
    {"drive-optical", ":/icons/ico28.png"},
    {"folder-remote", ":/icons/ico29.png"},
};

}  // namespace

QIcon FileListModel::KindIcon(jobs::EntryKind kind) {
  // A kind past the table's end, such as 7 with seven rows, takes the audio file's row instead of
  // reading out of bounds.
  const KindPicture& p = KindPictures[kind < std::size(KindPictures) ? kind : jobs::KindFile];
  return QIcon::fromTheme(QString::fromLatin1(p.theme), BundledIcon(QString::fromLatin1(p.fallback)));
}

// Keeps a reference to the list, not a copy, so the list must outlive the model; the icons are
// looked up once here, and data() then only indexes them.
FileListModel::FileListModel(const jobs::FileList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    icons_[i] = KindIcon(static_cast<jobs::EntryKind>(i));
  }
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  // Entries have no children, so a valid parent gives 0 and the tree view stays flat.
  return parent.isValid() ? 0 : static_cast<int>(list_.entries.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(list_.entries.size())) return {};
  const jobs::FileListEntry& entry = list_.entries[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return FileNameToQt(entry.text);
    case Qt::DecorationRole:
      return icons_[entry.kind < icons_.size() ? entry.kind : jobs::KindFile];
    default:
      return {};
  }
}

void HotItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // The base call goes first because it may set the font from the model, which would drop the
  // underline.
  QStyledItemDelegate::initStyleOption(option, index);
  if (option->state & QStyle::State_MouseOver) option->font.setUnderline(true);
}

}  // namespace vorel::ui
