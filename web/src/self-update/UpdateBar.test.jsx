// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test } from 'vitest';
import { UpdateBar } from './UpdateBar.jsx';

afterEach(cleanup);

describe('UpdateBar', () => {
  test.each([
    { updating: false, progress: null, label: 'Update and restart' },
    { updating: true, progress: null, label: 'Downloading...' },
    { updating: true, progress: 0.426, label: 'Installing 43%' },
  ])('reads "$label" while updating is $updating', ({ updating, progress, label }) => {
    render(<UpdateBar update={{ version: '1.0.0', notes: 'Faster start.', date: null }} updating={updating} progress={progress} onInstall={() => {}} onLater={() => {}} />);
    expect(screen.getByRole('button', { name: label }).disabled).toBe(updating);
    expect(screen.getByRole('button', { name: 'Later' }).disabled).toBe(updating);
    expect(screen.getByRole('status').textContent).toContain('Rozavudi 1.0.0 is available. Faster start.');
  });
});
