/*
 * Gives the mail code GMime's functions through gmimeLibrary, which opens the library only when
 * one of them is first called, together with a one-time GMime setup and owners for what GMime and
 * GLib hand over. Code that reads or writes a message calls initGMime first and then works through
 * the functions listed here. Objects they return can be held in GPtr and texts in GString, so each
 * is released exactly once when its owner goes out of scope, also on an early return.
 */
#pragma once

#include "data/LazyLibrary.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace kest {

// GMime is opened on the first call of one of its functions: a desk that sends and reads no
// mail never opens it, nor GnuPG and the other libraries it brings. Its type macros
// (GMIME_IS_PART ...) call these too.
inline LazyLibrary gmimeLibrary{KEST_GMIME_SONAME};

// The functions are kept in name order; each line binds one GMime name to gmimeLibrary.
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_content_type_is_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_content_type_set_parameter);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_data_wrapper_new_with_stream);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_data_wrapper_write_to_stream);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_format_options_clone);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_format_options_free);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_format_options_set_newline_format);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_init);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_add_mailbox);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_get_date);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_get_from);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_get_mime_part);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_get_subject);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_new);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_part_get_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_set_date);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_set_message_id);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_set_mime_part);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_message_set_subject);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_multipart_add);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_multipart_get_count);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_multipart_get_part);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_multipart_get_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_multipart_new_with_subtype);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_object_get_content_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_object_get_disposition);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_object_get_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_object_set_content_id);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_object_set_disposition);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_object_to_string);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_parser_construct_message);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_parser_new_with_stream);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_get_content);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_get_filename);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_get_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_new_with_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_set_content);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_set_content_encoding);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_part_set_filename);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_stream_mem_get_byte_array);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_stream_mem_get_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_stream_mem_new);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_stream_mem_new_with_buffer);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_text_part_get_text);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_text_part_get_type);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_text_part_new_with_subtype);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_text_part_set_charset);
KEST_LAZY_FUNCTION(gmimeLibrary, g_mime_utils_generate_message_id);
// The address-list functions also come from GMime, so they are opened through the same
// gmimeLibrary.
KEST_LAZY_FUNCTION(gmimeLibrary, internet_address_get_name);
KEST_LAZY_FUNCTION(gmimeLibrary, internet_address_list_get_address);
KEST_LAZY_FUNCTION(gmimeLibrary, internet_address_list_length);
KEST_LAZY_FUNCTION(gmimeLibrary, internet_address_mailbox_get_addr);
KEST_LAZY_FUNCTION(gmimeLibrary, internet_address_mailbox_get_type);

// GMime is set up once in the process, before the first message is read or written.
inline void initGMime()
{
    // call_once runs g_mime_init a single time even when two threads start on mail together; every
    // later initGMime costs only the flag check.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A GObject (a GMime message, part, stream ...) released with its owner.
struct GObjectUnref
{
    // A null pointer is skipped, so a GPtr can hold the null result of a failed creation without
    // calling g_object_unref on it.
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
// The deleter drops exactly one reference, so only a pointer whose reference the caller owns
// belongs in a GPtr; a borrowed one needs g_object_ref before it goes in.
template<typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// A text GLib handed over, freed with its owner.
struct GFree
{
    // g_free accepts null, so an empty GString needs no check.
    void operator()(gpointer memory) const { g_free(memory); }
};
using GString = std::unique_ptr<char, GFree>;

} // namespace kest
