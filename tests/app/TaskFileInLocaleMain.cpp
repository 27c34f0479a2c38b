// Loads DataBase/tasks.txt under the locale of its environment and writes what
// it listed to stdout: a line per task with its name and the serials of its
// start and end, then the number of records that did not load, the number
// read in another locale's form and what the user is told of the load (one
// line, only when there is something to tell). With --save it
// then writes the list back, as the program does at exit. The locale tests
// run it once per locale, each in a process of its own.
#include "app/TaskFile.h"
#include "app/TaskStoreMessages.h"
#include "frames/aiTask.h"
#include "platform/AnsiText.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    try {
        const bool save = argc > 1 && std::strcmp(argv[1], "--save") == 0;
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file("DataBase/tasks.txt");
        const TTaskLoadReport report = file.Load(*list);
        for (int index = 0; index < list->Count(); ++index) {
            const ComPtr<TAITask> task = list->GetTask(index);
            std::printf("%s\t%.17g\t%.17g\n", WideToUtf8(task->Name()).c_str(), task->DateTimeStart(),
                        task->DateTimeEnd());
        }
        std::printf("unloaded\t%zu\n", file.Unloaded().size());
        std::printf("other-locale\t%zu\n", report.OtherLocaleForms);
        const QString told = LoadReportText(report, file.Path(), "");
        if (!told.isEmpty()) std::printf("told\t%s\n", told.simplified().toUtf8().constData());
        const bool saved = !save || file.Save(*list).Ok();
        list->Dispose();
        return saved ? 0 : 3;
    } catch (const std::exception& AError) {
        std::fprintf(stderr, "%s\n", AError.what());
        return 2;
    }
}
