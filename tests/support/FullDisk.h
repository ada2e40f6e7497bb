#pragma once

namespace kest::test {

// A full disk for the SQLite files of this process: a file layer of SQLite's own (a VFS over
// the usual one) that, while the disk is "full", refuses every write to a write-ahead log
// with SQLITE_FULL, as a disk without room does. Reading and everything else go on as usual.
// Install it before the database is opened; it stays for the rest of the process.
namespace FullDisk {

bool install();
void setFull(bool full);

} // namespace FullDisk

} // namespace kest::test
