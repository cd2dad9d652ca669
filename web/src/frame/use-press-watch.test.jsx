// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { centreOf, clickAt, layOut } from '../../test/pointer.js';
import { usePressWatch } from './use-press-watch.js';

let now = 0;
beforeEach(() => {
  now = 1_000_000;
  vi.spyOn(Date, 'now').mockImplementation(() => now);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('a press aimed at another control', () => {
  // Notices one above the other, 40 px apart: dismissing one moves the next one's controls up.
  function Notices({ notices, onDismiss, onFollow }) {
    usePressWatch();
    return (
      <ul>
        {notices.map((notice) =>
          notice.check ? (
            <li key={notice.id}>
              <input type="checkbox" aria-label={`Keep ${notice.id}`} />
            </li>
          ) : notice.link ? (
            <li key={notice.id}>
              <a href={`#${notice.id}`} onClick={() => onFollow(notice.id)}>
                Open {notice.id}
              </a>
            </li>
          ) : (
            <li key={notice.id}>
              <button type="button" onClick={() => onDismiss(notice.id)}>
                Dismiss {notice.id}
              </button>
            </li>
          ),
        )}
      </ul>
    );
  }
  beforeEach(() =>
    layOut((element) => {
      const item = element.closest('li');
      if (!item || element === item) return null;
      const place = [...item.parentNode.children].indexOf(item);
      return { left: 20, top: 100 + 40 * place, width: 80, height: 28 };
    }),
  );

  test.each([
    { name: 'a check box', next: { id: 'b', check: true }, took: () => screen.getByRole('checkbox').checked },
    { name: 'a link', next: { id: 'b', link: true }, took: (calls) => calls.includes('open b') || window.location.hash === '#b' },
    { name: 'a button', next: { id: 'b' }, took: (calls) => calls.length > 1 },
  ])('starts nothing on $name that slid under the pointer, and does no default action', ({ next, took }) => {
    const calls = [];
    const notices = [{ id: 'a' }, next];
    const props = { onDismiss: (id) => calls.push(id), onFollow: (id) => calls.push(`open ${id}`) };
    const { rerender } = render(<Notices notices={notices} {...props} />);
    const first = screen.getByRole('button', { name: 'Dismiss a' });
    const spot = centreOf(first);
    clickAt(first, spot);
    rerender(<Notices notices={[next]} {...props} />);
    now += 300;
    const under = screen.getAllByRole(next.check ? 'checkbox' : next.link ? 'link' : 'button')[0];
    expect(centreOf(under)).toEqual(spot);
    clickAt(under, { ...spot, clicks: 2 });
    expect(calls[0]).toBe('a');
    expect(took(calls)).toBe(false);
  });

  test('a key or a script still presses the control that slid in', () => {
    const calls = [];
    const { rerender } = render(<Notices notices={[{ id: 'a' }, { id: 'b' }]} onDismiss={(id) => calls.push(id)} />);
    const first = screen.getByRole('button', { name: 'Dismiss a' });
    clickAt(first, centreOf(first));
    rerender(<Notices notices={[{ id: 'b' }]} onDismiss={(id) => calls.push(id)} />);
    now += 100;
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss b' }));
    expect(calls).toEqual(['a', 'b']);
  });
});

describe('the keyboard keeps its place', () => {
  function Install({ disabled, label = 'Install' }) {
    usePressWatch();
    return (
      <>
        <button type="button" disabled={disabled}>
          {label}
        </button>
        <button type="button">Elsewhere</button>
      </>
    );
  }
  // The engine takes the focus from a control that turns disabled and leaves it with the body.
  const disable = (rerender) => {
    rerender(<Install disabled label="Installing..." />);
    act(() => {
      document.body.tabIndex = -1;
      document.body.focus();
      document.body.removeAttribute('tabindex');
    });
  };

  test('a control that lost the focus by turning disabled gets it back when it is enabled again', async () => {
    const { rerender } = render(<Install disabled={false} />);
    const button = screen.getByRole('button', { name: 'Install' });
    act(() => button.focus());
    disable(rerender);
    expect(document.activeElement).toBe(document.body);
    // Eager presses on it meanwhile leave it its place.
    clickAt(button, { x: 10, y: 10 });
    rerender(<Install disabled={false} label="Play" />);
    await act(async () => {});
    expect(document.activeElement).toBe(button);
  });

  test.each([
    { name: 'to another control', leave: () => screen.getByRole('button', { name: 'Elsewhere' }).focus(), focused: 'Elsewhere' },
    { name: 'by a press on the blank page', leave: () => clickAt(document.body, { x: 500, y: 500 }), focused: null },
  ])('not once the player has moved the focus $name', async ({ leave, focused }) => {
    const { rerender } = render(<Install disabled={false} />);
    const button = screen.getByRole('button', { name: 'Install' });
    act(() => button.focus());
    disable(rerender);
    act(leave);
    rerender(<Install disabled={false} label="Play" />);
    await act(async () => {});
    expect(document.activeElement).toBe(focused == null ? document.body : screen.getByRole('button', { name: focused }));
  });
});
