#pragma once

#include <QString>

namespace kest {

// Passwords are stored as Argon2id hash strings (libsodium's crypto_pwhash_str), which carry
// their own salt and cost. Anything else found in login.user_pwd is an old scrambled value.
class PasswordHash
{
public:
    // A new hash of `password`; empty when libsodium cannot work (out of memory).
    static QString make(const QString &password);
    // Whether a stored value is a hash string rather than an old scrambled value.
    static bool isHash(const QString &stored);
    // Whether `password` is the one `hash` was made from. Uses libsodium's verify.
    static bool verify(const QString &hash, const QString &password);
};

} // namespace kest
