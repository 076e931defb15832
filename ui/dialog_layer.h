// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "ui/control_ids.h"

class QDropEvent;
class QKeyEvent;
class QPainter;

namespace vorel::ui {

// The dialog layer: every panel, page and the About dialog is described by a
// table of its controls (number, kind, place and size in dialog units,
// style, template text). The layer makes the Qt widgets from the table and
// lays them out in a grid whose columns and rows are the template's control
// edges, each as wide as its dialog units are in the application font; a
// control whose text needs more room widens its columns. Controls are found
// by number, so the rest of the window speaks in control numbers.

enum class ControlKind {
  Button,         // push button
  DefaultButton,  // push button that Enter presses
  ImageButton,    // push button showing an icon (flat when Flat is set)
  CheckBox,       // automatic check box, text on the right
  LockBox,        // check box with its text on the left
  PushCheck,      // check box drawn as a push button
  GroupBox,
  Label,          // static text, left-aligned
  LabelRight,
  LabelCenter,
  Edit,           // one-line edit, scrolls horizontally
  DigitsEdit,     // one-line edit that takes digits only
  MultiEdit,      // multi-line edit with word wrap
  TextArea,       // multi-line edit, both scroll bars, takes Enter, no wrap
  ValueField,     // read-only value (a static field on the stream group)
  ComboList,      // drop-down list
  ComboEdit,      // combo box with an edit part
  ListView,       // report view of rows
  ProgressBar,
  TabControl,
  UpDown,         // spin arrows attached to the control before it in the table
};

// Style bits of a control.
enum ControlStyle : unsigned {
  StyleNone = 0,
  Sorted = 1u << 0,    // combo boxes keep their items in alphabetical order
  NoTabStop = 1u << 1, // Tab passes it by (labels and groups never stop)
  Hidden = 1u << 2,
  Flat = 1u << 3,
  Bold = 1u << 4,
  MultiLine = 1u << 5, // button text broken over lines
  KeepWidth = 1u << 6, // keeps its template width when the dialog grows
};

struct ControlDef {
  int id;  // -1 for unnumbered statics
  ControlKind kind;
  int x, y, w, h;  // dialog units
  unsigned style;
  const char* text;  // template text, UTF-8
};

struct DialogDef {
  int id;
  const char* caption;
  int w, h;  // dialog units
  std::span<const ControlDef> controls;
  // The left edge of the column and the top edge of the row that take the
  // room when the dialog grows (dialog units); -1: room beyond the
  // template's right or bottom edge, which no control takes.
  int growX = -1;
  int growY = -1;
};

// The table of one dialog by its number (the main window, the folder and
// operations panels, the five pages, the About dialog, in dialog_tables.cpp);
// an unknown number gives the main window's.
const DialogDef& DialogTable(int id);

// The pale yellow of every edit field and list view.
QColor FieldBackground();

// The dialog font: the application's font, which is the desktop's.
QFont DialogFont();

// The room a control's text needs with its font and style (zero for
// controls whose content is no interface text): the width that shows every
// character, and for a text broken over lines the height of its lines at
// `width`.
QSize TextRoom(const QWidget* control, int width);

// The colours of edit fields and list views under `palette`.
struct FieldColourSet {
  QColor base;          // behind the text
  QColor text;
  QColor disabledText;  // readable on `base` (contrast at least 4.5:1)
  QColor alarmText;     // the path box's text when its folder cannot be entered
};

// Whether `palette` is a dark one: its window colour is darker than mid grey.
bool IsDarkPalette(const QPalette& palette);

// A light palette gives FieldBackground behind black text (alarm red); a
// dark one a dark counterpart of the yellow behind light text.
FieldColourSet FieldColoursFor(const QPalette& palette);

// Gives an edit, combo or list its field colours (FieldColoursFor its
// palette), also when disabled or read-only.
void ApplyFieldColours(QWidget* widget);

// A bundled icon (":/icons/ico46.png") with its 32 and 48 pixel pictures
// ("@2x", "@3x" beside it), whatever the screen's ratio at start.
QIcon BundledIcon(const QString& resource);

// Paints a 16x16 icon onto the parent's surface beside `control`, at
// x = left - 18, y = top + 3 in the parent's coordinates, over the
// scroll-bar colour, in the surface's device pixels.
void DrawIconBeside(QPainter& painter, const QWidget* control, const QIcon& icon);

// Spin arrows for a buddy edit: the arrows and the Up and Down keys in the
// buddy move its number within the range; the buddy shows the position as
// plain decimal text.
class UpDown : public QWidget {
  Q_OBJECT
 public:
  explicit UpDown(QWidget* parent);
  void setBuddy(QWidget* buddy);
  QWidget* buddy() const { return buddy_; }
  void setRange(int low, int high);
  int low() const { return low_; }
  int high() const { return high_; }
  void setPosition(int value);
  int position() const;  // the buddy's number, clamped to the range
  void step(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> buddy_;
  int low_ = 0;
  int high_ = 100;
};

// The one-pixel frame drawn on a push button or check box that Tab moved
// the focus to. It is not kept: it goes when the control loses the focus or
// is clicked.
void ShowTabFrame(QWidget* control);
// Whether `control` shows that frame now.
bool HasTabFrame(const QWidget* control);

class Dialog : public QWidget {
  Q_OBJECT
 public:
  Dialog(int dialogId, QWidget* parent);

  int dialogId() const { return def_->id; }
  const DialogDef& def() const { return *def_; }

  // The name of a control of this dialog, or ControlId{0} when it is none.
  ControlId controlId(const QWidget* widget) const;
  // The control of this dialog that holds `widget` (a combo box for its edit part).
  QWidget* controlHolding(QWidget* widget) const;

  // Dialog units to pixels with this dialog's font: 4 horizontal units are
  // the font's average character width, 8 vertical units its height.
  int duX(int du) const;
  int duY(int du) const;
  QRect duRect(int x, int y, int w, int h) const;
  QSize duSize() const { return QSize(duX(def_->w), duY(def_->h)); }

  // The controls Tab stops at, in table order.
  std::vector<QWidget*> tabStops() const;

  // Controls by name (ui/control_ids.h). The first control with this name,
  // or nullptr.
  QWidget* control(ControlId id) const { return control(Number(id)); }
  template <class T>
  T* controlAs(ControlId id) const {
    return qobject_cast<T*>(control(id));
  }
  // Every control with this name (the About dialog's three statics share
  // the language label's number).
  std::vector<QWidget*> controls(ControlId id) const { return controls(Number(id)); }
  // The place of a control as its template gives it, in pixels (a spin
  // takes the right part of its buddy's rectangle, a combo box is shown one
  // line high).
  QRect templateRect(ControlId id) const { return templateRect(Number(id)); }
  // Texts and states (UTF-8). A sorted combo box puts an added item in its
  // place.
  void setText(ControlId id, const std::string& text) { setText(Number(id), text); }
  std::string text(ControlId id) const { return text(Number(id)); }
  bool isChecked(ControlId id) const { return isChecked(Number(id)); }
  void setChecked(ControlId id, bool checked) { setChecked(Number(id), checked); }
  void setEnabled(ControlId id, bool enabled) { setEnabled(Number(id), enabled); }
  void addItem(ControlId id, const std::string& text) { addItem(Number(id), text); }
  int currentIndex(ControlId id) const { return currentIndex(Number(id)); }
  void setCurrentIndex(ControlId id, int index) { setCurrentIndex(Number(id), index); }
  UpDown* upDown(ControlId id) const { return upDown(Number(id)); }
  // Icons painted beside controls with DrawIconBeside.
  void addIconBeside(ControlId id, const QIcon& icon) { addIconBeside(Number(id), icon); }

 signals:
  // A local file was dropped on one of its edit fields.
  void fileDropped(QDropEvent* event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  // Edit fields let the window's shortcuts pass (but Control+A selects the
  // field's text) and hand a dropped file to the window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The same by number: only the layer itself walks its tables by number.
  QWidget* control(int id) const;
  std::vector<QWidget*> controls(int id) const;
  QRect templateRect(int id) const;
  void setText(int id, const std::string& text);
  std::string text(int id) const;
  bool isChecked(int id) const;
  void setChecked(int id, bool checked);
  void setEnabled(int id, bool enabled);
  void addItem(int id, const std::string& text);
  int currentIndex(int id) const;
  void setCurrentIndex(int id, int index);
  UpDown* upDown(int id) const { return qobject_cast<UpDown*>(control(id)); }
  void addIconBeside(int id, const QIcon& icon);

  QWidget* makeControl(const ControlDef& def, QWidget* previous);
  void buildGrid();
  void watchField(QWidget* field);
  // A shortcut pressed in `watched` that a window action takes: the action
  // gets it, not the control.
  bool leavesShortcutToWindow(QObject* watched, QKeyEvent* key);
  // A local file dragged onto a control: accepted, and announced when dropped.
  bool takeFileDrop(QDropEvent* drop);

  const DialogDef* def_;
  int baseX_ = 6;   // average character width
  int baseY_ = 13;  // line height
  std::multimap<int, QWidget*> byId_;
  std::vector<std::pair<int, QWidget*>> ordered_;
  std::vector<std::pair<int, QIcon>> icons_;
};

}  // namespace vorel::ui
