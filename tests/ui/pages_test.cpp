// SPDX-License-Identifier: GPL-3.0-or-later
// The reactions of the five pages, driven through the main window on the
// offscreen platform: controls are clicked, typed into and read by number.

#include <QAbstractButton>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <fcntl.h>
#include <sys/stat.h>

#include "jobs/masks.h"
#include "jobs/tag_cache.h"
#include "tags/eight_bit.h"
#include "tags/tag_v1.h"
#include "tags/tag_v2.h"
#include "tags/vorbis_comment.h"
#include "tests/support/ogg_bytes.h"
#include "tests/ui/pages_fixture.h"
#include "ui/status_texts.h"
#include "ui/mask_controller.h"
#include "ui/page_rename.h"
#include "ui/page_settings.h"
#include "ui/page_tag_editor.h"
#include "ui/rename_controller.h"
#include "ui/rename_preview_model.h"
#include "ui/settings_controller.h"
#include "ui/tag_editor_controller.h"

using namespace vorel;
using namespace vorel::pagetest;

namespace {

// Two tagged files, one without tags, one Ogg file and one without extension.
// The locale variables set for the life of the object, then put back.
class Locale {
 public:
  // An empty value means the variable is removed, not set to an empty string. Create the object
  // before the Window whose first start should read the locale, since the window chooses its
  // language pack while it is built.
  Locale(const QString& lcAll, const QString& lcMessages, const QString& lang) {
    const std::pair<const char*, QString> values[] = {
        {"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}};
    for (const auto& [name, value] : values) {
      // getenv returns a pointer into the environment, which the setenv or unsetenv below may make
      // invalid, so the old value is copied into a string first.
      const char* old = std::getenv(name);
      // nullopt records that the variable did not exist. That differs from an existing but empty
      // one, and the destructor needs the difference to restore either state exactly.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value.isEmpty()) {
        ::unsetenv(name);
      } else {
        ::setenv(name, value.toUtf8().constData(), 1);
      }
    }
  }
  // Puts back each of the three variables, or removes it if it was not set before, so the next
  // data row or test starts from the locale of the process.
  ~Locale() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

 private:
  // The names are string literals, which live as long as the program, so plain pointers suffice;
  // the old values are owned copies.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The music folder that many of the tests share. The files are written while the object is built,
// so create it before the Window that is to list them.
struct Album {
  explicit Album(const TempHome& home) : folder(home.MakeFolder("music")) {
    // The values here differ from those of the ID3v2 tag below, title from title and year from
    // year, so a test can tell from the text alone which tag a field was filled from.
    V1Fields one{"one title", "the artist", "the album", "1999", "v1 comment", 7, 17};
    // The ID3v2 tag goes before the audio frames and the ID3v1 block goes last, which is where
    // readers of the two formats look for them.
    WriteFile(folder + "/both.mp3",
              V2Tag({{"TIT2", "first song"}, {"TPE1", "band name"}, {"TALB", "long album"},
                     {"TRCK", "3/9"}, {"TYER", "2001"}, {"TCON", "Jazz"}, {"COMM", "a note"},
                     {"TCOM", "composer"}}) +
                  MpegFrames(20) + Id3v1Block(one));
    // This file has an ID3v1 tag only. The rename, copy and mixed selection tests rely on its
    // having no ID3v2 tag. Genre 255 is shown as the empty item of the genre list.
    V1Fields two{"second", "someone", "other", "1980", "", 2, 255};
    WriteFile(folder + "/second.mp3", MpegFrames(10) + Id3v1Block(two));
    WriteFile(folder + "/plain.mp3", MpegFrames(10));
    // The length 6 is given because the literal holds a zero byte, at which a plain C string would
    // end. With 200 filler bytes the file has 206 bytes, the size the Ogg test expects.
    WriteFile(folder + "/sound.ogg", std::string("OggS\0\2", 6) + std::string(200, 'x'));
  }
  // Tests build file paths from this as folder + "/name", so it carries no slash at its end.
  std::string folder;
};

// Turns the UTF-8 text of a control into a QString, so that QCOMPARE can print both sides when
// they differ.
QString Text(ui::Dialog& page, ui::ControlId id) { return QString::fromStdString(page.text(id)); }

// click() on a disabled button does nothing, so the enabled state is checked first; otherwise a
// test would fail later at some unrelated comparison. A failed QVERIFY returns from this helper
// only: the calling test is marked as failed but runs on.
void Click(ui::Dialog& page, ui::ControlId id) {
  auto* button = page.controlAs<QAbstractButton>(id);
  QVERIFY(button != nullptr);
  QVERIFY(button->isEnabled());
  button->click();
}

// Most tests choose an item through this with setCurrentIndex. Qt reports a change only if the
// index really differs, so choosing the current item again triggers no reaction of the page.
QComboBox* Combo(ui::Dialog& page, ui::ControlId id) { return page.controlAs<QComboBox>(id); }

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. Tests share no state: each makes its own temporary home and
// settings file. Pages are addressed by number: 0 tag editor, 1 rename, 2 tags from names, 3 names
// list, 4 settings.
class PagesTest : public QObject {
  Q_OBJECT

 private slots:

  // --- Tag editor -------------------------------------------------------

  void fileWithBothTagsFillsBothGroupsAndOneWithNoneEmptiesThem() {
    // The home is declared first and the window last. Locals are destroyed in reverse order, so
    // the window is gone before the folder and the settings file it works on.
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(0);

    // The file with both tags comes first, so that the fields hold text which the second selection
    // has to clear.
    w.SelectOnly("both.mp3");
    QVERIFY(page.isChecked(ui::ids::tag_editor::V1Tag));
    QVERIFY(page.isChecked(ui::ids::tag_editor::V2Tag));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Track), QStringLiteral("7"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("one title"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Year), QStringLiteral("1999"));
    // The tag stores the number 17; the page shows the name that belongs to it.
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Genre), QStringLiteral("Rock"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Track), QStringLiteral("3/9"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Title), QStringLiteral("first song"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Comm), QStringLiteral("a note"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Comp), QStringLiteral("composer"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Genre), QStringLiteral("Jazz"));
    // 128 kbit/s and 44100 Hz are what the frames made by MpegFrames carry. With no header
    // announcing a variable rate the page calls the bitrate constant.
    QCOMPARE(Text(page, ui::ids::tag_editor::Bitrate), QStringLiteral("128 (Constant)"));
    QCOMPARE(Text(page, ui::ids::tag_editor::Frequency), QStringLiteral("44100"));
    QCOMPARE(Text(page, ui::ids::tag_editor::FileSize),
             QString::number(fs::file_size(album.folder + "/both.mp3")));

    w.SelectOnly("plain.mp3");
    QVERIFY(!page.isChecked(ui::ids::tag_editor::V1Tag));
    QVERIFY(!page.isChecked(ui::ids::tag_editor::V2Tag));
    // Nine text fields from both groups. The id goes into the failure message because all nine are
    // checked on the same line, which alone would not tell which field kept its text.
    for (int id : {10301, 10302, 10305, 10306, 10316, 10317, 10321, 10322, 10327}) {
      QVERIFY2(Text(page, ui::ControlId{id}).isEmpty(), qPrintable(QString::number(id)));
    }
    // No item at all is selected for a file without a tag. A tag with genre 255 is another case:
    // it selects the empty item, whose index is not negative.
    QCOMPARE(Combo(page, ui::ids::tag_editor::V1Genre)->currentIndex(), -1);
    // The stream of the new file, not the old one.
    QCOMPARE(Text(page, ui::ids::tag_editor::FileSize),
             QString::number(fs::file_size(album.folder + "/plain.mp3")));
  }

  void caseChoiceTransformsTheTextFieldsOnly() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(0);
    w.SelectOnly("both.mp3");

    Combo(page, ui::ids::shared::Case)->setCurrentIndex(2);  // upper case
    // The index itself is stored, at the moment of the choice. The default -1 is no valid index,
    // so a missing key cannot pass for a stored one.
    QCOMPARE(w.settings.ReadInt("TagInfo", "Registr", -1), 2);
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("ONE TITLE"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Comm), QStringLiteral("V1 COMMENT"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Title), QStringLiteral("FIRST SONG"));
    // The ID3v2 genre is free text and follows the case choice. The ID3v1 genre checked below is
    // picked from a list by number, so its name stays as the list spells it.
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Genre), QStringLiteral("JAZZ"));
    // Track, year and genre of the ID3v1 group show the stored values.
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Track), QStringLiteral("7"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Year), QStringLiteral("1999"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Genre), QStringLiteral("Rock"));

    Combo(page, ui::ids::shared::Transliteration)
        ->setCurrentIndex(0);  // no change of selection: nothing written
    // Stored gives "<missing>" for a key that is not in the settings, which tells it apart from a
    // stored 0 or an empty value.
    QCOMPARE(Stored(w.settings, "TagInfo", "Translit"), QStringLiteral("<missing>"));
    Combo(page, ui::ids::shared::Transliteration)->setCurrentIndex(1);
    // Going from 0 to 1 is a real change of the index, so this time the choice is stored.
    QCOMPARE(w.settings.ReadInt("TagInfo", "Translit", -1), 1);
  }

  void aLockedFieldKeepsItsTextAcrossFiles() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(0);
    w.SelectOnly("both.mp3");

    // The lock comes first and a text that neither file contains second. If the lock failed, the
    // field could hold "one title", "second" or nothing after the next selection, but not "kept
    // title".
    Click(page, ui::ids::tag_editor::V1TitleLock);  // lock the ID3v1 title
    page.setText(ui::ids::tag_editor::V1Title, "kept title");
    Click(page, ui::ids::tag_editor::V2TitleLock);  // lock TIT2
    page.setText(ui::ids::tag_editor::V2Title, "kept v2");
    // No text is set here: the genre keeps the "Rock" read from the first file, while the file
    // added next has genre 255.
    Click(page, ui::ids::tag_editor::V1GenreLock);  // lock the genre
    w.AddToSelection("second.mp3");

    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("kept title"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Title), QStringLiteral("kept v2"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Genre), QStringLiteral("Rock"));
    // Two files: an unlocked field they do not share is empty and says so;
    // one has an ID3v2 tag, the other none: the box is partly ticked.
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Artist), QString());
    // The hint comes from the language pack in use, so the expected text is read from that same
    // pack and the check holds whichever language the test starts with.
    QCOMPARE(page.controlAs<QLineEdit>(ui::ids::tag_editor::V1Artist)->placeholderText(),
             QString::fromStdString(
                 ui::StatusText(w.window.Operations().Pack(), ui::StatusKey::DifferentValues)));
    QCOMPARE(page.controlAs<QCheckBox>(ui::ids::tag_editor::V2Tag)->checkState(),
             Qt::PartiallyChecked);
    // Every field stays editable; typing locks the field.
    QVERIFY(page.control(ui::ids::tag_editor::V1Artist)->isEnabled());
    QVERIFY(!page.isChecked(ui::ids::tag_editor::V1ArtistLock));
    // keyClicks sends key events as a user would, so the page's reaction to typing takes part in
    // the check. The lock was off just before, so it can only have been turned on by this key.
    QTest::keyClicks(page.control(ui::ids::tag_editor::V1Artist), QStringLiteral("X"));
    QVERIFY(page.isChecked(ui::ids::tag_editor::V1ArtistLock));
    // A locked field is also marked by the bold type of its lock's caption.
    QVERIFY(page.controlAs<QCheckBox>(ui::ids::tag_editor::V1ArtistLock)->font().bold());
  }

  void genreIndexSelectsByName_data() {
    // The first column is the number put into the tag, the second the text the list should show
    // for it.
    QTest::addColumn<int>("genre");
    QTest::addColumn<QString>("shown");
    QTest::newRow("255 is the empty item") << 255 << QString();
    QTest::newRow("148 is Abstract") << 148 << QStringLiteral("Abstract");
    QTest::newRow("191 is Psybient") << 191 << QStringLiteral("Psybient");
    // "Rock" is also the beginning of "Rock & Roll", so a search by prefix could stop at the wrong
    // item; this row asks for the exact name.
    QTest::newRow("17 is Rock, not Rock & Roll") << 17 << QStringLiteral("Rock");
    QTest::newRow("0 is Blues") << 0 << QStringLiteral("Blues");
    // A number without a name is treated like 255: the empty item is selected, not the nearest
    // genre.
    QTest::newRow("beyond the table is empty") << 200 << QString();
  }
  void genreIndexSelectsByName() {
    QFETCH(int, genre);
    QFETCH(QString, shown);
    TempHome home;
    const std::string folder = home.MakeFolder("g");
    // Only the genre varies between the rows. The file has no ID3v2 tag, so its text comes from
    // this block alone.
    V1Fields fields{"t", "a", "b", "2000", "", 1, genre};
    WriteFile(folder + "/g.mp3", MpegFrames(4) + Id3v1Block(fields));
    Window w(home.Path("Vorel.ini"), folder);
    w.SelectOnly("g.mp3");
    QComboBox* combo = Combo(w.page(0), ui::ids::tag_editor::V1Genre);
    // Checked before the text because an empty text alone would prove nothing: with no selection
    // the index would be -1 and the text could be empty as well. A present tag has to select an
    // item, even if it is the empty one.
    QVERIFY(combo->currentIndex() >= 0);
    QCOMPARE(combo->currentText(), shown);
  }

  void oggAndNamesWithoutExtension() {
    TempHome home;
    Album album(home);
    // Written before the window is built, like the album's other files, though a name without
    // extension does not get into the list.
    WriteFile(album.folder + "/noext", MpegFrames(2));
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(0);

    w.SelectOnly("sound.ogg");
    QCOMPARE(Text(page, ui::ids::tag_editor::FileSize), QStringLiteral("206"));
    // The signature and the version byte are enough for this field. The filler behind them is no
    // stream that could be measured, so the bitrate below stays empty.
    QCOMPARE(Text(page, ui::ids::tag_editor::MpegVersion), QStringLiteral("OggS 1.0"));
    QVERIFY(Text(page, ui::ids::tag_editor::Bitrate).isEmpty());

    // A folder whose name ends in ".ogg" has no size or stream to show.
    static_cast<ui::TagEditorPage&>(page).Controller().ShowFocusedFile(
        home.MakeFolder("music/live.ogg"));
    // Only the name looks like an Ogg file here. The size 206 of the file shown before has to be
    // gone, not merely left unchanged.
    QVERIFY(Text(page, ui::ids::tag_editor::FileSize).isEmpty());
    QVERIFY(Text(page, ui::ids::tag_editor::MpegVersion).isEmpty());
    // The real file is shown again so that the size field holds 206 once more; the last check
    // needs a value that can be seen to survive.
    static_cast<ui::TagEditorPage&>(page).Controller().ShowFocusedFile(album.folder + "/sound.ogg");

    // A name without a dot leaves the page as it is (it is not in the list
    // of audio files, so it is shown directly).
    w.page(0).setText(ui::ids::tag_editor::V1Title, "unchanged");
    // The controller is called directly with the path. If it treated the name as an audio file,
    // the typed title would be replaced and the size would change.
    static_cast<ui::TagEditorPage&>(page).Controller().ShowFocusedFile(album.folder + "/noext");
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("unchanged"));
    QCOMPARE(Text(page, ui::ids::tag_editor::FileSize), QStringLiteral("206"));
  }

  // An Ogg file's tags are its Vorbis comment: shown in the ID3v2 group,
  // with no ID3v1 tag, and an edit of the title changes that field alone.
  void oggShowsAndWritesItsVorbisComment() {
    TempHome home;
    const std::string folder = home.MakeFolder("ogg");
    testsupport::OggFileLayout layout;
    // The layout covers a field given twice, a comment with a line break, a track number and a
    // field the page has no control for. All but the title must come through the write untouched.
    layout.comments = {"TITLE=Old", "ARTIST=A", "ARTIST=B", "COMMENT=first\nsecond",
                     "TRACKNUMBER=4", "METADATA_BLOCK_PICTURE=AAAA"};
    const std::string path = folder + "/song.ogg";
    WriteFile(path, testsupport::OggFileBytes(layout));
    Window w(home.Path("Vorel.ini"), folder);
    ui::Page& page = w.page(0);
    w.SelectOnly("song.ogg");
    QVERIFY(page.isChecked(ui::ids::tag_editor::V2Tag));
    QVERIFY(!page.isChecked(ui::ids::tag_editor::V1Tag));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Title), QStringLiteral("Old"));
    // Two ARTIST entries are joined with a slash for display only; the comparison after the write
    // shows that they are still two entries in the file.
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Artist), QStringLiteral("A/B"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V2Track), QStringLiteral("4"));
    QVERIFY(Text(page, ui::ids::tag_editor::V1Title).isEmpty());
    page.setText(ui::ids::tag_editor::V2Title, "New");
    QVERIFY(w.Execute());
    const std::string bytes = ReadFile(path);
    // The file still begins with its own signature, so no ID3v2 tag was put in front of the
    // stream.
    QCOMPARE(QString::fromStdString(bytes.substr(0, 4)), QStringLiteral("OggS"));
    tags::TagV2 v2;
    QVERIFY(tags::ReadTagV2(v2, path, {}));
    QVERIFY(v2.vorbis != nullptr);
    // The whole list is compared, with its order. Writing the artist back from the page's text
    // would turn the two entries into one "ARTIST=A/B" and fail here.
    QCOMPARE(v2.vorbis->comments,
             (std::vector<std::string>{"TITLE=New", "ARTIST=A", "ARTIST=B", "COMMENT=first\nsecond",
                                       "TRACKNUMBER=4", "METADATA_BLOCK_PICTURE=AAAA"}));
    tags::TagV1 v1;
    QVERIFY(!tags::ReadTagV1(v1, path, {}));
    // A second check that no ID3v1 block was added: its marker "TAG" must not occur anywhere in
    // the file, not just at the place where the reader looks.
    QVERIFY(bytes.find("TAG") == std::string::npos);
  }

  void variableBitrateFileShowsItsAverage() {
    TempHome home;
    const std::string folder = home.MakeFolder("vbr");
    // A Xing header behind the 32 bytes of stereo side information: 20
    // frames in 10000 bytes, 500 bytes a frame, 153 kbit/s at 44100 Hz.
    std::string file = MpegFrames(1);
    // The name, then two big-endian numbers of four bytes: flags with the lowest bit set, which
    // says that a frame count follows, and the count 20. It is a char array without a closing
    // zero, so sizeof gives exactly 12.
    const char xing[] = {'X', 'i', 'n', 'g', 0, 0, 0, 1, 0, 0, 0, 20};
    // Twelve bytes replace twelve, at offset 36: 4 bytes of frame header plus the 32 of side
    // information. An insertion would shift the rest of the frame.
    file.replace(36, sizeof xing, xing, sizeof xing);
    // Pads the single frame with zeros to a round size. A frame holds 1152 samples, so 500 bytes a
    // frame give 500 * 8 * 44100 / 1152 = 153125 bit/s, shown as 153.
    file.resize(10000, '\0');
    WriteFile(folder + "/vbr.mp3", file);
    Window w(home.Path("Vorel.ini"), folder);
    w.SelectOnly("vbr.mp3");
    QCOMPARE(Text(w.page(0), ui::ids::tag_editor::Bitrate), QStringLiteral("153 (Variable)"));
    // The count is the one stated in the header: only one real frame is in the file.
    QCOMPARE(Text(w.page(0), ui::ids::tag_editor::Frames), QStringLiteral("20"));
    QCOMPARE(Text(w.page(0), ui::ids::tag_editor::FileSize), QStringLiteral("10000"));
  }

  void copyButtonCopiesTheV1TagIntoV2() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    // The file has no ID3v2 tag before the click, so whatever is read from one afterwards was made
    // by the copy.
    w.SelectOnly("second.mp3");
    Click(w.page(0), ui::ids::tag_editor::CopyV1ToV2);  // on the worker: the window waits for it
    // QTRY_VERIFY keeps the event loop running while it waits, so the worker's end can be reported
    // to the window. Reading the file before that could find it half done.
    QTRY_VERIFY(!w.window.Busy());
    tags::TagV2 v2;
    QVERIFY(tags::ReadTagV2(v2, album.folder + "/second.mp3", {}));
    QVERIFY(v2.present);
    // A slot without a value is compared as empty text, so a missing title shows up as a failed
    // comparison and not as an exception.
    QCOMPARE(QString::fromStdString(v2.text[tags::SlotTitle].value_or("")), QStringLiteral("second"));
    // The page shows the file again at the end of the job.
    QVERIFY(w.page(0).isChecked(ui::ids::tag_editor::V2Tag));
    QCOMPARE(Text(w.page(0), ui::ids::tag_editor::V2Title), QStringLiteral("second"));
  }

  void aCommentsLineBreaksSurviveAWriteThatLeftItAlone() {
    TempHome home;
    const std::string folder = home.MakeFolder("comm");
    // The two files differ in their line ends, CR LF here and a lone LF in the next, because a
    // write that normalised either kind would damage one of them.
    WriteFile(folder + "/c.mp3", V2Tag({{"TIT2", "old"}, {"COMM", "line one\r\nline two"}}) +
                                     MpegFrames(4));
    WriteFile(folder + "/d.mp3", V2Tag({{"TIT2", "old"}, {"COMM", "first\nsecond"}}) +
                                     MpegFrames(4));
    Window w(home.Path("Vorel.ini"), folder);
    ui::Page& page = w.page(0);
    struct Row {
      const char* file;
      std::string typed;  // the text put into the comment field, or none
      std::string stored;
    };
    // The order matters: the third row takes up c.mp3 again after the first has written it. The
    // first two rows leave the comment alone, the third replaces it.
    const Row rows[] = {
        {"c.mp3", "", "line one\r\nline two"},
        {"d.mp3", "", "first\nsecond"},
        // Typed lines end in CR LF, as a comment's lines do.
        {"c.mp3", "new\ntext", "new\r\ntext"},
    };
    for (const Row& row : rows) {
      w.SelectOnly(row.file);
      // The title is set in every row, so the first two have a change that makes the run write the
      // tag, comment included.
      page.setText(ui::ids::tag_editor::V2Title, "new title");
      // Empty means that the field is not touched at all, which is not the same as setting it to
      // an empty text.
      if (!row.typed.empty()) page.setText(ui::ids::tag_editor::V2Comm, row.typed);
      QVERIFY(w.Execute());
      tags::TagV2 v2;
      QVERIFY(tags::ReadTagV2(v2, folder + "/" + row.file, {}));
      QCOMPARE(QString::fromStdString(v2.text[tags::SlotTitle].value_or("")),
               QStringLiteral("new title"));
      // The text in the file is compared, not the text on the page, because the line ends are what
      // counts here.
      QCOMPARE(QString::fromStdString(v2.text[tags::SlotComment].value_or("")),
               QString::fromStdString(row.stored));
    }
  }

  // "Repair the code page" from the keyboard, then Execute: the file holds
  // the mended Cyrillic and keeps what needed no repair. Then the code page
  // of 8-bit tags on the settings page: written, used for the next file
  // shown, and the start value of the next run.
  void repairTheCodePageAndChooseThePageOf8BitTags() {
    TempHome home;
    const std::string folder = home.MakeFolder("pages");
    // Garbled Unicode (UTF-8 under encoding 0), and an ID3v1 title in CP1251.
    WriteFile(folder + "/g.mp3", V2Tag({{"TIT2", "Ãðóïïà êðîâè"}, {"TPE1", "Sigur Rós"}}) +
                                     MpegFrames(4));
    // The four bytes are "Кино" in CP1251 and "Êèíî" in CP1252, so the title shown tells which
    // code page was used to read them.
    WriteFile(folder + "/k.mp3", MpegFrames(4) + Id3v1Block(V1Fields{"\xCA\xE8\xED\xEE", "", "", "", "", 1, 255}));
    Window w(home.Path("Vorel.ini"), folder);
    ui::Page& editor = w.page(0);
    w.SelectOnly("g.mp3");
    QCOMPARE(Text(editor, ui::ids::tag_editor::V2Title), QStringLiteral("Ãðóïïà êðîâè"));
    QComboBox* translit = Combo(editor, ui::ids::shared::Transliteration);
    // The End key below picks the last item, so the count of five is what makes it index 4, the
    // repair.
    QCOMPARE(translit->count(), 5);
    translit->setFocus();
    QTest::keyClick(translit, Qt::Key_End);
    QCOMPARE(w.settings.ReadInt("TagInfo", "Translit", -1), 4);
    // The mended text is already on the page before anything is written. It can be compared with
    // the garbled title shown a moment ago for the same file.
    QCOMPARE(Text(editor, ui::ids::tag_editor::V2Title), QStringLiteral("Группа крови"));
    // The accented letter is genuine here. A repair that converted every 8-bit text would turn it
    // into a Cyrillic one.
    QCOMPARE(Text(editor, ui::ids::tag_editor::V2Artist), QStringLiteral("Sigur Rós"));
    QVERIFY(w.Execute());
    tags::TagV2 v2;
    QVERIFY(tags::ReadTagV2(v2, folder + "/g.mp3", {}));
    // Read back from disk: the run writes the repaired text as shown, and leaves the artist as it
    // was.
    QCOMPARE(QString::fromStdString(v2.text[tags::SlotTitle].value_or("")), QStringLiteral("Группа крови"));
    QCOMPARE(QString::fromStdString(v2.text[tags::SlotArtist].value_or("")), QStringLiteral("Sigur Rós"));

    ui::Page& settings = w.page(4);
    QComboBox* codePage = Combo(settings, ui::ids::settings::CodePage);
    QCOMPARE(codePage->count(), 3);
    QCOMPARE(codePage->currentIndex(), 0);  // Automatic
    w.ShowPage(4);
    codePage->setFocus();
    // Two presses lead from 0 over 1 to 2. The page is shown first, since a control on a hidden
    // page cannot take the focus.
    QTest::keyClick(codePage, Qt::Key_Down);
    QTest::keyClick(codePage, Qt::Key_Down);
    QCOMPARE(Stored(w.settings, "Tag", "CodePage"), QStringLiteral("2"));
    // The reading options of the running window follow the choice at once, without a restart.
    QVERIFY(w.window.Reading().Options().codePage == text::CodePageChoice::Cp1252);
    w.ShowPage(0);
    translit->setFocus();
    QTest::keyClick(translit, Qt::Key_Home);  // no transliteration, or it would repair
    w.SelectOnly("k.mp3");
    // The bytes CA E8 ED EE read as CP1252. This is the wrong text for a Russian title, and so the
    // proof that the chosen page was used and nothing was guessed.
    QCOMPARE(Text(editor, ui::ids::tag_editor::V1Title), QStringLiteral("Êèíî"));
    w.ShowPage(4);
    codePage->setFocus();
    QTest::keyClick(codePage, Qt::Key_Up);
    QCOMPARE(Stored(w.settings, "Tag", "CodePage"), QStringLiteral("1"));
    {
      // The first window is still open, so this one can know the choice only if it was written to
      // the settings file when it was made, not at closing.
      Window again(home.Path("Vorel.ini"), folder);
      QCOMPARE(Combo(again.page(4), ui::ids::settings::CodePage)->currentIndex(), 1);
      QVERIFY(again.window.Reading().Options().codePage == text::CodePageChoice::Cp1251);
      again.SelectOnly("k.mp3");
      // The same four bytes as before, now read as CP1251 from the first selection on.
      QCOMPARE(Text(again.page(0), ui::ids::tag_editor::V1Title), QStringLiteral("Кино"));
    }
  }

  // The rename preview made after the code page changed reads in the new
  // page, though its rows were made before the change.
  void theRenamePreviewFollowsTheCodePage() {
    TempHome home;
    const std::string folder = home.MakeFolder("pages");
    WriteFile(folder + "/k.mp3",
              MpegFrames(4) + Id3v1Block(V1Fields{"\xCA\xE8\xED\xEE", "", "", "", "", 1, 255}));
    // The names from the ID3v1 tag.
    WriteFile(home.Path("Vorel.ini"), "[GrRen]\r\nTag=0\r\n");
    // The settings file is written before this line because the window reads it when it is built;
    // the source of the names would otherwise be the ID3v2 tag.
    Window w(home.Path("Vorel.ini"), folder);
    ui::Page& page = w.page(1);
    // page() returns the common base class, so the cast to the page's own class is needed to reach
    // its controller. The model gives the preview as data, without reading it off the screen.
    auto& model = static_cast<ui::RenamePage&>(page).Controller().PreviewModel();
    w.ShowPage(1);
    w.SelectOnly("k.mp3");
    Combo(page, ui::ids::shared::Mask)->setEditText(QStringLiteral("%1"));
    QCOMPARE(model.index(0, ui::RenamePreviewModel::NewNameColumn).data().toString(),
             QStringLiteral("Кино"));
    // The list starts at 0, so the order 2, 1, 0 makes each row a real change of the index.
    // Automatic recognises the title as Cyrillic, so the last two rows expect the same name.
    const struct {
      int index;
      const char* name;
    } rows[] = {{2, "Êèíî"}, {1, "Кино"}, {0, "Кино"}};
    for (const auto& row : rows) {
      w.ShowPage(4);
      Combo(w.page(4), ui::ids::settings::CodePage)->setCurrentIndex(row.index);
      // The check comes after the return to the rename page. The file itself never changes, so a
      // tag kept from an earlier reading would still show the name in the old code page.
      w.ShowPage(1);
      QCOMPARE(model.index(0, ui::RenamePreviewModel::NewNameColumn).data().toString(),
               QString::fromUtf8(row.name));
    }
  }

  // --- Rename -----------------------------------------------------------

  void presetChosenFromTheListRebuildsThePreviewAtOnce() {
    TempHome home;
    Album album(home);
    // The names from the ID3v1 tag (the default source is ID3v2).
    WriteFile(home.Path("Vorel.ini"), "[GrRen]\r\nTag=0\r\n");
    Window w(home.Path("Vorel.ini"), album.folder);
    w.ShowPage(1);
    w.SelectOnly("second.mp3");
    ui::Page& page = w.page(1);
    auto& model = static_cast<ui::RenamePage&>(page).Controller().PreviewModel();
    QCOMPARE(model.rowCount(), 1);

    QComboBox* mask = Combo(page, ui::ids::shared::Mask);
    // The item is looked up by its text, so the test does not depend on the order of the presets.
    mask->setCurrentIndex(mask->findText(QStringLiteral("%2 - %1")));
    // %2 stands for the artist and %1 for the title, here "someone" and "second" from the ID3v1
    // tag.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("someone - second"));
    QCOMPARE(Stored(w.settings, "GrRen", "Mask"), QStringLiteral("#%2 - %1"));

    // Typing rebuilds it with every key.
    mask->lineEdit()->selectAll();
    // Everything is selected, so the first key replaces the old mask and the following ones add to
    // the new one.
    mask->setFocus();
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("%4"));
    // %4 is the year of the tag. The preview is read right after the keys, with no pause and no
    // Enter in between.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("1980"));
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("_%1"));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("1980_second"));
    QCOMPARE(Stored(w.settings, "GrRen", "Mask"), QStringLiteral("#%4_%1"));

    // Typed text that begins a preset stays as typed.
    mask->lineEdit()->selectAll();
    // An editable combo box may complete typed text from its list. Here it would turn "%2 - " into
    // the preset "%2 - %1" and add a title nobody asked for.
    QTest::keyClicks(mask->lineEdit(), QStringLiteral("%2 - "));
    QCOMPARE(mask->currentText(), QStringLiteral("%2 - "));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("someone - "));
  }

  void placeholderGoesWhereTheCaretWas() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    w.ShowPage(1);
    ui::Page& page = w.page(1);
    QComboBox* mask = Combo(page, ui::ids::shared::Mask);
    // The mask controller remembers the place of the caret, which the buttons need because a click
    // on them takes the focus away from the mask.
    ui::MaskController& control = static_cast<ui::RenamePage&>(page).Controller().Mask();

    mask->setFocus();
    QApplication::processEvents();
    mask->lineEdit()->setText(QStringLiteral("%1 - "));
    // Position 5 is the end of "%1 - ", so the two characters of the placeholder land at 5 and 6
    // and the caret belongs at 7 afterwards.
    mask->lineEdit()->setCursorPosition(5);
    QTest::mouseClick(page.control(ui::ids::shared::Placeholders[2]),
                      Qt::LeftButton);  // "%2 Artist", takes the focus
    QCOMPARE(mask->currentText(), QStringLiteral("%1 - %2"));
    QApplication::processEvents();
    QCOMPARE(mask->lineEdit()->cursorPosition(), 7);
    // The remembered place moves along with the insertion; otherwise a second placeholder would
    // land in front of the first one.
    QCOMPARE(control.RememberedStart(), 7);
    QCOMPARE(Stored(w.settings, "GrRen", "Mask"), QStringLiteral("#%1 - %2"));

    // With the whole mask selected the placeholder replaces it.
    mask->setFocus();
    mask->lineEdit()->selectAll();
    QTest::mouseClick(page.control(ui::ids::shared::Placeholders[2]), Qt::LeftButton);
    QCOMPARE(mask->currentText(), QStringLiteral("%2"));

    // A caret in the middle, then the focus elsewhere: the remembered place counts.
    mask->setFocus();
    mask->lineEdit()->setCursorPosition(0);
    // The focus goes to an ordinary field, so the click that follows does not come straight from
    // the mask. The place 0 has to survive that detour, which puts %5 in front of %2.
    page.control(ui::ids::shared::ReplaceWhat)->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(page.control(ui::ids::shared::Placeholders[5]), Qt::LeftButton);  // "%5 Comm"
    QCOMPARE(mask->currentText(), QStringLiteral("%5%2"));
  }

  void maskWithLeadingBlanksSurvivesARestart() {
    TempHome home;
    Album album(home);
    {
      // The inner block closes this window before the next one is built, which amounts to a
      // restart with the same settings file.
      Window w(home.Path("Vorel.ini"), album.folder);
      QComboBox* mask = Combo(w.page(1), ui::ids::shared::Mask);
      mask->setEditText(QStringLiteral("   %1"));
      // The value is stored with a "#" in front, so its blanks do not stand at the beginning of
      // the value; the next start takes the sign off again.
      QCOMPARE(Stored(w.settings, "GrRen", "Mask"), QStringLiteral("#   %1"));
      Combo(w.page(2), ui::ids::shared::Mask)->setEditText(QStringLiteral("  %0 %1"));
      QCOMPARE(Stored(w.settings, "GrTag", "Mask"), QStringLiteral("#  %0 %1"));
    }
    {
      Window again(home.Path("Vorel.ini"), album.folder);
      QCOMPARE(Combo(again.page(1), ui::ids::shared::Mask)->currentText(), QStringLiteral("   %1"));
      QCOMPARE(Combo(again.page(2), ui::ids::shared::Mask)->currentText(),
               QStringLiteral("  %0 %1"));
      // The preset for paths: its nine blanks reach the edit part and the settings.
      QComboBox* parse = Combo(again.page(2), ui::ids::shared::Mask);
      const QString preset = QString::fromUtf8(jobs::PathMaskPreset.data(),
                                               static_cast<qsizetype>(jobs::PathMaskPreset.size()));
      // The lookup needs the preset with exactly its blanks, so it also shows that the list holds
      // them unshortened.
      parse->setCurrentIndex(parse->findText(preset));
      QCOMPARE(parse->currentText(), preset);
      QCOMPARE(Stored(again.settings, "GrTag", "Mask"), QStringLiteral("#") + preset);
    }
    Window third(home.Path("Vorel.ini"), album.folder);
    // The first ten characters are the nine blanks and the percent sign of the first placeholder.
    // One lost blank would move a further character into the cut and fail the comparison.
    QCOMPARE(Combo(third.page(2), ui::ids::shared::Mask)->currentText().left(10),
             QStringLiteral("         %"));
  }

  void everyOptionIsWrittenAndRebuildsThePreview() {
    TempHome home;
    Album album(home);
    // ID3v1 names, numbers from 0 with one digit (the defaults are ID3v2,
    // from 1 with two digits).
    WriteFile(home.Path("Vorel.ini"), "[GrRen]\r\nTag=0\r\nStart=0\r\nCol=1\r\n");
    Window w(home.Path("Vorel.ini"), album.folder);
    w.ShowPage(1);
    w.SelectOnly("both.mp3");
    w.AddToSelection("second.mp3");
    ui::Page& page = w.page(1);
    auto& model = static_cast<ui::RenamePage&>(page).Controller().PreviewModel();
    // %7 is the running number. It is start + row * step, filled up with zeros to the number of
    // digits.
    Combo(page, ui::ids::shared::Mask)->setEditText(QStringLiteral("%7 %1"));
    QCOMPARE(model.rowCount(), 2);
    // The second row is read throughout, because the step has no effect on the first: 0 + 1 * 1 =
    // 1, with one digit.
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("1 second"));

    page.setText(ui::ids::shared::Step, "2");  // step
    QCOMPARE(w.settings.ReadInt("GrRen", "Step", -1), 2);
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("2 second"));
    // The arrow works through the spin control and not through the edit, so this covers the second
    // way to change the number: 0 + 1 * 3 = 3.
    page.upDown(ui::ids::shared::StepSpin)->step(1);  // the spin's arrow: step 3
    QCOMPARE(Text(page, ui::ids::shared::Step), QStringLiteral("3"));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("3 second"));
    // Back to step 2, on which the numbers expected further down rest.
    page.upDown(ui::ids::shared::StepSpin)->step(-1);
    page.setText(ui::ids::shared::Digits, "3");  // digits
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("002 second"));
    page.setText(ui::ids::shared::Start, "1234567");  // start: the settings keep six characters
    // Only the stored value is cut to six characters. The running preview goes on with the whole
    // number, as the next name shows.
    QCOMPARE(Stored(w.settings, "GrRen", "Start"), QStringLiteral("123456"));

    page.setText(ui::ids::shared::ReplaceWhat, "second");
    page.setText(ui::ids::shared::ReplaceWith, "2nd");
    // 1234567 + 1 * 2 = 1234569. The number is longer than the three digits asked for and is not
    // cut; the digits are a minimum width.
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("1234569 2nd"));

    Combo(page, ui::ids::shared::TagSource)->setCurrentIndex(1);
    QCOMPARE(w.settings.ReadInt("GrRen", "Tag", -1), 1);
    // second.mp3 has no ID3v2 tag: the title placeholder has no value and stays.
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("1234569 %1"));

    // Trimming is on by default and random off, so one click on each must store a 0 and then a 1.
    Click(page, ui::ids::rename::Trim);
    QCOMPARE(Stored(w.settings, "GrRen", "Trim"), QStringLiteral("0"));
    Click(page, ui::ids::rename::Random);
    QCOMPARE(Stored(w.settings, "GrRen", "Random"), QStringLiteral("1"));
  }

  void focusIntoATransformListRebuildsAndWritesNothing() {
    TempHome home;
    Album album(home);
    // The names from the ID3v1 tag (the default source is ID3v2).
    WriteFile(home.Path("Vorel.ini"), "[GrRen]\r\nTag=0\r\n");
    Window w(home.Path("Vorel.ini"), album.folder);
    w.ShowPage(1);
    w.SelectOnly("second.mp3");
    ui::Page& page = w.page(1);
    // Selecting the file has read its tags already. Without clearing the cache the preview could
    // take the old title from there, whatever the file holds now.
    w.window.Reading().Cache().Clear();
    // A change on disk shows only when the preview is rebuilt.
    WriteFile(album.folder + "/second.mp3",
              MpegFrames(10) + Id3v1Block({"changed", "someone", "", "", "", 2, 255}));
    Combo(page, ui::ids::shared::Mask)->setEditText(QStringLiteral("%1"));
    auto& model = static_cast<ui::RenamePage&>(page).Controller().PreviewModel();
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("changed"));
    WriteFile(album.folder + "/second.mp3",
              MpegFrames(10) + Id3v1Block({"again", "someone", "", "", "", 2, 255}));
    // Cleared after the write, so that the next rebuild has to read the file. Until the focus
    // moves, the preview still has no reason to do so.
    w.window.Reading().Cache().Clear();
    // Only the focus moves into the list and no item is chosen; the new title in the next check
    // comes from the rebuild this causes.
    Combo(page, ui::ids::shared::Case)->setFocus();
    QApplication::processEvents();
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("again"));
    // Entering the list must not count as a choice, so its key is still absent from the settings.
    QCOMPARE(Stored(w.settings, "GrRen", "Registr"), QStringLiteral("<missing>"));
  }

  // --- Tags from names --------------------------------------------------

  void fixedFieldsGoIntoTheJobAndThePreviewLeavesThem() {
    TempHome home;
    const std::string folder = home.MakeFolder("names");
    for (const char* name : {"01 - Alpha - First.mp3", "02 - Beta - Second.mp3"}) {
      WriteFile(folder + "/" + name, MpegFrames(4));
    }
    Window w(home.Path("Vorel.ini"), folder);
    w.ShowPage(2);
    ui::Page& page = w.page(2);
    // The literal text " - " separates the parts: from "01 - Alpha - First" %0 takes "01", %2
    // "Alpha" and %1 "First".
    Combo(page, ui::ids::shared::Mask)->setEditText(QStringLiteral("%0 - %2 - %1"));
    w.SelectOnly("01 - Alpha - First.mp3");
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("First"));
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Artist), QStringLiteral("Alpha"));

    w.AddToSelection("02 - Beta - Second.mp3");
    // Two files: the fields that are not fixed are greyed and show the preview.
    QVERIFY(!page.control(ui::ids::tag_editor::V1Title)->isEnabled());
    // With several files selected the preview shows the one added last, so "First" has given way
    // to "Second".
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("Second"));
    // The lock makes the field editable and turns it from a preview into a value that is meant for
    // every selected file.
    Click(page, ui::ids::tag_editor::V1TitleLock);
    QVERIFY(page.control(ui::ids::tag_editor::V1Title)->isEnabled());
    page.setText(ui::ids::tag_editor::V1Title, "Live");
    page.setText(ui::ids::shared::ReplaceWhat, "a");  // a replacement runs the preview again
    // The new preview run would have put "Second" back if it did not leave the fixed field out.
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title), QStringLiteral("Live"));
    // Replacing "a" by nothing makes "Bet" of "Beta", which proves that the preview really ran
    // again.
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Artist), QStringLiteral("Bet"));
    // The replacement is taken back before the run; otherwise the files would get "Alph" and "Bet"
    // as artists.
    page.setText(ui::ids::shared::ReplaceWhat, "");

    Combo(page, ui::ids::shared::TagSource)->setCurrentIndex(2);  // ID3v2 & v1
    QCOMPARE(w.settings.ReadInt("GrTag", "Tag", -1), 2);
    QVERIFY(w.Execute());
    // Each file gets its own artist from its name, while the title is the fixed one for both.
    for (const auto& [name, artist] : {std::pair{"01 - Alpha - First.mp3", "Alpha"},
                                        std::pair{"02 - Beta - Second.mp3", "Beta"}}) {
      tags::TagV1 v1;
      QVERIFY(tags::ReadTagV1(v1, folder + "/" + name, {}));
      QCOMPARE(QString::fromStdString(v1.title), QStringLiteral("Live"));
      QCOMPARE(QString::fromStdString(v1.artist), QString::fromUtf8(artist));
      tags::TagV2 v2;
      QVERIFY(tags::ReadTagV2(v2, folder + "/" + name, {}));
      // Only the title of the ID3v1 group was locked, yet the ID3v2 tag gets it too, since the run
      // writes both tags.
      QCOMPARE(QString::fromStdString(v2.text[tags::SlotTitle].value_or("")), QStringLiteral("Live"));
    }
  }

  void optionsOfTheTagsPageAreWritten() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    w.ShowPage(2);
    w.SelectOnly("second.mp3");
    ui::Page& page = w.page(2);
    // The index is stored as it is, under the key "Metod" of the section for this page.
    Combo(page, ui::ids::tags_from_names::Method)->setCurrentIndex(3);
    QCOMPARE(w.settings.ReadInt("GrTag", "Metod", -1), 3);
    Click(page, ui::ids::tags_from_names::UsePath);
    QCOMPARE(Stored(w.settings, "GrTag", "UsePath"), QStringLiteral("1"));
    // The whole path now takes part: the name no longer starts the fields.
    Combo(page, ui::ids::shared::Mask)->setEditText(QStringLiteral("%1"));
    // A mask of %1 alone takes everything it is given. With the path included that is the folder,
    // a slash and the name without its extension.
    QCOMPARE(Text(page, ui::ids::tag_editor::V1Title),
             QString::fromStdString(album.folder + "/second"));
    Combo(page, ui::ids::shared::Case)->setCurrentIndex(2);
    QCOMPARE(w.settings.ReadInt("GrTag", "Registr", -1), 2);
  }

  // --- Names list -------------------------------------------------------

  void namesListTools_data() {
    // The button is given by its number: 10621 numbers the lines, 10620 replaces, 10604 tidies,
    // 10605 and 10606 cut the starts and ends, and 10607 clears.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("after");
    // The test sets start 1, step 1, two digits and ". " as the text after, so each line gets its
    // number and that text in front.
    QTest::newRow("number with two digits") << QStringLiteral("a\nb\nc") << 10621 << QStringLiteral("01. a\n02. b\n03. c");
    QTest::newRow("number twice numbers again") << QStringLiteral("01. a") << 10621 << QStringLiteral("01. 01. a");
    // An empty text counts as one empty line, so it gets a number as well.
    QTest::newRow("number an empty text") << QStringLiteral("") << 10621 << QStringLiteral("01. ");
    QTest::newRow("replace across lines") << QStringLiteral("x_y\nz_") << 10620 << QStringLiteral("x y\nz ");
    // Blanks at both ends go, a run of blanks and tabs becomes one blank, and empty lines vanish
    // together with the line break at the end.
    QTest::newRow("tidy") << QStringLiteral("  a \t b \n\n\n c  \n") << 10604 << QStringLiteral("a b\nc");
    // Two characters are cut from each line. The "x" is shorter than that and becomes empty, but
    // its line stays, as does the empty one at the end.
    QTest::newRow("cut starts") << QStringLiteral("abcd\nx\n") << 10605 << QStringLiteral("cd\n\n");
    QTest::newRow("cut ends") << QStringLiteral("abcd\nxyz") << 10606 << QStringLiteral("ab\nx");
    QTest::newRow("clear") << QStringLiteral("a\nb") << 10607 << QStringLiteral("");
  }
  void namesListTools() {
    QFETCH(QString, before);
    QFETCH(int, button);
    QFETCH(QString, after);
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(3);
    // Every option is set for every row, whether its button uses it or not, so the rows differ
    // only in the text and the button.
    page.setText(ui::ids::shared::Start, "1");
    page.setText(ui::ids::shared::Step, "1");
    page.setText(ui::ids::shared::Digits, "2");
    page.setText(ui::ids::names_list::TextAfter, ". ");
    page.setText(ui::ids::shared::ReplaceWhat, "_");
    page.setText(ui::ids::shared::ReplaceWith, " ");
    page.setText(ui::ids::names_list::CutStartsCount, "2");
    page.setText(ui::ids::names_list::CutEndsCount, "2");
    // The text goes in last, just before the click, so that none of the option changes above can
    // act on it.
    page.setText(ui::ids::names_list::NamesText, before.toStdString());
    Click(page, ui::ControlId{button});
    QCOMPARE(page.controlAs<QPlainTextEdit>(ui::ids::names_list::NamesText)->toPlainText(), after);
  }

  void numberingSettingsAreWrittenAsTyped() {
    TempHome home;
    Album album(home);
    {
      Window w(home.Path("Vorel.ini"), album.folder);
      ui::Page& page = w.page(3);
      auto* start = page.controlAs<QLineEdit>(ui::ids::shared::Start);
      // Cleared first, or the typed digits would be added to the default start value.
      start->clear();
      start->setFocus();
      QTest::keyClicks(start, QStringLiteral("12"));
      QCOMPARE(Stored(w.settings, "NameTxt", "Start"), QStringLiteral("12"));
      page.setText(ui::ids::shared::Step, "3");
      page.setText(ui::ids::shared::Digits, "4");
      page.setText(ui::ids::names_list::TextAfter, "  ");
      // A sign stands at both ends because blanks at the end matter here as well as those at the
      // beginning. The two blanks come back whole in the next window.
      QCOMPARE(Stored(w.settings, "NameTxt", "TextAfter"), QStringLiteral("#  #"));
    }
    Window again(home.Path("Vorel.ini"), album.folder);
    QCOMPARE(Text(again.page(3), ui::ids::shared::Start), QStringLiteral("12"));
    QCOMPARE(Text(again.page(3), ui::ids::shared::Step), QStringLiteral("3"));
    QCOMPARE(Text(again.page(3), ui::ids::names_list::TextAfter), QStringLiteral("  "));
  }

  // --- Settings and integration -----------------------------------------

  void tickingAndUntickingTheTwoCommands() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(4);
    // The folder in the user's home where desktops look for application entries; it lies inside
    // the temporary home.
    const std::string apps = home.Path(".local/share/applications");
    struct Row {
      int box, edit;
      const char* entry;
      const char* section;
    };
    // Each row joins a tick box with its caption field, the entry file it creates and the settings
    // key of its caption.
    for (const Row& row : {Row{10720, 10721, "vorel-open-file.desktop", "EdFile"},
                           Row{10722, 10723, "vorel-open-folder.desktop", "EdDir"}}) {
      // Quotes, blanks and a percent sign have a special meaning in the command line of a desktop
      // entry. In the name they are plain text and must arrive unchanged.
      const std::string caption = std::string("Open \"here\" 100% ") + row.section;
      page.setText(ui::ControlId{row.edit}, caption);
      // The caption is stored while the box is still unticked, so storing it does not depend on
      // the entry being created.
      QCOMPARE(Stored(w.settings, "Integr", row.section), QString::fromStdString(caption));
      QVERIFY(!page.isChecked(ui::ControlId{row.box}));
      Click(page, ui::ControlId{row.box});
      const std::string path = apps + "/" + row.entry;
      QVERIFY2(fs::exists(path), path.c_str());
      const std::string entry = ReadFile(path);
      // The line is searched with its line break, so a caption with something added behind it
      // would not pass.
      QVERIFY(entry.find("Name=Open \"here\" 100% " + std::string(row.section) + "\n") !=
              std::string::npos);
      // Uses the command line tool desktop-file-validate, which has to be installed; if the shell
      // cannot find it, the result is not 0 and the test fails. The single quotes keep a path with
      // blanks in one piece.
      const std::string check = "desktop-file-validate '" + path + "'";
      QCOMPARE(std::system(check.c_str()), 0);
      // The second click unticks the box, and that removes the file from the disk.
      Click(page, ui::ControlId{row.box});
      QVERIFY(!fs::exists(path));
    }
    QVERIFY(static_cast<ui::SettingsPage&>(page).Controller().LastProblem().empty());

    // At the next start the edits show the stored captions, not the pack's text.
    Window again(home.Path("Vorel.ini"), album.folder);
    QCOMPARE(Text(again.page(4), ui::ids::settings::FileVerbCaption),
             QStringLiteral("Open \"here\" 100% EdFile"));
    QCOMPARE(Text(again.page(4), ui::ids::settings::FolderVerbCaption),
             QStringLiteral("Open \"here\" 100% EdDir"));
    // The captions are kept in the settings, but both entries were removed above, so the box
    // starts unticked.
    QVERIFY(!again.page(4).isChecked(ui::ids::settings::FileVerb));
  }

  void shortcutButtonWritesTheLauncherOnlyWithADesktop() {
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(4);
    auto& controller = static_cast<ui::SettingsPage&>(page).Controller();
    // The temporary home has no desktop folder yet. The button has to report that and must not
    // create the folder itself.
    Click(page, ui::ids::settings::Shortcut);
    QCOMPARE(QString::fromStdString(controller.LastProblem()), QStringLiteral("No desktop folder"));
    QVERIFY(!fs::exists(home.Path("Desktop")));

    home.MakeFolder("Desktop");
    Click(page, ui::ids::settings::Shortcut);
    // The second click writes over the launcher of the first: the folder holds one file, not a
    // numbered copy beside it.
    Click(page, ui::ids::settings::Shortcut);
    QVERIFY(ListNames(home.Path("Desktop")) == std::vector<std::string>{"Vorel.desktop"});
    // The problem reported by the first try is gone after a success.
    QVERIFY(controller.LastProblem().empty());
  }

  // Box 10726 "ID3v2 text for old players": chosen by keys, stored at once,
  // and followed by the next write; a new start selects the stored choice.
  void oldPlayersChoiceDecidesHowTheNextWriteStoresItsText() {
    TempHome home;
    const std::string folder = home.MakeFolder("texts");
    WriteFile(folder + "/k.mp3", V2Tag({{"TIT2", "old"}}) + MpegFrames(4));
    // The title frame the file holds now: its encoding byte and text bytes.
    auto titleFrame = [&folder] {
      // Reads the raw bytes, because a tag reader would decode the text and hide which encoding it
      // was stored in.
      const std::string bytes = ReadFile(folder + "/k.mp3");
      const std::size_t at = bytes.find("TIT2");
      // A frame header has ten bytes: four for the name, four for the size and two for flags. A
      // file without a complete one gives an empty string, which no comparison below expects.
      if (at == std::string::npos || bytes.size() < at + 10) return std::string();
      // Only the last of the four size bytes is used, enough for the short titles here. The cast
      // keeps a value above 127 from becoming negative where char is signed.
      const std::size_t size = static_cast<unsigned char>(bytes[at + 7]);
      return bytes.substr(at + 10, size);
    };
    {
      Window w(home.Path("Vorel.ini"), folder);
      QComboBox* box = Combo(w.page(4), ui::ids::settings::OldPlayerText);
      QVERIFY(box != nullptr);
      QCOMPARE(box->count(), 2);
      QCOMPARE(box->currentIndex(), 0);
      // The default choice is shown without being written, so the key appears only after the user
      // chooses.
      QCOMPARE(Stored(w.settings, "Tag", "V2Text"), QStringLiteral("<missing>"));

      w.SelectOnly("k.mp3");
      w.page(0).setText(ui::ids::tag_editor::V2Title, "Кино");
      QVERIFY(w.Execute());
      // Encoding byte 1, the byte order mark FF FE, then four letters of two bytes, low byte
      // first: 1 + 2 + 4 * 2 = 11. "К" is U+041A and is stored as 1A 04.
      QCOMPARE(titleFrame(), std::string("\x01\xFF\xFE\x1A\x04\x38\x04\x3D\x04\x3E\x04", 11));

      w.ShowPage(4);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Down);
      QCOMPARE(box->currentIndex(), 1);
      QCOMPARE(Stored(w.settings, "Tag", "V2Text"), QStringLiteral("1"));
      w.ShowPage(0);
      w.SelectOnly("k.mp3");
      // The exclamation mark makes this title differ from the one already in the file, so the run
      // has a change to write.
      w.page(0).setText(ui::ids::tag_editor::V2Title, "Кино!");
      QVERIFY(w.Execute());
      // Encoding byte 0 and one CP1251 byte for each letter, six in all. The length must be given,
      // since the string begins with a zero byte and would otherwise be empty.
      QCOMPARE(titleFrame(), std::string("\0\xCA\xE8\xED\xEE!", 6));
    }
    {
      Window w(home.Path("Vorel.ini"), folder);
      QComboBox* box = Combo(w.page(4), ui::ids::settings::OldPlayerText);
      QCOMPARE(box->currentIndex(), 1);
      w.ShowPage(4);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Up);
      QCOMPARE(Stored(w.settings, "Tag", "V2Text"), QStringLiteral("0"));
      w.ShowPage(0);
      w.SelectOnly("k.mp3");
      w.page(0).setText(ui::ids::tag_editor::V2Title, "Ёж");
      QVERIFY(w.Execute());
      // The way back works too: 1 + 2 + 2 * 2 = 7 bytes, again in UTF-16, though the frame before
      // was stored as 8-bit text.
      QCOMPARE(titleFrame(), std::string("\x01\xFF\xFE\x01\x04\x36\x04", 7));
    }
  }

  // Combo box 10709, the version of written tags: stored at once; under
  // "keep" a version 2.3 tag stays 2.3, under 2.4 the next write converts
  // it; the next start shows the stored choice.
  void versionChoiceDecidesTheVersionOfTheNextWrite() {
    TempHome home;
    const std::string folder = home.MakeFolder("versions");
    WriteFile(folder + "/k.mp3", V2Tag({{"TIT2", "old"}}) + MpegFrames(4));
    // The fourth byte of an ID3v2 tag, right after "ID3", is its major version: 3 for 2.3 and 4
    // for 2.4. The file is read anew at each call, so the lambda shows what the last run wrote.
    auto version = [&folder] { return static_cast<int>(ReadFile(folder + "/k.mp3")[3]); };
    {
      Window w(home.Path("Vorel.ini"), folder);
      QComboBox* box = Combo(w.page(4), ui::ids::settings::V2Version);
      QVERIFY(box != nullptr);
      QCOMPARE(box->count(), 3);
      QCOMPARE(box->currentIndex(), 0);
      w.SelectOnly("k.mp3");
      // Each run gets a different title, so that there is something to write; the version is
      // looked at only after a real save.
      w.page(0).setText(ui::ids::tag_editor::V2Title, "one");
      QVERIFY(w.Execute());
      // The list stands at "keep", so the tag made in version 2.3 by the setup stays in it.
      QCOMPARE(version(), 3);

      w.ShowPage(4);
      box->setFocus();
      // Two presses lead from 0 to 2, the choice of version 2.4.
      QTest::keyClick(box, Qt::Key_Down);
      QTest::keyClick(box, Qt::Key_Down);
      QCOMPARE(box->currentIndex(), 2);
      QCOMPARE(Stored(w.settings, "Tag", "V2Version"), QStringLiteral("2"));
      w.ShowPage(0);
      w.SelectOnly("k.mp3");
      w.page(0).setText(ui::ids::tag_editor::V2Title, "two");
      QVERIFY(w.Execute());
      QCOMPARE(version(), 4);
    }
    {
      Window w(home.Path("Vorel.ini"), folder);
      QComboBox* box = Combo(w.page(4), ui::ids::settings::V2Version);
      QCOMPARE(box->currentIndex(), 2);
      w.ShowPage(4);
      box->setFocus();
      // Back to "keep". The file is in version 2.4 by now, so the last check shows that keeping
      // means the file's own version and not a fixed one.
      QTest::keyClick(box, Qt::Key_Up);
      QTest::keyClick(box, Qt::Key_Up);
      QCOMPARE(Stored(w.settings, "Tag", "V2Version"), QStringLiteral("0"));
      w.ShowPage(0);
      w.SelectOnly("k.mp3");
      w.page(0).setText(ui::ids::tag_editor::V2Title, "three");
      QVERIFY(w.Execute());
      QCOMPARE(version(), 4);  // kept
    }
  }

  // Box 10727 "keep the files' modification times", ticked by a click of
  // the mouse: stored at once, and the next save gives the file back its
  // time; edit 10728 takes the padding that a rewritten tag keeps.
  void keptTimesAndPaddingFollowTheSettingsPage() {
    TempHome home;
    const std::string folder = home.MakeFolder("times");
    const std::string song = folder + "/t.mp3";
    // A title longer than the old tag's frames and padding: the file is
    // rewritten, with the padding of the settings.
    WriteFile(song, V2Tag({{"TIT2", "old"}}) + MpegFrames(4));
    const QString title = QStringLiteral("a title far too long for the old tag and the sixty-four bytes of padding behind it");
    // utimensat takes the access time first and the modification time second. The odd nanoseconds
    // are there to reveal a time that was put back in whole seconds only.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
    auto mtime = [&song] {
      struct stat st {};
      ::stat(song.c_str(), &st);
      // Seconds and nanoseconds are kept as a pair, so they can be compared without rounding.
      return std::pair<long long, long>(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    auto tagSize = [&song] {
      tags::TagV2 v2;
      // A tag that cannot be read counts as size 0, which cannot match the size expected below.
      return tags::ReadTagV2(v2, song, {}) ? v2.tagSize : 0;
    };
    {
      Window w(home.Path("Vorel.ini"), folder);
      ui::Page& settings = w.page(4);
      auto* keep = settings.controlAs<QAbstractButton>(ui::ids::settings::KeepTimes);
      auto* padding = settings.controlAs<QLineEdit>(ui::ids::settings::Padding);
      QVERIFY(keep != nullptr && padding != nullptr);
      QVERIFY(!keep->isChecked());
      QCOMPARE(padding->text(), QStringLiteral("4096"));
      QCOMPARE(Stored(w.settings, "Tag", "KeepTime"), QStringLiteral("<missing>"));

      w.ShowPage(4);
      // The click is aimed at the left end, where the box itself is drawn. By default mouseClick
      // hits the middle of the control, which may lie beyond the caption if the control is wide.
      QTest::mouseClick(keep, Qt::LeftButton, Qt::NoModifier, QPoint(6, keep->height() / 2));
      QVERIFY(keep->isChecked());
      QCOMPARE(Stored(w.settings, "Tag", "KeepTime"), QStringLiteral("1"));
      padding->setFocus();
      padding->selectAll();
      // Every accepted key is stored at once, so the refused letter must leave no trace in the
      // field or in the settings.
      QTest::keyClicks(padding, QStringLiteral("100x"));  // the letter is refused
      QCOMPARE(padding->text(), QStringLiteral("100"));
      QCOMPARE(Stored(w.settings, "Tag", "Padding"), QStringLiteral("100"));

      // The old time is set just before the save, so nothing but the save can change it. The
      // result is checked, since a failed call would leave the test without its starting point.
      QCOMPARE(::utimensat(AT_FDCWD, song.c_str(), old, 0), 0);
      w.ShowPage(0);
      w.SelectOnly("t.mp3");
      w.page(0).setText(ui::ids::tag_editor::V2Title, title.toStdString());
      QVERIFY(w.Execute());
      // Both parts of the time must match, although the file was rewritten and would normally
      // carry the time of the save.
      QCOMPARE(mtime(), std::make_pair(1000000000LL, 123456789L));
      tags::TagV2 v2;
      QVERIFY(tags::ReadTagV2(v2, song, {}));
      QCOMPARE(QString::fromStdString(v2.text[tags::SlotTitle].value_or("")), title);
      // The header, the frame (its header, the encoding byte, the text),
      // then the padding asked for.
      QCOMPARE(tagSize(), static_cast<std::uint64_t>(10 + 10 + 1 + title.size() + 100));

      // Unticked by a click again: the next save gives the file today's time.
      w.ShowPage(4);
      QTest::mouseClick(keep, Qt::LeftButton, Qt::NoModifier, QPoint(6, keep->height() / 2));
      QCOMPARE(Stored(w.settings, "Tag", "KeepTime"), QStringLiteral("0"));
      w.ShowPage(0);
      w.SelectOnly("t.mp3");
      w.page(0).setText(ui::ids::tag_editor::V2Title, "new");
      QVERIFY(w.Execute());
      // The old second count lies in 2001, so any time taken from the clock is greater. No exact
      // time is expected, as it depends on when the test runs.
      QVERIFY(mtime().first > 1000000000LL);
    }
    {
      // A new start shows what was stored.
      Window w(home.Path("Vorel.ini"), folder);
      QVERIFY(!w.page(4).controlAs<QAbstractButton>(ui::ids::settings::KeepTimes)->isChecked());
      QCOMPARE(w.page(4).controlAs<QLineEdit>(ui::ids::settings::Padding)->text(),
               QStringLiteral("100"));
    }
  }

  // A first start (no pack in the settings) takes the locale's language:
  // Russian for ru_*, else English; LC_ALL before LC_MESSAGES before LANG.
  void theFirstStartTakesTheLocalesLanguage_data() {
    // An empty string in these columns means that the variable is not set at all, because the
    // Locale object removes it then.
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("pack");
    QTest::newRow("ru_RU") << QString() << QString() << QStringLiteral("ru_RU.UTF-8") << QStringLiteral("rus.ini");
    QTest::newRow("en_GB") << QString() << QString() << QStringLiteral("en_GB.UTF-8") << QStringLiteral("eng.ini");
    // A language without a pack of its own gets the English one.
    QTest::newRow("de_DE") << QString() << QString() << QStringLiteral("de_DE.UTF-8") << QStringLiteral("eng.ini");
    QTest::newRow("C") << QString() << QString() << QStringLiteral("C") << QStringLiteral("eng.ini");
    QTest::newRow("nothing set") << QString() << QString() << QString() << QStringLiteral("eng.ini");
    // The country part does not matter: ru_UA chooses Russian just as ru_RU does.
    QTest::newRow("LC_MESSAGES before LANG") << QString() << QStringLiteral("ru_UA.UTF-8") << QStringLiteral("en_US.UTF-8") << QStringLiteral("rus.ini");
    // Both lower variables say Russian here, so English can only come from LC_ALL.
    QTest::newRow("LC_ALL before the others") << QStringLiteral("en_US.UTF-8") << QStringLiteral("ru_RU.UTF-8") << QStringLiteral("ru_RU.UTF-8")
                                              << QStringLiteral("eng.ini");
  }
  void theFirstStartTakesTheLocalesLanguage() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(QString, pack);
    // Set before the window is built, and still in force for the second window below, so there the
    // stored choice really competes with the locale.
    Locale locale(lcAll, lcMessages, lang);
    TempHome home;
    Album album(home);
    Window w(home.Path("Vorel.ini"), album.folder);
    const std::string path = w.window.Operations().Pack().path();
    // Only the file name is compared, because the folder of the packs depends on where the program
    // runs.
    QCOMPARE(QString::fromStdString(path.substr(path.rfind('/') + 1)), pack);
    // A stored choice wins over the locale.
    (void)w.settings.WriteText(config::keys::MainIni, "rus.ini");
    Window again(home.Path("Vorel.ini"), album.folder);
    // The rows whose locale gives English carry this check: there the Russian pack can come from
    // the settings alone.
    QVERIFY(again.window.Operations().Pack().path().ends_with("/rus.ini"));
  }

  void choosingThePackRestartsOnlyForAnotherPack() {
    TempHome home;
    Album album(home);
    // Fixes the starting language to Russian, so that the switch to English below is a change
    // wherever the test runs.
    Locale russian(QString(), QString(), QStringLiteral("ru_RU.UTF-8"));
    Window w(home.Path("Vorel.ini"), album.folder);
    ui::Page& page = w.page(4);
    auto& controller = static_cast<ui::SettingsPage&>(page).Controller();
    int restarts = 0;
    // The test puts a counter in place of the real restart, so no second process is started. The
    // empty result reports success, and the window may go on to close.
    controller.SetRestarter([&restarts]() -> Result<void> {
      ++restarts;
      return {};
    });
    QComboBox* packs = Combo(page, ui::ids::settings::Language);
    QCOMPARE(packs->currentText(), QStringLiteral("Русский"));
    // Confirms that the window is open at first; without this the last check would also hold for a
    // window that was never shown.
    QVERIFY(w.window.isVisible());

    // The configured pack, in other letter case: nothing.
    QVERIFY(!controller.SwitchLanguage("RUS.INI"));
    QCOMPARE(restarts, 0);
    // The pack in use came from the locale. Choosing it again neither restarts the program nor
    // writes the choice down.
    QCOMPARE(Stored(w.settings, "Main", "ini"), QStringLiteral("<missing>"));

    packs->setCurrentIndex(packs->findText(QStringLiteral("English")));
    // One change of the selection leads to exactly one restart.
    QCOMPARE(restarts, 1);
    // The choice has to be in the settings when the new process starts, since that is where it
    // reads its language from.
    QCOMPARE(Stored(w.settings, "Main", "ini"), QStringLiteral("eng.ini"));
    QVERIFY(!w.window.isVisible());  // asked to close
  }
};

// Supplies a main that creates the QApplication and runs the slots. The moc file below must be
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
