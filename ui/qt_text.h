// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vorel::ui {

// The one place where our UTF-8 std::string and QString meet.
inline QString ToQt(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string FromQt(const QString& text) {
  QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file name as raw bytes from the file system, for showing: bytes that are
// not UTF-8 read as CP1251.
QString FileNameToQt(std::string_view raw);

}  // namespace vorel::ui
