#pragma once
// A document that hands every message back to the current program object, for
// a log set that belongs to some other component of the process. The program's
// own set never holds one. Should a message still come round to a program
// document again on the same thread, it is refused (-1) instead of going round
// until the stack ends.
#include "log/unLogGlobals.h"
#include "platform/LogMessage.h"

#include <cstdint>
#include <string_view>

class TLogProgram : public TLogDocument {
public:
    // Type lProgram, no parent, empty name.
    static ComPtr<TLogProgram> Create();

    // The current program's Log; false without a program or when it fails.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams = {}) override;
    // The current program's SafeLog; -1 without a program or when it fails.
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override;
    // Shows the log set of the current program when it has one (a TProgramLog).
    void Show() override;

protected:
    TLogProgram();
};
