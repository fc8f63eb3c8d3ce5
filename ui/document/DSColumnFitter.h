#pragma once

#include <QObject>
#include <QSet>

class QAbstractItemView;
class QHeaderView;

// Keeps the columns of an outline or result table wide enough to show their
// header's title and the cells in view whole: whenever the rows change, a
// column narrower than its title or its widest cell in view grows to it (up
// to a limit, past which the cell elides). A column the user resized keeps
// the user's width, and none is ever made narrower.
//
// Owned by the view it fits; main thread.
class DSColumnFitter : public QObject
{
public:
    // The widest a column grows to fit a cell.
    static constexpr int k_maximumWidth = 420;

    // Fits the view's columns (header: the view's horizontal header; its
    // model set) from now on, but for the sections left out (pictures,
    // which have widths of their own); the fitter lives as long as the view.
    static DSColumnFitter *attach(QAbstractItemView *view, QHeaderView *header, const QSet<int> &leftOut = {});

    // Grows every shown column the user has not resized to fit its title
    // and its cells in view.
    void fit();

private:
    DSColumnFitter(QAbstractItemView *view, QHeaderView *header, const QSet<int> &leftOut);
    // Fits once the event loop is back (many row changes, one fit).
    void fitSoon();

    QAbstractItemView *m_view;
    QHeaderView *m_header;
    QSet<int> m_leftOut;   // logical sections
    QSet<int> m_userSized; // logical sections
    bool m_fitting = false;
    bool m_pending = false;
};
