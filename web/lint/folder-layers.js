// The ESLint rule that holds the page's folders to importing only downward. Every way a module
// names another counts: `import ... from`, `export ... from` and `import()`. A path is resolved
// against the importing file, so a module is judged by the folder it lands in, however the path
// is written; an `import()` of anything but a written path cannot be judged and is refused.
//
// Options: { root, top, areas, shared }. root: the folder of the page's sources (absolute); top:
// the modules directly in it that wire the areas together (App.jsx and the like), above every
// folder; areas: the area folders, which import no other area; shared: the shared folders from
// the bottom up, each of which imports only those below it, and no area.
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

export const folderLayers = {
  meta: {
    type: 'problem',
    docs: { description: "Holds the page's folders to importing only downward." },
    schema: [
      {
        type: 'object',
        properties: {
          root: { type: 'string' },
          top: { type: 'array', items: { type: 'string' } },
          areas: { type: 'array', items: { type: 'string' } },
          shared: { type: 'array', items: { type: 'string' } },
        },
        required: ['root', 'top', 'areas', 'shared'],
        additionalProperties: false,
      },
    ],
  },
  create(context) {
    const options = context.options[0];
    const from = placeOf(options.root, context.filename);
    if (!from || from.folder === undefined) return {};
    const check = (node, source) => {
      // Packages ("react") and addresses are no folders of the page.
      if (typeof source !== 'string' || !source.startsWith('.')) return;
      const to = placeOf(options.root, path.resolve(path.dirname(context.filename), source));
      if (!to) return;
      const message = refusal(from, to, options);
      if (message) context.report({ node, message });
    };
    const fromDeclaration = (node) => {
      if (node.source) check(node.source, node.source.value);
    };
    return {
      ImportDeclaration: fromDeclaration,
      ExportNamedDeclaration: fromDeclaration,
      ExportAllDeclaration: fromDeclaration,
      ImportExpression(node) {
        if (node.source.type === 'Literal') check(node.source, node.source.value);
        else context.report({ node, message: 'import() takes a written path here, so that the folders it reaches can be checked.' });
      },
    };
  },
};
