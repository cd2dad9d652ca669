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
    // The launcher's answer to an unexpected status from the platform (a 404): an answer without a status.
    { name: 'the platform\u2019s unexpected status', reply: { on: false }, loaded: { status: null, failed: false } },
  ])('inside the shell it reads the native reply: $name', async ({ reply, loaded }) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => reply);
    expect(await loadFreeAccess()).toEqual(loaded);
  });

  // The launcher answers a server error with {on: false} alone unless asked to fail the call.
  test('inside the shell it asks the launcher to fail on a server error', async () => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => ({ on: false, endsAt: null }));
    await loadFreeAccess();
    expect(shell.invokeCommand.mock.calls).toEqual([['free_access_status', { failOnServerError: true }]]);
  });

  test.each([
    'Could not reach the site: timeout',
    'The site returned HTTP status server error (503 Service Unavailable) for url (https://rozavudi.com/account/api/free-access)',
    'The free access answer was malformed: request or response body error for url (https://rozavudi.com/account/api/free-access)',
  ])('inside the shell a native failure gives no status, to be asked again: %s', async (sentence) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => {
      throw sentence;
    });
    expect(await loadFreeAccess()).toEqual({ status: null, failed: true });
  });

  test.each([
    { name: 'a success', status: 200, body: async () => ({ on: true, endsAt: '2026-11-20T20:00:00Z' }), loaded: { status: { on: true, endsAt: '2026-11-20T20:00:00Z' }, failed: false } },
    { name: 'a 404, no status to give', status: 404, body: async () => ({ on: true }), loaded: { status: null, failed: false } },
    { name: 'a server error', status: 503, body: async () => ({ on: true }), loaded: { status: null, failed: true } },
    { name: 'a body that is not JSON', status: 200, body: async () => { throw new SyntaxError('Unexpected token'); }, loaded: { status: null, failed: true } },
  ])('in a plain browser it asks the public address: $name', async ({ status, body, loaded }) => {
    const fetch = stubFetch(async () => ({ ok: status >= 200 && status <= 299, status, json: body }));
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
