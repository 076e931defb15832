// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_layer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QGridLayout>
#include <QLayoutItem>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>

#include "text/utf8.h"
#include "ui/qt_text.h"

namespace vorel::ui {

// Builds a dialog page from a table of controls given in dialog units, and gives access to the
// controls by number. The Dialog constructor measures the font, makes the widgets in table order
// and lays them in a grid whose lines are the edges of the template's rectangles. The table,
// ordered_ and the result of GridRects share one index, so none may skip an entry. ControlItem
// asks TextRoom how much space a text needs, which lets a longer translation widen its cells.
// Event filters on buttons and text fields pass window shortcuts and dropped files on to the
// window.
QString FileNameToQt(std::string_view raw) { return ToQt(text::ToValidUtf8(raw)); }

QColor FieldBackground() { return QColor(255, 255, 217); }

namespace {

// The mean width of the 52 letters, rounded to the nearest pixel: dividing by 26 gives twice the
// mean, and adding 1 before halving rounds it. A total of 390 gives 15, then 16, then 8 for a mean
// of 7.5. It is at least 1, so dialog units cannot all collapse to zero.
int AverageCharWidth(const QFont& font) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return std::max(1, (QFontMetrics(font).horizontalAdvance(letters) / 26 + 1) / 2);
}

// The text as drawn: a mnemonic mark "&" is not drawn, "&&" is one "&".
QString DrawnText(QString text) {
  // Doubled marks are parked as a control character while single ones are removed, else both
  // halves of "&&" would go too. "&Rock && Roll" becomes "Rock & Roll".
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

int Advance(const QWidget* w, const QString& text) {
  return QFontMetrics(w->font()).horizontalAdvance(DrawnText(text));
}

// A wide probe rectangle: what the style takes of it for frames, margins and
// indicators is what a control needs beside its text.
constexpr int kProbe = 1000;

// Lines of `text` broken at blanks into `width` pixels.
int LinesAt(const QFontMetrics& metrics, const QString& text, int width) {
  // Words fill a line until the next one would pass the width. With words of 30 pixels, blanks of
  // 5 and a width of 70, two words take 65 and a third starts a second line. An empty paragraph
  // still counts as one line, and a word wider than the width stays whole on its own line.
  int lines = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    ++lines;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
        ++lines;
        line = word;
      } else {
        line = longer;
      }
    }
  }
  return lines;
}

int WidestWord(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& word : QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).split(
           QLatin1Char(' '), Qt::SkipEmptyParts)) {
    widest = std::max(widest, metrics.horizontalAdvance(word));
  }
  return widest;
}

}  // namespace

QFont DialogFont() { return QApplication::font(); }

namespace {

// The room of each kind of control that shows a text (TextRoom).

QSize CheckBoxRoom(const QCheckBox* box, int lineHeight) {
  QStyle* style = box->style();
  QStyleOptionButton option;
  option.initFrom(box);
  option.rect = QRect(0, 0, kProbe, lineHeight);
  // Without a text just the indicator counts. A height of 0, here and in the other room functions,
  // means that the template's height is enough.
  if (box->text().isEmpty()) return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, box), 0);
  option.text = box->text();
  // The style is asked for the contents of a 1000 pixel wide box; if it leaves 976 for the text,
  // then 24 go to the indicator and its spacing.
  const int beside = kProbe - style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
  return QSize(beside + Advance(box, box->text()), 0);
}

QSize ButtonRoom(const QPushButton* button, int lineHeight) {
  const QString text = button->text();
  if (text.isEmpty()) return {};
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = text;
  option.rect = QRect(0, 0, kProbe, lineHeight + 8);
  const int beside =
      kProbe - button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  int widest = 0;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (const QString& line : lines) widest = std::max(widest, Advance(button, line));
  // A text of one line makes no demand on the height. Two lines with a spacing of 16 ask for 2 *
  // 16 + 4 = 36 pixels.
  const int height =
      lines.size() > 1 ? static_cast<int>(lines.size()) * QFontMetrics(button->font()).lineSpacing() + 4 : 0;
  return QSize(beside + widest, height);
}

QSize LabelRoom(const QLabel* label, int width) {
  const QString text = DrawnText(label->text());
  if (text.isEmpty()) return {};
  QFontMetrics metrics(label->font());
  if (!label->wordWrap()) return QSize(metrics.horizontalAdvance(text), 0);
  // A word is not broken, so a template narrower than the widest word is measured at that word's
  // width.
  const int room = std::max(width, WidestWord(metrics, text));
  // The least width is the widest word, but the height is that of the text wrapped at the
  // template's width. ControlItem offers no height for width, so this is where the wrapped lines
  // get their room.
  return QSize(WidestWord(metrics, text), LinesAt(metrics, text, room) * metrics.lineSpacing());
}

QSize ComboRoom(const QComboBox* combo, int lineHeight) {
  // Boxes marked by MakeCombo as holding data ask for nothing, so a long data entry does not widen
  // the page.
  if (combo->property("itemsAreData").toBool() || combo->count() == 0) return {};
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.rect = QRect(0, 0, kProbe, lineHeight + 8);
  const int beside =
      kProbe -
      combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
  QFontMetrics metrics(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  return QSize(beside + widest, 0);
}

}  // namespace

// The size a control's text needs, where 0 or less in a direction means no demand; an empty QSize
// is -1 by -1, and ControlItem raises it to 0. `width` matters only to labels that wrap.
QSize TextRoom(const QWidget* w, int width) {
  if (!w) return {};
  const int lineHeight = std::max(1, QFontMetrics(w->font()).height());
  if (auto* box = qobject_cast<const QCheckBox*>(w)) return CheckBoxRoom(box, lineHeight);
  if (auto* button = qobject_cast<const QPushButton*>(w)) return ButtonRoom(button, lineHeight);
  if (auto* label = qobject_cast<const QLabel*>(w)) return LabelRoom(label, width);
  if (auto* group = qobject_cast<const QGroupBox*>(w)) {
    return group->title().isEmpty() ? QSize() : QSize(group->minimumSizeHint().width(), 0);
  }
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return ComboRoom(combo, lineHeight);
  if (auto* tabs = qobject_cast<const QTabWidget*>(w)) {
    // Every tab shown without scrolling, and the largest page.
    const QSize pages = tabs->minimumSizeHint();
    return QSize(std::max(tabs->tabBar()->sizeHint().width() + 4, pages.width()), pages.height());
  }
  return {};
}

bool IsDarkPalette(const QPalette& palette) {
  // Lightness runs from 0 to 255, so the window colour is split at the middle.
  return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

FieldColourSet FieldColoursFor(const QPalette& palette) {
  if (IsDarkPalette(palette)) {
    return {QColor(52, 52, 36), QColor(236, 236, 214), QColor(160, 160, 140), QColor(255, 120, 110)};
  }
  // The theme's grey of disabled text is hard to read on the yellow: a
  // darker grey.
  return {FieldBackground(), QColor(Qt::black), QColor(100, 100, 100), QColor(255, 0, 0)};
}

// Whether the palette is dark is judged by its Window colour, which this function does not change,
// so a repeated call comes to the same answer. The colours set here stay on the widget when the
// application's palette changes; it must then be called again.
void ApplyFieldColours(QWidget* widget) {
  QPalette palette = widget->palette();
  const FieldColourSet colours = FieldColoursFor(palette);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, colours.base);
    palette.setColor(group, QPalette::AlternateBase, colours.base);
  }
  palette.setColor(QPalette::Active, QPalette::Text, colours.text);
  palette.setColor(QPalette::Inactive, QPalette::Text, colours.text);
  palette.setColor(QPalette::Disabled, QPalette::Text, colours.disabledText);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QIcon BundledIcon(const QString& resource) {
  QIcon icon(resource);
  const qsizetype dot = resource.lastIndexOf(QLatin1Char('.'));
  for (const char* scale : {"@2x", "@3x"}) {
    const QString larger = resource.left(dot) + QLatin1String(scale) + resource.mid(dot);
    if (QFile::exists(larger)) icon.addFile(larger);
  }
  return icon;
}

void DrawIconBeside(QPainter& painter, const QWidget* control, const QIcon& icon) {
  if (!control || icon.isNull()) return;
  // A square of 16 pixels that ends 2 pixels left of the control. A control at 40, 10 gets its
  // icon at 22, 13. The position is in the parent's coordinates, so the painter must be one on the
  // control's parent.
  QRect place(control->x() - 18, control->y() + 3, 16, 16);
  // Drawn into one pixmap first, then onto the surface: no flicker. The
  // pixmap has the surface's device pixels, so the icon's 32 or 48 pixel
  // picture is used at 2x and 3x instead of the 16 pixel one enlarged.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : control->devicePixelRatioF();
  QPixmap canvas(place.size() * ratio);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(control->palette().color(QPalette::Button));
  {
    // The inner block ends this painter before the canvas is drawn onto the surface.
    QPainter p(&canvas);
    icon.paint(&p, QRect(QPoint(0, 0), place.size()));
  }
  painter.drawPixmap(place.topLeft(), canvas);
}

// ---------------------------------------------------------------- Tab frame

namespace {

// An outline laid over a button as its child, so it moves and is deleted with the button. It also
// filters the button's events: it hides itself when the focus leaves, on a mouse press or when the
// button is hidden, and takes on the button's new size. The events themselves go on to the button.
class TabFrame : public QWidget {
 public:
  explicit TabFrame(QWidget* control) : QWidget(control) {
    // Without this the overlay would catch the clicks meant for the button below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // FrameOf finds the frame by this name, so the two strings must agree.
    setObjectName(QStringLiteral("tabFrame"));
    control->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(parentWidget()->palette().color(QPalette::WindowText));
    // drawRect paints its right and bottom lines at x + width and y + height, hence one pixel less
    // to stay inside.
    painter.drawRect(0, 0, width() - 1, height() - 1);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusOut:
      case QEvent::MouseButtonPress:
      case QEvent::Hide:
        // Hidden explicitly, so the frame does not come back by itself when the button is shown
        // again.
        hide();
        break;
      case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        break;
      default:
        break;
    }
    return QWidget::eventFilter(watched, event);
  }
};

TabFrame* FrameOf(const QWidget* control) {
  return control ? control->findChild<TabFrame*>(QStringLiteral("tabFrame"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

}  // namespace

// Does nothing for widgets that are not buttons. A frame made by an earlier call is used again, so
// a button has at most one.
void ShowTabFrame(QWidget* control) {
  if (!qobject_cast<QAbstractButton*>(control)) return;
  TabFrame* frame = FrameOf(control);
  if (!frame) frame = new TabFrame(control);
  frame->setGeometry(control->rect());
  frame->raise();
  frame->show();
}

bool HasTabFrame(const QWidget* control) {
  const TabFrame* frame = FrameOf(control);
  return frame && frame->isVisible();
}

// ---------------------------------------------------------------- UpDown

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  // A click on the arrows leaves the focus in the buddy, whose arrow keys then reach this control
  // through the event filter.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

// The old buddy loses the filter first, or its arrow keys would go on stepping the new one. Null
// is accepted and leaves the spin without a buddy.
void UpDown::setBuddy(QWidget* buddy) {
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_) buddy_->installEventFilter(this);
}

// The bounds may come in either order: 10 and 1 give the range 1 to 10. The buddy's text is not
// touched, even if its number now lies outside.
void UpDown::setRange(int low, int high) {
  low_ = std::min(low, high);
  high_ = std::max(low, high);
}

// The buddy's text is the only place where the value lives. An empty or non-numeric text counts as
// the low end, and a number outside is clamped: "250" in a range of 0 to 100 reads as 100.
int UpDown::position() const {
  auto* edit = qobject_cast<QLineEdit*>(buddy_.data());
  bool ok = false;
  int value = edit ? edit->text().toInt(&ok) : low_;
  if (!ok) value = low_;
  return std::clamp(value, low_, high_);
}

void UpDown::setPosition(int value) {
  if (auto* edit = qobject_cast<QLineEdit*>(buddy_.data())) {
    // setText makes the edit emit textChanged, so listeners learn of a step as they do of typing.
    edit->setText(QString::number(std::clamp(value, low_, high_)));
  }
}

void UpDown::step(int delta) {
  int now = position();
  // The step starts from the clamped value. With "250" in a range of 0 to 100, a step up stays at
  // 100, and the text is still rewritten to "100" because it differed from the value.
  int next = std::clamp(now + delta, low_, high_);
  if (next != now || qobject_cast<QLineEdit*>(buddy_.data())->text() != QString::number(now)) {
    setPosition(next);
  }
}

void UpDown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  const int half = height() / 2;
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton button;
    button.initFrom(this);
    // The lower half takes the odd pixel: a height of 17 is split into 8 and 9. mousePressEvent
    // divides the height in the same way, so the drawn halves are the ones that react.
    button.rect = QRect(0, i * half, width(), i == 0 ? half : height() - half);
    style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = button.rect.adjusted(2, 1, -2, -1);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &arrow, &painter, this);
  }
}

void UpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  step(event->position().y() < height() / 2 ? 1 : -1);
}

// Up and Down typed in the buddy become steps and are swallowed; other keys go on to the field.
// While the spin is disabled the arrows pass through as well.
bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      step(key->key() == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- Dialog

namespace {

// Kinds not listed here can take the focus by Tab. For the listed ones makeControl sets the
// property that tabStops reads, except for labels, which tabStops skips by their class.
bool TakesTabStop(ControlKind kind) {
  switch (kind) {
    case ControlKind::GroupBox:
    case ControlKind::Label:
    case ControlKind::LabelRight:
    case ControlKind::LabelCenter:
    case ControlKind::ValueField:
    case ControlKind::ProgressBar:
    case ControlKind::UpDown:
      return false;
    default:
      return true;
  }
}

// The kinds that a label standing just before them in the table will name. The constructor uses
// this to choose label buddies, so a new kind of field belongs in this list.
bool TakesInput(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit:
    case ControlKind::DigitsEdit:
    case ControlKind::MultiEdit:
    case ControlKind::TextArea:
    case ControlKind::ValueField:
    case ControlKind::ComboList:
    case ControlKind::ComboEdit:
      return true;
    default:
      return false;
  }
}

// Breaks a button's text into lines that fit its width, at blanks.
QString WrapToWidth(const QString& text, const QFont& font, int width) {
  // Runs of blanks shrink to one, and a word wider than the width gets a line of its own.
  // Dialog::text turns the line breaks back into blanks, so callers do not see the wrapping.
  QFontMetrics metrics(font);
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines.join(QLatin1Char('\n'));
}

// Case counts only between texts that are otherwise equal, which gives them a fixed order: "ABC"
// comes before "abc".
bool SortsBefore(const QString& a, const QString& b) {
  int c = QString::compare(a, b, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

namespace {

// A rectangle in dialog units, which duX and duY turn into pixels.
struct DuRect {
  int x, y, w, h;
};

// The rectangles the controls take in the grid, in dialog units: a spin
// takes the right part of its buddy's rectangle (the buddy gives up that
// room), and a combo box, whose template height is that of its open list,
// one line high.
std::vector<DuRect> GridRects(const DialogDef& def) {
  std::vector<DuRect> out;
  for (const ControlDef& c : def.controls) {
    DuRect r{c.x, c.y, c.w, c.h};
    if (c.kind == ControlKind::UpDown && !out.empty()) {
      DuRect& buddy = out.back();
      // The spin takes at most 9 units and never more than half. A buddy at x 10 with width 40
      // keeps 31, and the spin gets x 41 with width 9. The buddy is the entry just before it, as
      // in the constructor, so a spin must follow its field in the table.
      const int w = std::min(buddy.w / 2, 9);
      r = {buddy.x + buddy.w - w, buddy.y, w, buddy.h};
      buddy.w -= w;
    }
    if (c.kind == ControlKind::ComboList || c.kind == ControlKind::ComboEdit) r.h = std::min(c.h, 14);
    // One rectangle for each control, even an empty one, because callers match the results to the
    // table by index.
    out.push_back(r);
  }
  return out;
}

// A control in the grid: at least its text's room (the cells give the
// template's room); a control that keeps its width is no wider than that, a
// combo box one line high at the top of its cells.
class ControlItem : public QWidgetItem {
 public:
  ControlItem(QWidget* control, int templateWidth, bool keepWidth, int fixedHeight)
      : QWidgetItem(control), templateWidth_(templateWidth), keepWidth_(keepWidth), fixedHeight_(fixedHeight) {
    Qt::Alignment align;
    // AlignAbsolute keeps the control at the left edge in right-to-left layouts too.
    if (keepWidth_) align |= Qt::AlignLeft | Qt::AlignAbsolute;
    if (fixedHeight_ > 0) align |= Qt::AlignTop;
    setAlignment(align);
  }

  QSize minimumSize() const override {
    // A hidden control takes no room, so its cells can fall back to the template's size.
    if (isEmpty()) return {0, 0};
    QSize room = TextRoom(widget(), templateWidth_).expandedTo(QSize(0, 0));
    // A control that keeps its width has equal minimum and maximum widths: with a template of 50
    // and a text that needs 62, both are 62. The text still wins over the template.
    if (keepWidth_) room.setWidth(std::max(room.width(), templateWidth_));
    if (fixedHeight_ > 0) room.setHeight(fixedHeight_);
    return room;
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize maximumSize() const override {
    QSize most(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (keepWidth_) most.setWidth(minimumSize().width());
    if (fixedHeight_ > 0) most.setHeight(fixedHeight_);
    return most;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
  // A wrapping label would otherwise have the grid work out its height from its current width; its
  // height comes from TextRoom instead.
  bool hasHeightForWidth() const override { return false; }

 private:
  int templateWidth_;
  bool keepWidth_;
  int fixedHeight_;
};

}  // namespace

// The order of steps matters: the font measures come first because makeControl and buildGrid
// convert units with them, and the widgets must exist before the grid places them. def_ points
// into the table, which must outlive the dialog.
Dialog::Dialog(int dialogId, QWidget* parent) : QWidget(parent), def_(&DialogTable(dialogId)) {
  // The average width of the 52 Latin letters, rounded as the dialog
  // manager rounds it, and the line height of the application font.
  baseX_ = AverageCharWidth(font());
  baseY_ = std::max(1, QFontMetrics(font()).height());
  setObjectName(QStringLiteral("dialog%1").arg(def_->id));
  QWidget* previous = nullptr;
  for (const ControlDef& c : def_->controls) {
    QWidget* widget = makeControl(c, previous);
    widget->setObjectName(QStringLiteral("c%1").arg(c.id));
    widget->setProperty("controlId", c.id);
    // Hidden explicitly, so showing the dialog does not show it.
    if (c.style & Hidden) widget->hide();
    // Numbers may repeat in a table: byId_ finds all controls of a number, while ordered_ keeps
    // the table's order for labels, layout and tab stops.
    byId_.emplace(c.id, widget);
    ordered_.emplace_back(c.id, widget);
    previous = widget;
  }
  // A label names the input control that follows it in the table: its buddy,
  // which its mnemonic focuses and a screen reader names after it.
  for (std::size_t i = 0; i + 1 < ordered_.size(); ++i) {
    auto* label = qobject_cast<QLabel*>(ordered_[i].second);
    if (label && TakesInput(def_->controls[i + 1].kind)) label->setBuddy(ordered_[i + 1].second);
  }
  buildGrid();
  // The page starts at its template size, or larger if the texts need more. Activating the layout
  // gives the controls their positions before the page is first shown.
  resize(duSize().expandedTo(layout()->minimumSize()));
  layout()->activate();
}

// Each control spans the grid cells between its own edges. Controls at x 5 to 45 and 50 to 90 in a
// dialog 100 wide give the edges 0, 5, 45, 50, 90, 100, so five columns, with the first control in
// column 1 and the second in column 3.
void Dialog::buildGrid() {
  const std::vector<DuRect> rects = GridRects(*def_);
  // The columns and rows are the spans between the template's control edges.
  std::vector<int> xs{0, def_->w};
  std::vector<int> ys{0, def_->h};
  for (const DuRect& r : rects) {
    // Empty rectangles add no edges and are left out of the layout below; their widgets exist all
    // the same.
    if (r.w <= 0 || r.h <= 0) continue;
    xs.insert(xs.end(), {r.x, r.x + r.w});
    ys.insert(ys.end(), {r.y, r.y + r.h});
  }
  for (std::vector<int>* edges : {&xs, &ys}) {
    std::sort(edges->begin(), edges->end());
    // Sorted and without repeats, so no column or row is empty. The binary searches below rely on
    // the order.
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
  }
  // Every position asked for is itself an edge, so the lower bound is an exact hit and its index
  // is the column or row that starts there.
  auto index = [](const std::vector<int>& edges, int at) {
    return static_cast<int>(std::lower_bound(edges.begin(), edges.end(), at) - edges.begin());
  };
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  const int columns = static_cast<int>(xs.size()) - 1;
  const int rows = static_cast<int>(ys.size()) - 1;
  // The widths are differences of converted edges, so rounding errors do not add up. With a base
  // of 7, the edges 5 and 10 lie at pixels 8 and 17, which gives 9, whereas 5 units converted
  // alone would give 8.
  for (int i = 0; i < columns; ++i) grid->setColumnMinimumWidth(i, duX(xs[i + 1]) - duX(xs[i]));
  for (int i = 0; i < rows; ++i) grid->setRowMinimumHeight(i, duY(ys[i + 1]) - duY(ys[i]));
  // The column and row that grow with the dialog; without one, the room
  // beyond the template (an empty column and row behind the last ones).
  const bool growX = def_->growX >= 0 && std::binary_search(xs.begin(), xs.end(), def_->growX);
  const bool growY = def_->growY >= 0 && std::binary_search(ys.begin(), ys.end(), def_->growY);
  grid->setColumnStretch(growX ? index(xs, def_->growX) : columns, 1);
  grid->setRowStretch(growY ? index(ys, def_->growY) : rows, 1);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const DuRect& r = rects[i];
    const ControlDef& c = def_->controls[i];
    if (r.w <= 0 || r.h <= 0) continue;
    QWidget* widget = ordered_[i].second;
    int fixedHeight = 0;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      // The open list's height plays no part here: the box gets its own preferred height, or less
      // if its cells are lower.
      fixedHeight = std::min(combo->sizeHint().height(), duY(r.h));
    }
    const int column = index(xs, r.x);
    const int row = index(ys, r.y);
    // The grid owns the item but not the widget, which is already a child of the dialog. addItem,
    // unlike addWidget, would not set a parent.
    grid->addItem(new ControlItem(widget, duX(r.x + r.w) - duX(r.x), (c.style & KeepWidth) != 0, fixedHeight),
                  row, column, index(ys, r.y + r.h) - row, index(xs, r.x + r.w) - column);
  }
}

// Four horizontal units make one average character width and eight vertical ones a line height,
// rounded down. With a base of 7, 50 units are 350 / 4 = 87 pixels.
int Dialog::duX(int du) const { return du * baseX_ / 4; }
int Dialog::duY(int du) const { return du * baseY_ / 8; }

QRect Dialog::duRect(int x, int y, int w, int h) const {
  // Right and bottom edges are converted, not widths, so neighbours that
  // touch in dialog units touch in pixels too.
  int left = duX(x), top = duY(y);
  return QRect(left, top, duX(x + w) - left, duY(y + h) - top);
}

// Uses the adjusted rectangles, so a field with a spin reports its reduced width. Of several
// controls with one number the first in the table counts, and an unknown number gives an empty
// rectangle.
QRect Dialog::templateRect(int id) const {
  const std::vector<DuRect> rects = GridRects(*def_);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (def_->controls[i].id == id) return duRect(rects[i].x, rects[i].y, rects[i].w, rects[i].h);
  }
  return {};
}

namespace {

// The widgets of the control kinds, each set up as its template row says.

QPushButton* MakeButton(const ControlDef& c, const QString& text, int width, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // An auto-default button takes over the Enter key of a QDialog while it has the focus; that role
  // stays with the one marked as default.
  button->setAutoDefault(false);
  button->setDefault(c.kind == ControlKind::DefaultButton);
  button->setCheckable(c.kind == ControlKind::PushCheck);
  button->setFlat(c.style & Flat);
  // The 8 pixels for the button's edges are also taken off in Dialog::setText. The two must agree,
  // or a text would wrap differently after being set again.
  if (c.style & MultiLine) button->setText(WrapToWidth(text, button->font(), width - 8));
  return button;
}

QCheckBox* MakeCheckBox(const ControlDef& c, const QString& text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  // A lock box has its box to the right of its text.
  if (c.kind == ControlKind::LockBox) box->setLayoutDirection(Qt::RightToLeft);
  return box;
}

QLabel* MakeLabel(const ControlDef& c, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  Qt::Alignment align = c.kind == ControlKind::Label       ? Qt::AlignLeft
                        : c.kind == ControlKind::LabelRight ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
  label->setAlignment(align | (c.h > 12 ? Qt::AlignTop : Qt::AlignVCenter));
  // A template height above 12 units stands for several lines: the text then wraps and starts at
  // the top. LabelRoom reads this flag to choose how it measures.
  label->setWordWrap(c.h > 12);
  if (c.style & Bold) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  return label;
}

QLineEdit* MakeLineEdit(const ControlDef& c, const QString& text, QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  if (c.kind == ControlKind::DigitsEdit) {
    // The validator holds back typed characters other than digits, a minus sign among them, and
    // accepts an empty field. Text set by the program is not checked.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  if (c.kind == ControlKind::ValueField) {
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::NoFocus);
  }
  ApplyFieldColours(edit);
  return edit;
}

QPlainTextEdit* MakeTextEdit(const ControlDef& c, const QString& text, QWidget* parent) {
  auto* edit = new QPlainTextEdit(text, parent);
  edit->setLineWrapMode(c.kind == ControlKind::TextArea ? QPlainTextEdit::NoWrap
                                                        : QPlainTextEdit::WidgetWidth);
  // Tab moves on to the next control instead of putting a tab character into the text.
  edit->setTabChangesFocus(true);
  ApplyFieldColours(edit);
  return edit;
}

QComboBox* MakeCombo(const ControlDef& c, const QString& text, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(c.kind == ControlKind::ComboEdit);
  if (combo->isEditable()) {
    // Without this, Enter would add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setText(text);
  }
  // The template height is that of the open list; shown closed, the box
  // is one line high.
  combo->setMaxVisibleItems(std::max(4, (c.h - 12) / 8 + 2));
  ApplyFieldColours(combo);
  if (combo->isEditable()) ApplyFieldColours(combo->lineEdit());
  // Sorted boxes hold data (genres, masks, pack files), the others
  // interface texts that must show whole.
  combo->setProperty("itemsAreData", (c.style & Sorted) != 0);
  return combo;
}

QTreeView* MakeListView(QWidget* parent) {
  auto* view = new QTreeView(parent);
  view->setRootIsDecorated(false);
  // Lets the view take the height of one row for all, which saves measuring each in a long list.
  // Every row must then be of equal height.
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setItemsExpandable(false);
  view->setSortingEnabled(false);
  view->header()->setSectionsMovable(false);
  view->header()->setStretchLastSection(false);
  ApplyFieldColours(view);
  ApplyFieldColours(view->viewport());
  return view;
}

QProgressBar* MakeProgressBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

QTabWidget* MakeTabs(QWidget* parent) {
  auto* tabs = new QTabWidget(parent);
  tabs->setUsesScrollButtons(true);
  return tabs;
}

QWidget* MakeUpDown(QWidget* buddy, QWidget* parent) {
  auto* spin = new UpDown(parent);
  spin->setBuddy(buddy);
  return spin;
}

// The widget of a control's kind; `width` is its template width in pixels,
// `previous` the control made before it (a spin's buddy).
QWidget* MakeWidget(const ControlDef& c, const QString& text, int width, QWidget* previous,
                    QWidget* parent) {
  // There is no default case, so a compiler can warn of a kind left out. A new ControlKind needs
  // its case here, because the constructor uses the returned widget at once.
  switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::ImageButton:
    case ControlKind::PushCheck:
      return MakeButton(c, text, width, parent);
    case ControlKind::CheckBox:
    case ControlKind::LockBox:
      return MakeCheckBox(c, text, parent);
    case ControlKind::GroupBox:
      return new QGroupBox(text, parent);
    case ControlKind::Label:
    case ControlKind::LabelRight:
    case ControlKind::LabelCenter:
      return MakeLabel(c, text, parent);
    case ControlKind::Edit:
    case ControlKind::DigitsEdit:
    case ControlKind::ValueField:
      return MakeLineEdit(c, text, parent);
    case ControlKind::MultiEdit:
    case ControlKind::TextArea:
      return MakeTextEdit(c, text, parent);
    case ControlKind::ComboList:
    case ControlKind::ComboEdit:
      return MakeCombo(c, text, parent);
    case ControlKind::ListView:
      return MakeListView(parent);
    case ControlKind::ProgressBar:
      return MakeProgressBar(parent);
    case ControlKind::TabControl:
      return MakeTabs(parent);
    case ControlKind::UpDown:
      return MakeUpDown(previous, parent);
  }
  return nullptr;
}

// The part of a control that the user types into: a text field, or the
// edit of an editable combo box; null for the others.
QWidget* TypedPart(QWidget* widget) {
  // For a box that is not editable, lineEdit() is null, which is the answer wanted here.
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
  if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) return widget;
  return nullptr;
}

// Buttons and check boxes would move the focus with the arrow keys; Tab is
// the only key that moves between controls.
bool IsArrowOnButton(QObject* watched, int key) {
  return qobject_cast<QAbstractButton*>(watched) &&
         (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down);
}

bool IsLabel(ControlKind kind) {
  return kind == ControlKind::Label || kind == ControlKind::LabelRight ||
         kind == ControlKind::LabelCenter;
}

}  // namespace

QWidget* Dialog::makeControl(const ControlDef& c, QWidget* previous) {
  QWidget* widget =
      MakeWidget(c, ToQt(c.text ? c.text : ""), duRect(c.x, c.y, c.w, c.h).width(), previous, this);
  // An editable combo box is watched at its inner edit, since that is where keys and drops arrive.
  if (QWidget* typed = TypedPart(widget)) watchField(typed);
  if (qobject_cast<QAbstractButton*>(widget)) widget->installEventFilter(this);
  // Controls out of the tab order are marked so that the focus chain passes
  // them (labels it passes by their kind).
  if ((!TakesTabStop(c.kind) || (c.style & NoTabStop)) && !IsLabel(c.kind)) {
    widget->setProperty("noTabStop", true);
  }
  return widget;
}

QWidget* Dialog::control(int id) const {
  auto it = byId_.lower_bound(id);  // the first made of equal numbers
  return it == byId_.end() || it->first != id ? nullptr : it->second;
}

std::vector<QWidget*> Dialog::controls(int id) const {
  std::vector<QWidget*> out;
  auto [first, last] = byId_.equal_range(id);
  for (auto it = first; it != last; ++it) out.push_back(it->second);
  return out;
}

// The number of one of the dialog's own controls, compared by address. 0 means not found, so no
// control in a table can use 0 as its number.
ControlId Dialog::controlId(const QWidget* widget) const {
  for (const auto& [id, w] : ordered_) {
    if (w == widget) return ControlId{id};
  }
  return ControlId{0};
}

// Climbs from an inner widget to the control around it: the edit of a combo box leads to the combo
// box. Gives null for the dialog itself and for widgets outside it.
QWidget* Dialog::controlHolding(QWidget* widget) const {
  for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    if (Number(controlId(w)) != 0) return w;
  }
  return nullptr;
}

void Dialog::setText(int id, const std::string& utf8) {
  QWidget* w = control(id);
  const QString text = ToQt(utf8);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
  } else if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
    area->setPlainText(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    bool multiLine = false;
    for (const ControlDef& c : def_->controls) {
      if (c.id == id) multiLine = c.style & MultiLine;
    }
    // Wrapped at the template's width, as in MakeButton, not at the present width, so the line
    // breaks do not depend on the window's size.
    button->setText(multiLine ? WrapToWidth(text, button->font(), templateRect(id).width() - 8) : text);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      // A text that is not in the list gives -1, which clears the selection.
      combo->setCurrentIndex(combo->findText(text));
    }
  } else if (w) {
    // Kinds without a text of their own keep it as the window title, where text() reads it back.
    w->setWindowTitle(text);
  }
}

std::string Dialog::text(int id) const {
  QWidget* w = control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return FromQt(edit->text());
  if (auto* area = qobject_cast<QPlainTextEdit*>(w)) return FromQt(area->toPlainText());
  if (auto* label = qobject_cast<QLabel*>(w)) return FromQt(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    // Undoes the line breaks of WrapToWidth, so a caller gets the words as they were set.
    return FromQt(QString(button->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) return FromQt(group->title());
  if (auto* combo = qobject_cast<QComboBox*>(w)) return FromQt(combo->currentText());
  return w ? FromQt(w->windowTitle()) : std::string();
}

bool Dialog::isChecked(int id) const {
  auto* button = qobject_cast<QAbstractButton*>(control(id));
  return button && button->isChecked();
}

void Dialog::setChecked(int id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(control(id))) button->setChecked(checked);
}

void Dialog::setEnabled(int id, bool enabled) {
  if (QWidget* w = control(id)) w->setEnabled(enabled);
}

void Dialog::addItem(int id, const std::string& utf8) {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  if (!combo) return;
  const QString text = ToQt(utf8);
  bool sorted = false;
  for (const ControlDef& c : def_->controls) {
    if (c.id == id) sorted = c.style & Sorted;
  }
  int at = combo->count();
  // A sorted box takes the item before the first one that sorts after it, so equal texts keep the
  // order in which they came. "Funk" added to "Blues" and "Jazz" goes to index 1. Unsorted boxes
  // append.
  if (sorted) {
    at = 0;
    while (at < combo->count() && !SortsBefore(text, combo->itemText(at))) ++at;
  }
  // An editable box keeps its edit text while items arrive.
  const QString editText = combo->isEditable() ? combo->currentText() : QString();
  // Qt selects the first item put into an empty box and would report it as a change of selection;
  // filling a list must not look like a choice by the user. An item put in above the selected one
  // therefore shifts the current index without a signal.
  const bool blocked = combo->blockSignals(true);
  combo->insertItem(at, text);
  if (combo->isEditable()) {
    combo->setCurrentIndex(-1);
    combo->setEditText(editText);
  } else if (combo->count() == 1) {
    // Takes back Qt's selection of the first item, so a list starts with nothing selected until
    // setCurrentIndex or the user chooses.
    combo->setCurrentIndex(-1);
  }
  combo->blockSignals(blocked);
  // Its items' room is part of the layout.
  combo->updateGeometry();
}

int Dialog::currentIndex(int id) const {
  auto* combo = qobject_cast<QComboBox*>(control(id));
  return combo ? combo->currentIndex() : -1;
}

void Dialog::setCurrentIndex(int id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(control(id))) combo->setCurrentIndex(index);
}

std::vector<QWidget*> Dialog::tabStops() const {
  std::vector<QWidget*> out;
  for (const auto& [id, w] : ordered_) {
    if (w->property("noTabStop").toBool() || qobject_cast<QLabel*>(w)) continue;
    // Visibility is judged relative to this dialog, so a page behind another tab still lists its
    // stops, while controls hidden within the page are left out.
    if (!w->isVisibleTo(const_cast<Dialog*>(this)) || !w->isEnabled()) continue;
    out.push_back(w);
  }
  return out;
}

// The icon is kept by control number and drawn by paintEvent beside every control that has it.
// Entries are only added, so a second call for a number draws both, the later one on top.
void Dialog::addIconBeside(int id, const QIcon& icon) {
  icons_.emplace_back(id, icon);
  update();
}

bool Dialog::event(QEvent* event) {
  // A page behind another tab lays its controls out too, so its controls
  // are where they will be shown (Qt lays out only what is visible).
  if (event->type() == QEvent::LayoutRequest && !isVisible() && layout()) {
    // A page behind a tab has the size of the shown one.
    QSize size = this->size().expandedTo(layout()->minimumSize());
    // The stack's size replaces the one worked out above, even if the page's minimum is larger.
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) size = stack->size();
    resize(size);
    layout()->activate();
  }
  return QWidget::event(event);
}

void Dialog::watchField(QWidget* field) {
  field->installEventFilter(this);
  // In a scroll area, drag and drop events go to the viewport and keys to the area itself, so both
  // are watched.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(field)) area->viewport()->installEventFilter(this);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Qt sends ShortcutOverride to the focused widget before it looks for shortcuts. A field
      // that accepts the event keeps the key for editing, so it must be stopped before the field
      // sees it.
      if (leavesShortcutToWindow(watched, static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::KeyPress:
      if (IsArrowOnButton(watched, static_cast<QKeyEvent*>(event)->key())) return true;
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // The drag enter and drag move events derive from QDropEvent, so one cast covers the three
      // cases.
      if (takeFileDrop(static_cast<QDropEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

bool Dialog::leavesShortcutToWindow(QObject* watched, QKeyEvent* key) {
  // Control+A in a text field selects the field's text, as everywhere
  // else on the desktop; the other shortcuts reach the window.
  if (key->matches(QKeySequence::SelectAll) &&
      (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched))) {
    return false;
  }
  const QKeySequence pressed(key->keyCombination());
  for (const QAction* action : window()->actions()) {
    // Disabled actions are passed over, so their keys stay with the field. Just the first shortcut
    // of each action is compared, not its alternatives.
    if (action->isEnabled() && action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
      // Not taken by the field: the window's action gets the key.
      key->ignore();
      return true;
    }
  }
  return false;
}

bool Dialog::takeFileDrop(QDropEvent* drop) {
  // A dropped file is opened by the window wherever it lands; a web
  // link stays text for the field.
  const QMimeData* mime = drop->mimeData();
  // The first URL decides: if it is a local file, the whole drop goes to the window, however many
  // follow. Otherwise false lets the field handle the drop itself.
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().front().isLocalFile()) return false;
  if (drop->type() == QEvent::Drop) {
    // The signal carries the event itself, which lives only until this handler returns, so
    // receivers must be connected directly and not queued.
    emit fileDropped(drop);
  } else {
    drop->acceptProposedAction();
  }
  return true;
}

void Dialog::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (icons_.empty()) return;
  QPainter painter(this);
  for (const auto& [id, icon] : icons_) {
    // The controls are direct children of the dialog, so their positions fit the coordinates of
    // this painter.
    for (QWidget* w : controls(id)) DrawIconBeside(painter, w, icon);
  }
}

}  // namespace vorel::ui
