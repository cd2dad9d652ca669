// Owners for libcurl's C handles, so that every return path frees them.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace core::http {

// unique_ptr calls this only for a non-null handle, so an empty CurlEasy frees nothing. Each of
// these owners can be moved but not copied.
struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// Frees the whole linked list from its head, so a CurlList must own the first node of a header
// list.
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Only for strings that libcurl allocated, not for memory from new or malloc.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

}  // namespace core::http
