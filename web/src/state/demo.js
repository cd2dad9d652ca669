// What the page shows in a plain browser, where there is no native side: a demo player and
// sample releases, installs, a download and patch notes.
import { fallbackCatalog } from '../products/catalog.js';
import { platformAddress } from '../products/hosts.js';

export const DEMO_USER = Object.freeze({ username: 'demo-player', email: 'demo-player@example.com', provider: 'demo', avatarUrl: null });

// One country pack of Swing District, as the store's built-in catalogue names it.
const DEMO_PACK = fallbackCatalog.products.find((item) => item.game === 'ballotwright' && item.id !== 'almanac').id;

export const DEMO_ENTITLEMENTS = Object.freeze({
  'qhr-singleplayer': 'owned',
  'boardroom-gambit': 'owned',
  [DEMO_PACK]: 'owned',
});

const QHR_RELEASES = 'https://github.com/rozavudi/qhr-client/releases';

export const DEMO_RELEASES = Object.freeze({
  qhr: {
    name: 'Rarod Aruruz',
    version: '2.11.0',
    tag: 'v2.11.0',
    publishedAt: '2026-11-12T05:07:02Z',
    notesUrl: `${QHR_RELEASES}/tag/v2.11.0`,
    artifacts: {
      'windows-x64': { name: 'QHRClient_2.11.0_x64-setup.exe', kind: 'nsis', url: `${QHR_RELEASES}/download/v2.11.0/QHRClient_2.11.0_x64-setup.exe`, size: 87619097, sha256: 'demo' },
      'linux-x64': { name: 'QHRClient_2.11.0_amd64.AppImage', kind: 'appimage', url: `${QHR_RELEASES}/download/v2.11.0/QHRClient_2.11.0_amd64.AppImage`, size: 285710840, sha256: 'demo' },
    },
  },
  'boardroom-gambit': {
    name: 'Boardroom Gambit',
    version: '1.9.0',
    tag: 'v1.9.0',
    publishedAt: '2026-10-31T16:10:45Z',
    notesUrl: null,
    artifacts: {
      'windows-x64': { name: 'Boardroom.Gambit-1.9.0-setup.exe', kind: 'inno', url: platformAddress('/account/launcher/download/boardroom-gambit/windows-x86_64'), size: 71369624, sha256: 'demo' },
      'linux-x64': { name: 'BoardroomGambit-1.9.0.AppImage', kind: 'appimage', url: platformAddress('/account/launcher/download/boardroom-gambit/linux-x86_64'), size: 67062558, sha256: 'demo' },
    },
  },
});

export const DEMO_INSTALLS = Object.freeze({
  qhr: { version: '2.10.4', executable: 'QHRClient/qhrclient-desktop.exe', installedAt: 1 },
  'boardroom-gambit': { version: '1.9.0', executable: 'Programs/Boardroom Gambit/Boardroom Gambit.exe', installedAt: 1 },
});

// It never finishes, so a demo install started later waits behind it.
export const DEMO_QUEUE = Object.freeze([
  {
    id: 'qhr',
    title: 'Rarod Aruruz',
    kind: 'update',
    version: '2.11.0',
    channel: 'full',
    status: 'running',
    downloaded: 56623104,
    total: 87619097,
    speed: 8.4 * 1048576,
    sampleAt: null,
    error: null,
    finishedAt: null,
  },
]);

export const DEMO_PATCH_NOTES = Object.freeze({
  qhr: [
    { version: '2.11.0', publishedAt: '2026-11-12T05:07:02Z', body: 'Coalition talks no longer stall when a party leader resigns mid-round. Faster map loading on large servers.' },
    { version: '2.10.4', publishedAt: '2026-11-04T05:00:00Z', body: 'Fixes a crash when rejoining a match after a disconnect.' },
    { version: '2.10.3', publishedAt: '2026-10-28T05:00:00Z', body: 'Ballot counts in the harbour districts now add up correctly. Minor interface fixes.' },
  ],
});
