// The option setters are defined below, so libcurl's checking macros of the same names must not be.
#define CURL_DISABLE_TYPECHECK
#include "relay/curl_library.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace pomizell::relay {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define POMIZELL_CURL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define POMIZELL_CURL_SANITIZED 1
#endif
#endif

// libcurl's libraries look for a symbol among themselves before the program's scope. The
// sanitizers refuse that: their interceptors must see every call.
#ifdef POMIZELL_CURL_SANITIZED
constexpr int kOwnScopeFirst = 0;
#else
constexpr int kOwnScopeFirst = RTLD_DEEPBIND;
#endif

constexpr const char* kLibraryName = "libcurl.so.4";

#define POMIZELL_CURL_FUNCTIONS(X) \
  X(curl_global_init)              \
  X(curl_global_cleanup)           \
  X(curl_version_info)             \
  X(curl_easy_init)                \
  X(curl_easy_setopt)              \
  X(curl_easy_perform)             \
  X(curl_easy_getinfo)             \
  X(curl_easy_cleanup)             \
  X(curl_slist_append)             \
  X(curl_slist_free_all)           \
  X(curl_multi_init)               \
  X(curl_multi_setopt)             \
  X(curl_multi_add_handle)         \
  X(curl_multi_remove_handle)      \
  X(curl_multi_perform)            \
  X(curl_multi_poll)               \
  X(curl_multi_wakeup)             \
  X(curl_multi_timeout)            \
  X(curl_multi_info_read)          \
  X(curl_multi_cleanup)            \
  X(curl_share_init)               \
  X(curl_share_setopt)             \
  X(curl_share_cleanup)

struct CurlFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member's name, not an expression
#define POMIZELL_CURL_POINTER(name) decltype(&::name) name = nullptr;
  POMIZELL_CURL_FUNCTIONS(POMIZELL_CURL_POINTER)
#undef POMIZELL_CURL_POINTER
};

struct OpenedLibrary {
  std::string error;
  CurlFunctions functions;
};

// The library stays open for the rest of the process: handles and callbacks may live until exit.
OpenedLibrary open_library() {
  OpenedLibrary opened;
  void* handle = dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL | kOwnScopeFirst);
  if (!handle) {
    const char* reason = dlerror();
    opened.error = reason ? reason : "cannot open libcurl";
    return opened;
  }
#define POMIZELL_CURL_RESOLVE(name)                                                                \
  opened.functions.name = reinterpret_cast<decltype(opened.functions.name)>(dlsym(handle, #name)); \
  if (!opened.functions.name) {                                                                    \
    opened.error = "libcurl has no " #name;                                                        \
    return opened;                                                                                 \
  }
  POMIZELL_CURL_FUNCTIONS(POMIZELL_CURL_RESOLVE)
#undef POMIZELL_CURL_RESOLVE
  return opened;
}

const OpenedLibrary& opened_library() {
  static const OpenedLibrary opened = open_library();
  return opened;
}

// The library's functions, or null where it could not be opened.
const CurlFunctions* curl() {
  const OpenedLibrary& opened = opened_library();
  return opened.error.empty() ? &opened.functions : nullptr;
}

// Easy and multi options carry the type of their argument in their number (libcurl's
// CURLOPTTYPE_ ranges), so the one argument after the option is read as that type and passed on.
template <typename Code, typename Handle, typename Option>
Code forward_option(Code (*set)(Handle*, Option, ...), Handle* handle, Option option,
                    va_list arguments) {
  switch (static_cast<long>(option) / 10000 * 10000) {
    case CURLOPTTYPE_LONG:
      return set(handle, option, va_arg(arguments, long));
    case CURLOPTTYPE_FUNCTIONPOINT:
      return set(handle, option, va_arg(arguments, void (*)()));
    case CURLOPTTYPE_OFF_T:
      return set(handle, option, va_arg(arguments, curl_off_t));
    default:  // objects, strings, lists and blobs: a pointer
      return set(handle, option, va_arg(arguments, void*));
  }
}

}  // namespace

const std::string& open_curl_library() { return opened_library().error; }

}  // namespace pomizell::relay

// libcurl's own declarations put an enumeration before the `...`, and libcurl reads its arguments
// after one the same way; every ABI the program is built for passes it as an int.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

using pomizell::relay::curl;
using pomizell::relay::forward_option;

extern "C" {

CURLcode curl_global_init(long flags) {
  return curl() ? curl()->curl_global_init(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup() {
  if (curl()) curl()->curl_global_cleanup();
}

curl_version_info_data* curl_version_info(CURLversion age) {
  return curl() ? curl()->curl_version_info(age) : nullptr;
}

CURL* curl_easy_init() { return curl() ? curl()->curl_easy_init() : nullptr; }

CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  if (!curl()) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, option);
  const CURLcode code = forward_option(curl()->curl_easy_setopt, easy, option, arguments);
  va_end(arguments);
  return code;
}

CURLcode curl_easy_perform(CURL* easy) {
  return curl() ? curl()->curl_easy_perform(easy) : CURLE_FAILED_INIT;
}

// Every kind of information is written through the one pointer after it.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  if (!curl()) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  void* into = va_arg(arguments, void*);
  va_end(arguments);
  return curl()->curl_easy_getinfo(easy, info, into);
}

void curl_easy_cleanup(CURL* easy) {
  if (curl()) curl()->curl_easy_cleanup(easy);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return curl() ? curl()->curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (curl()) curl()->curl_slist_free_all(list);
}

CURLM* curl_multi_init() { return curl() ? curl()->curl_multi_init() : nullptr; }

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  if (!curl()) return CURLM_INTERNAL_ERROR;
  va_list arguments;
  va_start(arguments, option);
  const CURLMcode code = forward_option(curl()->curl_multi_setopt, multi, option, arguments);
  va_end(arguments);
  return code;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  return curl() ? curl()->curl_multi_add_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  return curl() ? curl()->curl_multi_remove_handle(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return curl() ? curl()->curl_multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra_fds[], unsigned int extra_count,
                          int timeout_ms, int* ready) {
  return curl() ? curl()->curl_multi_poll(multi, extra_fds, extra_count, timeout_ms, ready)
                : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  return curl() ? curl()->curl_multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_timeout(CURLM* multi, long* milliseconds) {
  return curl() ? curl()->curl_multi_timeout(multi, milliseconds) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  return curl() ? curl()->curl_multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return curl() ? curl()->curl_multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLSH* curl_share_init() { return curl() ? curl()->curl_share_init() : nullptr; }

// Share options are not typed by number: what to share is an enumeration, the lock hooks are
// functions and the last is the hooks' pointer.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  if (!curl()) return CURLSHE_NOT_BUILT_IN;
  va_list arguments;
  va_start(arguments, option);
  CURLSHcode code = CURLSHE_BAD_OPTION;
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
      code = curl()->curl_share_setopt(share, option, va_arg(arguments, int));
      break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
      code = curl()->curl_share_setopt(share, option, va_arg(arguments, void (*)()));
      break;
    default:
      code = curl()->curl_share_setopt(share, option, va_arg(arguments, void*));
      break;
  }
  va_end(arguments);
  return code;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  return curl() ? curl()->curl_share_cleanup(share) : CURLSHE_INVALID;
}

}  // extern "C"
