// A desk's part in the outage test, as a process of its own: sends the desk's journal of
// provisional passes to the database and prints "<provisional> <real>" for each pass sent, so
// the test can end it with kill -9 in the middle of the sync and start it again.
//
//   journal_desk DATABASE JOURNAL DESK
#include "data/Database.h"
#include "desk/Clock.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/ProvisionalSync.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace kest;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 4) {
        err << "usage: journal_desk DATABASE JOURNAL DESK\n";
        return 2;
    }
    int status = 0;
    {
        const Database::Opened opened = Database::open(DatabaseLocation::parse(arguments.at(1)));
        if (!opened.ok()) {
            err << opened.error << '\n';
            return 1;
        }
        ProvisionalJournal journal(arguments.at(2), arguments.at(3));
        if (const QString error = journal.open(); !error.isEmpty()) {
            err << error << '\n';
            return 1;
        }
        const SystemClock clock;
        const auto sent =
            ProvisionalSync(opened.db, journal, clock).sendJournal([&](const NumberedPass &pass) {
                out << pass.provisionalNumber << ' ' << pass.gatePassNumber << Qt::endl;
            });
        if (!sent.ok()) {
            err << sent.error.text() << '\n';
            status = 1;
        }
    }
    return status;
}
