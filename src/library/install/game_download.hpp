// Downloading a game file: from the platform's account download (which answers with a redirect
// to the file on a download host) or from a direct address on a download host. The body is
// written and hashed on a thread of its own while the next piece arrives, and every piece is
// reported to the page as `install-progress`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/http/client.hpp"
#include "core/result.hpp"
#include "core/url.hpp"
#include "desktop/host.hpp"
#include "library/install/download_file.hpp"
#include "platform/account_release.hpp"

namespace library {

struct AccountSource {
  std::string base;          // the platform base address
  std::string product_id;    // the game's id on the platform
  std::string token;         // the session token, sent to the platform only
  std::string platform_key;  // as the platform named the file
  platform::BuildChannel channel = platform::BuildChannel::full;
};

struct DirectSource {
  std::string url;
};

using DownloadSource = std::variant<AccountSource, DirectSource>;

struct DownloadedGame {
  DownloadFile file;
  std::string sha256;  // 64 lower-case hexadecimal digits of what was written
  std::uint64_t size = 0;
};

// The file, written and closed, with its digest; on failure nothing of it is left behind. There is
// no limit on the whole download while bytes keep coming; `limits` holds the connecting, the
// answer's head and the silence within the body (a minute without a byte) to limits of their own.
core::Result<DownloadedGame> download_to_file(desktop::Host& app, std::string_view product_id,
                                              const DownloadSource& source, const DownloadTarget& target,
                                              const core::http::StallLimits& limits = {});

// A redirect's Location read against the address that answered it, then held to the host list.
core::Result<core::Url> resolve_redirect(const core::Url& request_address, std::string_view location,
                                         std::span<const std::string_view> hosts);

}  // namespace library
