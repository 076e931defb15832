// SPDX-License-Identifier: GPL-3.0-or-later
// The window's half of the language packs: the language list of the
// settings page, and the pack's texts put into every panel and page.

#include "ui/language_pack_applier.h"

#include <QLocale>

#include <cstdlib>

#include <unistd.h>

#include <span>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTabWidget>

#include "config/language_pack.h"
#include "config/settings_store.h"
#include "text/utf8.h"
#include "ui/operations_panel.h"
#include "ui/page_rename.h"
#include "ui/qt_text.h"
#include "ui/tool_tips.h"

namespace vorel::ui {

namespace {

// Sets texts without the controls reporting a change: a caption set here
// is not a caption the user typed.
void SetQuietly(Dialog& dialog, int id, const std::string& text) {
  QSignalBlocker block(dialog.control(id));
  dialog.setText(id, text);
}

void AddQuietly(Dialog& dialog, int id, const std::string& text) {
  QSignalBlocker block(dialog.control(id));
  dialog.addItem(id, text);
}

// The template's text of every control of `dialog` that shows one and that a
// pack may replace, from `section` and the control's number as key. The
// unnumbered statics of the tag editor's stream group take the number of the
// value field behind each label as key, and the group's title key 0.
void ApplyTemplateTexts(Dialog& dialog, const config::LanguagePack& pack, std::string_view section,
                        std::span<const int> ids) {
  for (int id : ids) {
    const ControlDef* row = nullptr;
    for (const ControlDef& c : dialog.def().controls) {
      if (c.id == id && c.text && *c.text) row = &c;
    }
    if (!row) continue;
    SetQuietly(dialog, id, pack.LookupPackTextOr(section, id, row->text));
  }
}

void ApplyStreamTexts(Dialog& editor, const config::LanguagePack& pack) {
  const std::span<const ControlDef> rows = editor.def().controls;
  const std::vector<QWidget*> statics = editor.controls(-1);
  std::size_t nth = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id != -1) continue;
    QWidget* widget = nth < statics.size() ? statics[nth] : nullptr;
    ++nth;
    if (!widget || !rows[i].text || !*rows[i].text) continue;
    const bool label = rows[i].kind == ControlKind::LabelRight && i + 1 < rows.size();
    const int key = label ? rows[i + 1].id : 0;
    const QString text = ToQt(pack.LookupPackTextOr("TAGINFO", key, rows[i].text));
    if (auto* l = qobject_cast<QLabel*>(widget)) l->setText(text);
    if (auto* g = qobject_cast<QGroupBox*>(widget)) g->setTitle(text);
  }
}

// A control's text as a screen reader says it: without the mnemonic marks.
QString Spoken(const std::string& text) {
  QString out = ToQt(text);
  out.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  out.remove(QLatin1Char('&'));
  out.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return out;
}

void Name(Dialog& dialog, int id, const QString& name) {
  if (QWidget* w = dialog.control(id)) w->setAccessibleName(name);
}

// Accessible names for the controls that no label names: the tag fields
// after their lock boxes, the fields inside a titled group after the group,
// the count fields after the button they serve, the icon buttons after
// their tooltips. (Labels name their buddies themselves.)
void NameUnlabelledControls(Page& editor, Page& fromNames, Page& rename, Page& names, Page& integration,
                            Dialog& folder, const config::LanguagePack& pack) {
  for (const auto& [check, field] : editor.LockPairs()) {
    const int tagBox = field >= 10316 ? 10328 : 10308;
    Name(editor, field, Spoken(editor.text(tagBox)) + QStringLiteral(": ") + Spoken(editor.text(check)));
  }
  for (const auto& [check, field] : fromNames.LockPairs()) {
    Name(fromNames, field, Spoken(fromNames.text(10504)) + QStringLiteral(": ") + Spoken(fromNames.text(check)));
  }
  Name(rename, 10400, Spoken(rename.text(10440)));
  Name(fromNames, 10400, Spoken(fromNames.text(10500)));
  Name(names, 10622, Spoken(names.text(10605)));
  Name(names, 10623, Spoken(names.text(10606)));
  Name(names, 10626, Spoken(pack.LookupPackText("EXEC", 3)));
  for (const auto& [group, ids] : {std::pair{10702, std::pair{10720, 10721}}, std::pair{10703, std::pair{10722, 10723}}}) {
    Name(integration, ids.first, Spoken(integration.text(group)));
    Name(integration, ids.second, Spoken(integration.text(group)));
  }
  // Each label names its buddy (a combo box would otherwise be called by
  // its current item).
  for (Dialog* dialog : {static_cast<Dialog*>(&editor), static_cast<Dialog*>(&fromNames),
                         static_cast<Dialog*>(&rename), static_cast<Dialog*>(&names),
                         static_cast<Dialog*>(&integration)}) {
    for (auto* label : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (label->buddy()) label->buddy()->setAccessibleName(Spoken(FromQt(label->text())));
    }
  }
  Name(folder, 10102, Spoken(pack.LookupPackText("MAIN", 21)));
  Name(editor, 10349, Spoken(pack.LookupPackText("MAIN", 26)));
  Name(editor, 10350, Spoken(pack.LookupPackText("MAIN", 27)));
}

}  // namespace

QString PackLanguageName(const std::string& fileName) {
  // "rus.ini": the ISO 639-2 code of the language before the dot.
  const QString code = FileNameToQt(fileName.substr(0, fileName.rfind('.'))).toLower();
  const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::ISO639Part2);
  if (code.size() != 3 || language == QLocale::AnyLanguage) return FileNameToQt(fileName);
  // Qt calls its English "American English", after the default country.
  QString name = language == QLocale::English ? QStringLiteral("English")
                                              : QLocale(language).nativeLanguageName();
  if (name.isEmpty()) return FileNameToQt(fileName);
  name[0] = name[0].toUpper();
  return name;
}

std::string ActivePackName(const config::SettingsStore& settings) {
  using config::keys::MainIni;
  if (!settings.ReadText(MainIni.section, MainIni.key, "").empty()) {
    return config::ConfiguredPackName(settings);
  }
  // The first variable that is set decides, as for the messages of any
  // program.
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  return locale.substr(0, 2) == "ru" ? "rus.ini" : "eng.ini";
}

config::LanguagePack ListLanguagePacks(const config::SettingsStore& settings,
                                       const std::string& languageFolder, Dialog& settingsPage) {
  const std::string configured = ActivePackName(settings);
  // The language folder becomes the current folder, and stays so: without
  // a stored folder the file list opens it.
  if (!languageFolder.empty() && chdir(languageFolder.c_str()) != 0) {
    // No language folder: the list stays empty and every text is its key.
  }
  config::PackChoice choice = config::ChooseLanguagePack(languageFolder, configured);
  QSignalBlocker block(settingsPage.control(10724));
  auto* combo = settingsPage.controlAs<QComboBox>(10724);
  // Each pack by the name of its language, the file's name behind it.
  for (const std::string& name : choice.names) {
    QString shown = PackLanguageName(name);
    if (combo->findText(shown) >= 0) shown += QStringLiteral(" (") + FileNameToQt(name) + QLatin1Char(')');
    settingsPage.addItem(10724, FromQt(shown));
    combo->setItemData(combo->findText(shown), QByteArray::fromStdString(name));
  }
  settingsPage.setCurrentIndex(10724, -1);
  if (choice.selected >= 0) {
    // The items are sorted by the box itself: select by the file's name.
    combo->setCurrentIndex(
        combo->findData(QByteArray::fromStdString(choice.names[static_cast<std::size_t>(choice.selected)])));
  }
  return config::LanguagePack(choice.activePackPath);
}

void ApplyLanguagePack(const config::LanguagePack& pack, const config::SettingsStore& settings,
                       Dialog& folderPanel, OperationsPanel& operations, ToolTipWindow& toolTips) {
  auto text = [&pack](std::string_view section, int key) { return pack.LookupPackText(section, key); };
  Page& editor = operations.PageAt(0);
  Page& rename = operations.PageAt(1);
  Page& fromNames = operations.PageAt(2);
  Page& names = operations.PageAt(3);
  Page& integration = operations.PageAt(4);
  Dialog& ops = operations;

  // The transform labels and the replacement labels.
  for (Page* page : {&editor, &rename, &fromNames}) {
    SetQuietly(*page, 10000, text("MAIN", 10000));
    SetQuietly(*page, 10001, text("MAIN", 10001));
  }
  for (Page* page : {&rename, &fromNames, &names}) {
    SetQuietly(*page, 10002, text("MAIN", 10002));
    SetQuietly(*page, 10003, text("MAIN", 10003));
  }
  // The first item of the transform boxes, then the four case modes.
  for (Page* page : {&editor, &rename, &fromNames}) {
    AddQuietly(*page, 10030, text("MAIN", 0));
    AddQuietly(*page, 10031, text("MAIN", 0));
  }
  for (Page* page : {&editor, &rename, &fromNames}) {
    for (int key : {10, 11, 12, 13}) AddQuietly(*page, 10031, text("MAIN", key));
  }
  // The numbering labels.
  for (Page* page : {&rename, &names}) {
    for (int key : {10020, 10021, 10022}) SetQuietly(*page, key, text("MAIN", key));
  }
  // The five tabs.
  {
    QTabWidget* tabs = operations.Tabs();
    QSignalBlocker block(tabs);
    for (int i = 0; i < 5; ++i) tabs->setTabText(i, ToQt(text("EXEC", i)));
  }
  // The operations panel's buttons and the two apply buttons of page 106.
  for (int key : {10201, 10202, 10203, 10204}) SetQuietly(ops, key, text("EXEC", key));
  // Each of the two has a text of its own saying what it does; a pack without
  // them gives both the execute button's text.
  SetQuietly(names, 10620, pack.LookupPackTextOr("NAMETXT", 10620, text("EXEC", 10204)));
  SetQuietly(names, 10621, pack.LookupPackTextOr("NAMETXT", 10621, text("EXEC", 10204)));
  // The rename page; "%6 " and "%7 " stand before their texts.
  for (int key : {10440, 10441, 10442, 10443, 10444}) SetQuietly(rename, key, text("GRREN", key));
  for (int key : {10460, 10461}) {
    std::string caption = (key == 10460 ? "%6 " : "%7 ") + text("GRREN", key);
    SetQuietly(rename, key, std::string(text::Utf8Prefix(caption, config::kPackTextChars)));
  }
  // The file list's single column needs no heading (the model has one).
  // The rename preview's three columns.
  if (auto* page = qobject_cast<RenamePage*>(&rename)) page->MakePreviewColumns(text("GRREN", 0), text("GRREN", 1));
  // The tags-from-names page and its method items.
  for (int key : {10500, 10501, 10502, 10503, 10504}) SetQuietly(fromNames, key, text("GRTAG", key));
  for (int key : {0, 1, 2, 3}) AddQuietly(fromNames, 10520, text("GRTAG", key));
  // The names list page.
  for (int key = 10600; key <= 10607; ++key) SetQuietly(names, key, text("NAMETXT", key));
  // The settings page and the two captions.
  for (int key : {10700, 10701, 10702, 10703, 10704, 10705, 10706, 10707, 10727}) {
    SetQuietly(integration, key, text("INTEGR", key));
  }
  for (int key : {30, 31, 32}) AddQuietly(integration, 10725, text("INTEGR", key));
  for (int key : {40, 41}) AddQuietly(integration, 10726, text("INTEGR", key));
  SetQuietly(integration, 10708, text("V2VERSION", 10708));
  for (int key : {0, 1, 2}) AddQuietly(integration, 10709, text("V2VERSION", key));
  const std::string caption = text("INTEGR", 0);
  SetQuietly(integration, 10721, settings.ReadText(config::keys::IntegrEdFile, caption));
  SetQuietly(integration, 10723, settings.ReadText(config::keys::IntegrEdDir, caption));
  // The texts the templates hold, where the pack has its own: the About
  // button, the tag field boxes, the stream group, the mask buttons (their
  // placeholder stays in front) and the language label.
  {
    static constexpr int kFolder[] = {10100};
    static constexpr int kSharedLocks[] = {10309, 10310, 10311, 10312, 10313, 10314, 10315};
    static constexpr int kEditorOnly[] = {10308, 10328, 10329, 10330, 10331, 10332, 10333,
                                          10340, 10334, 10335, 10336, 10337, 10338, 10339};
    static constexpr int kLanguage[] = {10300};
    ApplyTemplateTexts(folderPanel, pack, "MAIN", kFolder);
    ApplyTemplateTexts(editor, pack, "MAIN", kSharedLocks);
    ApplyTemplateTexts(fromNames, pack, "MAIN", kSharedLocks);
    ApplyTemplateTexts(editor, pack, "TAGINFO", kEditorOnly);
    ApplyStreamTexts(editor, pack);
    ApplyTemplateTexts(integration, pack, "INTEGR", kLanguage);
    for (Page* page : {&rename, &fromNames}) {
      for (int key = 10402; key <= 10407; ++key) {
        const std::string placeholder = "%" + std::to_string(key - 10402) + " ";
        const std::string caption = page->text(key);  // the template's "%0 Track"
        const std::string word = caption.rfind(placeholder, 0) == 0 ? caption.substr(3) : caption;
        const std::string full = placeholder + pack.LookupPackTextOr("MAIN", key, word);
        SetQuietly(*page, key, std::string(text::Utf8Prefix(full, config::kPackTextChars)));
      }
    }
  }
  NameUnlabelledControls(editor, fromNames, rename, names, integration, folderPanel, pack);
  // The tooltips MAIN 20 to 29, in key order.
  struct Tip {
    Dialog* dialog;
    int control;
  };
  const Tip tips[] = {{&folderPanel, 10100}, {&folderPanel, 10102}, {&ops, 10201},    {&ops, 10202},
                      {&ops, 10203},         {&ops, 10204},         {&editor, 10349}, {&editor, 10350},
                      {&rename, 10442},      {&names, 10604}};
  for (int i = 0; i < 10; ++i) {
    toolTips.AddToolTip(tips[i].dialog->control(tips[i].control), tips[i].control,
                         text("MAIN", 20 + i));
  }
}

}  // namespace vorel::ui
