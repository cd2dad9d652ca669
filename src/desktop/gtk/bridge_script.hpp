// The page side of the bridge, injected at document start into top-level pages of the app's own
// origin. Pages call commands and plugins through window.__ROZAVUDI__ and receive events from it.
#pragma once

namespace desktop {

// Name of the script message handler that carries calls from the page.
inline constexpr const char* bridge_handler_name = "rozavudi";

inline constexpr const char* bridge_script = R"JS((() => {
  if (window.__ROZAVUDI__) return;
  const handler = window.webkit.messageHandlers.rozavudi;
  const call = async (message) => {
    const reply = JSON.parse(await handler.postMessage(JSON.stringify(message)));
    if (reply.ok) return reply.value;
    throw reply.error;
  };
  const listeners = new Map();
  let nextId = 1;
  const api = Object.freeze({
    invoke: (command, args) => call({ kind: 'command', command: String(command), args: args ?? {} }),
    plugin: (plugin, command, args) =>
      call({ kind: 'plugin', plugin: String(plugin), command: String(command), args: args ?? {} }),
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event: String(event), handler });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
    },
  });
  const deliver = (event, payloadText) => {
    const payload = JSON.parse(payloadText);
    for (const listener of [...listeners.values()]) {
      if (listener.event !== event) continue;
      try {
        listener.handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, '__ROZAVUDI__', { value: api });
  Object.defineProperty(window, '__ROZAVUDI_DELIVER__', { value: deliver });
})();
)JS";

// Body of the function that the native side calls to hand an event to the page; `event` and
// `payload` (JSON text) arrive as arguments, never spliced into the source.
inline constexpr const char* deliver_event_function =
    "if (window.__ROZAVUDI_DELIVER__) window.__ROZAVUDI_DELIVER__(event, payload);";

}  // namespace desktop
