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

namespace p = config::pack;

// The control whose text a pack keys by the control's number.
constexpr ControlId ControlOf(const config::PackKey& key) { return ControlId{key.key}; }

// The template's text of every control of `dialog` that shows one and that a
// pack may replace, from the pack where it has the control's key.
void ApplyTemplateTexts(Dialog& dialog, const config::LanguagePack& pack,
                        std::span<const config::PackKey> keys) {
  for (const config::PackKey& key : keys) {
    const ControlDef* row = nullptr;
    for (const ControlDef& c : dialog.def().controls) {
      if (c.id == key.key && c.text && *c.text) row = &c;
    }
    if (!row) continue;
    SetQuietly(dialog, ControlOf(key), pack.LookupPackTextOr(key, row->text));
  }
}

// Each key's text onto the control it names.
void SetFromPack(Dialog& dialog, const config::LanguagePack& pack,
                 std::initializer_list<config::PackKey> keys) {
  for (const config::PackKey& key : keys) SetQuietly(dialog, ControlOf(key), pack.LookupPackText(key));
}

// The unnumbered statics of the tag editor's stream group: a label takes the
// key of the value behind it, the group's title its own.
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
    const config::PackKey key =
        label ? config::PackKey{p::tag_editor::Section, rows[i + 1].id} : p::tag_editor::StreamGroup;
    const QString text = ToQt(pack.LookupPackTextOr(key, rows[i].text));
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
  Name(names, ids::names_list::NamesText, Spoken(pack.LookupPackText(p::exec::NamesListTab)));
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
  Name(folder, ids::folder::Browse, Spoken(pack.LookupPackText(p::main::BrowseTip)));
  Name(editor, ids::tag_editor::CopyV1ToV2, Spoken(pack.LookupPackText(p::main::CopyV1ToV2Tip)));
  Name(editor, ids::tag_editor::CopyV2ToV1, Spoken(pack.LookupPackText(p::main::CopyV2ToV1Tip)));
}

// The operations panel's pages, in the order of its tabs.
struct Pages {
  Page& editor;
  Page& rename;
  Page& fromNames;
  Page& names;
  Page& integration;
};

// A run of `count` items from `first` on into a combo box.
void AddItems(Dialog& page, ControlId combo, const config::LanguagePack& pack,
              const config::PackKey& first, int count) {
  for (int i = 0; i < count; ++i) AddQuietly(page, combo, pack.LookupPackText(first.Next(i)));
}

// The rows the pages share: the transform and replacement labels, the
// transform boxes' items, the numbering labels.
void ApplySharedTexts(const Pages& pages, const config::LanguagePack& pack) {
  for (Page* page : {&pages.editor, &pages.rename, &pages.fromNames}) {
    SetFromPack(*page, pack, {p::main::TransliterationLabel, p::main::CaseLabel});
  }
  for (Page* page : {&pages.rename, &pages.fromNames, &pages.names}) {
    SetFromPack(*page, pack, {p::main::ReplaceLabel, p::main::WithLabel});
  }
  // The first item of the transform boxes, then the four case modes.
  for (Page* page : {&pages.editor, &pages.rename, &pages.fromNames}) {
    AddQuietly(*page, ids::shared::Transliteration, pack.LookupPackText(p::main::NoChange));
    AddQuietly(*page, ids::shared::Case, pack.LookupPackText(p::main::NoChange));
  }
  for (Page* page : {&pages.editor, &pages.rename, &pages.fromNames}) {
    AddItems(*page, ids::shared::Case, pack, p::main::FirstCaseMode, p::main::CaseModeCount);
  }
  for (Page* page : {&pages.rename, &pages.names}) {
    SetFromPack(*page, pack, {p::main::StartLabel, p::main::StepLabel, p::main::DigitsLabel});
  }
}

// The five tabs, the operations panel's buttons and the names list's two
// apply buttons.
void ApplyOperationsTexts(OperationsPanel& operations, Page& names, const config::LanguagePack& pack) {
  {
    QTabWidget* tabs = operations.Tabs();
    QSignalBlocker block(tabs);
    for (int i = 0; i < p::exec::TabCount; ++i) {
      tabs->setTabText(i, ToQt(pack.LookupPackText(p::exec::FirstTab.Next(i))));
    }
  }
  SetFromPack(operations, pack,
              {p::exec::SelectAll, p::exec::DeselectAll, p::exec::AllFiles, p::exec::Execute});
  // Each of the two has a text of its own saying what it does; a pack without
  // them gives both the execute button's text.
  const std::string execute = pack.LookupPackText(p::exec::Execute);
  for (const config::PackKey& key : {p::names_list::Replace, p::names_list::NumberLines}) {
    SetQuietly(names, ControlOf(key), pack.LookupPackTextOr(key, execute));
  }
}

// The rename page; "%6 " and "%7 " stand before their buttons' texts.
void ApplyRenameTexts(Page& rename, const config::LanguagePack& pack) {
  SetFromPack(rename, pack,
              {p::rename::MaskGroup, p::rename::TagSourceLabel, p::rename::Trim, p::rename::Random,
               p::rename::NumberGroup});
  for (const auto& [key, placeholder] : {std::pair{p::rename::NumberPlaceholder, "%6 "},
                                         std::pair{p::rename::NamePlaceholder, "%7 "}}) {
    std::string caption = placeholder + pack.LookupPackText(key);
    SetQuietly(rename, ControlOf(key), std::string(text::Utf8Prefix(caption, config::kPackTextChars)));
  }
  // The file list's single column needs no heading (the model has one).
  // The rename preview's three columns.
  if (auto* page = qobject_cast<RenamePage*>(&rename)) {
    page->MakePreviewColumns(pack.LookupPackText(p::rename::OldNameHeading),
                             pack.LookupPackText(p::rename::NewNameHeading));
  }
}

// The tags-from-names page and its method items.
void ApplyTagsFromNamesTexts(Page& fromNames, const config::LanguagePack& pack) {
  SetFromPack(fromNames, pack,
              {p::tags_from_names::MaskGroup, p::tags_from_names::TagSourceLabel,
               p::tags_from_names::MethodLabel, p::tags_from_names::UsePath,
               p::tags_from_names::FixedGroup});
  AddItems(fromNames, ids::tags_from_names::Method, pack, p::tags_from_names::FirstMethod,
           p::tags_from_names::MethodCount);
}

// The settings page, its boxes' items and the two captions.
void ApplySettingsTexts(Page& integration, const config::LanguagePack& pack,
                        const config::SettingsStore& settings) {
  SetFromPack(integration, pack,
              {p::settings::IntegrationGroup, p::settings::IntegrationNote, p::settings::FileVerbGroup,
               p::settings::FolderVerbGroup, p::settings::Shortcut, p::settings::CodePageLabel,
               p::settings::OldPlayerTextLabel, p::settings::PaddingLabel, p::settings::KeepTimes});
  AddItems(integration, ids::settings::CodePage, pack, p::settings::FirstCodePage,
           p::settings::CodePageCount);
  AddItems(integration, ids::settings::OldPlayerText, pack, p::settings::FirstOldPlayerText,
           p::settings::OldPlayerTextCount);
  SetFromPack(integration, pack, {p::v2_version::Label});
  AddItems(integration, ids::settings::V2Version, pack, p::v2_version::FirstChoice,
           p::v2_version::ChoiceCount);
  const std::string caption = pack.LookupPackText(p::settings::DefaultCaption);
  SetQuietly(integration, ids::settings::FileVerbCaption,
             settings.ReadText(config::keys::IntegrEdFile, caption));
  SetQuietly(integration, ids::settings::FolderVerbCaption,
             settings.ReadText(config::keys::IntegrEdDir, caption));
}

// The texts the templates hold, where the pack has its own: the About
// button, the tag field boxes, the stream group, the mask buttons (their
// placeholder stays in front) and the language label.
void ApplyTemplateTextsOfAll(Dialog& folderPanel, const Pages& pages, const config::LanguagePack& pack) {
  namespace m = p::main;
  namespace t = p::tag_editor;
  static constexpr config::PackKey kFolder[] = {m::AboutButton};
  static constexpr config::PackKey kSharedLocks[] = {m::V1TrackLock, m::V1TitleLock, m::V1ArtistLock,
                                                     m::V1AlbumLock, m::V1YearLock,  m::V1CommLock,
                                                     m::V1GenreLock};
  static constexpr config::PackKey kEditorOnly[] = {
      t::V1Tag,       t::V2Tag,      t::V2TrackLock, t::V2TitleLock, t::V2ArtistLock,
      t::V2AlbumLock, t::V2YearLock, t::V2GenreLock, t::V2CommLock,  t::V2CompLock,
      t::V2OrigLock,  t::V2CopyLock, t::V2UrlLock,   t::V2EncodLock};
  static constexpr config::PackKey kLanguage[] = {p::settings::LanguageLabel};
  ApplyTemplateTexts(folderPanel, pack, kFolder);
  ApplyTemplateTexts(pages.editor, pack, kSharedLocks);
  ApplyTemplateTexts(pages.fromNames, pack, kSharedLocks);
  ApplyTemplateTexts(pages.editor, pack, kEditorOnly);
  ApplyStreamTexts(pages.editor, pack);
  ApplyTemplateTexts(pages.integration, pack, kLanguage);
  for (Page* page : {&pages.rename, &pages.fromNames}) {
    for (int i = 0; i < config::control::shared::PlaceholderCount; ++i) {
      const config::PackKey key = m::FirstPlaceholder.Next(i);
      const std::string placeholder = "%" + std::to_string(i) + " ";
      const std::string caption = page->text(ControlOf(key));  // the template's "%0 Track"
      const std::string word = caption.rfind(placeholder, 0) == 0 ? caption.substr(3) : caption;
      const std::string full = placeholder + pack.LookupPackTextOr(key, word);
      SetQuietly(*page, ControlOf(key), std::string(text::Utf8Prefix(full, config::kPackTextChars)));
    }
  }
}

// The ten tooltips, in key order.
void AddToolTips(ToolTipWindow& toolTips, Dialog& folderPanel, Dialog& operations, const Pages& pages,
                 const config::LanguagePack& pack) {
  struct Tip {
    Dialog* dialog;
    ControlId control;
    config::PackKey text;
  };
  const Tip tips[] = {{&folderPanel, ids::folder::About, p::main::AboutTip},
                      {&folderPanel, ids::folder::Browse, p::main::BrowseTip},
                      {&operations, ids::operations::SelectAll, p::main::SelectAllTip},
                      {&operations, ids::operations::DeselectAll, p::main::DeselectAllTip},
                      {&operations, ids::operations::AllFiles, p::main::AllFilesTip},
                      {&operations, ids::operations::Execute, p::main::ExecuteTip},
                      {&pages.editor, ids::tag_editor::CopyV1ToV2, p::main::CopyV1ToV2Tip},
                      {&pages.editor, ids::tag_editor::CopyV2ToV1, p::main::CopyV2ToV1Tip},
                      {&pages.rename, ids::rename::Trim, p::main::TrimTip},
                      {&pages.names, ids::names_list::Tidy, p::main::TidyTip}};
  for (const Tip& tip : tips) {
    toolTips.AddToolTip(tip.dialog->control(tip.control), Number(tip.control),
                        pack.LookupPackText(tip.text));
  }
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
  const Pages pages{operations.PageAt(0), operations.PageAt(1), operations.PageAt(2),
                    operations.PageAt(3), operations.PageAt(4)};
  ApplySharedTexts(pages, pack);
  ApplyOperationsTexts(operations, pages.names, pack);
  ApplyRenameTexts(pages.rename, pack);
  ApplyTagsFromNamesTexts(pages.fromNames, pack);
  SetFromPack(pages.names, pack,
              {p::names_list::ReplaceGroup, p::names_list::NumberGroup, p::names_list::TextAfterLabel,
               p::names_list::CutGroup, p::names_list::Tidy, p::names_list::CutStarts,
               p::names_list::CutEnds, p::names_list::Clear});
  ApplySettingsTexts(pages.integration, pack, settings);
  ApplyTemplateTextsOfAll(folderPanel, pages, pack);
  NameUnlabelledControls(pages.editor, pages.fromNames, pages.rename, pages.names, pages.integration,
                         folderPanel, pack);
  AddToolTips(toolTips, folderPanel, operations, pages, pack);
}

}  // namespace vorel::ui
