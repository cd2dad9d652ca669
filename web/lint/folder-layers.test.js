// Small sources, linted as if they sat in the page's folders with the page's own ESLint config:
// what the config's and the rule's headers say is held must fail, and what they allow must pass.
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { ESLint } from 'eslint';
import { expect, test } from 'vitest';

const WEB = fileURLToPath(new URL('..', import.meta.url));
const eslint = new ESLint({ cwd: WEB });

// The rules that failed on `source` as the file `file` (under web/).
async function failedRules(file, source) {
  const [result] = await eslint.lintText(source, { filePath: path.join(WEB, file) });
  return result.messages.map((message) => message.ruleId ?? message.message);
}

test.each([
  { name: 'import() of an area from a shared folder', file: 'src/state/probe.js', source: "export const load = () => import('../home/feed.js');\n" },
  { name: 'App.jsx from a shared folder', file: 'src/frame/probe.js', source: "export { App } from '../App.jsx';\n" },
  { name: 'MainScreen.jsx from an area, two folders deep', file: 'src/library/game/probe.js', source: "export { MainScreen } from '../../MainScreen.jsx';\n" },
  { name: 'App.jsx by import() from an area', file: 'src/home/probe.js', source: "export const app = () => import('../App.jsx');\n" },
  { name: 'another area, re-exported', file: 'src/home/probe.js', source: "export { loadCatalog } from '../store/catalog-load.js';\n" },
  { name: 'another area, imported', file: 'src/store/probe.js', source: "import { useHomeFeed } from '../home/use-home-feed.js';\nexport const hook = useHomeFeed;\n" },
  { name: 'an area from a shared folder, as the page writes it', file: 'src/products/probe.js', source: "import { loadCatalog } from '../store/catalog-load.js';\nexport const load = loadCatalog;\n" },
  { name: 'a shared folder above from one below', file: 'src/products/probe.js', source: "import { newQueueEntry } from '../state/queue-entries.js';\nexport const entry = newQueueEntry;\n" },
  { name: 'a shared folder above by a roundabout path', file: 'src/lib/probe.js', source: "export { PRODUCTS } from '../lib/../products/table.js';\n" },
  { name: 'import() of a path that is not written out', file: 'src/bridge/probe.js', source: "export const load = (name) => import(`../home/${name}.js`);\n" },
  // Paths from the project's root, as Vite and Vitest resolve them.
  { name: 'an area from a shared folder, from the root', file: 'src/state/probe.js', source: "import { loadHomeFeed } from '/src/home/feed.js';\nexport const load = loadHomeFeed;\n" },
  { name: 'a shared folder above, re-exported from the root', file: 'src/lib/probe.js', source: "export { PRODUCTS } from '/src/products/table.js';\n" },
  { name: 'App.jsx by import() from the root', file: 'src/home/probe.js', source: "export const app = () => import('/src/App.jsx');\n" },
  { name: 'App.jsx by a file-system path', file: 'src/home/probe.js', source: `export const app = () => import('${path.join(WEB, 'src/App.jsx')}');\n` },
  { name: 'an area by a template without expressions', file: 'src/state/probe.js', source: "export const load = () => import(`../home/feed.js`);\n" },
  // import.meta.glob, judged by the folder its pattern is confined to, or refused.
  { name: 'an area by a glob of one file', file: 'src/state/probe.js', source: "export const modules = import.meta.glob('../home/feed.js');\n" },
  { name: 'an area by a glob of its folder, from the root', file: 'src/store/probe.js', source: "export const modules = import.meta.glob('/src/home/*.js');\n" },
  { name: 'a glob that may reach every folder', file: 'src/home/probe.js', source: "export const modules = import.meta.glob('../*/feed.js');\n" },
  { name: 'a glob of the whole project', file: 'src/home/probe.js', source: "export const modules = import.meta.glob(['./feed.js', '/**/*.jsx']);\n" },
  { name: 'a glob whose pattern is not written out', file: 'src/home/probe.js', source: "export const glob = (pattern) => import.meta.glob(pattern);\n" },
  { name: 'a glob that climbs after its wildcard', file: 'src/home/probe.js', source: "export const modules = import.meta.glob('./*/../../store/*.js');\n" },
])('fails: $name', async ({ file, source }) => {
  expect(await failedRules(file, source)).toEqual(['page/folder-layers']);
});

test.each([
  { name: 'a shared folder below, from an area', file: 'src/home/probe.js', source: "import { formatBytes } from '../lib/format.js';\nexport const format = formatBytes;\n" },
  { name: 'its own folder by import()', file: 'src/home/probe.js', source: "export const load = () => import('./feed.js');\n" },
  { name: 'a shared folder below, from one above', file: 'src/state/probe.js', source: "export { PRODUCTS } from '../products/table.js';\n" },
  { name: 'the queue entries, from the frame', file: 'src/frame/probe.js', source: "export { activeDownloads } from '../state/queue-entries.js';\n" },
  { name: 'a framework chunk, from the bridge', file: 'src/bridge/probe.js', source: "export const load = () => import('./framework/core.js');\n" },
  { name: 'an area, from App.jsx', file: 'src/App.jsx', source: "export { useHomeFeed } from './home/use-home-feed.js';\n" },
  { name: 'a package and a test helper', file: 'src/products/probe.test.js', source: "export { test } from 'vitest';\nexport { pageOf } from '../../test/page-state.js';\n" },
  { name: 'its own folder by a template without expressions', file: 'src/home/probe.js', source: "export const load = () => import(`./feed.js`);\n" },
  { name: 'a shared folder below, from the root', file: 'src/home/probe.js', source: "import { formatBytes } from '/src/lib/format.js';\nexport const format = formatBytes;\n" },
  { name: 'a glob of its own folder, and one of a shared folder below', file: 'src/home/probe.js', source: "export const own = import.meta.glob('./*.js');\nexport const lib = import.meta.glob(['/src/lib/**/*.js', '!/src/lib/*.test.js']);\n" },
])('passes: $name', async ({ file, source }) => {
  expect(await failedRules(file, source)).toEqual([]);
});
