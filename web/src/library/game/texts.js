// Short texts of the game page: play time and a one-paragraph summary of release notes.

export function playtimeText(playtime) {
  if (!playtime) return '-';
  const minutes = Math.floor(playtime.milliseconds / 60000);
  if (minutes === 0) return '< 1 min';
  if (minutes < 60) return `${minutes} min`;
  const rest = minutes % 60;
  return `${Math.floor(minutes / 60)} hr${rest === 0 ? '' : ` ${rest} min`}`;
}

const SKIPPED_LINE = /^(full changelog|what's changed)/i;
const MARKDOWN_LINK = /\[([^\]]*)\]\([^)]*\)/g;

// Release notes are written in Markdown for the code-hosting site; the table cell shows them
// as plain sentences without headings, list marks, emphasis or the generated footer lines.
export function summarizeNotes(body) {
  const lines = String(body ?? '')
    .split(/\r?\n/)
    .filter((line) => !/^[ \t]*#/.test(line))
    .map((line) =>
      line
        .replace(/^[ \t]*[-*][ \t]+/, '')
        .replaceAll('**', '')
        .replaceAll('__', '')
        .replaceAll('`', '')
        .replace(MARKDOWN_LINK, '$1')
        .trim(),
    )
    .filter((line) => line !== '' && !SKIPPED_LINE.test(line));
  const text = lines.join('. ').replaceAll('..', '.');
  return text.length > 220 ? `${text.slice(0, 219).trimEnd()}...` : text;
}
