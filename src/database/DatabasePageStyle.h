#pragma once

class QString;

// The style sheet of the database pages for the current theme: the page's toolbar and its
// buttons, the filter box "dbInfoSearch", the table list "dbInfoTableList", the diagram view
// "dbInfoDiagram" and the bottom bar "dbInfoStatusBar". A page applies it when it is built,
// and the window again on every theme switch.
QString databaseInfoViewStyleSheet();
