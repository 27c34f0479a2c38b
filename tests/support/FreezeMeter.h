#pragma once
// How long the calling thread (the window's) could not answer while an action
// ran, as a window manager's ping sees a window: a timer on this thread ticks
// every few milliseconds, the action runs from the event loop, and the
// longest gap between two ticks is the longest freeze. The loop keeps
// running for a while after the action, so work the action left queued is
// measured too. Makes a QCoreApplication when the test has none.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>

struct TFreeze {
    std::chrono::milliseconds Longest{0}; // the longest time the thread's event loop did not run
    std::chrono::milliseconds Took{0};    // the action itself
};

inline std::ostream& operator<<(std::ostream& AOut, const TFreeze& AFreeze)
{
    return AOut << "longest freeze " << AFreeze.Longest.count() << " ms, action " << AFreeze.Took.count() << " ms";
}

inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "zm-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

inline TFreeze MeasureFreeze(const std::function<void()>& AAction,
                             std::chrono::milliseconds AAfter = std::chrono::milliseconds(100))
{
    using std::chrono::milliseconds;
    EnsureCoreApplication();
    TFreeze freeze;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        freeze.Longest = std::max(freeze.Longest, milliseconds(now - lastTick));
        lastTick = now;
    });
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        const qint64 start = clock.elapsed();
        AAction();
        freeze.Took = milliseconds(clock.elapsed() - start);
        QTimer::singleShot(AAfter, &loop, &QEventLoop::quit);
    });
    ticks.start();
    loop.exec();
    freeze.Longest = std::max(freeze.Longest, milliseconds(clock.elapsed() - lastTick));
    return freeze;
}
