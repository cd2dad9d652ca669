// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { PrimaryButton } from './PrimaryButton.jsx';

let now;
beforeEach(() => {
  now = 1_000_000;
  vi.spyOn(Date, 'now').mockImplementation(() => now);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Shown({ action, label, onPress }) {
  return (
    <PrimaryButton action={action} onPress={onPress}>
      {label}
    </PrimaryButton>
  );
}

test('a button as it first appeared takes every single press', () => {
  const onPress = vi.fn();
  render(<Shown action="launch" label="Play" onPress={onPress} />);
  fireEvent.click(screen.getByRole('button', { name: 'Play' }));
  fireEvent.click(screen.getByRole('button', { name: 'Play' }), { detail: 1 });
  expect(onPress).toHaveBeenCalledTimes(2);
  expect(screen.getByRole('button').className).toBe('btn p');
});

test('after its action changes it takes no press for a moment, then takes them again', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="launch" label="Play" onPress={onPress} />);
  now += 10_000;
  rerender(<Shown action="install" label="Install" onPress={onPress} />);
  now += 300;
  fireEvent.click(screen.getByRole('button', { name: 'Install' }));
  expect(onPress).not.toHaveBeenCalled();
  now += 200;
  fireEvent.click(screen.getByRole('button', { name: 'Install' }));
  expect(onPress).toHaveBeenCalledTimes(1);
});

test('a new label with the same action is no change', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="none" label="Installing 10%" onPress={onPress} />);
  rerender(<Shown action="none" label="Installing 11%" onPress={onPress} />);
  fireEvent.click(screen.getByRole('button'));
  expect(onPress).toHaveBeenCalledTimes(1);
});

test('the second click of a double click starts nothing, changed or not', () => {
  const onPress = vi.fn();
  render(<Shown action="launch" label="Play" onPress={onPress} />);
  fireEvent.click(screen.getByRole('button'), { detail: 1 });
  fireEvent.click(screen.getByRole('button'), { detail: 2 });
  expect(onPress).toHaveBeenCalledTimes(1);
});
