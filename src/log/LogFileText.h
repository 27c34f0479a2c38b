#pragma once
// The text log file: one line per message, appended with an open-write-close
// of its own, rotated to a single ".old" file once it has grown beyond
// LogFileRotationSize bytes.
//
// File names. The narrow names of WriteLogLine and CopyLogFile are what the
// file system takes: UTF-8 bytes on Linux. The document keeps its wide name and
// converts it with WideToUtf8, not to the ANSI code page, so a folder named in
// any script is found; the line's content is written in the ANSI code page.
#include "log/unLogGlobals.h"
#include "platform/LogMessage.h"

#include <cstdint>
#include <string>
#include <string_view>

// A file larger than this is rotated before the next line; one of exactly
// this size is not.
inline constexpr std::int64_t LogFileRotationSize = 500000;

// Appends one line to AFileName: time stamp "yyyy.mm.dd hh:nn:ss:zzz" (':' the
// locale's time separator), the type's label, AMsg, CR LF. AMsg is ANSI text.
// An empty AFileName is the program file's name with ".log"; an empty
// AOldFileName is AFileName with ".old"; a name without a directory part lies
// in the program file's directory. A relative name lies under ADirectory when
// that is given (it must exist); the current directory is never changed.
// A one-character AMsg "=" or "-" becomes 61 of that character. A file grown
// beyond the rotation size is renamed to the old name (replacing it) before
// the line. A name that is there but is not a regular file (a FIFO, a device,
// a folder) is skipped without waiting. True when the line was written and
// the file closed; false on any failure. Raises nothing.
[[nodiscard]] bool WriteLogLine(TLogTypeMessage AType, std::string_view AMsg, const std::string& AFileName,
                  const std::string& AOldFileName, const std::string& ADirectory);

// Replaces ADest with a copy of the whole of ASource (opened for reading
// only; anything but a regular file answers false at once). The copy is made
// beside ADest and renamed over it when complete, so a failure leaves no half
// file behind. True when all of it was copied; raises nothing.
[[nodiscard]] bool CopyLogFile(const std::string& ASource, const std::string& ADest);

// The 1-based position of the last AChar in AText, or 0.
std::size_t LastCharPos(std::u16string_view AText, char16_t AChar);

// The text log file document.
class TLogFileText : public TLogDocument {
public:
    // Creates AFileName's folder with every missing level, whether or not
    // that succeeds.
    static ComPtr<TLogFileText> Create(std::u16string_view AFileName);

    // Writes the group's code, ": " and the formatted text (the unformatted
    // AStrMsg when it does not match AParams). Always true: a lost line is
    // not reported. Never raises.
    bool Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
             const TParams& AParams = {}) override;
    // Narrows AMsg and calls Log. Always 1. Never raises.
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override;

    const std::u16string& FileName() const { return FFileName; }

protected:
    explicit TLogFileText(std::u16string_view AFileName);

private:
    std::u16string FFileName;
    // The file system's names of the file and of its ".old", placed once as
    // WriteLogLine places them.
    std::string FPath;
    std::string FOldPath;
};
