// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which controls of a dialog get less room than their text needs, measured
// with the font metrics and the style's own margins of each kind of control
// (the style's minimum button width of 80 pixels aside: that is a preference,
// not the room the text needs). Shared by the pack fit test and the
// pack_fit_report tool.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "config/settings_store.h"
#include "tests/support/files.h"
#include "ui/about_dialog.h"
#include "tests/ui/template_units.h"
#include "ui/dialog_layer.h"
#include "ui/folder_panel.h"
#include "ui/main_window.h"
#include "ui/operations_panel.h"

namespace vorel::packfit {

struct Overflow {
  int dialog;
  int control;  // -1 for unnumbered statics
  QString text;
  int needs;  // pixels (lines of text for wrapped labels and buttons)
  int has;
};

// The text as drawn: a mnemonic mark "&" is not drawn, "&&" is one "&".
inline QString Drawn(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

inline int TextWidth(const QWidget* w, const QString& text) {
  return QFontMetrics(w->font()).horizontalAdvance(Drawn(text));
}

// The room the style gives a button's or check box's text: its contents
// rectangle (inside the frame, beside the indicator).
inline int ContentsWidth(const QAbstractButton* button, QStyle::SubElement element) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  if (auto* box = qobject_cast<const QCheckBox*>(button)) {
    option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
  }
  return button->style()->subElementRect(element, &option, button).width();
}

// Lines of `text` broken at blanks into `width` pixels; a word wider than
// the width counts as too wide (returned as -1).
inline int WrappedLines(const QFontMetrics& metrics, const QString& text, int width) {
  int lines = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    int count = 1;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (metrics.horizontalAdvance(word) > width) return -1;
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
        ++count;
        line = word;
      } else {
        line = longer;
      }
    }
    lines += count;
  }
  return lines;
}

// A text is clipped when it is wider than the rectangle the style draws it
// in: the contents of a button or check box, the edit field of a combo box,
// the label itself; a wrapped text when its lines do not fit the height.
inline void MeasureControl(int dialog, int id, QWidget* w, std::vector<Overflow>& out) {
  auto add = [&](const QString& text, int needs, int has) {
    if (needs > has) out.push_back({dialog, id, text, needs, has});
  };
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    if (!box->text().isEmpty()) {
      add(box->text(), TextWidth(box, box->text()), ContentsWidth(box, QStyle::SE_CheckBoxContents));
    }
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    const QString text = button->text();
    if (text.isEmpty()) return;
    const int room = ContentsWidth(button, QStyle::SE_PushButtonContents);
    if (text.contains(QLatin1Char('\n'))) {
      // A button whose text the dialog broke over lines: each line fits the
      // width, and the lines fit the height.
      QFontMetrics metrics(button->font());
      const QStringList lines = text.split(QLatin1Char('\n'));
      for (const QString& line : lines) add(line, TextWidth(button, line), room);
      add(text, static_cast<int>(lines.size()), std::max(1, (button->height() - 4) / metrics.lineSpacing()));
    } else {
      add(text, TextWidth(button, text), room);
    }
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString text = label->text();
    if (text.isEmpty()) return;
    if (label->wordWrap()) {
      QFontMetrics metrics(label->font());
      const int lines = WrappedLines(metrics, text, label->width());
      const int room = std::max(1, label->height() / metrics.lineSpacing());
      add(text, lines < 0 ? room + 1 : lines, room);
    } else {
      add(text, TextWidth(label, text), label->width());
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    if (!group->title().isEmpty()) add(group->title(), group->minimumSizeHint().width(), group->width());
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    for (int i = 0; i < combo->count(); ++i) {
      // Items show every character.
      add(combo->itemText(i), QFontMetrics(combo->font()).horizontalAdvance(combo->itemText(i)), room);
    }
  } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    // Every tab shown without scrolling: the tabs together fit the widget.
    int together = 0;
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i) {
      together += tabs->tabBar()->tabRect(i).width();
      names << tabs->tabText(i);
    }
    add(names.join(QStringLiteral(" | ")), together, tabs->width());
  }
}

// The combo boxes whose items are data (genres, masks, pack file names)
// rather than interface texts are left out.
inline bool ItemsAreData(int dialog, int id) {
  return id == 10307 || id == 10327 || id == 10400 || (dialog == 107 && id == 10724);
}

inline std::vector<Overflow> MeasureDialog(const ui::Dialog& dialog) {
  std::vector<Overflow> out;
  for (const ui::ControlDef& c : dialog.def().controls) {
    if (ItemsAreData(dialog.dialogId(), c.id)) continue;
    if (c.id != -1) {
      for (QWidget* w : dialog.controls(ui::ControlId{c.id}))
        MeasureControl(dialog.dialogId(), c.id, w, out);
    }
  }
  // The unnumbered statics, once each.
  for (QWidget* w : dialog.controls(ui::ids::Unnumbered))
    MeasureControl(dialog.dialogId(), -1, w, out);
  // A number made twice (the About dialog's three 10300) was measured once per def row.
  std::sort(out.begin(), out.end(), [](const Overflow& a, const Overflow& b) {
    return std::tie(a.dialog, a.control, a.text, a.needs) < std::tie(b.dialog, b.control, b.text, b.needs);
  });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const Overflow& a, const Overflow& b) {
                          return a.dialog == b.dialog && a.control == b.control && a.text == b.text &&
                                 a.needs == b.needs;
                        }),
            out.end());
  return out;
}

inline QString Describe(const std::vector<Overflow>& overflows) {
  QStringList lines;
  for (const Overflow& o : overflows) {
    lines << QStringLiteral("dialog ") + QString::number(o.dialog) + QStringLiteral(" control ") +
                 QString::number(o.control) + QStringLiteral(" \"") + o.text + QStringLiteral("\": needs ") +
                 QString::number(o.needs) + QStringLiteral(", has ") + QString::number(o.has);
  }
  return lines.join(QLatin1Char('\n'));
}

// The message of a failed check that nothing overflows.
inline QString OverflowReport(const std::vector<Overflow>& overflows) {
  return QStringLiteral("%1 controls overflow:\n%2").arg(overflows.size()).arg(Describe(overflows));
}

// The main window at its default size with the pack at `packPath` (copied
// into a Language folder of its own as `name`), every panel, page and the
// About dialog measured.
// `prepare` runs on the window before the measure.
inline std::vector<Overflow> MeasureWindowWithPack(const std::string& packBytes,
                                                   const std::string& name = "pack.ini",
                                                   const std::function<void(ui::MainWindow&)>& prepare = {}) {
  testsupport::TempFolder folder("vorel-packfit");
  const std::string language = folder / "Language";
  std::filesystem::create_directories(language);
  testsupport::WriteFile(language + "/" + name, packBytes);
  config::SettingsStore settings(folder / "Vorel.ini");
  (void)settings.WriteText(config::keys::MainIni, name);
  std::vector<Overflow> out;
  {
    ui::MainWindow window(settings, language);
    window.Initialise(folder.path());
    window.show();
    QApplication::processEvents();
    if (prepare) prepare(window);
    auto take = [&out](const ui::Dialog& d) {
      std::vector<Overflow> found = MeasureDialog(d);
      out.insert(out.end(), found.begin(), found.end());
    };
    take(window.Folders());
    take(window.Operations());
    for (int i = 0; i < 5; ++i) take(window.Operations().PageAt(i));
    window.ShowAbout();
    QApplication::processEvents();
    if (ui::AboutDialog* about = window.About()) {
      if (auto* dialog = about->findChild<ui::Dialog*>()) take(*dialog);
      about->close();
    }
  }
  return out;
}

using TemplateUnits = uitest::TemplateUnits;

// The controls of `dialog` that stand further than `tolerance` dialog units
// from their template rectangle (each edge). A spin sits on the right part
// of its buddy, which is that much narrower; a combo box's template height
// is that of its open list, so only its top, left and width count.
inline QStringList OutOfPlace(const ui::Dialog& dialog, int tolerance) {
  const TemplateUnits units(dialog.font());
  QStringList out;
  std::map<int, std::size_t> seen;
  const auto& controls = dialog.def().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ui::ControlDef& c = controls[i];
    QWidget* w = dialog.controls(ui::ControlId{c.id})[seen[c.id]++];
    if (c.kind == ui::ControlKind::UpDown || w->isHidden()) continue;
    const bool combo = c.kind == ui::ControlKind::ComboList || c.kind == ui::ControlKind::ComboEdit;
    const bool buddy = i + 1 < controls.size() && controls[i + 1].kind == ui::ControlKind::UpDown;
    const QRect expected = units.rect(c);
    const QRect got = w->geometry();
    const int dx = units.x(tolerance), dy = units.y(tolerance);
    const bool away = std::abs(got.left() - expected.left()) > dx || std::abs(got.top() - expected.top()) > dy ||
                      (!buddy && std::abs(got.right() - expected.right()) > dx) ||
                      (!combo && std::abs(got.bottom() - expected.bottom()) > dy);
    if (away) {
      QString text;
      QDebug(&text) << "dialog" << dialog.dialogId() << "control" << c.id << "at" << got << "template" << expected;
      out << text;
    }
  }
  return out;
}

// A pack whose every text is `percent` longer than in `bytes`: each value
// gets the first characters of itself again, after a blank, so breaking at
// blanks still works.
inline std::string LongerPack(const std::string& bytes, int percent) {
  std::string out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    std::string line = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    const std::size_t eq = line.find('=');
    if (!line.empty() && line[0] != ';' && line[0] != '[' && eq != std::string::npos) {
      const QString value = QString::fromStdString(line.substr(eq + 1));
      const int extra = (static_cast<int>(value.size()) * percent + 50) / 100;
      QString longer = value;
      if (extra > 0) longer += QLatin1Char(' ');
      while (longer.size() < value.size() + extra) longer += value.left(value.size() + extra - longer.size());
      line = line.substr(0, eq + 1) + longer.toStdString();
    }
    out += line + (cr ? "\r\n" : "\n");
  }
  return out;
}

}  // namespace vorel::packfit
