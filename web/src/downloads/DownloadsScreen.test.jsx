// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { DownloadsScreen } from './DownloadsScreen.jsx';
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
