// The maker's mark: a brass diamond cut by a dark one, with a notch for the studio's "R". Kept
// inline as a data address so the sidebar needs no extra file.
const SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">`
  + `<path d="M12 1.5 22.5 12 12 22.5 1.5 12Z" fill="#f2842f"/>`
  + `<path d="M12 6.5 17.5 12 12 17.5 6.5 12Z" fill="#141f3a"/>`
  + `<path d="M10.2 9.2h2.6a1.7 1.7 0 0 1 0 3.4h-1.1l2.2 2.6h-1.7l-2-2.4v2.4h-1.3V9.2Zm1.3 1.1v1.2h1.2a.6.6 0 0 0 0-1.2Z" fill="#f2842f"/>`
  + `</svg>`;

export const LOGO_URL = `data:image/svg+xml,${encodeURIComponent(SVG)}`;
