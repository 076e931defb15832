// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <span>

#include "ui/page.h"

namespace vorel::ui {

// Every change of selection of each combo box writes its index to its key,
// then `changed` runs. `filter` (when given) watches the boxes' other
// reports, such as gaining the focus.
void ConnectComboKeys(QObject& owner, Dialog& page, PageHost& host,
                      std::span<const ControlKey> keys, const std::function<void()>& changed,
                      QObject* filter = nullptr);

// Every change of each number edit writes its text, at most six characters
// as the settings keep them, to its key, then `changed` runs when given.
void ConnectNumberKeys(QObject& owner, Dialog& page, PageHost& host,
                       std::span<const ControlKey> keys,
                       const std::function<void()>& changed = {});

}  // namespace vorel::ui
