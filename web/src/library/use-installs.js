// The installs area of the page state: what is installed (`installs`, `installDetails`), play
// time (`playtimes`), the launches under way (`busyIds`) and just answered (`launchedIds`); with
// the game operations of the library and the game page that start or remove what is installed.
import { useCallback, useMemo, useRef, useState } from 'react';
import { invokeCommand } from '../bridge/calls.js';
import { DEMO_INSTALLS } from '../state/demo.js';
import { launchGame, openInstallFolder, playInBrowser, uninstallProduct } from './game-actions.js';
import { useDesktopAppDetection, useInstallDetails, useInstalledProducts, usePlaytimePoll } from './install-loads.js';

// platform: the system the page runs on, for the executable to start; capabilities: the
// launcher's, for the install details.
export function useInstalls({ inShell, isDemo, platform, capabilities, showToast }) {
  const [installs, setInstalls] = useState(() => (isDemo ? DEMO_INSTALLS : {}));
  const [installDetails, setInstallDetails] = useState({});
  const [playtimes, setPlaytimes] = useState({});
  // Product ids whose launch is under way.
  const [busyIds, setBusyIds] = useState([]);
  // Launches that answered after the newest play-time request went out, each { productId }: their
  // games run, but the poll cannot have said so yet. The next answer of the poll takes over.
  const [launches, setLaunches] = useState([]);
  const answeredLaunches = useRef(launches);
  answeredLaunches.current = launches;
  const pollTakesOver = useCallback((seen) => {
    if (seen.length > 0) setLaunches((current) => current.filter((launch) => !seen.includes(launch)));
  }, []);
  const launchesForPoll = useMemo(() => ({ answered: () => answeredLaunches.current, seen: pollTakesOver }), [pollTakesOver]);

  // Changes when what is installed is to be read again.
  const [installReads, setInstallReads] = useState(0);

  usePlaytimePoll(inShell, invokeCommand, setPlaytimes, launchesForPoll);
  useInstalledProducts(inShell, installReads, { invoke: invokeCommand, setInstalls });
  useDesktopAppDetection(inShell, platform, { invoke: invokeCommand, setInstalls });
  useInstallDetails(capabilities, installs, { invoke: invokeCommand, setInstallDetails });

  const rereadInstalls = () => setInstallReads((count) => count + 1);
  const gameContext = { invokeCommand, busyIds, setBusyIds, setLaunches, setInstalls, rereadInstalls, showToast, platform };
  return {
    installs,
    installDetails,
    playtimes,
    busyIds,
    launchedIds: launches.map((launch) => launch.productId),
    // For the download queue: a finished install is recorded here.
    setInstalls,
    launchGame: (product) => launchGame(product, gameContext),
    playInBrowser: (product) => playInBrowser(product, gameContext),
    uninstall: (product) => uninstallProduct(product, gameContext),
    openFolder: (productId) => openInstallFolder(productId, gameContext),
  };
}
