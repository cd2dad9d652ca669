// The toast: one text at a time, cleared 7 seconds after it was set. The same text set again
// changes no state, so it keeps its timer.
import { useCallback, useEffect, useState } from 'react';

export function useToast() {
  const [toast, setToast] = useState(null);
  useEffect(() => {
    if (toast == null) return undefined;
    // A new text replaces this timer only once its render has run the clean-up; a timer that
    // fires in between clears nothing but its own text.
    const timer = setTimeout(() => setToast((shown) => (shown === toast ? null : shown)), 7_000);
    return () => clearTimeout(timer);
  }, [toast]);
  const showToast = useCallback((text) => setToast(text), []);
  return [toast, showToast];
}
