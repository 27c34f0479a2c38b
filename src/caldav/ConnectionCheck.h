#pragma once
// The settings dialog's "check the connection": asks the configured address
// for its properties and says in words what it found. When the address is
// not a task collection, the server is asked where the user's task
// collections are (the members of the address, or the calendar home of the
// user's principal, for servers that need that road), so the words can name
// them.
#include "caldav/CalDavTypes.h"

#include <QUrl>

#include <functional>

class TDavTransport;

void CheckCollection(TDavTransport& ATransport, const QUrl& ACollection,
                     std::function<void(const TConnectionCheck&)> ACallback);

// The words for a check's result: success with the collection's name, or
// what went wrong and, when known, where the tasks are.
QString DescribeCheck(const TConnectionCheck& ACheck, const QString& AHost);
