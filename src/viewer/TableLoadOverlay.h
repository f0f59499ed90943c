#pragma once

#include <QPointer>
#include <QWidget>

class LoadingSpinner;
class QLabel;
class QPushButton;

// The layer over a data tab's grid while a page is read or changes are written: a spinner and
// a line of text. A load that failed leaves its message there instead, without the spinner.
// It covers the widget given to it and follows that widget's geometry when repositioned. The
// tab's sheet styles it; the label's look follows whether it shows an error.
class TableLoadOverlay final : public QWidget
{
    Q_OBJECT

public:
    TableLoadOverlay(QWidget *covered, QWidget *parent);

    // Shows the spinner with the text, or "Loading data..." when it is empty, and with a
    // `stopToolTip` (what a stop does) a Stop button under them (stopRequested).
    void showLoading(const QString &text, const QString &stopToolTip = QString());
    void showError(const QString &error);
    void hideOverlay();
    // Lays the overlay over the covered widget again (after the tab was resized or shown).
    void reposition();

signals:
    void stopRequested();

private:
    void showOver(bool error);

    QPointer<QWidget> covered;
    LoadingSpinner *spinner = nullptr;
    QLabel *label = nullptr;
    QPushButton *stopButton = nullptr;
};
