// The ESLint rule that holds the page's folders to importing only downward. Every way a module
// names another counts: `import ... from`, `export ... from`, `import()` and Vite's
// `import.meta.glob`. A path is resolved as the bundler resolves it, so a module is judged by the
// folder it lands in, however the path is written: against the importing file when it starts
// with "." (a template without expressions reads as its text), against the project's root when it
// starts with "/" (else as a path of the file system, as Vite does). What cannot be judged is
// refused: an `import()` of anything but a written path, and a glob whose pattern is not written
// out or may reach more than one folder.
//
// Options: { root, projectRoot, top, areas, shared }. root: the folder of the page's sources
// (absolute); projectRoot: the bundler's root, which paths starting with "/" start from; top: the
// modules directly in root that wire the areas together (App.jsx and the like), above every
// folder; areas: the area folders, which import no other area; shared: the shared folders from
// the bottom up, each of which imports only those below it, and no area.
import fs from 'node:fs';
import path from 'node:path';

// Where `file` sits under `root`: { top: the module's name } for a file directly in root,
// { folder } for one inside a folder, null outside root.
function placeOf(root, file) {
  const relative = path.relative(root, file);
  if (relative === '' || relative.startsWith('..') || path.isAbsolute(relative)) return null;
  const parts = relative.split(path.sep);
  return parts.length === 1 ? { top: parts[0] } : { folder: parts[0] };
}

// Why a module in `from` may not import one in `to`, or null when it may.
function refusal(from, to, { top, areas, shared }) {
  if (to.top !== undefined) {
    return top.includes(to.top) ? `${to.top} wires the areas together: nothing in a folder imports it.` : null;
  }
  if (from.folder === to.folder) return null;
  if (areas.includes(from.folder)) {
    return areas.includes(to.folder)
      ? 'An area imports no other area: what both need goes to a shared folder, what one passes the other goes through App.'
      : null;
  }
  const level = shared.indexOf(from.folder);
  if (level < 0) return null;
  if (areas.includes(to.folder)) return 'A shared folder imports no area: move what it needs to a shared folder.';
  const target = shared.indexOf(to.folder);
  if (target > level) {
    return `Shared folders import only downward (${shared.join(' < ')}): ${from.folder}/ does not import ${to.folder}/.`;
  }
  return null;
}

// The text of a string literal, or of a template literal without expressions; else undefined.
function writtenText(node) {
  if (node?.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node?.type === 'TemplateLiteral' && node.expressions.length === 0) return node.quasis[0].value.cooked;
  return undefined;
}

// Where the bundler finds what `source` names from `file`, or null for a package or an address.
// Vite reads a path starting with "/" in the project's root, and as a path of the file system
// when nothing is there ("/@fs/" names one outright).
function resolved(source, file, projectRoot) {
  const bare = source.replace(/[?#].*$/, '');
  if (bare.startsWith('.')) return path.resolve(path.dirname(file), bare);
  if (bare.startsWith('/@fs/')) return path.resolve(bare.slice('/@fs'.length));
  if (!bare.startsWith('/') || bare.startsWith('//')) return null;
  const inRoot = path.join(projectRoot, bare);
  return fs.existsSync(inRoot) || !fs.existsSync(bare) ? inRoot : path.resolve(bare);
}

// What makes a segment of a glob pattern match more than one name.
const GLOB_MAGIC = /[*?[\]{}()!+@]/;

export const folderLayers = {
  meta: {
    type: 'problem',
    docs: { description: "Holds the page's folders to importing only downward." },
    schema: [
      {
        type: 'object',
        properties: {
          root: { type: 'string' },
          projectRoot: { type: 'string' },
          top: { type: 'array', items: { type: 'string' } },
          areas: { type: 'array', items: { type: 'string' } },
          shared: { type: 'array', items: { type: 'string' } },
        },
        required: ['root', 'projectRoot', 'top', 'areas', 'shared'],
        additionalProperties: false,
      },
    ],
  },
  create(context) {
    const options = context.options[0];
    const from = placeOf(options.root, context.filename);
    if (!from || from.folder === undefined) return {};
    // Judges the module at `target` (a resolved path) as imported by this file.
    const judge = (node, target) => {
      const to = target && placeOf(options.root, target);
      if (!to) return;
      const message = refusal(from, to, options);
      if (message) context.report({ node, message });
    };
    const check = (node, source) => judge(node, resolved(source, context.filename, options.projectRoot));
    const fromDeclaration = (node) => {
      if (node.source) check(node.source, node.source.value);
    };
    // One pattern of import.meta.glob, judged by the folder that its matches are confined to.
    const checkPattern = (node, pattern) => {
      // A negative pattern only leaves files out.
      if (pattern.startsWith('!')) return;
      const segments = pattern.split('/');
      const first = segments.findIndex((segment) => GLOB_MAGIC.test(segment));
      if (first < 0) {
        check(node, pattern);
        return;
      }
      const base = resolved(segments.slice(0, first).join('/') || '/', context.filename, options.projectRoot);
      if (!base || segments.slice(first).includes('..')) {
        context.report({ node, message: `import.meta.glob('${pattern}') cannot be checked here: start it with "./", "../" or "/", and climb no folder after its first wildcard.` });
        return;
      }
      // Where a match below the folder before the first wildcard would sit.
      const reach = placeOf(options.root, path.join(base, 'probe'));
      const above = !path.relative(base, options.root).startsWith('..');
      if (reach?.top !== undefined || (!reach && above)) {
        context.report({ node, message: `import.meta.glob('${pattern}') may reach every folder of the page: name its folder before the first wildcard.` });
        return;
      }
      judge(node, reach && path.join(base, 'probe'));
    };
    return {
      ImportDeclaration: fromDeclaration,
      ExportNamedDeclaration: fromDeclaration,
      ExportAllDeclaration: fromDeclaration,
      ImportExpression(node) {
        const source = writtenText(node.source);
        if (source !== undefined) check(node.source, source);
        else context.report({ node, message: 'import() takes a written path here, so that the folders it reaches can be checked.' });
      },
      CallExpression(node) {
        const callee = node.callee;
        const isGlob =
          callee.type === 'MemberExpression' &&
          callee.object.type === 'MetaProperty' &&
          callee.object.meta.name === 'import' &&
          callee.object.property.name === 'meta' &&
          !callee.computed &&
          callee.property.name === 'glob';
        if (!isGlob) return;
        const argument = node.arguments[0];
        const patterns = argument?.type === 'ArrayExpression' ? argument.elements : [argument];
        for (const element of patterns) {
          const pattern = writtenText(element);
          if (pattern === undefined) {
            context.report({ node: element ?? node, message: 'import.meta.glob takes written patterns here, so that the folders they reach can be checked.' });
          } else {
            checkPattern(element, pattern);
          }
        }
      },
    };
  },
};
