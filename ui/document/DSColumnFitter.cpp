#include "ui/document/DSColumnFitter.h"

#include "model/DSStatisticsQueue.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>

#include <algorithm>

DSColumnFitter *DSColumnFitter::attach(QAbstractItemView *view, QHeaderView *header, const QSet<int> &leftOut)
{
    return new DSColumnFitter(view, header, leftOut);
}

DSColumnFitter::DSColumnFitter(QAbstractItemView *view, QHeaderView *header, const QSet<int> &leftOut)
    : QObject(view), m_view(view), m_header(header), m_leftOut(leftOut)
{
    QObject::connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        // Only a drag of the divider is the user's width.
        if (!m_fitting && QGuiApplication::mouseButtons() != Qt::NoButton)
            m_userSized.insert(logical);
    });
    QObject::connect(header, &QHeaderView::sectionCountChanged, this, [this] { fitSoon(); });
    const auto watchModel = [this] {
        QAbstractItemModel *model = m_view->model();
        if (!model)
            return;
        QObject::connect(model, &QAbstractItemModel::modelReset, this, [this] { fitSoon(); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, this, [this] { fitSoon(); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this, [this] { fitSoon(); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, this, [this] { fitSoon(); });
        QObject::connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { fitSoon(); });
    };
    watchModel();
    fitSoon();
}

void DSColumnFitter::fitSoon()
{
    if (m_pending)
        return;
    m_pending = true;
    // The sizes read the view's cells, which may read what a job reads.
    DSStatisticsQueue::callWhenFree(this, [this] {
        m_pending = false;
        fit();
    });
}

void DSColumnFitter::fit()
{
    if (!m_view->model())
        return;
    m_fitting = true;
    for (int section = 0; section < m_header->count(); ++section) {
        if (m_header->isSectionHidden(section) || m_leftOut.contains(section) || m_userSized.contains(section))
            continue;
        const int wanted = std::max(m_header->sectionSizeHint(section),
                                    std::min(m_view->sizeHintForColumn(section), k_maximumWidth));
        if (m_header->sectionSize(section) < wanted)
            m_header->resizeSection(section, wanted);
    }
    m_fitting = false;
}
