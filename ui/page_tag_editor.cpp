// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_tag_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

#include "config/settings_store.h"
#include "jobs/tag_fields.h"
#include "tags/genres.h"
#include "text/transform.h"
#include "config/language_pack.h"
#include "ui/cover_art_panel.h"
#include "ui/start_values.h"
#include "ui/tag_editor_controller.h"
#include "ui/tag_editor_rows.h"

namespace vorel::ui {

TagEditorPage::TagEditorPage(PageHost& host, QWidget* parent)
    : Page(103, host, parent),
      controller_(new TagEditorController(*this, host)),
      coverArt_(new CoverArtPanel(*this, host)) {
  ShowCopyIcons();
}

QIcon ReadableOn(const QIcon& icon, const QPalette& palette) {
  if (!IsDarkPalette(palette)) return icon;
  // The arrow is drawn in black: on a dark palette it takes the buttons'
  // text colour, so it stays readable; the coloured squares stay.
  const QColor light = palette.color(QPalette::ButtonText);
  QIcon out;
  for (const QSize& size : icon.availableSizes()) {
    QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = line[x];
        if (qAlpha(pixel) > 0 && qGray(pixel) < 96) {
          line[x] = qRgba(light.red(), light.green(), light.blue(), qAlpha(pixel));
        }
      }
    }
    out.addPixmap(QPixmap::fromImage(image));
  }
  return out;
}

void TagEditorPage::ShowCopyIcons() {
  for (const auto& [button, resource] : {std::pair{ids::tag_editor::CopyV1ToV2, ":/icons/ico44.png"},
                                         std::pair{ids::tag_editor::CopyV2ToV1, ":/icons/ico45.png"}}) {
    auto* push = controlAs<QPushButton>(button);
    push->setIcon(ReadableOn(BundledIcon(QString::fromLatin1(resource)), push->palette()));
    push->setIconSize(QSize(36, 11));
  }
}

void TagEditorPage::changeEvent(QEvent* event) {
  Page::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ShowCopyIcons();
}

void TagEditorPage::FollowFocusedFile() {
  controller_->Refresh();
  coverArt_->ShowFile(host_.FocusedFile());
}

void TagEditorPage::FollowSelection(bool focusChanged, bool fileShown) {
  if (!fileShown) return;
  // A new focused file is read; with several files selected, so is every
  // other change of the selection (the values they share change with it).
  if (focusChanged) {
    FollowFocusedFile();
  } else {
    controller_->FollowSelection(false);
  }
}

void TagEditorPage::FolderChanged() { controller_->ReleaseLocks(); }

void TagEditorPage::ClearFileFields() {
  controller_->ClearTagEditorFields(TagEditorController::FieldGroup::BothTags);
  coverArt_->Clear();
}

void TagEditorPage::JobEnded(jobs::BatchJobKind) {
  controller_->Refresh();
  coverArt_->ShowFile(host_.FocusedFile());
}

std::vector<std::pair<ControlId, ControlId>> TagEditorPage::LockPairs() const {
  std::vector<std::pair<ControlId, ControlId>> pairs;
  for (const RowControls& row : V1RowControls) pairs.emplace_back(row.lock, row.field);
  for (const RowControls& row : V2RowControls) pairs.emplace_back(row.lock, row.field);
  return pairs;
}

void TagEditorPage::GiveStartValues(const config::SettingsStore& settings) {
  for (ControlId id : {ids::tag_editor::V1Genre, ids::tag_editor::V2Genre}) {
    QSignalBlocker block(control(id));
    for (std::string_view name : tags::GenreNames) addItem(id, std::string(name));
    addItem(id, std::string());  // no genre
    setCurrentIndex(id, -1);
  }
  // The transliteration list gets the string table's choices behind the
  // pack's "no change".
  FillTransliteration(*this, host_.Pack(), settings.ReadInt(config::keys::TagInfoTranslit));
  SelectCase(*this, settings.ReadInt(config::keys::TagInfoRegistr));
  coverArt_->ApplyTexts();
}

jobs::TagEditForm TagEditorPage::Form() const {
  jobs::TagEditForm form;
  // A box partly ticked (some of the files have the tag) keeps the tag
  // where it is; only an unticked box removes it.
  form.writeV2 = controlAs<QCheckBox>(ids::tag_editor::V2Tag)->checkState() != Qt::Unchecked;
  form.writeV1 = controlAs<QCheckBox>(ids::tag_editor::V1Tag)->checkState() != Qt::Unchecked;
  for (std::size_t i = 0; i < jobs::V2RowCount; ++i) {
    const RowControls& row = V2RowControls[i];
    form.v2Fields[i] = {isChecked(row.lock), controller_->FieldText(row.field)};
  }
  for (std::size_t i = 0; i < jobs::V1RowCount; ++i) {
    const RowControls& row = V1RowControls[i];
    form.v1Fields[i] = {isChecked(row.lock), text(row.field)};
  }
  form.transform = text::MakeTextTransform(currentIndex(ids::shared::Transliteration),
                                           currentIndex(ids::shared::Case));
  form.singleFile = host_.SelectedFileCount() == 1;
  return form;
}

}  // namespace vorel::ui
