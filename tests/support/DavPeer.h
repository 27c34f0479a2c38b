#pragma once
// A third CalDAV client that nobody here wrote: Debian's python3-caldav, run
// by Debian's Python against one collection, to create, edit and delete
// VTODOs between the steps of the code under test, and to upload many for
// the benchmark's comparison.
#include "Command.h"
#include "DavServer.h"
#include "Files.h"

#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kDavPeerScript = R"PY(
import os, sys, time, caldav
url, user, command, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
password = os.environ.get("ZM_PEER_PASSWORD", "")
client = caldav.DAVClient(url=url, username=user or None, password=password or None)
calendar = caldav.Calendar(client=client, url=url)

def vtodo(uid, summary):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//python-caldav peer//EN\r\nBEGIN:VTODO\r\n"
            "UID:%s\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:%s\r\nEND:VTODO\r\nEND:VCALENDAR\r\n" % (uid, summary))

if command == "put":
    calendar.save_todo(vtodo(args[0], args[1]))
elif command == "edit":
    todo = calendar.todo_by_uid(args[0])
    todo.icalendar_component["summary"] = args[1]
    todo.save()
elif command == "delete":
    calendar.todo_by_uid(args[0]).delete()
elif command == "summary":
    print(str(calendar.todo_by_uid(args[0]).icalendar_component["summary"]))
elif command == "upload":
    texts = open(args[0], encoding="utf-8").read().split("\n\n")
    started = time.monotonic()
    for text in texts:
        if text.strip():
            calendar.save_todo(text)
    print("%.6f" % (time.monotonic() - started))
else:
    sys.exit("unknown command " + command)
)PY";

inline bool DavPeerInstalled()
{
    return std::filesystem::exists("/usr/lib/python3/dist-packages/caldav");
}

class TDavPeer {
public:
    TDavPeer(std::string ACollectionUrl, TDavAccount AAccount = {})
        : FUrl(std::move(ACollectionUrl)), FAccount(std::move(AAccount))
    {
    }

    // A new VTODO with AUid and ASummary.
    TCommandResult Put(const std::string& AUid, const std::string& ASummary) const { return Run({"put", AUid, ASummary}); }
    // The SUMMARY of AUid's VTODO replaced, everything else as it was.
    TCommandResult Edit(const std::string& AUid, const std::string& ASummary) const
    {
        return Run({"edit", AUid, ASummary});
    }
    TCommandResult Delete(const std::string& AUid) const { return Run({"delete", AUid}); }
    // Prints AUid's SUMMARY as the third client reads it.
    TCommandResult Summary(const std::string& AUid) const { return Run({"summary", AUid}); }
    // Uploads every calendar text of AFile (separated by an empty line) and
    // prints the seconds the uploads took, the interpreter's start left out.
    TCommandResult Upload(const std::filesystem::path& AFile) const { return Run({"upload", AFile.string()}); }

private:
    TCommandResult Run(std::vector<std::string> AArgs) const
    {
        // The password goes by the environment, not on a command line others can read.
        std::vector<std::string> argv = {kDebianPython, "-c", kDavPeerScript, FUrl, FAccount.User};
        argv.insert(argv.end(), AArgs.begin(), AArgs.end());
        TCommandOptions options;
        options.Env = {{"ZM_PEER_PASSWORD", FAccount.Password}};
        return RunCommand(argv, options);
    }

    std::string FUrl;
    TDavAccount FAccount;
};
