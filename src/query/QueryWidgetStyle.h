#pragma once

#include <QString>

// The query tab's style sheets in the current theme; each call reads the theme anew.
namespace QueryWidgetStyle {

QString tab();
QString topBar();
QString picker();
QString runButton();
QString explainButton();
QString stopIdle();
QString stopRunning();
QString stopFinished();
QString resultTabs();
QString resultView();
QString messageTree();
QString summaryPage();
QString summaryKey();
QString summaryValue();
QString summaryTree();
QString pagingBar();
QString exportButton();
QString timeLabel();
QString pageButton();
QString pageLabel();
QString limitLabel();
QString limitCombo();

} // namespace QueryWidgetStyle
