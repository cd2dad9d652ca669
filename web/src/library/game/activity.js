// What the achievements panel says and lists, from its inputs and the last answer it holds.

// Rarod Aruruz keeps its achievements on the platform, so its panel polls rarely; a local game
// writes its file while it runs, so its panel follows it closely.
export function achievementsPeriod(productId) {
  return productId === 'qhr' ? 300_000 : 5_000;
}

export function achievementsCommand(productId) {
  return productId === 'qhr' ? ['qhr_achievements', {}] : ['local_achievements', { productId }];
}

export function activityEnabled({ inShell, productId, signedIn }) {
  return inShell && (productId !== 'qhr' || signedIn);
}

const STATUS_TEXTS = {
  pending: 'Rarod Aruruz achievement sync is rolling out.',
  unlinked: 'Sign in with Rarod Aruruz to sync your game achievements.',
  expired: 'Your session has expired. Sign in again to sync.',
  unsupported: 'This game hasn’t connected achievements yet.',
};

// answer: the last Achievements answer or null; failed: whether the latest request failed.
export function achievementsStatusText({ inShell, productId, signedIn, failed, answer }) {
  if (!inShell) return 'Available in the desktop launcher.';
  if (productId === 'qhr' && !signedIn) return 'Sign in with your linked account to sync Rarod Aruruz achievements.';
  if (failed) return answer ? 'Couldn’t refresh. Showing the last successful sync.' : 'Couldn’t load achievements. Try refreshing.';
  if (!answer) return 'Loading achievements…';
  if (Object.hasOwn(STATUS_TEXTS, answer.status)) return STATUS_TEXTS[answer.status];
  if (!Array.isArray(answer.achievements) || answer.achievements.length === 0) return 'No achievements earned yet.';
  return null;
}

const isEarned = (achievement) => achievement.earnedAt != null;

// Earned ones first; otherwise the answer's own order.
export function orderedAchievements(list) {
  return [...list.filter(isEarned), ...list.filter((achievement) => !isEarned(achievement))];
}

export function achievementsCount(productId, list) {
  if (list.length === 0) return '';
  const earned = list.filter(isEarned).length;
  return productId === 'qhr' ? `${earned} earned` : `${earned} / ${list.length}`;
}

export function earnedText(achievement) {
  if (!isEarned(achievement)) return 'Locked';
  const moment = new Date(achievement.earnedAt);
  return Number.isNaN(moment.getTime()) ? 'Earned' : moment.toLocaleDateString();
}
