// The game page's latest patch notes: up to three with a text.
import { formatShortDate } from '../../lib/format.js';
import { summarizeNotes } from './texts.js';

export function PatchNotes({ notes }) {
  const shown = (notes ?? []).filter((note) => typeof note.body === 'string' && note.body.trim() !== '').slice(0, 3);
  if (shown.length === 0) return null;
  return (
    <>
      <h2>Patch notes</h2>
      <table className="tbl game-table game-notes">
        <thead>
          <tr>
            <th className="notes-version">Version</th>
            <th className="notes-date">Date</th>
            <th>Changes</th>
          </tr>
        </thead>
        <tbody>
          {shown.map((note) => (
            <tr key={note.version}>
              <td>
                <strong>{note.version}</strong>
              </td>
              <td className="muted">{formatShortDate(note.publishedAt)}</td>
              <td className="wrap">{summarizeNotes(note.body)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}
