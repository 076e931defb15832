// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "jobs/names_list.h"

namespace vorel::ui {

class Dialog;
class PageHost;

// The behaviour of the names list page: the numbering options
// written to the section NameTxt as they change, and the tools that rewrite
// the whole names text (replace, number, tidy, cut the line
// starts or ends, clear).
class NamesListController : public QObject {
  Q_OBJECT
 public:
  NamesListController(Dialog& page, PageHost& host);

  // The names text with its lines separated by CR LF, as the job reads it.
  jobs::NamesText Names() const;
  void SetNames(const jobs::NamesText& names);

  // The numbering the fields ask for.
  jobs::NumberingOptions Numbering() const;

 private:
  void ConnectControls();
  void Rewrite(const std::function<jobs::NamesText(const jobs::NamesText&)>& tool);

  Dialog& page_;
  PageHost& host_;
};

}  // namespace vorel::ui
