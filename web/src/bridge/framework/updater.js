// The self-updater plugin's page interface. The native side answers plugin calls only in the
// window `main`.

const PLUGIN = 'updater';

// The plugin reports download progress as events under a name the page picks, so two downloads
// (or a stale one) can never feed the same progress handler.
function uniqueEventName() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `updater-download-${hex}`;
}

export class Update {
  constructor({ version, currentVersion, date, body }) {
    this.version = version;
    this.currentVersion = currentVersion;
    this.date = date ?? null;
    this.body = body ?? null;
  }

  // onEvent receives { event: 'Started', data: { contentLength } }, { event: 'Progress',
  // data: { chunkLength } } and { event: 'Finished' }; resolves once the update is installed.
  async downloadAndInstall(onEvent) {
    const shell = window.__ROZAVUDI__;
    const event = uniqueEventName();
    // Listen before asking, or the first events could arrive with nobody listening.
    const id = shell.listen(event, ({ payload }) => {
      if (onEvent) onEvent(payload);
    });
    try {
      await shell.plugin(PLUGIN, 'download_and_install', { event });
    } finally {
      shell.unlisten(id);
    }
  }
}

export async function check() {
  const found = await window.__ROZAVUDI__.plugin(PLUGIN, 'check', {});
  return found == null ? null : new Update(found);
}
