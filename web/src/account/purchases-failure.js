// What the toast of "Refresh purchases" says when the platform did not give the purchases: that
// they could not be checked and that the launcher asks again by itself, then why in plain words.
// The native side's sentences carry the HTTP client's and the JSON reader's own texts (a status
// line with the request's address, a reader's column), which tell a player nothing; each of its
// fixed openings stands for one plain reason.

const REASONS = [
  ['Could not reach the Rozavudi platform: ', 'The platform could not be reached.'],
  ['The Rozavudi platform returned ', 'The platform answered with an error.'],
  ['Could not read the platform response: ', 'The platform’s answer broke off.'],
  ['The platform returned invalid entitlements: ', 'The platform’s answer could not be read.'],
  ['Could not build the platform client: ', 'The launcher could not prepare its request.'],
];

export const PURCHASES_NOT_CHECKED = 'Your purchases could not be checked; the launcher will ask the platform again.';

// reason: the failure's own sentence. One the launcher wrote in plain words (a session file it
// could not read) follows as it is.
export function purchasesFailureText(reason) {
  const text = String(reason ?? '').trim();
  const plain = REASONS.find(([opening]) => text.startsWith(opening))?.[1] ?? text;
  return plain === '' ? PURCHASES_NOT_CHECKED : `${PURCHASES_NOT_CHECKED} ${plain}`;
}
