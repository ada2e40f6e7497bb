#pragma once

// The libcurl functions the mail client calls, opened on the first call: a desk that sends and
// reads no mail never opens libcurl and the TLS, Kerberos and LDAP libraries it brings.

#include "data/LazyLibrary.h"

#include <curl/curl.h>

namespace kest {

inline LazyLibrary curlLibrary{KEST_CURL_SONAME};

KEST_LAZY_FUNCTION(curlLibrary, curl_easy_cleanup);
KEST_LAZY_FUNCTION(curlLibrary, curl_easy_getinfo);
KEST_LAZY_FUNCTION(curlLibrary, curl_easy_init);
KEST_LAZY_FUNCTION(curlLibrary, curl_easy_perform);
KEST_LAZY_FUNCTION(curlLibrary, curl_easy_setopt);
KEST_LAZY_FUNCTION(curlLibrary, curl_easy_strerror);
KEST_LAZY_FUNCTION(curlLibrary, curl_global_init);
KEST_LAZY_FUNCTION(curlLibrary, curl_slist_append);
KEST_LAZY_FUNCTION(curlLibrary, curl_slist_free_all);

} // namespace kest
