#pragma once

#include "jet/MdbTableReader.h"

#include <QCoreApplication>
#include <QString>

namespace kest {

class Settings;

// The fields of a scanned business card, as the card scanner's program leaves them in table
// KEST of its Jet file (KEST.mdb). A NULL column reads as the empty text.
struct ScannedCard
{
    QString name;
    QString company;
    QString address;
    QString telephone;
};

// "&Update Visitor Record": reads the first card of the scanner's file. Nothing is written.
class ScannedCardReader
{
    Q_DECLARE_TR_FUNCTIONS(ScannedCardReader)
public:
    enum class Failure {
        None,
        FileMissing,
        NotReadable,
        TableMissing, // no table KEST, or one without a column the desk reads
        NoCard, // the table holds no row
    };
    struct Result
    {
        Failure failure = Failure::None;
        ScannedCard card;
        bool ok() const { return failure == Failure::None; }
    };

    explicit ScannedCardReader(MdbTableReader reader = MdbTableReader());

    // KEST.mdb in the program's folder, or the file the settings name ([scanner] card_file).
    static QString cardFile(const Settings &settings);
    static const QString kSettingsKey;

    Result read(const QString &file) const;

    // The message that tells the desk why no card was read, naming the file.
    static QString message(Failure failure, const QString &file);

private:
    MdbTableReader m_reader;
};

} // namespace kest
