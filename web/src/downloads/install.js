// The install actions of a desktop product and the run of one queue entry. `context`, the
// downloads hook's install context, carries what they read and change: platform, releases,
// previews, installs, queue, debDownloads (the product ids whose .deb download is under way),
// inShell, and the functions setQueue, setInstalls, setDebDownloads (all three take an updater of
// the current value), showToast and invoke (the command wrapper).
import { errorText, openExternal } from '../bridge/calls.js';
import { macAccountDownload } from '../products/rows.js';
import { artifactFor, installedChannel, releaseFor } from '../products/releases.js';
import { productById } from '../products/table.js';
import { activeEntryFor, newQueueEntry } from '../state/queue-entries.js';
import { enqueue, updateEntry } from './queue.js';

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

const debUnderWay = (context, id) => (context.debDownloads ?? []).includes(id);
const waitForDeb = (title) => `Wait until the ${title} .deb download has finished.`;

// The one way into the queue (install, update, reinstall, a build switch, "Try again"). While the
// game's .deb download runs, its progress events would move the new entry too: see downloadDeb.
export function enqueueInstall(product, channel, context) {
  if (debUnderWay(context, product.id)) {
    context.showToast(waitForDeb(product.title));
    return;
  }
  const chosen = channel ?? installedChannel(product, context.installs);
  const release = releaseFor(product, chosen, context);
  const artifact = artifactFor(product, chosen, context);
  if (!release || !artifact?.sha256) {
    context.showToast(NO_INSTALLER);
    return;
  }
  const installed = context.installs?.[product.id];
  const kind = !installed ? 'install' : installed.version === release.version ? 'reinstall' : 'update';
  context.setQueue((queue) => enqueue(queue, newQueueEntry(product.id, product.title, kind, release.version, chosen)));
}

export async function startInstall(product, channel, context) {
  const chosen = channel ?? installedChannel(product, context.installs);
  if (chosen === 'full' && product.browserDownloadUrl && macAccountDownload(product, context)) {
    // Through the native side even outside the shell, where the command wrapper's refusal is shown.
    await openExternal(product.browserDownloadUrl, `Your ${product.title} download is on your account page.`, context.showToast, context.invoke);
    return;
  }
  if (product.registryApp) {
    // A desktop app with its own setup: the browser downloads it and the player runs it.
    const artifact = artifactFor(product, chosen, context);
    if (!artifact) return;
    await openExternal(artifact.url, `Download for ${product.title} opened in your browser. Run the setup, then reopen the launcher.`, context.showToast, context.invoke);
    return;
  }
  enqueueInstall(product, chosen, context);
}

// Runs the queue entry of `id`, which nextDownload named. Every change goes to the current queue,
// matched by product id, so progress and other entries arriving meanwhile are kept.
export async function runQueuedInstall(id, context) {
  const product = productById(id);
  const entry = context.queue.find((item) => item.id === id);
  if (!entry) return;
  const channel = entry.channel ?? 'full';
  const release = product ? releaseFor(product, channel, context) : null;
  const artifact = product ? artifactFor(product, channel, context) : null;
  const finish = (change) => context.setQueue((queue) => updateEntry(queue, id, { ...change, finishedAt: Date.now() }));
  if (!product || !release || release.version !== entry.version || !artifact?.sha256) {
    finish({ status: 'failed', error: BUILD_GONE });
    return;
  }
  context.setQueue((queue) => updateEntry(queue, id, { status: 'running' }));
  if (!context.inShell) {
    finish({ status: 'failed', error: INSTALL_NEEDS_LAUNCHER });
    return;
  }
  let result;
  try {
    result = await context.invoke('install_release', installArguments(product, release, artifact, channel, null));
  } catch (failure) {
    const text = errorText(failure);
    finish({ status: 'failed', error: text });
    context.showToast(text);
    return;
  }
  if (result?.action === 'opened') {
    finish({ status: 'done' });
    context.showToast(context.platform === 'macos'
      ? `Saved the ${product.title} disk image to Downloads. Open it, drag the app into Applications, then right-click the app and choose Open the first time.`
      : `Saved the ${product.title} package to Downloads.`);
    return;
  }
  const record = { version: result?.version, executable: result?.executable, installedAt: Date.now() };
  context.setInstalls((installs) => ({ ...installs, [id]: record }));
  finish({ status: 'done' });
  context.showToast(`Installed ${product.title} ${result?.version}.`);
}

const debWaitsForQueue = (title) => `Wait until the ${title} download in the queue has finished.`;

// The package runs outside the queue, but its progress events carry the same product id as a
// queue entry's: beside a waiting or running entry of the same game it would take over that
// entry's progress, so it waits until the entry has finished; and while it runs, the game is not
// queued (enqueueInstall) and no second package download of it starts.
export async function downloadDeb(product, context) {
  if (activeEntryFor(context.queue ?? [], product.id)) {
    context.showToast(debWaitsForQueue(product.title));
    return;
  }
  if (debUnderWay(context, product.id)) {
    context.showToast(waitForDeb(product.title));
    return;
  }
  const channel = installedChannel(product, context.installs);
  const release = releaseFor(product, channel, context);
  const deb = release?.artifacts?.['linux-deb'];
  if (!release || !deb?.sha256) {
    context.showToast(NO_PACKAGE);
    return;
  }
  context.setDebDownloads((ids) => (ids.includes(product.id) ? ids : [...ids, product.id]));
  try {
    await context.invoke('install_release', installArguments(product, release, deb, channel, 'deb'));
    context.showToast(`Saved the ${product.title} package to Downloads.`);
  } catch (failure) {
    context.showToast(errorText(failure));
  } finally {
    context.setDebDownloads((ids) => ids.filter((id) => id !== product.id));
  }
}
