#pragma once

namespace kest {

// Key rules run on every character typed into a field. They get the character's code (its
// Unicode code point) and refuse it by setting the code to 0. Backspace is 8, Enter 13, the
// blank 32.
using KeyRule = void (*)(int &key);

// Letters only: keeps Backspace, 65..91 and 96..122 ("[" and "`" slip through with them), and
// beyond ASCII the letters and combining marks of every script (é, ñ, ß, Devanagari).
void lettersOnly(int &key);

// Digits only: keeps 48..57; Backspace and Enter are refused as well.
void digitsOnly(int &key);

// A new user's password: refuses Backspace, the blank and 65..91 (capitals and "["), so a
// password is typed in lower case and cannot be corrected, only retyped after Refresh.
void newPasswordKeys(int &key);

} // namespace kest
