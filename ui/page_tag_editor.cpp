#include "ui/page_tag_editor.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "config/settings_store.h"
#include "tags/genres.h"
#include "text/transform.h"
#include "config/language_pack.h"
#include "ui/start_values.h"
#include "ui/tag_editor_controller.h"

namespace vorel::ui {

namespace {

// (lock box, field) of the ID3v2 rows in jobs::V2Row order and of the
// ID3v1 rows in jobs::V1Row order.
constexpr std::pair<int, int> V2Rows[] = {
    {10329, 10316}, {10330, 10317}, {10331, 10318}, {10332, 10319}, {10333, 10320}, {10340, 10327},
    {10334, 10321}, {10335, 10322}, {10336, 10323}, {10337, 10324}, {10338, 10325}, {10339, 10326},
};
constexpr std::pair<int, int> V1Rows[] = {
    {10309, 10301}, {10310, 10302}, {10311, 10303}, {10312, 10304},
    {10313, 10305}, {10314, 10306}, {10315, 10307},
};

}  // namespace

TagEditorPage::TagEditorPage(PageHost& host, QWidget* parent)
    : Page(103, host, parent), controller_(new TagEditorController(*this, host)) {
  for (int id : {10349, 10350}) {
    auto* button = controlAs<QPushButton>(id);
    button->setIcon(BundledIcon(id == 10349 ? QStringLiteral(":/icons/ico44.png")
                                      : QStringLiteral(":/icons/ico45.png")));
    button->setIconSize(QSize(36, 11));
  }
}

void TagEditorPage::FollowFocusedFile() { controller_->ShowFocusedFile(host_.FocusedFile()); }

void TagEditorPage::ClearFileFields() { controller_->ClearTagEditorFields(0); }

void TagEditorPage::JobEnded(jobs::BatchJobKind) {
  controller_->ShowFocusedFile(host_.FocusedFile());
}

std::vector<std::pair<int, int>> TagEditorPage::LockPairs() const {
  std::vector<std::pair<int, int>> pairs;
  // The ID3v1 group first, in number order (10309 + i locks 10301 + i).
  for (int i = 0; i < 7; ++i) pairs.emplace_back(10309 + i, 10301 + i);
  for (int i = 0; i < 12; ++i) pairs.emplace_back(10329 + i, 10316 + i);
  return pairs;
}

void TagEditorPage::GiveStartValues(const config::SettingsStore& settings) {
  for (int id : {10307, 10327}) {
    QSignalBlocker block(control(id));
    for (std::string_view name : tags::GenreNames) addItem(id, std::string(name));
    setCurrentIndex(id, -1);
  }
  // The transliteration list gets strings 805 to 807 behind the pack's item.
  FillTransliteration(*this, host_.Pack(), settings.ReadInt(config::keys::TagInfoTranslit));
  SelectCase(*this, settings.ReadInt(config::keys::TagInfoRegistr));
}

jobs::TagEditForm TagEditorPage::Form() const {
  jobs::TagEditForm form;
  form.writeV2 = isChecked(10328);
  form.writeV1 = isChecked(10308);
  for (std::size_t i = 0; i < std::size(V2Rows); ++i) {
    form.v2Fields[i] = {isChecked(V2Rows[i].first), controller_->FieldText(V2Rows[i].second)};
  }
  for (std::size_t i = 0; i < std::size(V1Rows); ++i) {
    form.v1Fields[i] = {isChecked(V1Rows[i].first), text(V1Rows[i].second)};
  }
  form.transform = text::MakeTextTransform(currentIndex(10030), currentIndex(10031));
  form.singleFile = host_.SelectedFileCount() == 1;
  return form;
}

void TagEditorPage::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  // The ID3v2 group and its wide edits follow the page's width; the year,
  // the genre box and the ID3v1 group keep their size.
  const int w = width();
  if (QWidget* group = control(10348)) {
    QRect r = group->geometry();
    group->setGeometry(r.x(), r.y(), std::max(0, w - r.x() - 2), r.height());
  }
  // The genre box keeps its size, but never reaches past its group.
  if (QWidget* genre = control(10327)) {
    QRect r = genre->geometry();
    const int template_ = templateRect(10327).width();
    genre->setGeometry(r.x(), r.y(), std::max(0, std::min(template_, w - r.x() - 6)), r.height());
  }
  for (int id : {10316, 10317, 10318, 10319, 10321, 10322, 10323, 10324, 10325, 10326}) {
    QWidget* edit = control(id);
    QRect r = edit->geometry();
    edit->setGeometry(r.x(), r.y(), std::max(0, w - r.x() - 6), r.height());
  }
}

}  // namespace vorel::ui
