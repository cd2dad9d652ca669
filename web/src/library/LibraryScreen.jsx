// The library view: the player's games as cards, with filter chips and a search.
//
// Props:
//   rows      the library rows (product rows of the library products, in table order)
//   signedIn  whether a session is set
//   purchasesUnknown  nobody knows what the player owns: the screen says so, since games the
//             player owns and has not installed cannot show
//   onOpenGame(productId), onPrimaryAction(row), onSignIn(), onRefreshPurchases(); onSignIn sets
//   `guest` false so that the sign-in screen shows.

import { useState } from 'react';
import { coverArt } from '../products/game-art.js';
import { primaryButton } from '../products/rows.js';
import { PrimaryButton } from '../frame/PrimaryButton.jsx';
import { playtimeText } from './game/texts.js';
import { chipCounts, FILTERS, shownRows } from './filter.js';
import { UncheckedPurchases } from './UncheckedPurchases.jsx';
import './library.css';

const UNKNOWN_COUNT = 'Some installed games have not been checked for updates.';

function GameCard({ row, onOpenGame, onPrimaryAction }) {
  const open = () => onOpenGame(row.product.id);
  const art = coverArt(row.product);
  const primary = primaryButton(row);
  return (
    <article className="library-game">
      <button type="button" className="library-cover" onClick={open}>
        {art && <img src={art} alt="" />}
        <span className="library-cover-title">{row.title}</span>
      </button>
      <div className="library-body">
        <div className={`state ${row.state.tone}`}>{row.playing ? 'Now playing' : row.state.label}</div>
        <div className="library-detail">{row.freeText ?? row.state.detail ?? row.blurb}</div>
        {row.playtime && (
          <dl className="library-figures">
            <div>
              <dt>Playtime</dt>
              <dd>{playtimeText(row.playtime)}</dd>
            </div>
            <div>
              <dt>Last played</dt>
              <dd>{row.lastPlayed}</dd>
            </div>
          </dl>
        )}
      </div>
      <div className="library-actions">
        <button type="button" className="link" aria-label={`Details for ${row.title}`} onClick={open}>
          Details
        </button>
        <PrimaryButton action={row.action.kind} disabled={primary.disabled} onPress={() => onPrimaryAction(row)}>
          {primary.label}
        </PrimaryButton>
      </div>
    </article>
  );
}

export function LibraryScreen({ rows, signedIn, purchasesUnknown = false, onOpenGame, onPrimaryAction, onSignIn, onRefreshPurchases }) {
  const [filter, setFilter] = useState('all');
  const [search, setSearch] = useState('');
  const counts = chipCounts(rows);
  const shown = shownRows(rows, filter, search);
  return (
    <div className="library">
      <div className="head library-heading">
        <div>
          <h1>Library</h1>
          <p className="library-count">
            {rows.length} games, {counts.installed} installed
          </p>
        </div>
        <div className="library-tools">
          {FILTERS.map(([name, label]) => (
            <button
              key={name}
              type="button"
              className={filter === name ? 'chip on' : 'chip'}
              aria-pressed={filter === name}
              title={counts[name] == null ? UNKNOWN_COUNT : undefined}
              onClick={() => setFilter(name)}
            >
              {label} {counts[name] ?? '?'}
            </button>
          ))}
          <input
            type="search"
            className="library-search"
            placeholder="Search your games"
            aria-label="Search your games"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
      </div>
      {purchasesUnknown && (
        <UncheckedPurchases onRefresh={onRefreshPurchases}>
          Games you own that are not installed may be missing here; Refresh purchases asks the platform again.
        </UncheckedPurchases>
      )}
      {shown.length === 0 ? (
        <div className="empty">{rows.length === 0 ? 'Nothing in your library yet. Open the Store to find a game.' : 'No games match.'}</div>
      ) : (
        <div className="library-grid">
          {shown.map((row) => (
            <GameCard key={row.product.id} row={row} onOpenGame={onOpenGame} onPrimaryAction={onPrimaryAction} />
          ))}
        </div>
      )}
      {!signedIn && (
        <p className="library-note">
          You are not signed in, so only free games show here.{' '}
          <button type="button" className="link" onClick={onSignIn}>
            Sign in to load your purchases
          </button>
          .
        </p>
      )}
    </div>
  );
}
