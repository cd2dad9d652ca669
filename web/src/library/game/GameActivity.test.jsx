// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { GameActivity } from './GameActivity.jsx';

const shell = vi.hoisted(() => ({ inside: true, invokeCommand: null }));
vi.mock('../../bridge/calls.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  invokeCommand: (...args) => shell.invokeCommand(...args),
}));

const SESSION = { username: 'demo-player', provider: 'qhr' };
const achievement = (id, earnedAt = null) => ({ id, name: `Name ${id}`, description: `About ${id}`, earnedAt });

// Answers each request with the next scripted outcome; the last one repeats.
function script(...outcomes) {
  const calls = [];
  shell.invokeCommand = vi.fn((command, args) => {
    calls.push([command, args]);
    const outcome = outcomes[Math.min(calls.length, outcomes.length) - 1];
    return outcome instanceof Error ? Promise.reject(outcome) : Promise.resolve(outcome);
  });
  return calls;
}

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  shell.inside = true;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('GameActivity', () => {
  test('a local game: asks at once, lists earned ones first with the count, and polls every 5 s', async () => {
    const calls = script({ status: 'local', achievements: [achievement('a'), achievement('b', '2026-11-02T10:00:00Z'), achievement('c', 'not a date')] });
    render(<GameActivity productId="tower-field" session={null} playtime={{ milliseconds: 59_000, running: true }} />);
    expect(screen.getByRole('status').textContent).toBe('Loading achievements…');
    await flush();
    expect(screen.getByRole('heading').textContent).toBe('Achievements 2 / 3');
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      `Name bAbout b${new Date('2026-11-02T10:00:00Z').toLocaleDateString()}`,
      'Name cAbout cEarned',
      'Name aAbout aLocked',
    ]);
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByText('< 1 min')).toBeTruthy();
    expect(screen.getByText('Now playing')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Refresh' })).toBeNull();
    expect(calls).toEqual([['local_achievements', { productId: 'tower-field' }]]);
    await act(async () => vi.advanceTimersByTime(5_000));
    expect(calls).toHaveLength(2);
    fireEvent.focus(window);
    expect(calls).toHaveLength(3);
  });

  test('a failure keeps the last answer and offers Refresh, which asks again', async () => {
    const calls = script({ status: 'local', achievements: [achievement('a')] }, new Error('unreadable'), { status: 'local', achievements: [] });
    render(<GameActivity productId="vadu-zodid" session={null} />);
    await flush();
    await act(async () => vi.advanceTimersByTime(5_000));
    await flush();
    expect(screen.getByRole('status').textContent).toBe('Couldn’t refresh. Showing the last successful sync.');
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await flush();
    expect(calls).toHaveLength(3);
    expect(screen.getByRole('status').textContent).toBe('No achievements earned yet.');
    expect(screen.getByRole('heading').textContent).toBe('Achievements');
  });

  test('a failure before any answer asks the player to refresh', async () => {
    script(new Error('unreadable'));
    render(<GameActivity productId="vadu-zodid" session={null} />);
    await flush();
    expect(screen.getByRole('status').textContent).toBe('Couldn’t load achievements. Try refreshing.');
  });

  test('an older answer arriving after a newer one is dropped', async () => {
    const pending = [];
    shell.invokeCommand = vi.fn(() => new Promise((resolve) => pending.push(resolve)));
    render(<GameActivity productId="vadu-zodid" session={null} />);
    fireEvent.focus(window);
    expect(pending).toHaveLength(2);
    await act(async () => pending[1]({ status: 'local', achievements: [achievement('new')] }));
    await act(async () => pending[0]({ status: 'local', achievements: [achievement('old')] }));
    expect(screen.getByText('Name new')).toBeTruthy();
    expect(screen.queryByText('Name old')).toBeNull();
  });

  test('Rarod Aruruz asks the platform every 5 minutes while signed in, with Refresh always offered', async () => {
    const calls = script({ status: 'linked', achievements: [achievement('a', '2026-01-01T00:00:00Z'), achievement('b')] });
    render(<GameActivity productId="qhr" session={SESSION} />);
    await flush();
    expect(calls).toEqual([['qhr_achievements', {}]]);
    expect(screen.getByRole('heading').textContent).toBe('Achievements 1 earned');
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(299_999));
    expect(calls).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(calls).toHaveLength(2);
  });

  test.each([
    { status: 'pending', text: 'Rarod Aruruz achievement sync is rolling out.' },
    { status: 'unlinked', text: 'Sign in with Rarod Aruruz to sync your game achievements.' },
    { status: 'expired', text: 'Your session has expired. Sign in again to sync.' },
  ])('Rarod Aruruz status $status', async ({ status, text }) => {
    script({ status, achievements: [] });
    render(<GameActivity productId="qhr" session={SESSION} />);
    await flush();
    expect(screen.getByRole('status').textContent).toBe(text);
  });

  test('Rarod Aruruz signed out asks nothing', () => {
    const calls = script({ status: 'linked', achievements: [] });
    render(<GameActivity productId="qhr" session={null} />);
    expect(screen.getByRole('status').textContent).toBe('Sign in with your linked account to sync Rarod Aruruz achievements.');
    expect(calls).toEqual([]);
    expect(screen.queryByRole('button', { name: 'Refresh' })).toBeNull();
  });

  test('outside the shell it asks nothing', () => {
    shell.inside = false;
    const calls = script({ status: 'local', achievements: [] });
    render(<GameActivity productId="tower-field" session={SESSION} />);
    expect(screen.getByRole('status').textContent).toBe('Available in the desktop launcher.');
    expect(screen.getByText('-')).toBeTruthy();
    expect(calls).toEqual([]);
  });

  test('stops polling once removed', async () => {
    const calls = script({ status: 'local', achievements: [] });
    const { unmount } = render(<GameActivity productId="tower-field" session={null} />);
    await flush();
    unmount();
    await act(async () => vi.advanceTimersByTime(20_000));
    fireEvent.focus(window);
    expect(calls).toHaveLength(1);
  });
});
