#pragma once
// The trimming of XML texts step by step, as the design describes it: the
// reference the linear TrimText is checked against by the parser tests and
// the fuzz target.
#include "xml/unXml.h"

#include <string>

inline std::u16string TrimTextByTheSteps(std::u16string AText, TTrimFlags AFlags)
{
    for (;;) {
        bool changed = false;
        if (AText.empty()) return AText;
        if (AFlags & tfLeadingBlanks) {
            while (!AText.empty() && AText.front() == u' ') AText.erase(0, 1), changed = true;
            if (AText.empty()) return AText;
        }
        if (AFlags & tfTrailingBlanks) {
            while (!AText.empty() && AText.back() == u' ') AText.pop_back(), changed = true;
            if (AText.empty()) return AText;
        }
        if (AFlags & tfBlankRuns)
            for (std::size_t run; (run = AText.find(u"  ")) != std::u16string::npos;) AText.erase(run, 1);
        if (AText.size() >= 2 && AText.compare(0, 2, u"\r\n") == 0) AText.erase(0, 2), changed = true;
        if (AText.size() >= 2 && AText.compare(AText.size() - 2, 2, u"\r\n") == 0)
            AText.erase(AText.size() - 2), changed = true;
        if (!changed) return AText;
    }
}
