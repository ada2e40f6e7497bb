// A pass voided or printed again, as the desk sees it: a void pass leaves the open passes, On
// Site Now and the end of day, and the gate refuses its number and its code; "Reprint" and
// "Void Pass" through the time-out panel, On Site Now and the search grid.
#include "gate/EndOfDay.h"
#include "gate/GateExit.h"
#include "gate/OnSite.h"
#include "gate/OnSitePanel.h"
#include "gate/TimeOutPanel.h"
#include "reports/ReportStaging.h"
#include "search/SearchPanel.h"
#include "search/VisitGridModel.h"
#include "support/Keyboard.h"
#include "support/PdfText.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassActions.h"
#include "visitors/PassCode.h"
#include "visitors/PassRecords.h"
#include "visitors/VisitorFixtures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// Passes 1 (Priya Menon) and 2 (Anand Rao) issued and printed by DESK1 on 2 March 2026, both
// open; DESK1 is logged in.
struct VoidDesk
{
    // Gives each test its own database, clock, messenger and session context. Every test builds a
    // fresh VoidDesk, so a void or reprint made in one test never reaches another.
    TestDesk desk;

    // Returns false instead of failing, so each test wraps it in QVERIFY. The session is set first
    // because it is handed to GatePassIssue below. The search test later finds that only this
    // issuing user or the administrator may void these passes.
    bool seed()
    {
        desk.ctx.session = Session{true, QStringLiteral("DESK1")};
        if (!seedStaff(desk.database))
            return false;
        // One issuer makes both passes in list order, so the default form becomes pass 1 and the
        // renamed form becomes pass 2. The tests rely on that pairing, for instance when a reprint
        // of pass 2 must show the second form's first name.
        GatePassIssue issue(desk.database.db(), desk.clock, desk.ctx.session);
        VisitForm second = validVisitForm();
        second.firstName = QStringLiteral("Anand");
        second.lastName = QStringLiteral("Rao");
        for (const VisitForm &form : {validVisitForm(), second}) {
            const auto issued = issue.issue(form);
            // A failed issue or print record aborts the seed. copies() keeps only rows with
            // copy_no above 0, and the test that voids pass 2 expects it to be empty right after
            // seeding. So this recorded print is not counted as a reprint.
            if (!issued.ok() || !issue.recordPrinted(issued.value.slip, std::nullopt).ok())
                return false;
            issue.forgetEntry();
        }
        // Cleared so each test sees only the messages its own steps raise; several tests compare
        // the whole list, such as exactly one refusal text.
        desk.messenger.clear();
        return true;
    }
    // Built anew on each call from the session as it stands then, so voids made through it after a
    // test changes the session are made as the new user.
    PassRecords records() const
    {
        return PassRecords(desk.database.db(), desk.clock, desk.ctx.session);
    }
    // Gives the scannable payload for a pass; the gate and the time-out panel accept it in place
    // of the typed number. The result's value is read without checking ok().
    QString code(qint64 number) const
    {
        return PassCode::ofDatabase(desk.database.db()).value.payloadFor(number);
    }
    // A printer writing into a PDF file of the test's folder.
    std::unique_ptr<QPrinter> pdfPrinter(const QString &name) const
    {
        // Each call makes a separate printer, so a test that reprints twice can send each slip to
        // its own file and read the two apart.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath(name));
        return printer;
    }
    QString pdfPath(const QString &name) const
    {
        return desk.database.folder() + QLatin1Char('/') + name;
    }
    // Returns reprint rows only, one per copy, ordered by pass and then by copy number; two
    // reprints of pass 2 by DESK1 read {2,1,DESK1} and {2,2,DESK1}.
    QList<QStringList> copies() const
    {
        return desk.database.rows(QStringLiteral(
            "select gatepass_num, copy_no, user_name from kest_pass_print where copy_no > 0 "
            "order by gatepass_num, copy_no"));
    }
};

QList<qint64> numbersOf(const QList<OnSitePass> &passes)
{
    QList<qint64> numbers;
    for (const OnSitePass &pass : passes)
        numbers << pass.gatePassNumber;
    return numbers;
}

// The void dialog the panel opened, shown and ready for the keyboard.
VoidPassDialog *openDialog(QWidget *panel)
{
    // Returns null if the panel made no dialog or the dialog never became the active window within
    // qWaitFor's timeout, so callers QVERIFY the result before typing into it.
    auto *dialog = panel->findChild<VoidPassDialog *>();
    if (!dialog || !QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }))
        return nullptr;
    return dialog;
}

void click(QWidget *parent, const char *button)
{
    QTest::mouseClick(parent->findChild<QPushButton *>(QString::fromLatin1(button)),
                      Qt::LeftButton);
}

} // namespace

class VoidedPassTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void voidPassLeavesTheOpenPassesAndTheEndOfDay();
    void gateRefusesTheNumberAndTheCodeOfAVoidPass_data();
    void gateRefusesTheNumberAndTheCodeOfAVoidPass();
    void timeOutPanelVoidsThePassInTheFieldAfterAskingWhy();
    void timeOutPanelRefusesAVoidPass();
    void timeOutPanelReprintsWithCopyOnTheSlip();
    void onSiteNowReprintsTheChosenPassAndDropsAVoidOne();
    void searchGridReprintsAndVoidsTheChosenVisit();
    void reportsShowAVoidPassAsVoid();
};

void VoidedPassTest::voidPassLeavesTheOpenPassesAndTheEndOfDay()
{
    VoidDesk d;
    QVERIFY(d.seed());
    // Voids straight through PassRecords, with no panel, so what follows checks only the stored
    // state.
    QVERIFY(d.records().voidPass(1, QStringLiteral("issued twice")).ok());

    // The day's open passes, On Site Now and the end-of-day run all leave out pass 1 while still
    // listing pass 2.
    QCOMPARE(VisitStore(d.desk.database.db()).openPasses(QDate(2026, 3, 2)).value,
             QList<qint64>{2});
    QCOMPARE(numbersOf(OnSite(d.desk.database.db()).passes().value), QList<qint64>{2});
    const auto marked =
        EndOfDay(d.desk.database.db())
            .markOpenPasses(QDateTime(QDate(2026, 3, 2), QTime(20, 0)), QTime(19, 0));
    // Only pass 2 was left open to mark, hence a count of 1.
    QCOMPARE(marked.value, 1);
    QCOMPARE(EndOfDay(d.desk.database.db()).markedOn(QDate(2026, 3, 2)).value, QList<qint64>{2});
    // The visit itself stays stored.
    QCOMPARE(storedVisits(d.desk.database).size(), 2);
}

void VoidedPassTest::gateRefusesTheNumberAndTheCodeOfAVoidPass_data()
{
    // Each row runs the whole check once, either with the typed number or with the scanned
    // payload.
    QTest::addColumn<bool>("byCode");
    QTest::newRow("number typed") << false;
    QTest::newRow("code scanned") << true;
}

void VoidedPassTest::gateRefusesTheNumberAndTheCodeOfAVoidPass()
{
    QFETCH(bool, byCode);
    VoidDesk d;
    QVERIFY(d.seed());
    // The void is made on one day and the lookup two days later, so the refusal must name the day
    // of the void, not the day of the lookup.
    d.desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    QVERIFY(d.records().voidPass(1, QStringLiteral("issued twice")).ok());
    d.desk.clock.set(QDateTime(QDate(2026, 3, 4), QTime(8, 0)));
    const GateExit gate(d.desk.database.db(), d.desk.clock, d.desk.ctx.session);

    // find takes either form of input as a plain string.
    const auto found = gate.find(byCode ? d.code(1) : QStringLiteral("1"));

    QVERIFY(found.ok());
    QCOMPARE(found.value.outcome, GatePassFound::Outcome::Voided);
    QCOMPARE(found.value.codeRefusal, QStringLiteral("Gate pass 1 was voided on 02-03-2026."));
    QVERIFY(!found.value.canLeave());
    // Nor can its time out be written by other means.
    QVERIFY(gate.recordExit(1, {}).failed());
    QVERIFY(!storedVisits(d.desk.database).at(0).timedOut);
}

void VoidedPassTest::timeOutPanelVoidsThePassInTheFieldAfterAskingWhy()
{
    VoidDesk d;
    QVERIFY(d.seed());
    TimeOutPanel panel(d.desk.ctx);
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // The void button acts on the typed number. The dialog belongs to the panel, which is why
    // openDialog searches the panel's children.
    typeKeys(&panel, QStringLiteral("1"));
    click(&panel, "cmdTimeOutVoidPass");
    VoidPassDialog *dialog = openDialog(&panel);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Void Pass"));

    // Without a reason nothing is stored and the dialog stays.
    click(dialog, "cmdVoidPassOk");
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Give the reason the pass is voided.")});
    QVERIFY(dialog->isVisible());
    QVERIFY(!d.records().voidOf(1).value);

    // Focus is on the reason field after the refusal, so the typed text lands there and Enter then
    // acts as OK.
    QCOMPARE(QApplication::focusWidget(), dialog->reasonField());
    typeKeys(dialog, QStringLiteral("visitor turned back at the gate"));
    pressEnter(dialog);

    QCOMPARE(d.desk.messenger.texts().last(), QStringLiteral("Gate pass 1 is void."));
    const auto voided = d.records().voidOf(1);
    QVERIFY(voided.value);
    QCOMPARE(voided.value->reason, QStringLiteral("visitor turned back at the gate"));
    // voidedBy is the logged-in user, who here is also the issuer.
    QCOMPARE(voided.value->voidedBy, QStringLiteral("DESK1"));
    // Each void writes one audit row: the user, the pass number as subject and the reason as
    // details.
    QCOMPARE(
        d.desk.database.rows(QStringLiteral("select user_name, subject, details from kest_audit "
                                            "where action = 'pass voided'")),
        (QList<QStringList>{{QStringLiteral("DESK1"), QStringLiteral("1"),
                             QStringLiteral("visitor turned back at the gate")}}));
    // The list of open passes no longer offers it.
    QStringList listed;
    // The panel's pass list reflects the void without reopening the panel; only pass 2 remains.
    for (int i = 0; i < panel.passList()->count(); ++i)
        listed << panel.passList()->itemText(i);
    QCOMPARE(listed, QStringList{QStringLiteral("2")});
}

void VoidedPassTest::timeOutPanelRefusesAVoidPass()
{
    VoidDesk d;
    QVERIFY(d.seed());
    QVERIFY(d.records().voidPass(2, QStringLiteral("issued twice")).ok());
    TimeOutPanel panel(d.desk.ctx);
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    // Typing the payload and pressing Enter looks the pass up. The refusal names the void day, no
    // item boxes are filled, and the visit, second in storage, gets no time out.
    typeKeys(&panel, d.code(2));
    pressEnter(&panel);
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Gate pass 2 was voided on 02-03-2026.")});
    QVERIFY(panel.itemBoxes().isEmpty());
    QVERIFY(!storedVisits(d.desk.database).at(1).timedOut);
    // Voiding it again, or printing it again, says the same.
    click(&panel, "cmdTimeOutVoidPass");
    click(&panel, "cmdTimeOutReprint");
    QCOMPARE(d.desk.messenger.texts().size(), 3);
    QCOMPARE(d.desk.messenger.texts().at(2),
             QStringLiteral("Gate pass 2 was voided on 02-03-2026."));
    QVERIFY(!panel.findChild<VoidPassDialog *>());
    QVERIFY(d.copies().isEmpty());
}

void VoidedPassTest::timeOutPanelReprintsWithCopyOnTheSlip()
{
    VoidDesk d;
    QVERIFY(d.seed());
    TimeOutPanel panel(d.desk.ctx);
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    typeKeys(&panel, QStringLiteral("2"));
    // The printer is swapped before each click, so the first reprint goes to first.pdf and the
    // second to second.pdf.
    for (const char *name : {"first.pdf", "second.pdf"}) {
        const auto printer = d.pdfPrinter(QString::fromLatin1(name));
        panel.setSlipPrinter(printer.get());
        click(&panel, "cmdTimeOutReprint");
    }

    // Copy numbers count up per pass: the first reprint of pass 2 is COPY 1, the next is COPY 2,
    // and each is reported to the desk.
    QCOMPARE(d.desk.messenger.texts(),
             (QStringList{QStringLiteral("Gate pass 2 printed again as COPY 1."),
                          QStringLiteral("Gate pass 2 printed again as COPY 2.")}));
    // The second reprint is a single page carrying its copy label, the visitor's first name and
    // the other fixture name.
    QCOMPARE(pdfPageCount(d.pdfPath(QStringLiteral("second.pdf"))), 1);
    const QString text = pdfText(d.pdfPath(QStringLiteral("second.pdf")));
    QVERIFY2(text.contains(QLatin1String("COPY 2")) && text.contains(QLatin1String("Anand"))
                 && text.contains(QLatin1String("Ravi Kumar Nair")),
             qPrintable(text));
    QVERIFY2(pdfText(d.pdfPath(QStringLiteral("first.pdf"))).contains(QLatin1String("COPY 1")),
             qPrintable(pdfText(d.pdfPath(QStringLiteral("first.pdf")))));
    QCOMPARE(
        d.copies(),
        (QList<QStringList>{{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("DESK1")},
                            {QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("DESK1")}}));
    // Each reprint also writes one audit row whose details hold the copy label, in the order
    // printed.
    QCOMPARE(d.desk.database.rows(QStringLiteral("select details from kest_audit where action = "
                                                 "'slip reprinted' order by seq")),
             (QList<QStringList>{{QStringLiteral("COPY 1")}, {QStringLiteral("COPY 2")}}));
}

void VoidedPassTest::onSiteNowReprintsTheChosenPassAndDropsAVoidOne()
{
    VoidDesk d;
    QVERIFY(d.seed());
    OnSitePanel panel(d.desk.ctx);
    const auto printer = d.pdfPrinter(QStringLiteral("onsite.pdf"));
    panel.setSlipPrinter(printer.get());
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QCOMPARE(numbersOf(panel.passes()), (QList<qint64>{1, 2}));
    QTableWidget *grid = panel.grid();
    // The row is found from the panel's own order rather than assumed; a cell in column 2 of that
    // row is then clicked to choose pass 2.
    const int row = int(numbersOf(panel.passes()).indexOf(2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, 2)).center());
    click(&panel, "cmdOnSiteReprint");

    // Only the chosen pass is reprinted, and as its first reprint it reads COPY 1.
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Gate pass 2 printed again as COPY 1.")});
    const QString text = pdfText(d.pdfPath(QStringLiteral("onsite.pdf")));
    QVERIFY2(text.contains(QLatin1String("COPY 1")) && text.contains(QLatin1String("Anand")),
             qPrintable(text));

    QVERIFY(d.records().voidPass(1, QStringLiteral("issued twice")).ok());
    // After refresh the panel lists only pass 2, the void having been made outside the panel.
    panel.refresh();
    QCOMPARE(numbersOf(panel.passes()), QList<qint64>{2});
}

void VoidedPassTest::searchGridReprintsAndVoidsTheChosenVisit()
{
    VoidDesk d;
    QVERIFY(d.seed());
    // Another user of the desk finds Priya's visit.
    d.desk.ctx.session = Session{true, QStringLiteral("DESK2")};
    SearchPanel panel(d.desk.ctx);
    const auto printer = d.pdfPrinter(QStringLiteral("search.pdf"));
    panel.setSlipPrinter(printer.get());
    panel.open();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    auto *first = panel.findChild<QComboBox *>(QStringLiteral("txtVistFirstName"));
    // clickInto gives the editable combo focus so the typed name reaches it; the search then finds
    // the one matching visit.
    clickInto(first);
    typeKeys(first, QStringLiteral("Priya"));
    click(&panel, "cmdSearchInformation");
    QCOMPARE(panel.gridModel()->rowCount(), 1);

    // Nothing chosen yet.
    click(&panel, "cmdSearchReprint");
    QCOMPARE(d.desk.messenger.texts(),
             QStringList{QStringLiteral("Choose a visit with a gate pass in the grid first.")});

    auto *grid = panel.findChild<QTableView *>(QStringLiteral("MSFlexGrid2"));
    // Clicking column 1 of the only row chooses that visit, which holds pass 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(panel.gridModel()->index(0, 1)).center());
    click(&panel, "cmdSearchReprint");
    QCOMPARE(d.desk.messenger.texts().last(),
             QStringLiteral("Gate pass 1 printed again as COPY 1."));
    const QString text = pdfText(d.pdfPath(QStringLiteral("search.pdf")));
    QVERIFY2(text.contains(QLatin1String("COPY 1")) && text.contains(QLatin1String("Priya")),
             qPrintable(text));

    // DESK2 did not issue it: no dialog.
    click(&panel, "cmdSearchVoidPass");
    QCOMPARE(d.desk.messenger.texts().last(),
             QStringLiteral("Only the administrator, or the user who issued gate pass 1 on the "
                            "day of the visit, may void it."));
    QVERIFY(!panel.findChild<VoidPassDialog *>());

    // The administrator may.
    d.desk.ctx.session = Session{true, kAdministrator};
    click(&panel, "cmdSearchVoidPass");
    VoidPassDialog *dialog = openDialog(&panel);
    QVERIFY(dialog);
    typeKeys(dialog, QStringLiteral("wrong host"));
    click(dialog, "cmdVoidPassOk");
    QCOMPARE(d.desk.messenger.texts().last(), QStringLiteral("Gate pass 1 is void."));
    // The void is recorded under the administrator, not the issuer.
    QCOMPARE(d.records().voidOf(1).value->voidedBy, kAdministrator);
}

void VoidedPassTest::reportsShowAVoidPassAsVoid()
{
    VoidDesk d;
    QVERIFY(d.seed());
    QVERIFY(d.records().voidPass(1, QStringLiteral("issued twice")).ok());
    // Each report below covers both seeded visits, and only the voided pass 1 gains a VOID mark.
    const ReportStaging reports(d.desk.database.db());
    const QDate day(2026, 3, 2);

    // Row 0 is pass 1 and row 1 is pass 2; column 1 of the void pass has " (VOID)" appended while
    // pass 2 stays plain.
    const auto byPass = reports.gatePassWise({QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY2(byPass.ok(), qPrintable(byPass.error.text()));
    QCOMPARE(byPass.value.report.rows.size(), 2);
    QCOMPARE(byPass.value.report.rows.at(0).at(1), QStringLiteral("Priya Menon (VOID)"));
    QCOMPARE(byPass.value.report.rows.at(1).at(1), QStringLiteral("Anand Rao"));

    // Over one employee and a one-day range, both visits come back. Their order is not checked, so
    // the last names in column 2 are sorted before comparing.
    const auto byEmployee = reports.employeeWise({QStringLiteral("E1"), day, day});
    QVERIFY2(byEmployee.ok(), qPrintable(byEmployee.error.text()));
    QStringList lastNames;
    for (const QStringList &row : byEmployee.value.report.rows)
        lastNames << row.at(2);
    lastNames.sort();
    QCOMPARE(lastNames, (QStringList{QStringLiteral("Menon (VOID)"), QStringLiteral("Rao")}));

    // Searched by first and last name over the day, only the voided visit matches, and the mark
    // lands on its fourth column.
    const auto byVisitor = reports.visitorWise(
        {QStringLiteral("Priya"), QString(), QStringLiteral("Menon"), day, day});
    QVERIFY2(byVisitor.ok(), qPrintable(byVisitor.error.text()));
    QCOMPARE(byVisitor.value.report.rows.size(), 1);
    QCOMPARE(byVisitor.value.report.rows.at(0).at(3), QStringLiteral("Finance (VOID)"));
}

QTEST_MAIN(VoidedPassTest)
#include "tst_voidedpass.moc"
