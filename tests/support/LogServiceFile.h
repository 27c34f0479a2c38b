#pragma once
// What the log service wrote into its file under a state folder, one entry a
// line without the moment and the client: "type T group G: text".
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> LogServiceEntries(const std::filesystem::path& AStateHome)
{
    static const std::regex line(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ZM_Tasks#\d+ (.*)$)");
    std::vector<std::string> entries;
    std::ifstream in(AStateHome / "ZM_LogSystem" / "LogSystem.log", std::ios::binary);
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        entries.push_back(std::regex_match(text, match, line) ? match[1].str() : "unexpected line: " + text);
    }
    return entries;
}
