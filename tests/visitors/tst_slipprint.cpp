// The slip window's "Print" and "Save as PDF" through the printable layout, read back from
// the PDF with pdfinfo and pdftotext.
#include "VisitorFixtures.h"
#include "support/PdfText.h"
#include "support/TestDesk.h"
#include "visitors/GatePassPreviewWindow.h"
#include "visitors/GatePassWindow.h"
#include "visitors/ItemsFrame.h"
#include "visitors/VisitorEntryPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// A desk where pass 41 is stored already and Priya Menon has just been issued pass 42 with a
// laptop; her slip is showing.
struct SlipDesk
{
    TestDesk desk;
    // The panel is built from desk.ctx, and members are built in declaration order, so desk must
    // stay declared above panel.
    VisitorEntryPanel panel{desk.ctx};
    // Set by issue() from the panel's slip window and null until then; issue() returns false while
    // it is still null.
    GatePassWindow *slip = nullptr;

    // Seeds staff and a stored pass 41, fills the entry form, issues a pass, fills one item row
    // and stores it, then reports whether the slip for pass 42 is showing. It returns false
    // straight away if seeding or the insert fails, before the panel is touched.
    bool issue()
    {
        if (!seedStaff(desk.database)
            || !desk.database.exec(
                QStringLiteral("insert into visitor_information (gatepass_num) values (41)")))
            return false;
        // Runs only after the seed rows are written, so the panel is prepared against a database
        // that already holds pass 41.
        panel.prepareAtStartUp();
        const auto set = [this](const char *name, const QString &value) {
            panel.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(value);
        };
        const auto choose = [this](const char *name, const QString &value) {
            panel.findChild<QComboBox *>(QString::fromLatin1(name))->setEditText(value);
        };
        set("txtVisitorFirstName", QStringLiteral("Priya"));
        set("txtVisitorLastName", QStringLiteral("Menon"));
        set("txtCompany", QStringLiteral("Sunrise Traders"));
        set("txtcontact", QStringLiteral("4842345678"));
        panel.findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"))
            ->setPlainText(QStringLiteral("12 Lake Road"));
        set("txtVisitorcardno", QStringLiteral("0007"));
        // Index 0 picks the first purpose entry; the desk test picks index 1.
        panel.findChild<QComboBox *>(QStringLiteral("txtpurpose"))->setCurrentIndex(0);
        choose("txtDeptName", QStringLiteral("FIN"));
        choose("txtEmpFirst", QStringLiteral("Ravi"));
        choose("txtEmpMiddle", QStringLiteral("Kumar"));
        choose("txtEmpLast", QStringLiteral("Nair"));
        set("txtEmail", QStringLiteral("ravi.nair@example.com"));
        set("txtDept", QStringLiteral("Finance"));
        set("txtEmpID", QStringLiteral("E1"));
        // Queued before issueGatePass so the messenger has an answer of true ready when issuing
        // asks for one.
        desk.messenger.answers = {true};
        panel.issueGatePass();
        // Only row 0 and the total are filled; the print test later expects item1 to be "Laptop"
        // and a quantity of 1 on the visit's row.
        ItemsFrame *frame = panel.itemsFrame();
        frame->itemField(0)->setText(QStringLiteral("Laptop"));
        frame->serialField(0)->setText(QStringLiteral("SN-1"));
        frame->totalField()->setText(QStringLiteral("1"));
        panel.storeItems();
        slip = panel.slipWindow();
        // Clears the messages left by issuing, so each test's messenger checks see only what the
        // slip's own buttons produce.
        desk.messenger.clear();
        return slip && slip->isVisible() && slip->slip().gatePassNumber == 42;
    }
};

} // namespace

class SlipPrintTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printToAPdfFileGivesOnePageWithTheVisitorAndNumber();
    void saveAsPdfWritesTheSamePageAndKeepsOnlyItsRecord();
    void previewShowsThePassAndClosingTheSlipBringsTheDeskBack();
};

// A PDF QPrinter is handed to the slip with setPrinter, so the Print button writes a file that the
// test can read back.
void SlipPrintTest::printToAPdfFileGivesOnePageWithTheVisitorAndNumber()
{
    SlipDesk d;
    QVERIFY(d.issue());
    const QString pdf = d.desk.database.folder() + QStringLiteral("/printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    d.slip->setPrinter(&printer);

    QTest::mouseClick(d.slip->findChild<QPushButton *>(QStringLiteral("cmdPrint")), Qt::LeftButton);

    QCOMPARE(pdfPageCount(pdf), 1);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("Priya")) && text.contains(QLatin1String("Menon")),
             qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("42")), qPrintable(text));

    // Printing also stores the items, and the only message expected is the insert confirmation,
    // with the application's title and an information icon.
    QCOMPARE(d.desk.messenger.texts(), QStringList{QStringLiteral("Visitor Information Inserted")});
    QCOMPARE(d.desk.messenger.last().title, QStringLiteral("KEST Ver 1.1"));
    QCOMPARE(d.desk.messenger.last().icon, MessageIcon::Information);
    // One visit, one row: the item texts and total are on the visit's own row.
    const QList<StoredVisit> visits = storedVisits(d.desk.database);
    // Row 0 is the seeded pass 41 and row 1 is the pass just issued.
    QCOMPARE(visits.size(), 2);
    QCOMPARE(visits.at(1).number.toLongLong(), 42);
    QCOMPARE(visits.at(1).item1, QStringLiteral("Laptop"));
    QCOMPARE(visits.at(1).itemQuantity.toInt(), 1);
    // The slip printed is the pass's first, kept in the same store as its items.
    QCOMPARE(d.desk.database.rows(
                 QStringLiteral("select gatepass_num, copy_no, medium from kest_pass_print")),
             (QList<QStringList>{
                 {QStringLiteral("42"), QStringLiteral("0"), QStringLiteral("printer")}}));
    // Ready for the next visitor.
    QVERIFY(!d.slip->isVisible());
    // After printing, the panel is reset: the label moves on to 43, the one after 42, the first
    // name is empty and the items frame is hidden.
    QCOMPARE(d.panel.findChild<QLabel *>(QStringLiteral("lblGatePassNum"))->text(),
             QStringLiteral("43"));
    QCOMPARE(d.panel.findChild<QLineEdit *>(QStringLiteral("txtVisitorFirstName"))->text(),
             QString());
    QVERIFY(!d.panel.itemsFrame()->isVisible());
}

void SlipPrintTest::saveAsPdfWritesTheSamePageAndKeepsOnlyItsRecord()
{
    SlipDesk d;
    QVERIFY(d.issue());
    QString suggested;
    const QString chosen = d.desk.database.folder() + QStringLiteral("/priya");
    // Records the file name that the slip suggests and returns a path without an extension.
    d.slip->setPdfPathChooser([&](const QString &name) {
        suggested = name;
        return chosen;
    });

    QTest::mouseClick(d.slip->findChild<QPushButton *>(QStringLiteral("cmdSavePdf")),
                      Qt::LeftButton);

    QCOMPARE(suggested, QStringLiteral("gatepass-42.pdf"));
    // The test expects the slip to append ".pdf" to the chosen path.
    const QString pdf = chosen + QStringLiteral(".pdf");
    QCOMPARE(pdfPageCount(pdf), 1);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("Priya")) && text.contains(QLatin1String("42")),
             qPrintable(text));
    // Unlike Print, saving shows no message and leaves the slip open. It also leaves the items
    // unstored, so item1 on the visit's row stays empty.
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QVERIFY(d.slip->isVisible());
    // The visit's row is left as it is; the slip saved is kept as the pass's first.
    QCOMPARE(storedVisits(d.desk.database).at(1).item1, QString());
    QCOMPARE(
        d.desk.database.rows(
            QStringLiteral("select gatepass_num, copy_no, medium from kest_pass_print")),
        (QList<QStringList>{{QStringLiteral("42"), QStringLiteral("0"), QStringLiteral("pdf")}}));
    // An audit row names the pass number as its subject.
    QCOMPARE(d.desk.database.rows(QStringLiteral(
                 "select subject from kest_audit where action = 'slip saved as PDF'")),
             QList<QStringList>{{QStringLiteral("42")}});
    // The slip is still showing at the end of this test, so Back is called.
    d.slip->back();
}

void SlipPrintTest::previewShowsThePassAndClosingTheSlipBringsTheDeskBack()
{
    SlipDesk d;
    // The panel is shown before issuing, so the test can check that it is hidden while the slip
    // shows.
    d.panel.show();
    QVERIFY(d.issue());
    QVERIFY(!d.panel.isVisible()); // the desk's window hides while the slip shows

    QTest::mouseClick(d.slip->findChild<QPushButton *>(QStringLiteral("cmdPreview")),
                      Qt::LeftButton);
    // Read after the Preview click; the preview holds the same slip data, pass 42 with its laptop.
    GatePassPreviewWindow *preview = d.slip->previewWindow();
    QVERIFY(preview && preview->isVisible());
    QCOMPARE(preview->objectName(), QStringLiteral("frmGatePassPrint"));
    QCOMPARE(preview->windowTitle(), QStringLiteral("Gate Pass"));
    QCOMPARE(preview->slip().gatePassNumber, 42);
    QCOMPARE(preview->slip().items.value(0), QStringLiteral("Laptop"));

    // Close, rather than Back, is expected to hide both the slip and its preview and to show the
    // panel again, with no message.
    d.slip->close();
    QVERIFY(!d.slip->isVisible());
    QVERIFY(!preview->isVisible());
    QVERIFY(d.panel.isVisible());
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

QTEST_MAIN(SlipPrintTest)
#include "tst_slipprint.moc"
