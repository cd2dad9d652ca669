#include "desktop/gtk/gtk_application.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/e2e_log.hpp"
#include "desktop/app_dirs.hpp"
#include "desktop/folder_claim.hpp"
#include "desktop/gtk/bridge_script.hpp"
#include "desktop/gtk/exit_signals.hpp"
#include "desktop/gtk/main_thread.hpp"
#include "desktop/present_channel.hpp"

namespace desktop {

struct WebWindow {
  Application::Impl* app = nullptr;
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK as a toplevel
  WebKitWebView* view = nullptr;
  bool app_window = false;  // shows the app's own pages and has the bridge
  bool load_failed = false;  // the current load has failed
  // The address under which WebKit is about to show its error page for a failed load.
  std::optional<std::string> error_page_uri;
  std::vector<std::move_only_function<void()>> destroyed_handlers;
};

namespace {

std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->app->handle_script_message(*window, value, reply);
  return TRUE;  // answered now or later through the kept reference
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->app->handle_load_changed(*window, event);
}

// WebKit's own handler, which runs after this one, shows an error page for every failure but
// these, as a load of its own under the failed address.
bool shows_error_page(const GError* error) {
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->load_failed = true;
  if (error && failing_uri && shows_error_page(error)) window->error_page_uri = failing_uri;
  return FALSE;  // the player still sees WebKit's error page
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->app->handle_window_destroyed(*window);
}

// Windows never open further windows on a page's request.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A remote page (a browser game) must never be navigated into the app's own origin, where it
// would be served the launcher's page.
gboolean on_external_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && g_str_has_prefix(uri, std::string(app_scheme).append(":").c_str())) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The reply channel's sink: answers the page's promise on the main thread.
Reply::Sink reply_sink(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* kept_reply = webkit_script_message_reply_ref(reply);
  auto kept_context = GObjectPtr<JSCContext>::retain(context);
  return [kept_reply, kept_context](bool ok, std::string payload) mutable {
    std::string envelope;
    if (ok) envelope = R"({"ok":true,"value":)" + payload + "}";
    else envelope = core::to_json_text(core::Json{{"ok", false}, {"error", payload}});
    post_to_main([kept_reply, kept_context = std::move(kept_context), envelope = std::move(envelope)] {
      auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(kept_context.get(), envelope.c_str()));
      webkit_script_message_reply_return_value(kept_reply, value.get());
      webkit_script_message_reply_unref(kept_reply);
    });
  };
}

GObjectPtr<WebKitUserContentManager> bridge_content_manager(WebWindow* window) {
  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string allowed = std::string(app_origin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list,
                                                    nullptr);
  webkit_user_content_manager_add_script(manager.get(), script);
  webkit_user_script_unref(script);
  const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
  g_signal_connect(manager.get(), signal.c_str(), G_CALLBACK(on_script_message), window);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), bridge_handler_name,
                                                                          nullptr);
  return manager;
}

// The view below a warning bar that holds `text` until the player closes it.
GtkWidget* with_notice(GtkWidget* view, const std::string& text) {
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_WARNING);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
  g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar* closed, gint, gpointer) {
                     gtk_widget_hide(GTK_WIDGET(closed));
                   }),
                   nullptr);
  // The keyboard goes round the page's controls and passes the bar by: a selectable label that the
  // keyboard reaches selects all its text, which then stays drawn selected. The mouse still
  // selects and copies the text, and closes the bar.
  g_signal_connect(bar, "focus", G_CALLBACK(+[](GtkWidget* passed, GtkDirectionType, gpointer) -> gboolean {
                     g_signal_stop_emission_by_name(passed, "focus");
                     return FALSE;
                   }),
                   nullptr);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), view, TRUE, TRUE, 0);
  return column;
}

GdkRGBA parse_colour(const std::string& text) {
  GdkRGBA colour{1, 1, 1, 1};
  if (!text.empty()) gdk_rgba_parse(&colour, text.c_str());
  return colour;
}

}  // namespace

Application::Impl::Impl(AppContext context, std::vector<std::unique_ptr<Plugin>> plugins, PageLoadHook page_load,
                        SetupHook setup, CommandHandler handler, LaterStarts later_starts, std::string notice)
    : context_(std::move(context)),
      bridge_(context_.capabilities, std::move(plugins), std::move(handler)),
      page_load_(std::move(page_load)),
      setup_(std::move(setup)),
      later_starts_(std::move(later_starts)),
      notice_(std::move(notice)) {}

Application::Impl::~Impl() = default;

core::Result<void> Application::Impl::start_toolkit() {
  mark_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return core::fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  // The page's storage lives in the app data folder, like every other state of the launcher.
  if (auto data = app_data_dir()) {
    const std::string base = (*data / "webview").string();
    const std::string cache = (*data / "webview-cache").string();
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    web_context_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
  } else {
    web_context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
  }
  scheme_.assets = context_.assets;
  scheme_.content_security_policy =
      context_.assets ? policy_with_script_hashes(context_.content_security_policy, *context_.assets)
                      : context_.content_security_policy;
  register_asset_scheme(web_context_.get(), &scheme_);
  bridge_.setup_plugins(shared_from_this(), context_);
  return {};
}

int Application::Impl::run(RunEventHook on_run_event) {
  run_hook_ = std::move(on_run_event);
  post_to_main_later([self = shared_from_this()] {
    if (self->run_hook_) self->run_hook_(self, RunEvent::ready);
    for (const WindowSpec& spec : self->context_.windows) {
      if (auto created = self->create(spec); !created)
        std::fprintf(stderr, "could not create the window %s: %s\n", spec.label.c_str(), created.error().c_str());
    }
    if (self->setup_) self->setup_(self);
    // Requests that came during start-up waited in the socket; the window exists by now.
    LaterStarts& later = self->later_starts_;
    if (later.present_socket && later.on_present) {
      auto on_request = [weak = self->weak_from_this()](int fd) {
        if (!take_present_requests(fd)) return;
        if (const auto app = weak.lock(); app && !app->exiting_) app->later_starts_.on_present(app);
      };
      self->watches_.push_back(std::make_unique<ReadableWatch>(later.present_socket.get(), std::move(on_request)));
    }
    if (later.claim_socket >= 0)
      self->watches_.push_back(std::make_unique<ReadableWatch>(later.claim_socket, take_connections));
  });
  // A log-out, a shutdown or Ctrl-C ends the launcher like closing its window does, through the
  // exit hook, with the shell's code for a signal's end (128 + its number).
  auto signals = ExitSignals::install([weak = weak_from_this()](int number) {
    if (const auto self = weak.lock()) self->request_exit(128 + number);
  });
  if (!signals) std::fprintf(stderr, "%s\n", signals.error().c_str());
  gtk_main();
  watches_.clear();
  later_starts_.present_socket.reset();
  return exit_code_;
}

core::Result<std::filesystem::path> Application::Impl::app_config_dir() const {
  return resolve_app_config_dir(context_.identity.identifier);
}

core::Result<std::filesystem::path> Application::Impl::app_data_dir() const {
  return resolve_app_data_dir(context_.identity.identifier);
}

void Application::Impl::emit(std::string_view event, const core::Json& payload) {
  post_to_main([self = shared_from_this(), event = std::string(event), text = core::to_json_text(payload)] {
    for (auto& [label, window] : self->windows_) self->deliver(*window, event, text);
  });
}

void Application::Impl::emit_to(std::string_view window_label, std::string_view event, const core::Json& payload) {
  post_to_main([self = shared_from_this(), label = std::string(window_label), event = std::string(event),
                text = core::to_json_text(payload)] {
    if (WebWindow* window = self->find_window(label)) self->deliver(*window, event, text);
  });
}

void Application::Impl::deliver(WebWindow& window, const std::string& event, const std::string& payload_text) {
  if (!window.app_window || !is_app_origin(view_uri(window.view))) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_text.c_str()));
  webkit_web_view_call_async_javascript_function(window.view, deliver_event_function, -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

void Application::Impl::request_exit(int code) {
  // Always from the loop, so that an exit asked for before the loop runs still ends it.
  post_to_main_later([self = shared_from_this(), code] {
    if (self->exiting_) return;
    self->exiting_ = true;
    self->exit_code_ = code;
    if (self->run_hook_) {
      self->run_hook_(self, RunEvent::exit_requested);
      self->run_hook_(self, RunEvent::exit);
    }
    gtk_main_quit();
  });
}

WebWindow* Application::Impl::find_window(std::string_view label) const {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

bool Application::Impl::exists(std::string_view label) const { return find_window(label) != nullptr; }

void Application::Impl::show(std::string_view label) {
  if (WebWindow* window = find_window(label)) gtk_widget_show(window->window);
}

void Application::Impl::focus(std::string_view label) {
  if (WebWindow* window = find_window(label)) {
    gtk_window_present(GTK_WINDOW(window->window));
    gtk_widget_grab_focus(GTK_WIDGET(window->view));
  }
}

core::Result<void> Application::Impl::create(const WindowSpec& spec) {
  if (exists(spec.label)) return core::fail("a window labelled " + spec.label + " already exists");
  auto window = std::make_unique<WebWindow>();
  window->app = this;
  window->label = spec.label;
  window->app_window = !spec.external;

  // Remote pages get a content manager with no handler and no injected script: no bridge at all.
  auto manager = window->app_window
                     ? bridge_content_manager(window.get())
                     : GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                              "user-content-manager", manager.get(), nullptr));
  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* toplevel = GTK_WINDOW(window->window);
  gtk_window_set_title(toplevel, spec.title.c_str());
  gtk_window_set_default_size(toplevel, spec.width, spec.height);
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = spec.min_width;
    geometry.min_height = spec.min_height;
    gtk_window_set_geometry_hints(toplevel, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (spec.center) gtk_window_set_position(toplevel, GTK_WIN_POS_CENTER);
  if (!context_.icon.rgba.empty()) {
    auto icon = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        context_.icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, context_.icon.width, context_.icon.height,
        context_.icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(toplevel, icon.get());
  }
  if (!spec.background.empty()) {
    const GdkRGBA colour = parse_colour(spec.background);
    webkit_web_view_set_background_color(window->view, &colour);
  }

  g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window.get());
  g_signal_connect(window->view, "load-failed", G_CALLBACK(on_load_failed), window.get());
  g_signal_connect(window->view, "create", G_CALLBACK(on_create), nullptr);
  if (!window->app_window)
    g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_external_decide_policy), nullptr);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window.get());

  if (spec.label == "main" && !notice_.empty()) {
    gtk_container_add(GTK_CONTAINER(window->window), with_notice(GTK_WIDGET(window->view), notice_));
    core::e2e_log("window main notice: " + notice_);
  } else {
    gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->view));
  }
  // The page has the keyboard from the start, whatever else the window holds: a window shown with
  // no focus gives it to its first widget that takes it, and a selectable label there (the notice)
  // would select all its text on taking it, and be drawn all selected from then on.
  gtk_window_set_focus(toplevel, GTK_WIDGET(window->view));
  gtk_widget_show_all(window->window);
  const std::string url = window->app_window ? app_page_url(spec.url) : spec.url;
  WebKitWebView* view = window->view;
  windows_.emplace(spec.label, std::move(window));
  webkit_web_view_load_uri(view, url.c_str());
  return {};
}

void Application::Impl::on_destroyed(std::string_view label, std::move_only_function<void()> handler) {
  if (WebWindow* window = find_window(label)) window->destroyed_handlers.push_back(std::move(handler));
}

void Application::Impl::handle_window_destroyed(WebWindow& window) {
  auto handlers = std::move(window.destroyed_handlers);
  const auto found = windows_.find(window.label);
  std::unique_ptr<WebWindow> owned;
  if (found != windows_.end()) {
    owned = std::move(found->second);
    windows_.erase(found);
  }
  for (auto& handler : handlers) handler();
  // Closing the last window quits the launcher, as the player expects.
  if (windows_.empty()) request_exit(0);
}

void Application::Impl::handle_load_changed(WebWindow& window, WebKitLoadEvent event) {
  const std::string uri = view_uri(window.view);
  PageLoadEvent::Kind kind = PageLoadEvent::Kind::started;
  if (event == WEBKIT_LOAD_STARTED) {
    window.load_failed = false;
    if (window.error_page_uri != uri) window.error_page_uri.reset();  // a new navigation instead
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // WebKit ends a failed load as finished too, and then its error page, also as finished.
    kind = PageLoadEvent::Kind::finished;
    if (window.load_failed) {
      kind = PageLoadEvent::Kind::failed;
    } else if (window.error_page_uri == uri) {
      kind = PageLoadEvent::Kind::failed;
      window.error_page_uri.reset();  // shown; a later load of the address is a load again
    }
  } else {
    return;
  }
  if (page_load_) page_load_(shared_from_this(), PageLoadEvent{window.label, uri, kind});
}

void Application::Impl::handle_script_message(WebWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) {
  Reply answer(reply_sink(reply, jsc_value_get_context(value)));
  GCharPtr text(jsc_value_to_string(value));
  bridge_.handle(shared_from_this(), PageCaller{window.label, view_uri(window.view), window.app_window},
                 text ? text.get() : "", std::move(answer));
}

// --- Builder and Application ------------------------------------------------------------------

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  page_load_ = std::move(hook);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::on_second_start(core::UniqueFd present_socket, SecondStartHook hook) {
  later_starts_.present_socket = std::move(present_socket);
  later_starts_.on_present = std::move(hook);
  return *this;
}

Builder& Builder::watch_claim(int claim_socket) {
  later_starts_.claim_socket = claim_socket;
  return *this;
}

Builder& Builder::notice(std::string text) {
  notice_ = std::move(text);
  return *this;
}

core::Result<Application> Builder::build(AppContext context) {
  auto impl = std::make_shared<Application::Impl>(std::move(context), std::move(plugins_), std::move(page_load_),
                                                  std::move(setup_), std::move(handler_),
                                                  std::move(later_starts_), std::move(notice_));
  TRY_VOID(impl->start_toolkit());
  return Application(std::move(impl));
}

Application::Application(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Application::Application(Application&&) noexcept = default;
Application::~Application() = default;

AppHandle Application::handle() const { return impl_; }

int Application::run(RunEventHook on_run_event) { return impl_->run(std::move(on_run_event)); }

}  // namespace desktop
