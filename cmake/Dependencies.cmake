# Every library kest builds on, found once here; the folders that use one link its target.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Sql PrintSupport Network Test)
find_package(PkgConfig REQUIRED)

# The search reads its rows straight through SQLite's own interface (the library Qt's driver
# uses); the backup copies the database file through it.
find_package(SQLite3 REQUIRED)
# On PostgreSQL the search reads its rows a window at a time from a cursor through libpq (the
# library Qt's driver uses).
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
# Password hashes.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The QR code printed on every gate pass.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# Mail: libcurl carries it (SMTP, IMAP), GMime reads and writes the messages, QtKeychain keeps
# the password.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
find_package(Qt6Keychain REQUIRED)
# Calendar invitations in the desk's mailbox (iCalendar).
pkg_check_modules(LIBICAL REQUIRED IMPORTED_TARGET libical)
# Jet (.mdb) files, read by kest-mdb-dump.
pkg_check_modules(MDB REQUIRED IMPORTED_TARGET libmdb)
