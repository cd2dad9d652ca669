// The launcher's navigation: brand, the four tabs and the account button.
//
// Props: view, signedInAs (the player the account button shows, or null), loading (the start-up
//        load has not answered: without a player there is no account button yet), activeCount
//        (queued and running downloads), onTab(view), onAccount() (signed in: the account view;
//        signed out: the sign-in screen).
import { initialOf } from '../lib/initial.js';
import { LOGO_URL } from './logo.js';

export const TABS = [
  { view: 'home', label: 'Home' },
  { view: 'library', label: 'Library' },
  { view: 'store', label: 'Store' },
  { view: 'downloads', label: 'Downloads' },
];

export function Sidebar({ view, signedInAs, loading = false, activeCount, onTab, onAccount }) {
  return (
    <header className="top">
      <div className="brand">
        <img src={LOGO_URL} alt="" width="23" height="23" />
        <span>Rozavudi Games</span>
      </div>
      <nav aria-label="Launcher" className="tabs">
        {TABS.map((tab) => {
          const current = tab.view === view;
          return (
            <button
              key={tab.view}
              type="button"
              className={current ? 'tab on' : 'tab'}
              aria-current={current ? 'page' : undefined}
              onClick={() => onTab(tab.view)}
            >
              {tab.label}
              {tab.view === 'downloads' && activeCount > 0 && <span className="n">{activeCount}</span>}
            </button>
          );
        })}
      </nav>
      {signedInAs ? (
        <button type="button" className={view === 'account' ? 'acct on' : 'acct'} onClick={onAccount}>
          <span className="avatar" aria-hidden="true">{initialOf(signedInAs.username)}</span>
          <span className="acct-name">{signedInAs.username}</span>
        </button>
      ) : (
        !loading && (
          <button type="button" className="acct out" onClick={onAccount}>
            Sign in
          </button>
        )
      )}
    </header>
  );
}
