#pragma once

// The program's entry: builds the application, its theme, the QML engine and the main window,
// and runs the event loop. Returns the event loop's exit code.
int qMain(int argc, char **argv);
