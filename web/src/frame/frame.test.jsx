// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { newQueueEntry } from '../state/queue-entries.js';
import { Sidebar } from './Sidebar.jsx';
import { StatusBar } from './StatusBar.jsx';

afterEach(cleanup);

const entry = (id, status, extra = {}) => ({ ...newQueueEntry(id, `Game ${id}`, 'install', '1.0.0'), status, ...extra });

describe('Sidebar', () => {
  test('marks the current tab and counts active downloads', () => {
    const onTab = vi.fn();
    render(<Sidebar view="store" signedInAs={null} activeCount={2} onTab={onTab} onAccount={() => {}} />);
    const store = screen.getByRole('button', { name: 'Store' });
    expect(store.className).toBe('tab on');
    expect(store.getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('button', { name: 'Home' }).className).toBe('tab');
    expect(screen.getByRole('button', { name: /^Downloads\s*2$/ })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Library' }));
    expect(onTab).toHaveBeenCalledWith('library');
    expect(screen.getByRole('button', { name: 'Sign in' }).className).toBe('acct out');
  });

  test('shows no count without active downloads, and the player when signed in', () => {
    render(<Sidebar view="account" signedInAs={{ username: 'élan' }} activeCount={0} onTab={() => {}} onAccount={() => {}} />);
    expect(screen.getByRole('button', { name: 'Downloads' })).toBeTruthy();
    const account = screen.getByRole('button', { name: /élan/ });
    expect(account.className).toBe('acct on');
    expect(account.textContent).toBe('Éélan');
  });

  // While the start-up load runs, who is signed in may not be known yet: no "Sign in" is offered.
  test.each([
    { name: 'loading, no session read', signedInAs: null, loading: true, account: null },
    { name: 'loading, a session read', signedInAs: { username: 'ada' }, loading: true, account: 'Aada' },
    { name: 'loaded, signed out', signedInAs: null, loading: false, account: 'Sign in' },
  ])('the account button while $name', ({ signedInAs, loading, account }) => {
    render(<Sidebar view="home" signedInAs={signedInAs} loading={loading} activeCount={0} onTab={() => {}} onAccount={() => {}} />);
    expect(screen.queryByRole('banner').querySelector('.acct')?.textContent ?? null).toBe(account);
  });
});

describe('StatusBar', () => {
  test.each([
    { name: 'an empty queue', queue: [], text: 'No downloads running' },
    { name: 'finished entries only', queue: [entry('a', 'done')], text: 'No downloads running' },
    {
      name: 'a running entry with speed before a queued one',
      queue: [entry('b', 'queued'), entry('a', 'running', { downloaded: 512, total: 1024, speed: 2 * 1048576 })],
      text: 'Downloading Game a 1.0.050%, 2.0 MB/s1 more waitingDownloads',
    },
    {
      name: 'a running entry of unknown size',
      queue: [entry('a', 'running', { downloaded: 3 * 1048576 })],
      text: 'Downloading Game a 1.0.03 MBDownloads',
    },
    { name: 'a queued entry only', queue: [entry('a', 'queued')], text: 'Waiting Game a 1.0.00 KBDownloads' },
    // On a silent network the download runs long before its first byte comes.
    { name: 'a running entry before its first byte', queue: [entry('a', 'running')], text: 'Downloading Game a 1.0.00 KBDownloads' },
  ])('$name', ({ queue, text }) => {
    const { container } = render(<StatusBar queue={queue} onDownloads={() => {}} />);
    expect(container.textContent).toBe(text);
  });
});
