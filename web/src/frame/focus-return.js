// Keeps the keyboard's place. A focused control that turns disabled (Install turning
// "Installing..." after the press) loses the focus to the page's body, where Enter and Space reach
// nothing; once it is enabled again (Play), it gets the focus back, unless the player has put the
// focus somewhere else meanwhile (on another control, or by a press on the page's blank parts).

// Starts watching `doc`; gives { stop() }.
export function returnFocus(doc) {
  // The control that had the focus last, while the player has not left it.
  let held = null;
  const onFocusIn = (event) => {
    if (event.target !== doc.body) held = event.target;
  };
  const onPress = (event) => {
    if (held != null && !held.contains(event.target)) held = null;
  };
  const giveBack = () => {
    if (held == null || held.disabled || !held.isConnected) return;
    const active = doc.activeElement;
    // The keyboard comes back; the view stays where the player has scrolled it.
    if (active == null || active === doc.body) held.focus({ preventScroll: true });
  };
  const enabling = new MutationObserver(giveBack);
  enabling.observe(doc, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
  doc.addEventListener('focusin', onFocusIn, { capture: true });
  doc.addEventListener('pointerdown', onPress, { capture: true });
  return {
    stop() {
      enabling.disconnect();
      doc.removeEventListener('focusin', onFocusIn, { capture: true });
      doc.removeEventListener('pointerdown', onPress, { capture: true });
    },
  };
}
