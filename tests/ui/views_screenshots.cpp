// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the pages with the views at work, for looking at: the tag
// editor with a front cover and the tag marks of the file list, the
// tags-from-names preview of every selected file, the names list's old ->
// new preview, and the frames view. In a temporary home:
//   views_screenshots OUTPUT PACK WIDTH HEIGHT      (under xvfb-run)

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "tests/ui/pages_fixture.h"
#include "ui/cover_art_panel.h"
#include "ui/page_tag_editor.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

// Twenty rounds of events with 10 ms of sleep between them, at least 200 ms in all, so that queued
// work, short timers and repaints are done before a picture is taken.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

std::string Cover() {
  QImage image(300, 300, QImage::Format_RGB32);
  image.fill(QColor(40, 60, 120));
  QPainter painter(&image);
  painter.setBrush(QColor(220, 80, 40));
  painter.drawEllipse(60, 60, 180, 180);
  // The painter has to let go of the image before the image is saved.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  // The length is passed explicitly because JPEG data contains zero bytes, at which a plain C
  // string would end.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: views_screenshots OUTPUT PACK WIDTH HEIGHT\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The pack's name is cut at its first dot: OUTPUT "out", PACK "English.ini", 1024 and 768 give
  // "out/English-1024x768-", to which each picture adds its own ending.
  const QString prefix = out + QLatin1Char('/') + QString::fromLocal8Bit(argv[2]).section(QLatin1Char('.'), 0, 0) +
                         QStringLiteral("-%1x%2-").arg(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
  QDir().mkpath(out);

  TempHome home;
  const std::string folder = home.MakeFolder("Кино - Группа крови");
  // Eleven titles, one for each turn of the loop below; the two counts must change together.
  const char* titles[] = {"Группа крови", "Закрой за мной дверь", "Война", "Спокойная ночь",
                          "Мама, мы все тяжело больны", "Легенда", "Дальше действовать будем мы",
                          "Бошетунмай", "Следи за собой", "Апрельский марш", "Песня без слов"};
  const std::string cover = Cover();
  for (int i = 0; i < 11; ++i) {
    const std::string title = titles[i];
    V1Fields v1{"", "", "", "1988", "", i + 1, 17};
    // The picture body is joined piece by piece so that its NUL bytes survive; the byte 3 marks a
    // front cover.
    std::string tag = V2Tag({{"TIT2", "Track " + std::to_string(i + 1)}, {"TPE1", "Kino"},
                             {"TALB", "Gruppa krovi"}, {"TYER", "1988"},
                             {"APIC", std::string("image/jpeg") + '\0' + '\3' + '\0' + cover}});
    // Byte 3 of an ID3v2 header is the major version, so some files show as v2.4 in the tag marks.
    if (i % 3 == 1) tag[3] = 4;
    // Every fourth file goes without ID3v2 and every second one gets an ID3v1 block, so the marks
    // vary: i = 0 has v2.3 only, i = 1 has v1 and v2.4, i = 3 has v1 only.
    WriteFile(folder + "/" + std::to_string(i + 1) + " - Кино - " + title + ".mp3",
              (i % 4 == 3 ? std::string() : tag) + MpegFrames(40) + (i % 2 ? Id3v1Block(v1) : std::string()));
  }
  // The pack is stored before the window is built, so the setting is already there when the window
  // starts.
  config::SettingsStore settings(home.Path("Vorel.ini"));
  (void)settings.WriteText(config::keys::MainIni, argv[2]);
  ui::MainWindow window(settings, LanguageFolder());
  window.Initialise(folder);
  window.resize(std::atoi(argv[3]), std::atoi(argv[4]));
  Settle();
  window.Folders().SelectAll();
  Settle();
  window.grab().save(prefix + QStringLiteral("page0-tag-editor.png"));

  auto* tabs = window.Operations().controlAs<QTabWidget>(ui::ids::operations::Tabs);
  tabs->setCurrentIndex(2);
  ui::Page& fromNames = window.Operations().PageAt(2);
  // The mask follows the file names made above: "1 - Кино - Группа крови" gives track 1, the
  // artist and the title.
  fromNames.controlAs<QComboBox>(ui::ids::shared::Mask)
      ->setEditText(QStringLiteral("%0 - %2 - %1"));
  fromNames.controlAs<QAbstractButton>(ui::ids::tag_editor::V1YearLock)->click();
  fromNames.setText(ui::ids::tag_editor::V1Year, "1988");
  Settle();
  window.grab().save(prefix + QStringLiteral("page2-tags-from-names.png"));

  tabs->setCurrentIndex(3);
  ui::Page& names = window.Operations().PageAt(3);
  // Five lines for eleven selected files, so the list is shorter than the selection.
  names.setText(ui::ids::names_list::NamesText,
                "Группа крови\nЗакрой за мной дверь\nВойна\nСпокойная ночь\nМама");
  names.setText(ui::ids::shared::Start, "1");
  names.setText(ui::ids::shared::Digits, "2");
  names.controlAs<QAbstractButton>(ui::ids::names_list::NumberLines)->click();
  Settle();
  window.grab().save(prefix + QStringLiteral("page3-names-list.png"));

  tabs->setCurrentIndex(0);
  Settle();
  auto& editor = static_cast<ui::TagEditorPage&>(window.Operations().PageAt(0));
  // Armed before the call below because that call blocks while the dialog is open. The timer fires
  // inside the dialog's own event loop, takes the picture and closes the dialog, which lets main
  // go on to its end.
  QTimer::singleShot(300, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialog->grab().save(prefix + QStringLiteral("frames.png"));
      dialog->close();
    }
  });
  editor.CoverArt().ShowAllFrames();
  return 0;
}
