import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { checkDist } from './check-dist.mjs';

const ENTRY = 'index-Ab3_x-9Z.js';
const CHUNKS = { core: 'core-C0re1234.js', event: 'event-Ev3nt567.js', updater: 'updater-Upd8tr90.js', process: 'process-Pr0c_ess.js' };
const FONTS = [400, 500, 600, 700].map((weight, i) => `fira-sans-latin-${weight}-normal-F0nt000${i}.woff2`);
const SHEET = 'index-Sty1eAbc.css';

// A JPEG of the given size as far as the checks read it: start of image, one APP0 segment, a
// start-of-frame segment.
function jpeg(width, height) {
  const bytes = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc2, 0, 11, 8, 0, 0, 0, 0, 1, 1, 0x11, 0]);
  bytes.writeUInt16BE(height, 13);
  bytes.writeUInt16BE(width, 15);
  return bytes;
}
const WEBP = Buffer.concat([Buffer.from('RIFF'), Buffer.alloc(4), Buffer.from('WEBPVP8 ')]);
const PICTURES = {
  'qhr-map-Qhrmap00.webp': WEBP,
  'lr-world-Lrw0rld0.webp': WEBP,
  'swd-night-Swdn1ght.jpg': jpeg(1600, 800),
  'bg-goods-Bgg00ds0.jpg': jpeg(1600, 800),
  'tf-downtown-Tfd0wn00.jpg': jpeg(1600, 800),
  ...Object.fromEntries(['qhr', 'bg', 'lr', 'swd', 'alpha'].map((key) => [`hero-${key}-H3r0${key.padEnd(5, '0').slice(0, 4)}.jpg`, jpeg(2400, 1200)])),
};
const pictureRefs = Object.keys(PICTURES).map((file, i) => `const p${i}=new URL("${file}",import.meta.url).href;`).join('');

const INDEX = `<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <meta name="color-scheme" content="dark" />
    <title>Rozavudi</title>
    <script type="module" crossorigin src="./assets/${ENTRY}"></script>
    <link rel="stylesheet" crossorigin href="./assets/${SHEET}">
  </head>
  <body>
    <div id="root"></div>
  </body>
</html>
`;

const fontFace = (file, weight) =>
  `@font-face{font-family:Fira Sans;font-style:normal;font-weight:${weight};font-display:swap;src:url(./${file}) format("woff2")}`;

// A small dist of the right shape, as a map from path to content.
function goodDist() {
  const lazy = Object.values(CHUNKS).map((file, i) => `const l${i}=()=>import("./${file}");`).join('');
  return {
    'index.html': INDEX,
    [`assets/${ENTRY}`]: `${lazy}${pictureRefs}export{};`,
    [`assets/${CHUNKS.core}`]: 'async function e(n,o={}){return window.__ROZAVUDI__.invoke(n,o)}export{e as invoke};',
    [`assets/${CHUNKS.event}`]: 'async function l(e,i){return()=>{}}export{l as listen};',
    [`assets/${CHUNKS.updater}`]: 'async function c(){return null}export{c as check};',
    [`assets/${CHUNKS.process}`]: 'async function r(){}export{r as relaunch};',
    [`assets/${SHEET}`]: FONTS.map((file, i) => fontFace(file, 400 + 100 * i)).join('') + 'body{margin:0}',
    ...Object.fromEntries(FONTS.map((file) => [`assets/${file}`, 'wOF2'])),
    ...Object.fromEntries(Object.entries(PICTURES).map(([file, bytes]) => [`assets/${file}`, bytes])),
  };
}

const replaceIn = (path, from, to) => (files) => ({ ...files, [path]: files[path].replace(from, to) });
const add = (path, content) => (files) => ({ ...files, [path]: content });
const remove = (path) => (files) => {
  const { [path]: _, ...rest } = files;
  return rest;
};

let dir;
beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), 'check-dist-'));
});
afterEach(() => {
  rmSync(dir, { recursive: true, force: true });
});

function write(files) {
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), content);
  }
}

test('a dist of the right shape passes', () => {
  write(goodDist());
  expect(checkDist(dir)).toEqual([]);
});

// The page's own watch of the document, beside Vite's preload helper, which names the word.
test('a page that watches its document for its own ends passes', () => {
  const watch = 'new MutationObserver(()=>{}).observe(document,{subtree:!0,attributes:!0});';
  const helper = 'const h=function(){const n=document.createElement("link").relList;return n&&n.supports&&n.supports("modulepreload")?"modulepreload":"preload"}();';
  write(replaceIn(`assets/${ENTRY}`, /^/, watch + helper)(goodDist()));
  expect(checkDist(dir)).toEqual([]);
});

test('an empty folder asks for a build', () => {
  expect(checkDist(dir)).toEqual([`${dir} has no index.html and assets/; build the page first (npm run build).`]);
});

describe.each([
  // index.html
  { name: 'another language', change: replaceIn('index.html', 'lang="en"', 'lang="de"'), problem: 'does not declare the language "en"' },
  { name: 'another charset', change: replaceIn('index.html', 'charset="utf-8"', 'charset="latin1"'), problem: 'character set utf-8' },
  { name: 'another viewport', change: replaceIn('index.html', 'initial-scale=1', 'initial-scale=2'), problem: 'viewport' },
  { name: 'no colour scheme', change: replaceIn('index.html', /\s*<meta name="color-scheme"[^>]*>/, ''), problem: 'colour scheme "dark"' },
  { name: 'another title', change: replaceIn('index.html', 'Rozavudi</title>', 'Launcher</title>'), problem: 'title "Rozavudi"' },
  { name: 'an inline script', change: replaceIn('index.html', '</head>', '<script>window.x=1</script></head>'), problem: 'holds an inline script' },
  { name: 'a classic script', change: replaceIn('index.html', 'type="module" ', ''), problem: 'not a module script' },
  { name: 'a script without crossorigin', change: replaceIn('index.html', 'crossorigin src', 'src'), problem: 'script of index.html lacks the crossorigin' },
  { name: 'an absolute script address', change: replaceIn('index.html', './assets/index-Ab', '/assets/index-Ab'), problem: 'not a file under ./assets/' },
  { name: 'a style sheet without crossorigin', change: replaceIn('index.html', 'crossorigin href', 'href'), problem: 'style sheet link of index.html lacks' },
  { name: 'a module preload link', change: replaceIn('index.html', '</head>', `<link rel="modulepreload" crossorigin href="./assets/${CHUNKS.core}"></head>`), problem: 'not as a style sheet' },
  { name: 'an inline style element', change: replaceIn('index.html', '</head>', '<style>body{}</style></head>'), problem: 'inline style element' },
  { name: 'an inline style attribute', change: replaceIn('index.html', '<body>', '<body style="margin:0">'), problem: 'inline style attribute' },
  { name: 'an inline event handler', change: replaceIn('index.html', '<body>', '<body onload="go()">'), problem: 'inline event handler' },
  { name: 'a filled root', change: replaceIn('index.html', '<div id="root"></div>', '<div id="root">Loading</div>'), problem: 'one empty element with the id "root"' },
  { name: 'a second element in the body', change: replaceIn('index.html', '</body>', '<p></p></body>'), problem: 'one empty element with the id "root"' },
  // files
  { name: 'a stray file beside index.html', change: add('favicon.ico', 'x'), problem: 'dist holds favicon.ico' },
  { name: 'an unhashed file', change: add('assets/logo.svg', '<svg/>'), problem: 'assets/logo.svg has no content hash' },
  { name: 'a source map', change: add(`assets/${ENTRY}.map`, '{}'), problem: `assets/${ENTRY}.map has no content hash` },
  { name: 'a hashed file of another kind', change: add('assets/data-Abcdefgh.json', '{}'), problem: 'of a kind the page does not ship' },
  { name: 'a .woff duplicate', change: add('assets/fira-sans-latin-400-normal-W0ff0000.woff', 'wOFF'), problem: 'of a kind the page does not ship' },
  { name: 'a missing font', change: remove(`assets/${FONTS[3]}`), problem: 'holds 0 files of the font fira-sans-latin-700-normal.woff2' },
  { name: 'another font subset', change: add('assets/fira-sans-cyrillic-400-normal-Cyr00000.woff2', 'wOF2'), problem: 'holds 5 WOFF2 fonts instead of four' },
  { name: 'a stray picture', change: add('assets/logo-Abcdefgh.png', 'x'), problem: 'holds 11 pictures instead of ten' },
  { name: 'a missing hero', change: remove('assets/hero-alpha-H3r0alph.jpg'), problem: 'holds 0 files of the picture hero-alpha instead of one' },
  { name: 'a map in another format', change: (files) => add('assets/lr-world-Lrw0rld0.jpg', jpeg(10, 10))(remove('assets/lr-world-Lrw0rld0.webp')(files)), problem: 'lr-world-Lrw0rld0.jpg is not a .webp file' },
  { name: 'a picture whose data does not match its name', change: add('assets/bg-goods-Bgg00ds0.jpg', WEBP), problem: 'does not hold JPEG data' },
  { name: 'a hero of another size', change: add('assets/hero-bg-H3r0bg00.jpg', jpeg(1200, 600)), problem: 'hero-bg-H3r0bg00.jpg is not 2400 by 1200 pixels' },
  { name: 'a picture the script never uses', change: replaceIn(`assets/${ENTRY}`, '"tf-downtown-Tfd0wn00.jpg"', '"x"'), problem: 'does not refer to tf-downtown-Tfd0wn00.jpg' },
  { name: 'a folder in assets', change: add('assets/img/a-Abcdefgh.png', 'x'), problem: 'assets/img is a folder' },
  // scripts
  { name: 'a shared chunk', change: (files) => add('assets/shared-Sh4red00.js', 'export const s=1;')(replaceIn(`assets/${CHUNKS.core}`, 'async', 'import{s}from"./shared-Sh4red00.js";async')(files)), problem: `The bridge chunk ${CHUNKS.core} imports "./shared-Sh4red00.js"` },
  { name: 'six scripts', change: add('assets/extra-Extra000.js', ''), problem: 'holds 6 scripts instead of five' },
  { name: 'a chunk loaded up front', change: replaceIn(`assets/${ENTRY}`, /^/, `import"./${CHUNKS.event}";`), problem: `imports "./${CHUNKS.event}" up front` },
  { name: 'a chunk never loaded', change: replaceIn(`assets/${ENTRY}`, `import("./${CHUNKS.process}")`, 'null'), problem: `does not load ${CHUNKS.process}` },
  { name: 'a chunk loaded by absolute address', change: replaceIn(`assets/${ENTRY}`, `import("./${CHUNKS.updater}")`, `import("/assets/${CHUNKS.updater}")`), problem: `does not load ${CHUNKS.updater}` },
  { name: 'a missing chunk', change: remove(`assets/${CHUNKS.event}`), problem: 'The bridge chunk "event" is missing.' },
  { name: 'a picture by absolute address', change: replaceIn(`assets/${ENTRY}`, /^/, 'const p="/assets/hero-Abcdefgh.webp";'), problem: `${ENTRY} refers to files by the absolute path /assets/` },
  { name: 'the preload polyfill', change: replaceIn(`assets/${ENTRY}`, /^/, 'for(const o of document.querySelectorAll(\'link[rel="modulepreload"]\'))r(o);'), problem: 'module-preload polyfill' },
  { name: "the preload polyfill's watch for new links", change: replaceIn(`assets/${ENTRY}`, /^/, 'new MutationObserver(l=>{for(const s of l)for(const i of s.addedNodes)i.tagName==="LINK"&&i.rel==="modulepreload"&&r(i)}).observe(document,{childList:!0,subtree:!0});'), problem: 'module-preload polyfill' },
  // style sheet
  { name: 'a font face without swap', change: replaceIn(`assets/${SHEET}`, 'font-display:swap;', ''), problem: 'font-display swap' },
  { name: 'a font address outside the folder', change: replaceIn(`assets/${SHEET}`, `url(./${FONTS[0]})`, `url(/assets/${FONTS[0]})`), problem: `refers to "/assets/${FONTS[0]}"` },
  { name: 'a .woff fallback', change: replaceIn(`assets/${SHEET}`, 'format("woff2")}', 'format("woff2"),url(./a-Missing0.woff) format("woff")}'), problem: 'refers to "./a-Missing0.woff"' },
  { name: 'a missing font face', change: replaceIn(`assets/${SHEET}`, fontFace(FONTS[1], 500), ''), problem: 'declares 3 font faces instead of four' },
])('a dist with $name', ({ change, problem }) => {
  test(`is refused: ${problem}`, () => {
    write(change(goodDist()));
    const problems = checkDist(dir);
    expect(problems.some((text) => text.includes(problem)), problems.join('\n')).toBe(true);
  });
});
