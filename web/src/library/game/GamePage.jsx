// The game page inside the library view: everything the launcher knows about one game.
//
// Props (page-state fields under their own names):
//   row                    the selected product row
//   session                PlatformSession or null
//   effectiveEntitlements  entitlement id to value
//   catalog                the page's `catalog` ({ catalog, live }) or null
//   patchNotes             product id to its PatchNote list
//   installDetails         product id to InstallDetails
//   capabilities           the optional feature names (a Set or an array)
//   queue                  the download queue
//   debDownloads           product ids whose .deb download is under way
//   buildOptions           buildOptions(row, state) of this row
//   canReinstall           canReinstall(row, state): a verified installer can be run again
//   checking               the player's check for builds of the desktop product is under way
//   purchasesUnknown       nobody knows what the player owns (see UncheckedPurchases)
//   onBack(), onPrimaryAction(row), onPlayInBrowser(product), onDownloadDeb(product),
//   onBuy(product), onOpenUrl(address), onOpenFolder(productId), onCheckForBuilds(product),
//   onInstall(product, channel), onUninstall(product), onRefreshPurchases()

import { isActive } from '../../state/queue-entries.js';
import { isDesktopShell } from '../../bridge/calls.js';
import { primaryButton } from '../../products/rows.js';
import { PrimaryButton } from '../../frame/PrimaryButton.jsx';
import { CheckForBuilds, DesktopBuilds } from './DesktopBuilds.jsx';
import { GameActivity } from './GameActivity.jsx';
import { GameOffers } from './GameOffers.jsx';
import { InstalledPanel } from './InstalledPanel.jsx';
import { PatchNotes } from './PatchNotes.jsx';
import { UncheckedPurchases } from '../UncheckedPurchases.jsx';
import './game.css';

const PLATFORM_NAMES = { windows: 'Windows', macos: 'macOS', linux: 'Linux', android: 'Android' };
// A package download beside a queued or running install of the same game would mix their progress.
const DEB_WAITS = 'Wait until the download of this game in the queue has finished';
const DEB_UNDER_WAY = 'The .deb download of this game is under way';

// What a page that shows ownership says while the purchases are unknown: a paid game's page
// cannot tell whether the player owns the game, a free game's which of its add-ons.
function uncheckedSentence(row) {
  if (row.product.entitlementIds.length > 0) return `Until they are, this page cannot tell whether you own ${row.title}.`;
  return `Until they are, this page cannot tell which add-ons of ${row.title} you own.`;
}

function showsOwnership(product) {
  return product.entitlementIds.length > 0 || product.addonGame != null;
}

function identityOf(session) {
  return session ? `${session.provider}:${session.username}` : 'guest';
}

export function GamePage({
  row,
  session,
  effectiveEntitlements,
  catalog,
  patchNotes,
  installDetails,
  capabilities,
  queue,
  debDownloads,
  buildOptions = [],
  canReinstall = false,
  checking = false,
  purchasesUnknown = false,
  onBack,
  onPrimaryAction,
  onPlayInBrowser,
  onDownloadDeb,
  onBuy,
  onOpenUrl,
  onOpenFolder,
  onCheckForBuilds,
  onInstall,
  onUninstall,
  onRefreshPurchases,
}) {
  const { product, desktop } = row;
  const { launching } = row;
  const primary = primaryButton(row);
  const changing = desktop != null && (queue ?? []).some((entry) => entry.id === desktop.id && isActive(entry));
  const debUnderWay = desktop != null && (debDownloads ?? []).includes(desktop.id);
  const installed = desktop != null && row.installedVersion != null;
  const canCheck = isDesktopShell && desktop != null && row.owned;
  const noOptions = buildOptions.length === 0;
  const platforms = product.platforms.filter((name) => name !== 'browser').map((name) => PLATFORM_NAMES[name] ?? name);
  const catalogue = catalog?.catalog ?? null;
  return (
    <div className="game">
      <nav className="crumbs" aria-label="Breadcrumb">
        <button type="button" className="link" onClick={onBack}>
          Library
        </button>
        {' / '}
        {row.title}
      </nav>
      <header className="gamehead">
        {product.art && <img className="gamehead-art" src={product.art} alt="" />}
        <div className="gamehead-copy">
          <h1>{row.title}</h1>
          <p className="gamehead-blurb">{row.blurb}</p>
          {row.freeText && <p className="owned">{row.freeText}</p>}
          <div className="gamehead-actions">
            <PrimaryButton action={row.action.kind} disabled={primary.disabled} onPress={() => onPrimaryAction(row)}>
              {primary.label}
            </PrimaryButton>
            {row.extraDownload && (
              <button
                type="button"
                className="btn s"
                disabled={changing || debUnderWay}
                title={changing ? DEB_WAITS : debUnderWay ? DEB_UNDER_WAY : undefined}
                onClick={() => onDownloadDeb(desktop)}
              >
                {row.extraDownload.label}
              </button>
            )}
            {row.hasWeb && row.action.kind !== 'web' && (
              <button type="button" className="btn s" onClick={() => onPlayInBrowser(product)}>
                Play in browser
              </button>
            )}
          </div>
        </div>
      </header>
      {purchasesUnknown && showsOwnership(product) && (
        <UncheckedPurchases onRefresh={onRefreshPurchases}>{uncheckedSentence(row)}</UncheckedPurchases>
      )}
      <div className="game-columns">
        <div>
          <GameActivity key={`${identityOf(session)}/${product.id}`} productId={product.id} session={session} playtime={row.playtime} />
          <PatchNotes notes={desktop ? patchNotes?.[desktop.id] : null} />
          <GameOffers
            product={product}
            catalog={catalogue}
            entitlements={effectiveEntitlements}
            purchasesUnknown={purchasesUnknown}
            onBuy={onBuy}
            onOpenUrl={onOpenUrl}
          />
        </div>
        <div>
          {!noOptions && (
            <DesktopBuilds
              options={buildOptions}
              changing={changing}
              launching={launching}
              checking={checking}
              desktop={desktop}
              onCheckForBuilds={onCheckForBuilds}
              onInstall={onInstall}
            />
          )}
          {installed && (
            <InstalledPanel
              key={desktop.id}
              row={row}
              location={installDetails?.[desktop.id]?.location}
              capabilities={capabilities}
              showReinstall={noOptions}
              canReinstall={canReinstall}
              changing={changing}
              onOpenFolder={onOpenFolder}
              onInstall={onInstall}
              onUninstall={onUninstall}
            />
          )}
          <section className="game-panel" aria-label="Where you can play">
            <div className="panel-head">
              <h3>Where you can play</h3>
              {canCheck && noOptions && (
                <CheckForBuilds changing={changing} checking={checking} desktop={desktop} onCheckForBuilds={onCheckForBuilds} />
              )}
            </div>
            <dl className="facts">
              {platforms.length > 0 && (
                <>
                  <dt>Desktop</dt>
                  <dd>{platforms.join(', ')}</dd>
                </>
              )}
              {row.hasWeb && (
                <>
                  <dt>Browser</dt>
                  <dd>Free, always current</dd>
                </>
              )}
            </dl>
          </section>
          {installed && canReinstall && noOptions && (
            <p className="small muted game-note">
              Reinstall downloads the published installer again, checks it against its checksum and runs it over the current install. Saves are not touched.
            </p>
          )}
        </div>
      </div>
    </div>
  );
}
