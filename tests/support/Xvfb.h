#pragma once
// An X server of the test's own: Xvfb on a display it picks itself, ended
// with the object. It keeps what a test set on it (a keyboard map) when the
// program that set it goes.
#include "Command.h"
#include "ProgramRun.h"

#include <regex>
#include <stdexcept>
#include <string>

class TXvfb {
public:
    TXvfb() : FServer({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-ac", "-noreset"})
    {
        const std::regex displayLine("(^|\n)(\\d+)\n");
        std::smatch number;
        WaitUntil([&] {
            const std::string output = FServer.Output();
            return std::regex_search(output, number, displayLine) || FServer.Ended();
        });
        const std::string output = FServer.Output();
        if (!std::regex_search(output, number, displayLine)) throw std::runtime_error("Xvfb did not start: " + output);
        FDisplay = ":" + number[2].str();
    }

    // ":N"
    const std::string& Display() const { return FDisplay; }

private:
    TBackgroundCommand FServer;
    std::string FDisplay;
};
