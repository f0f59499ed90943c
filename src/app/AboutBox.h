#pragma once

class QWidget;

// The modal About box: product name and version, what it is, its web site and legal notice, in
// the colours of the theme in force when it opens.
void showAboutBox(QWidget *parent);
