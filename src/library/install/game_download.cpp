#include "library/install/game_download.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include "core/http/client.hpp"
#include "core/http/stream_to_worker.hpp"
#include "library/install/sha256.hpp"
#include "platform/platform_address.hpp"

namespace library {

namespace {

// What a download makes of the final answer's head: nothing to go on and read the body as the
// file, or the sentence to stop with.
using HeadCheck = std::function<std::optional<std::string>(const core::http::ResponseHead&)>;

bool is_error_status(long status) { return status >= 400 && status <= 599; }

std::optional<std::string> refused_status(const core::http::ResponseHead& head) {
  if (is_error_status(head.status)) return "Game download returned " + core::http::status_error_text(head);
  return std::nullopt;
}

// Visible ASCII, blanks and tabs only.
bool is_plain_text(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return (c >= 0x20 && c <= 0x7e) || c == '\t'; });
}

// Streams the answer's body into a new file while hashing it. `unsent` is the phrase for a
// request that got no answer; a failure once the file exists is "Game download stopped: {}".
core::Result<DownloadedGame> receive_file(desktop::Host& app, std::string_view product_id, core::http::Client& client,
                                          const core::http::Request& request, std::string_view unsent,
                                          const HeadCheck& check, const DownloadTarget& target) {
  auto hash = Sha256::create();
  if (!hash) return core::fail(std::string(unsent) + core::http::make_error(core::http::ErrorKind::builder, "").text);

  std::optional<DownloadFile> file;
  std::optional<std::string> stopped;  // our own reason for ending the transfer
  std::optional<std::uint64_t> total;
  std::uint64_t downloaded = 0;

  const auto on_head = [&](const core::http::ResponseHead& head) {
    stopped = check(head);
    if (stopped) return false;
    total = head.content_length;
    auto created = app.runtime().blocking([&] { return DownloadFile::create(target, app.runtime().temporaries()); },
                                          "Could not write the download: ");
    if (!created) {
      stopped = created.error();
      return false;
    }
    file.emplace(std::move(*created));
    return true;
  };
  // On the streaming worker: the transfer receives the next piece meanwhile.
  const auto consume = [&](std::string_view piece) {
    if (auto written = file->write(piece); !written) {
      stopped = written.error();
      return false;
    }
    hash->update(piece);
    downloaded += piece.size();
    app.emit("install-progress", core::Json{{"productId", std::string(product_id)},
                                            {"downloaded", downloaded},
                                            {"total", core::json_or_null(total)}});
    return true;
  };

  const auto streamed = core::http::stream_to_worker(client, request, on_head, consume);
  if (stopped) return core::fail(*stopped);
  if (!streamed) {
    if (!file) return core::fail(std::string(unsent) + streamed.error().text);
    return core::fail("Game download stopped: " + streamed.error().text);
  }
  TRY_VOID(app.runtime().blocking([&] { return file->finish(); }, "Could not finish the download: "));
  return DownloadedGame{std::move(*file), hash->hex_digest(), downloaded};
}

// A game takes as long as it needs to arrive while its bytes keep coming.
core::Result<core::http::Client> download_client(bool follow_redirects, const core::http::StallLimits& limits) {
  auto client = core::http::Client::create({.follow_redirects = follow_redirects, .stall_limits = limits});
  if (!client) return core::fail("Could not build the download client: " + client.error().text);
  return std::move(*client);
}

core::Result<DownloadedGame> download_direct(desktop::Host& app, std::string_view product_id,
                                             const DirectSource& source, const DownloadTarget& target,
                                             const core::http::StallLimits& limits) {
  const core::Url address = TRY(platform::validate_url(source.url, platform::DOWNLOAD_HOSTS));
  core::http::Client client = TRY(download_client(true, limits));
  // The address where the redirects ended must be a download host too; its body is never read
  // otherwise.
  const HeadCheck check = [](const core::http::ResponseHead& head) -> std::optional<std::string> {
    if (auto refused = refused_status(head)) return refused;
    if (auto allowed = platform::validate_url(head.final_address, platform::DOWNLOAD_HOSTS); !allowed)
      return allowed.error();
    return std::nullopt;
  };
  return receive_file(app, product_id, client, {.address = address.text, .hide_query_in_errors = true},
                      "Could not download the game: ", check, target);
}

core::Result<DownloadedGame> download_from_account(desktop::Host& app, std::string_view product_id,
                                                   const AccountSource& source, const DownloadTarget& target,
                                                   const core::http::StallLimits& limits) {
  const std::string text =
      TRY(platform::account_download_url(source.base, source.product_id, source.platform_key, source.channel));
  const auto address = core::parse_absolute_url(text);
  if (!address) return core::fail("The download address is not valid.");
  core::http::Client client = TRY(download_client(false, limits));

  std::optional<core::http::ResponseHead> head;
  const auto asked =
      client.stream({.address = address->text, .bearer_token = source.token, .hide_query_in_errors = true},
                    [&](const core::http::ResponseHead& arrived) {
                      head = arrived;
                      return false;  // the platform's own body is never the file
                    },
                    {});
  if (!head) return core::fail("Could not reach the Rozavudi platform: " + asked.error().text);

  const long status = head->status;
  if (status == 401) return core::fail("Sign in to Rozavudi to download this game.");
  if (status == 403 || status == 404) return core::fail("This account does not have a download for this game.");
  if (status < 300 || status > 399) {
    return core::fail("The Rozavudi platform returned " + std::to_string(status) + " " +
                      std::string(core::http::reason_phrase(status)) + ".");
  }
  const auto location = head->headers.get("location");
  if (!location || !is_plain_text(*location)) return core::fail("The download redirect had no address.");
  const core::Url file_address = TRY(resolve_redirect(*address, *location, platform::DOWNLOAD_HOSTS));

  // The file's host gets no credential. It answers with the file, or the download fails on its
  // own terms: a further redirect or an empty answer is no file to check a digest against.
  const HeadCheck check = [](const core::http::ResponseHead& arrived) -> std::optional<std::string> {
    if (auto refused = refused_status(arrived)) return refused;
    if (arrived.status >= 300 && arrived.status <= 399) return "The download redirect led to another redirect.";
    if (arrived.status == 204 || arrived.content_length == 0u) return "The download server sent no file.";
    return std::nullopt;
  };
  auto downloaded = TRY(receive_file(app, product_id, client,
                                     {.address = file_address.text, .hide_query_in_errors = true},
                                     "Could not download the game: ", check, target));
  if (downloaded.size == 0) return core::fail("The download server sent no file.");
  return downloaded;
}

}  // namespace

core::Result<DownloadedGame> download_to_file(desktop::Host& app, std::string_view product_id,
                                              const DownloadSource& source, const DownloadTarget& target,
                                              const core::http::StallLimits& limits) {
  if (const auto* account = std::get_if<AccountSource>(&source))
    return download_from_account(app, product_id, *account, target, limits);
  return download_direct(app, product_id, std::get<DirectSource>(source), target, limits);
}

core::Result<core::Url> resolve_redirect(const core::Url& request_address, std::string_view location,
                                         std::span<const std::string_view> hosts) {
  const auto resolved = core::resolve_url(request_address, location);
  if (!resolved) return core::fail("The download redirect was not a valid address.");
  return platform::validate_url(resolved->text, hosts);
}

}  // namespace library
