// @vitest-environment jsdom
import { cleanup, fireEvent, render as renderAlone, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { PressWatch, watchPresses } from './press-aim.js';
import { PrimaryButton } from './PrimaryButton.jsx';

let now = 0;
let presses = null;
beforeEach(() => {
  now = 1_000_000;
  vi.spyOn(Date, 'now').mockImplementation(() => now);
  presses = watchPresses(document);
});
afterEach(() => {
  cleanup();
  presses.stop();
  vi.restoreAllMocks();
});

// Rendered as the page renders its buttons: below the page's watch of presses.
function render(ui) {
  const wrapper = ({ children }) => <PressWatch.Provider value={presses}>{children}</PressWatch.Provider>;
  return renderAlone(ui, { wrapper });
}

// A pointer's click as the engine gives it: the press, the release and the click, at one point.
function clickAt(button, { x = 100, y = 200, clicks = 1 } = {}) {
  const at = { clientX: x, clientY: y, detail: clicks };
  fireEvent.mouseDown(button, at);
  fireEvent.mouseUp(button, at);
  fireEvent.click(button, at);
}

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
  clickAt(screen.getByRole('button', { name: 'Play' }));
  now += 1000;
  clickAt(screen.getByRole('button', { name: 'Play' }));
  expect(onPress).toHaveBeenCalledTimes(3);
  expect(screen.getByRole('button').className).toBe('btn p');
});

test('after its action changes it takes no press for a moment, then takes them again', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="launch" label="Play" onPress={onPress} />);
  now += 10_000;
  rerender(<Shown action="install" label="Install" onPress={onPress} />);
  now += 300;
  clickAt(screen.getByRole('button', { name: 'Install' }));
  expect(onPress).not.toHaveBeenCalled();
  now += 1000;
  clickAt(screen.getByRole('button', { name: 'Install' }));
  expect(onPress).toHaveBeenCalledTimes(1);
});

test('a new label with the same action is no change', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="none" label="Installing 10%" onPress={onPress} />);
  rerender(<Shown action="none" label="Installing 11%" onPress={onPress} />);
  fireEvent.click(screen.getByRole('button'));
  expect(onPress).toHaveBeenCalledTimes(1);
});

test('a double click starts one action', () => {
  const onPress = vi.fn();
  render(<Shown action="launch" label="Play" onPress={onPress} />);
  clickAt(screen.getByRole('button'));
  now += 250;
  clickAt(screen.getByRole('button'), { clicks: 2 });
  expect(onPress).toHaveBeenCalledTimes(1);
});

test('an eager player clicking on as an install turns into Play starts the game once', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="none" label="Installing 99%" onPress={onPress} />);
  rerender(<Shown action="launch" label="Play" onPress={onPress} />);
  for (const clicks of [1, 2, 3]) {
    now += 300;
    clickAt(screen.getByRole('button', { name: 'Play' }), { clicks });
  }
  expect(onPress).toHaveBeenCalledTimes(1);
});

function Tiles({ games, onPress }) {
  return games.map((game) => (
    <PrimaryButton key={game} action="play" aria-label={`Play ${game}`} onPress={() => onPress(game)}>
      Play
    </PrimaryButton>
  ));
}

// Boardroom Gambit's tile goes after the first click, and Tower Field's Play takes its place
// under the pointer (jsdom lays nothing out: the clicks name where they land).
test('a click at the spot of the one before does not start the button that slid under it', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Tiles games={['Boardroom Gambit', 'Tower Field']} onPress={onPress} />);
  clickAt(screen.getByRole('button', { name: 'Play Boardroom Gambit' }));
  rerender(<Tiles games={['Tower Field']} onPress={onPress} />);
  const towerField = screen.getByRole('button', { name: 'Play Tower Field' });
  now += 350;
  clickAt(towerField);
  now += 300;
  clickAt(towerField, { clicks: 2 });
  expect(onPress.mock.calls).toEqual([['Boardroom Gambit']]);
  // Aimed at anew: moved there, or once the spot's run of presses is over.
  now += 100;
  clickAt(towerField, { x: 300 });
  now += 1000;
  clickAt(towerField, { x: 300 });
  expect(onPress.mock.calls).toEqual([['Boardroom Gambit'], ['Tower Field'], ['Tower Field']]);
});

test('a press by keyboard goes to the button that has the focus, wherever the pointer pressed', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Tiles games={['Boardroom Gambit', 'Tower Field']} onPress={onPress} />);
  clickAt(screen.getByRole('button', { name: 'Play Boardroom Gambit' }));
  rerender(<Tiles games={['Tower Field']} onPress={onPress} />);
  now += 100;
  fireEvent.click(screen.getByRole('button', { name: 'Play Tower Field' }), { detail: 0 });
  expect(onPress.mock.calls).toEqual([['Boardroom Gambit'], ['Tower Field']]);
});
