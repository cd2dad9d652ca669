// The game page's panel of an installed game: its figures, its folder, reinstalling and
// uninstalling (after a confirmation).
//
// Props: row, location (of its install details, or null), capabilities (a Set or an array),
//        showReinstall, canReinstall, changing, onOpenFolder(productId), onInstall(product),
//        onUninstall(product).
import { useState } from 'react';

const NOT_AVAILABLE = 'Not available in this version of the launcher';

const hasCapability = (capabilities, name) =>
  capabilities instanceof Set ? capabilities.has(name) : Array.isArray(capabilities) && capabilities.includes(name);

export function InstalledPanel({ row, location, capabilities, showReinstall, canReinstall, changing, onOpenFolder, onInstall, onUninstall }) {
  const [confirming, setConfirming] = useState(false);
  const desktop = row.desktop;
  const canOpen = hasCapability(capabilities, 'open_install_folder');
  const canUninstall = hasCapability(capabilities, 'uninstall_product');
  return (
    <section className="game-panel" aria-label="Installed">
      <h3>Installed</h3>
      <dl className="facts">
        <dt>Version</dt>
        <dd>{row.installedVersion}</dd>
        <dt>Latest</dt>
        <dd className={row.updateAvailable ? 'update' : undefined}>{row.latestVersion ?? '-'}</dd>
        <dt>Size on disk</dt>
        <dd>{row.sizeText}</dd>
        <dt>Location</dt>
        <dd className={location == null ? undefined : 'path'}>{location ?? 'Managed by the launcher'}</dd>
        <dt>Last played</dt>
        <dd>{row.lastPlayed}</dd>
      </dl>
      <div className="panel-buttons">
        <button
          type="button"
          className="btn sm"
          disabled={!canOpen}
          title={canOpen ? undefined : NOT_AVAILABLE}
          onClick={() => onOpenFolder(desktop.id)}
        >
          Open folder
        </button>
        {showReinstall && (
          <button
            type="button"
            className="btn sm"
            disabled={changing || !canReinstall}
            title={canReinstall ? undefined : 'No verified installer is published for this system'}
            onClick={() => onInstall(desktop)}
          >
            Reinstall
          </button>
        )}
        {confirming ? (
          <button
            type="button"
            className="btn sm danger"
            onClick={() => {
              setConfirming(false);
              onUninstall(desktop);
            }}
          >
            Confirm uninstall
          </button>
        ) : (
          <button
            type="button"
            className="btn sm danger"
            disabled={!canUninstall}
            title={canUninstall ? undefined : NOT_AVAILABLE}
            onClick={() => setConfirming(true)}
          >
            Uninstall
          </button>
        )}
      </div>
    </section>
  );
}
