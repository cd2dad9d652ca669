import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fallbackCatalog, normalizeCatalog } from '../products/catalog.js';
import { loadCatalog } from './catalog-load.js';

const shell = vi.hoisted(() => ({ inside: false, invokeCommand: null }));
vi.mock('../bridge/calls.js', () => ({
  get isDesktopShell() {
    return shell.inside;
  },
  invokeCommand: (...args) => shell.invokeCommand(...args),
}));

describe('loadCatalog', () => {
  const live = { products: [{ id: 'x', name: 'X', priceCents: 100 }] };
  beforeEach(() => {
    shell.inside = false;
    shell.invokeCommand = vi.fn();
  });
  afterEach(() => vi.unstubAllGlobals());

  test.each([
    { name: 'a usable catalogue', answer: live, result: { catalog: normalizeCatalog(live), live: true } },
    { name: 'only unlisted or malformed products', answer: { products: [{ id: 'x', name: 'X', priceCents: 1, listed: false }, { id: 'y' }] }, result: { catalog: fallbackCatalog, live: false } },
    { name: 'no product list', answer: { items: [] }, result: { catalog: fallbackCatalog, live: false } },
  ])('inside the shell: $name', async ({ answer, result }) => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => answer);
    expect(await loadCatalog()).toEqual(result);
    expect(shell.invokeCommand).toHaveBeenCalledWith('fetch_live_catalog');
  });

  test('inside the shell a native failure gives the fallback', async () => {
    shell.inside = true;
    shell.invokeCommand = vi.fn(async () => {
      throw new Error('Could not reach the store.');
    });
    expect(await loadCatalog()).toEqual({ catalog: fallbackCatalog, live: false });
  });

  test.each([
    { name: 'a success', response: { ok: true, status: 200, json: async () => live }, live: true },
    { name: 'a 503', response: { ok: false, status: 503, json: async () => live }, live: false },
  ])('in a plain browser: $name', async ({ response, live: isLive }) => {
    const fetch = vi.fn(async () => response);
    vi.stubGlobal('fetch', fetch);
    expect((await loadCatalog()).live).toBe(isLive);
    expect(fetch).toHaveBeenCalledWith('https://rozavudi.com/account/api/catalog');
  });
});
