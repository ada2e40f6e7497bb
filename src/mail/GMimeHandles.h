#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace kest {

// GMime is set up once in the process, before the first message is read or written.
inline void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A GObject (a GMime message, part, stream ...) released with its owner.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// A text GLib handed over, freed with its owner.
struct GFree
{
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString = std::unique_ptr<char, GFree>;

} // namespace kest
