// The table of what can be bought beside a game: editions, add-ons and subscription tiers. The
// store and the game page lay it out with columns of their own.
//
// Props:
//   className  the table's classes
//   columns    [{ heading, label, headClass, cellClass, cell(offer) }]: label names a column
//              whose heading is empty; cell gives what the offer shows in the column
//   offers     the rows, each with a `key`

export function OfferTable({ className, columns, offers }) {
  return (
    <table className={className}>
      <thead>
        <tr>
          {columns.map((column, index) => (
            <th key={index} className={column.headClass} aria-label={column.label}>
              {column.heading}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {offers.map((offer) => (
          <tr key={offer.key}>
            {columns.map((column, index) => (
              <td key={index} className={column.cellClass}>
                {column.cell(offer)}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
