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

// Turns the rename page's controls into a jobs::RenameOptions record and lays out its preview
// table, while the RenameController made here keeps the preview model and the current mask.
// GiveStartValues fills the controls from the settings, Options reads them back, and the two
// ShowPreview methods pass such a record on with a random order. Column widths are worked out
// again after new files, new headings and each resize.
RenamePage::RenamePage(PageHost& host, QWidget* parent)
    : Page(104, host, parent), controller_(new RenameController(*this, host)) {
  auto* view = controlAs<QTreeView>(ids::rename::Preview);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // QTreeView draws no grid of its own, so the cell borders come from this style sheet.
  view->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #c8c8c8; }"));
}

void RenamePage::GiveStartValues(const config::SettingsStore& settings) {
  using namespace config::keys;
  SetCheck(*this, ids::rename::Trim, settings.ReadBool(GrRenTrim));
  SetCheck(*this, ids::rename::Random, settings.ReadBool(GrRenRandom));
  SetSpin(*this, ids::shared::StartSpin, 0, 32767, settings.ReadInt(GrRenStart));
  SetSpin(*this, ids::shared::StepSpin, 1, 32767, settings.ReadInt(GrRenStep));
  SetSpin(*this, ids::shared::DigitsSpin, 1, 32767, settings.ReadInt(GrRenCol));
  FillTagSource(*this, host_.Pack(), settings.ReadInt(GrRenTag));
  FillTransliteration(*this, host_.Pack(), settings.ReadInt(GrRenTranslit));
  SelectCase(*this, settings.ReadInt(GrRenRegistr));
  FillMasks(*this, jobs::RenameMaskPresets, settings.ReadText(GrRenMask));
}

jobs::RenameOptions RenamePage::Options() const {
  jobs::RenameOptions options;
  // The box's index becomes the enum value unchanged, so its entries must stay in the order of
  // jobs::TagSource.
  options.tagSource = static_cast<jobs::TagSource>(
      static_cast<std::uint8_t>(currentIndex(ids::shared::TagSource)));
  options.trim = isChecked(ids::rename::Trim);
  options.random = isChecked(ids::rename::Random);
  options.start = ReadNumber(text(ids::shared::Start));
  options.step = ReadNumber(text(ids::shared::Step));
  // Digits stay as the text typed, while start and step go through ReadNumber.
  options.digits = text(ids::shared::Digits);
  options.mask = controller_->CurrentMask();
  options.replaceWhat = text(ids::shared::ReplaceWhat);
  options.replaceWith = text(ids::shared::ReplaceWith);
  options.transform = text::MakeTextTransform(currentIndex(ids::shared::Transliteration),
                                              currentIndex(ids::shared::Case));
  return options;
}

void RenamePage::ShowPreviewFiles(std::shared_ptr<const std::vector<std::string>> paths,
                                  std::vector<std::uint32_t> picks,
                                  const jobs::RenameOptions& options, jobs::RandomOrder order) {
  controller_->ShowPreviewFiles(std::move(paths), std::move(picks), options, std::move(order));
  SizeColumns();
}

// The files stay the same here, so the column widths are left alone.
void RenamePage::ShowPreviewOptions(const jobs::RenameOptions& options,
                                    jobs::RandomOrder order) {
  controller_->ShowPreviewOptions(options, std::move(order));
}

jobs::RenamePreviewRows RenamePage::PreviewRows() const {
  return controller_->PreviewModel().Rows();
}

void RenamePage::MakePreviewColumns(const std::string& oldHeading, const std::string& newHeading) {
  // "Dir" is a fixed text, not one from the caller, because SizeColumns hides that column.
  controller_->PreviewModel().SetHeadings(QStringLiteral("Dir"), ToQt(oldHeading),
                                          ToQt(newHeading));
  controller_->PreviewModel().SetRefusalTexts(NameRefusalTextsOf(host_.Pack()));
  SizeColumns();
}

void RenamePage::SizeColumns() {
  auto* view = controlAs<QTreeView>(ids::rename::Preview);
  // T = the list's width less its two edges and a vertical scroll bar;
  // "Dir" stays 0 wide.
  const int edge = view->frameWidth();
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  // The clamp keeps a very narrow view from giving a negative width. The second column takes the
  // odd pixel: a view 301 wide with edges of 1 and a bar of 16 leaves 283, split into 141 and 142.
  const int t = std::max(0, view->width() - 2 * edge - scroll);
  // Hiding the folder column keeps it in the model, so old and new name remain columns 1 and 2.
  view->setColumnHidden(0, true);
  view->setColumnWidth(0, 0);
  view->setColumnWidth(1, t / 2);
  view->setColumnWidth(2, t - t / 2);
}

void RenamePage::resizeEvent(QResizeEvent* event) {
  // The layout gives the list the page's width and the height below its
  // top; its columns follow.
  Page::resizeEvent(event);
  // Both widths are set afresh, so a width dragged by hand does not outlast a resize.
  SizeColumns();
}

}  // namespace vorel::ui
