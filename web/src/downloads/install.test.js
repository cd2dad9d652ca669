import { describe, expect, test, vi } from 'vitest';
import { productById } from '../products/table.js';
import { downloadDeb, enqueueInstall, runQueuedInstall, startInstall } from './install.js';
import { newQueueEntry } from '../state/queue-entries.js';

const appimage = { name: 'QHRClient_2.11.0_amd64.AppImage', kind: 'appimage', url: 'https://github.com/q.AppImage', size: 9, sha256: 'ab' };
const deb = { name: 'q.deb', kind: 'deb', url: 'https://github.com/q.deb', size: 9, sha256: 'cd' };
const release = (version, artifacts) => ({ version, artifacts });

// An install context whose state lives in plain fields; the setters apply their updaters as
// React would.
function installContext(overrides = {}, answer = async () => null) {
  const p = {
    platform: 'linux',
    inShell: true,
    effectiveEntitlements: { 'qhr-client': 'owned', 'boardroom-gambit': 'owned' },
    releases: { qhr: release('2.11.0', { 'linux-x64': appimage, 'linux-deb': deb }) },
    previews: {},
    installs: {},
    queue: [],
    debDownloads: [],
    toasts: [],
    invoke: vi.fn(answer),
    ...overrides,
  };
  p.setQueue = (update) => { p.queue = update(p.queue); };
  p.setDebDownloads = (update) => { p.debDownloads = update(p.debDownloads); };
  p.setInstalls = (update) => { p.installs = update(p.installs); };
  p.showToast = (text) => p.toasts.push(text);
  return p;
}

describe('queueing an install', () => {
  test.each([
    { name: 'a first install', installs: {}, kind: 'install' },
    { name: 'the same version again', installs: { qhr: { version: '2.11.0' } }, kind: 'reinstall' },
    { name: 'a version that differs in text only', installs: { qhr: { version: 'v2.11.0' } }, kind: 'update' },
    { name: 'an older version', installs: { qhr: { version: '2.10.4' } }, kind: 'update' },
  ])('$name is queued as $kind', ({ installs, kind }) => {
    const p = installContext({ installs });
    enqueueInstall(productById('qhr'), undefined, p);
    expect(p.queue).toEqual([newQueueEntry('qhr', 'Rarod Aruruz', kind, '2.11.0', 'full')]);
    expect(p.toasts).toEqual([]);
  });

  test.each([
    { name: 'no release', releases: {} },
    { name: 'no checksum', releases: { qhr: release('2.11.0', { 'linux-x64': { ...appimage, sha256: '' } }) } },
    { name: 'no build for this system', releases: { qhr: release('2.11.0', { 'windows-x64': appimage }) } },
  ])('$name queues nothing and says so', ({ releases }) => {
    const p = installContext({ releases });
    enqueueInstall(productById('qhr'), 'full', p);
    expect(p.queue).toEqual([]);
    expect(p.toasts).toEqual(['No verified installer is published for this platform yet.']);
  });

  test('a product already in the queue is left alone, silently', () => {
    const running = { ...newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0'), status: 'running' };
    const p = installContext({ queue: [running] });
    enqueueInstall(productById('qhr'), undefined, p);
    expect(p.queue).toEqual([running]);
    expect(p.toasts).toEqual([]);
  });

  test('on macOS an account-gated game without a disk image opens the account page', async () => {
    const p = installContext({ platform: 'macos' });
    await startInstall(productById('boardroom-gambit'), undefined, p);
    expect(p.invoke).toHaveBeenCalledWith('open_external', { url: 'https://rozavudi.com/account' });
    expect(p.toasts).toEqual(['Your Boardroom Gambit download is on your account page.']);
    expect(p.queue).toEqual([]);
  });

  test('a registry app hands its setup to the browser', async () => {
    const setup = { name: 's.exe', kind: 'nsis', url: 'https://github.com/s.exe', size: 1, sha256: 'ef' };
    const p = installContext({ platform: 'windows', releases: { 'revaz-avovuvod': release('3.0.0', { 'windows-x64': setup }) } });
    await startInstall(productById('revaz-avovuvod'), undefined, p);
    expect(p.invoke).toHaveBeenCalledWith('open_external', { url: setup.url });
    expect(p.toasts).toEqual(['Download for Swing District desktop app opened in your browser. Run the setup, then reopen the launcher.']);
  });

  test('a browser hand-off that fails shows the failure', async () => {
    const p = installContext({ platform: 'macos' }, async () => { throw new Error('That address is not a valid URL.'); });
    await startInstall(productById('tower-field'), 'full', { ...p, effectiveEntitlements: { 'tower-field': 'owned' } });
    expect(p.toasts).toEqual(['That address is not a valid URL.']);
  });
});

describe('running a queue entry', () => {
  const queued = () => [newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0', 'full')];

  test('sends the artifact and records the install', async () => {
    const p = installContext({ queue: queued() }, async () => ({ version: '2.11.0', executable: 'QHRClient/qhrclient.AppImage', action: 'install' }));
    await runQueuedInstall('qhr', p);
    expect(p.invoke).toHaveBeenCalledWith('install_release', {
      productId: 'qhr', version: '2.11.0', url: appimage.url, sha256: 'ab', fileName: appimage.name, kind: 'appimage',
      commercialId: null, package: null, channel: 'full',
    });
    expect(p.queue[0].status).toBe('done');
    expect(p.queue[0].finishedAt).toEqual(expect.any(Number));
    expect(p.installs.qhr).toMatchObject({ version: '2.11.0', executable: 'QHRClient/qhrclient.AppImage' });
    expect(p.toasts).toEqual(['Installed Rarod Aruruz 2.11.0.']);
  });

  test('an account-gated game sends its commercial id', async () => {
    const p = installContext({
      queue: [newQueueEntry('boardroom-gambit', 'Boardroom Gambit', 'install', '1.9.0')],
      releases: { 'boardroom-gambit': release('1.9.0', { 'linux-x64': appimage }) },
    }, async () => ({ version: '1.9.0', executable: 'b', action: 'install' }));
    await runQueuedInstall('boardroom-gambit', p);
    expect(p.invoke.mock.calls[0][1].commercialId).toBe('boardroom-gambit');
  });

  test.each([
    { platform: 'linux', text: 'Saved the Rarod Aruruz package to Downloads.' },
    { platform: 'macos', text: 'Saved the Rarod Aruruz disk image to Downloads. Open it, drag the app into Applications, then right-click the app and choose Open the first time.' },
  ])('a file left in Downloads on $platform records nothing', async ({ platform, text }) => {
    const artifacts = { 'linux-x64': appimage, 'macos-arm64': { ...appimage, kind: 'dmg' } };
    const p = installContext({ platform, queue: queued(), releases: { qhr: release('2.11.0', artifacts) } }, async () => ({ version: '2.11.0', executable: '', action: 'opened' }));
    await runQueuedInstall('qhr', p);
    expect(p.queue[0].status).toBe('done');
    expect(p.installs).toEqual({});
    expect(p.toasts).toEqual([text]);
  });

  test('a failed install marks the entry and says why', async () => {
    const p = installContext({ queue: queued() }, async () => { throw 'The download did not match its published checksum.'; });
    await runQueuedInstall('qhr', p);
    expect(p.queue[0]).toMatchObject({ status: 'failed', error: 'The download did not match its published checksum.' });
    expect(p.toasts).toEqual(['The download did not match its published checksum.']);
    expect(p.installs).toEqual({});
  });

  test.each([
    { name: 'the release moved on', releases: { qhr: release('2.12.0', { 'linux-x64': appimage }) } },
    { name: 'the release is gone', releases: {} },
    { name: 'the checksum is gone', releases: { qhr: release('2.11.0', { 'linux-x64': { ...appimage, sha256: null } }) } },
  ])('$name: the entry fails without a call', async ({ releases }) => {
    const p = installContext({ queue: queued(), releases });
    await runQueuedInstall('qhr', p);
    expect(p.queue[0]).toMatchObject({ status: 'failed', error: 'This build is no longer available. Retry to get the latest build.' });
    expect(p.invoke).not.toHaveBeenCalled();
    expect(p.toasts).toEqual([]);
  });

  test('outside the desktop launcher the entry fails at once', async () => {
    const p = installContext({ queue: queued(), inShell: false });
    await runQueuedInstall('qhr', p);
    expect(p.queue[0]).toMatchObject({ status: 'failed', error: 'Installing needs the desktop launcher.' });
    expect(p.invoke).not.toHaveBeenCalled();
  });
});

describe('the .deb download', () => {
  test('saves the package outside the queue', async () => {
    const p = installContext({}, async () => ({ version: '2.11.0', executable: '', action: 'opened' }));
    await downloadDeb(productById('qhr'), p);
    expect(p.invoke).toHaveBeenCalledWith('install_release', expect.objectContaining({ kind: 'deb', package: 'deb', sha256: 'cd', channel: 'full' }));
    expect(p.queue).toEqual([]);
    expect(p.toasts).toEqual(['Saved the Rarod Aruruz package to Downloads.']);
  });

  // Both downloads would report install-progress under the same product id, and the queue
  // entry would show the package's progress as its own.
  test.each(['queued', 'running'])('beside a %s queue entry of the same game it refuses and says why', async (status) => {
    const entry = { ...newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0'), status };
    const p = installContext({ queue: [entry] });
    await downloadDeb(productById('qhr'), p);
    expect(p.invoke).not.toHaveBeenCalled();
    expect(p.toasts).toEqual(['Wait until the Rarod Aruruz download in the queue has finished.']);
  });

  test.each([
    { name: 'a finished entry of the same game', entry: { ...newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0'), status: 'done' } },
    { name: 'a failed entry of the same game', entry: { ...newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0'), status: 'failed' } },
    { name: 'another game running', entry: { ...newQueueEntry('tower-field', 'Tower Field', 'install', '1.0.0'), status: 'running' } },
  ])('$name does not hold it back', async ({ entry }) => {
    const p = installContext({ queue: [entry] });
    await downloadDeb(productById('qhr'), p);
    expect(p.invoke).toHaveBeenCalledWith('install_release', expect.objectContaining({ package: 'deb' }));
  });

  test('without a checksummed package it says so', async () => {
    const p = installContext({ releases: { qhr: release('2.11.0', { 'linux-x64': appimage }) } });
    await downloadDeb(productById('qhr'), p);
    expect(p.invoke).not.toHaveBeenCalled();
    expect(p.toasts).toEqual(['No verified package is published for this system yet.']);
  });

  test.each([
    { name: 'is saved', answer: async () => ({ version: '2.11.0', executable: '', action: 'opened' }) },
    { name: 'fails', answer: async () => { throw 'The download did not match its published checksum.'; } },
  ])('is under way until it $name, and a second one meanwhile is refused', async ({ answer }) => {
    let settle;
    const p = installContext({ debDownloads: ['tower-field'] }, () => new Promise((resolve) => { settle = resolve; }).then(answer));
    const first = downloadDeb(productById('qhr'), p);
    expect(p.debDownloads).toEqual(['tower-field', 'qhr']);
    await downloadDeb(productById('qhr'), p);
    expect(p.invoke).toHaveBeenCalledTimes(1);
    expect(p.toasts).toEqual(['Wait until the Rarod Aruruz .deb download has finished.']);
    settle();
    await first;
    expect(p.debDownloads).toEqual(['tower-field']);
  });
});

// The package's install-progress events carry the game's product id, as a queue entry's do: a
// queue entry of the game beside the package download would take the package's figures as its own.
describe('while a .deb download of the game is under way', () => {
  const failedEntry = { ...newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0'), status: 'failed', error: 'x' };
  test.each([
    { name: 'an install', installs: {}, queue: [], run: (p) => startInstall(productById('qhr'), undefined, p) },
    { name: 'an update', installs: { qhr: { version: '2.10.4' } }, queue: [], run: (p) => startInstall(productById('qhr'), undefined, p) },
    { name: 'a reinstall', installs: { qhr: { version: '2.11.0' } }, queue: [], run: (p) => startInstall(productById('qhr'), undefined, p) },
    { name: '"Try again"', installs: {}, queue: [failedEntry], run: (p) => enqueueInstall(productById('qhr'), 'full', p) },
  ])('$name is refused and says why', async ({ installs, queue, run }) => {
    const p = installContext({ installs, queue, debDownloads: ['qhr'] });
    await run(p);
    expect(p.queue).toEqual(queue);
    expect(p.toasts).toEqual(['Wait until the Rarod Aruruz .deb download has finished.']);
  });

  test("another game's .deb download does not hold it back", () => {
    const p = installContext({ debDownloads: ['vadu-zodid-desktop'] });
    enqueueInstall(productById('qhr'), undefined, p);
    expect(p.queue).toEqual([newQueueEntry('qhr', 'Rarod Aruruz', 'install', '2.11.0', 'full')]);
    expect(p.toasts).toEqual([]);
  });
});
