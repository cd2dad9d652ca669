// The game page's choice between its Full and Preview builds.
//
// Props: options (buildOptions of the row), changing (an install of the game is queued or
//        running), launching, checking (the player's check for builds of the game is under way),
//        desktop (the row's desktop product), onCheckForBuilds(product), onInstall(product, channel).

// "Check for builds", on either panel of the game page that offers it.
export function CheckForBuilds({ changing, checking, desktop, onCheckForBuilds }) {
  return (
    <button type="button" className="link" disabled={changing || checking} onClick={() => onCheckForBuilds(desktop)}>
      {checking ? 'Checking...' : 'Check for builds'}
    </button>
  );
}

export function DesktopBuilds({ options, changing, launching, checking, desktop, onCheckForBuilds, onInstall }) {
  return (
    <section className="game-panel" aria-label="Desktop builds">
      <div className="panel-head">
        <h3>Desktop builds</h3>
        <CheckForBuilds changing={changing} checking={checking} desktop={desktop} onCheckForBuilds={onCheckForBuilds} />
      </div>
      {options.map((option) => (
        <div className="build-line" key={option.channel}>
          <div>
            <strong>{option.label}</strong> <span className="muted">{option.version}</span>
            {option.current && <div className="installed-mark">Installed</div>}
          </div>
          <button
            type="button"
            className="btn sm"
            aria-label={`${option.action} ${option.label} ${option.version}`}
            disabled={changing || launching}
            onClick={() => onInstall(desktop, option.channel)}
          >
            {option.action}
          </button>
        </div>
      ))}
      <p className="small muted">Installing a different build replaces the app. Your saves stay on this device.</p>
    </section>
  );
}
