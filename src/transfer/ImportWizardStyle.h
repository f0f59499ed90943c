#pragma once

#include <QString>

// The style sheets of the import wizard for the current theme; the wizard applies them when it
// is built and again on every theme switch.
namespace ImportWizardStyle {

QString dialog();
QString header();
QString title();
QString footer();
QString page();
QString mappingTable();
QString progressBar();
QString log();
QString hintLabel();  // the first page's explanation
QString mutedLabel(); // the other pages' explanations
QString doneButton(); // the main button once an import has ended

} // namespace ImportWizardStyle
