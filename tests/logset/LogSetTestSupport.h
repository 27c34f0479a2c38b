#pragma once
// Shared by the log set tests: a folder at a pinned moment, files read back as bytes, a
// fake log service registered in-process under the Work ProgID, and documents
// ended with their Release.
#include "Files.h"
#include "PinnedMoment.h"
#include "TempDir.h"
#include "log/LogSystem.h"
#include "log/unLogGlobals.h"
#include "platform/Activation.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// A wide text as a late-bound argument, as the log service receives it.
inline TVariant Wide(std::u16string_view AText)
{
    return TVariant(AText);
}

// Under TPinnedMoment a file line starts "2024.03.05 14:07:09:123" and a
// window line "07:09:123".

inline constexpr const char* kFileStamp = "2024.03.05 14:07:09:123";

// A log set test's own folder, in the program's code page at the pinned moment.
class TLogSetTestDir : public TempDir {
public:
    TLogSetTestDir() { SetAnsiCodePage("WINDOWS-1251"); }

private:
    TPinnedMoment FMoment;
};

// One line of the text log file at the pinned moment, in the ANSI code page.
inline std::string FileLine(std::u16string_view ALabelAndMessage)
{
    return kFileStamp + WideToAnsi(ALabelAndMessage) + "\r\n";
}

inline std::vector<std::string> FileNames(const std::filesystem::path& ADir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ADir, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

// The log service's Work object: records RegisterClient and ToLog.
struct TWorkCall {
    std::string Method;
    std::vector<TVariant> Args;
};

class TFakeWorkService : public TAutoObject {
public:
    explicit TFakeWorkService(std::vector<TWorkCall>& ACalls) : FCalls(ACalls)
    {
        AddMethod(u"RegisterClient", 2, [this](TVariantArgs A) { return Record("RegisterClient", A); });
        AddMethod(u"ToLog", 3, [this](TVariantArgs A) { return Record("ToLog", A); });
    }

private:
    TVariant Record(const char* AMethod, TVariantArgs AArgs)
    {
        TWorkCall call{AMethod, {}};
        for (const TVariantArg& arg : AArgs) call.Args.push_back(arg.Value);
        FCalls.push_back(std::move(call));
        return TVariant(true);
    }

    std::vector<TWorkCall>& FCalls;
};

// The fake Work service, served in-process for the life of the object. Its
// calls come from the log service's queue: read them after
// WaitForLogService.
class TFakeLogService {
public:
    std::vector<TWorkCall> Calls;

    std::vector<TWorkCall> CallsOf(const std::string& AMethod) const
    {
        std::vector<TWorkCall> found;
        for (const TWorkCall& call : Calls)
            if (call.Method == AMethod) found.push_back(call);
        return found;
    }

private:
    TClassRegistration FRegistration{GUID{}, kLogServiceWorkProgId, [this]() -> ComPtr<IUnknown> {
                                         return ComPtr<IUnknown>(static_cast<IAutomation*>(new TFakeWorkService(Calls)));
                                     }};
};

// Waits until the log service documents of ASet sent what they were given,
// so the service's calls can be read.
inline bool WaitForLogService(const TLogDocuments& ASet)
{
    bool sent = true;
    for (std::size_t i = 0; i < ASet.DocumentCount(); ++i)
        if (const auto* service = dynamic_cast<const TLogSystem*>(ASet.DocumentAt(i)))
            sent = service->WaitSent(std::chrono::seconds(30)) && sent;
    return sent;
}
