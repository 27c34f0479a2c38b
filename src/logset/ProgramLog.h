#pragma once
// The level of the program object that owns a log set: it decides which
// documents the program wants and where its text log file lies, and builds
// the set during Init.
#include "program/Program.h"

#include <string>

class TProgramLog : public TProgram {
public:
    const std::u16string& LogDir() const { return FLogDir; }
    TLogTypes LogTypes() const { return FLogTypes; }

protected:
    friend class TProgram; // TProgram::Create<TProgramLog>(start)
    explicit TProgramLog(TProgramStart AStart);

    // Inherited, then FLogTypes := {lFile, lWindow, lLogSystem}, the byte 14.
    void Construct() override;
    // Inherited, then the log set of FLogTypes (without lProgram, which would
    // loop) with the text log file in FLogDir, DoCommand as its command
    // handler, and its window shown under DEBUG. A set made by an earlier call
    // goes first, quietly.
    bool InitLog() override;
    // Inherited unchanged: the set is closed and released.
    bool DoneLog() override;

    std::u16string FLogDir; // ends in '/'; empty: the program file's folder
    TLogTypes FLogTypes = 0;
};
