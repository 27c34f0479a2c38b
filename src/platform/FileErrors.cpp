/*
 * Turns a file-layer error number into text, relying on GNU strerror_r's returned pointer.
 */
#include "platform/FileErrors.h"

#include <cstring>

std::string ErrnoText(int AErrno)
{
    if (AErrno == kNotRegularFile) return "это не обычный файл";
    char buffer[256];
    return ::strerror_r(AErrno, buffer, sizeof buffer);
}
