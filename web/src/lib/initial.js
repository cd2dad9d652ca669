// The initial that stands for a player in the account discs: the first character of the name as
// the reader sees it (a whole grapheme: an emoji with its modifiers, a letter with its accents),
// in upper case; empty for an empty name.

const graphemes = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

export function initialOf(name) {
  const text = String(name ?? '');
  const first = graphemes ? graphemes.segment(text)[Symbol.iterator]().next().value?.segment : [...text][0];
  return first?.toUpperCase() ?? '';
}
