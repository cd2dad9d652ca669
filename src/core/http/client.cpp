#include "core/http/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "core/http/address.hpp"
#include "core/http/loopback_redirects.hpp"
#include "core/http/transfer.hpp"

namespace core::http {

namespace {

constexpr const char* user_agent = "rozavudi-launcher";

bool is_token_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_header_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

// A control byte in a value would end the header early and let the rest pose as headers of its
// own; a tab is the one control that a value may hold.
bool is_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

bool names(const std::vector<Header>& headers, std::string_view wanted) {
  return std::ranges::any_of(headers, [&](const Header& header) {
    return std::ranges::equal(header.name, wanted, [](char a, char b) {
      return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
  });
}

// libcurl reads "Name:" as "remove this header"; "Name;" sends it with an empty value.
std::string header_line(std::string_view name, std::string_view value) {
  if (value.empty()) return std::string(name) + ";";
  return std::string(name) + ": " + std::string(value);
}

bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

HttpResult<CurlList> header_list(const Request& request, std::string_view shown) {
  CurlList list;
  const Error unusable = make_error(ErrorKind::builder, shown);
  for (const Header& header : request.headers) {
    if (!is_header_name(header.name) || !is_header_value(header.value)) return std::unexpected(unusable);
    if (!append(list, header_line(header.name, header.value))) return std::unexpected(unusable);
  }
  if (request.bearer_token) {
    if (!is_header_value(*request.bearer_token)) return std::unexpected(unusable);
    if (!append(list, "authorization: Bearer " + *request.bearer_token)) return std::unexpected(unusable);
  }
  if (request.json_body && !names(request.headers, "content-type") &&
      !append(list, "content-type: application/json")) {
    return std::unexpected(unusable);
  }
  // No "Expect: 100-continue" round trip before a large body: our servers answer at once.
  if (request.method == Method::post && !append(list, "Expect:")) return std::unexpected(unusable);
  return list;
}

// A request whose loss would give someone the player's account: a session token, a sign-in code.
bool carries_credentials(const Request& request) {
  return request.bearer_token || request.carries_secret || names(request.headers, "authorization");
}

// A secret sent over plain http to a loopback server: its redirects are checked one by one.
bool starts_at_loopback_origin(const Request& request, const CheckedAddress& address) {
  return carries_credentials(request) && address.plain_http && address.loopback_host;
}

bool configure(CURL* handle, const ClientOptions& options, const Request& request, const CheckedAddress& address,
               const curl_slist* headers) {
  // A secret must not be carried on to a plain-http address by a redirect; from a loopback origin
  // the LoopbackOriginGuard lets plain http through to that same origin alone.
  const bool https_redirects_only = carries_credentials(request) && !starts_at_loopback_origin(request, address);
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK; };
  set(CURLOPT_URL, address.address.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, user_agent);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, https_redirects_only ? "https" : "http,https");
  set(CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, max_redirects);
  // Off: our own authorization header must stay behind when a redirect leads to another host.
  set(CURLOPT_UNRESTRICTED_AUTH, 0L);
  const auto milliseconds = [](std::chrono::milliseconds limit) {
    return static_cast<long>(std::max<std::chrono::milliseconds::rep>(limit.count(), 1));
  };
  if (options.stall_limits) {
    // The transfer loop holds the head and the body to their limits; libcurl only the connecting.
    set(CURLOPT_TIMEOUT_MS, 0L);
    set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds(options.stall_limits->connect));
  } else {
    set(CURLOPT_TIMEOUT_MS, milliseconds(options.time_limit));
  }
  // Larger reads cut the per-piece overhead on multi-GiB downloads.
  set(CURLOPT_BUFFERSIZE, static_cast<long>(piece_size));
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);  // a proxy's CONNECT answer is not the server's head
  set(CURLOPT_HTTPHEADER, headers);
  if (request.method == Method::post) {
    const std::size_t size = request.json_body ? request.json_body->size() : 0;
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    set(CURLOPT_POSTFIELDS, request.json_body ? request.json_body->c_str() : "");
  } else {
    set(CURLOPT_HTTPGET, 1L);
  }
  return ok;
}

// How the transfer loop ended: libcurl's result code, and the stall limit that ran out when the
// loop itself ended the transfer for that.
struct TransferEnd {
  CURLcode code = CURLE_FAILED_INIT;
  std::optional<StallLimit> ran_out;
};

// libcurl's transfer loop, spelled out so that it also wakes when a piece is due while no bytes
// arrive, and when a download has run out of one of its stall limits.
TransferEnd run_transfer(CURLM* multi, CURL* handle, Transfer& transfer, const std::optional<StallLimits>& limits) {
  if (curl_multi_add_handle(multi, handle) != CURLM_OK) return {};
  TransferEnd end;
  for (bool done = false; !done;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != handle) continue;
      end.code = message->data.result;
      done = true;
    }
    if (done || running == 0) break;
    if (limits && transfer.time_left(*limits) <= std::chrono::steady_clock::duration::zero()) {
      end.code = CURLE_OPERATION_TIMEDOUT;
      end.ran_out = transfer.final_headers_complete() ? StallLimit::body : StallLimit::head;
      break;
    }
    // A refusal here leaves the transfer unfinished: removing the handle below ends it.
    if (!transfer.hand_on_if_due()) break;
    // libcurl shortens the wait to its own next deadline (the time limit, a connect step).
    constexpr auto idle_wait = std::chrono::milliseconds(1000);
    auto wait = idle_wait;
    if (const auto due = transfer.time_until_due())
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*due));
    if (limits) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(transfer.time_left(*limits)));
    wait = std::max(wait, std::chrono::milliseconds(0));
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr) != CURLM_OK) break;
  }
  // Under stall limits libcurl keeps no time limit but the one on connecting.
  if (limits && !end.ran_out && end.code == CURLE_OPERATION_TIMEDOUT) end.ran_out = StallLimit::connect;
  curl_multi_remove_handle(multi, handle);
  return end;
}

std::chrono::milliseconds value_of(StallLimit limit, const StallLimits& limits) {
  switch (limit) {
    case StallLimit::connect: return limits.connect;
    case StallLimit::head: return limits.head;
    case StallLimit::body: break;
  }
  return limits.stall;
}

std::string effective_address(CURL* handle, bool hide_query, const CheckedAddress& fallback) {
  const char* effective = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
  if (!effective || !*effective) return fallback.shown;
  return shown_address(effective, hide_query);
}

}  // namespace

HttpResult<Client> Client::create(ClientOptions options) {
  CurlMulti multi(curl_multi_init());
  CurlEasy handle(curl_easy_init());
  if (!multi || !handle) return std::unexpected(make_error(ErrorKind::builder, ""));
  return Client(options, std::move(multi), std::move(handle));
}

HttpResult<ResponseHead> Client::stream(const Request& request, const HeadCallback& on_head,
                                        const BodyCallback& on_body) {
  const auto address = check_address(request.address, request.hide_query_in_errors);
  if (!address) return std::unexpected(address.error());
  const auto headers = header_list(request, address->shown);
  if (!headers) return std::unexpected(headers.error());
  if (carries_credentials(request) && address->plain_http && !address->loopback_host) {
    Error refused = make_error(ErrorKind::send, address->shown);
    refused.text += ": credentials are sent over https only";
    return std::unexpected(std::move(refused));
  }

  CURL* handle = handle_.get();
  curl_easy_reset(handle);  // keeps this client's connections for its second request
  if (!configure(handle, options_, request, *address, headers->get()))
    return std::unexpected(make_error(ErrorKind::builder, address->shown));
  Transfer transfer(handle, options_.follow_redirects, request.hide_query_in_errors, on_head, on_body);
  transfer.attach();
  std::optional<LoopbackOriginGuard> guard;
  if (starts_at_loopback_origin(request, *address)) {
    if (!guard.emplace(handle, *address).attach()) return std::unexpected(make_error(ErrorKind::builder, address->shown));
    transfer.check_redirects_with([&guard](std::string_view location) { return guard->allows_redirect(location); });
  }
  const TransferEnd end = run_transfer(multi_.get(), handle, transfer, options_.stall_limits);
  const CURLcode code = end.code;
  const std::string shown = effective_address(handle, request.hide_query_in_errors, *address);

  if (transfer.aborted()) return std::unexpected(make_error(ErrorKind::aborted, shown));
  if (guard && guard->refused())
    return std::unexpected(make_error(ErrorKind::redirect, shown_address(*guard->refused(), request.hide_query_in_errors)));
  if (code == CURLE_OK) {
    if (!transfer.deliver_head() || !transfer.flush()) return std::unexpected(make_error(ErrorKind::aborted, shown));
    return transfer.head();
  }
  long redirects = 0;
  curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  const bool refused_target = code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT;
  if (code == CURLE_TOO_MANY_REDIRECTS || (redirects > 0 && refused_target))
    return std::unexpected(make_error(ErrorKind::redirect, shown));
  const auto failure = [&](ErrorKind kind) {
    if (end.ran_out) return stall_error(*end.ran_out, value_of(*end.ran_out, *options_.stall_limits));
    return make_error(kind, shown);
  };
  if (status == 0 || !transfer.final_headers_complete()) return std::unexpected(failure(ErrorKind::send));
  // The head arrived but the body broke off: the caller still learns the head and gets every
  // byte that came.
  if (!transfer.deliver_head()) return std::unexpected(make_error(ErrorKind::aborted, shown));
  transfer.flush();
  return std::unexpected(failure(ErrorKind::body));
}

HttpResult<FetchedResponse> Client::fetch(const Request& request, std::size_t cap) {
  std::optional<ResponseHead> head;
  std::string body;
  bool over_cap = false;
  const auto on_head = [&](const ResponseHead& arrived) {
    head = arrived;
    if (arrived.content_length && *arrived.content_length > cap) over_cap = true;
    return !over_cap;
  };
  const auto on_body = [&](std::string piece) {
    if (piece.size() > cap - body.size()) {
      body.append(piece, 0, cap - body.size());
      over_cap = true;
      return false;
    }
    body += piece;
    return true;
  };
  const auto streamed = stream(request, on_head, on_body);
  if (streamed) return FetchedResponse{std::move(*streamed), std::move(body), false};
  if (!head) return std::unexpected(streamed.error());
  if (over_cap) return FetchedResponse{std::move(*head), std::move(body), true};
  return FetchedResponse{std::move(*head), std::unexpected(streamed.error()), false};
}

std::string status_error_text(const ResponseHead& head) {
  return status_error_text(head.status, head.shown_address);
}

Error decode_error(const ResponseHead& head) { return make_error(ErrorKind::decode, head.shown_address); }

HttpResult<std::string> FetchedResponse::whole_body() && {
  if (over_cap) return std::unexpected(make_error(ErrorKind::body, head.shown_address));
  return std::move(body);
}

}  // namespace core::http
