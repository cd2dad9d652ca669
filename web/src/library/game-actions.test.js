import { describe, expect, test, vi } from 'vitest';
import { checkForBuilds, launchFailureText, launchGame, openInstallFolder, playInBrowser, uninstallProduct } from './game-actions.js';

vi.mock('../bridge/calls.js', async (importOriginal) => ({ ...(await importOriginal()), isDesktopShell: false }));

const boardroom = {
  id: 'boardroom-gambit',
  title: 'Boardroom Gambit',
  executables: { windows: 'Programs/Boardroom Gambit/Boardroom Gambit.exe', linux: 'BoardroomGambit/BoardroomGambit.AppImage' },
  handoffClientId: 'boardroom-gambit-desktop',
};
const swingApp = { id: 'revaz-avovuvod', title: 'Swing District desktop app', executables: null, registryApp: true, handoffClientId: 'revaz-avovuvod' };
const longReign = { id: 'vadu-zodid-desktop', title: 'Long Reign desktop app', executables: { linux: 'LongReign/LongReign.AppImage' } };

// busy: every value that busyIds took, in order; launched: the launches that answered.
function setUp(answer = async () => null) {
  const busy = [];
  let busyIds = [];
  const launched = { list: [] };
  return {
    busy,
    launched,
    deps: {
      invokeCommand: vi.fn(answer),
      setBusyIds: (update) => {
        busyIds = update(busyIds);
        busy.push(busyIds);
      },
      setLaunches: (update) => {
        launched.list = update(launched.list);
      },
      showToast: vi.fn(),
      platform: 'linux',
      isDesktopShell: true,
    },
  };
}

describe('launchGame', () => {
  test.each([
    {
      name: 'an installed game',
      product: boardroom,
      command: ['launch_product', { productId: 'boardroom-gambit', executable: 'BoardroomGambit/BoardroomGambit.AppImage', handoffClientId: 'boardroom-gambit-desktop' }],
    },
    { name: 'a game without a handoff client', product: longReign, command: ['launch_product', { productId: 'vadu-zodid-desktop', executable: 'LongReign/LongReign.AppImage', handoffClientId: null }] },
    { name: 'a desktop app with its own setup', product: swingApp, command: ['launch_desktop_app', { productId: 'revaz-avovuvod', handoffClientId: 'revaz-avovuvod' }] },
  ])('launches $name, busy while the request runs and launched once it answered', async ({ product, command }) => {
    const { busy, launched, deps } = setUp();
    await launchGame(product, deps);
    expect(deps.invokeCommand.mock.calls).toEqual([command]);
    expect(busy).toEqual([[product.id], []]);
    expect(launched.list).toEqual([{ productId: product.id }]);
    expect(deps.showToast.mock.calls).toEqual([[`Launched ${product.title}.`]]);
  });

  test('a refused launch shows the native sentence and is no longer under way', async () => {
    const { busy, launched, deps } = setUp(async () => {
      throw 'This game is not installed.';
    });
    await launchGame(boardroom, deps);
    expect(busy).toEqual([['boardroom-gambit'], []]);
    expect(launched.list).toEqual([]);
    expect(deps.showToast.mock.calls).toEqual([['This game is not installed.']]);
  });

  // The native sentences about missing files cannot name the game: the page's does.
  test.each([
    { failure: 'That game is not installed yet.', text: 'Boardroom Gambit is no longer installed: its files are gone.' },
    { failure: 'The game executable is missing.', text: 'Boardroom Gambit is no longer installed: its files are gone.' },
    { failure: 'The install directory does not exist yet.', text: 'Boardroom Gambit is no longer installed: its files are gone.' },
    { failure: new Error('The game executable is missing.'), text: 'Boardroom Gambit is no longer installed: its files are gone.' },
    { failure: 'Could not start the game: Permission denied', text: 'Could not start the game: Permission denied' },
    { failure: 'That game is not installed yet', text: 'That game is not installed yet' },
  ])('a launch of Boardroom Gambit that failed with "$failure" reads "$text"', async ({ failure, text }) => {
    expect(launchFailureText('Boardroom Gambit', failure)).toBe(text);
    const { deps } = setUp(async () => {
      throw failure;
    });
    await launchGame(boardroom, deps);
    expect(deps.showToast.mock.calls).toEqual([[text]]);
  });

  // What the launcher installed is read again after its launch failed; a desktop app with its own
  // setup is not among what it installed.
  test.each([
    { name: 'an installed game whose files are gone', product: boardroom, failure: 'That game is not installed yet.', rereads: 1 },
    { name: 'an installed game that did not start', product: longReign, failure: 'Could not start the game: Permission denied', rereads: 1 },
    { name: 'a desktop app', product: swingApp, failure: 'That app is not installed on this computer.', rereads: 0 },
    { name: 'an installed game that started', product: boardroom, failure: null, rereads: 0 },
  ])('after the launch of $name, what is installed is read again $rereads times', async ({ product, failure, rereads }) => {
    const { deps } = setUp(async () => {
      if (failure) throw failure;
      return null;
    });
    const rereadInstalls = vi.fn();
    await launchGame(product, { ...deps, rereadInstalls });
    expect(rereadInstalls).toHaveBeenCalledTimes(rereads);
  });

  test.each([
    { name: 'no executable for this system', product: boardroom, changes: { platform: 'macos' }, toast: 'No macos build is configured for Boardroom Gambit.' },
    { name: 'a game outside the shell', product: boardroom, changes: { isDesktopShell: false }, toast: 'Launching installed games needs the desktop launcher. Use Play in browser in this preview.' },
    { name: 'a game without executable outside the shell', product: longReign, changes: { isDesktopShell: false, platform: 'browser' }, toast: 'No browser build is configured for Long Reign desktop app.' },
    { name: 'a desktop app outside the shell', product: swingApp, changes: { isDesktopShell: false }, toast: 'Launching installed apps needs the desktop launcher.' },
  ])('refuses $name without a request', async ({ product, changes, toast }) => {
    const { busy, deps } = setUp();
    await launchGame(product, { ...deps, ...changes });
    expect(deps.invokeCommand).not.toHaveBeenCalled();
    expect(busy).toEqual([]);
    expect(deps.showToast.mock.calls).toEqual([[toast]]);
  });

  test('a game whose launch is under way is not launched again; another game is', async () => {
    const { busy, deps } = setUp();
    await launchGame(boardroom, { ...deps, busyIds: ['boardroom-gambit'] });
    expect(deps.invokeCommand).not.toHaveBeenCalled();
    expect(busy).toEqual([]);
    await launchGame(longReign, { ...deps, busyIds: ['boardroom-gambit'] });
    expect(deps.invokeCommand.mock.calls.map(([, args]) => args.productId)).toEqual(['vadu-zodid-desktop']);
  });

  test('outside the shell it takes the page\u2019s own shell test', async () => {
    const { deps } = setUp();
    const { isDesktopShell, ...rest } = deps;
    await launchGame(boardroom, rest);
    expect(deps.showToast).toHaveBeenCalledWith('Launching installed games needs the desktop launcher. Use Play in browser in this preview.');
  });
});

describe('playInBrowser', () => {
  const longReignWeb = { id: 'vadu-zodid', title: 'Long Reign', webUrl: 'https://rozavudi.com/games/vadu-zodid/' };

  test('inside the shell it opens the game window, without a toast', async () => {
    const { deps } = setUp();
    await playInBrowser(longReignWeb, deps);
    expect(deps.invokeCommand.mock.calls).toEqual([['open_web_game', { productId: 'vadu-zodid', url: 'https://rozavudi.com/games/vadu-zodid/', title: 'Long Reign' }]]);
    expect(deps.showToast).not.toHaveBeenCalled();
  });

  test('a failure shows its text', async () => {
    const { deps } = setUp(async () => {
      throw new Error('This address is not allowed.');
    });
    await playInBrowser(longReignWeb, deps);
    expect(deps.showToast.mock.calls).toEqual([['This address is not allowed.']]);
  });

  test('outside the shell it opens a new tab', async () => {
    const { deps } = setUp();
    const openTab = vi.fn();
    await playInBrowser(longReignWeb, { ...deps, isDesktopShell: false, openTab });
    expect(openTab.mock.calls).toEqual([['https://rozavudi.com/games/vadu-zodid/']]);
    expect(deps.invokeCommand).not.toHaveBeenCalled();
  });

  test('the default tab has no opener and no referrer', async () => {
    const { deps } = setUp();
    const open = vi.fn();
    vi.stubGlobal('window', { open });
    await playInBrowser(longReignWeb, { ...deps, isDesktopShell: false });
    vi.unstubAllGlobals();
    expect(open.mock.calls).toEqual([['https://rozavudi.com/games/vadu-zodid/', '_blank', 'noopener,noreferrer']]);
  });

  test('does nothing without a web address', async () => {
    const { deps } = setUp();
    await playInBrowser(boardroom, deps);
    expect(deps.invokeCommand).not.toHaveBeenCalled();
    expect(deps.showToast).not.toHaveBeenCalled();
  });
});

describe('folder and uninstall', () => {
  test('open folder names the action before a failure', async () => {
    const { deps } = setUp(async () => {
      throw 'The folder does not exist.';
    });
    await openInstallFolder('qhr', deps);
    expect(deps.invokeCommand.mock.calls).toEqual([['open_install_folder', { productId: 'qhr' }]]);
    expect(deps.showToast.mock.calls).toEqual([['Open folder: The folder does not exist.']]);
  });

  test('an uninstall removes only that product\u2019s install', async () => {
    const { deps } = setUp();
    let installs = { 'boardroom-gambit': { version: '1.9.0' }, qhr: { version: '2.10.4' } };
    await uninstallProduct(boardroom, { ...deps, setInstalls: (update) => (installs = update(installs)) });
    expect(deps.invokeCommand.mock.calls).toEqual([['uninstall_product', { productId: 'boardroom-gambit' }]]);
    expect(installs).toEqual({ qhr: { version: '2.10.4' } });
    expect(deps.showToast.mock.calls).toEqual([['Uninstalled Boardroom Gambit. Your saves were not touched.']]);
  });

  test('a failed uninstall changes nothing', async () => {
    const { deps } = setUp(async () => {
      throw new Error('Uninstalling is not available on this system.');
    });
    const setInstalls = vi.fn();
    await uninstallProduct(boardroom, { ...deps, setInstalls });
    expect(setInstalls).not.toHaveBeenCalled();
    expect(deps.showToast.mock.calls).toEqual([['Uninstall: Uninstalling is not available on this system.']]);
  });
});

test('checking for builds counts up buildCheck, marks the game as checking and says so with the ellipsis character', () => {
  let buildCheck = 2;
  let checkingIds = ['tower-field'];
  const showToast = vi.fn();
  const deps = { setBuildCheck: (update) => (buildCheck = update(buildCheck)), setCheckingIds: (update) => (checkingIds = update(checkingIds)), showToast };
  checkForBuilds(boardroom, deps);
  checkForBuilds(boardroom, deps);
  expect(buildCheck).toBe(4);
  expect(checkingIds).toEqual(['tower-field', 'boardroom-gambit']);
  expect(showToast.mock.calls).toEqual([['Checking for new builds\u2026'], ['Checking for new builds\u2026']]);
});
