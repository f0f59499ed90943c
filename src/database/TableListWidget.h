#pragma once

#include <QTableWidget>

// The table list of a database page. Shift with the wheel scrolls sideways. Ctrl+C (with a
// selection) and Ctrl+V call the callables whose addresses the list carries in its properties
// "copyCallback" and "pasteCallback" (a std::function<void()> each); without one the key goes
// to the table widget as usual.
class TableListWidget final : public QTableWidget
{
    Q_OBJECT

public:
    explicit TableListWidget(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool runCallback(const char *name);
};
