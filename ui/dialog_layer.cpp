// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_layer.h"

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
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyleOption>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>

#include "text/utf8.h"
#include "ui/qt_text.h"

namespace vorel::ui {

QString FileNameToQt(std::string_view raw) { return ToQt(text::ToValidUtf8(raw)); }

QColor FieldBackground() { return QColor(255, 255, 217); }

namespace {

int AverageCharWidth(const QFont& font) {
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return std::max(1, (QFontMetrics(font).horizontalAdvance(letters) / 26 + 1) / 2);
}

}  // namespace

QFont DialogFont() {
  // The templates were laid out for a dialog font 6 pixels wide on average
  // (the default window of 578 pixels holds 380 dialog units). The desktop's
  // font at 8 points is often wider; a condensed face of it, or failing that
  // a slightly smaller size, keeps the templates inside the window.
  static const QFont chosen = [] {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    if (AverageCharWidth(font) <= 6) return font;
    QFont condensed = font;
    condensed.setStretch(QFont::SemiCondensed);
    if (AverageCharWidth(condensed) <= 6) return condensed;
    for (qreal size = 7.5; size >= 7.0; size -= 0.5) {
      condensed.setPointSizeF(size);
      if (AverageCharWidth(condensed) <= 6) return condensed;
    }
    return condensed;
  }();
  return chosen;
}

bool IsDarkPalette(const QPalette& palette) {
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
  QRect place(control->x() - 18, control->y() + 3, 16, 16);
  // Drawn into one pixmap first, then onto the surface: no flicker. The
  // pixmap has the surface's device pixels, so the icon's 32 or 48 pixel
  // picture is used at 2x and 3x instead of the 16 pixel one enlarged.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : control->devicePixelRatioF();
  QPixmap canvas(place.size() * ratio);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(control->palette().color(QPalette::Button));
  {
    QPainter p(&canvas);
    icon.paint(&p, QRect(QPoint(0, 0), place.size()));
  }
  painter.drawPixmap(place.topLeft(), canvas);
}

// ---------------------------------------------------------------- Tab frame

namespace {

class TabFrame : public QWidget {
 public:
  explicit TabFrame(QWidget* control) : QWidget(control) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("tabFrame"));
    control->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(parentWidget()->palette().color(QPalette::WindowText));
    painter.drawRect(0, 0, width() - 1, height() - 1);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusOut:
      case QEvent::MouseButtonPress:
      case QEvent::Hide:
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
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

void UpDown::setBuddy(QWidget* buddy) {
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_) buddy_->installEventFilter(this);
}

void UpDown::setRange(int low, int high) {
  low_ = std::min(low, high);
  high_ = std::max(low, high);
}

int UpDown::position() const {
  auto* edit = qobject_cast<QLineEdit*>(buddy_.data());
  bool ok = false;
  int value = edit ? edit->text().toInt(&ok) : low_;
  if (!ok) value = low_;
  return std::clamp(value, low_, high_);
}

void UpDown::setPosition(int value) {
  if (auto* edit = qobject_cast<QLineEdit*>(buddy_.data())) {
    edit->setText(QString::number(std::clamp(value, low_, high_)));
  }
}

void UpDown::step(int delta) {
  int now = position();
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

bool SortsBefore(const QString& a, const QString& b) {
  int c = QString::compare(a, b, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

Dialog::Dialog(int dialogId, QWidget* parent) : QWidget(parent), def_(&DialogTable(dialogId)) {
  setFont(DialogFont());
  // The average width of the 52 Latin letters, rounded as the dialog
  // manager rounds it, and the line height.
  baseX_ = AverageCharWidth(font());
  baseY_ = std::max(1, QFontMetrics(font()).height());
  setObjectName(QStringLiteral("dialog%1").arg(def_->id));
  QWidget* previous = nullptr;
  for (const ControlDef& c : def_->controls) {
    QWidget* widget = makeControl(c, previous);
    widget->setObjectName(QStringLiteral("c%1").arg(c.id));
    widget->setProperty("controlId", c.id);
    if (c.style & Hidden) widget->hide();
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
  resize(duSize());
}

int Dialog::duX(int du) const { return du * baseX_ / 4; }
int Dialog::duY(int du) const { return du * baseY_ / 8; }

QRect Dialog::duRect(int x, int y, int w, int h) const {
  // Right and bottom edges are converted, not widths, so neighbours that
  // touch in dialog units touch in pixels too.
  int left = duX(x), top = duY(y);
  return QRect(left, top, duX(x + w) - left, duY(y + h) - top);
}

QRect Dialog::templateRect(int id) const {
  for (const ControlDef& c : def_->controls) {
    if (c.id == id) return duRect(c.x, c.y, c.w, c.h);
  }
  return {};
}

QWidget* Dialog::makeControl(const ControlDef& c, QWidget* previous) {
  const QString text = ToQt(c.text ? c.text : "");
  QRect place = duRect(c.x, c.y, c.w, c.h);
  QWidget* widget = nullptr;
  switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::ImageButton:
    case ControlKind::PushCheck: {
      auto* button = new QPushButton(text, this);
      button->setAutoDefault(false);
      button->setDefault(c.kind == ControlKind::DefaultButton);
      button->setCheckable(c.kind == ControlKind::PushCheck);
      button->setFlat(c.style & Flat);
      if (c.style & MultiLine) button->setText(WrapToWidth(text, button->font(), place.width() - 8));
      widget = button;
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::LockBox: {
      auto* box = new QCheckBox(text, this);
      if (c.kind == ControlKind::LockBox) box->setLayoutDirection(Qt::RightToLeft);
      widget = box;
      break;
    }
    case ControlKind::GroupBox:
      widget = new QGroupBox(text, this);
      break;
    case ControlKind::Label:
    case ControlKind::LabelRight:
    case ControlKind::LabelCenter: {
      auto* label = new QLabel(text, this);
      Qt::Alignment align = c.kind == ControlKind::Label       ? Qt::AlignLeft
                            : c.kind == ControlKind::LabelRight ? Qt::AlignRight
                                                                : Qt::AlignHCenter;
      label->setAlignment(align | (c.h > 12 ? Qt::AlignTop : Qt::AlignVCenter));
      label->setWordWrap(c.h > 12);
      if (c.style & Bold) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
      }
      widget = label;
      break;
    }
    case ControlKind::Edit:
    case ControlKind::DigitsEdit:
    case ControlKind::ValueField: {
      auto* edit = new QLineEdit(text, this);
      if (c.kind == ControlKind::DigitsEdit) {
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), edit));
      }
      if (c.kind == ControlKind::ValueField) {
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setFocusPolicy(Qt::NoFocus);
      }
      ApplyFieldColours(edit);
      widget = edit;
      break;
    }
    case ControlKind::MultiEdit:
    case ControlKind::TextArea: {
      auto* edit = new QPlainTextEdit(text, this);
      edit->setLineWrapMode(c.kind == ControlKind::TextArea ? QPlainTextEdit::NoWrap
                                                            : QPlainTextEdit::WidgetWidth);
      edit->setTabChangesFocus(true);
      ApplyFieldColours(edit);
      widget = edit;
      break;
    }
    case ControlKind::ComboList:
    case ControlKind::ComboEdit: {
      auto* combo = new QComboBox(this);
      combo->setEditable(c.kind == ControlKind::ComboEdit);
      if (combo->isEditable()) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->setText(text);
      }
      // The template height is that of the open list; shown closed, the box
      // is one line high.
      combo->setMaxVisibleItems(std::max(4, (c.h - 12) / 8 + 2));
      ApplyFieldColours(combo);
      if (combo->isEditable()) ApplyFieldColours(combo->lineEdit());
      place.setHeight(std::min(combo->sizeHint().height(), duY(14)));
      widget = combo;
      break;
    }
    case ControlKind::ListView: {
      auto* view = new QTreeView(this);
      view->setRootIsDecorated(false);
      view->setUniformRowHeights(true);
      view->setAllColumnsShowFocus(true);
      view->setItemsExpandable(false);
      view->setSortingEnabled(false);
      view->header()->setSectionsMovable(false);
      view->header()->setStretchLastSection(false);
      ApplyFieldColours(view);
      ApplyFieldColours(view->viewport());
      widget = view;
      break;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(this);
      bar->setTextVisible(false);
      bar->setRange(0, 100);
      bar->setValue(0);
      widget = bar;
      break;
    }
    case ControlKind::TabControl: {
      auto* tabs = new QTabWidget(this);
      tabs->setUsesScrollButtons(true);
      widget = tabs;
      break;
    }
    case ControlKind::UpDown: {
      auto* spin = new UpDown(this);
      spin->setBuddy(previous);
      if (previous) {
        // Set at the right of its buddy, which gives up that room.
        QRect buddy = previous->geometry();
        int width = std::min(buddy.width() / 2, std::max(12, duX(9)));
        previous->setGeometry(buddy.adjusted(0, 0, -width, 0));
        place = QRect(buddy.right() - width + 1, buddy.top(), width, buddy.height());
      }
      widget = spin;
      break;
    }
  }
  if (!TakesTabStop(c.kind) || (c.style & NoTabStop)) {
    if (c.kind != ControlKind::Label && c.kind != ControlKind::LabelRight &&
        c.kind != ControlKind::LabelCenter) {
      widget->setProperty("noTabStop", true);
    }
  }
  widget->setGeometry(place);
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

int Dialog::controlId(const QWidget* widget) const {
  for (const auto& [id, w] : ordered_) {
    if (w == widget) return id;
  }
  return 0;
}

QWidget* Dialog::controlHolding(QWidget* widget) const {
  for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    if (controlId(w) != 0) return w;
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
    button->setText(multiLine ? WrapToWidth(text, button->font(), button->width() - 8) : text);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->isEditable()) {
      combo->setEditText(text);
    } else {
      combo->setCurrentIndex(combo->findText(text));
    }
  } else if (w) {
    w->setWindowTitle(text);
  }
}

std::string Dialog::text(int id) const {
  QWidget* w = control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return FromQt(edit->text());
  if (auto* area = qobject_cast<QPlainTextEdit*>(w)) return FromQt(area->toPlainText());
  if (auto* label = qobject_cast<QLabel*>(w)) return FromQt(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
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
  if (sorted) {
    at = 0;
    while (at < combo->count() && !SortsBefore(text, combo->itemText(at))) ++at;
  }
  // An editable box keeps its edit text while items arrive.
  const QString editText = combo->isEditable() ? combo->currentText() : QString();
  const bool blocked = combo->blockSignals(true);
  combo->insertItem(at, text);
  if (combo->isEditable()) {
    combo->setCurrentIndex(-1);
    combo->setEditText(editText);
  } else if (combo->count() == 1) {
    combo->setCurrentIndex(-1);
  }
  combo->blockSignals(blocked);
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
    if (!w->isVisibleTo(const_cast<Dialog*>(this)) || !w->isEnabled()) continue;
    out.push_back(w);
  }
  return out;
}

void Dialog::addIconBeside(int id, const QIcon& icon) {
  icons_.emplace_back(id, icon);
  update();
}

void Dialog::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (icons_.empty()) return;
  QPainter painter(this);
  for (const auto& [id, icon] : icons_) {
    for (QWidget* w : controls(id)) DrawIconBeside(painter, w, icon);
  }
}

}  // namespace vorel::ui
