// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page_names_list.h"

#include <QSignalBlocker>

#include "config/settings_store.h"
#include "ui/names_list_controller.h"
#include "ui/start_values.h"

namespace vorel::ui {

// Sets up dialog 106 and fills its number boxes from the stored settings, while the controller
// made along with the page supplies the names text on request.
NamesListPage::NamesListPage(PageHost& host, QWidget* parent)
    : Page(106, host, parent), controller_(new NamesListController(*this, host)) {
  struct Beside {
    int id;
    const char* icon;
  };
  for (Beside b : {Beside{10620, ":/icons/ico46.png"}, Beside{10621, ":/icons/ico46.png"},
                   Beside{10604, ":/icons/ico47.png"}, Beside{10605, ":/icons/ico48.png"},
                   Beside{10606, ":/icons/ico49.png"}, Beside{10607, ":/icons/ico50.png"}}) {
    addIconBeside(b.id, BundledIcon(QString::fromLatin1(b.icon)));
  }
}

void NamesListPage::GiveStartValues(const config::SettingsStore& settings) {
  using namespace config::keys;
  SetSpin(*this, 10449, 0, 32767, settings.ReadInt(NameTxtStart));
  SetSpin(*this, 10451, 1, 32767, settings.ReadInt(NameTxtStep));
  SetSpin(*this, 10453, 1, 32767, settings.ReadInt(NameTxtCol));
  SetSpin(*this, 10624, 1, 32767, 1);
  SetSpin(*this, 10625, 1, 32767, 1);
  // Signals of 10627 stay blocked until the function returns, so filling in the stored text does
  // not reach slots connected to that control as if it had been typed. The number boxes above are
  // set before this blocker exists.
  QSignalBlocker block(control(10627));
  setText(10627, settings.ReadText(NameTxtTextAfter));
}

jobs::NamesText NamesListPage::Names() const { return controller_->Names(); }

}  // namespace vorel::ui
