#pragma once
// Task files for the main window's tests: records written line by line as
// the program writes them, and the three tasks most tests start on.
#include "platform/AnsiText.h"

#include <string>
#include <vector>

// One task as the file has it, the texts as UTF-16.
struct TTaskLines {
    std::u16string Name, Title, Description, Start, End;
};

inline std::string FileText(const std::vector<TTaskLines>& ATasks)
{
    std::string text = std::to_string(ATasks.size()) + "\r\n";
    for (const TTaskLines& task : ATasks) {
        text += "\r\n";
        for (const std::u16string* line : {&task.Name, &task.Title, &task.Description, &task.Start, &task.End})
            text += WideToAnsi(*line) + "\r\n";
    }
    return text;
}

inline const std::vector<TTaskLines> kThreeTasks = {
    {u"n1", u"Первая", u"c1", u"14.12.2026 07:21:11", u"14.12.2026 08:21:11"},
    {u"n2", u"Вторая", u"c2", u"15.12.2026 09:30:00", u"16.12.2026"},
    {u"n3", u"Третья", u"c3", u"17.12.2026 10:00:00", u"17.12.2026 11:00:00"},
};
