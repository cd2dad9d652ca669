// @vitest-environment jsdom
import { beforeEach, describe, expect, test, vi } from 'vitest';
import { continueAsGuest, providerLabel, signInStartAddress, signOutPlayer, startSignIn } from './sign-in.js';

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

function livePage(invokeAnswers) {
  let handler = null;
  const end = vi.fn();
  const page = {
    provider: {
      mode: 'live',
      exchange: vi.fn(async (code) => ({ username: `p-${code}` })),
      getEntitlements: vi.fn(async () => ({ x: 'owned' })),
      signOut: vi.fn(async () => {}),
    },
    invoke: vi.fn(async (name) => {
      const answer = invokeAnswers[name];
      if (answer instanceof Error) throw answer;
      return answer;
    }),
    subscribeSignInCode: vi.fn(async (onCode) => {
      handler = onCode;
      return end;
    }),
    setSession: vi.fn(),
    setEntitlements: vi.fn(),
    setGuest: vi.fn(),
    setView: vi.fn(),
    setSelectedId: vi.fn(),
    showToast: vi.fn(),
  };
  return { page, end, deliver: (code) => handler(code) };
}

describe('signing in', () => {
  test('one code is exchanged, then the subscription ends', async () => {
    const { page, end, deliver } = livePage({ begin_sign_in: { port: 5, state: 's' }, open_external: null });
    await startSignIn('qhr', page);
    expect(page.showToast).toHaveBeenLastCalledWith('Finish signing in in your browser, then return to the launcher.');
    await deliver('one');
    await deliver('two');
    expect(end).toHaveBeenCalledTimes(1);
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

  test('a listener that cannot start is reported', async () => {
    const { page } = livePage({ begin_sign_in: new Error('Could not start the sign-in listener: Address in use') });
    await startSignIn('discord', page);
    expect(page.showToast).toHaveBeenCalledWith('Could not start the sign-in listener: Address in use');
    expect(page.subscribeSignInCode).not.toHaveBeenCalled();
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
