#pragma once
// The task file: line 1 the number of records N, then six lines per record:
// a separator (ignored when read), Name, Title, Description, DateTimeStart and
// DateTimeEnd, the texts in the ANSI code page, the date-times in the regional
// format. Lines are written with CR LF and read up to LF with an optional CR.
//
// Reading forgives what editors and accidents do to such a file: the records
// are read by their six-line structure to the end of the file whatever the
// first line says, a byte-order mark is dropped and a file with CR-only line
// ends is read by them. Such a file counts as repaired: the next save writes
// it in order, and the file as it was is kept beside it under a dated name.
#include "app/TaskFileText.h"
#include "platform/FileStore.h"

#include <string>
#include <string_view>
#include <vector>

class TAITaskList;

// What one load has to tell.
struct [[nodiscard]] TTaskLoadReport {
    int Errno = 0;              // the file is there but could not be read: it is never replaced
    bool Repaired = false;      // the file was not in order and was read by its records
    std::string DamagedCopyPath; // the repaired file as it was, kept beside it
    int DamagedCopyErrno = 0;    // why it could not be kept
    std::size_t Unloaded = 0;    // records kept on disk but not listed
    // Records listed whose date-times were in another locale's form (en_US,
    // C): the next save writes them in this locale's.
    std::size_t OtherLocaleForms = 0;
    bool Clean() const { return !Errno && !Repaired && !Unloaded && !OtherLocaleForms; }
};

// What reading a file's text found besides its tasks.
struct TTaskFileParse {
    bool Repaired = false; // the text was not in order and was read by its records
    std::size_t OtherLocaleForms = 0;
};

// What one save of the tasks did: the task file's replacement (replaced or
// not, why and for which path, the backup, the folder's flush, leftovers
// removed), the version found changed on disk and kept, and where the tasks
// went when the file could not be written.
struct [[nodiscard]] TTaskSaveResult : TReplaceResult {
    // The file had been changed on disk since this program last read or wrote
    // it: that version is kept here before being replaced.
    std::string ConflictCopyPath;
    std::string EmergencyPath; // the copy written or tried; empty when none was needed
    int EmergencyErrno = 0;
    // The task file was written, but the identities' side file was not: the
    // next save writes it again.
    int IdentitiesErrno = 0;
    std::string IdentitiesPath;
    bool Saved() const { return Ok(); }
    // The tasks are on disk: in their file or in the emergency copy.
    bool Kept() const { return Saved() || (!EmergencyPath.empty() && EmergencyErrno == 0); }
};

class TTaskFile {
public:
    explicit TTaskFile(std::string APath);

    const std::string& Path() const { return FPath; }
    // Where the previous file is kept each time the file is replaced.
    std::string BackupPath() const { return FPath + ".bak"; }

    // Appends the file's tasks to AList and keeps the records that do not
    // load. A missing file loads nothing; a file that is there but cannot be
    // read (no access, a folder, a FIFO, a device, a read error) loads
    // nothing and is never replaced by this object.
    TTaskLoadReport Load(TAITaskList& AList);
    // Replaces the file with AList's tasks followed by the records that did
    // not load (they are written back unchanged, so a record the program
    // cannot read is never lost), creating the folder when it is missing.
    // All or nothing.
    TTaskSaveResult Save(const TAITaskList& AList);
    // The text Save writes, made from the records of the previous one where
    // the tasks did not change (TTaskFileText): it stays as it is while the
    // snapshot is held, so it can be written on another thread meanwhile.
    TTaskFileSnapshot Snapshot(const TAITaskList& AList) { return FText.Make(AList, FUnloaded); }
    // The same with the text already made, so it can be written away from
    // the thread that owns the list. One save at a time.
    TTaskSaveResult SaveText(std::string_view AText);

    // The file on disk is not the one this object last read or wrote (or it
    // could not be read at all), so a save would find it changed.
    bool ChangedOnDisk() const;

    // The records Load could not turn into tasks, in file order.
    const std::vector<TTaskFileRecord>& Unloaded() const { return FUnloaded; }

    // The text form on its own, for the store and its tests.
    static TTaskFileParse ParseText(std::string_view AText, TAITaskList& AList,
                                    std::vector<TTaskFileRecord>& AUnloaded);
    // Made afresh, with nothing kept.
    static std::string BuildText(const TAITaskList& AList, const std::vector<TTaskFileRecord>& AUnloaded);

private:
    TTaskSaveResult Replace(const TByteSource& ASource);
    // Keeps a version found changed on disk; a failure calls the replacement
    // off.
    TFileStatus KeepChangedVersion(const std::string& ATarget, std::string& ACopyPath) const;

    std::string FPath;
    std::vector<TTaskFileRecord> FUnloaded;
    TTaskFileText FText;
    int FUnreadable = 0; // errno of a file that exists but could not be read
    TFileStamp FKnown;   // the file as this object last read or wrote it
};

// "20261214-072111" of the moment in force: dated file names sort by time.
std::string FileNameTimeStamp();
// The first of AStem + ASuffix, AStem-2 + ASuffix, ... that ACreate does not
// refuse with EEXIST; ACreate's errno, and the name in AName.
[[nodiscard]] int WithFreeName(const std::string& AStem, const std::string& ASuffix, std::string& AName,
                 const std::function<int(const std::string&)>& ACreate);
