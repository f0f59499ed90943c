#pragma once

#include <QWidget>

class QFrame;

// The page shown while no tab is open: the program's name and version and three cards for new,
// imported and exported connections.
class WelcomeWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeWidget(QWidget *parent = nullptr);

    void reloadTheme();

signals:
    void newConnectionRequested();
    void importConnectionRequested();
    void exportConnectionRequested();

private:
    void setupUi();
    QFrame *createCard(const QString &title, const QString &iconPath, const QString &description,
                       const char *signal);
};
