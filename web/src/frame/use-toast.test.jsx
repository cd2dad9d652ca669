// @vitest-environment jsdom
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { useToast } from './use-toast.js';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('useToast', () => {
  const shown = (hook) => hook.result.current[0];
  const show = (hook, text) => hook.result.current[1](text);

  test('a text goes away seven seconds after it was set', () => {
    const hook = renderHook(() => useToast());
    act(() => show(hook, 'Installed Tower Field 1.2.0.'));
    act(() => vi.advanceTimersByTime(6_999));
    expect(shown(hook)).toBe('Installed Tower Field 1.2.0.');
    act(() => vi.advanceTimersByTime(1));
    expect(shown(hook)).toBeNull();
  });

  // The earlier text's timer is due while the new text is set, before its render has run the
  // clean-up: the new text still gets its own seven seconds.
  test('a new text set as the earlier one runs out gets its own seven seconds', () => {
    const hook = renderHook(() => useToast());
    act(() => show(hook, 'The download of Tower Field failed.'));
    act(() => vi.advanceTimersByTime(6_000));
    act(() => {
      show(hook, 'Saved the Long Reign desktop app package to Downloads.');
      vi.advanceTimersByTime(1_000);
    });
    expect(shown(hook)).toBe('Saved the Long Reign desktop app package to Downloads.');
    act(() => vi.advanceTimersByTime(6_999));
    expect(shown(hook)).toBe('Saved the Long Reign desktop app package to Downloads.');
    act(() => vi.advanceTimersByTime(1));
    expect(shown(hook)).toBeNull();
  });
});
