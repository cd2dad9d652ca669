// The launcher's own update, found at start.
//
// Props: update ({ version, notes, date }), updating, progress (0 to 1, or null while unknown),
//        onInstall(), onLater().
export function UpdateBar({ update, updating, progress, onInstall, onLater }) {
  let label = 'Update and restart';
  if (updating) label = progress == null ? 'Downloading...' : `Installing ${Math.round(progress * 100)}%`;
  return (
    <div className="update-bar" role="status">
      <span className="update-text">
        <b>Rozavudi {update.version} is available.</b> {update.notes || 'A new launcher build is ready to install.'}
      </span>
      <button type="button" className="btn sm p" disabled={updating} onClick={onInstall}>
        {label}
      </button>
      <button type="button" className="btn sm" disabled={updating} onClick={onLater}>
        Later
      </button>
    </div>
  );
}
