#include "input/KeyFilters.h"

#include <QChar>

namespace kest {

void lettersOnly(int &key)
{
    const int code = key;
    if (code == 8 || (code >= 65 && code <= 91) || (code >= 96 && code <= 122))
        return;
    // Beyond ASCII a letter is a letter of any script, with the marks that scripts such as
    // Devanagari write their vowels with: "José Nuñez" keeps every letter.
    const auto c = char32_t(code);
    if (code > 127 && (QChar::isLetter(c) || QChar::isMark(c)))
        return;
    key = 0;
}

void digitsOnly(int &key)
{
    if (key < 48 || key > 57)
        key = 0;
}

void newPasswordKeys(int &key)
{
    const int code = key;
    if (code == 8 || code == 32 || (code >= 65 && code <= 91))
        key = 0;
}

} // namespace kest
