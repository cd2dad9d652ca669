import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { freeAccessOff } from '../state/free-access.js';
import { loadFreeAccess } from './free-access-load.js';

const shell = vi.hoisted(() => ({ inside: false, invokeCommand: null }));
vi.mock('../bridge/calls.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  invokeCommand: (...args) => shell.invokeCommand(...args),
}));

describe('loadFreeAccess', () => {
  beforeEach(() => {
    shell.inside = false;
    shell.invokeCommand = vi.fn();
  });
  afterEach(() => vi.unstubAllGlobals());

  function stubFetch(respond) {
    const fetch = vi.fn(respond);
    vi.stubGlobal('fetch', fetch);
    return fetch;
  }

  // What the load gives: the status, or none; whether none could be had (to be asked again).
  test.each([
    { name: 'a status', reply: { on: true, endsAt: null }, loaded: { status: { on: true, endsAt: null }, failed: false } },
    { name: 'a status that is off', reply: { on: false, endsAt: null }, loaded: { status: freeAccessOff, failed: false } },
    // The launcher's answer to an unexpected status from the platform: an answer without a status.
    { name: 'the platform\u2019s unexpected status', reply: { on: false }, loaded: { status: null, failed: false } },
  ])('inside the shell it reads the native reply: $name', async ({ reply, loaded }) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => reply);
    expect(await loadFreeAccess()).toEqual(loaded);
    expect(shell.invokeCommand).toHaveBeenCalledWith('free_access_status');
  });

  test('inside the shell a native failure gives no status, to be asked again', async () => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => {
      throw new Error('Could not reach the site: timeout');
    });
    expect(await loadFreeAccess()).toEqual({ status: null, failed: true });
  });

  test.each([
    { name: 'a success', ok: true, body: async () => ({ on: true, endsAt: '2026-11-20T20:00:00Z' }), loaded: { status: { on: true, endsAt: '2026-11-20T20:00:00Z' }, failed: false } },
    { name: 'a non-success status', ok: false, body: async () => ({ on: true }), loaded: { status: null, failed: false } },
    { name: 'a body that is not JSON', ok: true, body: async () => { throw new SyntaxError('Unexpected token'); }, loaded: { status: null, failed: true } },
  ])('in a plain browser it asks the public address: $name', async ({ ok, body, loaded }) => {
    const fetch = stubFetch(async () => ({ ok, json: body }));
    expect(await loadFreeAccess()).toEqual(loaded);
    expect(fetch).toHaveBeenCalledWith('https://rozavudi.com/account/api/free-access');
  });

  test('in a plain browser a network failure gives no status, to be asked again', async () => {
    stubFetch(async () => {
      throw new TypeError('Failed to fetch');
    });
    expect(await loadFreeAccess()).toEqual({ status: null, failed: true });
  });
});
