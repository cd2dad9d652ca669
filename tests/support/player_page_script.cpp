#include "support/player_page_script.hpp"

const char* const player_page_script = R"JS((window.__player ??= (() => {
  const norm = (text) => String(text ?? '').replace(/\s+/g, ' ').trim();
  const textOf = (el) => norm(el.innerText ?? el.textContent);
  const ownText = (el) =>
    norm([...el.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.textContent).join(' '));
  // The text that assistive technology reads: without the parts hidden from it (an avatar letter).
  const spokenText = (el) => {
    let text = '';
    for (const node of el.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) text += node.textContent;
      else if (node.nodeType === Node.ELEMENT_NODE && node.getAttribute('aria-hidden') !== 'true') text += spokenText(node);
    }
    return text;
  };
  const textOfIds = (ids) =>
    ids.split(/\s+/).map((id) => document.getElementById(id)).filter(Boolean).map(textOf).join(' ');

  function shown(el) {
    if (!el || !el.isConnected) return false;
    const box = el.getBoundingClientRect();
    if (box.width < 1 || box.height < 1) return false;
    for (let node = el; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse') return false;
      if (Number(style.opacity) === 0) return false;
    }
    return true;
  }

  // Wholly inside the window and inside every box that clips it (the main area scrolls by itself).
  function inView(el) {
    const box = el.getBoundingClientRect();
    let top = 0;
    let left = 0;
    let bottom = innerHeight;
    let right = innerWidth;
    for (let node = el.parentElement; node && node !== document.documentElement; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (!/auto|scroll|hidden|clip/.test(`${style.overflowX} ${style.overflowY}`)) continue;
      const clip = node.getBoundingClientRect();
      top = Math.max(top, clip.top);
      left = Math.max(left, clip.left);
      bottom = Math.min(bottom, clip.bottom);
      right = Math.min(right, clip.right);
    }
    const slack = 0.5;
    return box.top >= top - slack && box.left >= left - slack && box.bottom <= bottom + slack && box.right <= right + slack;
  }

  // How many lines the element's text takes as drawn: its line boxes, told apart by their tops.
  function linesOf(el) {
    const range = document.createRange();
    range.selectNodeContents(el);
    const tops = [];
    for (const box of range.getClientRects()) {
      if (box.width < 1 || box.height < 1) continue;
      if (!tops.some((top) => Math.abs(top - box.top) < box.height / 2)) tops.push(box.top);
    }
    return tops.length;
  }

  function describe(el) {
    if (!el || !el.tagName) return 'nothing';
    let text = el.tagName.toLowerCase();
    if (el.id) text += `#${el.id}`;
    if (typeof el.className === 'string' && el.className.trim()) text += `.${el.className.trim().split(/\s+/).join('.')}`;
    const words = textOf(el).slice(0, 60);
    return words ? `${text} "${words}"` : text;
  }

  const disabled = (el) =>
    el.disabled === true || el.getAttribute('aria-disabled') === 'true' || el.closest('fieldset:disabled') != null;

  // What a player may call the element: its accessible name and, for buttons, what it shows.
  function namesOf(el, kind) {
    const names = [];
    const labelledBy = el.getAttribute('aria-labelledby');
    if (labelledBy) names.push(textOfIds(labelledBy));
    const label = el.getAttribute('aria-label');
    if (label) names.push(label);
    if (kind === 'field') {
      for (const element of el.labels ?? []) names.push(textOf(element));
      if (el.placeholder) names.push(el.placeholder);
    } else {
      names.push(textOf(el), norm(spokenText(el)));
      // A count shown beside a label (a tab's downloads, a filter chip's games, or "?" where the
      // count is not known) is not its name.
      names.push(ownText(el), textOf(el).replace(/\s*(\d+|\?)$/, ''));
      if (el.tagName === 'INPUT') names.push(el.value);
    }
    if (el.title) names.push(el.title);
    return names.map(norm).filter(Boolean);
  }

  const ROLES = {
    button:
      'button, [role=button], a[href], [role=link], [role=tab], input[type=button], input[type=submit], summary',
    field:
      'input:not([type=hidden]):not([type=button]):not([type=submit]):not([type=reset]):not([type=checkbox])' +
      ':not([type=radio]), textarea, select, [contenteditable=""], [contenteditable=true], [role=textbox], [role=searchbox]',
    heading: 'h1, h2, h3, h4, h5, h6, [role=heading]',
  };
  const CARDS = 'article, section, li, tr, [role=group], [role=region], [role=listitem], [role=row], [role=article]';
  const TITLES = 'h1, h2, h3, h4, h5, h6, [role=heading], strong, b, caption, legend, [class*=title]';
  const ROWS = 'tr, [role=row]';
  // A header or footer is the page's banner or bottom bar unless it belongs to a section.
  const outermost = (el) => el.parentElement?.closest('article, aside, main, nav, section') == null;
  const landmarks = (selector, role) =>
    [...document.querySelectorAll(selector)].filter((el) => el.getAttribute('role') === role || outermost(el));
  const REGIONS = {
    page: () => [document.body],
    sidebar: () => landmarks('[role=banner], header', 'banner'),
    'status bar': () => landmarks('[role=contentinfo], footer', 'contentinfo'),
    'main area': () => [...document.querySelectorAll('[role=main], main')],
    toast: () => [...document.querySelectorAll('.toast')],
    dialog: () => [...document.querySelectorAll('dialog[open], [role=dialog], [role=alertdialog]')],
    card: (title) => {
      const cards = new Set();
      for (const heading of document.querySelectorAll(TITLES)) {
        const card = textOf(heading) === title ? heading.closest(CARDS) : null;
        if (card) cards.add(card);
      }
      return [...cards];
    },
    row: (text) => {
      const rows = [...document.querySelectorAll(ROWS)].filter((row) => textOf(row).includes(norm(text)));
      return rows.filter((row) => !rows.some((other) => other !== row && row.contains(other)));
    },
  };

  const regionsOf = (region) => REGIONS[region.kind](region.title).filter(shown);

  function find(target) {
    const hits = new Set();
    for (const region of regionsOf(target.region)) {
      if (target.kind === 'text') {
        const holds = (el) => textOf(el).includes(target.name);
        for (const el of [region, ...region.querySelectorAll('*')])
          if (holds(el) && ![...el.children].some(holds)) hits.add(el);
      } else {
        for (const el of region.querySelectorAll(ROLES[target.kind])) {
          const names = target.kind === 'heading' ? [textOf(el)] : namesOf(el, target.kind);
          if (names.includes(target.name)) hits.add(el);
        }
      }
    }
    return [...hits].filter(shown);
  }

  // Every toast text in the order shown; a text shown again after it went away counts again.
  const toasts = [];
  let toastShown = null;
  const noteToast = () => {
    const el = document.querySelector('.toast');
    const text = el ? textOf(el) : null;
    if (text && text !== toastShown) toasts.push(text);
    toastShown = text;
  };
  new MutationObserver(noteToast).observe(document.documentElement, {
    childList: true,
    subtree: true,
    characterData: true,
  });
  noteToast();

  // What a press landed on, as it was at that moment (a press often changes it): the names of the
  // button it is part of, the titles of the cards around it and the other regions that held it.
  function pressed(el) {
    const button = el?.closest?.(ROLES.button) ?? null;
    const cards = [];
    for (let card = el?.closest?.(CARDS); card; card = card.parentElement?.closest(CARDS)) {
      for (const title of card.querySelectorAll(TITLES)) if (title.closest(CARDS) === card) cards.push(textOf(title));
    }
    const regions = Object.keys(REGIONS).filter((kind) => !['card', 'row'].includes(kind) && REGIONS[kind]().some((region) => region.contains(el)));
    const row = el?.closest?.(ROWS);
    return { names: button ? namesOf(button, 'button') : [], cards, row: row ? textOf(row) : '', regions };
  }

  // The element about to be clicked, and the clicks that the page received since. A disabled
  // control gets no click, but the pointer's press and release reach the page all the same: what
  // each press landed on is noted.
  let armed = null;
  let clicks = [];
  let presses = [];
  let releases = 0;
  document.addEventListener('click', (event) => clicks.push(event.target), true);
  window.addEventListener('pointerdown', (event) => presses.push(pressed(event.target)), true);
  // The window's own focus events (the player coming back to it), not those of its controls.
  let windowFocuses = 0;
  window.addEventListener('focus', (event) => event.target === window && windowFocuses++, true);
  window.addEventListener('pointerup', () => releases++, true);

  // The one element the target names, or why there is none.
  function only(target) {
    const found = find(target);
    if (found.length === 0) return { reason: 'it is not shown' };
    if (found.length > 1) return { reason: `${found.length} things match: ${found.slice(0, 3).map(describe).join('; ')}` };
    return { el: found[0] };
  }

  // Where to click the element, `right` and `down` CSS pixels from its centre, once that point is
  // inside the window and the element is enabled (unless the player means to click it anyway) and
  // on top there.
  function pointOn(el, anyway, right = 0, down = 0) {
    const box = el.getBoundingClientRect();
    const x = box.left + box.width / 2 + right;
    const y = box.top + box.height / 2 + down;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight)
      return { reason: `the point (${Math.round(x)}, ${Math.round(y)}) is outside the window` };
    if (disabled(el) && !anyway) return { reason: 'it is disabled' };
    const top = document.elementFromPoint(x, y);
    if (!top || !(top === el || el.contains(top))) return { reason: `${describe(top)} covers it` };
    return { x, y };
  }

  // The clicks about to come are aimed at `el`: what reaches the page is counted afresh.
  function arm(el) {
    armed = el;
    clicks = [];
    presses = [];
    releases = 0;
  }

  return {
    // Where to click, once the target is the only match, scrolled into view, enabled (unless the
    // player means to click it anyway) and on top.
    probe(target, anyway = false) {
      const { el, reason } = only(target);
      if (!el) return { ok: false, reason };
      el.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
      const point = pointOn(el, anyway);
      if (point.reason) return { ok: false, reason: point.reason };
      arm(el);
      return { ok: true, x: point.x, y: point.y, ratio: devicePixelRatio, toasts: toasts.length };
    },
    probeAnyway(target) {
      return this.probe(target, true);
    },
    // Where to click for each of a run of clicks ({ target, right, down }), all as shown at once:
    // the first target is scrolled into view, and every point must be clickable as probe() asks.
    probeRun(run) {
      const els = [];
      for (const { target } of run) {
        const { el, reason } = only(target);
        if (!el) return { ok: false, reason: `${target.name}: ${reason}` };
        els.push(el);
      }
      els[0].scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
      const points = [];
      for (const [index, { target, right, down }] of run.entries()) {
        const point = pointOn(els[index], false, right, down);
        if (point.reason) return { ok: false, reason: `${target.name}: ${point.reason}` };
        points.push({ x: point.x, y: point.y });
      }
      arm(els[0]);
      return { ok: true, points, ratio: devicePixelRatio, toasts: toasts.length };
    },
    // Whether press number `index` (0 the first) since the clicks were aimed landed on the target
    // (a button) as it was at that moment.
    pressedOn([index, target]) {
      const press = presses[index];
      if (!press || target.kind !== 'button' || !press.names.includes(target.name)) return false;
      if (target.region.kind === 'card') return press.cards.includes(target.region.title);
      if (target.region.kind === 'row') return press.row.includes(norm(target.region.title));
      return press.regions.includes(target.region.kind);
    },
    released() {
      return releases > 0;
    },
    releaseCount() {
      return releases;
    },
    clickOutcome() {
      if (clicks.length === 0) return { arrived: false };
      const [el] = clicks;
      return { arrived: true, hit: armed === el || armed.contains(el), target: describe(el) };
    },
    armedField() {
      return armed ? { focused: document.activeElement === armed, value: armed.value ?? null } : null;
    },
    // What the target shows; as strict as probe(): several matches are reported, not read.
    state(target) {
      const found = find(target);
      if (found.length === 0) return null;
      if (found.length > 1) return { count: found.length, matches: found.slice(0, 3).map(describe) };
      const [el] = found;
      return {
        count: 1,
        label: textOf(el),
        enabled: !disabled(el),
        value: el.value ?? null,
        tooltip: el.title || null,
        inView: inView(el),
        lines: linesOf(el),
        focused: document.activeElement === el,
      };
    },
    // Scrolls the target into the middle of what is shown, as a player turns the wheel to it.
    reveal(target) {
      const found = find(target);
      if (found.length !== 1) return false;
      found[0].scrollIntoView({ block: 'center', inline: 'nearest', behavior: 'instant' });
      return true;
    },
    windowFocus() {
      return { focused: document.hasFocus(), focuses: windowFocuses };
    },
    read(region) {
      return regionsOf(region).map((el) => el.innerText).join('\n');
    },
    cells(region) {
      const [row] = regionsOf(region);
      return row?.cells ? [...row.cells].map(textOf) : [];
    },
    shows([text, region]) {
      return regionsOf(region).some((el) => textOf(el).includes(norm(text)));
    },
    toastsSince(count) {
      return toasts.slice(count);
    },
    toastCount() {
      return toasts.length;
    },
    viewport() {
      return [innerWidth, innerHeight];
    },
    rendered() {
      return document.readyState === 'complete' && (document.getElementById('root')?.childElementCount ?? 0) > 0;
    },
  };
})()))JS";
