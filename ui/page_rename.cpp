// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_rename.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>

#include "config/settings_store.h"
#include "jobs/masks.h"
#include "text/transform.h"
#include "ui/qt_text.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"
#include "config/language_pack.h"
#include "ui/start_values.h"

namespace vorel::ui {

RenamePage::RenamePage(PageHost& host, QWidget* parent)
    : Page(104, host, parent), controller_(new RenameController(*this, host)) {
  auto* view = controlAs<QTreeView>(10456);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #c8c8c8; }"));
}

void RenamePage::GiveStartValues(const config::SettingsStore& settings) {
  using namespace config::keys;
  SetCheck(*this, 10442, settings.ReadBool(GrRenTrim));
  SetCheck(*this, 10443, settings.ReadBool(GrRenRandom));
  SetSpin(*this, 10449, 0, 32767, settings.ReadInt(GrRenStart));
  SetSpin(*this, 10451, 1, 32767, settings.ReadInt(GrRenStep));
  SetSpin(*this, 10453, 1, 32767, settings.ReadInt(GrRenCol));
  FillTagSource(*this, host_.Pack(), settings.ReadInt(GrRenTag));
  FillTransliteration(*this, host_.Pack(), settings.ReadInt(GrRenTranslit));
  SelectCase(*this, settings.ReadInt(GrRenRegistr));
  FillMasks(*this, jobs::RenameMaskPresets, settings.ReadText(GrRenMask));
}

jobs::RenameOptions RenamePage::Options() const {
  jobs::RenameOptions options;
  options.tagSource = static_cast<jobs::TagSource>(static_cast<std::uint8_t>(currentIndex(10401)));
  options.trim = isChecked(10442);
  options.random = isChecked(10443);
  options.start = ReadNumber(text(10448));
  options.step = ReadNumber(text(10450));
  options.digits = text(10452);
  options.mask = controller_->CurrentMask();
  options.replaceWhat = text(10454);
  options.replaceWith = text(10455);
  options.transform = text::MakeTextTransform(currentIndex(10030), currentIndex(10031));
  return options;
}

void RenamePage::ShowPreviewFiles(std::shared_ptr<const std::vector<std::string>> paths,
                                  std::vector<std::uint32_t> picks,
                                  const jobs::RenameOptions& options, jobs::RandomOrder order) {
  controller_->ShowPreviewFiles(std::move(paths), std::move(picks), options, std::move(order));
  SizeColumns();
}

void RenamePage::ShowPreviewOptions(const jobs::RenameOptions& options,
                                    jobs::RandomOrder order) {
  controller_->ShowPreviewOptions(options, std::move(order));
}

jobs::RenamePreviewRows RenamePage::PreviewRows() const {
  return controller_->PreviewModel().Rows();
}

void RenamePage::MakePreviewColumns(const std::string& oldHeading, const std::string& newHeading) {
  controller_->PreviewModel().SetHeadings(QStringLiteral("Dir"), ToQt(oldHeading),
                                          ToQt(newHeading));
  controller_->PreviewModel().SetRefusalTexts(NameRefusalTextsOf(host_.Pack()));
  SizeColumns();
}

void RenamePage::SizeColumns() {
  auto* view = controlAs<QTreeView>(10456);
  // T = the list's width less its two edges and a vertical scroll bar;
  // "Dir" stays 0 wide.
  const int edge = view->frameWidth();
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  const int t = std::max(0, view->width() - 2 * edge - scroll);
  view->setColumnHidden(0, true);
  view->setColumnWidth(0, 0);
  view->setColumnWidth(1, t / 2);
  view->setColumnWidth(2, t - t / 2);
}

void RenamePage::resizeEvent(QResizeEvent* event) {
  // The layout gives the list the page's width and the height below its
  // top; its columns follow.
  Page::resizeEvent(event);
  SizeColumns();
}

}  // namespace vorel::ui
