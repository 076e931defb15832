// SPDX-License-Identifier: GPL-3.0-or-later
// The window's half of the language packs: the language list of the
// settings page, and the pack's texts put into every panel and page.

#include "ui/language_pack_applier.h"

#include <QLocale>

#include <cstdlib>

#include <unistd.h>

#include <initializer_list>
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
#include "ui/tag_editor_rows.h"
#include "ui/tool_tips.h"

namespace vorel::ui {

namespace {

// Sets texts without the controls reporting a change: a caption set here
// is not a caption the user typed.
void SetQuietly(Dialog& dialog, ControlId id, const std::string& text) {
  QSignalBlocker block(dialog.control(id));
  dialog.setText(id, text);
}

void AddQuietly(Dialog& dialog, ControlId id, const std::string& text) {
  QSignalBlocker block(dialog.control(id));
  dialog.addItem(id, text);
}

// The template's text of every control of `dialog` that shows one and that a
// pack may replace, from `section` and the control's number as key. The
// unnumbered statics of the tag editor's stream group take the number of the
// value field behind each label as key, and the group's title key 0.
void ApplyTemplateTexts(Dialog& dialog, const config::LanguagePack& pack, std::string_view section,
                        std::span<const ControlId> ids) {
  for (ControlId id : ids) {
    const ControlDef* row = nullptr;
    for (const ControlDef& c : dialog.def().controls) {
      if (c.id == Number(id) && c.text && *c.text) row = &c;
    }
    if (!row) continue;
    SetQuietly(dialog, id, pack.LookupPackTextOr(section, Number(id), row->text));
  }
}

// Each control's text from `section` with the control's number as key.
void SetFromPack(Dialog& dialog, const config::LanguagePack& pack, std::string_view section,
                 std::initializer_list<ControlId> ids) {
  for (ControlId id : ids) SetQuietly(dialog, id, pack.LookupPackText(section, Number(id)));
}

void ApplyStreamTexts(Dialog& editor, const config::LanguagePack& pack) {
  const std::span<const ControlDef> rows = editor.def().controls;
  const std::vector<QWidget*> statics = editor.controls(ids::Unnumbered);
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

void Name(Dialog& dialog, ControlId id, const QString& name) {
  if (QWidget* w = dialog.control(id)) w->setAccessibleName(name);
}

// Accessible names for the controls that no label names: the tag fields
// after their lock boxes, the fields inside a titled group after the group,
// the count fields after the button they serve, the icon buttons after
// their tooltips. (Labels name their buddies themselves.)
void NameUnlabelledControls(Page& editor, Page& fromNames, Page& rename, Page& names, Page& integration,
                            Dialog& folder, const config::LanguagePack& pack) {
  const auto nameRows = [&editor](std::span<const RowControls> rows, ControlId tagBox) {
    for (const RowControls& row : rows) {
      Name(editor, row.field,
           Spoken(editor.text(tagBox)) + QStringLiteral(": ") + Spoken(editor.text(row.lock)));
    }
  };
  nameRows(V1RowControls, ids::tag_editor::V1Tag);
  nameRows(V2RowControls, ids::tag_editor::V2Tag);
  for (const auto& [check, field] : fromNames.LockPairs()) {
    Name(fromNames, field,
         Spoken(fromNames.text(ids::tags_from_names::FixedGroup)) + QStringLiteral(": ") +
             Spoken(fromNames.text(check)));
  }
  Name(rename, ids::shared::Mask, Spoken(rename.text(ids::rename::MaskGroup)));
  Name(fromNames, ids::shared::Mask, Spoken(fromNames.text(ids::tags_from_names::MaskGroup)));
  Name(names, ids::names_list::CutStartsCount, Spoken(names.text(ids::names_list::CutStarts)));
  Name(names, ids::names_list::CutEndsCount, Spoken(names.text(ids::names_list::CutEnds)));
  Name(names, ids::names_list::NamesText, Spoken(pack.LookupPackText("EXEC", 3)));
  struct Verb {
    ControlId group, box, caption;
  };
  for (const Verb& verb : {Verb{ids::settings::FileVerbGroup, ids::settings::FileVerb,
                                ids::settings::FileVerbCaption},
                           Verb{ids::settings::FolderVerbGroup, ids::settings::FolderVerb,
                                ids::settings::FolderVerbCaption}}) {
    Name(integration, verb.box, Spoken(integration.text(verb.group)));
    Name(integration, verb.caption, Spoken(integration.text(verb.group)));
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
  Name(folder, ids::folder::Browse, Spoken(pack.LookupPackText("MAIN", 21)));
  Name(editor, ids::tag_editor::CopyV1ToV2, Spoken(pack.LookupPackText("MAIN", 26)));
  Name(editor, ids::tag_editor::CopyV2ToV1, Spoken(pack.LookupPackText("MAIN", 27)));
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
  QSignalBlocker block(settingsPage.control(ids::settings::Language));
  auto* combo = settingsPage.controlAs<QComboBox>(ids::settings::Language);
  // Each pack by the name of its language, the file's name behind it.
  for (const std::string& name : choice.names) {
    QString shown = PackLanguageName(name);
    if (combo->findText(shown) >= 0) shown += QStringLiteral(" (") + FileNameToQt(name) + QLatin1Char(')');
    settingsPage.addItem(ids::settings::Language, FromQt(shown));
    combo->setItemData(combo->findText(shown), QByteArray::fromStdString(name));
  }
  settingsPage.setCurrentIndex(ids::settings::Language, -1);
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
    SetFromPack(*page, pack, "MAIN", {ids::shared::TransliterationLabel, ids::shared::CaseLabel});
  }
  for (Page* page : {&rename, &fromNames, &names}) {
    SetFromPack(*page, pack, "MAIN", {ids::shared::ReplaceLabel, ids::shared::WithLabel});
  }
  // The first item of the transform boxes, then the four case modes.
  for (Page* page : {&editor, &rename, &fromNames}) {
    AddQuietly(*page, ids::shared::Transliteration, text("MAIN", 0));
    AddQuietly(*page, ids::shared::Case, text("MAIN", 0));
  }
  for (Page* page : {&editor, &rename, &fromNames}) {
    for (int key : {10, 11, 12, 13}) AddQuietly(*page, ids::shared::Case, text("MAIN", key));
  }
  // The numbering labels.
  for (Page* page : {&rename, &names}) {
    SetFromPack(*page, pack, "MAIN",
                {ids::shared::StartLabel, ids::shared::StepLabel, ids::shared::DigitsLabel});
  }
  // The five tabs.
  {
    QTabWidget* tabs = operations.Tabs();
    QSignalBlocker block(tabs);
    for (int i = 0; i < 5; ++i) tabs->setTabText(i, ToQt(text("EXEC", i)));
  }
  // The operations panel's buttons and the two apply buttons of page 106.
  SetFromPack(ops, pack, "EXEC",
              {ids::operations::SelectAll, ids::operations::DeselectAll, ids::operations::AllFiles,
               ids::operations::Execute});
  // Each of the two has a text of its own saying what it does; a pack without
  // them gives both the execute button's text.
  const std::string execute = text("EXEC", Number(ids::operations::Execute));
  for (ControlId id : {ids::names_list::Replace, ids::names_list::NumberLines}) {
    SetQuietly(names, id, pack.LookupPackTextOr("NAMETXT", Number(id), execute));
  }
  // The rename page; "%6 " and "%7 " stand before their texts.
  SetFromPack(rename, pack, "GRREN",
              {ids::rename::MaskGroup, ids::rename::TagSourceLabel, ids::rename::Trim,
               ids::rename::Random, ids::rename::NumberGroup});
  for (const auto& [id, placeholder] : {std::pair{ids::rename::NumberPlaceholder, "%6 "},
                                        std::pair{ids::rename::NamePlaceholder, "%7 "}}) {
    std::string caption = placeholder + text("GRREN", Number(id));
    SetQuietly(rename, id, std::string(text::Utf8Prefix(caption, config::kPackTextChars)));
  }
  // The file list's single column needs no heading (the model has one).
  // The rename preview's three columns.
  if (auto* page = qobject_cast<RenamePage*>(&rename)) page->MakePreviewColumns(text("GRREN", 0), text("GRREN", 1));
  // The tags-from-names page and its method items.
  SetFromPack(fromNames, pack, "GRTAG",
              {ids::tags_from_names::MaskGroup, ids::tags_from_names::TagSourceLabel,
               ids::tags_from_names::MethodLabel, ids::tags_from_names::UsePath,
               ids::tags_from_names::FixedGroup});
  for (int key : {0, 1, 2, 3}) AddQuietly(fromNames, ids::tags_from_names::Method, text("GRTAG", key));
  // The names list page.
  SetFromPack(names, pack, "NAMETXT",
              {ids::names_list::ReplaceGroup, ids::names_list::NumberGroup,
               ids::names_list::TextAfterLabel, ids::names_list::CutGroup, ids::names_list::Tidy,
               ids::names_list::CutStarts, ids::names_list::CutEnds, ids::names_list::Clear});
  // The settings page and the two captions.
  SetFromPack(integration, pack, "INTEGR",
              {ids::settings::IntegrationGroup, ids::settings::IntegrationNote,
               ids::settings::FileVerbGroup, ids::settings::FolderVerbGroup,
               ids::settings::Shortcut, ids::settings::CodePageLabel,
               ids::settings::OldPlayerTextLabel, ids::settings::PaddingLabel,
               ids::settings::KeepTimes});
  for (int key : {30, 31, 32}) AddQuietly(integration, ids::settings::CodePage, text("INTEGR", key));
  for (int key : {40, 41}) AddQuietly(integration, ids::settings::OldPlayerText, text("INTEGR", key));
  SetFromPack(integration, pack, "V2VERSION", {ids::settings::V2VersionLabel});
  for (int key : {0, 1, 2}) AddQuietly(integration, ids::settings::V2Version, text("V2VERSION", key));
  const std::string caption = text("INTEGR", 0);
  SetQuietly(integration, ids::settings::FileVerbCaption,
             settings.ReadText(config::keys::IntegrEdFile, caption));
  SetQuietly(integration, ids::settings::FolderVerbCaption,
             settings.ReadText(config::keys::IntegrEdDir, caption));
  // The texts the templates hold, where the pack has its own: the About
  // button, the tag field boxes, the stream group, the mask buttons (their
  // placeholder stays in front) and the language label.
  {
    namespace T = ids::tag_editor;
    static constexpr ControlId kFolder[] = {ids::folder::About};
    static constexpr ControlId kSharedLocks[] = {T::V1TrackLock, T::V1TitleLock, T::V1ArtistLock,
                                                 T::V1AlbumLock, T::V1YearLock,  T::V1CommLock,
                                                 T::V1GenreLock};
    static constexpr ControlId kEditorOnly[] = {
        T::V1Tag,        T::V2Tag,       T::V2TrackLock, T::V2TitleLock, T::V2ArtistLock,
        T::V2AlbumLock,  T::V2YearLock,  T::V2GenreLock, T::V2CommLock,  T::V2CompLock,
        T::V2OrigLock,   T::V2CopyLock,  T::V2UrlLock,   T::V2EncodLock};
    static constexpr ControlId kLanguage[] = {ids::shared::LanguageLabel};
    ApplyTemplateTexts(folderPanel, pack, "MAIN", kFolder);
    ApplyTemplateTexts(editor, pack, "MAIN", kSharedLocks);
    ApplyTemplateTexts(fromNames, pack, "MAIN", kSharedLocks);
    ApplyTemplateTexts(editor, pack, "TAGINFO", kEditorOnly);
    ApplyStreamTexts(editor, pack);
    ApplyTemplateTexts(integration, pack, "INTEGR", kLanguage);
    for (Page* page : {&rename, &fromNames}) {
      for (std::size_t i = 0; i < std::size(ids::shared::Placeholders); ++i) {
        const ControlId id = ids::shared::Placeholders[i];
        const std::string placeholder = "%" + std::to_string(i) + " ";
        const std::string caption = page->text(id);  // the template's "%0 Track"
        const std::string word = caption.rfind(placeholder, 0) == 0 ? caption.substr(3) : caption;
        const std::string full = placeholder + pack.LookupPackTextOr("MAIN", Number(id), word);
        SetQuietly(*page, id, std::string(text::Utf8Prefix(full, config::kPackTextChars)));
      }
    }
  }
  NameUnlabelledControls(editor, fromNames, rename, names, integration, folderPanel, pack);
  // The tooltips MAIN 20 to 29, in key order.
  struct Tip {
    Dialog* dialog;
    ControlId control;
  };
  const Tip tips[] = {{&folderPanel, ids::folder::About},
                      {&folderPanel, ids::folder::Browse},
                      {&ops, ids::operations::SelectAll},
                      {&ops, ids::operations::DeselectAll},
                      {&ops, ids::operations::AllFiles},
                      {&ops, ids::operations::Execute},
                      {&editor, ids::tag_editor::CopyV1ToV2},
                      {&editor, ids::tag_editor::CopyV2ToV1},
                      {&rename, ids::rename::Trim},
                      {&names, ids::names_list::Tidy}};
  for (int i = 0; i < 10; ++i) {
    toolTips.AddToolTip(tips[i].dialog->control(tips[i].control), Number(tips[i].control),
                         text("MAIN", 20 + i));
  }
}

}  // namespace vorel::ui
