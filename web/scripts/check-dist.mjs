// Checks that the built page (web/dist) has the shape the native side embeds and serves: one
// index.html with nothing inline, and under assets/ the entry script, four bridge chunks loaded
// on first use, one style sheet, the four Fira Sans WOFF2 faces and the ten pictures (five of the
// products, five heroes of the home feed), every file content-hashed: twenty-one files in all.
//
//   node scripts/check-dist.mjs [dist folder]     (default: web/dist)
//
// Prints every problem found and exits 1, or prints one summary line and exits 0.

import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const BRIDGE_CHUNKS = ['core', 'event', 'updater', 'process'];
const FONT_FACES = [400, 500, 600, 700].map((weight) => `fira-sans-latin-${weight}-normal`);
const PICTURE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp', 'avif', 'gif', 'svg'];
const ASSET_EXTENSIONS = ['js', 'css', 'woff2', ...PICTURE_EXTENSIONS];
// Product pictures in the format each is drawn in; heroes are 2400 x 1200 JPEGs.
const PICTURES = [
  { base: 'qhr-map', extension: 'webp' },
  { base: 'lr-world', extension: 'webp' },
  { base: 'swd-night', extension: 'jpg' },
  { base: 'bg-goods', extension: 'jpg' },
  { base: 'tf-downtown', extension: 'jpg' },
  ...['qhr', 'bg', 'lr', 'swd', 'alpha'].map((key) => ({ base: `hero-${key}`, extension: 'jpg', width: 2400, height: 1200 })),
];
const FILE_COUNT = 21;
// Rollup's content hash: eight characters of URL-safe Base64 after the base name.
const HASHED_NAME = /^(.+)-([A-Za-z0-9_-]{8})\.([a-z0-9]+)$/;

function parseAttributes(text) {
  const attributes = new Map();
  const pattern = /([^\s=/>]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?/g;
  for (const match of text.matchAll(pattern)) {
    attributes.set(match[1].toLowerCase(), match[2] ?? match[3] ?? match[4] ?? '');
  }
  return attributes;
}

function tags(html, name) {
  const pattern = new RegExp(`<${name}(?=[\\s>/])([^>]*)>`, 'gi');
  return [...html.matchAll(pattern)].map((match) => parseAttributes(match[1]));
}

function metaContent(html, name) {
  const meta = tags(html, 'meta').find((attributes) => attributes.get('name') === name);
  return meta?.get('content');
}

// Static imports and re-exports, as Rollup writes them: import{a as b}from"./x.js";
function staticImports(code) {
  const pattern = /\b(?:import\s*(?:[^"'();]*?\bfrom\s*)?|export\s*(?:\*|\{[^}]*\})\s*from\s*)["']([^"']+)["']/g;
  return [...code.matchAll(pattern)].map((match) => match[1]);
}

function dynamicImports(code) {
  return [...code.matchAll(/\bimport\(\s*["']([^"']+)["']\s*\)/g)].map((match) => match[1]);
}

function checkIndex(html, assetNames, problems) {
  if (!/<html\s+lang="en"\s*>/i.test(html)) problems.push('index.html does not declare the language "en".');
  const charsets = tags(html, 'meta').filter((attributes) => attributes.has('charset'));
  if (charsets.length !== 1 || charsets[0].get('charset').toLowerCase() !== 'utf-8') {
    problems.push('index.html does not declare the character set utf-8.');
  }
  if (metaContent(html, 'viewport') !== 'width=device-width, initial-scale=1') {
    problems.push('index.html does not set the viewport "width=device-width, initial-scale=1".');
  }
  if (metaContent(html, 'color-scheme') !== 'dark') problems.push('index.html does not set the colour scheme "dark".');
  if (!/<title>Rozavudi<\/title>/.test(html)) problems.push('index.html does not have the title "Rozavudi".');

  const scripts = [...html.matchAll(/<script(?=[\s>])([^>]*)>([\s\S]*?)<\/script\s*>/gi)];
  const entries = [];
  if (scripts.length !== 1) problems.push(`index.html has ${scripts.length} script elements instead of one.`);
  for (const [, attributeText, body] of scripts) {
    const attributes = parseAttributes(attributeText);
    const source = attributes.get('src') ?? '';
    if (body.trim() !== '' || !attributes.has('src')) problems.push('index.html holds an inline script.');
    if (attributes.get('type') !== 'module') problems.push('The script of index.html is not a module script.');
    if (!attributes.has('crossorigin')) problems.push('The script of index.html lacks the crossorigin attribute.');
    const file = source.startsWith('./assets/') ? source.slice('./assets/'.length) : null;
    if (!file || !assetNames.includes(file)) {
      problems.push(`The script of index.html is not a file under ./assets/: "${source}".`);
    } else {
      entries.push(file);
    }
  }

  const links = tags(html, 'link');
  if (links.length !== 1) problems.push(`index.html has ${links.length} link elements instead of one style sheet.`);
  for (const attributes of links) {
    const address = attributes.get('href') ?? '';
    if (attributes.get('rel') !== 'stylesheet') problems.push(`index.html links "${address}" as "${attributes.get('rel')}", not as a style sheet.`);
    if (!attributes.has('crossorigin')) problems.push('The style sheet link of index.html lacks the crossorigin attribute.');
    const file = address.startsWith('./assets/') ? address.slice('./assets/'.length) : null;
    if (!file || !file.endsWith('.css') || !assetNames.includes(file)) {
      problems.push(`The style sheet of index.html is not a .css file under ./assets/: "${address}".`);
    }
  }

  if (/<style[\s>]/i.test(html)) problems.push('index.html holds an inline style element.');
  if (/<[^>]+\sstyle\s*=/i.test(html)) problems.push('index.html holds an inline style attribute.');
  if (/<[^>]+\son[a-z]+\s*=/i.test(html)) problems.push('index.html holds an inline event handler.');

  const body = /<body\s*>([\s\S]*?)<\/body\s*>/i.exec(html);
  if (!body || body[1].trim() !== '<div id="root"></div>') {
    problems.push('The body of index.html is not one empty element with the id "root".');
  }
  return entries[0] ?? null;
}

function checkScripts(assetsDir, scripts, entry, problems) {
  if (scripts.length !== 5) problems.push(`assets/ holds ${scripts.length} scripts instead of five.`);
  if (!entry) return;
  const entryCode = readFileSync(join(assetsDir, entry), 'utf8');
  const lazy = dynamicImports(entryCode);
  for (const target of staticImports(entryCode)) {
    problems.push(`The entry script imports "${target}" up front instead of on first use.`);
  }
  for (const name of BRIDGE_CHUNKS) {
    const chunk = scripts.find((file) => HASHED_NAME.exec(file)?.[1] === name);
    if (!chunk) {
      problems.push(`The bridge chunk "${name}" is missing.`);
      continue;
    }
    if (!lazy.includes(`./${chunk}`)) problems.push(`The entry script does not load ${chunk} by a relative dynamic import.`);
    const code = readFileSync(join(assetsDir, chunk), 'utf8');
    for (const target of staticImports(code)) {
      if (target !== `./${entry}`) problems.push(`The bridge chunk ${chunk} imports "${target}", which is not the entry script.`);
    }
  }
  for (const file of scripts) {
    const code = readFileSync(join(assetsDir, file), 'utf8');
    // Relative addresses keep the page working wherever it is served from (embedded or a preview).
    if (/["'`]\/assets\//.test(code)) problems.push(`${file} refers to files by the absolute path /assets/.`);
    // The polyfill looks for such links and watches for new ones (`node.rel === "modulepreload"`);
    // the page's own code may watch the document too, and Vite's preload helper names the word.
    if (/link\[rel=["']?modulepreload/.test(code) || /\.rel\s*===?\s*["']modulepreload["']/.test(code)) {
      problems.push(`${file} holds the module-preload polyfill.`);
    }
  }
}

function checkStyleSheet(assetsDir, sheets, fonts, problems) {
  if (sheets.length !== 1) problems.push(`assets/ holds ${sheets.length} style sheets instead of one.`);
  if (sheets.length === 0) return;
  const css = readFileSync(join(assetsDir, sheets[0]), 'utf8');
  const faces = css.match(/@font-face\s*\{[^}]*\}/g) ?? [];
  if (faces.length !== FONT_FACES.length) problems.push(`The style sheet declares ${faces.length} font faces instead of four.`);
  for (const face of faces) {
    if (!/font-display\s*:\s*swap/.test(face)) problems.push('A font face of the style sheet is not declared with font-display swap.');
  }
  const referenced = [...css.matchAll(/url\(\s*["']?([^"')]+)["']?\s*\)/g)].map((match) => match[1]);
  for (const address of referenced) {
    if (address.startsWith('data:')) continue;
    const file = address.startsWith('./') ? address.slice(2) : null;
    if (!file || file.includes('/') || !existsSync(join(assetsDir, file))) {
      problems.push(`The style sheet refers to "${address}", which is not a file beside it.`);
    }
  }
  for (const font of fonts) {
    if (!referenced.includes(`./${font}`)) problems.push(`The style sheet does not use ${font}.`);
  }
}

// Width and height from a JPEG's start-of-frame segment, or null when there is none.
function jpegSize(bytes) {
  let at = 2;
  while (at + 9 < bytes.length && bytes[at] === 0xff) {
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    const startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (startOfFrame) return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
    at += 2 + length;
  }
  return null;
}

function pictureKind(bytes) {
  if (bytes.length > 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'jpg';
  if (bytes.length > 12 && bytes.toString('latin1', 0, 4) === 'RIFF' && bytes.toString('latin1', 8, 12) === 'WEBP') return 'webp';
  return null;
}

function checkPictures(assetsDir, assetNames, entry, problems) {
  const pictures = assetNames.filter((name) => PICTURE_EXTENSIONS.includes(HASHED_NAME.exec(name)?.[3]));
  if (pictures.length !== PICTURES.length) problems.push(`assets/ holds ${pictures.length} pictures instead of ten.`);
  const entryCode = entry ? readFileSync(join(assetsDir, entry), 'utf8') : '';
  for (const { base, extension, width, height } of PICTURES) {
    const found = pictures.filter((name) => HASHED_NAME.exec(name)?.[1] === base);
    if (found.length !== 1) {
      problems.push(`assets/ holds ${found.length} files of the picture ${base} instead of one.`);
      continue;
    }
    const [file] = found;
    if (HASHED_NAME.exec(file)[3] !== extension) problems.push(`The picture ${file} is not a .${extension} file.`);
    const bytes = readFileSync(join(assetsDir, file));
    if (pictureKind(bytes) !== extension) problems.push(`The picture ${file} does not hold ${extension === 'jpg' ? 'JPEG' : 'WebP'} data.`);
    if (width) {
      const size = jpegSize(bytes);
      if (!size || size.width !== width || size.height !== height) {
        problems.push(`The picture ${file} is not ${width} by ${height} pixels.`);
      }
    }
    if (entry && !entryCode.includes(`"${file}"`)) problems.push(`The entry script does not refer to ${file}.`);
  }
}

export function checkDist(distDir) {
  const problems = [];
  const indexPath = join(distDir, 'index.html');
  const assetsDir = join(distDir, 'assets');
  if (!existsSync(indexPath) || !existsSync(assetsDir)) {
    return [`${distDir} has no index.html and assets/; build the page first (npm run build).`];
  }
  for (const name of readdirSync(distDir)) {
    if (name !== 'index.html' && name !== 'assets') problems.push(`dist holds ${name}, which the page does not use.`);
  }

  const assetNames = [];
  for (const name of readdirSync(assetsDir).sort()) {
    if (statSync(join(assetsDir, name)).isDirectory()) {
      problems.push(`assets/${name} is a folder; assets/ must be flat.`);
      continue;
    }
    const parts = HASHED_NAME.exec(name);
    if (!parts) {
      problems.push(`assets/${name} has no content hash in its name.`);
    } else if (!ASSET_EXTENSIONS.includes(parts[3])) {
      problems.push(`assets/${name} is of a kind the page does not ship.`);
    }
    assetNames.push(name);
  }
  const ofKind = (extension) => assetNames.filter((name) => name.endsWith(`.${extension}`));

  const fonts = ofKind('woff2');
  for (const face of FONT_FACES) {
    const found = fonts.filter((name) => HASHED_NAME.exec(name)?.[1] === face);
    if (found.length !== 1) problems.push(`assets/ holds ${found.length} files of the font ${face}.woff2 instead of one.`);
  }
  if (fonts.length !== FONT_FACES.length) problems.push(`assets/ holds ${fonts.length} WOFF2 fonts instead of four.`);

  const entry = checkIndex(readFileSync(indexPath, 'utf8'), assetNames, problems);
  checkScripts(assetsDir, ofKind('js'), entry, problems);
  checkStyleSheet(assetsDir, ofKind('css'), fonts, problems);
  checkPictures(assetsDir, assetNames, entry, problems);
  if (assetNames.length + 1 !== FILE_COUNT) problems.push(`dist holds ${assetNames.length + 1} files instead of ${FILE_COUNT}.`);
  return problems;
}

function main() {
  const here = dirname(fileURLToPath(import.meta.url));
  const distDir = resolve(process.argv[2] ?? join(here, '..', 'dist'));
  const problems = checkDist(distDir);
  if (problems.length > 0) {
    for (const problem of problems) console.error(problem);
    console.error(`check-dist: ${problems.length} problem(s) in ${distDir}`);
    process.exit(1);
  }
  const count = readdirSync(join(distDir, 'assets')).length + 1;
  console.log(`check-dist: ${distDir} is in order (${count} files).`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
