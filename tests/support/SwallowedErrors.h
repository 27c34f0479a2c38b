#pragma once
// Records, for one test's length, the errors the never-raising guard swallows
// on the test's thread.
#include "platform/NeverRaises.h"

#include <string>
#include <vector>

class TSwallowedErrors {
public:
    TSwallowedErrors()
    {
        Texts().clear();
        SetSwallowedErrorSink(&Record);
    }
    ~TSwallowedErrors() { SetSwallowedErrorSink(nullptr); }
    TSwallowedErrors(const TSwallowedErrors&) = delete;
    TSwallowedErrors& operator=(const TSwallowedErrors&) = delete;

    const std::vector<std::string>& Seen() const { return Texts(); }

private:
    static std::vector<std::string>& Texts()
    {
        thread_local std::vector<std::string> texts;
        return texts;
    }
    static void Record(const char* AWhat) noexcept
    {
        try {
            Texts().push_back(AWhat);
        } catch (...) {
            // a record that cannot be kept is missing from the list
        }
    }
};
