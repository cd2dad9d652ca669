// The installs area's loads: what the native side has installed (and, on Windows, the desktop
// apps with a setup of their own), the details of each install, and play time. Each writes the
// area's state through the setters it is given.
import { isMap } from '../lib/is-map.js';
import { PRODUCTS, productById } from '../products/table.js';
import { useLatestLoad } from '../loads/latest-load.js';
import { startPoll } from '../loads/poll.js';

export const PLAYTIME_PERIOD = 5_000;

const NO_LAUNCHES = { answered: () => [], seen: () => {} };

// launches: the launches that answered since the poll last asked (`answered()`); an answer to a
// request sent after them says whether their games still run, so it hands them to `seen(them)`.
// A new `launches` starts the poll afresh: it stays the same object for the page's life.
export function usePlaytimePoll(inShell, invoke, setPlaytimes, launches = NO_LAUNCHES) {
  useLatestLoad(
    (run) => {
      if (!inShell) return undefined;
      const poll = () => {
        const answered = launches.answered();
        run.applyNewest(invoke('playtime'), (answer) => {
          if (!isMap(answer)) return;
          setPlaytimes(answer);
          launches.seen(answered);
        });
      };
      return startPoll(poll, PLAYTIME_PERIOD);
    },
    [inShell, invoke, setPlaytimes, launches],
  );
}

// Asked at start and again whenever `rereads` changes (a launch that found its game gone). The
// native side's answer holds the games it installed whose executables are still there; the desktop
// apps found through the Windows registry are kept beside them.
export function useInstalledProducts(inShell, rereads, { invoke, setInstalls }) {
  useLatestLoad(
    (run) => {
      if (!inShell) return;
      run.apply(invoke('installed_products'), (installs) => {
        if (isMap(installs)) setInstalls((current) => ({ ...registryApps(current), ...installs }));
      });
    },
    [inShell, invoke, setInstalls],
    [rereads],
  );
}

function registryApps(installs) {
  return Object.fromEntries(Object.entries(installs).filter(([id]) => productById(id)?.registryApp));
}

// Desktop apps with a setup of their own are found through the Windows registry.
export function useDesktopAppDetection(inShell, platform, { invoke, setInstalls }) {
  useLatestLoad(
    (run) => {
      if (!inShell || platform !== 'windows') return;
      for (const product of PRODUCTS.filter((item) => item.registryApp)) {
        run.apply(invoke('detect_desktop_app', { productId: product.id }), (app) => {
          if (!isMap(app)) return;
          setInstalls((current) => ({ ...current, [product.id]: { version: app.version, executable: app.installLocation, installedAt: 0 } }));
        });
      }
    },
    [inShell, platform, invoke, setInstalls],
  );
}

export function useInstallDetails(capabilities, installs, { invoke, setInstallDetails }) {
  useLatestLoad(
    (run) => {
      if (!capabilities.includes('install_details')) return;
      for (const productId of Object.keys(installs)) {
        run.apply(invoke('install_details', { productId }), (details) => {
          if (isMap(details)) setInstallDetails((current) => ({ ...current, [productId]: details }));
        });
      }
    },
    [capabilities, installs, invoke, setInstallDetails],
  );
}
