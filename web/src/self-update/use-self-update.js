// The launcher's own update, found once at start, with the update bar's flow; and, asked alongside
// it, the optional features that the native side lists (`capabilities`).
import { useState } from 'react';
import { checkLauncherUpdate, errorText, installLauncherUpdate, invokeCommand } from '../bridge/calls.js';
import { useLatestLoad } from '../loads/latest-load.js';

function useStartChecks(inShell, { setLauncherUpdate, setCapabilities }) {
  useLatestLoad(
    (run) => {
      if (!inShell) return;
      run.apply(checkLauncherUpdate(), (update) => {
        if (update) setLauncherUpdate(update);
      });
      run.apply(
        invokeCommand('launcher_capabilities'),
        (names) => setCapabilities(Array.isArray(names) ? names.filter((name) => typeof name === 'string') : []),
        () => setCapabilities([]),
      );
    },
    [inShell, setLauncherUpdate, setCapabilities],
  );
}

export function useSelfUpdate(inShell, showToast) {
  const [launcherUpdate, setLauncherUpdate] = useState(null);
  const [updateProgress, setUpdateProgress] = useState(null);
  const [updating, setUpdating] = useState(false);
  const [capabilities, setCapabilities] = useState([]);
  useStartChecks(inShell, { setLauncherUpdate, setCapabilities });

  // "Update and restart": on success the launcher restarts; a failure keeps the bar.
  const installUpdate = async () => {
    setUpdating(true);
    setUpdateProgress(null);
    try {
      await installLauncherUpdate(setUpdateProgress);
    } catch (failure) {
      showToast(errorText(failure));
    } finally {
      setUpdating(false);
    }
  };
  return {
    launcherUpdate,
    updateProgress,
    updating,
    capabilities,
    installUpdate,
    // "Later": the bar is gone until the next start.
    dismissUpdate: () => setLauncherUpdate(null),
  };
}
