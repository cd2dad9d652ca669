// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { centreOf, clickAt, layOut } from '../../test/pointer.js';
import { usePressWatch } from '../frame/use-press-watch.js';
import { DownloadsScreen } from './DownloadsScreen.jsx';
import { cancelEntry, enqueue } from './queue.js';
import { newQueueEntry } from '../state/queue-entries.js';

afterEach(cleanup);

const entry = (id, title, status, extra = {}) => ({ ...newQueueEntry(id, title, 'install', '1.0.0'), status, ...extra });

function renderScreen(queue, { capabilities = [], installRoot = null } = {}) {
  const handlers = { onCancel: vi.fn(), onClearFinished: vi.fn(), onRetry: vi.fn(), onOpenFolder: vi.fn(), onSetInstallRoot: vi.fn() };
  render(<DownloadsScreen queue={queue} capabilities={capabilities} installRoot={installRoot} {...handlers} />);
  return handlers;
}

test('a running and a waiting entry', () => {
  const handlers = renderScreen([
    entry('qhr', 'Rarod Aruruz', 'running', { kind: 'update', channel: 'preview', downloaded: 1048576, total: 4 * 1048576, speed: 1048576 }),
    entry('tower-field', 'Tower Field', 'queued'),
  ]);
  expect(screen.getByText('1 running, 1 waiting')).toBeTruthy();
  const [, running, waiting] = screen.getAllByRole('row');
  expect(within(running).getByText('Rarod Aruruz · Preview')).toBeTruthy();
  expect(within(running).getByText('Update 1.0.0')).toBeTruthy();
  expect(within(running).getByText('1 MB of 4 MB')).toBeTruthy();
  expect(within(running).getByText('1.0 MB/s')).toBeTruthy();
  expect(within(running).getByText('3 s')).toBeTruthy();
  expect(within(running).getByText('Downloading')).toBeTruthy();
  expect(within(waiting).getByText('Waiting for the current download')).toBeTruthy();
  expect(within(waiting).getAllByText('-')).toHaveLength(2);
  fireEvent.click(within(waiting).getByRole('button', { name: 'Cancel' }));
  expect(handlers.onCancel).toHaveBeenCalledWith('tower-field');
  expect(screen.queryByRole('button', { name: 'Clear finished' })).toBeNull();
});

test('finished entries, with a retry for the failed one', () => {
  const failed = entry('qhr', 'Rarod Aruruz', 'failed', { error: 'This build is no longer available. Retry to get the latest build.', finishedAt: 1 });
  const handlers = renderScreen([entry('tower-field', 'Tower Field', 'done', { finishedAt: Date.now() }), failed]);
  expect(screen.getByText('Nothing downloading')).toBeTruthy();
  expect(screen.getByText('No downloads running. Installs and updates you start show up here.')).toBeTruthy();
  expect(screen.getByText('Installed, files checked')).toBeTruthy();
  expect(screen.getByText('This build is no longer available. Retry to get the latest build.')).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
  expect(handlers.onRetry).toHaveBeenCalledWith(failed);
  fireEvent.click(screen.getByRole('button', { name: 'Clear finished' }));
  expect(handlers.onClearFinished).toHaveBeenCalled();
});

test.each([
  { capabilities: [], folderField: false, openEnabled: false },
  { capabilities: ['open_install_folder'], folderField: false, openEnabled: true },
  { capabilities: ['set_install_root', 'open_install_folder'], folderField: true, openEnabled: true },
])('with capabilities $capabilities the folder choice shows: $folderField', ({ capabilities, folderField, openEnabled }) => {
  const handlers = renderScreen([], { capabilities, installRoot: '/games' });
  expect(screen.queryByRole('textbox', { name: 'New install folder' }) != null).toBe(folderField);
  const open = screen.getByRole('button', { name: 'Open folder' });
  expect(open.disabled).toBe(!openEnabled);
  expect(open.getAttribute('title')).toBe(openEnabled ? null : 'Not available in this version of the launcher');
  fireEvent.click(open);
  expect(handlers.onOpenFolder.mock.calls).toEqual(openEnabled ? [[null]] : []);
});

// The screen below the page root's watch of presses, with its queue changed as the page changes
// it: a cancelled entry leaves, a retried one becomes active (and waits at the end of the queue).
describe('a double click on a row whose next row slides under the pointer', () => {
  let now = 1_000_000;
  beforeEach(() => vi.spyOn(Date, 'now').mockImplementation(() => now));
  afterEach(() => vi.restoreAllMocks());

  function Watched({ initial, onRetried }) {
    usePressWatch();
    const [queue, setQueue] = useState(initial);
    const retry = (failed) => {
      onRetried(failed.id);
      setQueue((current) => enqueue(current, newQueueEntry(failed.id, failed.title, 'install', '1.0.0')));
    };
    const handlers = { onClearFinished: vi.fn(), onOpenFolder: vi.fn(), onSetInstallRoot: vi.fn() };
    const cancel = (id) => setQueue((current) => cancelEntry(current, id));
    return <DownloadsScreen queue={queue} capabilities={[]} installRoot={null} onCancel={cancel} onRetry={retry} {...handlers} />;
  }
  // Each table's rows 48 px apart, a row's control at its right end.
  beforeEach(() =>
    layOut((element) => {
      const row = element.closest('tbody tr');
      if (!row || element.tagName !== 'BUTTON') return null;
      const place = [...row.parentNode.children].indexOf(row);
      return { left: 700, top: 300 + 48 * place, width: 64, height: 25 };
    }),
  );

  test.each([{ gap: 250 }, { gap: 400 }])('a Cancel $gap ms apart cancels one waiting entry', ({ gap }) => {
    render(
      <Watched
        initial={[entry('qhr', 'Rarod Aruruz', 'running'), entry('tower-field', 'Tower Field', 'queued'), entry('boardroom-gambit', 'Boardroom Gambit', 'queued')]}
        onRetried={vi.fn()}
      />,
    );
    expect(screen.getByText('1 running, 2 waiting')).toBeTruthy();
    const [first] = screen.getAllByRole('button', { name: 'Cancel' });
    const spot = centreOf(first);
    clickAt(first, spot);
    now += gap;
    const [next] = screen.getAllByRole('button', { name: 'Cancel' });
    expect(centreOf(next)).toEqual(spot);
    clickAt(next, { ...spot, clicks: 2 });
    expect(screen.getByText('1 running, 1 waiting')).toBeTruthy();
    expect(screen.getByText('Boardroom Gambit')).toBeTruthy();
  });

  test('a Try again retries one failed entry', () => {
    const onRetried = vi.fn();
    const failed = (id, title) => entry(id, title, 'failed', { error: 'The download failed.', finishedAt: 1 });
    render(<Watched initial={[failed('tower-field', 'Tower Field'), failed('boardroom-gambit', 'Boardroom Gambit')]} onRetried={onRetried} />);
    const [first] = screen.getAllByRole('button', { name: 'Try again' });
    const spot = centreOf(first);
    clickAt(first, spot);
    now += 250;
    const [next] = screen.getAllByRole('button', { name: 'Try again' });
    expect(within(next.closest('tr')).getByText(/Boardroom Gambit/)).toBeTruthy();
    expect(centreOf(next)).toEqual(spot);
    clickAt(next, { ...spot, clicks: 2 });
    expect(onRetried.mock.calls).toEqual([['tower-field']]);
    expect(screen.getAllByRole('button', { name: 'Try again' })).toEqual([next]);
  });
});
