#pragma once

#include "model/util/ds_stats.h"

#include <QtGlobal>

#include <atomic>
#include <memory>

class DSColumnSummary;
class QImage;

// What a column keeps of the statistics computed from its values, never
// stored: the descriptive statistics records (extremes, moments,
// quantiles), the category summary, the picture with the one it replaced,
// and the p-value of the last test. The column owns one and clears it at
// each purge of its statistics.
//
// Threads: the records may be written by a chart's worker while the window
// reads them; everything else is the main thread's.
class DSColumnStatisticsCache
{
public:
    DSColumnStatisticsCache();
    ~DSColumnStatisticsCache();
    DSColumnStatisticsCache(const DSColumnStatisticsCache &) = delete;
    DSColumnStatisticsCache &operator=(const DSColumnStatisticsCache &) = delete;

    const std::shared_ptr<DSColumnSummary> &summary() const { return m_summary; }
    void setSummary(std::shared_ptr<DSColumnSummary> summary) { m_summary = std::move(summary); }
    const std::shared_ptr<const QImage> &image() const { return m_image; }
    void setImage(std::shared_ptr<const QImage> image) { m_image = std::move(image); }
    const std::shared_ptr<const QImage> &lastImage() const { return m_lastImage; }
    void setLastImage(std::shared_ptr<const QImage> image) { m_lastImage = std::move(image); }
    // The records as cached; "not computed" until set.
    ds_stats_s minmax() const { return cached(&Records::minmax); }
    void setMinmax(const ds_stats_s &stats) { madeRecords().minmax = stats; }
    ds_stats_s moments() const { return cached(&Records::moments); }
    void setMoments(const ds_stats_s &stats) { madeRecords().moments = stats; }
    ds_stats_s quantiles() const { return cached(&Records::quantiles); }
    void setQuantiles(const ds_stats_s &stats) { madeRecords().quantiles = stats; }
    double pValue() const { return m_pValue; }
    void setPValue(double p) { m_pValue = p; }

    // Counts clears and the changes of the values the statistics come
    // from: a statistic a view keeps of its own stays the column's while
    // the count stays.
    quint64 version() const { return m_version; }
    void valuesChanged() { ++m_version; }
    // Forgets the statistics; the picture becomes the last one, which a
    // view shows until the new one is drawn.
    void clear();
    // Forgets both pictures.
    void clearImages();

private:
    // Made at the first record cached: most columns of a wide table never
    // show one. Made once (a chart's worker and the window may cache at
    // once) and kept until the column goes.
    struct Records
    {
        ds_stats_s minmax = ds_stats_not_computed();
        ds_stats_s moments = ds_stats_not_computed();
        ds_stats_s quantiles = ds_stats_not_computed();
    };
    ds_stats_s cached(ds_stats_s Records::*which) const
    {
        const Records *records = m_records.load(std::memory_order_acquire);
        return records ? records->*which : ds_stats_not_computed();
    }
    Records &madeRecords();

    std::shared_ptr<DSColumnSummary> m_summary;
    std::shared_ptr<const QImage> m_image;
    std::shared_ptr<const QImage> m_lastImage;
    std::atomic<Records *> m_records{nullptr};
    double m_pValue = 0;
    quint64 m_version = 0;
};
