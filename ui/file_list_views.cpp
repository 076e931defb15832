// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_list_views.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QFile>
#include <QHelpEvent>
#include <QToolTip>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QUrl>

#include "config/language_pack.h"
#include "jobs/tag_cache.h"
#include "ui/folder_panel.h"
#include "ui/qt_text.h"
#include "ui/views_controls.h"
#include "ui/window_reading.h"

namespace vorel::ui {

// Marks each audio file in the folder list with the tags it carries and gives that list its
// context menu and F5 refresh. FileListViews puts a TagMarkDelegate on the panel's view; painting
// or a tooltip asks MarkOf for the row's mark, which goes through TagMark to the window's tag
// cache. The delegate and the commands read the panel's live FileList by reference, so a refill
// needs no update here. Refresh and selection go back through FolderPanel, which owns the entries.
QString TagMark(const std::string& path, const QString& none, const jobs::TagReading& reading) {
  const jobs::FileTagFields fields =
      reading.cache.Load(path, jobs::TagSource::V2AndV1, reading.options);
  // Tested first, so a failed read shows "?" and is not taken for a file without tags.
  if (!fields.readError.empty()) return QStringLiteral("?");
  QStringList parts;
  if (fields.v1Present) parts << QStringLiteral("v1");
  // With an ID3v1 tag and v2Version 3 the parts join to "v1 v2.3".
  if (fields.v2Usable) parts << QStringLiteral("v2.%1").arg(fields.v2Version);
  return parts.isEmpty() ? none : parts.join(QLatin1Char(' '));
}

TagMarkDelegate::TagMarkDelegate(const jobs::FileList& list, std::function<QString(int key)> text,
                                 WindowReading& reading, QObject* parent)
    : HotItemDelegate(parent), list_(list), text_(std::move(text)), reading_(reading) {}

// Answers only tooltip requests on rows that have a mark; the base class handles the rest.
bool TagMarkDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
  const QString mark = MarkOf(index.row());
  if (event->type() != QEvent::ToolTip || mark.isEmpty())
    return HotItemDelegate::helpEvent(event, view, option, index);
  QToolTip::showText(event->globalPos(),
                     index.data().toString() + QLatin1Char('\n') +
                         (text_ ? text_(views::text::TagsHeading) : QString()) +
                         QLatin1String(": ") + mark,
                     view);
  return true;
}

QString TagMarkDelegate::MarkOf(int row) const {
  // An invalid index has row -1, which must be refused before the cast to an unsigned type.
  if (row < 0 || static_cast<std::size_t>(row) >= list_.entries.size()) return {};
  const jobs::FileListEntry& entry = list_.entries[static_cast<std::size_t>(row)];
  if (entry.kind != jobs::KindFile) return {};
  return TagMark(jobs::EntryPath(list_, entry), text_ ? text_(views::text::NoTags) : QString(),
                 reading_.Reading());
}

// Draws in two passes: the name in a narrowed row, then an emptied item for the background at the
// right, with the mark over it.
void TagMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const QString mark = MarkOf(index.row());
  if (mark.isEmpty()) {
    HotItemDelegate::paint(painter, option, index);
    return;
  }
  // The name takes the row but the mark's room at its right end.
  const QFontMetrics metrics(option.font);
  // A mark 40 pixels wide with an average character of 6 takes 52: one character of space on each
  // side.
  const int room = metrics.horizontalAdvance(mark) + metrics.averageCharWidth() * 2;
  QStyleOptionViewItem name = option;
  name.rect.setRight(option.rect.right() - room);
  HotItemDelegate::paint(painter, name, index);

  QStyleOptionViewItem badge = option;
  // This fills in the row's text and icon again, so both are cleared after it, not before.
  initStyleOption(&badge, index);
  badge.rect.setLeft(name.rect.right() + 1);
  badge.text.clear();
  badge.icon = QIcon();
  badge.features &= ~QStyleOptionViewItem::HasDecoration;
  // Otherwise a second focus frame could appear around the mark alone.
  badge.state &= ~QStyle::State_HasFocus;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &badge, painter, widget);
  // The painter is shared with the rows drawn next, so its pen and font must be restored.
  painter->save();
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(option.font);
  painter->drawText(badge.rect.adjusted(0, 0, -metrics.averageCharWidth(), 0),
                    Qt::AlignRight | Qt::AlignVCenter, mark);
  painter->restore();
}

FileListViews::FileListViews(FolderPanel& folders, const config::LanguagePack& pack,
                             WindowReading& reading, std::function<void(const QUrl&)> openUrl,
                             QWidget* window)
    : QObject(window), folders_(folders), pack_(pack), openUrl_(std::move(openUrl)) {
  QTreeView* view = folders_.FileListView();
  // Replaces the delegate that FolderPanel installed. The view does not own its delegate, so the
  // view is passed as parent to free it.
  marks_ = new TagMarkDelegate(
      folders_.Files(),
      [this](int key) {
        return Text(key, key == views::text::NoTags ? "none" : key == views::text::TagsHeading ? "Tags" : "");
      },
      reading, view);
  view->setItemDelegate(marks_);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
    QMenu* menu = MakeContextMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once, so the menu deletes itself on closing.
    menu->popup(view->viewport()->mapToGlobal(at));
  });
  refresh_ = new QAction(window);
  refresh_->setShortcut(QKeySequence(Qt::Key_F5));
  refresh_->setShortcutContext(Qt::WindowShortcut);
  connect(refresh_, &QAction::triggered, this, [this] { Refresh(); });
  // A shortcut works only once its action belongs to a widget; on the window, F5 does not need the
  // list to have the focus.
  window->addAction(refresh_);
}

QString FileListViews::Text(int key, const char* fallback) const {
  return ToQt(pack_.LookupPackTextOr(views::text::Section, key, fallback));
}

// A listing of all files can hold files from subfolders, so the selected file's own path decides.
std::string FileListViews::ContainingFolder() const {
  const jobs::FileList& list = folders_.Files();
  for (const jobs::FileListEntry& entry : list.entries) {
    if (!entry.selected || entry.kind != jobs::KindFile) continue;
    const std::string path = jobs::EntryPath(list, entry);
    const std::size_t slash = path.rfind('/');
    // "/music/a.mp3" gives "/music"; "/a.mp3" has its slash at 0 and gives "/", not an empty path.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
  }
  return list.currentFolder;
}

void FileListViews::Refresh() {
  if (!folders_.isEnabled()) return;
  folders_.Refill();
}

QMenu* FileListViews::MakeContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  QAction* open = menu->addAction(Text(views::text::OpenFolder, "Open the containing folder"), this, [this] {
    // Worked out when the command is chosen, from the selection at that moment.
    const std::string folder = ContainingFolder();
    if (openUrl_) openUrl_(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder))));
  });
  open->setEnabled(!folders_.Files().currentFolder.empty() || folders_.SelectedFileCount() > 0);
  QAction* refresh = menu->addAction(Text(views::text::Refresh, "Refresh"), this, [this] { Refresh(); });
  refresh->setShortcut(QKeySequence(Qt::Key_F5));
  menu->addSeparator();
  menu->addAction(Text(views::text::SelectAll, "Select all"), &folders_, [this] { folders_.SelectAll(); });
  // DeselectAll ends by selecting entry 0, so the list keeps a selected row.
  menu->addAction(Text(views::text::SelectNone, "Select none"), &folders_, [this] { folders_.DeselectAll(); });
  return menu;
}

}  // namespace vorel::ui
