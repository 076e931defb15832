// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the five pages at work, for looking at: the tag editor on a
// tagged file with two locked fields, the rename preview with numbering, the
// tags-from-names preview with a fixed field, a numbered names list and the
// settings page after ticking a command (in a temporary home).
//   pages_screenshots <output folder>      (under xvfb-run or offscreen)

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <sys/stat.h>

#include <cstdio>

#include "tests/ui/pages_fixture.h"
#include "ui/status_bar.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: pages_screenshots OUTPUT\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);

  TempHome home;
  const std::string folder = home.MakeFolder("Кино - Группа крови");
  const char* titles[] = {"Группа крови", "Закрой за мной дверь", "Война", "Спокойная ночь",
                          "Мама, мы все тяжело больны"};
  for (int i = 0; i < 5; ++i) {
    const std::string title = titles[i];
    V1Fields v1{"", "", "", "1988", "", i + 1, 17};
    WriteFile(folder + "/0" + std::to_string(i + 1) + " - Кино - " + title + ".mp3",
              V2Tag({{"TIT2", "Track " + std::to_string(i + 1)}, {"TPE1", "Kino"},
                     {"TALB", "Gruppa krovi"}, {"TYER", "1988"}, {"TCON", "Rock"},
                     {"TRCK", std::to_string(i + 1) + "/5"}, {"COMM", "remastered"}}) +
                  MpegFrames(40) + Id3v1Block(v1));
  }
  Window w(home.Path("Vorel.ini"), folder);
  Settle();
  w.window.Folders().SelectAll();
  Settle();

  // The tag editor: every word capitalised, album and year locked.
  ui::Page& editor = w.page(0);
  editor.controlAs<QComboBox>(ui::ids::shared::Case)->setCurrentIndex(4);
  editor.controlAs<QAbstractButton>(ui::ids::tag_editor::V1AlbumLock)->click();
  editor.setText(ui::ids::tag_editor::V1Album, "Группа крови");
  editor.controlAs<QAbstractButton>(ui::ids::tag_editor::V2AlbumLock)->click();
  editor.setText(ui::ids::tag_editor::V2Album, "Группа крови");
  Settle();
  w.window.grab().save(out + QStringLiteral("/page0-tag-editor.png"));

  // A run over a file that may not be written: the status bar counts it,
  // the failure list names it with its reason.
  const std::string readOnly = folder + "/05 - Кино - " + titles[4] + ".mp3";
  ::chmod(readOnly.c_str(), 0444);
  (void)w.Execute();
  Settle();
  w.window.grab().save(out + QStringLiteral("/page0-after-run.png"));
  w.window.Status().FailuresButton()->click();
  Settle();
  w.window.Status().Failures()->grab().save(out + QStringLiteral("/page0-failures.png"));
  w.window.Status().Failures()->close();
  ::chmod(readOnly.c_str(), 0644);

  w.ShowPage(1);
  ui::Page& rename = w.page(1);
  rename.controlAs<QComboBox>(ui::ids::shared::TagSource)->setCurrentIndex(1);
  rename.controlAs<QComboBox>(ui::ids::shared::Mask)
      ->setEditText(QStringLiteral("%7. %2 - %1 (%4)"));
  rename.setText(ui::ids::shared::Start, "1");
  rename.setText(ui::ids::shared::Digits, "2");
  Settle();
  w.window.grab().save(out + QStringLiteral("/page1-rename.png"));

  w.ShowPage(2);
  ui::Page& fromNames = w.page(2);
  fromNames.controlAs<QComboBox>(ui::ids::shared::Mask)
      ->setEditText(QStringLiteral("%0 - %2 - %1"));
  fromNames.controlAs<QAbstractButton>(ui::ids::tag_editor::V1YearLock)->click();
  fromNames.setText(ui::ids::tag_editor::V1Year, "1988");
  Settle();
  w.window.grab().save(out + QStringLiteral("/page2-tags-from-names.png"));

  w.ShowPage(3);
  ui::Page& names = w.page(3);
  names.setText(ui::ids::names_list::NamesText,
                "Группа крови\nЗакрой за мной дверь\nВойна\nСпокойная ночь\nМама");
  names.setText(ui::ids::shared::Start, "1");
  names.setText(ui::ids::shared::Digits, "2");
  names.controlAs<QAbstractButton>(ui::ids::names_list::NumberLines)->click();
  Settle();
  w.window.grab().save(out + QStringLiteral("/page3-names-list.png"));

  w.ShowPage(4);
  w.page(4).controlAs<QAbstractButton>(ui::ids::settings::FileVerb)->click();
  Settle();
  w.window.grab().save(out + QStringLiteral("/page4-settings.png"));
  return 0;
}
