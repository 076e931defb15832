// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_controller.h"
#include "ui/language_pack_applier.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>

#include <algorithm>

#include "config/language_pack.h"
#include "config/settings_store.h"
#include "tags/eight_bit.h"
#include "text/code_page.h"
#include "tags/tag_file.h"
#include "tags/tag_v2.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/start_up.h"

namespace vorel::ui {

namespace {

// The most padding a tag's 28-bit size field leaves room for beside a few frames.
constexpr qulonglong MaxPadding = 64ull << 20;

tags::V2TextForm V2TextFormOf(int index) {
  return index == 1 ? tags::V2TextForm::OldPlayers : tags::V2TextForm::Unicode;
}

tags::V2Version V2VersionOf(int index) {
  return index == 1 ? tags::V2Version::V23 : index == 2 ? tags::V2Version::V24 : tags::V2Version::Keep;
}

}  // namespace

SettingsController::SettingsController(Dialog& page, PageHost& host)
    : QObject(&page),
      page_(page),
      host_(host),
      places_(platform::SystemShellPlaces),
      restart_(platform::RestartProgram) {
  ConnectControls();
}

void SettingsController::Report(const Result<void>& done) {
  problem_ = done ? std::string() : done.error().Text();
}

// The desktop's file and folder verbs with their captions, and the
// launcher.
void SettingsController::ConnectDesktopControls() {
  // The boxes show what their last click did; the caption reaches the
  // desktop when the box is next ticked.
  if (auto* box = page_.controlAs<QAbstractButton>(ids::settings::FileVerb)) {
    connect(box, &QAbstractButton::clicked, this, [this](bool checked) {
      Report(platform::SetFileVerb(checked, page_.text(ids::settings::FileVerbCaption), places_()));
    });
  }
  if (auto* box = page_.controlAs<QAbstractButton>(ids::settings::FolderVerb)) {
    connect(box, &QAbstractButton::clicked, this, [this](bool checked) {
      Report(platform::SetFolderVerb(checked, page_.text(ids::settings::FolderVerbCaption),
                                     places_()));
    });
  }
  const std::pair<ControlId, const config::TextKey*> captions[] = {
      {ids::settings::FileVerbCaption, &config::keys::IntegrEdFile},
      {ids::settings::FolderVerbCaption, &config::keys::IntegrEdDir}};
  for (const auto& caption : captions) {
    // A named copy: clang 14 lambdas cannot capture a structured binding.
    const config::TextKey* key = caption.second;
    if (auto* edit = page_.controlAs<QLineEdit>(caption.first)) {
      connect(edit, &QLineEdit::textChanged, this, [this, key](const QString& text) {
        (void)host_.Settings().WriteText(*key, FromQt(text));
      });
    }
  }
  if (auto* button = page_.controlAs<QAbstractButton>(ids::settings::Shortcut)) {
    connect(button, &QAbstractButton::clicked, this, [this] {
      // The launcher's comment follows the pack.
      const std::string comment = host_.Pack().LookupPackTextOr(
          config::pack::settings::ShortcutComment, std::string(platform::ShortcutDescription));
      Report(platform::CreateDesktopShortcut(places_(), comment));
    });
  }
}

// The settings of tag reads and writes.
void SettingsController::ConnectTagControls() {
  // The code page of 8-bit tags applies from the next file read or written.
  if (auto* combo = page_.controlAs<QComboBox>(ids::settings::CodePage)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index < 0) return;
      (void)host_.Settings().WriteText(config::keys::TagCodePage.section,
                                       config::keys::TagCodePage.key, std::to_string(index));
      host_.SetReadOptions(tags::ReadOptions{text::MakeCodePageChoice(index)});
    });
  }
  if (auto* combo = page_.controlAs<QComboBox>(ids::settings::OldPlayerText)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index < 0) return;
      host_.Settings().WriteComboIndex(true, index, config::keys::TagV2Text);
      host_.TagWrites().textForm = V2TextFormOf(index);
    });
  }
  // The version of written tags applies from the next write.
  if (auto* combo = page_.controlAs<QComboBox>(ids::settings::V2Version)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index < 0) return;
      host_.Settings().WriteComboIndex(true, index, config::keys::TagV2Version);
      host_.TagWrites().version = V2VersionOf(index);
    });
  }
  // Kept file times and the padding of rewritten tags apply from the next write.
  if (auto* box = page_.controlAs<QAbstractButton>(ids::settings::KeepTimes)) {
    connect(box, &QAbstractButton::clicked, this, [this](bool checked) {
      (void)host_.Settings().WriteText(config::keys::TagKeepTime.section,
                                       config::keys::TagKeepTime.key, checked ? "1" : "0");
      TakeFileWriteSettings();
    });
  }
  if (auto* edit = page_.controlAs<QLineEdit>(ids::settings::Padding)) {
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      // Digits only (the edit takes no others); beyond the largest padding
      // the tag's size field can hold, that largest.
      bool ok = false;
      const qulonglong bytes = text.toULongLong(&ok);
      const qulonglong padding = ok ? std::min<qulonglong>(bytes, MaxPadding) : 0;
      (void)host_.Settings().WriteText(config::keys::TagPadding.section,
                                       config::keys::TagPadding.key, std::to_string(padding));
      TakeFileWriteSettings();
    });
  }
}

void SettingsController::ConnectControls() {
  ConnectDesktopControls();
  ConnectTagControls();
  if (auto* combo = page_.controlAs<QComboBox>(ids::settings::Language)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
      if (index >= 0) SwitchLanguage(combo->itemData(index).toByteArray().toStdString());
    });
  }
}

void SettingsController::GiveStartValues() {
  const text::CodePageChoice choice =
      text::MakeCodePageChoice(host_.Settings().ReadInt(config::keys::TagCodePage));
  host_.SetReadOptions(tags::ReadOptions{choice});
  QSignalBlocker block(page_.control(ids::settings::CodePage));
  page_.setCurrentIndex(ids::settings::CodePage, static_cast<int>(choice));
  const int index = host_.Settings().ReadInt(config::keys::TagV2Text) == 1 ? 1 : 0;
  if (auto* combo = page_.controlAs<QComboBox>(ids::settings::OldPlayerText)) {
    QSignalBlocker block(combo);
    combo->setCurrentIndex(index);
  }
  host_.TagWrites().textForm = V2TextFormOf(index);
  const int version = std::clamp(host_.Settings().ReadInt(config::keys::TagV2Version), 0, 2);
  if (auto* combo = page_.controlAs<QComboBox>(ids::settings::V2Version)) {
    QSignalBlocker block(combo);
    combo->setCurrentIndex(version);
  }
  host_.TagWrites().version = V2VersionOf(version);
  TakeFileWriteSettings();
  const tags::TagWriteOptions& options = host_.TagWrites();
  if (auto* box = page_.controlAs<QAbstractButton>(ids::settings::KeepTimes)) {
    box->setChecked(options.keepMtime);
  }
  if (auto* edit = page_.controlAs<QLineEdit>(ids::settings::Padding)) {
    edit->setText(QString::number(static_cast<qulonglong>(options.padding)));
  }
}

void SettingsController::TakeFileWriteSettings() {
  const tags::TagWriteOptions set = TagWriteOptionsOf(host_.Settings());
  host_.TagWrites().padding = set.padding;
  host_.TagWrites().keepMtime = set.keepMtime;
  host_.NewNameRules() = NameRulesOf(host_.Settings());
}

bool SettingsController::SwitchLanguage(const std::string& name) {
  const std::string configured = ActivePackName(host_.Settings());
  if (ToQt(name).compare(ToQt(configured), Qt::CaseInsensitive) == 0) return false;
  if (const Result<void> written = host_.Settings().WriteText(config::keys::MainIni, name);
      !written) {
    Report(written);
    return false;
  }
  // The new process applies the pack at its start and opens the stored
  // folder; this one ends when its window closes.
  if (const Result<void> restarted = restart_(); !restarted) {
    Report(restarted);
    return false;
  }
  Report({});
  if (QWidget* window = page_.window()) window->close();
  return true;
}

}  // namespace vorel::ui
