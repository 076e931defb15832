// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <string_view>

#include "config/language_pack.h"
#include "ui/dialog_layer.h"
#include "ui/qt_text.h"
#include "vorel_version.h"


namespace vorel::ui {

namespace {

// The version, release date, author, description, close button and the two
// links; the description and the button from the pack where it has them.
void FillTexts(Dialog& dialog, const config::LanguagePack& texts) {
  dialog.setText(ids::about::Title, "Vorel " VOREL_VERSION);
  std::vector<QWidget*> statics = dialog.controls(ids::about::Statics);
  if (statics.size() >= 3) {
    qobject_cast<QLabel*>(statics[0])->setText(QStringLiteral(VOREL_RELEASE_DATE_DOTTED));
    qobject_cast<QLabel*>(statics[2])->setText(QStringLiteral(VOREL_AUTHOR));
  }
  if (statics.size() >= 2) {
    auto* description = qobject_cast<QLabel*>(statics[1]);
    description->setText(ToQt(texts.LookupPackTextOr(config::pack::about::Description, FromQt(description->text()))));
  }
  dialog.setText(ids::about::Close,
                 texts.LookupPackTextOr(config::pack::about::Close, dialog.text(ids::about::Close)));
  // A build without a mail address or web page shows neither line.
  constexpr std::string_view kMail = VOREL_EMAIL;
  constexpr std::string_view kWeb = VOREL_WEB;
  qobject_cast<QLabel*>(dialog.control(ids::about::Mail))
      ->setText(kMail.empty() ? QString() : QStringLiteral("mailto:" VOREL_EMAIL));
  qobject_cast<QLabel*>(dialog.control(ids::about::Web))->setText(QStringLiteral(VOREL_WEB));
  dialog.control(ids::about::Mail)->setVisible(!kMail.empty());
  dialog.control(ids::about::Web)->setVisible(!kWeb.empty());
}

// The title bold, the links bold, 1.2 times as high and underlined, with
// the hand cursor and `filter` watching their clicks. Dark red and dark
// blue on a light face; lighter ones on a dark face.
void StyleTitleAndLinks(Dialog& dialog, bool dark, QObject* filter) {
  QFont bold = dialog.font();
  bold.setWeight(QFont::Bold);
  QFont link = bold;
  link.setPixelSize(static_cast<int>(QFontInfo(bold).pixelSize() * 1.2));
  link.setUnderline(true);
  auto colour = [](QWidget* w, QColor c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
  };
  dialog.control(ids::about::Title)->setFont(bold);
  colour(dialog.control(ids::about::Title), dark ? QColor(240, 140, 130) : QColor(128, 0, 0));
  for (ControlId id : {ids::about::Mail, ids::about::Web}) {
    QWidget* w = dialog.control(id);
    w->setFont(link);
    colour(w, dark ? QColor(140, 170, 255) : QColor(0, 0, 160));
    w->setCursor(Qt::PointingHandCursor);  // the hand only over the links
    w->installEventFilter(filter);
  }
}

}  // namespace

AboutDialog::AboutDialog(QWidget* owner, std::function<void(const QUrl&)> openUrl,
                         const config::LanguagePack* pack)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialog_(new Dialog(108, this)),
      openUrl_(std::move(openUrl)) {
  setAttribute(Qt::WA_DeleteOnClose);
  const config::LanguagePack none;
  const config::LanguagePack& texts = pack ? *pack : none;
  setWindowTitle(ToQt(texts.LookupPackTextOr(config::pack::about::Caption, dialog_->def().caption)));
  // As large as the template, or as its texts need.
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(dialog_);
  frame->setSizeConstraint(QLayout::SetFixedSize);

  // The background is the button face.
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  FillTexts(*dialog_, texts);
  StyleTitleAndLinks(*dialog_, IsDarkPalette(face), this);
  connect(dialog_->controlAs<QPushButton>(ids::about::Close), &QPushButton::clicked, this,
          &QWidget::close);

  frame->activate();
  if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

QUrl AboutDialog::LinkOf(ControlId controlId) const {
  if (controlId == ids::about::Mail) {
    // The mail gets the version as its subject.
    return QUrl(dialog_->text(ids::about::Mail).empty()
                    ? QString()
                    : ToQt(dialog_->text(ids::about::Mail) + "?Subject=" +
                           dialog_->text(ids::about::Title) + "&body=Привет,Druven"));
  }
  return QUrl(ToQt(dialog_->text(ids::about::Web)));
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    for (ControlId id : {ids::about::Mail, ids::about::Web}) {
      if (watched == dialog_->control(id)) {
        if (openUrl_) openUrl_(LinkOf(id));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
  // A plain QWidget, unlike QDialog, does not close on Escape or Return by itself.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
      event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vorel::ui
