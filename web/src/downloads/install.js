// The install actions of a desktop product and the run of one queue entry. `page` carries what
// they read and change: platform, releases, previews, installs, queue, packageDownloads (ids of
// the games whose package is downloading, once per download), inShell, and the functions
// setQueue, setInstalls, setPackageDownloads (each takes an updater of the current value),
// showToast and invoke (the command wrapper).
import { errorText } from '../lib/native.js';
import { macAccountDownload } from '../products/rows.js';
import { artifactFor, installedChannel, releaseFor } from '../products/releases.js';
import { productById } from '../products/table.js';
import { activeEntryFor, enqueue, newQueueEntry, updateEntry } from './queue.js';

export const NO_INSTALLER = 'No verified installer is published for this platform yet.';
export const NO_PACKAGE = 'No verified package is published for this system yet.';
export const BUILD_GONE = 'This build is no longer available. Retry to get the latest build.';
export const INSTALL_NEEDS_LAUNCHER = 'Installing needs the desktop launcher.';

const commercialIdOf = (product) => (product.authenticatedDownload ? product.entitlementIds[0] ?? null : null);

function installArguments(product, release, artifact, channel, pkg) {
  return {
    productId: product.id,
    version: release.version,
    url: artifact.url,
    sha256: artifact.sha256,
    fileName: artifact.name,
    kind: artifact.kind,
    commercialId: commercialIdOf(product),
    package: pkg,
    channel,
  };
}

async function openInBrowser(address, message, page) {
  try {
    await page.invoke('open_external', { url: address });
    page.showToast(message);
  } catch (failure) {
    page.showToast(errorText(failure));
  }
}

const installWaitsForPackage = (title) => `Wait until the ${title} package has finished downloading.`;

function withoutOne(ids, id) {
  const at = ids.indexOf(id);
  return at < 0 ? ids : [...ids.slice(0, at), ...ids.slice(at + 1)];
}

export function enqueueInstall(product, channel, page) {
  const chosen = channel ?? installedChannel(product, page.installs);
  const release = releaseFor(product, chosen, page);
  const artifact = artifactFor(product, chosen, page);
  if (!release || !artifact?.sha256) {
    page.showToast(NO_INSTALLER);
    return;
  }
  // The package's progress events carry the game's id, as the entry's would: the entry would
  // show the package's progress as its own.
  if (page.packageDownloads?.includes(product.id)) {
    page.showToast(installWaitsForPackage(product.title));
    return;
  }
  const installed = page.installs?.[product.id];
  const kind = !installed ? 'install' : installed.version === release.version ? 'reinstall' : 'update';
  page.setQueue((queue) => enqueue(queue, newQueueEntry(product.id, product.title, kind, release.version, chosen)));
}

export async function startInstall(product, channel, page) {
  const chosen = channel ?? installedChannel(product, page.installs);
  if (chosen === 'full' && product.browserDownloadUrl && macAccountDownload(product, page)) {
    await openInBrowser(product.browserDownloadUrl, `Your ${product.title} download is on your account page.`, page);
    return;
  }
  if (product.registryApp) {
    // A desktop app with its own setup: the browser downloads it and the player runs it.
    const artifact = artifactFor(product, chosen, page);
    if (!artifact) return;
    await openInBrowser(artifact.url, `Download for ${product.title} opened in your browser. Run the setup, then reopen the launcher.`, page);
    return;
  }
  enqueueInstall(product, chosen, page);
}

// Runs the queue entry of `id`, which nextDownload named. Every change goes to the current queue,
// matched by product id, so progress and other entries arriving meanwhile are kept.
export async function runQueuedInstall(id, page) {
  const product = productById(id);
  const entry = page.queue.find((item) => item.id === id);
  if (!entry) return;
  const channel = entry.channel ?? 'full';
  const release = product ? releaseFor(product, channel, page) : null;
  const artifact = product ? artifactFor(product, channel, page) : null;
  const finish = (change) => page.setQueue((queue) => updateEntry(queue, id, { ...change, finishedAt: Date.now() }));
  if (!product || !release || release.version !== entry.version || !artifact?.sha256) {
    finish({ status: 'failed', error: BUILD_GONE });
    return;
  }
  page.setQueue((queue) => updateEntry(queue, id, { status: 'running' }));
  if (!page.inShell) {
    finish({ status: 'failed', error: INSTALL_NEEDS_LAUNCHER });
    return;
  }
  let result;
  try {
    result = await page.invoke('install_release', installArguments(product, release, artifact, channel, null));
  } catch (failure) {
    const text = errorText(failure);
    finish({ status: 'failed', error: text });
    page.showToast(text);
    return;
  }
  if (result?.action === 'opened') {
    finish({ status: 'done' });
    page.showToast(page.platform === 'macos'
      ? `Saved the ${product.title} disk image to Downloads. Open it, drag the app into Applications, then right-click the app and choose Open the first time.`
      : `Saved the ${product.title} package to Downloads.`);
    return;
  }
  const record = { version: result?.version, executable: result?.executable, installedAt: Date.now() };
  page.setInstalls((installs) => ({ ...installs, [id]: record }));
  finish({ status: 'done' });
  page.showToast(`Installed ${product.title} ${result?.version}.`);
}

const debWaitsForQueue = (title) => `Wait until the ${title} download in the queue has finished.`;

// The package runs outside the queue, but its progress events carry the same product id as a
// queue entry's: beside a waiting or running entry of the same game it would take over that
// entry's progress, so it waits until the entry has finished (and enqueueInstall, the other way
// round, waits for the package).
export async function downloadDeb(product, page) {
  if (activeEntryFor(page.queue ?? [], product.id)) {
    page.showToast(debWaitsForQueue(product.title));
    return;
  }
  const channel = installedChannel(product, page.installs);
  const release = releaseFor(product, channel, page);
  const deb = release?.artifacts?.['linux-deb'];
  if (!release || !deb?.sha256) {
    page.showToast(NO_PACKAGE);
    return;
  }
  page.setPackageDownloads((ids) => [...ids, product.id]);
  try {
    await page.invoke('install_release', installArguments(product, release, deb, channel, 'deb'));
    page.showToast(`Saved the ${product.title} package to Downloads.`);
  } catch (failure) {
    page.showToast(errorText(failure));
  } finally {
    page.setPackageDownloads((ids) => withoutOne(ids, product.id));
  }
}
