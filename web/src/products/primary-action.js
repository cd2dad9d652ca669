// What a row's primary action does. `ops` carries App's operations: startInstall(product,
// channel), launchGame(product), playInBrowser(product), openStorePage(product), and installs.
import { installedChannel } from './releases.js';

export const STORE_OPENED = 'The store page opened in your browser. Refresh purchases when you are done.';

export function runPrimaryAction(row, ops) {
  switch (row.action.kind) {
    case 'install':
    case 'update':
      return ops.startInstall(row.desktop, installedChannel(row.desktop, ops.installs));
    case 'launch':
      return ops.launchGame(row.desktop);
    case 'web':
      return ops.playInBrowser(row.product);
    case 'buy':
      return ops.openStorePage(row.product);
    default:
      return undefined;
  }
}

// openUrl(address, message): the page's browser opener with its toast.
export function openStorePage(product, openUrl) {
  return openUrl(product.storeUrl, STORE_OPENED);
}
