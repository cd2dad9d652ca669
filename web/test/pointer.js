// A pointer's clicks as the engine gives them, for tests of screens below the page root's watch
// of presses (frame/use-press-watch.js). jsdom lays nothing out: a test draws the boxes itself.
import { fireEvent } from '@testing-library/react';
import { vi } from 'vitest';

// The press (its pointer and mouse events), the release and the click, at one point of the
// screen; `clicks` is the engine's count of the run (2 for a double click's second).
export function clickAt(element, { x, y, clicks = 1 }) {
  const at = { clientX: x, clientY: y, detail: clicks, button: 0, bubbles: true, cancelable: true };
  // jsdom has no PointerEvent: a mouse event of that type carries what the watch reads.
  fireEvent(element, new MouseEvent('pointerdown', at));
  fireEvent.mouseDown(element, at);
  fireEvent.mouseUp(element, at);
  fireEvent.click(element, at);
}

// Every element's box, as `boxOf(element)` draws it ({ left, top, width, height }, or null for
// none); undone by vi.restoreAllMocks().
export function layOut(boxOf) {
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function box() {
    const { left = 0, top = 0, width = 0, height = 0 } = boxOf(this) ?? {};
    return { left, top, width, height, x: left, y: top, right: left + width, bottom: top + height };
  });
}

// The centre of an element's box as drawn.
export function centreOf(element) {
  const box = element.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}
