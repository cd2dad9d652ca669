import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeShell } from '../../test/fake-shell.js';

const CHUNKS = { core: './framework/core.js', event: './framework/event.js', updater: './framework/updater.js', process: './framework/process.js' };

// Counts how often each bridge chunk is loaded; the real chunks run behind the count.
let loads;
function countChunkLoads() {
  loads = { core: 0, event: 0, updater: 0, process: 0 };
  for (const [name, path] of Object.entries(CHUNKS)) {
    vi.doMock(path, async (importOriginal) => {
      loads[name] += 1;
      return importOriginal();
    });
  }
}

// calls.js reads the bridge object once, when it is first evaluated, as the page does at start.
async function loadNative(window) {
  vi.resetModules();
  countChunkLoads();
  vi.stubGlobal('window', window);
  return import('./calls.js');
}

afterEach(() => {
  vi.unstubAllGlobals();
  for (const path of Object.values(CHUNKS)) vi.doUnmock(path);
});

describe('errorText', () => {
  test.each([
    { name: 'an error', failure: new Error('Could not open the folder.'), text: 'Could not open the folder.' },
    { name: 'a native error text', failure: 'This command is only available in the launcher window.', text: 'This command is only available in the launcher window.' },
    { name: 'a number', failure: 404, text: '404' },
    { name: 'null', failure: null, text: 'null' },
    { name: 'nothing', failure: undefined, text: 'undefined' },
    { name: 'a plain object', failure: { reason: 'x' }, text: '[object Object]' },
    { name: 'an object without a prototype', failure: Object.create(null), text: '[object Object]' },
  ])('gives the text of $name', async ({ failure, text }) => {
    const { errorText } = await loadNative(undefined);
    expect(errorText(failure)).toBe(text);
  });
});

describe('outside the desktop shell', () => {
  let native;
  let open;
  beforeEach(async () => {
    open = vi.fn();
    native = await loadNative({ open });
  });

  test('is not the desktop shell, also where there is no window at all', async () => {
    expect(native.isDesktopShell).toBe(false);
    expect((await loadNative(undefined)).isDesktopShell).toBe(false);
  });

  test('commands fail at once with the fixed sentence', async () => {
    await expect(native.invokeCommand('installed_products')).rejects.toThrow(/^This action needs the desktop launcher\.$/);
  });

  test('subscriptions resolve to an end function that does nothing', async () => {
    const delivered = vi.fn();
    const ends = await Promise.all([native.subscribeSignInCode(delivered), native.subscribeInstallProgress(delivered)]);
    for (const end of ends) expect(end()).toBeUndefined();
    expect(delivered).not.toHaveBeenCalled();
  });

  test('the update check finds nothing and installing fails with the fixed sentence', async () => {
    await expect(native.checkLauncherUpdate()).resolves.toBeNull();
    await expect(native.installLauncherUpdate(() => {})).rejects.toThrow(/^Updates need the desktop launcher\.$/);
  });

  test('no bridge chunk is ever loaded', async () => {
    await native.invokeCommand('playtime').catch(() => {});
    await native.subscribeInstallProgress(() => {});
    await native.checkLauncherUpdate();
    await native.installLauncherUpdate().catch(() => {});
    expect(loads).toEqual({ core: 0, event: 0, updater: 0, process: 0 });
  });

  test.each([
    { address: 'https://rozavudi.com/account', opened: true },
    { address: 'http://localhost:1430/store', opened: true },
    { address: 'javascript:alert(1)', opened: false },
    { address: 'data:text/html,<script>alert(1)</script>', opened: false },
    { address: '/account', opened: false },
  ])('openUrl opens $address in a new tab: $opened', async ({ address, opened }) => {
    const toast = vi.fn();
    await native.openUrl(address, 'Opened.', toast);
    expect(open.mock.calls).toEqual(opened ? [[address, '_blank', 'noopener,noreferrer']] : []);
    expect(toast).not.toHaveBeenCalled();
  });
});

describe('inside the desktop shell', () => {
  let shell;
  let native;
  let open;
  async function start(answer) {
    shell = fakeShell(answer);
    open = vi.fn();
    native = await loadNative({ __ROZAVUDI__: shell, open });
  }

  test('is the desktop shell and loads no chunk before it is needed', async () => {
    await start();
    expect(native.isDesktopShell).toBe(true);
    expect(loads).toEqual({ core: 0, event: 0, updater: 0, process: 0 });
  });

  test('commands pass their arguments, resolve with the reply and load the command chunk once', async () => {
    await start(async ({ command, args }) => ({ command, args }));
    await expect(native.invokeCommand('local_achievements', { productId: 'bg' })).resolves.toEqual({ command: 'local_achievements', args: { productId: 'bg' } });
    await expect(native.invokeCommand('installed_products')).resolves.toEqual({ command: 'installed_products', args: {} });
    expect(loads).toEqual({ core: 1, event: 0, updater: 0, process: 0 });
  });

  test('a chunk that failed to load is loaded again on the next use', async () => {
    await start(async () => 'pong');
    let failures = 1;
    vi.doMock(CHUNKS.core, async (importOriginal) => {
      if (failures-- > 0) throw new Error('Failed to fetch dynamically imported module');
      return importOriginal();
    });
    await expect(native.invokeCommand('ping')).rejects.toThrow();
    await expect(native.invokeCommand('ping')).resolves.toBe('pong');
  });

  test('a failed command rejects with the native error text', async () => {
    await start(async () => Promise.reject('Could not reach the Rozavudi platform: timeout'));
    const failure = await native.invokeCommand('platform_session').catch((error) => error);
    expect(native.errorText(failure)).toBe('Could not reach the Rozavudi platform: timeout');
  });

  test.each([
    { name: 'with a message', message: 'The store page opened in your browser.', answer: async () => null, toasts: ['The store page opened in your browser.'] },
    { name: 'without a message', message: undefined, answer: async () => null, toasts: [] },
    { name: 'refused', message: 'Never shown.', answer: async () => Promise.reject('This address is not allowed.'), toasts: ['This address is not allowed.'] },
  ])('openUrl $name asks the native side and toasts accordingly', async ({ message, answer, toasts }) => {
    await start(answer);
    const toast = vi.fn();
    await native.openUrl('https://rozavudi.com/store', message, toast);
    expect(shell.invoke).toHaveBeenCalledWith('open_external', { url: 'https://rozavudi.com/store' });
    expect(toast.mock.calls).toEqual(toasts.map((text) => [text]));
    expect(open).not.toHaveBeenCalled();
  });

  test.each([
    { name: 'install progress', subscribe: 'subscribeInstallProgress', event: 'install-progress', payload: { productId: 'qhr', downloaded: 10, total: 20 } },
    { name: 'sign-in codes', subscribe: 'subscribeSignInCode', event: 'sign-in-code', payload: 'c0de' },
  ])('$name arrive as payloads until the subscription ends', async ({ subscribe, event, payload }) => {
    await start();
    const delivered = vi.fn();
    const end = await native[subscribe](delivered);
    shell.emit(event, payload);
    shell.emit('some-other-event', 'not for us');
    end();
    shell.emit(event, payload);
    expect(delivered.mock.calls).toEqual([[payload]]);
    expect(loads.event).toBe(1);
  });

  test.each([
    { name: 'no update', found: null, update: null },
    { name: 'an update with notes', found: { version: '1.3.0', currentVersion: '1.2.0', date: '2026-12-01T10:00:00Z', body: 'Quicker start.' },
      update: { version: '1.3.0', notes: 'Quicker start.', date: '2026-12-01T10:00:00Z' } },
    { name: 'an update without notes or date', found: { version: '1.3.0', currentVersion: '1.2.0', date: null, body: null },
      update: { version: '1.3.0', notes: '', date: null } },
  ])('the update check answers $name', async ({ found, update }) => {
    await start(async () => found);
    await expect(native.checkLauncherUpdate()).resolves.toEqual(update);
    expect(shell.plugin).toHaveBeenCalledWith('updater', 'check', {});
  });

  // The native side of a self-update: an update to 1.3.0 whose download sends these events.
  function updater(found, events, install = async () => null) {
    return async ({ plugin, command, args }, native) => {
      if (plugin === 'updater' && command === 'check') return found;
      if (plugin === 'updater' && command === 'download_and_install') {
        for (const payload of events) native.emit(args.event, payload);
        return install();
      }
      return null;
    };
  }
  const UPDATE = { version: '1.3.0', currentVersion: '1.2.0', date: null, body: null };
  const EVENTS = [
    { event: 'Started', data: { contentLength: 200 } },
    { event: 'Progress', data: { chunkLength: 50 } },
    { event: 'Progress', data: { chunkLength: 150 } },
    { event: 'Finished' },
  ];

  test('installing downloads with progress reports, then relaunches', async () => {
    await start(updater(UPDATE, EVENTS));
    const reports = [];
    await native.installLauncherUpdate((fraction) => reports.push(fraction));
    expect(reports).toEqual([0, 0.25, 1, 1]);
    expect(shell.plugin.mock.calls.map(([plugin, command]) => `${plugin} ${command}`)).toEqual([
      'updater check',
      'updater download_and_install',
      'process restart',
    ]);
    expect(shell.listeners.size).toBe(0);
    expect(loads).toEqual({ core: 0, event: 0, updater: 1, process: 1 });
  });

  test('installing fails when the second check finds no update', async () => {
    await start(updater(null, EVENTS));
    await expect(native.installLauncherUpdate(() => {})).rejects.toThrow(/^No update is available\.$/);
    expect(shell.plugin.mock.calls.map(([plugin, command]) => `${plugin} ${command}`)).toEqual(['updater check']);
  });

  test('a failed install passes its text on and does not relaunch', async () => {
    await start(updater(UPDATE, EVENTS.slice(0, 2), async () => Promise.reject('The update signature does not match.')));
    const reports = [];
    const failure = await native.installLauncherUpdate((fraction) => reports.push(fraction)).catch((error) => error);
    expect(native.errorText(failure)).toBe('The update signature does not match.');
    expect(reports).toEqual([0, 0.25]);
    expect(shell.plugin.mock.calls.some(([plugin]) => plugin === 'process')).toBe(false);
  });
});
