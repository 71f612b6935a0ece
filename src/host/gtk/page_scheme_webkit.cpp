/*
 * The page's embedded assets are served under the app's own URI scheme. Each request's path is
 * looked up in the context's asset table. A found asset is answered from memory with its MIME type
 * and the host's Content-Security-Policy header; a missing one gets a not-found error.
 * install_page_scheme registers the handler with the host as callback data, so the host must
 * outlive the web context. It also registers the scheme as secure and CORS-enabled with WebKit's
 * security manager.
 */
#include <libsoup/soup.h>

#include "config/csp.h"
#include "host/gtk/gtk_host.h"

namespace kestrova::gtk {
namespace {

void serve_page_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto& host = *static_cast<const GtkWebHost*>(data);
  const AppContext& context = host.context();
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path is looked up as the empty string.
  const ServedAsset* asset = context.assets.lookup(path ? path : "");
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "page asset not found");
    // Every request has to be finished, with a response or an error, or the page's load waits on
    // it.
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes live as long as the process: the stream can borrow them.
  GInputStream* stream = g_memory_input_stream_new_from_data(asset->bytes.data(),
                                                             static_cast<gssize>(asset->bytes.size()), nullptr);
  // The length is given up front, so WebKit knows the body's size before reading the stream.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  const std::string mime(asset->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The policy goes on every asset, not only on the HTML document.
  soup_message_headers_append(headers, "Content-Security-Policy", host.csp().c_str());
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // This function's own references are dropped once the request has been finished.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void install_page_scheme(WebKitWebContext* web_context, const GtkWebHost& host) {
  const std::string scheme(config::kPageScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_page_asset,
                                         const_cast<GtkWebHost*>(&host), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kestrova::gtk
