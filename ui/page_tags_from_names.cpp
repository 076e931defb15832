// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_tags_from_names.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeView>

#include "config/settings_store.h"
#include "jobs/masks.h"
#include "text/transform.h"
#include "config/language_pack.h"
#include "ui/start_values.h"
#include "ui/qt_text.h"
#include "ui/tags_from_names_controller.h"
#include "ui/views_controls.h"

namespace vorel::ui {

namespace {

// Turns the page's controls into one options record and shows, in a table, the tag fields that
// each file would get from its name. Options() reads the controls, and RowMaker wraps that record
// in a function which the preview model calls to make a row. A new selection or an ended job gives
// the model new files, while a changed fixed field only gives it a new function. Boxes, edits and
// fields share one index throughout, so the list of edits must have exactly MainFieldCount
// entries, which is checked here at compile time.
static_assert(std::size(ids::tags_from_names::FixedFields) == jobs::MainFieldCount);

// The part after the last slash: "music/a.mp3" gives "a.mp3". A path without a slash comes back
// whole.
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The controller is made first and receives this page while previewView_ and preview_ are still
// unset, so its constructor must not use the preview. The list must exist in the template, whereas
// a missing box or edit is skipped.
TagsFromNamesPage::TagsFromNamesPage(PageHost& host, QWidget* parent)
    : Page(105, host, parent),
      controller_(new TagsFromNamesController(*this, host)),
      previewView_(controlAs<QTreeView>(views::FieldsPreviewList)),
      preview_(new LazyPreviewModel(this)) {
  previewView_->setModel(preview_);
  previewView_->setSelectionMode(QAbstractItemView::SingleSelection);
  previewView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  previewView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A fixed field's text goes into every row as it is typed.
  for (std::size_t i = 0; i < jobs::MainFieldCount; ++i) {
    const ControlId fixBox = ids::tags_from_names::FixedBoxes[i];
    if (auto* box = controlAs<QAbstractButton>(fixBox))
      connect(box, &QAbstractButton::toggled, this, [this] { ShowPreviewOptions(); });
    if (auto* edit = controlAs<QLineEdit>(ids::tags_from_names::FixedFields[i])) {
      // textEdited reports the user's typing but not setText, so filling the field from code makes
      // no new rows. While the box is off, the text is not part of the rows and typing changes
      // nothing in them.
      connect(edit, &QLineEdit::textEdited, this, [this, fixBox] {
        if (isChecked(fixBox)) ShowPreviewOptions();
      });
    }
  }
}

void TagsFromNamesPage::FollowFocusedFile() { controller_->RunPreview(); }

void TagsFromNamesPage::ClearFileFields() { controller_->ClearFields(); }

// The kind of job does not matter here: both the focused file's preview and the table are made
// again.
void TagsFromNamesPage::JobEnded(jobs::BatchJobKind) {
  controller_->RunPreview();
  // The files hold what the rows showed: they are read again.
  ShowPreviewFiles();
}

// The options and the reading are copied into the function, so rows made later still show the
// controls as they were at this call. A changed control reaches the table only through a new
// function.
LazyPreviewModel::MakeRow TagsFromNamesPage::RowMaker() const {
  // The run's own function with apply not set: what the file gets, field by
  // field; a fixed field gets its typed text.
  return [options = Options(), reading = host_.Reading()](const std::string& path, std::size_t) {
    jobs::NameFields fields;
    const bool readable = jobs::TagsFromName(path, nullptr, options, reading, &fields).ok();
    LazyPreviewModel::Row row;
    row.texts.push_back(NameOf(path));
    // A ticked fixed field wins over whatever the name yielded. A field with no value adds an
    // empty text, so that the later texts stay under their own headings.
    for (std::size_t i = 0; i < jobs::MainFieldCount; ++i)
      row.texts.push_back(options.fixed[i] ? options.fixedTexts[i] : fields[i].value_or(""));
    // A file that cannot be read gets nothing: its row is greyed.
    row.unchanged = !readable;
    return row;
  };
}

void TagsFromNamesPage::ShowPreviewFiles() {
  preview_->ShowFiles(host_.EntryPaths(), host_.SelectedFilePicks(), RowMaker());
}

void TagsFromNamesPage::ShowPreviewOptions() { preview_->ShowOptions(RowMaker()); }

// The two narrow columns take their width first, and the others share what is left by their parts.
// With 340 pixels left, the file's name gets 340 * 5 / 17 = 100, the title 80, the next two 60
// each and the last 40.
void TagsFromNamesPage::SizeColumns() {
  // The track and the year as wide as "0000" or their heading; of the rest
  // of the room inside the list, the file's name and the title the most.
  constexpr int TrackColumn = 1, YearColumn = 5;
  constexpr int Parts[] = {5, 0, 4, 3, 3, 0, 2};  // of 17
  const int edge = previewView_->frameWidth();
  // The scroll bar's width is taken off whether or not it is showing, so its appearance does not
  // cover the last column.
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, previewView_);
  int room = std::max(0, previewView_->width() - 2 * edge - scroll);
  const QFontMetrics metrics(previewView_->font());
  const int pad = metrics.averageCharWidth() * 2;
  for (int c : {TrackColumn, YearColumn}) {
    const QString heading = preview_->headerData(c, Qt::Horizontal).toString();
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("0000")),
                               metrics.horizontalAdvance(heading)) + pad;
    previewView_->setColumnWidth(c, width);
    // Stops at zero in a very narrow list, so that no share below becomes negative.
    room = std::max(0, room - width);
  }
  for (int c = 0; c < preview_->columnCount() && c < static_cast<int>(std::size(Parts)); ++c) {
    // Zero parts mark the columns whose width was set above; they must be left alone here.
    if (Parts[c] > 0) previewView_->setColumnWidth(c, room * Parts[c] / 17);
  }
}

// The base class goes first, so the list's width is read after it has handled the new size.
void TagsFromNamesPage::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  SizeColumns();
}

// Each pair is the box first, then the edit at the same index.
std::vector<std::pair<ControlId, ControlId>> TagsFromNamesPage::LockPairs() const {
  using ids::tags_from_names::FixedBoxes;
  std::vector<std::pair<ControlId, ControlId>> pairs;
  for (std::size_t i = 0; i < std::size(FixedBoxes); ++i) {
    pairs.emplace_back(FixedBoxes[i], ids::tags_from_names::FixedFields[i]);
  }
  return pairs;
}

void TagsFromNamesPage::GiveStartValues(const config::SettingsStore& settings) {
  using namespace config::keys;
  SetCheck(*this, ids::tags_from_names::UsePath, settings.ReadBool(GrTagUsePath));
  FillTagSource(*this, host_.Pack(), settings.ReadInt(GrTagTag));
  FillTransliteration(*this, host_.Pack(), settings.ReadInt(GrTagTranslit));
  SelectCase(*this, settings.ReadInt(GrTagRegistr));
  FillMasks(*this, jobs::ParseMaskPresets, settings.ReadText(GrTagMask));
  SelectMethod(settings.ReadInt(GrTagMetod));
  // The preview's headings: the file's name, then the six fields as their
  // rows name them.
  QStringList headings{ToQt(host_.Pack().LookupPackTextOr(views::text::Section, views::text::FileHeading, "File"))};
  // A box's text serves as its field's heading without the shortcut mark: "&Title" becomes
  // "Title".
  for (std::size_t i = 0; i < jobs::MainFieldCount; ++i) {
    if (auto* box = controlAs<QAbstractButton>(ids::tags_from_names::FixedBoxes[i]))
      headings << box->text().remove(QLatin1Char('&'));
  }
  preview_->SetHeadings(headings);
  // Must follow SetHeadings, because the track and year columns are measured against their
  // headings.
  SizeColumns();
}

// The combo box's signals stay blocked until the function returns, so a start value does not act
// like a user's choice.
void TagsFromNamesPage::SelectMethod(int index) {
  QSignalBlocker block(control(ids::tags_from_names::Method));
  setCurrentIndex(ids::tags_from_names::Method, index);
}

// Both ExecuteJob and RowMaker take their options from here, which keeps the preview in step with
// the run.
jobs::TagsFromNameOptions TagsFromNamesPage::Options() const {
  jobs::TagsFromNameOptions options;
  options.usePath = isChecked(ids::tags_from_names::UsePath);
  options.mask = controller_->CurrentMask();
  // The index is cast as it stands, so the order of the entries in the combo box must match the
  // values of the enum. The same holds for the tag source.
  options.method = static_cast<jobs::FillMethod>(
      static_cast<std::uint8_t>(currentIndex(ids::tags_from_names::Method)));
  options.tagSource = static_cast<jobs::TagSource>(
      static_cast<std::uint8_t>(currentIndex(ids::shared::TagSource)));
  for (std::size_t i = 0; i < options.fixed.size(); ++i) {
    options.fixed[i] = isChecked(ids::tags_from_names::FixedBoxes[i]);
    // The text is copied even when its box is off; readers must look at fixed[i] first, as
    // RowMaker does.
    options.fixedTexts[i] = text(ids::tags_from_names::FixedFields[i]);
  }
  options.replaceWhat = text(ids::shared::ReplaceWhat);
  options.replaceWith = text(ids::shared::ReplaceWith);
  options.transform = text::MakeTextTransform(currentIndex(ids::shared::Transliteration),
                                              currentIndex(ids::shared::Case));
  return options;
}

}  // namespace vorel::ui
