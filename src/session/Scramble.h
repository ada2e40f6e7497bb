#pragma once

#include <QString>

namespace kest {

class Settings;

// Where the scrambling key is kept, and the key used when the setting names none.
inline const QString kScrambleKeySetting = QStringLiteral("security/scrambleKey");
inline const QString kDefaultScrambleKey = QStringLiteral("BrightOakLantern");

// The scrambling key from the settings; the usual key when none (or an empty one) is set.
QString scrambleKey(const Settings &settings);

// The old password scrambling, kept only to check passwords of rows stored before passwords
// were hashed. Each 16-bit code unit is combined with the key letter at its position (the key
// repeats): the low byte with (letter - 38), the high byte with (letter's high byte + 38).
// The result has as many code units as `text`; scrambling twice gives `text` back.
// An empty key counts as the usual key.
QString scramble(const QString &text, const QString &key = kDefaultScrambleKey);

} // namespace kest
