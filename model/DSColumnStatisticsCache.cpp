/*
 * Creates the statistics records lazily behind an atomic pointer and resets what is cached.
 */
#include "model/DSColumnStatisticsCache.h"

DSColumnStatisticsCache::DSColumnStatisticsCache() = default;

DSColumnStatisticsCache::~DSColumnStatisticsCache()
{
    delete m_records.load();
}

DSColumnStatisticsCache::Records &DSColumnStatisticsCache::madeRecords()
{
    if (Records *records = m_records.load(std::memory_order_acquire))
        return *records;
    auto made = std::make_unique<Records>();
    Records *expected = nullptr;
    if (m_records.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return *made.release();
    // Another thread won: the exchange put its pointer in expected, and made frees the unused
    // copy.
    return *expected;
}

void DSColumnStatisticsCache::clear()
{
    ++m_version;
    // Without a current picture the last one stays, so clearing twice does not lose it.
    if (m_image) {
        m_lastImage = std::move(m_image);
        m_image.reset();
    }
    m_summary.reset();
    if (Records *records = m_records.load(std::memory_order_acquire))
        *records = Records();
}

void DSColumnStatisticsCache::clearImages()
{
    m_image.reset();
    m_lastImage.reset();
}
