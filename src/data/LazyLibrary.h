#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>

namespace kest {

// A shared library opened the first time one of its functions is called, not when the program
// starts. The PostgreSQL client, libcurl and GMime bring in TLS, Kerberos, LDAP, GnuPG and more:
// opened with the program, they were a third of its start-up, on a desk that may never mail or
// meet a PostgreSQL server.
//
// The library's functions are declared in namespace kest under their own names
// (KEST_LAZY_FUNCTION), so a call in kest's code, and the library's own macros that call
// functions (GMIME_TYPE_MESSAGE ...), find them before the library's global declarations.
class LazyLibrary
{
public:
    // `soname`: the name the linker records for the library ("libpq.so.5").
    explicit LazyLibrary(const char *soname)
        : m_soname(soname)
    {
    }

    // The address of one of the library's functions, opening the library first. A library or
    // function that is not there ends the program with a message that names it, as the
    // dynamic loader refused to start a program linked to a missing library.
    void *resolve(const char *function);

private:
    const char *m_soname;
    std::once_flag m_opened;
    void *m_handle = nullptr;
};

namespace lazy {

template<std::size_t N>
struct FunctionName
{
    constexpr FunctionName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

template<LazyLibrary &library, FunctionName name, typename Pointer>
struct Function;

// A function of fixed arguments: resolved once, on its first call.
template<LazyLibrary &library, FunctionName name, typename Result, typename... Arguments>
struct Function<library, name, Result (*)(Arguments...)>
{
    using Pointer = Result (*)(Arguments...);
    Result operator()(Arguments... arguments) const
    {
        return pointer()(std::forward<Arguments>(arguments)...);
    }
    static Pointer pointer()
    {
        static const auto resolved = reinterpret_cast<Pointer>(library.resolve(name.text));
        return resolved;
    }
};

// A function with a variable list (curl_easy_setopt): the arguments go on as given.
template<LazyLibrary &library, FunctionName name, typename Result, typename... Arguments>
struct Function<library, name, Result (*)(Arguments..., ...)>
{
    using Pointer = Result (*)(Arguments..., ...);
    template<typename... More>
    Result operator()(Arguments... arguments, More... more) const
    {
        return pointer()(std::forward<Arguments>(arguments)..., more...);
    }
    static Pointer pointer()
    {
        static const auto resolved = reinterpret_cast<Pointer>(library.resolve(name.text));
        return resolved;
    }
};

} // namespace lazy

} // namespace kest

// Declares the library function `name` in namespace kest, opened through `library` on its first
// call. Used inside namespace kest.
#define KEST_LAZY_FUNCTION(library, name)                                                          \
    inline constexpr ::kest::lazy::Function<library, #name, decltype(&::name)> name { }
