// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { DEMO_ENTITLEMENTS, DEMO_USER } from '../state/demo.js';
import { detectPlatform } from '../state/platform.js';
import { SessionEnded, demoProvider, liveProvider } from './providers.js';
import { ENTITLEMENTS_KEY, SESSION_KEY, readStored, storedGuest, writeStored } from './storage.js';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

// A live provider over a platform whose entitlements request can be made to fail.
function liveEntitlements() {
  const platform = { failing: false };
  const invoke = vi.fn(async () => {
    if (platform.failing) throw new Error('Could not reach the Rozavudi platform: timeout');
    return { 'qhr-client': 'owned' };
  });
  return { provider: liveProvider(invoke, true), platform };
}

describe('the live provider', () => {
  test('stores every entitlement answer and falls back to it, then to nothing known', async () => {
    const { provider, platform } = liveEntitlements();
    expect(await provider.loadEntitlements()).toEqual({ entitlements: { 'qhr-client': 'owned' }, answered: true });
    expect(readStored(ENTITLEMENTS_KEY)).toEqual({ 'qhr-client': 'owned' });
    platform.failing = true;
    // The stored map stands in, and says that it is no answer.
    expect(await provider.loadEntitlements()).toEqual({ entitlements: { 'qhr-client': 'owned' }, answered: false });
    // Nothing stored: no map at all, so that the page never takes it for "owns nothing".
    localStorage.clear();
    expect(await provider.loadEntitlements()).toEqual({ entitlements: null, answered: false });
    writeStored(ENTITLEMENTS_KEY, ['not', 'a', 'map']);
    expect(await provider.loadEntitlements()).toEqual({ entitlements: null, answered: false });
  });

  test('a refresh asked for by the player passes a failure on and keeps the stored map', async () => {
    const { provider, platform } = liveEntitlements();
    expect(await provider.fetchEntitlements()).toEqual({ 'qhr-client': 'owned' });
    expect(readStored(ENTITLEMENTS_KEY)).toEqual({ 'qhr-client': 'owned' });
    platform.failing = true;
    await expect(provider.fetchEntitlements()).rejects.toThrow('Could not reach the Rozavudi platform: timeout');
    expect(readStored(ENTITLEMENTS_KEY)).toEqual({ 'qhr-client': 'owned' });
  });

  // The native side deletes the stored session when the platform answers 401, so a failed request
  // may have signed the player out; only the session asked for again tells.
  test.each([
    { name: 'ended the session', failure: 'Your Rozavudi session expired. Sign in again.', session: () => null, ended: true },
    { name: 'left the session', failure: 'The Rozavudi platform returned 502 Bad Gateway', session: () => ({ username: 'ada' }), ended: false },
    { name: 'left a session that cannot be read', failure: 'Could not read the session file.', session: () => { throw 'Could not read the session file.'; }, ended: false },
  ])('an entitlements request that $name', async ({ failure, session, ended }) => {
    writeStored(ENTITLEMENTS_KEY, { 'qhr-client': 'owned' });
    const invoke = vi.fn(async (name) => {
      if (name === 'platform_session') return session();
      throw failure;
    });
    const provider = liveProvider(invoke, true);
    const fetched = await provider.fetchEntitlements().catch((reason) => reason);
    const fallback = await provider.loadEntitlements().catch((reason) => reason);
    if (ended) {
      expect([fetched, fallback].map((reason) => [reason instanceof SessionEnded, reason.message])).toEqual([[true, failure], [true, failure]]);
      expect(readStored(ENTITLEMENTS_KEY)).toBeUndefined();
    } else {
      expect([fetched, fallback]).toEqual([failure, { entitlements: { 'qhr-client': 'owned' }, answered: false }]);
      expect(readStored(ENTITLEMENTS_KEY)).toEqual({ 'qhr-client': 'owned' });
    }
  });

  test('a refused sign-out removes nothing and passes the failure on', async () => {
    writeStored(ENTITLEMENTS_KEY, { a: 'owned' });
    const provider = liveProvider(async () => { throw 'Could not remove the session file.'; }, true);
    await expect(provider.signOut()).rejects.toBe('Could not remove the session file.');
    expect(readStored(ENTITLEMENTS_KEY)).toEqual({ a: 'owned' });
  });

  test('a sign-out clears both keys', async () => {
    writeStored(ENTITLEMENTS_KEY, { a: 'owned' });
    writeStored(SESSION_KEY, 'signed-out');
    await liveProvider(async () => null, true).signOut();
    expect(readStored(ENTITLEMENTS_KEY)).toBeUndefined();
    expect(readStored(SESSION_KEY)).toBeUndefined();
  });

  test('outside the shell there is no session to ask for', async () => {
    const invoke = vi.fn();
    expect(await liveProvider(invoke, false).getSession()).toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('the demo provider', () => {
  test('starts signed in, signs out for good, and signs in again', async () => {
    const provider = demoProvider();
    expect(await provider.getSession()).toEqual(DEMO_USER);
    expect(await provider.fetchEntitlements()).toEqual(DEMO_ENTITLEMENTS);
    await provider.signOut();
    expect(await demoProvider().getSession()).toBeNull();
    expect(await demoProvider().fetchEntitlements()).toEqual({});
    expect(await provider.exchange('ignored')).toEqual(DEMO_USER);
    expect(await demoProvider().getSession()).toEqual(DEMO_USER);
    expect(await demoProvider().fetchEntitlements()).toEqual(DEMO_ENTITLEMENTS);
    expect(await demoProvider().loadEntitlements()).toEqual({ entitlements: DEMO_ENTITLEMENTS, answered: true });
  });
});

describe('local storage', () => {
  test('unreadable text and throwing storage read as nothing; writes are skipped', () => {
    localStorage.setItem(SESSION_KEY, '{not json');
    expect(readStored(SESSION_KEY)).toBeUndefined();
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('denied'); });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('full'); });
    expect(readStored(SESSION_KEY)).toBeUndefined();
    expect(() => writeStored(SESSION_KEY, 'x')).not.toThrow();
    expect(storedGuest()).toBe(false);
  });

  test('the guest choice is the text "1"', () => {
    writeStored('rozavudi.launcher.guest', '1');
    expect(storedGuest()).toBe(true);
    writeStored('rozavudi.launcher.guest', 1);
    expect(storedGuest()).toBe(false);
  });
});

test.each([
  { agent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36', platform: 'android' },
  { agent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15', platform: 'windows' },
  { agent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15', platform: 'macos' },
  { agent: 'Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15', platform: 'linux' },
  { agent: 'Mozilla/5.0 (X11; FreeBSD amd64)', platform: 'linux' },
  { agent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', platform: 'macos' },
  { agent: 'curl/8.0', platform: 'browser' },
])('$agent runs on $platform', ({ agent, platform }) => {
  expect(detectPlatform(agent)).toBe(platform);
});
