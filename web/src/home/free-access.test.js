import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { freeAccessInForce, freeAccessOff, freeAccessText, loadFreeAccess, normalizeFreeAccess } from './free-access.js';

const shell = vi.hoisted(() => ({ inside: false, invokeCommand: null }));
vi.mock('../lib/native.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  invokeCommand: (...args) => shell.invokeCommand(...args),
}));

describe('normalizeFreeAccess', () => {
  test.each([
    { name: 'on with a readable end', value: { on: true, endsAt: '2026-11-20T20:00:00Z' }, status: { on: true, endsAt: '2026-11-20T20:00:00Z' } },
    { name: 'on without an end', value: { on: true }, status: { on: true, endsAt: null } },
    { name: 'on with an end the parser cannot read', value: { on: true, endsAt: 'next friday-ish' }, status: { on: true, endsAt: null } },
    { name: 'on with a numeric end', value: { on: true, endsAt: 1794528000000 }, status: { on: true, endsAt: null } },
    { name: 'on as the text "true"', value: { on: 'true', endsAt: '2026-11-20T20:00:00Z' }, status: freeAccessOff },
    { name: 'on as 1', value: { on: 1 }, status: freeAccessOff },
    { name: 'off', value: { on: false, endsAt: '2026-11-20T20:00:00Z' }, status: freeAccessOff },
    { name: 'null', value: null, status: freeAccessOff },
    { name: 'a text', value: 'on', status: freeAccessOff },
  ])('$name', ({ value, status }) => {
    expect(normalizeFreeAccess(value)).toEqual(status);
  });
});

describe('freeAccessText', () => {
  const before = Date.parse('2026-06-01T00:00:00Z');
  test.each([
    { name: 'an end in November (standard time)', status: { on: true, endsAt: '2026-11-20T20:00:00Z' }, now: before, text: 'Free until Friday, November 20 at 3:00 PM Eastern' },
    { name: 'an end in July (daylight saving time)', status: { on: true, endsAt: '2026-07-03T16:30:00Z' }, now: before, text: 'Free until Friday, July 3 at 12:30 PM Eastern' },
    { name: 'an end just after midnight Eastern', status: { on: true, endsAt: '2026-11-21T05:05:00Z' }, now: before, text: 'Free until Saturday, November 21 at 12:05 AM Eastern' },
    { name: 'on without an end', status: { on: true, endsAt: null }, now: before, text: 'Free for now' },
    { name: 'off', status: freeAccessOff, now: before, text: null },
    { name: 'an end that has passed', status: { on: true, endsAt: '2026-05-01T00:00:00Z' }, now: before, text: null },
    { name: 'an end exactly now', status: { on: true, endsAt: '2026-06-01T00:00:00Z' }, now: before, text: null },
    { name: 'no status', status: null, now: before, text: null },
  ])('$name', ({ status, now, text }) => {
    expect(freeAccessText(status, now)).toBe(text);
    expect(freeAccessInForce(status, now)).toBe(text !== null);
  });

  test('takes a Date as the current time', () => {
    expect(freeAccessText({ on: true, endsAt: '2026-11-20T20:00:00Z' }, new Date('2026-11-21T00:00:00Z'))).toBeNull();
  });
});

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

  test.each([
    { name: 'a status', reply: { on: true, endsAt: null }, status: { on: true, endsAt: null } },
    { name: 'a status that is off', reply: { on: false, endsAt: null }, status: freeAccessOff },
    // The launcher's answer to an unexpected status from the platform: no status came.
    { name: 'the platform\u2019s unexpected status', reply: { on: false }, status: null },
  ])('inside the shell it reads the native reply: $name', async ({ reply, status }) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => reply);
    expect(await loadFreeAccess()).toEqual(status);
    expect(shell.invokeCommand).toHaveBeenCalledWith('free_access_status');
  });

  test('inside the shell a native failure gives no status', async () => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => {
      throw new Error('Could not reach the site: timeout');
    });
    expect(await loadFreeAccess()).toBeNull();
  });

  test.each([
    { name: 'a success', ok: true, body: async () => ({ on: true, endsAt: '2026-11-20T20:00:00Z' }), status: { on: true, endsAt: '2026-11-20T20:00:00Z' } },
    { name: 'a non-success status', ok: false, body: async () => ({ on: true }), status: null },
    { name: 'a body that is not JSON', ok: true, body: async () => { throw new SyntaxError('Unexpected token'); }, status: null },
  ])('in a plain browser it asks the public address: $name', async ({ ok, body, status }) => {
    const fetch = stubFetch(async () => ({ ok, json: body }));
    expect(await loadFreeAccess()).toEqual(status);
    expect(fetch).toHaveBeenCalledWith('https://rozavudi.com/account/api/free-access');
  });

  test('in a plain browser a network failure gives no status', async () => {
    stubFetch(async () => {
      throw new TypeError('Failed to fetch');
    });
    expect(await loadFreeAccess()).toBeNull();
  });
});
