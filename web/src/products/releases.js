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
