// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/page.h"

namespace vorel::ui {

Page::Page(int dialogId, PageHost& host, QWidget* parent) : Dialog(dialogId, parent), host_(host) {}

}  // namespace vorel::ui
