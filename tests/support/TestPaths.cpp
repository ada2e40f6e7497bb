// Linked into every test program: the standard folders (data, settings, cache) are the test
// folders of the user's home (~/.qttest/...), never the desk's own, so no test reads or
// changes a real desk's database or settings.
#include <QCoreApplication>
#include <QStandardPaths>

namespace {

void useTestFolders() { QStandardPaths::setTestModeEnabled(true); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useTestFolders)
