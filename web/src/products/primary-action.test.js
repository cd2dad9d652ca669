import { expect, test, vi } from 'vitest';
import { openStorePage, runPrimaryAction } from './primary-action.js';
import { productById } from './table.js';

const qhr = productById('qhr');
const row = (kind) => ({ product: qhr, desktop: qhr, action: { kind, label: '' } });

test.each([
  { kind: 'install', call: 'startInstall', args: [qhr, 'full'] },
  { kind: 'update', call: 'startInstall', args: [qhr, 'preview'] },
  { kind: 'launch', call: 'launchGame', args: [qhr] },
  { kind: 'web', call: 'playInBrowser', args: [qhr] },
  { kind: 'buy', call: 'openStorePage', args: [qhr] },
  { kind: 'none', call: null, args: [] },
])('a $kind action runs $call', ({ kind, call, args }) => {
  const ops = {
    startInstall: vi.fn(),
    launchGame: vi.fn(),
    playInBrowser: vi.fn(),
    openStorePage: vi.fn(),
    installs: kind === 'update' ? { qhr: { version: '2.12.0-preview.1' } } : {},
  };
  runPrimaryAction(row(kind), ops);
  for (const name of ['startInstall', 'launchGame', 'playInBrowser', 'openStorePage']) {
    if (name === call) expect(ops[name]).toHaveBeenCalledWith(...args);
    else expect(ops[name]).not.toHaveBeenCalled();
  }
});

test('the store page opens with its reminder', () => {
  const openUrl = vi.fn();
  openStorePage(productById('tower-field'), openUrl);
  expect(openUrl).toHaveBeenCalledWith('https://rozavudi.com/store/tower-field/', 'The store page opened in your browser. Refresh purchases when you are done.');
});
