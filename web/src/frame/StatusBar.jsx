// The bottom bar: the download in progress, or that none runs.
//
// Props: queue, onDownloads() (opens the Downloads view).
import { activeDownloads, downloadFraction } from '../state/queue-entries.js';
import { formatBytes, formatSpeed } from '../lib/format.js';

export function StatusBar({ queue, onDownloads }) {
  const active = activeDownloads(queue);
  if (active.length === 0) {
    return (
      <footer className="status">
        <span>No downloads running</span>
      </footer>
    );
  }
  const shown = active.find((entry) => entry.status === 'running') ?? active[0];
  const fraction = downloadFraction(shown);
  const percent = fraction == null ? 0 : Math.round(fraction * 100);
  let figure = fraction == null ? formatBytes(shown.downloaded) : `${percent}%`;
  if (shown.speed) figure += `, ${formatSpeed(shown.speed)}`;
  const others = active.length - 1;
  return (
    <footer className="status">
      <span>
        <b>{shown.status === 'running' ? 'Downloading' : 'Waiting'}</b> {shown.title} {shown.version}
      </span>
      <span className="bar" aria-hidden="true">
        <span style={{ width: `${percent}%` }} />
      </span>
      <span>{figure}</span>
      {others > 0 && <span className="muted">{others} more waiting</span>}
      <button type="button" className="link push" onClick={onDownloads}>
        Downloads
      </button>
    </footer>
  );
}
