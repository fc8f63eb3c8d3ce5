#include "ui/windows/DSSplashView.h"

#include <QPainter>

DSSplashView::DSSplashView(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void DSSplashView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
