import { vi } from 'vitest';

// A command wrapper whose answers the test hands out, in any order.
export function deferredInvoke() {
  const calls = [];
  const invoke = vi.fn((name, args) => new Promise((resolve, reject) => calls.push({ name, args, resolve, reject })));
  return { invoke, calls };
}
