// A zone's offsets from GMT, and the times its clocks showed twice, as
// Python's zoneinfo reads the system's time-zone data
// (fixtures/make_zone_offsets.py): around summer time's transitions and
// across three centuries, asked in no order, so that the clock's
// remembered transitions must serve times far apart.
#include "platform/calendar/DSZoneClock.h"
#include "platform/calendar/ds_gmt_calendar.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

TEST(DSZoneClock, OffsetsAndRepeatedTimesAsZoneinfoGivesThemInAnyOrder)
{
    QFile file(OSTREL_TEST_SOURCE_DIR "/fixtures/zone_offsets.csv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    file.readLine();
    std::map<QByteArray, std::unique_ptr<DSZoneClock>> clocks;
    int rows = 0;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split(',');
        ASSERT_EQ(f.size(), 4);
        std::unique_ptr<DSZoneClock> &clock = clocks[f[0]];
        if (!clock)
            clock = std::make_unique<DSZoneClock>(f[0]);
        ASSERT_TRUE(clock->isKnown()) << f[0].toStdString();
        const double t = f[1].toDouble() - kDSUnixToAbsoluteTime;
        EXPECT_EQ(clock->offset(t), f[2].toDouble()) << f[0].toStdString() << " at " << f[1].toStdString();
        EXPECT_EQ(clock->showsTwice(t), f[3] == "1") << f[0].toStdString() << " at " << f[1].toStdString();
        ++rows;
    }
    EXPECT_GT(rows, 1000);
}

// A zone the system does not know, and times that are no instant, move
// nothing.
TEST(DSZoneClock, UnknownZonesAndMissingTimesAnswerNoOffset)
{
    DSZoneClock nowhere("Mars/Olympus_Mons");
    EXPECT_FALSE(nowhere.isKnown());
    EXPECT_EQ(nowhere.offset(0), 0);
    DSZoneClock tokyo("Asia/Tokyo");
    EXPECT_EQ(tokyo.offset(0), 9 * 3600);
    for (const double t : {double(NAN), double(INFINITY), -double(INFINITY), 1e300}) {
        EXPECT_EQ(tokyo.offset(t), 0) << t;
        EXPECT_FALSE(tokyo.showsTwice(t)) << t;
    }
}
