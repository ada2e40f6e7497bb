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

# The PostgreSQL client, libcurl and GMime (with what they bring: TLS, Kerberos, LDAP, GnuPG)
# are opened the first time the desk calls one of their functions, not at start
# (src/data/LazyLibrary.h): the program is built against their headers and told the name the
# dynamic loader knows each by; it links none of them. GLib's object system, which GMime's
# handles use, is linked.
pkg_check_modules(GOBJECT REQUIRED IMPORTED_TARGET gobject-2.0)
function(kest_opened_on_first_use target variable prefix library_name)
  set(library "")
  foreach(candidate IN LISTS ${prefix}_LINK_LIBRARIES)
    get_filename_component(file_name "${candidate}" NAME)
    if(file_name MATCHES "^lib${library_name}\\.so")
      set(library "${candidate}")
    endif()
  endforeach()
  if(NOT library)
    message(FATAL_ERROR "lib${library_name} is not among ${${prefix}_LINK_LIBRARIES}")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${library}" OUTPUT_VARIABLE dump
                  RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "the name ${library} is loaded by could not be read")
  endif()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${${prefix}_INCLUDE_DIRS})
  target_compile_options(${target} INTERFACE ${${prefix}_CFLAGS_OTHER})
  target_compile_definitions(${target} INTERFACE ${variable}="${CMAKE_MATCH_1}")
  target_link_libraries(${target} INTERFACE ${CMAKE_DL_LIBS})
endfunction()
kest_opened_on_first_use(kest_libpq_headers KEST_LIBPQ_SONAME LIBPQ pq)
kest_opened_on_first_use(kest_curl_headers KEST_CURL_SONAME CURL curl)
kest_opened_on_first_use(kest_gmime_headers KEST_GMIME_SONAME GMIME gmime-3.0)
