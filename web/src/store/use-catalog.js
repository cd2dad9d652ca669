// The store catalogue of the page state (`catalog`: { catalog, live }, or null before the first
// answer): loaded once at start, and asked again while the page shows the built-in one.
import { useCallback, useRef, useState } from 'react';
import { useLatestLoad } from '../loads/latest-load.js';
import { loadCatalog } from './catalog-load.js';

export function useCatalog() {
  const [catalog, setCatalog] = useState(null);
  const [retries, setRetries] = useState(0);
  useLatestLoad(
    (run) => {
      // A catalogue that cannot be used never replaces one that could.
      run.apply(loadCatalog(), (answer) => setCatalog((current) => (answer.live || current == null ? answer : current)));
    },
    [],
    [retries],
  );

  // Stable, for the feed schedule, which calls it with every feed load and on the player's
  // returns between them; says whether it asked again.
  const failed = useRef(false);
  failed.current = catalog?.live === false;
  const retryIfFailed = useCallback(() => {
    if (failed.current) setRetries((count) => count + 1);
    return failed.current;
  }, []);
  return { catalog, retryIfFailed };
}
