// The Downloads view: the queue with progress, finished entries, and where games are installed.
//
// Props: queue, capabilities (names the native side supports), installRoot, onCancel(id),
//   onClearFinished(), onRetry(entry), onOpenFolder(productId), onSetInstallRoot(path);
//   onSetInstallRoot resolves with the new root or rejects with the failure.
import { useState } from 'react';
import { ProductThumb } from '../frame/ProductThumb.jsx';
import { formatBytes, formatEta, formatShortDate, formatSpeed } from '../lib/format.js';
import { errorText } from '../bridge/calls.js';
import { productById } from '../products/table.js';
import { downloadFraction, isActive, isFinished } from '../state/queue-entries.js';
import { remainingSeconds } from './queue.js';

const NOT_AVAILABLE = 'Not available in this version of the launcher';
const KIND_LABELS = { update: 'Update', reinstall: 'Reinstall', install: 'Install' };

const preview = (entry) => (entry.channel === 'preview' ? ' · Preview' : '');

function QueueItemCell({ entry }) {
  const product = productById(entry.id);
  return (
    <div className="rowhead">
      {product && <ProductThumb product={product} />}
      <div>
        <b>
          {entry.title}
          {preview(entry)}
        </b>
        <div className="small">
          {KIND_LABELS[entry.kind] ?? 'Install'} {entry.version}
        </div>
      </div>
    </div>
  );
}

function progressText(entry) {
  if (entry.status === 'queued') return 'Waiting for the current download';
  if (entry.total != null && entry.total > 0) return `${formatBytes(entry.downloaded)} of ${formatBytes(entry.total)}`;
  return formatBytes(entry.downloaded);
}

function ActiveRow({ entry, onCancel }) {
  const fraction = downloadFraction(entry);
  const running = entry.status === 'running';
  return (
    <tr>
      <td>
        <QueueItemCell entry={entry} />
      </td>
      <td>
        <div className="prog" aria-hidden="true">
          <span style={{ width: `${fraction == null ? 0 : Math.round(fraction * 100)}%` }} />
        </div>
        <div className="small muted">{progressText(entry)}</div>
      </td>
      <td>{running ? formatSpeed(entry.speed) : '-'}</td>
      <td>{running ? formatEta(remainingSeconds(entry)) : '-'}</td>
      <td className="right">
        {running ? (
          <span className="muted">Downloading</span>
        ) : (
          <button type="button" className="btn sm" onClick={() => onCancel(entry.id)}>
            Cancel
          </button>
        )}
      </td>
    </tr>
  );
}

function FinishedRow({ entry, onRetry }) {
  const failed = entry.status === 'failed';
  return (
    <tr>
      <td>
        {entry.title}
        {preview(entry)} {entry.version}
      </td>
      <td>{failed ? <span className="warn">{entry.error ?? 'Failed'}</span> : <span className="muted">Installed, files checked</span>}</td>
      <td className="right">
        {failed ? (
          <button type="button" className="btn sm" onClick={() => onRetry(entry)}>
            Try again
          </button>
        ) : (
          <span className="muted">{formatShortDate(entry.finishedAt)}</span>
        )}
      </td>
    </tr>
  );
}

function InstallFolder({ capabilities, installRoot, onOpenFolder, onSetInstallRoot }) {
  const [path, setPath] = useState('');
  const [message, setMessage] = useState(null);
  const choose = async (value) => {
    try {
      const root = await onSetInstallRoot(value);
      setPath('');
      setMessage(`New installs go to ${root}.`);
    } catch (failure) {
      setMessage(errorText(failure));
    }
  };
  const canOpen = capabilities.includes('open_install_folder');
  return (
    <section className="panel">
      <h3>Where files go</h3>
      <p>Each game gets its own folder here. Downloads are checked against the published build as they finish.</p>
      {installRoot != null && <p className="path">{installRoot}</p>}
      {capabilities.includes('set_install_root') && (
        <>
          <div className="folder-row">
            <input
              type="text"
              value={path}
              placeholder="New install folder (full path)"
              aria-label="New install folder"
              onChange={(event) => setPath(event.target.value)}
            />
            <button type="button" className="btn sm" disabled={path.trim() === ''} onClick={() => choose(path.trim())}>
              Use this folder
            </button>
            <button type="button" className="btn sm" onClick={() => choose(null)}>
              Default
            </button>
          </div>
          {message != null && <p className="small">{message}</p>}
        </>
      )}
      <button
        type="button"
        className="btn sm"
        disabled={!canOpen}
        title={canOpen ? undefined : NOT_AVAILABLE}
        onClick={() => onOpenFolder(null)}
      >
        Open folder
      </button>
    </section>
  );
}

export function DownloadsScreen({ queue, capabilities, installRoot, onCancel, onClearFinished, onRetry, onOpenFolder, onSetInstallRoot }) {
  const active = queue.filter(isActive);
  const finished = queue.filter(isFinished);
  const running = active.filter((entry) => entry.status === 'running').length;
  return (
    <div className="downloads">
      <div className="head">
        <div>
          <h1>Downloads</h1>
          <p className="muted">{active.length === 0 ? 'Nothing downloading' : `${running} running, ${active.length - running} waiting`}</p>
        </div>
        {finished.length > 0 && (
          <button type="button" className="btn sm" onClick={onClearFinished}>
            Clear finished
          </button>
        )}
      </div>
      {active.length > 0 ? (
        <table className="tbl">
          <thead>
            <tr>
              <th className="item-col">Item</th>
              <th>Progress</th>
              <th>Speed</th>
              <th>Remaining</th>
              <th className="right">Controls</th>
            </tr>
          </thead>
          <tbody>
            {active.map((entry) => (
              <ActiveRow key={entry.id} entry={entry} onCancel={onCancel} />
            ))}
          </tbody>
        </table>
      ) : (
        <div className="empty">No downloads running. Installs and updates you start show up here.</div>
      )}
      {finished.length > 0 && (
        <>
          <h2>Finished</h2>
          <table className="tbl">
            <tbody>
              {finished.map((entry) => (
                <FinishedRow key={entry.id} entry={entry} onRetry={onRetry} />
              ))}
            </tbody>
          </table>
        </>
      )}
      <div className="two-panels">
        <InstallFolder capabilities={capabilities} installRoot={installRoot} onOpenFolder={onOpenFolder} onSetInstallRoot={onSetInstallRoot} />
        <section className="panel">
          <h3>Pausing</h3>
          <p>
            Downloads run one at a time, in the order you started them. They cannot be paused and resumed yet; cancelling
            a waiting item removes it from the queue.
          </p>
        </section>
      </div>
    </div>
  );
}
