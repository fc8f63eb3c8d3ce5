// What a column keeps of its statistics, and what a purge of them leaves.

#include "model/DSColumnStatisticsCache.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DSColumnStatisticsCache, AClearForgetsTheStatisticsAndKeepsThePictureAsTheLastOne)
{
    DSColumnStatisticsCache cache;
    EXPECT_EQ(cache.minmax().count, -1) << "not computed until set";
    EXPECT_EQ(cache.quantiles().count, -1);

    // Starting from the record that means "not computed" and giving it a count of 3 makes it look
    // computed to the cache.
    ds_stats_s stats = ds_stats_not_computed();
    stats.count = 3;
    stats.min = -1;
    cache.setMinmax(stats);
    cache.setMoments(stats);
    cache.setPValue(0.25);
    // The cache never looks inside a picture: any pointer stands for one.
    const auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares ownership of the int while pointing at it as a QImage. That
    // works only because the pointer is compared and never dereferenced; the int is freed as an
    // int.
    const std::shared_ptr<const QImage> picture(owner, reinterpret_cast<const QImage *>(owner.get()));
    cache.setImage(picture);
    EXPECT_EQ(cache.minmax().min, -1);
    EXPECT_EQ(cache.moments().count, 3);
    EXPECT_EQ(cache.quantiles().count, -1) << "each record on its own";

    const quint64 before = cache.version();
    cache.clear();
    EXPECT_EQ(cache.version(), before + 1);
    EXPECT_EQ(cache.minmax().count, -1);
    EXPECT_EQ(cache.moments().count, -1);
    EXPECT_EQ(cache.image(), nullptr);
    EXPECT_EQ(cache.lastImage(), picture) << "shown until the new picture is drawn";
    EXPECT_EQ(cache.summary(), nullptr);

    // A change of the values raises the version as a clear does, so a holder of an older number
    // can tell that its result is out of date.
    cache.valuesChanged();
    EXPECT_EQ(cache.version(), before + 2);
    // Unlike clear, this drops the last picture too.
    cache.clearImages();
    EXPECT_EQ(cache.lastImage(), nullptr);
}
