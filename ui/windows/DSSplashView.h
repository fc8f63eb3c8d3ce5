#pragma once

#include <QWidget>

// The welcome window's background: white, whatever the desktop's palette.
class DSSplashView : public QWidget
{
    Q_OBJECT

public:
    explicit DSSplashView(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void paintEvent(QPaintEvent *event) override;
};
