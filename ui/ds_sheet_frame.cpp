#include "ui/ds_sheet_frame.h"

#include <QFrame>
#include <QVBoxLayout>
#include <QWidget>

QFrame *ds_make_sheet_frame(QWidget *window)
{
    // A window type with the customised hints and no title hint asks the
    // window manager for no decoration at all (Qt's Motif hints), which
    // every manager honours.
    const Qt::WindowFlags kept = window->windowFlags() & Qt::WindowDoesNotAcceptFocus;
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | kept);
    auto *frame = new QFrame(window);
    frame->setObjectName(QStringLiteral("sheet_frame"));
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto *fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame);
    return frame;
}
