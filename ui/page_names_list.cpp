// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_names_list.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>

#include "config/language_pack.h"
#include "config/settings_store.h"
#include "jobs/names_list.h"
#include "text/transform.h"
#include "ui/lazy_preview_model.h"
#include "ui/name_check_text.h"
#include "ui/names_list_controller.h"
#include "ui/qt_text.h"
#include "ui/start_values.h"
#include "ui/views_controls.h"

namespace vorel::ui {

namespace {

constexpr ControlId NamesEdit = ids::names_list::NamesText;
// The "with" edit of the replace row: the names text takes the room behind
// it when the page grows.
constexpr ControlId ReplaceWithEdit = ids::shared::ReplaceWith;

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

NamesListPage::NamesListPage(PageHost& host, QWidget* parent)
    : Page(106, host, parent),
      controller_(new NamesListController(*this, host)),
      namesEdit_(controlAs<QPlainTextEdit>(NamesEdit)),
      previewView_(controlAs<QTreeView>(views::NamesPreviewList)),
      preview_(new LazyPreviewModel(this)) {
  struct Beside {
    ControlId id;
    const char* icon;
  };
  namespace N = ids::names_list;
  for (Beside b : {Beside{N::Replace, ":/icons/ico46.png"}, Beside{N::NumberLines, ":/icons/ico46.png"},
                   Beside{N::Tidy, ":/icons/ico47.png"}, Beside{N::CutStarts, ":/icons/ico48.png"},
                   Beside{N::CutEnds, ":/icons/ico49.png"}, Beside{N::Clear, ":/icons/ico50.png"}}) {
    addIconBeside(b.id, BundledIcon(QString::fromLatin1(b.icon)));
  }
  previewView_->setModel(preview_);
  previewView_->setSelectionMode(QAbstractItemView::SingleSelection);
  previewView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  previewView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The names text grows with the page as the preview does: the column
  // behind the replace row's last edit stretches too.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int at = grid->indexOf(control(ReplaceWithEdit));
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    if (at >= 0) {
      grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
      grid->setColumnStretch(column + columnSpan, 1);
    }
  }
  connect(namesEdit_, &QPlainTextEdit::textChanged, this, [this] { ShowPreviewNames(); });
  ShowPreviewNames();
}

void NamesListPage::GiveStartValues(const config::SettingsStore& settings) {
  using namespace config::keys;
  SetSpin(*this, ids::shared::StartSpin, 0, 32767, settings.ReadInt(NameTxtStart));
  SetSpin(*this, ids::shared::StepSpin, 1, 32767, settings.ReadInt(NameTxtStep));
  SetSpin(*this, ids::shared::DigitsSpin, 1, 32767, settings.ReadInt(NameTxtCol));
  SetSpin(*this, ids::names_list::CutStartsSpin, 1, 32767, 1);
  SetSpin(*this, ids::names_list::CutEndsSpin, 1, 32767, 1);
  {
    QSignalBlocker block(control(ids::names_list::TextAfter));
    setText(ids::names_list::TextAfter, settings.ReadText(NameTxtTextAfter));
  }
  // The rename page's headings: the same old and new names.
  preview_->SetHeadings({ToQt(host_.Pack().LookupPackText(config::pack::rename::OldNameHeading)),
                         ToQt(host_.Pack().LookupPackText(config::pack::rename::NewNameHeading))});
  SizeColumns();
}

jobs::NamesText NamesListPage::Names() const { return controller_->Names(); }

LazyPreviewModel::MakeRow NamesListPage::RowMaker() const {
  // The rows hold the text they were made from, so a row made late shows
  // the text of its preview.
  return [names = names_, lines = lines_, rules = host_.NewNameRules(),
          refusals = NameRefusalTextsOf(host_.Pack())](const std::string& path, std::size_t i) {
    const auto index = static_cast<std::uint32_t>(i);
    const std::optional<std::string> renamed = jobs::NameLinePath(path, index, *lines);
    LazyPreviewModel::Row row;
    row.unchanged = !renamed || *renamed == path;
    row.texts = {NameOf(path), NameOf(renamed.value_or(path))};
    // A refused name is shown with the reason; the run leaves the file.
    if (!row.unchanged && !jobs::NameLineRefusal(path, index, *lines, rules).empty()) {
      row.texts[1] = ShownNewName(
          row.texts[1], jobs::ClassifyNewName(text::RemoveForbiddenNameChars((*lines)[i]), rules),
          refusals);
      row.unchanged = true;
    }
    return row;
  };
}

void NamesListPage::ShowPreviewFiles() {
  // The job's order: the selected files as the list shows them, the n-th
  // taking line n.
  preview_->ShowFiles(host_.EntryPaths(), host_.SelectedFilePicks(), RowMaker());
}

void NamesListPage::ShowPreviewNames() {
  auto names = std::make_shared<const jobs::NamesText>(controller_->Names());
  lines_ = std::make_shared<const std::vector<std::string_view>>(jobs::SplitNamesLines(*names));
  names_ = std::move(names);
  preview_->ShowOptions(RowMaker());
}

void NamesListPage::SizeColumns() {
  const int edge = previewView_->frameWidth();
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, previewView_);
  const int t = std::max(0, previewView_->width() - 2 * edge - scroll);
  previewView_->setColumnWidth(0, t / 2);
  previewView_->setColumnWidth(1, t - t / 2);
}

void NamesListPage::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  SizeColumns();
}

}  // namespace vorel::ui
