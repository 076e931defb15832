// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/control_keys.h"

#include <QComboBox>
#include <QLineEdit>

#include "config/settings_store.h"
#include "text/utf8.h"
#include "ui/qt_text.h"

namespace vorel::ui {

namespace {

// Ties dialog controls to settings keys, so that a change by the user is stored at once. Both
// functions walk a table of control numbers and keys, skip entries whose control is absent or of
// another type, and connect the change signal to a handler that writes the setting and then calls
// `changed`.
constexpr std::size_t NumberChars = 6;

}  // namespace

void ConnectComboKeys(QObject& owner, Dialog& page, PageHost& host,
                      std::span<const ControlKey> keys, const std::function<void()>& changed,
                      QObject* filter) {
  for (const ControlKey& entry : keys) {
    auto* combo = page.controlAs<QComboBox>(entry.id);
    if (combo == nullptr) continue;
    const config::IntKey& key = entry.key;
    // The handler holds references to the host and the key, so both must outlive the connection,
    // which ends with `owner`. `changed` is called without a test here and must not be empty.
    QObject::connect(combo, &QComboBox::currentIndexChanged, &owner,
                     [&host, &key, changed](int index) {
                       host.Settings().WriteComboIndex(true, index, key);
                       changed();
                     });
    if (filter != nullptr) combo->installEventFilter(filter);
  }
}

void ConnectNumberKeys(QObject& owner, Dialog& page, PageHost& host,
                       std::span<const ControlKey> keys, const std::function<void()>& changed) {
  for (const ControlKey& entry : keys) {
    auto* edit = page.controlAs<QLineEdit>(entry.id);
    if (edit == nullptr) continue;
    const config::IntKey& key = entry.key;
    QObject::connect(edit, &QLineEdit::textChanged, &owner,
                     [&host, &key, changed](const QString& text) {
                       // Utf8Prefix returns a view into this string, so it has to live until
                       // WriteText returns.
                       const std::string value = FromQt(text);
                       (void)host.Settings().WriteText(key.section, key.key,
                                                 text::Utf8Prefix(value, NumberChars));
                       if (changed) changed();
                     });
  }
}

}  // namespace vorel::ui
