#pragma once
// Qt's event loop for a GoogleTest or benchmark program, and waiting on it
// for one asynchronous result (bounded, so a lost callback fails the test
// instead of hanging it).
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "caldav-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs AStart with a callback and the event loop until the callback ran.
template <class T>
T Await(const std::function<void(std::function<void(const T&)>)>& AStart,
        std::chrono::milliseconds APatience = std::chrono::seconds(120))
{
    EnsureCoreApplication();
    struct TState {
        std::optional<T> Result;
        QEventLoop Loop;
    };
    auto state = std::make_shared<TState>();
    std::weak_ptr<TState> weak = state;
    AStart([weak](const T& AResult) {
        if (const auto alive = weak.lock()) {
            alive->Result = AResult;
            alive->Loop.quit();
        }
    });
    if (!state->Result) {
        QTimer::singleShot(APatience, &state->Loop, [&] { state->Loop.quit(); });
        state->Loop.exec();
    }
    if (!state->Result) throw std::runtime_error("no result within the patience");
    return *state->Result;
}

// Lets the event loop run for ADuration.
inline void RunEventsFor(std::chrono::milliseconds ADuration)
{
    EnsureCoreApplication();
    QEventLoop loop;
    QTimer::singleShot(ADuration, &loop, &QEventLoop::quit);
    loop.exec();
}
