// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeShell } from '../test/fake-shell.js';
import { owning } from '../test/page-state.js';

const APPIMAGE = { name: 'QHRClient_2.11.0_amd64.AppImage', kind: 'appimage', url: 'https://github.com/rozavudi/qhr/q.AppImage', size: 1000, sha256: 'ab' };
const MANIFEST = {
  schema: 1,
  channel: 'stable',
  generatedAt: '2026-11-12T00:00:00Z',
  products: { qhr: { name: 'Rarod Aruruz', version: '2.11.0', tag: 'v2.11.0', publishedAt: null, notesUrl: null, artifacts: { 'linux-x64': APPIMAGE } } },
  previews: {},
};

// The native side as the page sees it: every command of the page answers something plausible
// unless a test overrides it. Overrides may be values or functions of the arguments.
function nativeSide(overrides = {}) {
  const answers = {
    platform_session: null,
    platform_entitlements: {},
    launcher_capabilities: ['install_details', 'open_install_folder', 'set_install_root'],
    get_release_manifest: MANIFEST,
    installed_products: {},
    playtime: {},
    get_install_root: '/home/player/.local/share/games',
    install_details: { location: '/games/qhr', sizeBytes: 1, lastPlayedAt: null, freeSpaceBytes: 1 },
    free_access_status: { on: false, endsAt: null },
    account_release: null,
    patch_notes: [],
    ...overrides,
  };
  return fakeShell(async ({ plugin, command, args }, shell) => {
    if (plugin === 'updater' && command === 'check') return answers.updaterCheck ?? null;
    if (plugin) return null;
    if (!Object.hasOwn(answers, command)) throw `Command ${command} not found`;
    const answer = answers[command];
    return typeof answer === 'function' ? answer(args, shell) : answer;
  });
}

async function renderApp(shell) {
  vi.resetModules();
  if (shell) window.__ROZAVUDI__ = shell;
  const { App } = await import('./App.jsx');
  render(<App />);
  await waitFor(() => expect(screen.queryByText('Loading your library...')).toBeNull());
}

beforeEach(() => {
  localStorage.clear();
  // The page's public requests outside the shell: the platform is unreachable in tests.
  vi.stubGlobal('fetch', vi.fn(async () => ({ ok: false, status: 503, json: async () => null })));
});

afterEach(() => {
  cleanup();
  delete window.__ROZAVUDI__;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const sidebar = () => within(screen.getByRole('banner'));
const statusBar = () => within(screen.getByRole('contentinfo'));

describe('in a plain browser', () => {
  test('the demo player is signed in at once and the demo download runs', async () => {
    await renderApp(null);
    expect(sidebar().getByText('demo-player')).toBeTruthy();
    expect(screen.queryByText(/is available\./)).toBeNull();
    expect(statusBar().getByText('Downloading')).toBeTruthy();
    expect(statusBar().getByText('Rarod Aruruz 2.11.0', { exact: false })).toBeTruthy();
    expect(statusBar().getByText('65%, 8.4 MB/s')).toBeTruthy();
    fireEvent.click(sidebar().getByRole('button', { name: /Downloads/ }));
    expect(screen.getByText('1 running, 0 waiting')).toBeTruthy();
    expect(screen.getByText('54 MB of 84 MB')).toBeTruthy();
  });

  test('playing an installed game asks for the desktop launcher', async () => {
    await renderApp(null);
    fireEvent.click(sidebar().getByRole('button', { name: 'Library' }));
    const card = screen.getByRole('button', { name: 'Details for Boardroom Gambit' }).closest('article');
    fireEvent.click(within(card).getByRole('button', { name: 'Play' }));
    expect(await screen.findByRole('status')).toHaveProperty('textContent', 'Launching installed games needs the desktop launcher. Use Play in browser in this preview.');
  });

  test('a demo sign-out shows the sign-in screen, and a demo sign-in comes back', async () => {
    await renderApp(null);
    fireEvent.click(sidebar().getByRole('button', { name: /demo-player/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByRole('heading', { name: 'Sign in' })).toBeTruthy();
    expect(localStorage.getItem('rozavudi.launcher.session')).toBe('"signed-out"');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Rozavudi Games' }));
    expect(await screen.findByText('Signed in to a local demo session. Purchases are simulated.')).toBeTruthy();
    expect(sidebar().getByText('demo-player')).toBeTruthy();
  });
});

describe('inside the desktop launcher', () => {
  test('a signed-out player sees the sign-in screen; continuing as a guest is remembered', async () => {
    await renderApp(nativeSide());
    expect(screen.getByRole('heading', { name: 'Sign in' })).toBeTruthy();
    expect(screen.getByText('Swing District')).toBeTruthy();
    expect(screen.getByText('Long Reign')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Continue without signing in' }));
    expect(screen.queryByRole('heading', { name: 'Sign in' })).toBeNull();
    expect(localStorage.getItem('rozavudi.launcher.guest')).toBe('"1"');
    // The account button brings the sign-in screen back for this run only.
    fireEvent.click(sidebar().getByRole('button', { name: 'Sign in' }));
    expect(screen.getByRole('heading', { name: 'Sign in' })).toBeTruthy();
    expect(localStorage.getItem('rozavudi.launcher.guest')).toBe('"1"');
  });

  test('signing in through the browser exchanges the one code that comes back', async () => {
    const shell = nativeSide({
      begin_sign_in: { returnUrl: 'http://127.0.0.1:47832/', port: 47832, state: 'st&te' },
      open_external: null,
      platform_exchange: ({ code }) => ({ username: `player-${code}`, email: null, provider: 'qhr', avatarUrl: null }),
      platform_entitlements: { 'qhr-client': 'owned' },
    });
    await renderApp(shell);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Rozavudi Games' }));
    expect(await screen.findByText('Finish signing in in your browser, then return to the launcher.')).toBeTruthy();
    expect(shell.invoke).toHaveBeenCalledWith('open_external', { url: 'https://rozavudi.com/account/launcher/start?provider=qhr&port=47832&state=st%26te' });
    act(() => shell.emit('sign-in-code', 'abc'));
    expect(await screen.findByText('Signed in as player-abc.')).toBeTruthy();
    act(() => shell.emit('sign-in-code', 'again'));
    expect(shell.invoke.mock.calls.filter(([name]) => name === 'platform_exchange')).toHaveLength(1);
    expect(sidebar().getByText('player-abc')).toBeTruthy();
  });

  test('a second sign-in attempt takes over from the first: the code is exchanged once', async () => {
    const shell = nativeSide({
      begin_sign_in: { returnUrl: 'http://127.0.0.1:47832/', port: 47832, state: 'st' },
      open_external: null,
      platform_exchange: ({ code }) => ({ username: `player-${code}`, email: null, provider: 'discord', avatarUrl: null }),
    });
    await renderApp(shell);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Rozavudi Games' }));
    expect(await screen.findByText('Finish signing in in your browser, then return to the launcher.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Discord' }));
    await waitFor(() => expect(shell.invoke.mock.calls.filter(([name]) => name === 'open_external')).toHaveLength(2));
    act(() => shell.emit('sign-in-code', 'abc'));
    expect(await screen.findByText('Signed in as player-abc.')).toBeTruthy();
    expect(shell.invoke.mock.calls.filter(([name]) => name === 'platform_exchange')).toEqual([['platform_exchange', { code: 'abc' }]]);
    expect([...shell.listeners.values()].filter((listener) => listener.event === 'sign-in-code')).toEqual([]);
  });

  test('an install runs through the queue with its progress and is recorded', async () => {
    let finish;
    const shell = nativeSide({
      platform_session: { username: 'ada', email: 'ada@example.com', provider: 'qhr', avatarUrl: null },
      platform_entitlements: { 'qhr-client': 'owned' },
      install_release: () => new Promise((resolve) => { finish = resolve; }),
    });
    await renderApp(shell);
    fireEvent.click(sidebar().getByRole('button', { name: 'Library' }));
    const card = screen.getByRole('button', { name: 'Details for Rarod Aruruz' }).closest('article');
    await waitFor(() => expect(within(card).getByRole('button', { name: 'Install' })).toBeTruthy());
    fireEvent.click(within(card).getByRole('button', { name: 'Install' }));
    await waitFor(() => expect(shell.invoke).toHaveBeenCalledWith('install_release', expect.objectContaining({ productId: 'qhr', version: '2.11.0', sha256: 'ab', kind: 'appimage', channel: 'full' })));
    expect(sidebar().getByText('1')).toBeTruthy();
    act(() => shell.emit('install-progress', { productId: 'qhr', downloaded: 250, total: 1000 }));
    expect(await statusBar().findByText('25%')).toBeTruthy();
    expect(within(card).getByRole('button', { name: 'Installing 25%' }).disabled).toBe(true);
    await act(async () => finish({ version: '2.11.0', executable: 'QHRClient/qhrclient.AppImage', action: 'install' }));
    expect(await screen.findByText('Installed Rarod Aruruz 2.11.0.')).toBeTruthy();
    expect(within(card).getByRole('button', { name: 'Play' })).toBeTruthy();
    expect(statusBar().getByText('No downloads running')).toBeTruthy();
  });

  test.each([
    { name: 'a published build', full: { version: '1.9.0', artifacts: { 'linux-x64': { ...APPIMAGE, name: 'BG.AppImage' } } }, label: 'Install' },
    { name: 'no build', full: null, label: 'No Full build available' },
  ])('an owned account-gated game shows "Checking..." until its lookup finds $name', async ({ full, label }) => {
    let answer;
    const shell = nativeSide({
      platform_session: { username: 'ada', email: null, provider: 'qhr', avatarUrl: null },
      platform_entitlements: { 'boardroom-gambit': 'owned' },
      account_release: ({ commercialId, channel }) => {
        expect(commercialId).toBe('boardroom-gambit');
        return channel === 'full' ? new Promise((resolve) => { answer = resolve; }) : null;
      },
    });
    await renderApp(shell);
    fireEvent.click(sidebar().getByRole('button', { name: 'Library' }));
    const card = screen.getByRole('button', { name: 'Details for Boardroom Gambit' }).closest('article');
    expect(within(card).getByRole('button', { name: 'Checking...' }).disabled).toBe(true);
    await waitFor(() => expect(answer).toBeTypeOf('function'));
    await act(async () => answer(full));
    expect(within(card).getByRole('button', { name: label })).toBeTruthy();
  });

  test('the update bar offers the launcher update until "Later"', async () => {
    await renderApp(nativeSide({ updaterCheck: { version: '1.0.0', currentVersion: '0.9.0', date: null, body: null } }));
    const bar = await screen.findByText('Rozavudi 1.0.0 is available.');
    expect(bar.parentElement.textContent).toContain('A new launcher build is ready to install.');
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByText('Rozavudi 1.0.0 is available.')).toBeNull();
  });

  test('a failed launcher update shows its text and keeps the bar', async () => {
    const shell = nativeSide({ updaterCheck: { version: '1.0.0', currentVersion: '0.9.0', date: null, body: 'Faster start.' } });
    shell.plugin.mockImplementation(async (plugin, command) => {
      if (command === 'check') return { version: '1.0.0', currentVersion: '0.9.0', date: null, body: 'Faster start.' };
      throw 'The update package is not signed by Rozavudi.';
    });
    await renderApp(shell);
    fireEvent.click(await screen.findByRole('button', { name: 'Update and restart' }));
    expect(await screen.findByText('The update package is not signed by Rozavudi.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Update and restart' }).disabled).toBe(false);
  });

  test('the install folder can be chosen on the Downloads screen', async () => {
    const shell = nativeSide({
      platform_session: { username: 'ada', email: null, provider: 'discord', avatarUrl: null },
      set_install_root: ({ path }) => {
        if (path === '/nope') throw 'That folder does not exist.';
        return path ?? '/home/player/.local/share/games';
      },
    });
    await renderApp(shell);
    fireEvent.click(sidebar().getByRole('button', { name: 'Downloads' }));
    expect(await screen.findByText('/home/player/.local/share/games')).toBeTruthy();
    const field = screen.getByRole('textbox', { name: 'New install folder' });
    const use = screen.getByRole('button', { name: 'Use this folder' });
    fireEvent.change(field, { target: { value: '   ' } });
    expect(use.disabled).toBe(true);
    fireEvent.change(field, { target: { value: ' /nope ' } });
    fireEvent.click(use);
    expect(await screen.findByText('That folder does not exist.')).toBeTruthy();
    expect(field.value).toBe(' /nope ');
    fireEvent.change(field, { target: { value: '/srv/games' } });
    fireEvent.click(use);
    expect(await screen.findByText('New installs go to /srv/games.')).toBeTruthy();
    expect(field.value).toBe('');
    expect(screen.getByText('/srv/games')).toBeTruthy();
  });

  // The package download reports install-progress under the game's product id, as a queue entry
  // does: an entry of the game started beside it would take the package's figures as its own.
  test('while a .deb download runs, the game is not queued and its button says the download is under way', async () => {
    const DEB = { name: 'qhr_2.11.0_amd64.deb', kind: 'deb', url: 'https://github.com/rozavudi/qhr/q.deb', size: 900, sha256: 'cd' };
    let saveDeb;
    const shell = nativeSide({
      platform_session: { username: 'ada', email: null, provider: 'qhr', avatarUrl: null },
      platform_entitlements: { 'qhr-client': 'owned' },
      get_release_manifest: { ...MANIFEST, products: { qhr: { ...MANIFEST.products.qhr, artifacts: { 'linux-x64': APPIMAGE, 'linux-deb': DEB } } } },
      install_release: (args) => (args.package === 'deb' ? new Promise((resolve) => { saveDeb = resolve; }) : new Promise(() => {})),
    });
    const installs = () => shell.invoke.mock.calls.filter(([name, args]) => name === 'install_release' && args.package == null);
    await renderApp(shell);
    fireEvent.click(sidebar().getByRole('button', { name: 'Library' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Details for Rarod Aruruz' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Download .deb' }));
    await waitFor(() => expect(saveDeb).toBeTypeOf('function'));
    const debButton = screen.getByRole('button', { name: 'Download .deb' });
    expect([debButton.disabled, debButton.title]).toEqual([true, 'The .deb download of this game is under way']);
    fireEvent.click(screen.getByRole('button', { name: 'Install' }));
    expect(await screen.findByText('Wait until the Rarod Aruruz .deb download has finished.')).toBeTruthy();
    expect(statusBar().getByText('No downloads running')).toBeTruthy();
    await act(async () => saveDeb({ version: '2.11.0', executable: '', action: 'opened' }));
    expect(await screen.findByText('Saved the Rarod Aruruz package to Downloads.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Download .deb' }).disabled).toBe(false);
    expect(installs()).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Install' }));
    await waitFor(() => expect(installs()).toHaveLength(1));
  });

  test('the account screen lists the purchases and signs out to the sign-in screen', async () => {
    const shell = nativeSide({
      platform_session: { username: 'ada', email: 'ada@example.com', provider: 'qhr', avatarUrl: null },
      platform_entitlements: { 'boardroom-gambit': 'owned', 'mystery-item': 'owned', 'tower-field': 'refunded' },
      platform_sign_out: null,
    });
    await renderApp(shell);
    fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
    expect(screen.getByText('Signed in with Rozavudi Games. ada@example.com')).toBeTruthy();
    const purchases = screen.getByRole('columnheader', { name: 'Receipt' }).closest('table');
    const rows = within(purchases).getAllByRole('row').slice(1).map((row) => row.textContent);
    expect(rows).toEqual(['Boardroom GambitBoardroom GambitView', 'mystery-itemView']);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByRole('heading', { name: 'Sign in' })).toBeTruthy();
    expect(screen.getByText('Signed out.')).toBeTruthy();
  });
});

describe('purchases', () => {
  test('a failed "Refresh purchases" says why and keeps the purchases shown', async () => {
    let answer = { 'boardroom-gambit': 'owned' };
    const shell = nativeSide({
      platform_session: { username: 'ada', email: null, provider: 'qhr', avatarUrl: null },
      platform_entitlements: () => {
        if (answer instanceof Error) throw answer.message;
        return answer;
      },
    });
    await renderApp(shell);
    fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
    const purchases = () => within(screen.getByRole('columnheader', { name: 'Receipt' }).closest('table')).getAllByRole('row').slice(1).map((row) => row.textContent);
    expect(purchases()).toEqual(['Boardroom GambitBoardroom GambitView']);
    answer = new Error('Could not reach the Rozavudi platform: Timeout was reached');
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(await screen.findByText('Your purchases could not be checked; the launcher will ask the platform again. The platform could not be reached.')).toBeTruthy();
    expect(screen.queryByText('Purchases refreshed.')).toBeNull();
    expect(purchases()).toEqual(['Boardroom GambitBoardroom GambitView']);
    answer = { 'boardroom-gambit': 'owned', 'tower-field': 'owned' };
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(await screen.findByText('Purchases refreshed.')).toBeTruthy();
    expect(purchases()).toEqual(['Boardroom GambitBoardroom GambitView', 'Tower FieldTower FieldView']);
  });
});

// The native side on a 401 from the platform: the entitlements request deletes the stored
// session and fails with its sentence, and platform_session answers null from then on.
describe('a session the launcher ended', () => {
  const ADA = { username: 'ada', email: null, provider: 'qhr', avatarUrl: null };
  const EXPIRED = 'Your Rozavudi session expired. Sign in again.';

  // `refuse` says whether the next entitlements request meets the 401 (or another failure that
  // keeps the session, when it holds that failure's sentence).
  function platform(refuse) {
    let session = ADA;
    let sessionRead;
    const read = new Promise((resolve) => { sessionRead = resolve; });
    const shell = nativeSide({
      platform_session: () => {
        sessionRead();
        return session;
      },
      // Answered only after the session was read, as at start when the two race.
      platform_entitlements: async () => {
        await read;
        if (refuse.next === EXPIRED) session = null;
        if (refuse.next) throw refuse.next;
        return { 'boardroom-gambit': 'owned' };
      },
    });
    return shell;
  }

  test.each([
    { name: 'player', guest: false, shown: () => screen.getByRole('heading', { name: 'Sign in' }) },
    { name: 'guest', guest: true, shown: () => screen.getByRole('heading', { name: 'Library' }) },
  ])('"Refresh purchases" that meets it shows the $name signed out', async ({ guest, shown }) => {
    if (guest) localStorage.setItem('rozavudi.launcher.guest', '"1"');
    const refuse = { next: null };
    await renderApp(platform(refuse));
    fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
    refuse.next = EXPIRED;
    fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
    expect(await screen.findByText(EXPIRED)).toBeTruthy();
    expect(shown()).toBeTruthy();
    expect(sidebar().getByRole('button', { name: 'Sign in' })).toBeTruthy();
    expect(sidebar().queryByText('ada')).toBeNull();
    expect(localStorage.getItem('rozavudi.launcher.entitlements')).toBeNull();
  });

  test.each([
    { name: 'ended', failure: EXPIRED, signedIn: false },
    { name: 'kept (the platform unreachable)', failure: 'Could not reach the Rozavudi platform: Timeout was reached', signedIn: true },
  ])('at start, a session the entitlements request $name', async ({ failure, signedIn }) => {
    localStorage.setItem('rozavudi.launcher.entitlements', JSON.stringify({ 'tower-field': 'owned' }));
    await renderApp(platform({ next: failure }));
    expect(screen.queryByRole('heading', { name: 'Sign in' }) == null).toBe(signedIn);
    expect(sidebar().queryByText('ada') != null).toBe(signedIn);
    expect(localStorage.getItem('rozavudi.launcher.entitlements')).toBe(signedIn ? JSON.stringify({ 'tower-field': 'owned' }) : null);
    if (signedIn) {
      fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
      expect(screen.getByRole('columnheader', { name: 'Receipt' }).closest('table').textContent).toContain('Tower Field');
    }
  });
});

describe('toasts', () => {
  test('the same text set again does not restart its seven seconds', async () => {
    await renderApp(null);
    vi.useFakeTimers();
    fireEvent.click(sidebar().getByRole('button', { name: 'Library' }));
    const card = screen.getByRole('button', { name: 'Details for Boardroom Gambit' }).closest('article');
    const play = within(card).getByRole('button', { name: 'Play' });
    await act(async () => fireEvent.click(play));
    await act(async () => vi.advanceTimersByTime(4000));
    await act(async () => fireEvent.click(play));
    await act(async () => vi.advanceTimersByTime(3001));
    expect(screen.queryByRole('status')).toBeNull();
  });
});

// The platform coming and going while the launcher runs: a failed load keeps what the page had,
// says so when the player asked, and is asked again with the next feed load.
describe('an uneven platform', () => {
  const ADA = { username: 'ada', email: null, provider: 'qhr', avatarUrl: null };
  const FAILED = 'The Rozavudi platform returned 500 Internal Server Error.';
  const BOARDROOM = {
    full: { name: 'boardroom-gambit', version: '1.9.0', tag: '1.9.0', publishedAt: null, notesUrl: null, artifacts: { 'linux-x64': { ...APPIMAGE, name: 'BG.AppImage' } } },
    preview: { name: 'boardroom-gambit', version: '2.0.0-preview.1', tag: '2.0.0-preview.1', publishedAt: null, notesUrl: null, artifacts: { 'linux-x64': { ...APPIMAGE, name: 'BGp.AppImage' } } },
  };
  const boardroomOnly = (platform) => ({ commercialId, channel }) => {
    if (platform.down) throw platform.down;
    return commercialId === 'boardroom-gambit' && !platform.none ? BOARDROOM[channel] : null;
  };

  // The feed schedule reads the clock: the test moves it past the minute between focus loads.
  let later = 0;
  beforeEach(() => {
    later = 0;
    const now = Date.now.bind(Date);
    vi.spyOn(Date, 'now').mockImplementation(() => now() + later);
  });
  afterEach(() => vi.restoreAllMocks());
  const comeBackAfterAMinute = () => {
    later += 61_000;
    act(() => window.dispatchEvent(new Event('focus')));
  };

  async function openBoardroomGambit() {
    fireEvent.click(tab('Library'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }));
    await screen.findByRole('heading', { level: 1, name: 'Boardroom Gambit' });
  }
  // The tabs, found while a game page's own header is shown as well.
  const tab = (name) => within(screen.getByRole('navigation', { name: 'Launcher' })).getByRole('button', { name });
  const head = () => within(screen.getByRole('heading', { level: 1 }).closest('header'));
  const builds = () => screen.queryByRole('region', { name: 'Desktop builds' });

  test('"Check for builds" against a failing platform keeps both builds and says why', async () => {
    const platform = { down: null, none: false };
    const native = nativeSide({ platform_session: ADA, platform_entitlements: owning('boardroom-gambit'), account_release: boardroomOnly(platform) });
    await renderApp(native);
    await openBoardroomGambit();
    expect(await head().findByRole('button', { name: 'Install' })).toBeTruthy();
    const offered = () => within(builds()).getAllByRole('button', { name: /^Install / }).map((button) => button.getAttribute('aria-label'));
    expect(offered()).toEqual(['Install Full 1.9.0', 'Install Preview 2.0.0-preview.1']);

    platform.down = FAILED;
    fireEvent.click(within(builds()).getByRole('button', { name: 'Check for builds' }));
    expect(await screen.findByText(`Could not check builds of Boardroom Gambit: ${FAILED}`)).toBeTruthy();
    expect(head().getByRole('button', { name: 'Install' }).disabled).toBe(false);
    expect(offered()).toEqual(['Install Full 1.9.0', 'Install Preview 2.0.0-preview.1']);

    platform.down = null;
    fireEvent.click(within(builds()).getByRole('button', { name: 'Check for builds' }));
    expect(await screen.findByText('Checking for new builds…')).toBeTruthy();
    await waitFor(() => expect(native.invoke.mock.calls.filter(([name]) => name === 'account_release')).toHaveLength(12));
    expect(offered()).toEqual(['Install Full 1.9.0', 'Install Preview 2.0.0-preview.1']);

    // An answer of no release for this account still removes the builds.
    platform.none = true;
    fireEvent.click(within(builds()).getByRole('button', { name: 'Check for builds' }));
    expect(await head().findByRole('button', { name: 'No Full build available' })).toBeTruthy();
    expect(builds()).toBeNull();
  });

  // Tower Field's lookups wait until the test answers them; Boardroom Gambit's fail at once.
  test('"Check for builds" on one game reads "Checking..." until its own lookups are back and gives their failure, not another game\'s', async () => {
    const TOWER_DOWN = 'Could not reach the Rozavudi platform: Timeout was reached';
    const tower = { ...BOARDROOM.full, name: 'tower-field', version: '1.3.0' };
    const platform = { down: null, none: false };
    const held = [];
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('boardroom-gambit', 'tower-field'),
      account_release: (args) => {
        if (args.commercialId === 'boardroom-gambit') return boardroomOnly(platform)(args);
        if (!platform.down) return args.channel === 'full' ? tower : null;
        return new Promise((resolve, reject) => held.push({ ...args, resolve, reject }));
      },
    });
    await renderApp(native);
    fireEvent.click(tab('Library'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Tower Field' }));
    expect(await head().findByRole('button', { name: 'Install' })).toBeTruthy();
    const where = () => within(screen.getByRole('region', { name: 'Where you can play' }));
    const lookups = () => native.invoke.mock.calls.filter(([name]) => name === 'account_release').length;

    platform.down = FAILED;
    const before = lookups();
    fireEvent.click(where().getByRole('button', { name: 'Check for builds' }));
    await waitFor(() => expect(held).toHaveLength(2));
    await waitFor(() => expect(lookups()).toBe(before + 4));
    await act(async () => {});
    expect(where().getByRole('button', { name: 'Checking...' }).disabled).toBe(true);
    expect(screen.getByText('Checking for new builds…')).toBeTruthy();
    await act(async () => held.find((lookup) => lookup.channel === 'full').resolve(tower));
    expect(where().getByRole('button', { name: 'Checking...' }).disabled).toBe(true);
    await act(async () => held.find((lookup) => lookup.channel === 'preview').reject(TOWER_DOWN));
    expect(await screen.findByText(`Could not check builds of Tower Field: ${TOWER_DOWN}`)).toBeTruthy();
    expect(where().getByRole('button', { name: 'Check for builds' }).disabled).toBe(false);

    // Both of its lookups answer: no failure, though Boardroom Gambit's fail again.
    held.length = 0;
    fireEvent.click(where().getByRole('button', { name: 'Check for builds' }));
    await waitFor(() => expect(held).toHaveLength(2));
    await act(async () => {
      for (const lookup of held) lookup.resolve(lookup.channel === 'full' ? tower : null);
    });
    expect(where().getByRole('button', { name: 'Check for builds' }).disabled).toBe(false);
    expect(screen.getByText('Checking for new builds…')).toBeTruthy();
    expect(screen.queryByText(FAILED)).toBeNull();
  });

  test('"Check for builds" on a game of the release manifest waits for the manifest and gives its failure', async () => {
    const MANIFEST_DOWN = 'Could not load the release manifest: Timeout was reached';
    let manifest = async () => MANIFEST;
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('qhr-singleplayer', 'boardroom-gambit'),
      account_release: () => { throw FAILED; },
      get_release_manifest: () => manifest(),
    });
    await renderApp(native);
    fireEvent.click(tab('Library'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Rarod Aruruz' }));
    expect(await head().findByRole('button', { name: 'Install' })).toBeTruthy();
    const where = () => within(screen.getByRole('region', { name: 'Where you can play' }));

    let fail;
    manifest = () => new Promise((resolve, reject) => { fail = reject; });
    const lookups = () => native.invoke.mock.calls.filter(([name]) => name === 'account_release').length;
    const before = lookups();
    fireEvent.click(where().getByRole('button', { name: 'Check for builds' }));
    await waitFor(() => expect(fail).toBeDefined());
    await waitFor(() => expect(lookups()).toBe(before + 4));
    await act(async () => {});
    expect(where().getByRole('button', { name: 'Checking...' }).disabled).toBe(true);
    expect(screen.queryByText(FAILED)).toBeNull();
    await act(async () => fail(MANIFEST_DOWN));
    expect(await screen.findByText(`Could not check builds of Rarod Aruruz: ${MANIFEST_DOWN}`)).toBeTruthy();
    expect(where().getByRole('button', { name: 'Check for builds' }).disabled).toBe(false);
    expect(head().getByRole('button', { name: 'Install' }).disabled).toBe(false);
  });

  test('lookups and a catalogue that failed at start come back with the next feed load', async () => {
    const platform = { down: 'Could not reach the Rozavudi platform: Could not connect to server', none: false };
    let catalogAnswer = () => { throw 'Could not reach the store catalog: Could not connect to server'; };
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('boardroom-gambit'),
      account_release: boardroomOnly(platform),
      fetch_live_catalog: () => catalogAnswer(),
      fetch_home_feed: () => { throw 'Could not reach the home feed: Could not connect to server'; },
    });
    await renderApp(native);
    await openBoardroomGambit();
    expect((await head().findByRole('button', { name: 'Could not check builds' })).disabled).toBe(true);
    expect(screen.queryByText(platform.down)).toBeNull();
    fireEvent.click(tab('Store'));
    expect(await screen.findByText(/Could not reach the store just now\./)).toBeTruthy();

    // Within the minute a focus loads nothing; after it, the failed loads are asked again.
    platform.down = null;
    catalogAnswer = () => ({ products: [{ id: 'boardroom-gambit', game: 'boardroom-gambit', name: 'Boardroom Gambit', priceCents: 1299, currency: 'eur' }] });
    act(() => window.dispatchEvent(new Event('focus')));
    expect(native.invoke.mock.calls.filter(([name]) => name === 'fetch_live_catalog')).toHaveLength(1);
    comeBackAfterAMinute();
    await waitFor(() => expect(screen.queryByText(/Could not reach the store just now\./)).toBeNull());
    expect(screen.getByText('Owned')).toBeTruthy();
    await openBoardroomGambit();
    expect(await head().findByRole('button', { name: 'Install' })).toBeTruthy();

    // Once answered, nothing is asked again on the next loads.
    const asked = native.invoke.mock.calls.length;
    comeBackAfterAMinute();
    await waitFor(() => expect(native.invoke.mock.calls.filter(([name]) => name === 'fetch_home_feed')).toHaveLength(3));
    const askedAgain = native.invoke.mock.calls.slice(asked).map(([name]) => name);
    expect(askedAgain.filter((name) => name === 'account_release' || name === 'fetch_live_catalog')).toEqual([]);
  });

  test('a manifest that failed at start is asked again with the next feed load; until it answers no game reads "Up to date"', async () => {
    const QHR_NOTES = 'https://github.com/rozavudi/qhr-client/releases/tag/v2.11.0';
    const manifest = {
      ...MANIFEST,
      products: {
        qhr: { ...MANIFEST.products.qhr, notesUrl: QHR_NOTES },
        'vadu-zodid-desktop': { name: 'Long Reign', version: '1.4.0', tag: 'v1.4.0', publishedAt: null, notesUrl: null, artifacts: { 'linux-x64': { ...APPIMAGE, name: 'LR.AppImage' } } },
      },
    };
    const platform = { down: 'Could not reach the Rozavudi platform: Could not connect to server', none: false };
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('boardroom-gambit', 'qhr-singleplayer'),
      installed_products: {
        'boardroom-gambit': { version: '1.9.0', executable: 'BoardroomGambit/BoardroomGambit.AppImage', installedAt: 1 },
        'vadu-zodid-desktop': { version: '1.4.0', executable: 'LongReign/LongReign.AppImage', installedAt: 1 },
      },
      account_release: boardroomOnly(platform),
      get_release_manifest: () => {
        if (platform.down) throw 'Could not reach the release manifest: Could not connect to server';
        return manifest;
      },
      patch_notes: ({ notesUrl }) => (notesUrl === QHR_NOTES ? [{ version: '2.11.0', publishedAt: '2026-11-12T05:07:02Z', body: 'Fixed the harbour map crash.' }] : []),
    });
    await renderApp(native);
    const card = (title) => within(screen.getByRole('button', { name: `Details for ${title}` }).closest('article'));
    const manifestsAsked = () => native.invoke.mock.calls.filter(([name]) => name === 'get_release_manifest').length;

    // Nothing could be checked: the page says so rather than "Up to date" or "no notes".
    expect(await screen.findByText('Could not load the release notes just now.')).toBeTruthy();
    fireEvent.click(tab('Library'));
    expect(await card('Long Reign').findByText('Could not check for updates')).toBeTruthy();
    expect(await card('Boardroom Gambit').findByText('Could not check for updates')).toBeTruthy();
    expect(card('Long Reign').getByText('Installed 1.4.0').className).toBe('state muted');
    expect(screen.queryByText('Up to date')).toBeNull();
    // Nor does the Updates chip claim that none has an update.
    const updatesChip = () => screen.getByRole('button', { name: /^Updates/ });
    expect(updatesChip().textContent).toBe('Updates ?');
    expect(card('Rarod Aruruz').getByRole('button', { name: 'Play in browser' })).toBeTruthy();
    expect(manifestsAsked()).toBe(1);

    // The platform is back: the next feed load asks for the manifest again, and its notes follow.
    platform.down = null;
    comeBackAfterAMinute();
    expect(await card('Rarod Aruruz').findByRole('button', { name: 'Install' })).toBeTruthy();
    await waitFor(() => expect(screen.getAllByText('Up to date')).toHaveLength(2));
    expect(card('Long Reign').getByText('Installed 1.4.0').className).toBe('state ok');
    expect(updatesChip().textContent).toBe('Updates 0');
    fireEvent.click(tab('Home'));
    expect(await screen.findByText('Fixed the harbour map crash.')).toBeTruthy();
    expect(manifestsAsked()).toBe(2);

    // Once answered, the manifest is not asked again on the next loads.
    comeBackAfterAMinute();
    await waitFor(() => expect(native.invoke.mock.calls.filter(([name]) => name === 'free_access_status')).toHaveLength(3));
    expect(manifestsAsked()).toBe(2);
  });

  test('while the store has not answered, owned items read by their built-in names and add-ons by their game', async () => {
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('almanac', 'pack-france', 'qhr-singleplayer'),
      fetch_live_catalog: () => new Promise(() => {}),
    });
    await renderApp(native);
    fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
    const purchases = screen.getByRole('columnheader', { name: 'Receipt' }).closest('table');
    const named = within(purchases).getAllByRole('row').slice(1).map((row) => [...row.cells].slice(0, 2).map((cell) => cell.textContent));
    expect(named).toEqual([
      ['Full Almanac', 'Swing District'],
      ['France', 'Swing District'],
      ['Rarod Aruruz: Single-player', 'Rarod Aruruz'],
    ]);
  });

  test('a short outage keeps the live feed and free access', async () => {
    const live = {
      version: 1,
      slides: [{
        id: 'live-bg', kind: 'release', game: 'bg', headline: 'A live headline', line: 'From the platform.', art: 'bundled',
        action: { type: 'news', target: '/news/live/' }, starts: '2000-01-01T00:00:00Z', ends: '2100-01-01T00:00:00Z', priority: 1,
      }],
      events: [],
    };
    let down = false;
    const native = nativeSide({
      platform_session: ADA,
      fetch_home_feed: () => {
        if (down) throw 'Could not reach the home feed: Timeout was reached';
        return live;
      },
      // A platform answering 500: the launcher replies `on` false alone.
      free_access_status: () => (down ? { on: false } : { on: true, endsAt: null }),
    });
    await renderApp(native);
    expect(await screen.findByRole('heading', { name: 'A live headline' })).toBeTruthy();
    expect(await screen.findByText('Free for now')).toBeTruthy();
    down = true;
    comeBackAfterAMinute();
    await waitFor(() => expect(native.invoke.mock.calls.filter(([name]) => name === 'free_access_status')).toHaveLength(2));
    await act(async () => {});
    expect(screen.getByRole('heading', { name: 'A live headline' })).toBeTruthy();
    expect(screen.getByText('Free for now')).toBeTruthy();
  });
  // A player whose purchases could not be had from the platform, with none stored before: the page
  // shows none until the platform answers, and asks it again with every feed load until then.
  describe('purchases that failed to load', () => {
    const UNREACHABLE = 'Could not reach the Rozavudi platform: Could not connect to server';
    const EXPIRED = 'Your Rozavudi session expired. Sign in again.';
    // `platform.down`: the sentence the entitlements request fails with, or null once it answers.
    function nativeWithPurchases(platform, session) {
      let signedIn = session;
      return nativeSide({
        platform_session: () => signedIn,
        begin_sign_in: { returnUrl: 'http://127.0.0.1:47832/', port: 47832, state: 'st' },
        open_external: null,
        platform_exchange: () => {
          signedIn = ADA;
          return ADA;
        },
        platform_entitlements: () => {
          if (platform.down === EXPIRED) signedIn = null;
          if (platform.down) throw platform.down;
          return owning('boardroom-gambit');
        },
        account_release: boardroomOnly({ down: null, none: false }),
      });
    }
    async function signIn(native) {
      fireEvent.click(screen.getByRole('button', { name: 'Sign in with Rozavudi Games' }));
      expect(await screen.findByText('Finish signing in in your browser, then return to the launcher.')).toBeTruthy();
      act(() => native.emit('sign-in-code', 'abc'));
      expect(await screen.findByText('Signed in as ada.')).toBeTruthy();
    }
    const entitlementRequests = (native) => native.invoke.mock.calls.filter(([name]) => name === 'platform_entitlements').length;
    const storeRow = (title) => within(screen.getByRole('button', { name: `Details for ${title}` }).closest('tr'));

    test.each([
      { when: 'at start', session: ADA },
      { when: 'after a sign-in', session: null },
    ])('come back with the next feed load when they failed $when', async ({ session }) => {
      const platform = { down: UNREACHABLE };
      const native = nativeWithPurchases(platform, session);
      await renderApp(native);
      if (!session) await signIn(native);
      fireEvent.click(tab('Library'));
      expect(screen.queryByRole('button', { name: 'Details for Boardroom Gambit' })).toBeNull();
      fireEvent.click(tab('Store'));
      // The player may own it: nothing sells it meanwhile.
      expect(storeRow('Boardroom Gambit').getByText('Not checked')).toBeTruthy();
      expect(storeRow('Boardroom Gambit').queryByRole('button', { name: 'Buy' })).toBeNull();
      const asked = entitlementRequests(native);

      // Still down: asked again, and the page keeps what it shows.
      comeBackAfterAMinute();
      await waitFor(() => expect(entitlementRequests(native)).toBe(asked + 1));
      expect(storeRow('Boardroom Gambit').getByText('Not checked')).toBeTruthy();

      platform.down = null;
      comeBackAfterAMinute();
      await waitFor(() => expect(storeRow('Boardroom Gambit').queryByText('Not checked')).toBeNull());
      expect(storeRow('Boardroom Gambit').getByText('Owned')).toBeTruthy();
      fireEvent.click(tab('Library'));
      expect(await screen.findByRole('button', { name: 'Details for Boardroom Gambit' })).toBeTruthy();
      expect(screen.queryByText('Purchases refreshed.')).toBeNull();

      // Once answered, the purchases are not asked again with the next loads.
      comeBackAfterAMinute();
      await waitFor(() => expect(native.invoke.mock.calls.filter(([name]) => name === 'free_access_status')).toHaveLength(4));
      expect(entitlementRequests(native)).toBe(asked + 2);
    });

    // Signed in, nothing stored, the platform away: what the player owns is unknown, and no screen
    // says that it is nothing. A player back at the window 20 s later gets the purchases, well
    // inside the minute between feed loads.
    test('unknown at start: no screen claims none, and a focus 20 s later asks again', async () => {
      const platform = { down: UNREACHABLE };
      const native = nativeWithPurchases(platform, ADA);
      await renderApp(native);
      const UNCHECKED = 'Your purchases could not be checked yet.';
      const account = within(screen.getByRole('region', { name: 'Your account' }));
      expect(account.getByText(UNCHECKED)).toBeTruthy();
      expect(account.getByRole('button', { name: 'Refresh purchases' })).toBeTruthy();
      fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
      expect(screen.getByText(/^Your purchases could not be checked yet\. Refresh purchases asks the platform again\.$/)).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Refresh purchases' })).toBeTruthy();
      fireEvent.click(tab('Store'));
      expect(screen.getByText(/^Your purchases could not be checked yet\. Until they are, nothing you may own is offered for sale/)).toBeTruthy();
      expect(screen.getByRole('button', { name: 'Refresh purchases' })).toBeTruthy();
      for (const view of ['Home', 'Store']) {
        fireEvent.click(tab(view));
        expect(screen.getByRole('main').textContent).not.toMatch(/No purchases|No backer tier/);
      }
      fireEvent.click(sidebar().getByRole('button', { name: /ada/ }));
      expect(screen.getByRole('main').textContent).not.toMatch(/No purchases|No backer tier/);

      const asked = entitlementRequests(native);
      platform.down = null;
      later += 20_000;
      act(() => window.dispatchEvent(new Event('focus')));
      await waitFor(() => expect(entitlementRequests(native)).toBe(asked + 1));
      fireEvent.click(tab('Store'));
      await waitFor(() => expect(storeRow('Boardroom Gambit').getByText('Owned')).toBeTruthy());
      expect(screen.queryByText(/could not be checked/)).toBeNull();
      fireEvent.click(tab('Home'));
      expect(within(screen.getByRole('region', { name: 'Your account' })).getByText('Boardroom Gambit')).toBeTruthy();
    });

    // The platform had answered; the player asks again while it fails. The toast says so in plain
    // words, without the HTTP client's text, and keeps its promise: a return asks by itself.
    test('a "Refresh purchases" that fails says so plainly, and a return 20 s later asks again', async () => {
      const platform = { down: null };
      const native = nativeWithPurchases(platform, ADA);
      await renderApp(native);
      fireEvent.click(tab('Store'));
      expect(storeRow('Boardroom Gambit').getByText('Owned')).toBeTruthy();
      platform.down = 'The Rozavudi platform returned HTTP status server error (500 Internal Server Error) for url (https://rozavudi.com/account/launcher/entitlements)';
      fireEvent.click(screen.getByRole('button', { name: 'Refresh purchases' }));
      expect(await screen.findByText('Your purchases could not be checked; the launcher will ask the platform again. The platform answered with an error.')).toBeTruthy();
      expect(document.body.textContent).not.toMatch(/HTTP status|url \(/);
      expect(storeRow('Boardroom Gambit').getByText('Owned')).toBeTruthy();

      const asked = entitlementRequests(native);
      later += 20_000;
      act(() => window.dispatchEvent(new Event('focus')));
      await waitFor(() => expect(entitlementRequests(native)).toBe(asked + 1));
    });

    test('unknown at start: "Refresh purchases" on the home screen asks again', async () => {
      const platform = { down: UNREACHABLE };
      await renderApp(nativeWithPurchases(platform, ADA));
      platform.down = null;
      fireEvent.click(within(screen.getByRole('region', { name: 'Your account' })).getByRole('button', { name: 'Refresh purchases' }));
      expect(await screen.findByText('Purchases refreshed.')).toBeTruthy();
      const account = within(screen.getByRole('region', { name: 'Your account' }));
      expect(account.getByText('Boardroom Gambit')).toBeTruthy();
      expect(account.queryByRole('button', { name: 'Refresh purchases' })).toBeNull();
    });

    test('asked again, a request that meets an ended session shows the player signed out', async () => {
      const platform = { down: UNREACHABLE };
      await renderApp(nativeWithPurchases(platform, ADA));
      expect(sidebar().getByRole('button', { name: /ada/ })).toBeTruthy();
      platform.down = EXPIRED;
      comeBackAfterAMinute();
      expect(await screen.findByRole('heading', { name: 'Sign in' })).toBeTruthy();
      expect(sidebar().getByRole('button', { name: 'Sign in' })).toBeTruthy();
      expect(sidebar().queryByText('ada')).toBeNull();
    });

    test('while the start-up load waits for them, the player whose session was read is shown signed in', async () => {
      let answer;
      const native = nativeSide({ platform_session: ADA, platform_entitlements: () => new Promise((resolve) => { answer = resolve; }) });
      vi.resetModules();
      window.__ROZAVUDI__ = native;
      const { App } = await import('./App.jsx');
      render(<App />);
      await waitFor(() => expect(answer).toBeDefined());
      expect(await sidebar().findByRole('button', { name: /ada/ })).toBeTruthy();
      expect(screen.getByText('Loading your library...')).toBeTruthy();
      expect(sidebar().queryByRole('button', { name: 'Sign in' })).toBeNull();
      await act(async () => answer(owning('boardroom-gambit')));
      expect(screen.queryByText('Loading your library...')).toBeNull();
      expect(sidebar().getByRole('button', { name: /ada/ })).toBeTruthy();
    });
  });
});

describe('a launch under way', () => {
  const ADA = { username: 'ada', email: null, provider: 'qhr', avatarUrl: null };
  const INSTALLED = { 'boardroom-gambit': { version: '1.9.0', executable: 'BoardroomGambit/BoardroomGambit.AppImage', installedAt: 1 } };
  const tab = (name) => within(screen.getByRole('navigation', { name: 'Launcher' })).getByRole('button', { name });

  test('every Play of the game waits for it, so a second press starts nothing', async () => {
    let launched;
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('boardroom-gambit'),
      installed_products: INSTALLED,
      // The handoff request may wait seconds for the platform.
      launch_product: () => new Promise((resolve) => { launched = resolve; }),
    });
    await renderApp(native);
    fireEvent.click(tab('Library'));
    const card = screen.getByRole('button', { name: 'Details for Boardroom Gambit' }).closest('article');
    const launches = () => native.invoke.mock.calls.filter(([name]) => name === 'launch_product');
    fireEvent.click(await within(card).findByRole('button', { name: 'Play' }));
    await waitFor(() => expect(launches()).toHaveLength(1));
    const waiting = within(card).getByRole('button', { name: 'Opening...' });
    expect(waiting.disabled).toBe(true);
    fireEvent.click(waiting);

    fireEvent.click(tab('Home'));
    const tile = within(screen.getByRole('region', { name: 'Jump back in' }));
    expect(tile.getByRole('button', { name: 'Opening...' }).disabled).toBe(true);
    fireEvent.click(tab('Library'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }));
    const head = within(screen.getByRole('heading', { level: 1, name: 'Boardroom Gambit' }).closest('header'));
    expect(head.getByRole('button', { name: 'Opening...' }).disabled).toBe(true);

    await act(async () => launched(null));
    expect(await screen.findByText('Launched Boardroom Gambit.')).toBeTruthy();
    expect(head.getByRole('button', { name: 'Now playing' }).disabled).toBe(true);
    expect(launches()).toHaveLength(1);
  });

  // Boardroom Gambit installed and owned, with a build to install; its launches find its files gone.
  // `files.installed` is what the native side answers installed_products.
  const nativeWithFilesGone = (files, changes = {}) =>
    nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('boardroom-gambit'),
      installed_products: () => files.installed,
      account_release: ({ channel }) => (channel === 'full' ? { name: 'boardroom-gambit', version: '1.9.0', tag: 'v1.9.0', publishedAt: null, notesUrl: null, artifacts: { 'linux-x64': APPIMAGE } } : null),
      launch_product: () => {
        throw 'That game is not installed yet.';
      },
      ...changes,
    });

  test('a launch answered "That game is not installed yet." reads the installs again, so the page shows what is there', async () => {
    const files = { installed: INSTALLED };
    const native = nativeWithFilesGone(files);
    await renderApp(native);
    fireEvent.click(tab('Library'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }));
    const head = within(screen.getByRole('heading', { level: 1, name: 'Boardroom Gambit' }).closest('header'));
    expect(await screen.findByRole('region', { name: 'Installed' })).toBeTruthy();
    // Its executable went away since the start.
    files.installed = {};
    fireEvent.click(head.getByRole('button', { name: 'Play' }));
    expect(await screen.findByText('Boardroom Gambit is no longer installed: its files are gone.')).toBeTruthy();
    expect(await head.findByRole('button', { name: 'Install' })).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Installed' })).toBeNull();
    expect(native.invoke.mock.calls.filter(([name]) => name === 'installed_products')).toHaveLength(2);
  });

  // A player double-clicks Play: the first press finds the files gone and the button turns into
  // Install under the pointer. The second press must start no download, wherever Play is offered.
  test.each([
    { where: 'library card', open: () => fireEvent.click(tab('Library')), button: () => within(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }).closest('article')) },
    {
      where: 'game page',
      open: async () => {
        fireEvent.click(tab('Library'));
        fireEvent.click(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }));
        await screen.findByRole('region', { name: 'Installed' });
      },
      button: () => within(screen.getByRole('heading', { level: 1, name: 'Boardroom Gambit' }).closest('header')),
    },
  ])('on the $where, a press on the Install that Play just turned into installs nothing', async ({ open, button }) => {
    let later = 0;
    const now = Date.now.bind(Date);
    vi.spyOn(Date, 'now').mockImplementation(() => now() + later);
    const files = { installed: INSTALLED };
    const native = nativeWithFilesGone(files, { install_release: () => new Promise(() => {}) });
    await renderApp(native);
    await open();
    files.installed = {};
    fireEvent.click(await button().findByRole('button', { name: 'Play' }));
    const install = await button().findByRole('button', { name: 'Install' });
    // The second click of a double click, then a press a moment after the change: neither counts.
    fireEvent.click(install, { detail: 2 });
    fireEvent.click(install, { detail: 1 });
    const installs = () => native.invoke.mock.calls.filter(([name]) => name === 'install_release');
    expect(installs()).toHaveLength(0);
    expect(screen.getAllByText('Boardroom Gambit is no longer installed: its files are gone.')).toHaveLength(1);
    // Once the button has settled, a press installs.
    later += 500;
    fireEvent.click(install);
    await waitFor(() => expect(installs()).toHaveLength(1));
    vi.restoreAllMocks();
  });

  test('a game that starts at once reads "Now playing" on every screen while it runs, so a double click starts one copy', async () => {
    const clock = { running: false };
    const native = nativeSide({
      platform_session: ADA,
      platform_entitlements: owning('boardroom-gambit'),
      installed_products: INSTALLED,
      playtime: () => ({ 'boardroom-gambit': { milliseconds: 60_000, lastPlayedAt: 1_765_000_000_000, running: clock.running } }),
      // No handoff: the game starts and the launch answers at once.
      launch_product: () => {
        clock.running = true;
        return null;
      },
    });
    await renderApp(native);
    fireEvent.click(tab('Library'));
    const card = () => within(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }).closest('article'));
    const launches = () => native.invoke.mock.calls.filter(([name]) => name === 'launch_product');
    const polls = () => native.invoke.mock.calls.filter(([name]) => name === 'playtime').length;
    fireEvent.click(await card().findByRole('button', { name: 'Play' }));
    expect(await screen.findByText('Launched Boardroom Gambit.')).toBeTruthy();
    // The second click of the double click, once the launch has answered.
    fireEvent.click(card().getByRole('button', { name: 'Now playing' }));
    expect(card().getByRole('button', { name: 'Now playing' }).disabled).toBe(true);

    // The poll says that it runs: so it reads on the home screen and the game page as well.
    const asked = polls();
    act(() => window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(polls()).toBe(asked + 1));
    await act(async () => {});
    fireEvent.click(tab('Home'));
    const tile = within(screen.getByRole('region', { name: 'Jump back in' }));
    expect(tile.getByRole('button', { name: 'Now playing' }).disabled).toBe(true);
    fireEvent.click(tab('Library'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Boardroom Gambit' }));
    const head = within(screen.getByRole('heading', { level: 1, name: 'Boardroom Gambit' }).closest('header'));
    expect(head.getByRole('button', { name: 'Now playing' }).disabled).toBe(true);
    expect(launches()).toHaveLength(1);

    // The game has ended: Play starts it again.
    clock.running = false;
    act(() => window.dispatchEvent(new Event('focus')));
    fireEvent.click(await head.findByRole('button', { name: 'Play' }));
    await waitFor(() => expect(launches()).toHaveLength(2));
  });
});

describe('the main area', () => {
  const ADA = { username: 'ada', email: null, provider: 'qhr', avatarUrl: null };
  const tab = (name) => within(screen.getByRole('navigation', { name: 'Launcher' })).getByRole('button', { name });
  const main = () => screen.getByRole('main');

  test('a newly shown screen opens at its top; the way back from a game returns to the library where it was', async () => {
    await renderApp(nativeSide({ platform_session: ADA, platform_entitlements: owning('boardroom-gambit') }));
    fireEvent.click(tab('Store'));
    main().scrollTop = 900;
    fireEvent.click(tab('Home'));
    expect(main().scrollTop).toBe(0);

    fireEvent.click(tab('Library'));
    main().scrollTop = 420;
    fireEvent.click(screen.getByRole('button', { name: 'Details for Long Reign' }));
    expect(main().scrollTop).toBe(0);
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Breadcrumb' })).getByRole('button', { name: 'Library' }));
    expect(main().scrollTop).toBe(420);

    // A game opened from another screen leads back to the library's top.
    fireEvent.click(tab('Store'));
    fireEvent.click(screen.getByRole('button', { name: 'Details for Long Reign' }));
    expect(screen.getByRole('navigation', { name: 'Breadcrumb' })).toBeTruthy();
    main().scrollTop = 300;
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Breadcrumb' })).getByRole('button', { name: 'Library' }));
    expect(main().scrollTop).toBe(0);
    main().scrollTop = 200;
    fireEvent.click(tab('Downloads'));
    expect(main().scrollTop).toBe(0);
  });
});
