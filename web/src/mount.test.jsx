import { beforeEach, expect, test, vi } from 'vitest';
import { createRoot } from 'react-dom/client';
import { App } from './App.jsx';
import { mount } from './mount.jsx';

vi.mock('react-dom/client', () => ({ createRoot: vi.fn() }));

const render = vi.fn();
beforeEach(() => {
  render.mockClear();
  createRoot.mockReset();
  createRoot.mockReturnValue({ render });
});

test('without a #root element it stops with "missing #root" and renders nothing', () => {
  const doc = { getElementById: vi.fn(() => null) };
  expect(() => mount(doc)).toThrow(new Error('missing #root'));
  expect(doc.getElementById).toHaveBeenCalledWith('root');
  expect(createRoot).not.toHaveBeenCalled();
});

test('renders App into the #root element', () => {
  const root = { id: 'root' };
  mount({ getElementById: (id) => (id === 'root' ? root : null) });
  expect(createRoot).toHaveBeenCalledWith(root);
  expect(render).toHaveBeenCalledTimes(1);
  expect(render.mock.calls[0][0].type).toBe(App);
});
