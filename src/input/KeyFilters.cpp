#include "input/KeyFilters.h"

namespace kest {

void alfa_press(int &KeyAscii)
{
    const int code = KeyAscii;
    if (code == 8 || (code >= 65 && code <= 91) || (code >= 96 && code <= 122))
        return;
    KeyAscii = 0;
}

void numeric_press(int &KeyAscii)
{
    if (KeyAscii < 48 || KeyAscii > 57)
        KeyAscii = 0;
}

void password_press(int &KeyAscii)
{
    const int code = KeyAscii;
    if (code == 8 || code == 32 || (code >= 65 && code <= 91))
        KeyAscii = 0;
}

} // namespace kest
