// @vitest-environment jsdom
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { SessionEnded } from './providers.js';
import { continueAsGuest, providerLabel, refreshPurchases, signInStartAddress, signOutPlayer, startSignIn } from './sign-in.js';

beforeEach(() => localStorage.clear());

test.each([
  { provider: 'qhr', port: 47832, state: 'abc', address: 'https://rozavudi.com/account/launcher/start?provider=qhr&port=47832&state=abc' },
  { provider: 'discord', port: 1, state: 'a b/c?=&', address: 'https://rozavudi.com/account/launcher/start?provider=discord&port=1&state=a+b%2Fc%3F%3D%26' },
])('the start page for $provider carries provider, port and state in order', ({ provider, port, state, address }) => {
  expect(signInStartAddress(provider, port, state)).toBe(address);
});

test.each([
  { provider: 'qhr', label: 'Rozavudi Games' },
  { provider: 'discord', label: 'Discord' },
  { provider: 'demo', label: 'a local demo account' },
  { provider: 'steam', label: 'steam' },
  { provider: 'constructor', label: 'constructor' },
])('provider $provider reads "$label"', ({ provider, label }) => {
  expect(providerLabel(provider)).toBe(label);
});

// A live page whose sign-in-code subscriptions behave as the event bridge's: every code reaches
// each subscription that has not ended. `invokeAnswers` maps a command to its answer, an Error
// to throw, or a function of the call.
function livePage(invokeAnswers) {
  const subscriptions = [];
  const page = {
    provider: {
      mode: 'live',
      exchange: vi.fn(async (code) => ({ username: `p-${code}` })),
      getEntitlements: vi.fn(async () => ({ x: 'owned' })),
      fetchEntitlements: vi.fn(async () => ({ y: 'owned' })),
      signOut: vi.fn(async () => {}),
    },
    invoke: vi.fn(async (name, args) => {
      const answer = typeof invokeAnswers[name] === 'function' ? await invokeAnswers[name](args) : invokeAnswers[name];
      if (answer instanceof Error) throw answer;
      return answer;
    }),
    subscribeSignInCode: vi.fn(async (onCode) => {
      const subscription = { onCode, live: true, end: vi.fn(() => { subscription.live = false; }) };
      subscriptions.push(subscription);
      return subscription.end;
    }),
    signInAttempt: { current: null },
    entitlementLoads: { current: 0 },
    setSession: vi.fn(),
    setEntitlements: vi.fn(),
    setGuest: vi.fn(),
    setView: vi.fn(),
    setSelectedId: vi.fn(),
    showToast: vi.fn(),
  };
  const deliver = (code) => Promise.all(subscriptions.filter((item) => item.live).map((item) => item.onCode(code)));
  return { page, subscriptions, end: (index = 0) => subscriptions[index].end, deliver };
}

// A command answer that the test hands out later.
function later() {
  let settle;
  const answer = () => new Promise((resolve) => { settle = resolve; });
  return { answer, settle: (value) => settle(value) };
}

describe('signing in', () => {
  test('one code is exchanged, then the subscription ends', async () => {
    const { page, end, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await startSignIn('qhr', page);
    expect(page.showToast).toHaveBeenLastCalledWith('Finish signing in in your browser, then return to the launcher.');
    await deliver('one');
    await deliver('two');
    expect(end()).toHaveBeenCalledTimes(1);
    expect(page.provider.exchange).toHaveBeenCalledTimes(1);
    expect(page.setSession).toHaveBeenCalledWith({ username: 'p-one' });
    expect(page.setEntitlements).toHaveBeenCalledWith({ x: 'owned' });
    expect(page.showToast).toHaveBeenLastCalledWith('Signed in as p-one.');
  });

  test('a refused exchange says why and changes nothing', async () => {
    const { page, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    page.provider.exchange.mockRejectedValue(new Error('The Rozavudi platform returned 400 Bad Request for https://rozavudi.com/account/launcher/exchange'));
    await startSignIn('qhr', page);
    await deliver('bad');
    expect(page.setSession).not.toHaveBeenCalled();
    expect(page.showToast).toHaveBeenLastCalledWith('The Rozavudi platform returned 400 Bad Request for https://rozavudi.com/account/launcher/exchange');
  });

  test('a new attempt ends the earlier one, so a code is exchanged once', async () => {
    const { page, subscriptions, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await startSignIn('qhr', page);
    await startSignIn('discord', page);
    expect(subscriptions[0].end).toHaveBeenCalledTimes(1);
    await deliver('abc');
    expect(page.provider.exchange.mock.calls).toEqual([['abc']]);
    expect(subscriptions.map((item) => item.end.mock.calls.length)).toEqual([1, 1]);
    expect(page.showToast).toHaveBeenLastCalledWith('Signed in as p-abc.');
  });

  test('a failed attempt ends its own subscription', async () => {
    const { page, subscriptions, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: new Error('This address is not allowed.') });
    await startSignIn('qhr', page);
    expect(page.showToast).toHaveBeenLastCalledWith('This address is not allowed.');
    expect(subscriptions[0].end).toHaveBeenCalledTimes(1);
    await deliver('abc');
    expect(page.provider.exchange).not.toHaveBeenCalled();
  });

  test('an attempt overtaken while its listener starts neither subscribes nor opens the browser', async () => {
    const first = later();
    const answers = { begin_sign_in: first.answer, open_external: null };
    const { page, subscriptions, deliver } = livePage(answers);
    const overtaken = startSignIn('qhr', page);
    answers.begin_sign_in = { port: 6, state: 't' };
    await startSignIn('discord', page);
    first.settle({ port: 5, state: 's' });
    await overtaken;
    expect(subscriptions).toHaveLength(1);
    expect(page.invoke.mock.calls.filter(([name]) => name === 'open_external')).toEqual([
      ['open_external', { url: signInStartAddress('discord', 6, 't') }],
    ]);
    await deliver('abc');
    expect(page.provider.exchange).toHaveBeenCalledTimes(1);
  });

  test('a subscription that arrives after a newer attempt began is ended at once', async () => {
    const { page, subscriptions, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    const subscribe = page.subscribeSignInCode.getMockImplementation();
    const slow = later();
    let subscribing;
    const asked = new Promise((resolve) => { subscribing = resolve; });
    page.subscribeSignInCode.mockImplementationOnce(async (onCode) => {
      subscribing();
      await slow.answer();
      return subscribe(onCode);
    });
    const overtaken = startSignIn('qhr', page);
    await asked;
    await startSignIn('discord', page);
    slow.settle();
    await overtaken;
    expect(subscriptions.map((item) => item.live)).toEqual([true, false]);
    await deliver('abc');
    expect(page.provider.exchange).toHaveBeenCalledTimes(1);
  });

  test('a listener that cannot start is reported', async () => {
    const { page } = livePage({ begin_sign_in: new Error('Could not start the sign-in listener: Address in use') });
    await startSignIn('discord', page);
    expect(page.showToast).toHaveBeenCalledWith('Could not start the sign-in listener: Address in use');
    expect(page.subscribeSignInCode).not.toHaveBeenCalled();
  });
});

describe('refreshing purchases', () => {
  test('replaces the entitlements and says so', async () => {
    const { page } = livePage({});
    await refreshPurchases(page);
    expect(page.setEntitlements.mock.calls).toEqual([[{ y: 'owned' }]]);
    expect(page.showToast).toHaveBeenCalledWith('Purchases refreshed.');
  });

  test('a failure shows its sentence and keeps the entitlements shown', async () => {
    const { page } = livePage({});
    page.provider.fetchEntitlements.mockRejectedValue('The Rozavudi platform returned 502 Bad Gateway for https://rozavudi.com/account/api/entitlements');
    await refreshPurchases(page);
    expect(page.setEntitlements).not.toHaveBeenCalled();
    expect(page.showToast.mock.calls).toEqual([['The Rozavudi platform returned 502 Bad Gateway for https://rozavudi.com/account/api/entitlements']]);
  });
});

// The native side ended the session on a 401 and the provider found none left: the page shows
// the player signed out, as a sign-out does, and the failure's sentence instead of its success.
describe('a session that ended with an entitlements request', () => {
  const EXPIRED = 'Your Rozavudi session expired. Sign in again.';
  test.each([
    {
      name: '"Refresh purchases"',
      run: async (page) => {
        page.provider.fetchEntitlements.mockRejectedValue(new SessionEnded(EXPIRED));
        await refreshPurchases(page);
      },
      sessions: [[null]],
    },
    {
      name: 'the refresh after a sign-in',
      run: async (page, deliver) => {
        page.provider.getEntitlements.mockRejectedValue(new SessionEnded(EXPIRED));
        await startSignIn('qhr', page);
        page.showToast.mockClear();
        await deliver('abc');
      },
      sessions: [[{ username: 'p-abc' }], [null]],
    },
  ])('$name shows the player signed out and says why', async ({ run, sessions }) => {
    const { page, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await run(page, deliver);
    expect(page.setSession.mock.calls).toEqual(sessions);
    expect(page.setEntitlements.mock.calls).toEqual([[{}]]);
    expect(page.setSelectedId).toHaveBeenCalledWith(null);
    expect(page.setView).toHaveBeenCalledWith('library');
    expect(page.showToast.mock.calls).toEqual([[EXPIRED]]);
  });
});

describe('entitlement answers', () => {
  test('of two refreshes, only the later answer is applied', async () => {
    const { page } = livePage({});
    const answers = [];
    page.provider.fetchEntitlements.mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    const first = refreshPurchases(page);
    const second = refreshPurchases(page);
    answers[1]({ b: 'owned' });
    await second;
    answers[0]({ a: 'owned' });
    await first;
    expect(page.setEntitlements.mock.calls).toEqual([[{ b: 'owned' }]]);
    expect(page.showToast.mock.calls).toEqual([['Purchases refreshed.']]);
  });

  test('a refresh that answers after a sign-out changes nothing', async () => {
    const { page } = livePage({});
    const answer = later();
    page.provider.fetchEntitlements.mockImplementation(answer.answer);
    const refresh = refreshPurchases(page);
    await signOutPlayer(page);
    answer.settle({ a: 'owned' });
    await refresh;
    expect(page.setEntitlements.mock.calls).toEqual([[{}]]);
    expect(page.showToast.mock.calls).toEqual([['Signed out.']]);
  });

  test('a refresh of the account before gives way to the next account\u2019s entitlements', async () => {
    const { page, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    const answer = later();
    page.provider.fetchEntitlements.mockImplementation(answer.answer);
    const refresh = refreshPurchases(page);
    await signOutPlayer(page);
    await startSignIn('qhr', page);
    await deliver('abc');
    answer.settle({ stale: 'owned' });
    await refresh;
    expect(page.setEntitlements.mock.calls).toEqual([[{}], [{ x: 'owned' }]]);
  });
});

test('a refused sign-out stays signed in without a word', async () => {
  const { page } = livePage({});
  page.provider.signOut.mockRejectedValue('nope');
  await signOutPlayer(page);
  expect(page.setSession).not.toHaveBeenCalled();
  expect(page.showToast).not.toHaveBeenCalled();
});

test('a sign-out returns to the library with nothing selected', async () => {
  const { page } = livePage({});
  await signOutPlayer(page);
  expect(page.setSession).toHaveBeenCalledWith(null);
  expect(page.setEntitlements).toHaveBeenCalledWith({});
  expect(page.setSelectedId).toHaveBeenCalledWith(null);
  expect(page.setView).toHaveBeenCalledWith('library');
  expect(page.showToast).toHaveBeenCalledWith('Signed out.');
});

test('continuing as a guest is remembered', () => {
  const { page } = livePage({});
  continueAsGuest(page);
  expect(localStorage.getItem('rozavudi.launcher.guest')).toBe('"1"');
  expect(page.setGuest).toHaveBeenCalledWith(true);
});
