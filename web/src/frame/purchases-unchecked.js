// What the home, account and store screens say while nobody knows what the player owns: the
// platform did not answer and no earlier answer is stored. None of them may then say that the
// player owns nothing or has no tier.
export const PURCHASES_UNCHECKED = 'Your purchases could not be checked yet.';
