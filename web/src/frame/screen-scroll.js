// The main element scrolls by itself, so without care it keeps one screen's scroll position for
// the next: a screen would open part-way down with its heading out of sight.
import { useLayoutEffect, useRef } from 'react';

// screenKey names the screen shown; a new one opens at its top, or once at the position that
// openNextAt noted (the way back to where the player was). Gives the ref for the main element.
export function useScreenScroll(screenKey) {
  const main = useRef(null);
  const next = useRef(null);
  useLayoutEffect(() => {
    const top = next.current ?? 0;
    next.current = null;
    if (main.current) main.current.scrollTop = top;
  }, [screenKey]);
  return {
    ref: main,
    position: () => main.current?.scrollTop ?? 0,
    openNextAt: (top) => {
      next.current = top;
    },
  };
}
