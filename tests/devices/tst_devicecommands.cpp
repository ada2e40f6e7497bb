// The Setting menu and the device commands of the Options menu: the scanned card into the
// visitor entry, the programs' paths, starting the programs, and loading a picture.
#include "../visitors/VisitorFixtures.h"
#include "desk/Settings.h"
#include "devices/DeviceCommands.h"
#include "devices/DevicePathStore.h"
#include "devices/PictureFile.h"
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/TestDesk.h"
#include "visitors/GatePassDocument.h"
#include "visitors/GatePassWindow.h"
#include "visitors/VisitorEntryPanel.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace kest;
using namespace kest::test;

namespace {

// kFixtures and kReaderProgram come from build definitions. The two messages are compared word for
// word with what the commands show, so they must match that text exactly as written.
const QString kFixtures = QStringLiteral(KEST_FIXTURES_DIR);
const QString kReaderProgram = QStringLiteral(KEST_MDB_DUMP);
const QString kScannerMissing = QStringLiteral("Please Installed the syscanbcren software");
const QString kCameraMissing = QStringLiteral("Please Install the webcam software");

// A one-pixel GIF: Qt reads GIF files but does not write them.
const QByteArray kGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

// Returns false when the file cannot be opened or a write is short. When executable is asked, the
// result is that of setPermissions, which leaves only owner read, write and execute. The file is
// closed before its permissions change.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable
        || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A desk wired the way the window wires it: a visitor panel, the device commands, a card reader
// over the dump program and a scripted file chooser. Each test builds its own.
struct DeviceDesk
{
    TestDesk desk;
    // Members start in declaration order, so desk and its ctx exist before panel and commands are
    // built with them.
    VisitorEntryPanel panel{desk.ctx};
    DeviceCommands commands{desk.ctx, nullptr};
    // Taken front to back by the chooser; an empty entry, or running out of answers, stands for a
    // cancelled dialog.
    QStringList answers; // what the file dialogs answer, in turn
    QStringList asked; // the filters they were shown

    DeviceDesk()
    {
        seedStaff(desk.database);
        panel.prepareAtStartUp();
        // What the window does with what the commands hand over.
        QObject::connect(&commands, &DeviceCommands::entryWanted, &panel, &Panel::showAlone);
        QObject::connect(&commands, &DeviceCommands::pictureLoaded, &panel,
                         &VisitorEntryPanel::showLoadedPicture);
        QObject::connect(
            &commands, &DeviceCommands::cardRead, &panel, [this](const ScannedCard &card) {
                panel.fillFromCard(card.name, card.company, card.address, card.telephone);
            });
        commands.setCardReader(ScannedCardReader(MdbTableReader(kReaderProgram)));
        // The chooser ignores its first argument, records the filter it was shown and returns the
        // next scripted answer.
        commands.setFileChooser([this](const QString &, const QString &filter) {
            asked << filter;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    QLineEdit *edit(const char *name) const
    {
        return panel.findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    QString address() const
    {
        return panel.findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"))->toPlainText();
    }
    void setText(const char *name, const QString &text) const { edit(name)->setText(text); }
    // Returns the first column of every row of the named table, which the test gives as a fixed
    // name.
    QStringList pathRows(const char *table) const
    {
        QStringList paths;
        for (const QStringList &row :
             desk.database.rows(QStringLiteral("select path from %1").arg(QLatin1String(table))))
            paths << row.first();
        return paths;
    }
    // Stored under the reader's own settings key, so the next updateVisitorRecord reads this file.
    void useCardFile(const QString &path)
    {
        desk.settings.setValue(ScannedCardReader::kSettingsKey, path);
    }
    // The four fields a card fills and two it leaves alone.
    QStringList fields() const
    {
        // Order: first name, company, address, telephone, then the middle and last names that a
        // card leaves alone.
        return {edit("txtVisitorFirstName")->text(),
                edit("txtCompany")->text(),
                address(),
                edit("txtcontact")->text(),
                edit("txtVisitorMiddleName")->text(),
                edit("txtVisitorLastName")->text()};
    }
};

} // namespace

class DeviceCommandsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scannedCardFillsTheFourFields();
    void cardValuesAreTakenWholeBeyondTheTypingLimits();
    void scannedCardThatCannotBeReadChangesNothing_data();
    void scannedCardThatCannotBeReadChangesNothing();
    void pathSettingReplacesAndCancelRemoves();
    void programIsStartedDetachedWithoutAShell();
    void programThatCannotStartIsReported_data();
    void programThatCannotStartIsReported();
    void picturesOfEachFormatLoad_data();
    void picturesOfEachFormatLoad();
    void brokenPictureLeavesThePhotoBox();
    void cancelEmptiesThePhotoBox();
    void largePhotoIsScaledOnceAndPrinted();

private:
    // One folder for the whole class, so files from earlier slots or data rows stay in it unless
    // removed.
    QTemporaryDir m_dir;
};

void DeviceCommandsTest::initTestCase()
{
    // Every later slot relies on this folder, the dump program and the three fixture files; when
    // one is missing, the run stops here.
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(kReaderProgram).isExecutable());
    KEST_REQUIRE_FIXTURES(QStringLiteral("KEST.mdb"), QStringLiteral("KEST-empty.mdb"),
                          QStringLiteral("db2.mdb"));
}

void DeviceCommandsTest::scannedCardFillsTheFourFields()
{
    DeviceDesk d;
    d.useCardFile(QDir(kFixtures).filePath(QStringLiteral("KEST.mdb")));
    // Middle and last names typed before the read must stay, while the four card fields are
    // replaced.
    d.setText("txtVisitorMiddleName", QStringLiteral("K"));
    d.setText("txtVisitorLastName", QStringLiteral("Rao"));
    d.commands.updateVisitorRecord();
    // No message at all means the card was read without complaint.
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QCOMPARE(d.fields(),
             (QStringList{QStringLiteral("Meera"), QStringLiteral("Lakeside Textiles"),
                          QStringLiteral("14 Canal Street, Pune"), QStringLiteral("02025550143"),
                          QStringLiteral("K"), QStringLiteral("Rao")}));

    // The telephone keeps its zero on the pass too.
    d.setText("txtVisitorcardno", QStringLiteral("0001"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtpurpose"))->setCurrentIndex(0);
    d.panel.findChild<QComboBox *>(QStringLiteral("txtDeptName"))
        ->setEditText(QStringLiteral("FIN"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtEmpFirst"))
        ->setEditText(QStringLiteral("Ravi"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtEmpMiddle"))
        ->setEditText(QStringLiteral("Kumar"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtEmpLast"))
        ->setEditText(QStringLiteral("Nair"));
    d.setText("txtEmail", QStringLiteral("ravi.nair@example.com"));
    d.setText("txtDept", QStringLiteral("Finance"));
    d.setText("txtEmpID", QStringLiteral("E1"));
    // The single false answers the material question, so issuing goes on without item entry.
    d.desk.messenger.answers = {false}; // no material carried
    d.panel.issueGatePass();
    // The stored row keeps the card's telephone as text with its leading zero.
    QCOMPARE(d.desk.database.rows(QStringLiteral("select first_name, contact_no, address "
                                                 "from visitor_information")),
             (QList<QStringList>{{QStringLiteral("Meera"), QStringLiteral("02025550143"),
                                  QStringLiteral("14 Canal Street, Pune")}}));
}

void DeviceCommandsTest::cardValuesAreTakenWholeBeyondTheTypingLimits()
{
    DeviceDesk d;
    // 27 characters and 14 digits lie past the typing limits of 15 and 12 checked below, yet
    // fillFromCard keeps them whole.
    const QString name = QStringLiteral("Venkataramanan Subrahmanyam"); // 27 characters
    const QString telephone = QStringLiteral("00912025550143"); // 14 digits
    d.panel.fillFromCard(name, QStringLiteral("Acme"), QStringLiteral("1 Road"), telephone);
    QCOMPARE(d.edit("txtVisitorFirstName")->text(), name);
    QCOMPARE(d.edit("txtcontact")->text(), telephone);
    // Emptied, the fields take as many characters as typing allows.
    d.panel.refresh();
    QCOMPARE(d.edit("txtVisitorFirstName")->maxLength(), 15);
    QCOMPARE(d.edit("txtcontact")->maxLength(), 12);
}

// A relative file is made in the test folder: "-" makes no file, "0" an empty file, and any other
// bytes are written as given. An absolute fixture path is used as it is.
void DeviceCommandsTest::scannedCardThatCannotBeReadChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // written to `file` in a folder of the test
    QTest::addColumn<QString>("message");
    QFile fixture(QDir(kFixtures).filePath(QStringLiteral("KEST.mdb")));
    const QByteArray scanner = fixture.open(QIODevice::ReadOnly) ? fixture.readAll() : QByteArray();
    QByteArray garbled = scanner;
    // Inverts every 13th byte from byte 0 on, so the header is damaged as well as the pages.
    for (qsizetype i = 0; i < garbled.size(); i += 13)
        garbled[i] = char(~garbled.at(i));
    const QString notRead = QStringLiteral("could not be read");
    QTest::newRow("no scanner file")
        << QStringLiteral("KEST.mdb") << QByteArray("-") << QStringLiteral("was not found");
    QTest::newRow("scanner file without cards")
        << QDir(kFixtures).filePath(QStringLiteral("KEST-empty.mdb")) << QByteArray()
        << QStringLiteral("holds no card");
    QTest::newRow("desk file without the card table")
        << QDir(kFixtures).filePath(QStringLiteral("db2.mdb")) << QByteArray()
        << QStringLiteral("holds no card table");
    QTest::newRow("zero-length copy") << QStringLiteral("KEST.mdb") << QByteArray("0") << notRead;
    // A copy cut to 10000 bytes cannot be read at all, while one cut to 40000 bytes opens but
    // lacks the table, which gives a different message.
    QTest::newRow("copy cut in its first pages")
        << QStringLiteral("KEST.mdb") << scanner.left(10000) << notRead;
    QTest::newRow("copy cut before the table") << QStringLiteral("KEST.mdb") << scanner.left(40000)
                                               << QStringLiteral("holds no card table");
    QTest::newRow("garbled copy") << QStringLiteral("KEST.mdb") << garbled << notRead;
}

void DeviceCommandsTest::scannedCardThatCannotBeReadChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QString path = file;
    if (QDir::isRelativePath(file)) {
        path = m_dir.filePath(file);
        // Removes what an earlier data row left in the shared folder, so "-" really means no file.
        QFile::remove(path);
        if (content == "0")
            QVERIFY(writeFile(path, {}));
        else if (content != "-")
            QVERIFY(writeFile(path, content));
    }
    DeviceDesk d;
    d.useCardFile(path);
    d.setText("txtVisitorFirstName", QStringLiteral("Asha"));
    d.setText("txtcontact", QStringLiteral("0123"));
    const QStringList before = d.fields();
    d.commands.updateVisitorRecord();
    // Fields unchanged, and exactly one message naming both the problem and the path in native
    // separators.
    QCOMPARE(d.fields(), before);
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    const QString shown = d.desk.messenger.shown.constFirst().text;
    QVERIFY2(shown.contains(message) && shown.contains(QDir::toNativeSeparators(path)),
             qPrintable(shown));
}

void DeviceCommandsTest::pathSettingReplacesAndCancelRemoves()
{
    DeviceDesk d;
    const QString first = QStringLiteral("/opt/scan/syscan");
    const QString second = QStringLiteral("/opt/scan it/it's \"new\"; scan");
    // Answers in turn: a plain path, a path with a blank, quotes and a semicolon, a cancel, and
    // then the camera path.
    d.answers = {first, second, QString(), QStringLiteral("/opt/cam/webcam")};
    d.commands.choosePath(DeviceProgram::CardScanner);
    // Each choice replaces the table's row, so it holds one path, never two.
    QCOMPARE(d.pathRows("scanner_path"), QStringList{first});
    d.commands.choosePath(DeviceProgram::CardScanner);
    QCOMPARE(d.pathRows("scanner_path"), QStringList{second});
    QCOMPARE(DevicePathStore(d.desk.database.db()).programPath(DeviceProgram::CardScanner).value,
             std::optional<QString>(second));
    // A cancel removes the stored path rather than keeping the old one.
    d.commands.choosePath(DeviceProgram::CardScanner); // cancelled
    QCOMPARE(d.pathRows("scanner_path"), QStringList{});
    QVERIFY(!DevicePathStore(d.desk.database.db()).programPath(DeviceProgram::CardScanner).value);
    d.commands.choosePath(DeviceProgram::Camera);
    QCOMPARE(d.pathRows("web_cam_path"), QStringList{QStringLiteral("/opt/cam/webcam")});
    // Choosing the camera path leaves the scanner table untouched.
    QCOMPARE(d.pathRows("scanner_path"), QStringList{});
    // With no path stored, starting the scanner does nothing and says nothing.
    d.commands.launch(DeviceProgram::CardScanner);
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

void DeviceCommandsTest::programIsStartedDetachedWithoutAShell()
{
    // A folder and a program whose names a shell would read as commands.
    const QString folder =
        m_dir.filePath(QStringLiteral("cam folder; touch pwned $(touch pwned2)"));
    QVERIFY(QDir().mkpath(folder));
    const QString marker = m_dir.filePath(QStringLiteral("started"));
    const QString program = QDir(folder).filePath(QStringLiteral("snap `touch pwned3` & it.sh"));
    // The script writes its working folder to a .tmp file and then renames it, so the marker
    // appears only once it is complete. The single quotes hold the marker path together inside the
    // script.
    QVERIFY(writeFile(program,
                      "#!/bin/sh\npwd > '" + marker.toUtf8() + ".tmp' && mv '" + marker.toUtf8()
                          + ".tmp' '" + marker.toUtf8() + "'\n",
                      true));
    DeviceDesk d;
    QVERIFY(
        DevicePathStore(d.desk.database.db()).setProgramPath(DeviceProgram::Camera, program).ok());
    // The program is started detached, so the test polls for the marker for up to ten seconds.
    d.commands.launch(DeviceProgram::Camera);
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    // It ran in its own folder, and nothing else ran.
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    // Canonical paths compare the script's working folder with the folder that holds it, whatever
    // links or relative forms are involved.
    QCOMPARE(QFileInfo(QString::fromUtf8(ran.readAll()).trimmed()).canonicalFilePath(),
             QFileInfo(folder).canonicalFilePath());
    // None of the touch commands written into the names left a file in the test folder, the
    // program folder or the current folder.
    for (const QString &folderChecked : {m_dir.path(), folder, QDir::currentPath()})
        for (const char *name : {"pwned", "pwned2", "pwned3"})
            QVERIFY(!QFile::exists(QDir(folderChecked).filePath(QLatin1String(name))));
}

void DeviceCommandsTest::programThatCannotStartIsReported_data()
{
    // The program is kept as an int and turned back into DeviceProgram when launched.
    QTest::addColumn<int>("program");
    QTest::addColumn<QString>("path"); // relative: made in the test's folder as `kind`
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const int scanner = int(DeviceProgram::CardScanner);
    const int camera = int(DeviceProgram::Camera);
    QTest::newRow("scanner program missing")
        << scanner << QStringLiteral("/nowhere/syscan.exe") << QString() << kScannerMissing;
    QTest::newRow("camera program missing")
        << camera << QStringLiteral("/nowhere/webcam") << QString() << kCameraMissing;
    QTest::newRow("scanner path not executable")
        << scanner << QStringLiteral("plain.txt") << QStringLiteral("file") << kScannerMissing;
    QTest::newRow("camera path a folder")
        << camera << QStringLiteral("a-folder") << QStringLiteral("folder") << kCameraMissing;
    // A null path here becomes an empty text at the insert below.
    QTest::newRow("empty stored path") << scanner << QString() << QString() << kScannerMissing;
}

void DeviceCommandsTest::programThatCannotStartIsReported()
{
    QFETCH(int, program);
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString stored = path;
    if (kind == QLatin1String("file")) {
        stored = m_dir.filePath(path);
        QVERIFY(writeFile(stored, "#!/bin/sh\nexit 0\n"));
    } else if (kind == QLatin1String("folder")) {
        stored = m_dir.filePath(path);
        QVERIFY(QDir().mkpath(stored));
    }
    DeviceDesk d;
    // Stored straight into the table: an empty path is a row the setting never writes.
    const char *table =
        program == int(DeviceProgram::CardScanner) ? "scanner_path" : "web_cam_path";
    KEST_VERIFY_SQL(d.desk.database,
                    QStringLiteral("insert into %1 (path) values (?)").arg(QLatin1String(table)),
                    {QString(stored.isNull() ? QStringLiteral("") : stored)});
    d.commands.launch(DeviceProgram(program));
    // Exactly one message, with the program's own text and the KEST title.
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QCOMPARE(d.desk.messenger.shown.constFirst().text, message);
    QCOMPARE(d.desk.messenger.shown.constFirst().title, QStringLiteral("KEST"));
}

void DeviceCommandsTest::picturesOfEachFormatLoad_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("JPEG") << QStringLiteral("jpg");
    QTest::newRow("BMP") << QStringLiteral("bmp");
    QTest::newRow("GIF") << QStringLiteral("gif");
    QTest::newRow("PNG") << QStringLiteral("png");
}

// A 300x400 filled picture, saved in the format its extension names; the GIF is written from kGif,
// which QImage cannot save.
void DeviceCommandsTest::picturesOfEachFormatLoad()
{
    QFETCH(QString, format);
    const QString path = m_dir.filePath(QStringLiteral("visitor.") + format);
    if (format == QLatin1String("gif")) {
        QVERIFY(writeFile(path, kGif));
    } else {
        QImage picture(300, 400, QImage::Format_RGB32);
        picture.fill(QColor(0x33, 0x66, 0x99));
        QVERIFY(picture.save(path));
    }
    DeviceDesk d;
    d.answers = {path};
    d.commands.loadPicture();
    QVERIFY(d.desk.messenger.shown.isEmpty());
    QVERIFY(!d.panel.photo().isNull());
    QVERIFY(!d.panel.findChild<QLabel *>(QStringLiteral("pictureVistSystem"))->pixmap().isNull());
    QCOMPARE(d.edit("txtpath")->text(), path);
    // The chosen path is shown in txtpath and recorded as one imagelibrary row.
    QCOMPARE(d.pathRows("imagelibrary"), QStringList{path});
    // The dialog offers each of the formats.
    QVERIFY(d.asked.constFirst().contains(QStringLiteral("*.") + format));
}

void DeviceCommandsTest::brokenPictureLeavesThePhotoBox()
{
    const QString good = m_dir.filePath(QStringLiteral("good.png"));
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(good));
    const QString broken = m_dir.filePath(QStringLiteral("broken.jpg"));
    // JPEG start bytes followed by text, repeated 20 times, give a file that cannot be decoded.
    QVERIFY(writeFile(broken, QByteArray("\xff\xd8\xff\xe0 not really a JPEG").repeated(20)));
    DeviceDesk d;
    // The good picture loads first, then the broken one, in the same desk.
    d.answers = {good, broken};
    d.commands.loadPicture();
    const QImage shown = d.panel.photo();
    QVERIFY(!shown.isNull());
    d.commands.loadPicture();
    // One message naming the broken file; photo, path field and library rows stay as the good load
    // left them.
    QCOMPARE(d.desk.messenger.shown.size(), 1);
    QVERIFY(d.desk.messenger.shown.constFirst().text.contains(broken));
    QCOMPARE(d.panel.photo(), shown);
    QCOMPARE(d.edit("txtpath")->text(), good);
    QCOMPARE(d.pathRows("imagelibrary"), QStringList{good});
}

void DeviceCommandsTest::cancelEmptiesThePhotoBox()
{
    const QString good = m_dir.filePath(QStringLiteral("again.png"));
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QVERIFY(picture.save(good));
    DeviceDesk d;
    // A good load and then a cancel: the photo is cleared and an empty path is recorded, giving
    // two rows, with no message.
    d.answers = {good, QString()};
    d.commands.loadPicture();
    d.commands.loadPicture(); // cancelled
    QVERIFY(d.panel.photo().isNull());
    QCOMPARE(d.pathRows("imagelibrary"), (QStringList{good, QString()}));
    QVERIFY(d.desk.messenger.shown.isEmpty());
}

void DeviceCommandsTest::largePhotoIsScaledOnceAndPrinted()
{
    // A 24-megapixel photo from a camera.
    const QString path = m_dir.filePath(QStringLiteral("camera.jpg"));
    {
        // 6000x4000 in grayscale at quality 50 keeps the file small while still being far larger
        // than the limit checked below.
        QImage photo(6000, 4000, QImage::Format_Grayscale8);
        photo.fill(0x80);
        QImageWriter writer(path, "jpeg");
        writer.setQuality(50);
        QVERIFY2(writer.write(photo), qPrintable(writer.errorString()));
    }
    DeviceDesk d;
    d.answers = {path};
    d.commands.loadPicture();
    const QImage loaded = d.panel.photo();
    QVERIFY(!loaded.isNull());
    QVERIFY2(loaded.width() <= 1280 && loaded.height() <= 1280,
             qPrintable(QStringLiteral("%1x%2").arg(loaded.width()).arg(loaded.height())));
    // The 3:2 shape survives scaling: at 1280x853, width*2 is 2560 and height*3 is 2559, a
    // difference of 1.
    QVERIFY(qAbs(loaded.width() * 2 - loaded.height() * 3) <= 3); // its shape kept

    // The slip of the next pass carries it, and so does the printed page.
    d.desk.messenger.answers = {false};
    d.panel.findChild<QLineEdit *>(QStringLiteral("txtVisitorFirstName"))
        ->setText(QStringLiteral("Priya"));
    d.setText("txtVisitorLastName", QStringLiteral("Menon"));
    d.setText("txtCompany", QStringLiteral("Sunrise Traders"));
    d.setText("txtcontact", QStringLiteral("04842345678"));
    d.panel.findChild<QPlainTextEdit *>(QStringLiteral("txtAddr"))
        ->setPlainText(QStringLiteral("12 Lake Road"));
    d.setText("txtVisitorcardno", QStringLiteral("7"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtpurpose"))->setCurrentIndex(0);
    d.panel.findChild<QComboBox *>(QStringLiteral("txtDeptName"))
        ->setEditText(QStringLiteral("FIN"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtEmpFirst"))
        ->setEditText(QStringLiteral("Ravi"));
    d.panel.findChild<QComboBox *>(QStringLiteral("txtEmpLast"))
        ->setEditText(QStringLiteral("Nair"));
    d.setText("txtEmail", QStringLiteral("ravi.nair@example.com"));
    d.setText("txtDept", QStringLiteral("Finance"));
    d.setText("txtEmpID", QStringLiteral("E1"));
    d.panel.issueGatePass();
    // The issue opens a slip window whose photo is the very image loaded earlier, not a second
    // scaling of the file.
    QVERIFY2(d.panel.slipWindow(), "no slip was shown");
    QCOMPARE(d.panel.slipWindow()->slip().photo, loaded);
    GatePassSlip withoutPhoto = d.panel.slipWindow()->slip();
    withoutPhoto.photo = QImage();
    const auto imagesPrinted = [&](const GatePassSlip &slip, const QString &name) {
        const QString pdf = m_dir.filePath(name);
        if (!GatePassDocument(slip).writePdf(pdf))
            return -1;
        return pdfImageCount(pdf);
    };
    // The same slip, printed with and without its photo, is compared. -1 means the PDF was not
    // written, and fewer than 1 image means the counting tool did not run.
    const int plain = imagesPrinted(withoutPhoto, QStringLiteral("plain.pdf"));
    QVERIFY2(plain >= 1, "pdfimages did not run");
    // The photo adds exactly one image to the printed page.
    QCOMPARE(imagesPrinted(d.panel.slipWindow()->slip(), QStringLiteral("photo.pdf")), plain + 1);
    d.panel.slipWindow()->close();
}

// Runs the slots with a full GUI application, which the panel and slip window need.
QTEST_MAIN(DeviceCommandsTest)
#include "tst_devicecommands.moc"
