import { vi } from 'vitest';

// Stands in for the bridge object the native side injects at document start. `answer` plays the
// native side of invoke and plugin calls and may emit events through the shell it is given.
export function fakeShell(answer = async () => null) {
  const listeners = new Map();
  let nextId = 1;
  const shell = {
    listeners,
    emit(event, payload) {
      for (const listener of [...listeners.values()]) {
        if (listener.event === event) listener.handler({ event, payload });
      }
    },
    invoke: vi.fn((command, args) => answer({ command, args }, shell)),
    plugin: vi.fn((plugin, command, args) => answer({ plugin, command, args }, shell)),
    listen: vi.fn((event, handler) => {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return id;
    }),
    unlisten: vi.fn((id) => {
      listeners.delete(id);
    }),
  };
  return shell;
}
