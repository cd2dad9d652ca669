import { expect, test } from 'vitest';
import { PURCHASES_NOT_CHECKED, purchasesFailureText } from './purchases-failure.js';

const CLIENT = 'for url (https://rozavudi.com/account/launcher/entitlements)';

test.each([
  { name: 'a server error', reason: `The Rozavudi platform returned HTTP status server error (500 Internal Server Error) ${CLIENT}`, plain: 'The platform answered with an error.' },
  { name: 'a refusal', reason: `The Rozavudi platform returned HTTP status client error (403 Forbidden) ${CLIENT}`, plain: 'The platform answered with an error.' },
  { name: 'garbage', reason: 'The platform returned invalid entitlements: key must be a string at line 1 column 42', plain: 'The platform’s answer could not be read.' },
  { name: 'a cut body', reason: `Could not read the platform response: request or response body error ${CLIENT}`, plain: 'The platform’s answer broke off.' },
  { name: 'no answer', reason: `Could not reach the Rozavudi platform: error sending request ${CLIENT}`, plain: 'The platform could not be reached.' },
  { name: 'no client', reason: 'Could not build the platform client: out of memory', plain: 'The launcher could not prepare its request.' },
  { name: 'a sentence of the launcher', reason: 'The stored session could not be read.', plain: 'The stored session could not be read.' },
])('$name reads as the plain sentence, then "$plain"', ({ reason, plain }) => {
  const text = purchasesFailureText(reason);
  expect(text).toBe(`${PURCHASES_NOT_CHECKED} ${plain}`);
  expect(text).not.toMatch(/HTTP|url \(|column/);
});

test.each(['', '  ', null, undefined])('no reason (%j) leaves the plain sentence alone', (reason) => {
  expect(purchasesFailureText(reason)).toBe(PURCHASES_NOT_CHECKED);
});
