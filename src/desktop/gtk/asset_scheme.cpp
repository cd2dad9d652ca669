#include "desktop/gtk/asset_scheme.hpp"

#include <cstring>

#include "desktop/app_context.hpp"
#include "desktop/gtk/gobject_ptr.hpp"

namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const AssetScheme*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_origin(uri) || !scheme->assets) return finish_not_found(request);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = find_asset(*scheme->assets, path);
  if (!asset) return finish_not_found(request);
  Result<std::string> body = decompress_asset(*asset);
  if (!body) return finish_not_found(request);

  const gsize size = body->size();
  auto* bytes = new std::string(std::move(*body));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(size), [](gpointer) {}));
  // The string must live as long as the stream reads from it.
  g_object_set_data_full(G_OBJECT(stream.get()), "rozavudi-body", bytes,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(asset->content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", scheme->content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, AssetScheme* scheme) {
  const std::string name(app_scheme);
  webkit_web_context_register_uri_scheme(context, name.c_str(), serve, scheme, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

std::string policy_with_script_hashes(const std::string& policy, const AssetTable& assets) {
  std::string result = policy;
  result += "; script-src 'self'";
  for (std::string_view source : assets.script_hash_sources) {
    result += ' ';
    result += source;
  }
  return result;
}
