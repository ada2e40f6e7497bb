/*
 * Takes the scrambling key from the settings and applies the old XOR scramble, which is still used
 * to check passwords stored before hashing.
 */
#include "session/Scramble.h"

#include "desk/Settings.h"

namespace kest {

QString scrambleKey(const Settings &settings)
{
    const QString key = settings.value(kScrambleKeySetting).toString();
    // An empty setting falls back to the built-in key, as scramble() itself does.
    return key.isEmpty() ? kDefaultScrambleKey : key;
}

QString scramble(const QString &text, const QString &key)
{
    const QString &stream = key.isEmpty() ? kDefaultScrambleKey : key;
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t data = text.at(k).unicode();
        // The key repeats: with a 4-letter key, positions 0, 4 and 8 all use its first letter.
        const char16_t letter = stream.at(k % stream.size()).unicode();
        // Worked byte by byte, little-endian; a key letter outside ASCII still gives a byte.
        const int low = ((data & 0xFF) ^ ((letter & 0xFF) - 38)) & 0xFF;
        const int high = ((data >> 8) ^ ((letter >> 8) + 38)) & 0xFF;
        result[k] = QChar(char16_t((high << 8) | low));
    }
    return result;
}

} // namespace kest
