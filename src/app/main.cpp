// ZM_Tasks: the application object, the main window and the message loop.
#include "ProgramMain.h"

int main(int argc, char* argv[])
{
    return RunTasksProgram(argc, argv);
}
