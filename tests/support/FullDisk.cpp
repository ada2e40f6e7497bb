/*
 * Wraps SQLite's default VFS so a test can make write-ahead-log writes fail with SQLITE_FULL.
 * install registers the wrapper once as the new default. Every file it opens carries a File header
 * followed by the underlying VFS's own file object, and each I/O call forwards to that object's
 * method table. Only fileWrite reads the shared g_full flag, which setFull can change at any time.
 */
#include "support/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace kest::test {

namespace {

// Atomic, because setFull and SQLite's writes need not run on the same thread.
std::atomic_bool g_full{false};
// The VFS being wrapped; a non-null value also means install has already run.
sqlite3_vfs *g_base = nullptr;

// One vfsOpen file: ours in front, the usual layer's own right behind it.
struct File
{
    // The first member, so the sqlite3_file pointer SQLite hands back casts straight to File.
    sqlite3_file base;
    bool log; // a write-ahead log
    // The underlying file object lies in the bytes right after this struct, in the room install
    // reserves through szOsFile.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *fileOf(sqlite3_file *file) { return reinterpret_cast<File *>(file); }
sqlite3_file *real(sqlite3_file *file) { return fileOf(file)->real(); }

int fileClose(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int fileRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    // The write is refused before the underlying file sees it, so the log on disk keeps its
    // earlier bytes. Main database and journal writes still pass.
    if (g_full && fileOf(f)->log)
        return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fileSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int fileSizeOf(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fileLock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int fileUnlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int fileCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fileControlOp(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fileSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fileDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fileShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fileFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// Version 3 of the table, so SQLite also calls the shared-memory and memory-map entries, each
// forwarded unchanged.
const sqlite3_io_methods kMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSizeOf,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControlOp,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

// Zeroing first leaves our pMethods null when the underlying open fails or sets no methods, so
// SQLite does not call our close for that file.
int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = fileOf(f);
    std::memset(file, 0, sizeof(File));
    const int opened = g_base->xOpen(g_base, name, file->real(), flags, outFlags);
    if (opened != SQLITE_OK || !file->real()->pMethods)
        return opened;
    // SQLITE_OPEN_WAL is set only for a write-ahead log, so only those files become refusable.
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_base->xDelete(g_base, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_base->xAccess(g_base, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); }
void vfsDlError(sqlite3_vfs *, int size, char *out) { g_base->xDlError(g_base, size, out); }
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle) { g_base->xDlClose(g_base, handle); }
int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_base->xRandomness(g_base, size, out);
}
int vfsSleep(sqlite3_vfs *, int microseconds) { return g_base->xSleep(g_base, microseconds); }
int vfsCurrentTime(sqlite3_vfs *, double *out) { return g_base->xCurrentTime(g_base, out); }
int vfsLastError(sqlite3_vfs *, int size, char *out)
{
    return g_base->xGetLastError(g_base, size, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_base->xCurrentTimeInt64(g_base, out);
}

// Static storage, because SQLite keeps the registered pointer for the rest of the process.
sqlite3_vfs g_vfs = {};

} // namespace

bool FullDisk::install()
{
    if (g_base)
        return true;
    // A null name asks SQLite for the current default VFS.
    g_base = sqlite3_vfs_find(nullptr);
    if (!g_base)
        return false;
    // Version 2 covers xCurrentTimeInt64. The version 3 system-call entries stay null from the
    // zeroed struct.
    g_vfs.iVersion = 2;
    // Room for the File header plus the underlying file object, which File::real finds right
    // behind it.
    g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
    g_vfs.mxPathname = g_base->mxPathname;
    g_vfs.zName = "kest-full-disk";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The second argument makes this the default, so connections opened afterwards without naming
    // a VFS go through it.
    return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}

// Affects the next write of every open log, not only of files opened later.
void FullDisk::setFull(bool full) { g_full = full; }

} // namespace kest::test
