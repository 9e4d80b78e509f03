#pragma once
// A small indeterminate spinning progress indicator (Qt has only progress bars).

#include <QtWidgets/QWidget>

class QTimer;

class BWProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit BWProgressSpinner(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};
