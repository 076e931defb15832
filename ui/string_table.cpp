// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/string_table.h"

#include "jobs/masks.h"

namespace vorel::ui {

namespace {

// Maps text numbers to fixed texts by a linear search through a small constant table. Callers use
// these texts as the fallback when the language pack has none for the number.
struct StringRow {
  int id;
  std::string_view text;
};

constexpr StringRow Strings[] = {
    {805, "Русский -> Russkij"}, {806, "Russkij -> Русский"}, {807, "ISO"},
    {808, "Перекодировать"},  // "Repair the code page"
    {810, "ID3v1"},              {811, "ID3v2"},              {812, "ID3v2 & v1"},
    {813, "%0 - %1"},            {814, "%0 - %1 - %2"},       {815, "%0 - %2 - %1"},
    {816, "%0. %1"},             {817, "%0. %1 - %2"},        {818, "%0. %2 - %1"},
    {819, "%1"},                 {820, "%1 - %2"},            {821, "%2 - %1"},
    {822, "%7 - %1"},            {823, "%7 - %1 - %2"},       {824, "%7 - %2 - %1"},
    {825, "%7. %1"},             {826, "%7. %1 - %2"},        {827, "%7. %2 - %1"},
    // Nine blanks stand for a folder prefix; folders are separated by "/".
    {828, jobs::PathMaskPreset},
};

}  // namespace

// The view points into static storage, so it stays valid for the whole run. The numbers have a
// gap: 809 has no row and gives the empty view.
std::string_view StringTableText(int id) {
  for (const StringRow& row : Strings) {
    if (row.id == id) return row.text;
  }
  return {};
}

}  // namespace vorel::ui
