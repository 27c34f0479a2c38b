/* An LD_PRELOAD library over the file calls a program makes under some
 * folders: it counts them, can make the N-th fail (or every one from the
 * N-th on), cut a write or read short, or kill the process at it, and writes
 * a trace of the durable steps so their order can be checked.
 *
 * Environment:
 *   ZM_FAULT_ROOTS      folders whose calls count, ':' between them (absolute)
 *   ZM_FAULT_AT         the call to strike, from 1 (unset or 0: none)
 *   ZM_FAULT_KIND       eio, enospc, edquot, short or kill
 *   ZM_FAULT_STICKY     1: every counted call from the N-th on fails
 *   ZM_FAULT_NO_LINKS   1: link() and linkat() fail with EPERM, as on a file
 *                       system without hard links
 *   ZM_FAULT_ONLY       only calls of this name count (stat, rename, ...)
 *   ZM_FAULT_TRACE      file the trace is appended to: "c <n> <call> <bytes> <path>"
 *                       for each counted call, "d <step> <result> <errno> <inode>
 *                       <path> [<from>]" for each durable step (sync, syncdir,
 *                       rename, link, open), "k <n>" before a kill
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

/* One path is kept per descriptor number below this; a descriptor at or above it is neither
   tracked nor counted, though calls on it still go through. */
#define MAX_FDS 4096
#define MAX_ROOTS 8

/* The pointers reach into one strdup'd copy of the environment value that Init leaves allocated,
   so they stay valid for the life of the process. */
static char* g_roots[MAX_ROOTS];
static size_t g_rootLengths[MAX_ROOTS];
static int g_rootCount;
static long g_at;
static int g_kind; /* 0 none, else the errno; -1 short, -2 kill */
static int g_sticky;
static int g_noLinks;
static const char* g_only;
static int g_trace = -1;
/* Number of the last counted call, shared by all threads and raised atomically in Strike, so no
   two calls get the same number. */
static long g_count;
/* Path each descriptor was opened under, indexed by descriptor; NULL means it is not counted. The
   table owns the strings, and g_lock guards both the slots and the text they point to. */
static char* g_fdPaths[MAX_FDS];
static int g_lock;
/* Set at the end of Init. Until then StrikePath and StrikeFdBytes answer 0, so early calls go
   straight to the real functions, uncounted. */
static int g_ready;
static int g_resolved;

#define REAL(name) static __typeof__(name)* real_##name
/* RTLD_NEXT looks past this library for the following definition. A plain lookup could find the
   wrapper of the same name, which would then call itself without end. */
#define FIND(name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

/* Each name declared here also needs its FIND in Resolve, or its pointer stays NULL when the
   wrapper calls through it. */
REAL(open); REAL(open64); REAL(openat); REAL(openat64); REAL(read); REAL(write); REAL(pwrite);
REAL(pwrite64); REAL(fsync); REAL(fdatasync); REAL(close); REAL(rename); REAL(renameat);
REAL(renameat2); REAL(link); REAL(linkat); REAL(unlink); REAL(unlinkat); REAL(stat); REAL(stat64);
REAL(lstat); REAL(lstat64); REAL(fstat); REAL(fstat64); REAL(fstatat); REAL(fstatat64); REAL(statx);
REAL(access); REAL(faccessat); REAL(mkdir); REAL(flock); REAL(ftruncate); REAL(fchmod); REAL(opendir);

/* A spin lock that works from zeroed memory, so it can be used before any constructor has run. It
   is not recursive: code holding it must not call Track, TrackedFd or Absolute. */
static void Lock(void) { while (__atomic_exchange_n(&g_lock, 1, __ATOMIC_ACQUIRE)) { } }
static void Unlock(void) { __atomic_store_n(&g_lock, 0, __ATOMIC_RELEASE); }

/* Real errno values are positive, which leaves the negative numbers free for the plans that are
   not errors. A missing or unknown name gives 0, and Strike then counts and traces but lets every
   call through. */
static int KindOf(const char* AName)
{
    if (!AName) return 0;
    if (!strcmp(AName, "eio")) return EIO;
    if (!strcmp(AName, "enospc")) return ENOSPC;
    if (!strcmp(AName, "edquot")) return EDQUOT;
    if (!strcmp(AName, "short")) return -1;
    if (!strcmp(AName, "kill")) return -2;
    return 0;
}

/* Also from calls made before this library's constructor ran. */
static void Resolve(void)
{
    if (g_resolved) return;
    FIND(open); FIND(open64); FIND(openat); FIND(openat64); FIND(read); FIND(write); FIND(pwrite);
    FIND(pwrite64); FIND(fsync); FIND(fdatasync); FIND(close); FIND(rename); FIND(renameat);
    FIND(renameat2); FIND(link); FIND(linkat); FIND(unlink); FIND(unlinkat); FIND(stat); FIND(stat64);
    FIND(lstat); FIND(lstat64); FIND(fstat); FIND(fstat64); FIND(fstatat); FIND(fstatat64); FIND(statx);
    FIND(access); FIND(faccessat); FIND(mkdir); FIND(flock); FIND(ftruncate); FIND(fchmod); FIND(opendir);
    /* Set only after the pointers above are stored, as a later caller that sees it skips the
       lookups and uses them at once. */
    g_resolved = 1;
}

__attribute__((constructor)) static void Init(void)
{
    Resolve();
    const char* roots = getenv("ZM_FAULT_ROOTS");
    if (roots) {
        /* strtok_r writes terminators into its input, and the environment's own string must stay
           as it is. */
        char* copy = strdup(roots);
        for (char* save = NULL, *root = strtok_r(copy, ":", &save); root && g_rootCount < MAX_ROOTS;
             root = strtok_r(NULL, ":", &save)) {
            /* Trailing slashes go because UnderRoots looks at the character just after the root.
               "/tmp/w/" is cut to "/tmp/w" with length 6; uncut, "/tmp/w/a" would be checked at
               its "a" and not match. */
            size_t length = strlen(root);
            while (length > 1 && root[length - 1] == '/') root[--length] = 0;
            g_roots[g_rootCount] = root;
            g_rootLengths[g_rootCount++] = length;
        }
    }
    const char* at = getenv("ZM_FAULT_AT");
    g_at = at ? atol(at) : 0;
    g_kind = KindOf(getenv("ZM_FAULT_KIND"));
    g_sticky = getenv("ZM_FAULT_STICKY") && !strcmp(getenv("ZM_FAULT_STICKY"), "1");
    g_noLinks = getenv("ZM_FAULT_NO_LINKS") && !strcmp(getenv("ZM_FAULT_NO_LINKS"), "1");
    g_only = getenv("ZM_FAULT_ONLY");
    const char* trace = getenv("ZM_FAULT_TRACE");
    /* The raw system call keeps the trace out of the wrappers, so it takes no call number and its
       descriptor is not tracked. O_APPEND puts each line at the end, after what earlier runs
       wrote. */
    if (trace) g_trace = (int)syscall(SYS_openat, AT_FDCWD, trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    /* The driver's children (none today) would count anew. */
    unsetenv("LD_PRELOAD");
    /* Last, so that no call is counted before the roots, the plan and the trace are all in place. */
    g_ready = 1;
}

/* The absolute form of APath as seen from ADir (AT_FDCWD or a tracked folder). */
static void Absolute(int ADir, const char* APath, char* AOut)
{
    AOut[0] = 0;
    if (!APath) return;
    if (APath[0] == '/') {
        snprintf(AOut, PATH_MAX, "%s", APath);
        return;
    }
    char base[PATH_MAX] = "";
    if (ADir == AT_FDCWD) {
        if (!getcwd(base, sizeof base)) return;
    } else if (ADir >= 0 && ADir < MAX_FDS) {
        Lock();
        if (g_fdPaths[ADir]) snprintf(base, sizeof base, "%s", g_fdPaths[ADir]);
        Unlock();
        if (!base[0]) return;
    }
    snprintf(AOut, PATH_MAX, "%s/%s", base, APath);
}

/* A root matches itself and what lies below it, not a neighbour that shares its beginning: for
   "/tmp/w", both "/tmp/w" and "/tmp/w/a" match, while "/tmp/work" has "o" where the end or a slash
   is required. */
static int UnderRoots(const char* AAbsolute)
{
    for (int i = 0; i < g_rootCount; ++i)
        if (!strncmp(AAbsolute, g_roots[i], g_rootLengths[i]) &&
            (AAbsolute[g_rootLengths[i]] == 0 || AAbsolute[g_rootLengths[i]] == '/'))
            return 1;
    return 0;
}

static int TrackedFd(int AFd, char* AOut)
{
    AOut[0] = 0;
    if (AFd < 0 || AFd >= MAX_FDS) return 0;
    Lock();
    /* The text is copied out under the lock, since Track in another thread may free the string as
       soon as the lock is released. */
    if (g_fdPaths[AFd]) snprintf(AOut, PATH_MAX, "%s", g_fdPaths[AFd]);
    Unlock();
    return AOut[0] != 0;
}

/* Replaces what the slot held, so a reused descriptor number takes the new path; a NULL path ends
   the tracking. The copy is made before the lock is taken to keep other threads from spinning
   through it. */
static void Track(int AFd, const char* APath)
{
    if (AFd < 0 || AFd >= MAX_FDS) return;
    char* copy = APath ? strdup(APath) : NULL;
    Lock();
    free(g_fdPaths[AFd]);
    g_fdPaths[AFd] = copy;
    Unlock();
}

static void TraceLine(const char* AFormat, ...)
{
    if (g_trace < 0) return;
    char line[2 * PATH_MAX + 128];
    va_list args;
    va_start(args, AFormat);
    int length = vsnprintf(line, sizeof line, AFormat, args);
    va_end(args);
    if (length < 0) return;
    /* vsnprintf returns the length the whole line would have had, so a cut line must be limited to
       what the buffer really holds. */
    if ((size_t)length >= sizeof line) length = (int)sizeof line - 1;
    /* One write per line, through the real function: the wrapper would take the lock and look the
       descriptor up again. This may change errno, so wrappers restore it after tracing. */
    real_write(g_trace, line, (size_t)length);
}

/* One counted call: 0 to make it, an errno to fail it with, -1 to cut it
 * short. Kills the process when that is the plan. */
static int Strike(const char* ACall, const char* APath, size_t ABytes)
{
    /* A call left out here takes no number and no "c" line, but StrikePath and StrikeFdBytes still
       turn the 0 into -3, so its durable step is traced all the same. */
    if (g_only && strcmp(g_only, ACall)) return 0;
    const long n = __atomic_add_fetch(&g_count, 1, __ATOMIC_SEQ_CST);
    /* Written before the decision, so a struck call is in the trace too, with the size that was
       asked for and not the one it is cut to. */
    TraceLine("c %ld %s %zu %s\n", n, ACall, ABytes, APath);
    /* With g_at 3, only call 3 is struck; with g_sticky also set, calls 3, 4, 5 and on are. With
       g_at 0 the run only counts, which tells how many values of N there are to try. */
    if (!g_at || n < g_at || (n > g_at && !g_sticky)) return 0;
    if (g_kind == -2) {
        TraceLine("k %ld\n", n);
        /* SIGKILL cannot be caught, so no exit handler runs and no stdio buffer is flushed. The
           struck call itself has not been made at this point, and the "k" line is already written. */
        syscall(SYS_kill, getpid(), SIGKILL);
    }
    return g_kind;
}


static void Trace(const char* AStep, long AResult, int AErrno, unsigned long AInode, const char* APath,
                  const char* AOther)
{
    TraceLine("d %s %ld %d %lu %s%s%s\n", AStep, AResult, AErrno, AInode, APath, AOther ? " " : "",
              AOther ? AOther : "");
}

static unsigned long InodeOfFd(int AFd)
{
    /* The real fstat is used so that the shim's own look is neither counted nor struck. A failed
       look gives 0 in the trace. */
    struct stat info;
    return real_fstat(AFd, &info) == 0 ? (unsigned long)info.st_ino : 0;
}

static unsigned long InodeOfPath(const char* APath)
{
    struct stat info;
    /* lstat, so that for a symbolic link the inode is that of the link itself and not of its
       target. */
    return real_lstat(APath, &info) == 0 ? (unsigned long)info.st_ino : 0;
}

/* The usual frame: a path under the roots is counted, struck or made. */
#define FAIL_WITH(error) do { errno = (error); return -1; } while (0)

/* Answers 0 for a path outside the roots, an errno to fail with, or a negative number for a call
   to be made. Callers therefore test "> 0" to fail and "!= 0" to trace. AAbsolute receives the
   path used for both. */
static int StrikePath(const char* ACall, int ADir, const char* APath, char* AAbsolute)
{
    Resolve();
    AAbsolute[0] = 0;
    if (!g_ready) return 0;
    Absolute(ADir, APath, AAbsolute);
    if (!AAbsolute[0] || !UnderRoots(AAbsolute)) return 0;
    const int struck = Strike(ACall, AAbsolute, 0);
    return struck == 0 ? -3 : struck; /* -3: counted, made as asked */
}

static int OpenCommon(const char* ACall, int ADir, const char* APath, int AFlags, mode_t AMode, int A64)
{
    char path[PATH_MAX];
    const int struck = StrikePath(ACall, ADir, APath, path);
    /* A folder opened to be flushed: the flush was tried even when this fails. */
    if (struck > 0 && (AFlags & O_DIRECTORY)) Trace("syncdir", -1, struck, 0, path, NULL);
    if (struck > 0) FAIL_WITH(struck);
    int fd;
    /* The 64-bit choice only selects the real function. The wrappers pass the same call name for
       all four forms, so one ZM_FAULT_ONLY value covers them. */
    if (ADir == AT_FDCWD && !A64) fd = real_open(APath, AFlags, AMode);
    else if (ADir == AT_FDCWD) fd = real_open64(APath, AFlags, AMode);
    else fd = A64 ? real_openat64(ADir, APath, AFlags, AMode) : real_openat(ADir, APath, AFlags, AMode);
    /* Taken at once, because Track and Trace below make calls of their own that can overwrite
       errno before the caller sees it. */
    const int error = errno;
    if (struck != 0 && fd >= 0) {
        /* From here on, calls on this descriptor are counted. A folder opened well is traced as an
           open; its "syncdir" line comes later, from SyncCommon, when it is flushed. */
        Track(fd, path);
        Trace(ACall, fd, 0, InodeOfFd(fd), path, NULL);
    } else if (struck != 0) {
        Trace((AFlags & O_DIRECTORY) ? "syncdir" : ACall, -1, error, 0, path, NULL);
    }
    errno = error;
    return fd;
}

static mode_t ModeOf(int AFlags, va_list AArgs)
{
    return (AFlags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(AArgs, int) : 0;
}

int open(const char* APath, int AFlags, ...)
{
    va_list args;
    va_start(args, AFlags);
    const mode_t mode = ModeOf(AFlags, args);
    va_end(args);
    return OpenCommon("open", AT_FDCWD, APath, AFlags, mode, 0);
}

int open64(const char* APath, int AFlags, ...)
{
    va_list args;
    va_start(args, AFlags);
    const mode_t mode = ModeOf(AFlags, args);
    va_end(args);
    return OpenCommon("open", AT_FDCWD, APath, AFlags, mode, 1);
}

int openat(int ADir, const char* APath, int AFlags, ...)
{
    va_list args;
    va_start(args, AFlags);
    const mode_t mode = ModeOf(AFlags, args);
    va_end(args);
    return OpenCommon("open", ADir, APath, AFlags, mode, 0);
}

int openat64(int ADir, const char* APath, int AFlags, ...)
{
    va_list args;
    va_start(args, AFlags);
    const mode_t mode = ModeOf(AFlags, args);
    va_end(args);
    return OpenCommon("open", ADir, APath, AFlags, mode, 1);
}

/* A call on a descriptor: counted when it was opened under the roots. */
static int StrikeFdBytes(const char* ACall, int AFd, char* APath, size_t ABytes)
{
    Resolve();
    /* When this answers 0, APath may not have been filled at all, so callers use the path only
       when the answer is not 0. */
    if (!g_ready || !TrackedFd(AFd, APath)) return 0;
    const int struck = Strike(ACall, APath, ABytes);
    return struck == 0 ? -3 : struck;
}

static int StrikeFd(const char* ACall, int AFd, char* APath) { return StrikeFdBytes(ACall, AFd, APath, 0); }

ssize_t read(int AFd, void* ABuffer, size_t ACount)
{
    char path[PATH_MAX];
    const int struck = StrikeFdBytes("read", AFd, path, ACount);
    if (struck > 0) FAIL_WITH(struck);
    /* A read of 4096 bytes asks for 2048. A single byte is left alone, since half of it would be 0
       and a read of 0 bytes looks like the end of the file. */
    if (struck == -1 && ACount > 1) ACount /= 2;
    return real_read(AFd, ABuffer, ACount);
}

static ssize_t WriteCommon(const char* ACall, int AFd, const void* ABuffer, size_t ACount, off_t AOffset, int APositioned)
{
    char path[PATH_MAX];
    const int struck = StrikeFdBytes(ACall, AFd, path, ACount);
    if (struck > 0) FAIL_WITH(struck);
    /* Half the bytes really are written and that smaller count is returned: of 10 bytes 5 reach
       the file, and the caller has to write the rest. */
    if (struck == -1 && ACount > 1) ACount /= 2;
    return APositioned ? real_pwrite64(AFd, ABuffer, ACount, AOffset) : real_write(AFd, ABuffer, ACount);
}

ssize_t write(int AFd, const void* ABuffer, size_t ACount) { return WriteCommon("write", AFd, ABuffer, ACount, 0, 0); }
ssize_t pwrite(int AFd, const void* ABuffer, size_t ACount, off_t AOffset)
{
    return WriteCommon("write", AFd, ABuffer, ACount, AOffset, 1);
}
ssize_t pwrite64(int AFd, const void* ABuffer, size_t ACount, off64_t AOffset)
{
    return WriteCommon("write", AFd, ABuffer, ACount, AOffset, 1);
}

static int SyncCommon(const char* ACall, int AFd, int AData)
{
    char path[PATH_MAX];
    const int struck = StrikeFd(ACall, AFd, path);
    int result = -1;
    int error = struck;
    /* A struck flush is not made at all. A plan to cut short means nothing here, so that call goes
       through in full like an ordinary one. */
    if (struck <= 0) {
        result = AData ? real_fdatasync(AFd) : real_fsync(AFd);
        error = result ? errno : 0;
    }
    if (struck != 0) {
        struct stat info;
        /* The descriptor decides the step's name, not the call: flushing a folder is "syncdir",
           which is what makes renames and links in it durable, and flushing a file is "sync". */
        const int folder = real_fstat(AFd, &info) == 0 && S_ISDIR(info.st_mode);
        Trace(folder ? "syncdir" : "sync", result, error, InodeOfFd(AFd), path, NULL);
    }
    errno = error;
    return result;
}

int fsync(int AFd) { return SyncCommon("fsync", AFd, 0); }
int fdatasync(int AFd) { return SyncCommon("fdatasync", AFd, 1); }

int close(int AFd)
{
    char path[PATH_MAX];
    const int struck = StrikeFd("close", AFd, path);
    /* Forgotten before the real close. Afterwards another thread may be given the same number by
       open, and clearing the slot then would wipe out its new path. */
    if (struck != 0) Track(AFd, NULL);
    const int result = real_close(AFd); /* Linux lets go of the descriptor even when close fails */
    if (struck > 0) FAIL_WITH(struck);
    return result;
}

static int RenameCommon(const char* ACall, int AFromDir, const char* AFrom, int AToDir, const char* ATo,
                        unsigned AFlags)
{
    char from[PATH_MAX], to[PATH_MAX];
    Absolute(AFromDir, AFrom, from);
    /* Only the destination decides whether a rename counts; a file moved out of the roots to
       elsewhere is not counted. */
    const int struck = StrikePath(ACall, AToDir, ATo, to);
    if (struck > 0) FAIL_WITH(struck);
    /* Read before the rename, while the old name still leads to the file. The inode stays the same
       across the move, so the trace can be matched with an earlier "sync" of that inode. */
    const unsigned long inode = struck != 0 ? InodeOfPath(from) : 0;
    /* A C library without renameat2 leaves the pointer NULL, and the kernel is then called
       directly. Plain renames come here too, with flags 0. */
    const int result = real_renameat2 ? real_renameat2(AFromDir, AFrom, AToDir, ATo, AFlags)
                                      : (int)syscall(SYS_renameat2, AFromDir, AFrom, AToDir, ATo, AFlags);
    const int error = errno;
    if (struck != 0) Trace("rename", result, result ? error : 0, inode, to, from);
    errno = error;
    return result;
}

int rename(const char* AFrom, const char* ATo) { return RenameCommon("rename", AT_FDCWD, AFrom, AT_FDCWD, ATo, 0); }
int renameat(int AFromDir, const char* AFrom, int AToDir, const char* ATo)
{
    return RenameCommon("rename", AFromDir, AFrom, AToDir, ATo, 0);
}
int renameat2(int AFromDir, const char* AFrom, int AToDir, const char* ATo, unsigned AFlags)
{
    return RenameCommon("rename", AFromDir, AFrom, AToDir, ATo, AFlags);
}

static int LinkCommon(int AFromDir, const char* AFrom, int AToDir, const char* ATo, int AFlags)
{
    char to[PATH_MAX];
    const int struck = StrikePath("link", AToDir, ATo, to);
    if (struck > 0) FAIL_WITH(struck);
    /* Checked after the strike, so a refused link still takes its number, and a planned error wins
       over EPERM. The refusal leaves no "d" line. */
    if (struck != 0 && g_noLinks) FAIL_WITH(EPERM);
    const int result = real_linkat(AFromDir, AFrom, AToDir, ATo, AFlags);
    const int error = errno;
    /* The inode is looked up under the new name, which exists only once the link was made; a
       failed link is traced with 0. */
    if (struck != 0) Trace("link", result, result ? error : 0, result ? 0 : InodeOfPath(to), to, NULL);
    errno = error;
    return result;
}

int link(const char* AFrom, const char* ATo) { return LinkCommon(AT_FDCWD, AFrom, AT_FDCWD, ATo, 0); }
int linkat(int AFromDir, const char* AFrom, int AToDir, const char* ATo, int AFlags)
{
    return LinkCommon(AFromDir, AFrom, AToDir, ATo, AFlags);
}

/* Calls that only look or remove: counted and struck, nothing traced. */
#define PATH_CALL(name, call, dir, path, ...)                                                                  \
    {                                                                                                          \
        char absolute[PATH_MAX];                                                                               \
        const int struck = StrikePath(name, dir, path, absolute);                                             \
        if (struck > 0) FAIL_WITH(struck);                                                                     \
        return real_##call(__VA_ARGS__);                                                                       \
    }

/* The arguments after the path go unchanged to the real function. Related calls share a name:
   stat, lstat, fstatat and statx all count as "stat", so striking the N-th "stat" does not depend
   on which form the program uses. */
int unlink(const char* APath) PATH_CALL("unlink", unlink, AT_FDCWD, APath, APath)
int unlinkat(int ADir, const char* APath, int AFlags) PATH_CALL("unlink", unlinkat, ADir, APath, ADir, APath, AFlags)
int stat(const char* APath, struct stat* AInfo) PATH_CALL("stat", stat, AT_FDCWD, APath, APath, AInfo)
int stat64(const char* APath, struct stat64* AInfo) PATH_CALL("stat", stat64, AT_FDCWD, APath, APath, AInfo)
int lstat(const char* APath, struct stat* AInfo) PATH_CALL("stat", lstat, AT_FDCWD, APath, APath, AInfo)
int lstat64(const char* APath, struct stat64* AInfo) PATH_CALL("stat", lstat64, AT_FDCWD, APath, APath, AInfo)
int fstatat(int ADir, const char* APath, struct stat* AInfo, int AFlags)
    PATH_CALL("stat", fstatat, ADir, APath, ADir, APath, AInfo, AFlags)
int fstatat64(int ADir, const char* APath, struct stat64* AInfo, int AFlags)
    PATH_CALL("stat", fstatat64, ADir, APath, ADir, APath, AInfo, AFlags)
int statx(int ADir, const char* APath, int AFlags, unsigned AMask, struct statx* AInfo)
    PATH_CALL("stat", statx, ADir, APath, ADir, APath, AFlags, AMask, AInfo)
int access(const char* APath, int AMode) PATH_CALL("access", access, AT_FDCWD, APath, APath, AMode)
int faccessat(int ADir, const char* APath, int AMode, int AFlags)
    PATH_CALL("access", faccessat, ADir, APath, ADir, APath, AMode, AFlags)
int mkdir(const char* APath, mode_t AMode) PATH_CALL("mkdir", mkdir, AT_FDCWD, APath, APath, AMode)

DIR* opendir(const char* APath)
{
    char absolute[PATH_MAX];
    const int struck = StrikePath("opendir", AT_FDCWD, APath, absolute);
    /* opendir reports failure with NULL, so FAIL_WITH, which returns -1, does not fit here. */
    if (struck > 0) {
        errno = struck;
        return NULL;
    }
    return real_opendir(APath);
}

#define FD_CALL(name, call, fd, ...)                                                                           \
    {                                                                                                          \
        char path[PATH_MAX];                                                                                   \
        const int struck = StrikeFd(name, fd, path);                                                          \
        if (struck > 0) FAIL_WITH(struck);                                                                     \
        return real_##call(__VA_ARGS__);                                                                       \
    }

/* These count apart from "stat", and only for descriptors that came from the open wrappers, as
   nothing else fills the path table. */
int fstat(int AFd, struct stat* AInfo) FD_CALL("fstat", fstat, AFd, AFd, AInfo)
int fstat64(int AFd, struct stat64* AInfo) FD_CALL("fstat", fstat64, AFd, AFd, AInfo)
int flock(int AFd, int AOperation) FD_CALL("flock", flock, AFd, AFd, AOperation)
int ftruncate(int AFd, off_t ALength) FD_CALL("ftruncate", ftruncate, AFd, AFd, ALength)
int fchmod(int AFd, mode_t AMode) FD_CALL("fchmod", fchmod, AFd, AFd, AMode)
