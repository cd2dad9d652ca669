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
//   actions                { back(), runPrimaryAction(row), playInBrowser(product),
//                            downloadDeb(product), openStorePage(product), openUrl(address),
//                            openFolder(productId), checkForBuilds(), startInstall(product, channel),
//                            uninstall(product) }

import { useState } from 'react';
import { addonsOf, catalogProduct, tierDescription } from '../../lib/catalog.js';
import { addonRows, tierPriceText } from '../../lib/catalog-prices.js';
import { formatShortDate } from '../../lib/format.js';
import { isDesktopShell } from '../../lib/native.js';
import { platformAddress } from '../../products/hosts.js';
import { formatPrice } from '../../products/price.js';
import { primaryButton } from '../../products/rows.js';
import { GameActivity } from './GameActivity.jsx';
import { summarizeNotes } from './texts.js';
import './game.css';

const PLATFORM_NAMES = { windows: 'Windows', macos: 'macOS', linux: 'Linux', android: 'Android' };
const NOT_AVAILABLE = 'Not available in this version of the launcher';
// A package download beside a queued or running install of the same game would mix their progress.
const DEB_WAITS = 'Wait until the download of this game in the queue has finished';
const DEB_UNDER_WAY = 'The .deb download of this game is under way';

const hasCapability = (capabilities, name) =>
  capabilities instanceof Set ? capabilities.has(name) : Array.isArray(capabilities) && capabilities.includes(name);

const isActive = (entry) => entry.status === 'queued' || entry.status === 'running';

function identityOf(session) {
  return session ? `${session.provider}:${session.username}` : 'guest';
}

function PatchNotes({ notes }) {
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

function AddonsAndEditions({ product, catalog, entitlements, actions }) {
  const edition = catalogProduct(catalog, product.liveId);
  const addons = addonRows(addonsOf(product, catalog), entitlements);
  // Swing District's almanac comes with the tiers that grant it, so those tiers belong here too.
  const tiers = (catalog?.subscriptions ?? []).filter(
    (tier) => (product.liveId != null && tier.grants.includes(product.liveId)) || (product.addonGame === 'ballotwright' && tier.grants.includes('almanac')),
  );
  if (!edition && addons.length === 0 && tiers.length === 0) return null;
  const editionOwned = product.entitlementIds.some((id) => entitlements?.[id] === 'owned');
  const buy = () => actions.openStorePage(product);
  return (
    <>
      <h2>Add-ons and editions</h2>
      <table className="tbl game-table">
        <thead>
          <tr>
            <th>Item</th>
            <th>Status</th>
            <th className="right" aria-label="Actions" />
          </tr>
        </thead>
        <tbody>
          {edition && (
            <tr>
              <td>
                <strong>{edition.name}</strong>
              </td>
              <td>{editionOwned ? <span className="owned">Owned</span> : <span className="muted">Not owned</span>}</td>
              <td className="right">
                {!editionOwned && (
                  <button type="button" className="btn sm p" onClick={buy}>
                    Buy {formatPrice(edition.priceCents, edition.currency)}
                  </button>
                )}
              </td>
            </tr>
          )}
          {addons.map((addon) => (
            <tr key={addon.name}>
              <td>
                <strong>{addon.name}</strong>
                <div className="small muted">{addon.detail}</div>
              </td>
              <td>{addon.owned ? <span className="owned">Owned</span> : addon.priceText}</td>
              <td className="right">
                {!addon.owned && (
                  <button type="button" className="btn sm" onClick={buy}>
                    {addon.group ? 'Choose' : 'Buy'}
                  </button>
                )}
              </td>
            </tr>
          ))}
          {tiers.map((tier) => (
            <tr key={tier.id}>
              <td>
                <strong>{tier.name}</strong>
                <div className="small muted wrap">{tierDescription(tier, catalog)}</div>
              </td>
              <td>{tierPriceText(tier)}</td>
              <td className="right">
                <button type="button" className="btn sm" onClick={() => actions.openUrl(platformAddress('/account'))}>
                  Details
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}

function DesktopBuilds({ options, changing, launching, desktop, actions }) {
  return (
    <section className="game-panel" aria-label="Desktop builds">
      <div className="panel-head">
        <h3>Desktop builds</h3>
        <button type="button" className="link" disabled={changing} onClick={actions.checkForBuilds}>
          Check for builds
        </button>
      </div>
      {options.map((option) => (
        <div className="build-line" key={option.channel}>
          <div>
            <strong>{option.label}</strong> <span className="muted">{option.version}</span>
            {option.current && <div className="installed-mark">Installed</div>}
          </div>
          <button
            type="button"
            className="btn sm"
            aria-label={`${option.action} ${option.label} ${option.version}`}
            disabled={changing || launching}
            onClick={() => actions.startInstall(desktop, option.channel)}
          >
            {option.action}
          </button>
        </div>
      ))}
      <p className="small muted">Installing a different build replaces the app. Your saves stay on this device.</p>
    </section>
  );
}

function InstalledPanel({ row, location, capabilities, showReinstall, canReinstall, changing, actions }) {
  const [confirming, setConfirming] = useState(false);
  const desktop = row.desktop;
  const canOpen = hasCapability(capabilities, 'open_install_folder');
  const canUninstall = hasCapability(capabilities, 'uninstall_product');
  return (
    <section className="game-panel" aria-label="Installed">
      <h3>Installed</h3>
      <dl className="facts">
        <dt>Version</dt>
        <dd>{row.installedVersion}</dd>
        <dt>Latest</dt>
        <dd className={row.updateAvailable ? 'update' : undefined}>{row.latestVersion ?? '-'}</dd>
        <dt>Size on disk</dt>
        <dd>{row.sizeText}</dd>
        <dt>Location</dt>
        <dd className={location == null ? undefined : 'path'}>{location ?? 'Managed by the launcher'}</dd>
        <dt>Last played</dt>
        <dd>{row.lastPlayed}</dd>
      </dl>
      <div className="panel-buttons">
        <button
          type="button"
          className="btn sm"
          disabled={!canOpen}
          title={canOpen ? undefined : NOT_AVAILABLE}
          onClick={() => actions.openFolder(desktop.id)}
        >
          Open folder
        </button>
        {showReinstall && (
          <button
            type="button"
            className="btn sm"
            disabled={changing || !canReinstall}
            title={canReinstall ? undefined : 'No verified installer is published for this system'}
            onClick={() => actions.startInstall(desktop)}
          >
            Reinstall
          </button>
        )}
        {confirming ? (
          <button
            type="button"
            className="btn sm danger"
            onClick={() => {
              setConfirming(false);
              actions.uninstall(desktop);
            }}
          >
            Confirm uninstall
          </button>
        ) : (
          <button
            type="button"
            className="btn sm danger"
            disabled={!canUninstall}
            title={canUninstall ? undefined : NOT_AVAILABLE}
            onClick={() => setConfirming(true)}
          >
            Uninstall
          </button>
        )}
      </div>
    </section>
  );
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
  actions,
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
        <button type="button" className="link" onClick={actions.back}>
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
            <button type="button" className="btn p" disabled={primary.disabled} onClick={() => actions.runPrimaryAction(row)}>
              {primary.label}
            </button>
            {row.extraDownload && (
              <button
                type="button"
                className="btn s"
                disabled={changing || debUnderWay}
                title={changing ? DEB_WAITS : debUnderWay ? DEB_UNDER_WAY : undefined}
                onClick={() => actions.downloadDeb(desktop)}
              >
                {row.extraDownload.label}
              </button>
            )}
            {row.hasWeb && row.action.kind !== 'web' && (
              <button type="button" className="btn s" onClick={() => actions.playInBrowser(product)}>
                Play in browser
              </button>
            )}
          </div>
        </div>
      </header>
      <div className="game-columns">
        <div>
          <GameActivity key={`${identityOf(session)}/${product.id}`} productId={product.id} session={session} playtime={row.playtime} />
          <PatchNotes notes={desktop ? patchNotes?.[desktop.id] : null} />
          <AddonsAndEditions product={product} catalog={catalogue} entitlements={effectiveEntitlements} actions={actions} />
        </div>
        <div>
          {!noOptions && <DesktopBuilds options={buildOptions} changing={changing} launching={launching} desktop={desktop} actions={actions} />}
          {installed && (
            <InstalledPanel
              key={desktop.id}
              row={row}
              location={installDetails?.[desktop.id]?.location}
              capabilities={capabilities}
              showReinstall={noOptions}
              canReinstall={canReinstall}
              changing={changing}
              actions={actions}
            />
          )}
          <section className="game-panel" aria-label="Where you can play">
            <div className="panel-head">
              <h3>Where you can play</h3>
              {canCheck && noOptions && (
                <button type="button" className="link" disabled={changing} onClick={actions.checkForBuilds}>
                  Check for builds
                </button>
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
