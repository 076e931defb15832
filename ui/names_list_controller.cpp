// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/names_list_controller.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>

#include "config/settings_store.h"
#include "jobs/masks.h"
#include "text/utf8.h"
#include "ui/control_keys.h"
#include "ui/page.h"
#include "ui/qt_text.h"
#include "ui/start_values.h"

namespace vorel::ui {

namespace {

// Moves the names between the page's edit, which uses LF, and the job's text, which uses CR LF,
// and runs the tool buttons over the whole text. A click goes through Rewrite: Names reads the
// edit, the tool turns that text into a new one, and SetNames puts it back. The controller keeps
// no copy of the names or the numbering, so the page's controls are the only state and are read
// anew for each call.
constexpr int NamesEdit = 10626;

const ControlKey NumberKeys[] = {
    {10448, config::keys::NameTxtStart},
    {10450, config::keys::NameTxtStep},
    {10452, config::keys::NameTxtCol},
};

}  // namespace

NamesListController::NamesListController(Dialog& page, PageHost& host)
    : QObject(&page), page_(page), host_(host) {
  ConnectControls();
}

jobs::NamesText NamesListController::Names() const {
  // The edit separates lines by LF; the names text by CR LF.
  const std::string plain = page_.text(NamesEdit);
  jobs::NamesText names;
  // Room for one CR per 16 characters; a text with shorter lines just makes the string grow.
  names.reserve(plain.size() + plain.size() / 16);
  for (char c : plain) {
    if (c == '\n') names.push_back('\r');
    names.push_back(c);
  }
  return names;
}

void NamesListController::SetNames(const jobs::NamesText& names) {
  std::string plain;
  plain.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Only a CR directly before an LF is dropped, so "a", CR, LF, "b" loses its CR while a lone CR
    // stays in the text.
    if (names[i] == '\r' && i + 1 < names.size() && names[i + 1] == '\n') continue;
    plain.push_back(names[i]);
  }
  page_.setText(NamesEdit, plain);
}

jobs::NumberingOptions NamesListController::Numbering() const {
  jobs::NumberingOptions options;
  options.start = ReadNumber(page_.text(10448));
  options.step = ReadNumber(page_.text(10450));
  // An empty width field means no leading zeros (width 0).
  options.width = std::min<unsigned>(ReadNumber(page_.text(10452)), jobs::MaxNumberWidth);
  options.textAfter = page_.text(10627);
  return options;
}

void NamesListController::Rewrite(
    const std::function<jobs::NamesText(const jobs::NamesText&)>& tool) {
  SetNames(tool(Names()));
}

void NamesListController::ConnectControls() {
  ConnectNumberKeys(*this, page_, host_, NumberKeys);
  if (auto* edit = page_.controlAs<QLineEdit>(10627)) {
    // Stored between "#" marks, so blanks at either end survive.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
      (void)host_.Settings().WriteText(config::keys::NameTxtTextAfter, FromQt(text));
    });
  }

  struct Tool {
    int button;
    std::function<jobs::NamesText(const jobs::NamesText&)> apply;
  };
  // The lambdas read their fields when they run, so a click uses the values shown at that moment
  // and not those from construction.
  const Tool tools[] = {
      {10620,
       [this](const jobs::NamesText& names) {
         return jobs::ReplaceInNamesText(names, page_.text(10454), page_.text(10455));
       }},
      {10621, [this](const jobs::NamesText& names) { return jobs::NumberLines(names, Numbering()); }},
      {10604, [](const jobs::NamesText& names) { return jobs::TidyNamesText(names); }},
      {10605,
       [this](const jobs::NamesText& names) {
         return jobs::CutLineStarts(names, ReadNumber(page_.text(10622)));
       }},
      {10606,
       [this](const jobs::NamesText& names) {
         return jobs::CutLineEnds(names, ReadNumber(page_.text(10623)));
       }},
      {10607, [](const jobs::NamesText&) { return jobs::NamesText(); }},
  };
  for (const Tool& tool : tools) {
    if (auto* button = page_.controlAs<QAbstractButton>(tool.button)) {
      connect(button, &QAbstractButton::clicked, this,
              [this, apply = tool.apply] { Rewrite(apply); });
    }
  }
}

}  // namespace vorel::ui
