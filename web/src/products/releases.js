// Which release of a product the page would install, from the page state's `releases` (full
// channel), `previews` and `installs`. `state` carries those maps and `platform`.
import { artifactKeyFor } from './platform-rules.js';

const PREVIEW_VERSION = /-preview\.[0-9]+$/i;

export function installedChannel(product, installs) {
  const version = installs?.[product?.id]?.version;
  return typeof version === 'string' && PREVIEW_VERSION.test(version) ? 'preview' : 'full';
}

export function releaseFor(product, channel, state) {
  if (!product) return null;
  const chosen = channel ?? installedChannel(product, state.installs);
  const map = chosen === 'preview' ? state.previews : state.releases;
  return map?.[product.id] ?? null;
}

export function artifactFor(product, channel, state) {
  const release = releaseFor(product, channel, state);
  const key = artifactKeyFor(state.platform);
  if (!release || !key) return null;
  const artifacts = release.artifacts ?? {};
  return Object.hasOwn(artifacts, key) ? artifacts[key] ?? null : null;
}

// Whether the release manifest has answered in this session: 'answered'; 'failed' while its
// latest load failed with none answered before; else 'waiting'. `state` carries
// `manifestChecked` and `manifestFailed`.
export function manifestAnswer(state) {
  if (state.manifestChecked) return 'answered';
  return state.manifestFailed ? 'failed' : 'waiting';
}

// Whether the page has had an answer in this session on the releases of the product's installed
// channel, as manifestAnswer says it: account-gated products take them from the account lookups
// (an entry, or an answer of none: the full channel's, asked together with the preview's), every
// other product from the release manifest.
export function releaseAnswerOf(product, state) {
  if (!product.authenticatedDownload) return manifestAnswer(state);
  const channel = installedChannel(product, state.installs);
  if (releaseFor(product, channel, state)) return 'answered';
  if (state.releaseFailed?.[product.id]?.[channel]) return 'failed';
  return state.releaseChecked?.[product.id] ? 'answered' : 'waiting';
}
