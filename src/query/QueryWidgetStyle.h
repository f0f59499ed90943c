#pragma once

#include <QString>

// The query tab's one style sheet in the current theme; each call reads the theme anew. The
// tab's parts are found by object name: the top bar "queryTopBar" with the two pickers
// "queryPicker" and the buttons "runButton", "stopButton" and "explainButton"; the result tabs
// "resultTabs" with "resultView", "messageTree" and the summary page "summaryPage" (its labels
// "summaryKey" and "summaryValue", its list "summaryTree"); the bottom bar "pagingBar" with
// "exportButton", "timeLabel", the four "pageButton"s, "pageLabel", "limitLabel" and
// "limitCombo".
namespace QueryWidgetStyle {

// The stop button's look follows its property "runPhase": "idle" before the first run,
// "running" while a statement runs, "finished" after it.
inline constexpr char runPhaseProperty[] = "runPhase";

// `withTabBackground`: also the tab's own background colour under all its parts.
QString sheet(bool withTabBackground);

} // namespace QueryWidgetStyle
