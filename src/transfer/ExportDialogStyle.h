#pragma once

#include <QString>

// The export wizard's one style sheet for the current theme; the wizard applies it when it is
// built and again on every theme switch. The wizard's parts are found by object name: the footer
// "exportWizardFooter", each page's heading "exportWizardHeading" and the progress page's elapsed
// time "exportWizardTime".
namespace ExportDialogStyle {

// Set on a heading to the space below it in pixels; the sheet knows the spaces listed here.
inline constexpr char headingMarginProperty[] = "headingMargin";
inline constexpr int headingMargins[] = {5, 8, 10};

QString sheet();

} // namespace ExportDialogStyle
