/*
 * Shows the About box as a modal Qt message box. The HTML text takes the version from the
 * VADREL_VERSION build macro, and its link and notice colours come from AppTheme. The stylesheet
 * sets the box's background and text colours and adds themed button styles from buttonStyleSheet.
 * Both are built again on every call, so a theme switch shows the next time the box opens.
 */
#include "AboutBox.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "UserPrompts.h"

#include <QIcon>
#include <QMessageBox>

namespace {

// The product's own site and holder, not the address of anything real.
const QString webSite = QStringLiteral("https://vadrel.invalid");
// The box renders rich text, so this notice is HTML-escaped when it is put into the markup.
const QString legalNotice = QStringLiteral("© 2025 The Vadrel Developers. All rights reserved.");
const QString version = QStringLiteral(VADREL_VERSION);

QString aboutText()
{
    // The %2 placeholder appears twice, so the same address is both the link target and the
    // visible link text.
    return QStringLiteral("<h2>Vadrel v%1</h2>"
                          "<p>A modern, lightweight database management tool for MySQL and "
                          "MariaDB.</p>"
                          "<p><b>Official Website:</b> <a href=\"%2\" style=\"color: %3;\">%2</a>"
                          "</p><hr><p style=\"color: %4;\">%5</p>")
        .arg(version, webSite, QLatin1String(AppTheme::accent), QString(AppTheme::textMuted),
             legalNotice.toHtmlEscaped());
}

QString aboutStyleSheet()
{
    // The box and label colours come first, and the shared button rules are appended; the hover
    // state overrides only the background.
    return QStringLiteral("QMessageBox { background-color: %1; color: %2; } QLabel { color: %2; } ")
               .arg(QString(AppTheme::bgSurface), QString(AppTheme::textPrimary)) +
           buttonStyleSheet({.normal = {.background = AppTheme::bgControl,
                                        .color = AppTheme::textPrimary,
                                        .border = solidBorder(AppTheme::borderLight),
                                        .padding = QStringLiteral("5px 15px"),
                                        .radius = 3},
                             .hover = {.background = AppTheme::bgHover}});
}

} // namespace

void showAboutBox(QWidget *parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("About Vadrel"));
    box.setIconPixmap(QIcon(QStringLiteral(":/icons/app_icon.svg")).pixmap(64, 64));
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText());
    box.setStandardButtons(QMessageBox::Ok);
    box.setStyleSheet(aboutStyleSheet());
    // The box is a stack object, so it is destroyed as soon as execDialog returns.
    UserPrompts::instance().execDialog(&box);
}
