#include "input/KeyFilters.h"

namespace kest {

void lettersOnly(int &key)
{
    const int code = key;
    if (code == 8 || (code >= 65 && code <= 91) || (code >= 96 && code <= 122))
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
