// The toast: one text at a time, cleared 7 seconds after it was set. The same text set again
// changes no state, so it keeps its timer.
import { useCallback, useEffect, useState } from 'react';

export function useToast() {
  const [toast, setToast] = useState(null);
  useEffect(() => {
    if (toast == null) return undefined;
    const timer = setTimeout(() => setToast(null), 7_000);
    return () => clearTimeout(timer);
  }, [toast]);
  const showToast = useCallback((text) => setToast(text), []);
  return [toast, showToast];
}
