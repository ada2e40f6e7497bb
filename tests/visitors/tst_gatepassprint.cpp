// The printed gate pass: one page of real text on every paper it may meet, the same page
// saved as a PDF, failures to write, every fixed text and the photo, and the preview window.
#include "desk/Titles.h"
#include "support/PdfText.h"
#include "visitors/GatePassDocument.h"
#include "visitors/GatePassPreviewWindow.h"
#include "visitors/GatePassTexts.h"

#include <QLabel>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name without that suffix, and QTEST_MAIN at the end runs them all with a QApplication.
class GatePassPrintTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsOnePageOfText_data();
    void printsOnePageOfText();
    void emptyMiddleNameLeavesTwoBlanks();
    void saveAsPdfWritesAnA5Pass();
    void unwritablePdfGivesFalse_data();
    void unwritablePdfGivesFalse();
    void printedPassCarriesEveryFixedTextAndThePhoto();
    void previewShowsTheLatestSlip();
};

namespace {

// A visit as the desk issues it: blanks typed around the names, no middle name, two items.
GatePassSlip sampleSlip(bool withPhoto = false)
{
    GatePassSlip slip;
    slip.gatePassNumber = 1047;
    slip.date = QStringLiteral("12-03-2026");
    slip.timeIn = QStringLiteral("10:42:05");
    slip.visitorFirstName = QStringLiteral(" Anil ");
    // The visitor's middle name is left null, so the printed name has an empty slot between first
    // and last name. emptyMiddleNameLeavesTwoBlanks measures the gap that slot leaves.
    slip.visitorMiddleName = QString();
    slip.visitorLastName = QStringLiteral("Deshmane ");
    slip.company = QStringLiteral("Brightline Logistics Pvt. Ltd.");
    slip.department = QStringLiteral("Accounts");
    slip.employeeFirstName = QStringLiteral("Meera");
    slip.employeeMiddleName = QStringLiteral("S");
    slip.employeeLastName = QStringLiteral("Kulkarni");
    slip.purpose = QStringLiteral("Official ");
    // The third item is empty, and expectedTexts skips empty items, so the print only has to show
    // the two real ones.
    slip.items = {QStringLiteral("Laptop (grey, 14 inch)"), QStringLiteral("Charger"), QString()};
    slip.visitorCardNumber = QStringLiteral("0017");
    if (withPhoto) {
        // A plain 240 by 320 fill is enough for pdfImageCount to find one more picture than on the
        // pass without a photo.
        slip.photo = QImage(240, 320, QImage::Format_RGB32);
        slip.photo.fill(QColor(0x88, 0x99, 0xaa));
    }
    return slip;
}

// Every field at the longest the entry panel lets a receptionist type.
GatePassSlip longestSlip()
{
    // This starts from the slip with a photo, so the longest rows also carry the photo box. Only
    // the number, names, company, department and items are lengthened; the rest stays as
    // sampleSlip sets it.
    GatePassSlip slip = sampleSlip(true);
    slip.gatePassNumber = 987654321;
    slip.visitorFirstName = QStringLiteral("Venkataraghavan");
    slip.visitorMiddleName = QStringLiteral("Subramaniam");
    slip.visitorLastName = QStringLiteral("Chandrasekharan");
    slip.company = QStringLiteral("Northern Railway Signalling and Telecom Workshops");
    slip.department = QStringLiteral("Materials Management and Stores");
    slip.items = {QStringLiteral("Measuring instruments kit"),
                  QStringLiteral("Spare signal relay boards"),
                  QStringLiteral("Laptop and two hard disks")};
    return slip;
}

// Collects every string that must appear somewhere in the pdfText output: the slip's own values,
// the fixed labels, the visitor name, and each non-empty item. Company and names go through
// simplified() and purpose through trimmed(), because the slip keeps the stray blanks typed at the
// desk.
QStringList expectedTexts(const GatePassSlip &slip)
{
    QStringList texts = {slip.passNumberText(),
                         slip.date,
                         slip.timeIn,
                         slip.company.simplified(),
                         slip.department,
                         slip.employeeName().simplified(),
                         slip.purpose.trimmed(),
                         slip.visitorCardNumber,
                         gatepass::kTitle,
                         gatepass::kNotTransferable,
                         gatepass::kReturnAtGate,
                         gatepass::kPassNo,
                         gatepass::kDate,
                         gatepass::kTimeIn,
                         gatepass::kTimeOut,
                         gatepass::kCardNo,
                         gatepass::kToSee,
                         gatepass::kPurpose,
                         gatepass::kItems,
                         gatepass::kOfficialSignature,
                         gatepass::kReceptionist};
    // pdftotext turns every run of blanks into one, so the name is looked for that way;
    // emptyMiddleNameLeavesTwoBlanks measures the blanks themselves.
    texts << slip.visitorName().simplified();
    for (const QString &item : slip.items) {
        if (!item.isEmpty())
            texts << item;
    }
    return texts;
}

// Builds a custom page of the given width and length in millimetres, with 4 mm margins on every
// side. The width goes into the page size name, for example "Roll 80 mm".
QPageLayout rollLayout(qreal widthMm, qreal lengthMm)
{
    return QPageLayout(QPageSize(QSizeF(widthMm, lengthMm), QPageSize::Millimeter,
                                 QStringLiteral("Roll %1 mm").arg(widthMm)),
                       QPageLayout::Portrait, QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
}

// Builds a standard sheet in either orientation with 10 mm margins, so the sheet rows differ from
// the roll rows in both paper and margin.
QPageLayout sheetLayout(QPageSize::PageSizeId id, QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(id), orientation, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

} // namespace

// Each row gives the paper, whether to use longestSlip, whether to add the photo, and a
// provisional number that replaces the real one when it is non-empty. The photo flag is ignored
// when longest is true, because longestSlip always carries a photo.
void GatePassPrintTest::printsOnePageOfText_data()
{
    QTest::addColumn<QPageLayout>("layout");
    QTest::addColumn<bool>("longest");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<QString>("provisional");

    const auto a4 = sheetLayout(QPageSize::A4, QPageLayout::Portrait);
    const auto a5 = sheetLayout(QPageSize::A5, QPageLayout::Portrait);
    QTest::newRow("A4") << a4 << false << false << QString();
    QTest::newRow("A4 with photo") << a4 << false << true << QString();
    QTest::newRow("A5") << a5 << false << false << QString();
    QTest::newRow("A5 with photo") << a5 << false << true << QString();
    QTest::newRow("A5 landscape") << sheetLayout(QPageSize::A5, QPageLayout::Landscape) << false
                                  << true << QString();
    QTest::newRow("80 mm roll") << rollLayout(80, 200) << false << false << QString();
    QTest::newRow("80 mm roll with photo") << rollLayout(80, 200) << false << true << QString();
    QTest::newRow("58 mm roll") << rollLayout(58, 200) << false << false << QString();
    // Too short for the pass at its natural size: it must shrink, not spill onto page two.
    QTest::newRow("80 mm roll cut short") << rollLayout(80, 90) << false << true << QString();
    QTest::newRow("A5 longest entries") << a5 << true << true << QString();
    QTest::newRow("58 mm roll longest entries") << rollLayout(58, 200) << true << true << QString();
    // Issued while no server answered: the provisional number where the number goes.
    QTest::newRow("A5 provisional") << a5 << false << true << QStringLiteral("P-front-desk-12");
    QTest::newRow("58 mm roll provisional")
        << rollLayout(58, 200) << false << false << QStringLiteral("P-front-desk-12");
}

void GatePassPrintTest::printsOnePageOfText()
{
    QFETCH(QPageLayout, layout);
    QFETCH(bool, longest);
    QFETCH(bool, photo);
    QFETCH(QString, provisional);
    GatePassSlip slip = longest ? longestSlip() : sampleSlip(photo);
    // With a provisional number the real number is set to 0. The expected number text then comes
    // from passNumberText on this changed slip.
    if (!provisional.isEmpty()) {
        slip.gatePassNumber = 0;
        slip.provisionalNumber = provisional;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pass.pdf"));

    // HighResolution lays the pass out at the printer's full device resolution rather than screen
    // resolution, as a real printer would.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // setPageLayout returns false when the printer rejects the layout. Checking it stops a row
    // from silently passing on the default page.
    QVERIFY(printer.setPageLayout(layout));
    QVERIFY(GatePassDocument(slip).paintOn(printer));

    // Exactly one page is required on every paper, including the 80 by 90 mm roll.
    QCOMPARE(pdfPageCount(path), 1);
    // The pass went onto the paper it was given.
    const QSizeF expected = layout.fullRectPoints().size();
    // fullRectPoints is the whole paper including margins, in points. The 1 point tolerance
    // absorbs rounding from millimetres: 80 mm is 80 / 25.4 × 72 ≈ 226.8 points.
    const QSizeF actual = pdfPageSize(path);
    QVERIFY2(qAbs(actual.width() - expected.width()) < 1
                 && qAbs(actual.height() - expected.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(actual.width()).arg(actual.height())));

    const QString printed = pdfText(path);
    const QStringList texts = expectedTexts(slip);
    // Each expected string is looked for as a substring of the whole page's text, so only presence
    // is checked, not order or position.
    for (const QString &expectedText : texts)
        QVERIFY2(printed.contains(expectedText),
                 qPrintable(QStringLiteral("'%1' not in: %2").arg(expectedText, printed)));
}

void GatePassPrintTest::emptyMiddleNameLeavesTwoBlanks()
{
    // pdftotext shows any gap between words as one blank, so the gap is measured: the
    // visitor's "Anil" and "Deshmane" stand two blanks apart, the employee's "Meera" and "S"
    // one blank, in the same type.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.pdf"));
    QVERIFY(GatePassDocument(sampleSlip()).writePdf(path));
    // Maps each word to its left and right edge. A word that occurs more than once keeps the span
    // of its last occurrence, because insert replaces.
    QHash<QString, std::pair<qreal, qreal>> spans;
    for (const PdfWord &word : pdfWords(path))
        spans.insert(word.text, {word.left, word.right});
    for (const char *name : {"Anil", "Deshmane", "Meera", "S"})
        QVERIFY2(spans.contains(QLatin1String(name)), name);
    // A gap is the right-hand word's left edge minus the left-hand word's right edge, in the units
    // pdfWords reports.
    const qreal visitorGap =
        spans[QStringLiteral("Deshmane")].first - spans[QStringLiteral("Anil")].second;
    const qreal employeeGap =
        spans[QStringLiteral("S")].first - spans[QStringLiteral("Meera")].second;
    // This guards the division below against a zero or negative gap.
    QVERIFY2(employeeGap > 0, qPrintable(QString::number(employeeGap)));
    // Dividing the two gaps cancels the type size. If one blank is 3 units wide, two blanks give 6
    // and a ratio of 2.0. The 1.7 to 2.3 window allows for rounding, while one blank (1.0) or
    // three blanks (3.0) fall outside it.
    const qreal ratio = visitorGap / employeeGap;
    QVERIFY2(ratio > 1.7 && ratio < 2.3, qPrintable(QString::number(ratio)));
}

void GatePassPrintTest::saveAsPdfWritesAnA5Pass()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gate pass 1047.pdf"));
    QVERIFY(GatePassDocument(sampleSlip(true)).writePdf(path));

    QCOMPARE(pdfPageCount(path), 1);
    const QSizeF size = pdfPageSize(path);
    // A5 is 148 by 210 mm; at 72 points to the inch that is about 419.5 by 595.3 points. writePdf
    // takes no layout, so it must choose A5 portrait itself.
    QVERIFY2(qAbs(size.width() - 419.5) < 1 && qAbs(size.height() - 595.3) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));

    const QString printed = pdfText(path);
    // The photo-less slip gives the same expected list, because expectedTexts never reads the
    // photo.
    const QStringList texts = expectedTexts(sampleSlip());
    for (const QString &expectedText : texts)
        QVERIFY2(printed.contains(expectedText), qPrintable(expectedText));
}

// Two targets that cannot become a written file: a path under a parent directory that does not
// exist, and a path that is already a directory.
void GatePassPrintTest::unwritablePdfGivesFalse_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("folder that does not exist") << QStringLiteral("missing/pass.pdf");
    QTest::newRow("a folder, not a file") << QStringLiteral("taken");
}

void GatePassPrintTest::unwritablePdfGivesFalse()
{
    QFETCH(QString, relativePath);
    QTemporaryDir dir;
    // "taken" is made for every row, but only the second row's path points at it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    const QString path = dir.filePath(relativePath);
    const GatePassDocument document(sampleSlip());

    QVERIFY(!document.writePdf(path));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Both writePdf and paintOn on a printer aimed at the same path must report failure.
    QVERIFY(!document.paintOn(printer));
    // No file may be left at the path. In the "taken" row the path is still the directory, not a
    // file.
    QVERIFY(!QFileInfo(path).isFile());
}

void GatePassPrintTest::printedPassCarriesEveryFixedTextAndThePhoto()
{
    QTemporaryDir dir;
    const QString withPhoto = dir.filePath(QStringLiteral("photo.pdf"));
    const QString withoutPhoto = dir.filePath(QStringLiteral("plain.pdf"));
    QVERIFY(GatePassDocument(sampleSlip(true)).writePdf(withPhoto));
    QVERIFY(GatePassDocument(sampleSlip(false)).writePdf(withoutPhoto));

    const QString printed = pdfText(withPhoto);
    // Each fixed text is compared after simplified(), because pdftotext joins runs of blanks.
    // kCredit is filled with kVersion, so the credit line must show this build's version.
    for (const QString &fixed :
         {gatepass::kPassNo, gatepass::kDate, gatepass::kVisitorName, gatepass::kToSee,
          gatepass::kPurpose, gatepass::kTimeIn, gatepass::kItems, gatepass::kCardNo,
          gatepass::kTitle, gatepass::kNotTransferable, gatepass::kReturnAtGate, gatepass::kTimeOut,
          gatepass::kOfficialSignature, gatepass::kReceptionist, gatepass::kCredit.arg(kVersion)})
        QVERIFY2(printed.contains(fixed.simplified()), qPrintable(fixed));

    // The photo is one picture more than the logo alone.
    QVERIFY(pdfImageCount(withoutPhoto) >= 1);
    // The check above keeps this comparison from passing with zero and one images.
    QCOMPARE(pdfImageCount(withPhoto), pdfImageCount(withoutPhoto) + 1);
}

void GatePassPrintTest::previewShowsTheLatestSlip()
{
    GatePassPreviewWindow window;
    QCOMPARE(window.objectName(), QStringLiteral("frmGatePassPrint"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Gate Pass"));
    window.preview(sampleSlip(true));
    // preview must make the window visible by itself, with no separate show call.
    QVERIFY(window.isVisible());
    QCOMPARE(window.pages()->pageCount(), 1);
    GatePassSlip next = sampleSlip(false);
    next.gatePassNumber = 1048;
    // A second preview replaces the slip rather than adding to it: the stored slip takes the new
    // number, and the preview still holds one page.
    window.preview(next);
    QCOMPARE(window.slip().gatePassNumber, 1048);
    QCOMPARE(window.pages()->pageCount(), 1);
}

QTEST_MAIN(GatePassPrintTest)
#include "tst_gatepassprint.moc"
