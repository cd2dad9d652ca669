// What the home, account and store screens say while nobody knows what the player owns: the
// platform did not answer and no earlier answer is stored. None of them may then say that the
// player owns nothing or has no tier.
export const PURCHASES_UNCHECKED = 'Your purchases could not be checked yet.';

// What an edition or add-on reads in place of "Owned" and its way to buy meanwhile: the player may
// own it, so it is offered for sale nowhere.
export const NOT_CHECKED = 'Not checked';
