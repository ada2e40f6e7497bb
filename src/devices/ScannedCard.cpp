/*
 * Reads the first card that a card scanner leaves in table KEST of its Jet file. read asks
 * MdbTableReader for that table within limits on rows, time and size, and folds the reader's
 * failures into the few the desk tells apart. It then finds the four columns by name and copies
 * the first row into a ScannedCard. cardFile picks the file to read, and message words a failure
 * for the desk.
 */
#include "devices/ScannedCard.h"

#include "desk/Settings.h"

#include <QDir>

namespace kest {

namespace {

const QString kCardTable = QStringLiteral("KEST");
const QString kDefaultCardFile = QStringLiteral("KEST.mdb");
// The columns copied, by name: the scanner's table holds others between them.
const char *const kColumns[] = {"name", "company", "address1", "tel"};
// The first card is all that is used; a large file is not read to its end.
constexpr int kCardsRead = 1;

} // namespace

const QString ScannedCardReader::kSettingsKey = QStringLiteral("scanner/card_file");

ScannedCardReader::ScannedCardReader(MdbTableReader reader)
    : m_reader(std::move(reader))
{
}

QString ScannedCardReader::cardFile(const Settings &settings)
{
    const QString named = settings.value(kSettingsKey).toString();
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(kDefaultCardFile);
}

ScannedCardReader::Result ScannedCardReader::read(const QString &file) const
{
    Result result;
    // The limits are at most one row, 15 seconds and 16 MiB (16 << 20 = 16,777,216 bytes); a file
    // that breaks any of them is reported as not readable.
    MdbTableReader::Limits limits;
    limits.maxRows = kCardsRead;
    limits.timeoutMs = 15000;
    limits.maxBytes = qint64(16) << 20;
    const MdbTableReader::Result read = m_reader.read(file, {kCardTable}, limits);
    switch (read.failure) {
    case MdbTableReader::Failure::None:
        break;
    case MdbTableReader::Failure::FileMissing:
        result.failure = Failure::FileMissing;
        return result;
    case MdbTableReader::Failure::TableMissing:
        result.failure = Failure::TableMissing;
        return result;
    // Every other failure of the reader, including the reader itself being absent, reaches the
    // desk as one case: the file could not be read.
    case MdbTableReader::Failure::NotReadable:
    case MdbTableReader::Failure::RowsMissing:
    case MdbTableReader::Failure::TimedOut:
    case MdbTableReader::Failure::TooLarge:
    case MdbTableReader::Failure::ReaderMissing:
        result.failure = Failure::NotReadable;
        return result;
    }
    // Only table KEST was asked for, so the first table returned is taken as that table.
    const MdbTable &table = read.tables.constFirst();
    int index[std::size(kColumns)];
    // index[i] is the position of kColumns[i] in the table; a missing column is reported the same
    // way as a missing table.
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        index[i] = table.columnIndex(QLatin1String(kColumns[i]));
        if (index[i] < 0) {
            result.failure = Failure::TableMissing;
            return result;
        }
    }
    if (table.rows.isEmpty()) {
        result.failure = Failure::NoCard;
        return result;
    }
    const QVariantList &row = table.rows.constFirst();
    // Whatever the column's type, its value as text; NULL as the empty text.
    const auto text = [&](int column) {
        const QVariant &value = row.at(index[column]);
        return value.isNull() ? QString() : value.toString();
    };
    // Positions 0 to 3 follow the order of kColumns, so address1 fills address and tel fills
    // telephone.
    result.card = ScannedCard{text(0), text(1), text(2), text(3)};
    return result;
}

QString ScannedCardReader::message(Failure failure, const QString &file)
{
    const QString shown = QDir::toNativeSeparators(file);
    switch (failure) {
    case Failure::None:
        break;
    case Failure::FileMissing:
        return tr("The card scanner file %1 was not found. Scan the card first.").arg(shown);
    case Failure::NotReadable:
        return tr("The card scanner file %1 could not be read: it is damaged or not a card "
                  "scanner file.")
            .arg(shown);
    case Failure::TableMissing:
        return tr("The card scanner file %1 holds no card table.").arg(shown);
    case Failure::NoCard:
        return tr("The card scanner file %1 holds no card. Scan the card first.").arg(shown);
    }
    // Failure::None has no message and gives the empty text.
    return {};
}

} // namespace kest
