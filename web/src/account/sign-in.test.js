// @vitest-environment jsdom
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { SessionEnded } from './providers.js';
import {
  continueAsGuest,
  providerLabel,
  refreshPurchases,
  retryEntitlements,
  signInStartAddress,
  signOutPlayer,
  startSignIn,
} from './sign-in.js';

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

// A live sign-in context whose sign-in-code subscriptions behave as the event bridge's: every
// code reaches each subscription that has not ended. `invokeAnswers` maps a command to its
// answer, an Error to throw, or a function of the call.
function liveContext(invokeAnswers) {
  const subscriptions = [];
  const context = {
    provider: {
      mode: 'live',
      exchange: vi.fn(async (code) => ({ username: `p-${code}` })),
      loadEntitlements: vi.fn(async () => ({ entitlements: { x: 'owned' }, answered: true })),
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
    setEntitlementsFailed: vi.fn(),
    setPurchasesUnknown: vi.fn(),
    setGuest: vi.fn(),
    setView: vi.fn(),
    setSelectedId: vi.fn(),
    showToast: vi.fn(),
  };
  const deliver = (code) => Promise.all(subscriptions.filter((item) => item.live).map((item) => item.onCode(code)));
  return { context, subscriptions, end: (index = 0) => subscriptions[index].end, deliver };
}

// A command answer that the test hands out later.
function later() {
  let settle;
  const answer = () => new Promise((resolve) => { settle = resolve; });
  return { answer, settle: (value) => settle(value) };
}

describe('signing in', () => {
  test('one code is exchanged, then the subscription ends', async () => {
    const { context, end, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await startSignIn('qhr', context);
    expect(context.showToast).toHaveBeenLastCalledWith('Finish signing in in your browser, then return to the launcher.');
    await deliver('one');
    await deliver('two');
    expect(end()).toHaveBeenCalledTimes(1);
    expect(context.provider.exchange).toHaveBeenCalledTimes(1);
    expect(context.setSession).toHaveBeenCalledWith({ username: 'p-one' });
    expect(context.setEntitlements).toHaveBeenCalledWith({ x: 'owned' });
    expect(context.showToast).toHaveBeenLastCalledWith('Signed in as p-one.');
  });

  test('a refused exchange says why and changes nothing', async () => {
    const { context, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    context.provider.exchange.mockRejectedValue(new Error('The Rozavudi platform returned 400 Bad Request for https://rozavudi.com/account/launcher/exchange'));
    await startSignIn('qhr', context);
    await deliver('bad');
    expect(context.setSession).not.toHaveBeenCalled();
    expect(context.showToast).toHaveBeenLastCalledWith('The Rozavudi platform returned 400 Bad Request for https://rozavudi.com/account/launcher/exchange');
  });

  test('a new attempt ends the earlier one, so a code is exchanged once', async () => {
    const { context, subscriptions, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await startSignIn('qhr', context);
    await startSignIn('discord', context);
    expect(subscriptions[0].end).toHaveBeenCalledTimes(1);
    await deliver('abc');
    expect(context.provider.exchange.mock.calls).toEqual([['abc']]);
    expect(subscriptions.map((item) => item.end.mock.calls.length)).toEqual([1, 1]);
    expect(context.showToast).toHaveBeenLastCalledWith('Signed in as p-abc.');
  });

  test('a failed attempt ends its own subscription', async () => {
    const { context, subscriptions, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: new Error('This address is not allowed.') });
    await startSignIn('qhr', context);
    expect(context.showToast).toHaveBeenLastCalledWith('This address is not allowed.');
    expect(subscriptions[0].end).toHaveBeenCalledTimes(1);
    await deliver('abc');
    expect(context.provider.exchange).not.toHaveBeenCalled();
  });

  test('an attempt overtaken while its listener starts neither subscribes nor opens the browser', async () => {
    const first = later();
    const answers = { begin_sign_in: first.answer, open_external: null };
    const { context, subscriptions, deliver } = liveContext(answers);
    const overtaken = startSignIn('qhr', context);
    answers.begin_sign_in = { port: 6, state: 't' };
    await startSignIn('discord', context);
    first.settle({ port: 5, state: 's' });
    await overtaken;
    expect(subscriptions).toHaveLength(1);
    expect(context.invoke.mock.calls.filter(([name]) => name === 'open_external')).toEqual([
      ['open_external', { url: signInStartAddress('discord', 6, 't') }],
    ]);
    await deliver('abc');
    expect(context.provider.exchange).toHaveBeenCalledTimes(1);
  });

  test('a subscription that arrives after a newer attempt began is ended at once', async () => {
    const { context, subscriptions, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    const subscribe = context.subscribeSignInCode.getMockImplementation();
    const slow = later();
    let subscribing;
    const asked = new Promise((resolve) => { subscribing = resolve; });
    context.subscribeSignInCode.mockImplementationOnce(async (onCode) => {
      subscribing();
      await slow.answer();
      return subscribe(onCode);
    });
    const overtaken = startSignIn('qhr', context);
    await asked;
    await startSignIn('discord', context);
    slow.settle();
    await overtaken;
    expect(subscriptions.map((item) => item.live)).toEqual([true, false]);
    await deliver('abc');
    expect(context.provider.exchange).toHaveBeenCalledTimes(1);
  });

  test('a listener that cannot start is reported', async () => {
    const { context } = liveContext({ begin_sign_in: new Error('Could not start the sign-in listener: Address in use') });
    await startSignIn('discord', context);
    expect(context.showToast).toHaveBeenCalledWith('Could not start the sign-in listener: Address in use');
    expect(context.subscribeSignInCode).not.toHaveBeenCalled();
  });
});

describe('refreshing purchases', () => {
  test('replaces the entitlements and says so', async () => {
    const { context } = liveContext({});
    await refreshPurchases(context);
    expect(context.setEntitlements.mock.calls).toEqual([[{ y: 'owned' }]]);
    expect(context.showToast).toHaveBeenCalledWith('Purchases refreshed.');
  });

  test('a failure says in plain words that the purchases will be asked for again, keeps those shown and marks them', async () => {
    const { context } = liveContext({});
    context.provider.fetchEntitlements.mockRejectedValue(
      'The Rozavudi platform returned HTTP status server error (502 Bad Gateway) for url (https://rozavudi.com/account/launcher/entitlements)',
    );
    await refreshPurchases(context);
    expect(context.setEntitlements).not.toHaveBeenCalled();
    expect(context.setEntitlementsFailed.mock.calls).toEqual([[true]]);
    expect(context.showToast.mock.calls).toEqual([
      ['Your purchases could not be checked; the launcher will ask the platform again. The platform answered with an error.'],
    ]);
  });
});

// The native side ended the session on a 401 and the provider found none left: the page shows
// the player signed out, as a sign-out does, and the failure's sentence instead of its success.
describe('a session that ended with an entitlements request', () => {
  const EXPIRED = 'Your Rozavudi session expired. Sign in again.';
  test.each([
    {
      name: '"Refresh purchases"',
      run: async (context) => {
        context.provider.fetchEntitlements.mockRejectedValue(new SessionEnded(EXPIRED));
        await refreshPurchases(context);
      },
      sessions: [[null]],
    },
    {
      name: 'the refresh after a sign-in',
      run: async (context, deliver) => {
        context.provider.loadEntitlements.mockRejectedValue(new SessionEnded(EXPIRED));
        await startSignIn('qhr', context);
        context.showToast.mockClear();
        await deliver('abc');
      },
      sessions: [[{ username: 'p-abc' }], [null]],
    },
  ])('$name shows the player signed out and says why', async ({ run, sessions }) => {
    const { context, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await run(context, deliver);
    expect(context.setSession.mock.calls).toEqual(sessions);
    expect(context.setEntitlements.mock.calls).toEqual([[{}]]);
    expect(context.setSelectedId).toHaveBeenCalledWith(null);
    expect(context.setView).toHaveBeenCalledWith('library');
    expect(context.showToast.mock.calls).toEqual([[EXPIRED]]);
  });
});

describe('entitlement answers', () => {
  test('of two refreshes, only the later answer is applied', async () => {
    const { context } = liveContext({});
    const answers = [];
    context.provider.fetchEntitlements.mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    const first = refreshPurchases(context);
    const second = refreshPurchases(context);
    answers[1]({ b: 'owned' });
    await second;
    answers[0]({ a: 'owned' });
    await first;
    expect(context.setEntitlements.mock.calls).toEqual([[{ b: 'owned' }]]);
    expect(context.showToast.mock.calls).toEqual([['Purchases refreshed.']]);
  });

  test('a refresh that answers after a sign-out changes nothing', async () => {
    const { context } = liveContext({});
    const answer = later();
    context.provider.fetchEntitlements.mockImplementation(answer.answer);
    const refresh = refreshPurchases(context);
    await signOutPlayer(context);
    answer.settle({ a: 'owned' });
    await refresh;
    expect(context.setEntitlements.mock.calls).toEqual([[{}]]);
    expect(context.showToast.mock.calls).toEqual([['Signed out.']]);
  });

  test('a refresh of the account before gives way to the next account\u2019s entitlements', async () => {
    const { context, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    const answer = later();
    context.provider.fetchEntitlements.mockImplementation(answer.answer);
    const refresh = refreshPurchases(context);
    await signOutPlayer(context);
    await startSignIn('qhr', context);
    await deliver('abc');
    answer.settle({ stale: 'owned' });
    await refresh;
    expect(context.setEntitlements.mock.calls).toEqual([[{}], [{ x: 'owned' }]]);
  });
});

// Purchases that the platform did not give are marked, so that the feed loads ask for them again
// (retryEntitlements); whatever the platform gives clears the mark.
describe('purchases the platform did not give', () => {
  const STORED = { entitlements: { stored: 'owned' }, answered: false };
  const UNREACHABLE = 'Could not reach the Rozavudi platform: timeout';
  test.each([
    {
      name: 'a sign-in whose request fails shows the stored map and marks it',
      run: async (context, deliver) => {
        context.provider.loadEntitlements.mockResolvedValue(STORED);
        await startSignIn('qhr', context);
        await deliver('abc');
      },
      entitlements: [[{ stored: 'owned' }]],
      failed: [[true]],
      unknown: [[false]],
      toast: 'Signed in as p-abc.',
    },
    {
      name: 'a sign-in whose request fails with nothing stored shows nothing owned and marks the purchases unknown',
      run: async (context, deliver) => {
        context.provider.loadEntitlements.mockResolvedValue({ entitlements: null, answered: false });
        await startSignIn('qhr', context);
        await deliver('abc');
      },
      entitlements: [[{}]],
      failed: [[true]],
      unknown: [[true]],
      toast: 'Signed in as p-abc.',
    },
    {
      name: 'an answer to the new try replaces the map and clears the mark',
      run: (context) => retryEntitlements(context),
      entitlements: [[{ y: 'owned' }]],
      failed: [[false]],
      unknown: [[false]],
      toast: null,
    },
    {
      name: 'a new try that fails changes nothing and says nothing',
      run: async (context) => {
        context.provider.fetchEntitlements.mockRejectedValue(UNREACHABLE);
        await retryEntitlements(context);
      },
      entitlements: [],
      failed: [],
      unknown: [],
      toast: null,
    },
    {
      name: '"Refresh purchases" that answers clears the mark',
      run: (context) => refreshPurchases(context),
      entitlements: [[{ y: 'owned' }]],
      failed: [[false]],
      unknown: [[false]],
      toast: 'Purchases refreshed.',
    },
  ])('$name', async ({ run, entitlements, failed, unknown, toast }) => {
    const { context, deliver } = liveContext({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await run(context, deliver);
    expect(context.setEntitlements.mock.calls).toEqual(entitlements);
    expect(context.setEntitlementsFailed.mock.calls).toEqual(failed);
    expect(context.setPurchasesUnknown.mock.calls).toEqual(unknown);
    expect(context.showToast.mock.lastCall?.[0] ?? null).toBe(toast);
  });

  test('a new try that meets an ended session shows the player signed out', async () => {
    const { context } = liveContext({});
    context.provider.fetchEntitlements.mockRejectedValue(new SessionEnded('Your Rozavudi session expired. Sign in again.'));
    await retryEntitlements(context);
    expect(context.setSession).toHaveBeenCalledWith(null);
    expect(context.setEntitlementsFailed.mock.calls).toEqual([[false]]);
    expect(context.setView).toHaveBeenCalledWith('library');
  });
});

test('a refused sign-out stays signed in without a word', async () => {
  const { context } = liveContext({});
  context.provider.signOut.mockRejectedValue('nope');
  await signOutPlayer(context);
  expect(context.setSession).not.toHaveBeenCalled();
  expect(context.showToast).not.toHaveBeenCalled();
});

test('a sign-out returns to the library with nothing selected', async () => {
  const { context } = liveContext({});
  await signOutPlayer(context);
  expect(context.setSession).toHaveBeenCalledWith(null);
  expect(context.setEntitlements).toHaveBeenCalledWith({});
  expect(context.setSelectedId).toHaveBeenCalledWith(null);
  expect(context.setView).toHaveBeenCalledWith('library');
  expect(context.showToast).toHaveBeenCalledWith('Signed out.');
});

test('continuing as a guest is remembered', () => {
  const { context } = liveContext({});
  continueAsGuest(context);
  expect(localStorage.getItem('rozavudi.launcher.guest')).toBe('"1"');
  expect(context.setGuest).toHaveBeenCalledWith(true);
});
