/*
 * Opens the library once under std::call_once and looks up each requested function, ending the
 * program through qFatal when either is missing.
 */
#include "data/LazyLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace kest {

void *LazyLibrary::resolve(const char *function)
{
    std::call_once(m_opened, [this] { m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL); });
    if (!m_handle)
        qFatal("kest: the library %s could not be opened: %s", m_soname, dlerror());
    void *const found = dlsym(m_handle, function);
    if (!found)
        qFatal("kest: the library %s has no function %s", m_soname, function);
    return found;
}

} // namespace kest
