// The downloads area of the page state: the download queue, the .deb downloads under way beside
// it and the install root; with the install actions, and the queue's start of its next entry.
import { useEffect, useRef, useState } from 'react';
import { invokeCommand, subscribeInstallProgress } from '../bridge/calls.js';
import { productById } from '../products/table.js';
import { DEMO_QUEUE } from '../state/demo.js';
import { useInstallProgress, useInstallRoot } from './download-loads.js';
import { downloadDeb, enqueueInstall, runQueuedInstall, startInstall } from './install.js';
import { useProgressPerFrame } from './progress-frames.js';
import { cancelEntry, clearFinished, nextDownload } from './queue.js';

// releaseState: what the install actions read of the other areas: platform, releases, previews,
// installs and effectiveEntitlements. setInstalls: the installs hook's, for a finished install.
export function useDownloads({ inShell, isDemo, capabilities, releaseState, setInstalls, showToast }) {
  const [queue, setQueue] = useState(() => (isDemo ? DEMO_QUEUE.map((entry) => ({ ...entry })) : []));
  // Product ids whose .deb download is under way: it runs outside the queue, yet reports progress
  // under the same product id, so the game is not queued meanwhile.
  const [debDownloads, setDebDownloads] = useState([]);
  const [installRoot, setInstallRoot] = useState(null);
  const onProgress = useProgressPerFrame(setQueue);
  useInstallProgress(inShell, subscribeInstallProgress, onProgress);
  useInstallRoot(capabilities, { invoke: invokeCommand, setInstallRoot });

  // What the install actions read and change, as of the render that runs them.
  const installContext = { ...releaseState, queue, debDownloads, inShell, invoke: invokeCommand, setQueue, setInstalls, setDebDownloads, showToast };

  // The queue starts its next entry whenever no entry runs and another comes first in line.
  const next = nextDownload(queue);
  const installContextRef = useRef(installContext);
  installContextRef.current = installContext;
  useEffect(() => {
    if (next != null) runQueuedInstall(next, installContextRef.current);
  }, [next]);

  return {
    queue,
    debDownloads,
    installRoot,
    startInstall: (product, channel) => startInstall(product, channel, installContext),
    downloadDeb: (product) => downloadDeb(product, installContext),
    retry: (entry) => {
      const product = productById(entry.id);
      if (product) enqueueInstall(product, entry.channel, installContext);
    },
    cancel: (id) => setQueue((current) => cancelEntry(current, id)),
    clearFinished: () => setQueue(clearFinished),
    // Resolves with the new root, or rejects with the failure for the screen to show.
    setInstallRoot: async (path) => {
      const root = await invokeCommand('set_install_root', { path });
      setInstallRoot(root);
      return root;
    },
  };
}
