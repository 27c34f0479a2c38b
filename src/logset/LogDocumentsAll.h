#pragma once
// The program's log set: a container that builds its documents from a set of
// wanted kinds, always in the order window, text file, log system, program
// document, and keeps those that could be made.
#include "log/unLogGlobals.h"
#include "platform/ComPtr.h"
#include "platform/LogMessage.h"

#include <cstdint>
#include <string>
#include <string_view>

class TVelkXmlNode1;

class TLogDocumentsAll : public TLogDocuments {
public:
    // ANode: where the window keeps its placement (its child "LogForm",
    // created when missing), or none. ALogDir: folder of the text log file,
    // ending in '/', or empty for the program file's folder. AId and AName
    // (ANSI text) announce the program to the log system. A document that
    // cannot be made is left out; only a failed log system is reported, to the
    // documents made before it. The set's end ends its documents too.
    static ComPtr<TLogDocumentsAll> Create(TVelkXmlNode1* ANode, TLogTypes ALogTypes, std::u16string_view ALogDir,
                                    std::int32_t AId, std::string_view AName);

protected:
    TLogDocumentsAll() = default;

    // The creation steps after the C++ constructor, each guarded on its own.
    // AExePath is the program file the text log file is named after.
    void AddDocuments(TVelkXmlNode1* ANode, TLogTypes ALogTypes, std::u16string_view ALogDir, std::int32_t AId,
                      std::string_view AName, std::u16string_view AExePath);
    // The log system's document; may raise.
    virtual ComPtr<TLogDocument> CreateLogSystem(std::int32_t AId, std::string_view AName);

private:
    void AddWindow(TVelkXmlNode1* ANode);
    void AddFile(std::u16string_view ALogDir, std::u16string_view AExePath);
    void AddLogSystem(std::int32_t AId, std::string_view AName);
    void AddProgram();
};
