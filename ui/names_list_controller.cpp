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

// Converts the page's names text between the edit's LF lines and the CR LF lines the jobs work on,
// and connects the option fields and tool buttons. A clicked tool goes through Rewrite: Names
// reads the edit, the tool returns a whole new text, and SetNames puts it back. The edit itself
// holds the only lasting copy of the text, so nothing here needs to be kept in step with it.
constexpr ControlId NamesEdit = ids::names_list::NamesText;

const ControlKey NumberKeys[] = {
    {ids::shared::Start, config::keys::NameTxtStart},
    {ids::shared::Step, config::keys::NameTxtStep},
    {ids::shared::Digits, config::keys::NameTxtCol},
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
  // Leaves room for one added CR per 16 bytes: 1600 bytes reserve 1700, enough for 100 line ends.
  // Shorter lines only make the string grow.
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
    // Drops a CR only when an LF follows, so "a\r\nb" becomes "a\nb" while a lone CR is copied.
    // The bounds test comes first because a CR may be the last byte.
    if (names[i] == '\r' && i + 1 < names.size() && names[i + 1] == '\n') continue;
    plain.push_back(names[i]);
  }
  page_.setText(NamesEdit, plain);
}

jobs::NumberingOptions NamesListController::Numbering() const {
  jobs::NumberingOptions options;
  options.start = ReadNumber(page_.text(ids::shared::Start));
  options.step = ReadNumber(page_.text(ids::shared::Step));
  // An empty width field means no leading zeros (width 0).
  options.width =
      std::min<unsigned>(ReadNumber(page_.text(ids::shared::Digits)), jobs::MaxNumberWidth);
  options.textAfter = page_.text(ids::names_list::TextAfter);
  return options;
}

void NamesListController::Rewrite(
    const std::function<jobs::NamesText(const jobs::NamesText&)>& tool) {
  SetNames(tool(Names()));
}

void NamesListController::ConnectControls() {
  ConnectNumberKeys(*this, page_, host_, NumberKeys);
  if (auto* edit = page_.controlAs<QLineEdit>(ids::names_list::TextAfter)) {
    // Stored between "#" marks, so blanks at either end survive.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
      (void)host_.Settings().WriteText(config::keys::NameTxtTextAfter, FromQt(text));
    });
  }

  namespace N = ids::names_list;
  struct Tool {
    ControlId button;
    std::function<jobs::NamesText(const jobs::NamesText&)> apply;
  };
  const Tool tools[] = {
      {N::Replace,
       [this](const jobs::NamesText& names) {
         return jobs::ReplaceInNamesText(names, page_.text(ids::shared::ReplaceWhat),
                                         page_.text(ids::shared::ReplaceWith));
       }},
      {N::NumberLines,
       [this](const jobs::NamesText& names) { return jobs::NumberLines(names, Numbering()); }},
      {N::Tidy, [](const jobs::NamesText& names) { return jobs::TidyNamesText(names); }},
      {N::CutStarts,
       [this](const jobs::NamesText& names) {
         // The count is read when the button is clicked, so the tool uses what the field holds
         // then, not at connection time.
         return jobs::CutLineStarts(names, ReadNumber(page_.text(N::CutStartsCount)));
       }},
      {N::CutEnds,
       [this](const jobs::NamesText& names) {
         return jobs::CutLineEnds(names, ReadNumber(page_.text(N::CutEndsCount)));
       }},
      {N::Clear, [](const jobs::NamesText&) { return jobs::NamesText(); }},
  };
  for (const Tool& tool : tools) {
    // A button the page does not provide is skipped, and the remaining tools are still connected.
    if (auto* button = page_.controlAs<QAbstractButton>(tool.button)) {
      // The function is captured by copy because the tools array is local and gone before any
      // click arrives.
      connect(button, &QAbstractButton::clicked, this,
              [this, apply = tool.apply] { Rewrite(apply); });
    }
  }
}

}  // namespace vorel::ui
