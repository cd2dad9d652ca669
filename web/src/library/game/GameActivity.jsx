// The game page's activity panel: play time on this device and the game's achievements.
//
// Props:
//   productId  the row's product id
//   session    the PlatformSession, or null
//   playtime   the row's Playtime, or undefined
// The game page renders it with a key naming the signed-in identity and the product, so that a
// new identity or another game starts with an empty panel.

import { useState } from 'react';
import { invokeCommand, isDesktopShell } from '../../bridge/calls.js';
import { useLatestLoad } from '../../loads/latest-load.js';
import { startPoll } from '../../loads/poll.js';
import {
  achievementsCommand,
  achievementsCount,
  achievementsPeriod,
  achievementsStatusText,
  activityEnabled,
  earnedText,
  orderedAchievements,
} from './activity.js';
import { playtimeText } from './texts.js';

export function GameActivity({ productId, session, playtime }) {
  const [answer, setAnswer] = useState(null);
  const [failed, setFailed] = useState(false);
  const [refreshes, setRefreshes] = useState(0);
  const signedIn = session != null;
  const enabled = activityEnabled({ inShell: isDesktopShell, productId, signedIn });

  useLatestLoad(
    (run) => {
      if (!enabled) return undefined;
      const [command, args] = achievementsCommand(productId);
      // Only the answer to the latest request counts: an older one may arrive after it.
      const ask = () =>
        run.applyNewest(
          invokeCommand(command, args),
          (reply) => {
            setAnswer(reply);
            setFailed(false);
          },
          () => setFailed(true),
        );
      return startPoll(ask, achievementsPeriod(productId));
    },
    [enabled, productId],
    [signedIn, refreshes],
  );

  const list = enabled && Array.isArray(answer?.achievements) ? answer.achievements : [];
  const status = achievementsStatusText({ inShell: isDesktopShell, productId, signedIn, failed, answer });
  const count = achievementsCount(productId, list);
  return (
    <section className="game-activity" aria-label="Game activity">
      <div className="activity-playtime">
        Playtime on this device <strong>{playtimeText(playtime)}</strong>
        {playtime?.running && <span className="now-playing">Now playing</span>}
      </div>
      <div className="activity-head">
        <h3>{count ? `Achievements ${count}` : 'Achievements'}</h3>
        {enabled && (productId === 'qhr' || failed) && (
          <button type="button" className="btn sm" onClick={() => setRefreshes((n) => n + 1)}>
            Refresh
          </button>
        )}
      </div>
      {status && (
        <p className="activity-status" role="status">
          {status}
        </p>
      )}
      {list.length > 0 && (
        <ul className="achievements">
          {orderedAchievements(list).map((achievement) => (
            <li key={achievement.id}>
              <div>
                <strong>{achievement.name}</strong>
                <span>{achievement.description}</span>
              </div>
              <span className={achievement.earnedAt != null ? 'earned' : 'locked'}>{earnedText(achievement)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
