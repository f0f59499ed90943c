#pragma once

#include <QString>

// The export wizard's style sheets, in the colours of the current theme.
namespace ExportDialogStyle {

QString dialog();
QString footer();
// A page's heading, with its bottom margin in pixels.
QString heading(int marginBottom);
QString timeLabel();

} // namespace ExportDialogStyle
