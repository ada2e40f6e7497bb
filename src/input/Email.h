#pragma once

#include <QString>

namespace kest {

// The desk's check of a mail address: an "@" and a dot, at least 6 characters, one "@" only,
// no blank and a dot after it, no double quote, none of !#$%^&*()=+{}[]|\;:'/?>,< or the
// blank, and no "..". Nothing more: "a@.bc", ".a@b.c" and "ab@c.d." pass.
bool isValidEmail(const QString &address);

} // namespace kest
