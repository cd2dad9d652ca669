import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeShell } from '../../../test/fake-shell.js';
import { invoke } from './core.js';
import { listen } from './event.js';
import { exit, relaunch } from './process.js';
import { check, Update } from './updater.js';

let shell;
function install(answer) {
  shell = fakeShell(answer);
  vi.stubGlobal('window', { __ROZAVUDI__: shell });
}
beforeEach(() => install());
afterEach(() => vi.unstubAllGlobals());

describe('invoke', () => {
  test('passes the command and its arguments and resolves with the reply', async () => {
    install(async ({ command, args }) => ({ command, args }));
    await expect(invoke('playtime', { productId: 'qhr' })).resolves.toEqual({ command: 'playtime', args: { productId: 'qhr' } });
  });

  test('sends an empty object when there are no arguments', async () => {
    await invoke('installed_products');
    await invoke('installed_products', null);
    expect(shell.invoke.mock.calls).toEqual([['installed_products', {}], ['installed_products', {}]]);
  });

  test('rejects with the native error text itself', async () => {
    install(async () => Promise.reject('The Rozavudi platform returned 500 Internal Server Error.'));
    await expect(invoke('platform_entitlements')).rejects.toBe('The Rozavudi platform returned 500 Internal Server Error.');
  });
});

describe('listen', () => {
  test('delivers { event, payload } until ended, and ends only once', async () => {
    const seen = [];
    const end = await listen('install-progress', (message) => seen.push(message));
    shell.emit('install-progress', { productId: 'qhr', downloaded: 1, total: 2 });
    shell.emit('sign-in-code', 'abc');
    end();
    end();
    shell.emit('install-progress', { productId: 'qhr', downloaded: 2, total: 2 });
    expect(seen).toEqual([{ event: 'install-progress', payload: { productId: 'qhr', downloaded: 1, total: 2 } }]);
    expect(shell.unlisten).toHaveBeenCalledTimes(1);
  });
});

describe('updater', () => {
  test('check answers null when there is no update', async () => {
    await expect(check()).resolves.toBeNull();
    expect(shell.plugin).toHaveBeenCalledWith('updater', 'check', {});
  });

  test.each([
    { name: 'full', found: { version: '1.2.0', currentVersion: '1.1.0', date: '2026-12-01T10:00:00Z', body: 'Faster start.' },
      update: { version: '1.2.0', currentVersion: '1.1.0', date: '2026-12-01T10:00:00Z', body: 'Faster start.' } },
    { name: 'bare', found: { version: '1.2.0', currentVersion: '1.1.0', date: null, body: null },
      update: { version: '1.2.0', currentVersion: '1.1.0', date: null, body: null } },
    { name: 'without optional keys', found: { version: '1.2.0', currentVersion: '1.1.0' },
      update: { version: '1.2.0', currentVersion: '1.1.0', date: null, body: null } },
  ])('check answers an Update for a $name answer', async ({ found, update }) => {
    install(async () => found);
    const answer = await check();
    expect(answer).toBeInstanceOf(Update);
    expect({ ...answer }).toEqual(update);
  });

  const EVENTS = [
    { event: 'Started', data: { contentLength: 300 } },
    { event: 'Progress', data: { chunkLength: 100 } },
    { event: 'Progress', data: { chunkLength: 200 } },
    { event: 'Finished' },
  ];

  test('downloadAndInstall listens first, reports every event, then stops listening', async () => {
    install(async ({ command, args }, native) => {
      if (command !== 'download_and_install') return null;
      expect(native.listeners.size).toBe(1);
      for (const payload of EVENTS) native.emit(args.event, payload);
      native.emit('updater-download-someone-else', { event: 'Finished' });
      return null;
    });
    const seen = [];
    await new Update({ version: '1.2.0' }).downloadAndInstall((event) => seen.push(event));
    expect(seen).toEqual(EVENTS);
    const [, , { event }] = shell.plugin.mock.calls[0];
    expect(shell.listen).toHaveBeenCalledWith(event, expect.any(Function));
    expect(shell.listeners.size).toBe(0);
  });

  test('each download reports under a name of its own', async () => {
    const update = new Update({ version: '1.2.0' });
    await update.downloadAndInstall(() => {});
    await update.downloadAndInstall(() => {});
    const [first, second] = shell.plugin.mock.calls.map(([, , args]) => args.event);
    expect(first).toMatch(/^updater-download-[0-9a-f]{32}$/);
    expect(second).not.toBe(first);
  });

  test('a failed install rejects with its text and stops listening', async () => {
    install(async () => Promise.reject('The update signature does not match.'));
    await expect(new Update({ version: '1.2.0' }).downloadAndInstall(() => {})).rejects.toBe('The update signature does not match.');
    expect(shell.listeners.size).toBe(0);
  });
});

describe('process', () => {
  test('relaunch asks for a restart and exit passes the code', async () => {
    await relaunch();
    await exit(3);
    await exit();
    expect(shell.plugin.mock.calls).toEqual([
      ['process', 'restart', {}],
      ['process', 'exit', { code: 3 }],
      ['process', 'exit', { code: 0 }],
    ]);
  });
});
