// The downloads area's loads: the install-progress subscription and the install root.
import { useLatestLoad } from '../loads/latest-load.js';

// Subscribed for as long as the page lives, inside the shell.
export function useInstallProgress(inShell, subscribeInstallProgress, onProgress) {
  useLatestLoad(
    (run) => {
      if (inShell) run.hold(subscribeInstallProgress(onProgress));
    },
    [inShell, subscribeInstallProgress, onProgress],
  );
}

export function useInstallRoot(capabilities, { invoke, setInstallRoot }) {
  useLatestLoad(
    (run) => {
      if (!capabilities.includes('set_install_root')) return;
      run.apply(invoke('get_install_root'), (root) => {
        if (typeof root === 'string') setInstallRoot(root);
      });
    },
    [capabilities, invoke, setInstallRoot],
  );
}
