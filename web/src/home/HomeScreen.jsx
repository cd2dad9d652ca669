// The home view: the featured show, "Jump back in", "What changed" and "Your account".
//
// Props (homeScreenProps builds them from the page state):
//   feed          the home feed (`homeFeed`), or null before the first load
//   freeAccess    the free-access status itself (free slides also show to signed-out players)
//   player        playerState of the library rows
//   onSlideAction runs a show button
//   continueList  continueList(...) tiles: { row, playedAt }
//   recent        whatChanged(...) entries, each with the `openId` of its game page
//   noNotes       what "What changed" says without entries (noNotesText)
//   account       accountSummary(...) while signed in, else null
//   libraryCount  the number of library rows
//   onPlay(row), onUpdate(row), onOpenGame(productId), onLibrary(), onAccount(),
//   onRefreshPurchases() ("Refresh purchases", offered while the purchases could not be checked)

import { useEffect, useState } from 'react';
import { accentClass } from './feed.js';
import { coverArt, feedCodeOf } from '../products/game-art.js';
import { composeShow } from './feed-show.js';
import { NOW_PLAYING, OPENING } from '../products/rows.js';
import { FeaturedStories } from './FeaturedStories.jsx';
import { PrimaryButton } from '../frame/PrimaryButton.jsx';
import { tileBackground } from './pictures.js';
import { publishedDay, relativeDay, versionTag } from './sections.js';
import './home.css';

// Slides and events come and go on these ticks, not at their exact moments.
function useFeedClock() {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const tick = () => setNow(Date.now());
    const timer = setInterval(tick, 60_000);
    window.addEventListener('focus', tick);
    document.addEventListener('visibilitychange', tick);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', tick);
      document.removeEventListener('visibilitychange', tick);
    };
  }, []);
  return now;
}

function versionLine(row) {
  if (row.updateAvailable && row.latestVersion) return <span className="update">{row.latestVersion} ready</span>;
  if (row.installedVersion) return `Installed ${row.installedVersion}`;
  return 'Web game';
}

function ContinueTile({ tile, now, onPlay, onUpdate, onOpenGame }) {
  const { row, playedAt } = tile;
  const art = coverArt(row.product);
  // The tile's Play starts the installed desktop build (playContinueTile), never a second copy.
  const playing = row.playing && row.installedVersion != null;
  return (
    <article className={`continue-tile ${accentClass(feedCodeOf(row.product.id))}`}>
      <div className="continue-art" style={art ? { backgroundImage: tileBackground(art) } : undefined} />
      <button type="button" className="continue-open" onClick={() => onOpenGame(row.product.id)}>
        <span className="continue-title">{row.title}</span>
        <span className="continue-line">{playedAt !== null ? `Last played ${relativeDay(playedAt, now)}` : 'Not played yet'}</span>
        <span className="continue-line">{versionLine(row)}</span>
      </button>
      {row.updateAvailable ? (
        <PrimaryButton action="update" className="btn sm p" onPress={() => onUpdate(row)}>
          Update
        </PrimaryButton>
      ) : (
        <PrimaryButton action="play" className="btn sm p" disabled={row.launching || playing} onPress={() => onPlay(row)}>
          {row.launching ? OPENING : playing ? NOW_PLAYING : 'Play'}
        </PrimaryButton>
      )}
    </article>
  );
}

function AccountBox({ account, onAccount, onRefreshPurchases }) {
  return (
    <section className="home-account" aria-label="Your account">
      <div className="home-heading">
        <h2>Your account</h2>
        <button type="button" className="btn sm" onClick={onAccount}>
          Manage
        </button>
      </div>
      <div className="account-card">
        <div className="account-who">
          <span className="account-disc" aria-hidden="true">
            {account.letter}
          </span>
          <div>
            <div className="account-name">{account.name}</div>
            <div className="account-access">{account.access}</div>
            {account.unchecked && (
              <button type="button" className="btn sm account-refresh" onClick={onRefreshPurchases}>
                Refresh purchases
              </button>
            )}
          </div>
        </div>
        <ul className="account-lines">
          {account.lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      </div>
    </section>
  );
}

export function HomeScreen({
  feed,
  freeAccess,
  player,
  onSlideAction,
  continueList,
  recent,
  noNotes,
  account,
  libraryCount,
  onPlay,
  onUpdate,
  onOpenGame,
  onLibrary,
  onAccount,
  onRefreshPurchases,
}) {
  const now = useFeedClock();
  const show = feed ? composeShow(feed, player, now, freeAccess) : null;
  return (
    <div className="home">
      {show && (
        <div className="home-show">
          <FeaturedStories slides={show.slides} events={show.events} onAction={onSlideAction} />
        </div>
      )}
      <div className="home-sections">
        <section className="home-continue" aria-label="Jump back in">
          <div className="home-heading">
            <h2>Jump back in</h2>
            <button type="button" className="btn sm" onClick={onLibrary}>
              {libraryCount === 1 ? '1 game in Library' : `All ${libraryCount} games in Library`}
            </button>
          </div>
          {continueList.length === 0 ? (
            <div className="empty">Nothing installed yet. Pick a game from the Library or the Store.</div>
          ) : (
            <div className="continue-grid">
              {continueList.map((tile) => (
                <ContinueTile key={tile.row.product.id} tile={tile} now={now} onPlay={onPlay} onUpdate={onUpdate} onOpenGame={onOpenGame} />
              ))}
            </div>
          )}
        </section>
        <div className="home-lower">
          <section className="home-changes" aria-label="What changed">
            <div className="home-heading">
              <h2>What changed</h2>
            </div>
            {recent.length === 0 ? (
              <div className="empty">{noNotes}</div>
            ) : (
              <table className="feed">
                <tbody>
                  {recent.map((entry) => {
                    const openId = entry.openId ?? entry.id;
                    return (
                      <tr key={entry.id} className={accentClass(feedCodeOf(openId))}>
                        <td>
                          <button type="button" className="feed-game" onClick={() => onOpenGame(openId)}>
                            <span className="dot" aria-hidden="true" />
                            {entry.title}
                          </button>
                        </td>
                        <td>
                          <span className="tag">{versionTag(entry.version)}</span>
                        </td>
                        <td className="feed-summary">{entry.summary}</td>
                        <td className="feed-date">{publishedDay(entry.publishedAt)}</td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )}
          </section>
          {account && <AccountBox account={account} onAccount={onAccount} onRefreshPurchases={onRefreshPurchases} />}
        </div>
      </div>
    </div>
  );
}
