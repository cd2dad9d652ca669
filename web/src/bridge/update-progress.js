// Turns the self-updater's download events into the fraction the update bar shows: a number
// from 0 to 1, or null while the total size is unknown.

function byteCount(value) {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

export function progressReporter(report) {
  let total = 0;
  let received = 0;
  return (update) => {
    switch (update?.event) {
      case 'Started':
        total = byteCount(update.data?.contentLength);
        report(total > 0 ? 0 : null);
        break;
      case 'Progress':
        received += byteCount(update.data?.chunkLength);
        report(total > 0 ? Math.min(1, received / total) : null);
        break;
      case 'Finished':
        report(1);
        break;
      default:
        break;
    }
  };
}
