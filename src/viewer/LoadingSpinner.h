#pragma once

#include <QWidget>

class QTimer;

// The turning ring of the data tab's loading overlay; it turns only while shown.
class LoadingSpinner final : public QWidget
{
public:
    explicit LoadingSpinner(QWidget *parent = nullptr);
    ~LoadingSpinner() override;

    int angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();

    QTimer *spinTimer;
    int m_angle = 0;
};
