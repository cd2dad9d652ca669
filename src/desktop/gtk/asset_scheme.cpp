#include "desktop/gtk/asset_scheme.hpp"

#include <malloc.h>

#include <cstring>
#include <memory>

#include "desktop/app_context.hpp"
#include "desktop/gtk/gobject_ptr.hpp"
#include "desktop/picture_scaling.hpp"

namespace desktop {

namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish_with_body(WebKitURISchemeRequest* request, const AssetScheme& scheme, std::string body,
                      std::string_view content_type) {
  const gsize size = body.size();
  auto* bytes = new std::string(std::move(body));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(size), [](gpointer) {}));
  // The string must live as long as the stream reads from it.
  g_object_set_data_full(G_OBJECT(stream.get()), "rozavudi-body", bytes,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", scheme.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A picture being scaled on a worker thread; the request is finished back on the main thread.
struct ScalingJob {
  const AssetScheme* scheme;
  std::string body;
  std::string content_type;
  int width;
};

void scale_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<ScalingJob*>(data);
  // A width the picture cannot be scaled down to gets the file itself.
  if (core::Result<std::string> scaled = scale_picture(job->body, job->content_type, job->width)) {
    job->body = std::move(*scaled);
    job->content_type = "image/jpeg";
  }
  g_task_return_boolean(task, TRUE);
}

void finish_scaled(GObject* source, GAsyncResult* result, gpointer) {
  auto* job = static_cast<ScalingJob*>(g_task_get_task_data(G_TASK(result)));
  finish_with_body(WEBKIT_URI_SCHEME_REQUEST(source), *job->scheme, std::move(job->body), job->content_type);
  // A screen's pictures arrive in a burst, and the pages freed by serving them (the files, the
  // scaling's buffers) would stay with the launcher's malloc heaps until trimmed: some megabytes.
  malloc_trim(0);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const AssetScheme*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_origin(uri) || !scheme->assets) return finish_not_found(request);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = find_asset(*scheme->assets, path);
  if (!asset) return finish_not_found(request);
  core::Result<std::string> body = decompress_asset(*asset);
  if (!body) return finish_not_found(request);
  const std::optional<int> width = requested_picture_width(uri);
  if (!width) return finish_with_body(request, *scheme, std::move(*body), asset->content_type);

  // A picture asked for at a smaller width (see picture_scaling.hpp) takes tens of milliseconds
  // to scale: off the main thread, so that the window keeps drawing meanwhile.
  auto job = std::make_unique<ScalingJob>(scheme, std::move(*body), std::string(asset->content_type), *width);
  auto task = GObjectPtr<GTask>::adopt(g_task_new(request, nullptr, finish_scaled, nullptr));  // holds the request
  g_task_set_task_data(task.get(), job.release(), [](gpointer p) { delete static_cast<ScalingJob*>(p); });
  g_task_run_in_thread(task.get(), scale_on_worker);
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

}  // namespace desktop
