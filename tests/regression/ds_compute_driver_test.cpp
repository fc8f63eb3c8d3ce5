// What the OpenCL CPU driver needs besides memory, checked before a fit.
#include "regression/ds_compute_driver.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The variable as it was, back when the object goes.
class KeptVariable
{
public:
    explicit KeptVariable(const char *name)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~KeptVariable()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_set;
    QByteArray m_value;
};

// Where no folder of PATH or COMPILER_PATH holds the linker that the
// driver's compiler spawns to link a kernel, a fit is refused with the
// reason: the driver would end the process at its first link. Naming the
// system's folder to the compiler, as the application does at launch, puts
// it right and leaves PATH as the user set it.
TEST(ComputeDriver, AFitWithoutTheLinkerSaysWhyUntilTheSystemsIsNamed)
{
    const KeptVariable path("PATH"), compilerPath("COMPILER_PATH");
    QTemporaryDir noPrograms;
    ASSERT_TRUE(noPrograms.isValid());
    qputenv("PATH", QFile::encodeName(noPrograms.path()));
    qunsetenv("COMPILER_PATH");
    EXPECT_EQ(ds_compute_driver_shortage(true),
              QStringLiteral("the OpenCL driver cannot build its kernels: no folder of PATH holds the linker “ld”"));

    ds_reach_compute_driver_linker();
    EXPECT_FALSE(ds_compute_driver_shortage(true).contains(QStringLiteral("linker")));
    EXPECT_EQ(qgetenv("PATH"), QFile::encodeName(noPrograms.path()));
    EXPECT_FALSE(qgetenv("COMPILER_PATH").isEmpty());
}

// What the first fit starts under an address-space limit, for rooms from
// none to 8 GB: nothing below the least it needs (the driver, one thread
// of it and the fit's own room), else at least one driver thread and never
// more threads than asked; more room never takes a thread away; the
// driver's threads come before the linear algebra's; and the threads
// beyond the first take at most half of the room above the least, the
// other half staying for the fits' data. With room enough, every thread
// asked for starts.
TEST(ComputeDriver, TheFirstFitsThreadsFitTheAddressSpaceLeft)
{
    constexpr qint64 mb = 1024 * 1024;
    struct Asked
    {
        int driver;
        int blas;
        qint64 stack;
    };
    const Asked cases[] = {{8, 3, 8 * mb}, {32, 3, 8 * mb}, {64, 3, 8 * mb}, {64, 0, 2 * mb}, {1, 3, 16 * mb}};
    for (const Asked &asked : cases) {
        const std::string what = std::to_string(asked.driver) + " driver threads, " + std::to_string(asked.blas)
                                 + " of the linear algebra, stacks of " + std::to_string(asked.stack / mb) + " MB";
        const qint64 least = ds_plan_first_fit(0, asked.driver, asked.blas, asked.stack).needed;
        // The least holds the driver's libraries, the preparation's thread
        // and a driver thread, each thread with its stack.
        EXPECT_GT(least, ds_fitting_libraries_room() + 2 * asked.stack) << what;
        // What one thread more of each kind takes, from where the plan
        // first grants it.
        qint64 driverThread = 0, blasThread = 0;
        ds_first_fit_plan_s before;
        for (qint64 room = 0; room <= 8192 * mb; room += mb) {
            const ds_first_fit_plan_s plan = ds_plan_first_fit(room, asked.driver, asked.blas, asked.stack);
            ASSERT_EQ(plan.needed, least) << what;
            ASSERT_EQ(plan.driverThreads == 0, room < least) << what << ", " << room / mb << " MB";
            ASSERT_LE(plan.driverThreads, asked.driver) << what;
            ASSERT_LE(plan.blasThreads, asked.blas) << what;
            ASSERT_GE(plan.driverThreads, before.driverThreads) << what << ", " << room / mb << " MB";
            ASSERT_GE(plan.blasThreads, before.blasThreads) << what << ", " << room / mb << " MB";
            if (plan.blasThreads > 0) {
                ASSERT_EQ(plan.driverThreads, asked.driver) << what << ", " << room / mb << " MB";
            }
            if (plan.driverThreads == 2 && before.driverThreads == 1)
                driverThread = (room - least) / 2;
            if (plan.blasThreads == 1 && before.blasThreads == 0)
                blasThread = (room - least) / 2 - (asked.driver - 1) * driverThread;
            if (plan.driverThreads > 0 && (driverThread > 0 || asked.driver == 1)) {
                ASSERT_LE((plan.driverThreads - 1) * driverThread + plan.blasThreads * blasThread, (room - least) / 2)
                    << what << ", " << room / mb << " MB";
            }
            before = plan;
        }
        EXPECT_EQ(before.driverThreads, asked.driver) << what;
        EXPECT_EQ(before.blasThreads, asked.blas) << what;
        // A driver thread takes its stack and its two buffers (printf
        // output and local memory), a thread of the linear algebra its
        // stack and a work buffer of 128 MB.
        if (asked.driver > 1) {
            EXPECT_NEAR(double(driverThread), double(asked.stack + 17 * mb), double(mb)) << what;
        }
        if (asked.blas > 0) {
            EXPECT_NEAR(double(blasThread), double(asked.stack + 128 * mb), double(mb)) << what;
        }
    }
}

} // namespace
