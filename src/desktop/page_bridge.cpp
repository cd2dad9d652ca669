/*
 * Turns the text a page posts into a checked call and routes it. read_page_message parses the
 * JSON, keeps the later of repeated keys, and reads kind, args, plugin and command in a fixed
 * order so that each fault gets its own rejection text. PageBridge::handle first refuses callers
 * outside an app window or the app's origin. It then sends command calls to the command handler,
 * and plugin calls through the capability check to the plugin of that name. Every path either
 * rejects the one Reply it was given or hands it on.
 */
#include "desktop/page_bridge.hpp"

#include <utility>

#include "core/json/json_tree.hpp"
#include "core/json/record_reader.hpp"

namespace desktop {

namespace {

// The only texts read_page_message fails with, so a page never sees the parser's or record
// reader's own message.
constexpr std::string_view refused_page = "This page may not call the launcher.";
constexpr std::string_view malformed_call = "The launcher received a malformed call.";
constexpr std::string_view args_not_object = "The command arguments must be an object.";

// Of two equal keys the later value wins, as calls have always been read; the record reader would
// refuse the second one.
core::JsonNode later_keys_win(core::JsonNode object) {
  const std::vector<core::KeptMember> kept = core::kept_members(object);
  // With every key distinct the object comes back unchanged.
  if (kept.size() == object.members.size()) return object;
  std::vector<core::JsonMember> members;
  members.reserve(kept.size());
  // Each kept key takes the member at its last occurrence, e.g. {"a":1,"a":2} becomes {"a":2}.
  for (const core::KeptMember& member : kept) members.push_back(std::move(object.members[member.last]));
  object.members = std::move(members);
  return object;
}

// Hands back a pointer into `fields`, which lives until read_page_message returns; the conversion
// to Json waits until every field has been read.
core::Result<const core::JsonNode*> read_object(const core::JsonNode& node) {
  if (node.type != core::JsonType::object) return core::fail(core::invalid_type(node, "a map"));
  return &node;
}

}  // namespace

core::Result<PageMessage> read_page_message(std::string_view text) {
  // The bridge script never sends a byte-order mark, but a call that carried one was always read.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto tree = core::parse_json_tree(text);
  // Only the object form is a call; the record reader's other form, an array, is not.
  if (!tree || tree->type != core::JsonType::object) return core::fail(std::string(malformed_call));
  const core::JsonNode fields = later_keys_win(std::move(*tree));

  // Each fault has its own answer, in this order: the kind, then the arguments, then the names.
  core::RecordReader r(fields, "PageMessage", {"kind", "plugin", "command", "args"});
  // Checked after each stage, so a fault is caught by the stage that caused it and gets that
  // stage's text.
  const auto read_so_far = [&r] { return r.finish(true).has_value(); };
  std::string kind;
  r.required("kind", kind);
  // A missing or non-string kind lands here.
  if (!read_so_far()) return core::fail(std::string(malformed_call));
  const core::JsonNode* args = nullptr;  // none given: {}
  r.defaulted("args", args, read_object);
  // The kind's value is judged only after this, so {"kind":"x","args":5} gets the arguments text,
  // not the malformed one.
  if (!read_so_far()) return core::fail(std::string(args_not_object));

  PageMessage message;
  if (kind == "plugin") {
    message.kind = PageMessage::Kind::plugin;
    // A missing plugin name is caught by the check after the command.
    r.required("plugin", message.plugin);
  } else if (kind != "command") {
    return core::fail(std::string(malformed_call));
  }
  r.required("command", message.command);
  if (!read_so_far()) return core::fail(std::string(malformed_call));
  try {
    // A call without args gets an empty object.
    message.args = args ? core::to_json(*args) : core::Json::object();
  } catch (...) {
    return core::fail(std::string(malformed_call));  // memory ran out building the value
  }
  return message;
}

PageBridge::PageBridge(std::vector<Capability> capabilities, std::vector<std::unique_ptr<Plugin>> plugins,
                       CommandHandler commands)
    : capabilities_(std::move(capabilities)), plugins_(std::move(plugins)), commands_(std::move(commands)) {}

void PageBridge::setup_plugins(const AppHandle& app, const AppContext& context) {
  for (auto& plugin : plugins_) plugin->setup(app, context);
}

void PageBridge::handle(const AppHandle& app, const PageCaller& caller, std::string_view text, Reply reply) {
  // Checked before parsing, so a refused page gets the refusal even when its message is also
  // malformed.
  if (!caller.app_window || !is_app_origin(caller.page_uri)) return reply.reject(std::string(refused_page));
  core::Result<PageMessage> message = read_page_message(text);
  if (!message) return reply.reject(std::move(message).error());
  if (message->kind == PageMessage::Kind::plugin)
    return dispatch_plugin_call(app, caller, std::move(*message), std::move(reply));

  CommandCall call{app, std::move(message->command), std::move(message->args), caller.window_label, std::move(reply)};
  // An unset handler, or one returning false, leaves the reply to be rejected here, e.g. "command
  // foo not found".
  if (!commands_ || !commands_(call)) call.reply.reject("command " + call.name + " not found");
}

// Only capabilities listing the calling window's label count; labels and permissions match
// exactly, so window "main" needs "fs:read" in a capability that names "main".
bool PageBridge::plugin_allowed(std::string_view window_label, std::string_view permission) const {
  for (const Capability& capability : capabilities_) {
    bool window_listed = false;
    for (const std::string& label : capability.windows) window_listed = window_listed || label == window_label;
    if (!window_listed) continue;
    for (const std::string& allowed : capability.permissions)
      if (allowed == permission) return true;
  }
  return false;
}

void PageBridge::dispatch_plugin_call(const AppHandle& app, const PageCaller& caller, PageMessage message,
                                      Reply reply) {
  // E.g. plugin "fs" with command "read" gives "fs:read".
  const std::string permission = message.plugin + ":" + message.command;
  // The grant is checked before the plugin is looked up, so an unknown plugin in an ungranted
  // window gets this text rather than "not found".
  if (!plugin_allowed(caller.window_label, permission))
    return reply.reject("plugin:" + message.plugin + "|" + message.command + " is not allowed in this window");
  // The first plugin with the name takes the call; a later one of the same name is never reached.
  for (auto& plugin : plugins_) {
    if (plugin->name() != message.plugin) continue;
    PluginCall call{app, std::move(message.command), std::move(message.args), caller.window_label, std::move(reply)};
    if (!plugin->handle(call)) call.reply.reject("command plugin:" + permission + " not found");
    return;
  }
  // Reached only when the grant exists but no plugin has that name.
  reply.reject("plugin " + message.plugin + " not found");
}

}  // namespace desktop
