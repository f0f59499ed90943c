#pragma once

#include <QString>

// The import wizard's one style sheet for the current theme; the wizard applies it when it is
// built and again on every theme switch. The wizard's parts are found by object name: the header
// "importWizardHeader" with its "importWizardTitle", each page "importWizardPage" with the first
// page's explanation "importWizardHint" and the other pages' "importWizardNote", the mapping table
// "importWizardMapping", the progress bar "importWizardProgress" and the log "importWizardLog", the
// footer "importWizardFooter" with the main button "importWizardMainButton".
namespace ImportWizardStyle {

// Set to true on the main button once an import has ended: it turns into the green Done button.
inline constexpr char doneProperty[] = "importDone";

QString sheet();

} // namespace ImportWizardStyle
