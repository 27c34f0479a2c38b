#pragma once
// The identity side file's text: UTF-8 iCalendar, read and written through
// libical, so the VTODOs inside it stay byte for byte as they came (its many
// plain short lines take the short cut of PlainLines.h, which answers as
// libical does).
//
//   BEGIN:VCALENDAR
//   VERSION:2.0
//   PRODID:-//ZM//ZM_Tasks//RU
//   X-ZM-IDENTITIES:1
//   BEGIN:X-ZM-TASK                        one per task-file record, in its order
//   UID:<uid>
//   X-ZM-RECORD-NAME:<name>                the record's values as last saved;
//   X-ZM-RECORD-TITLE:<title>              an empty text or the zero date has no line
//   X-ZM-RECORD-DESCRIPTION:<comment>
//   X-ZM-RECORD-START:<yyyymmddThhmmss>    local time, to the second
//   X-ZM-RECORD-END:<yyyymmddThhmmss>
//   BEGIN:VTIMEZONE ... END:VTIMEZONE      the zones the VTODO names, when it brought them
//   BEGIN:VTODO ... END:VTODO              the last VTODO known, when there is one
//   END:X-ZM-TASK
//   BEGIN:X-ZM-UNLISTED                    a completed or cancelled VTODO: UID, zones, VTODO
//   ...
//   END:X-ZM-UNLISTED
//   END:VCALENDAR
//
// Later state is added, never changed: new X-ZM- properties or components in an
// entry (a task's sync state, the start last announced) or beside the entries
// (a collection's sync token). A reader keeps every line it does not read and
// writes it back, in its entry or after the entries, so an older build never drops what a newer
// one wrote, and X-ZM-IDENTITIES stays 1.
#include "ical/TaskIdentity.h"
#include "platform/LargePages.h"

#include <string>
#include <string_view>
#include <vector>

// What can be read: a text that is no identity file, or empty, reads as no
// identities; an entry without UID, with a UID met before or without its END
// is left out. Never fails, never throws for any bytes.
TIdentityFile ReadIdentityFile(std::string_view AText);

// The entries of a side file as the reader comes to them, in the file's order.
class IIdentityEntries {
public:
    virtual void Listed(TTaskIdentity AIdentity) = 0;
    virtual void Unlisted(TTaskIdentity AIdentity) = 0;

protected:
    ~IIdentityEntries() = default;
};
// The same reading with each entry handed over as soon as it is read, and
// the lines outside the entries added to AOther: an owner of many entries
// keeps only what it needs of them. False for a text that turned out to be
// no identity file: what was handed over is then none of it.
bool ReadIdentityFile(std::string_view AText, IIdentityEntries& AEntries, TContentLines& AOther);
std::string WriteIdentityFile(const TIdentityFile& AFile);
// The same file from listed entries already written by ListedEntryText, so an
// owner of many entries writes again only those that changed.
std::string ListedEntryText(const TTaskIdentity& AIdentity);
TLargeText WriteIdentityFile(const std::vector<std::string_view>& AListed, const std::vector<TTaskIdentity>& AUnlisted,
                             const TContentLines& AOther);
