// @vitest-environment jsdom
import { cleanup, fireEvent, render as renderAlone, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { centreOf, clickAt as clickAtPoint, layOut } from '../../test/pointer.js';
import { PrimaryButton } from './PrimaryButton.jsx';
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

// Rendered as the page renders its buttons: below the page root's watch of presses.
function Watched({ children }) {
  usePressWatch();
  return children;
}
function render(ui) {
  return renderAlone(ui, { wrapper: Watched });
}

// A pointer's click as the engine gives it, at one point.
function clickAt(button, { x = 100, y = 200, clicks = 1 } = {}) {
  clickAtPoint(button, { x, y, clicks });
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

// Play of a game whose files are gone: the launch fails and the button reads Install.
test('after its own press changed its action it takes no press for a moment, then takes them again', () => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="launch" label="Play" onPress={onPress} />);
  now += 10_000;
  clickAt(screen.getByRole('button', { name: 'Play' }));
  now += 150;
  rerender(<Shown action="install" label="Install" onPress={onPress} />);
  now += 300;
  clickAt(screen.getByRole('button', { name: 'Install' }));
  fireEvent.click(screen.getByRole('button', { name: 'Install' }));
  expect(onPress).toHaveBeenCalledTimes(1);
  now += 1000;
  clickAt(screen.getByRole('button', { name: 'Install' }));
  expect(onPress).toHaveBeenCalledTimes(2);
});

// A finished install turning into Play, a story switched by its index, "Checking..." turning into
// Install: nothing of the player's changed them.
test.each([
  { name: 'a click', press: (button) => clickAt(button) },
  { name: 'a key or a script', press: (button) => fireEvent.click(button) },
])('after its action changed by itself it takes $name at once', ({ press }) => {
  const onPress = vi.fn();
  const { rerender } = render(<Shown action="install" label="Install" onPress={onPress} />);
  clickAt(screen.getByRole('button', { name: 'Install' }));
  now += 10;
  rerender(<Shown action="none" label="Installing..." onPress={onPress} />);
  now += 60_000;
  rerender(<Shown action="launch" label="Play" onPress={onPress} />);
  now += 120;
  press(screen.getByRole('button', { name: 'Play' }));
  expect(onPress).toHaveBeenCalledTimes(2);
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

// The tiles side by side, each Play 56x32: the first tile's at (100, 200), the next 200 px on.
function layOutTiles() {
  layOut((element) => {
    if (element.tagName !== 'BUTTON') return null;
    const place = [...element.parentNode.children].indexOf(element);
    return { left: 100 + 200 * place, top: 200, width: 56, height: 32 };
  });
}

// Boardroom Gambit's tile goes after the first click, and Tower Field's Play takes its place
// under the pointer.
test('a click at the spot of the one before does not start the button that slid under it', () => {
  layOutTiles();
  const onPress = vi.fn();
  const { rerender } = render(<Tiles games={['Boardroom Gambit', 'Tower Field']} onPress={onPress} />);
  const spot = centreOf(screen.getByRole('button', { name: 'Play Boardroom Gambit' }));
  clickAt(screen.getByRole('button', { name: 'Play Boardroom Gambit' }), spot);
  rerender(<Tiles games={['Tower Field']} onPress={onPress} />);
  const towerField = screen.getByRole('button', { name: 'Play Tower Field' });
  now += 250;
  clickAt(towerField, { ...spot, clicks: 2 });
  // A fast double click drifts, still inside the button the first press was on.
  now += 150;
  clickAt(towerField, { x: spot.x + 8, y: spot.y - 6, clicks: 3 });
  now += 50;
  clickAt(towerField, spot);
  expect(onPress.mock.calls).toEqual([['Boardroom Gambit']]);
  // Aimed at anew once the interval from the first press is over, however many came since.
  now += 50;
  clickAt(towerField, spot);
  expect(onPress.mock.calls).toEqual([['Boardroom Gambit'], ['Tower Field']]);
});

test('a press by keyboard goes to the button that has the focus, wherever the pointer pressed', () => {
  layOutTiles();
  const onPress = vi.fn();
  const { rerender } = render(<Tiles games={['Boardroom Gambit', 'Tower Field']} onPress={onPress} />);
  clickAt(screen.getByRole('button', { name: 'Play Boardroom Gambit' }), { x: 128, y: 216 });
  rerender(<Tiles games={['Tower Field']} onPress={onPress} />);
  now += 100;
  fireEvent.click(screen.getByRole('button', { name: 'Play Tower Field' }), { detail: 0 });
  expect(onPress.mock.calls).toEqual([['Boardroom Gambit'], ['Tower Field']]);
});
