// Smaller copies of the page's own pictures. The web view decodes a picture at its full size,
// whatever size it draws it at, so the launcher scales one of the page's pictures down when its
// address asks for a width ("?w=960"). A `srcSet` of such copies lets the web view take the
// smallest one that still covers the drawn size at the screen's pixel density.

// The embedded pictures' own widths (tools/make_art.py draws them).
export const HERO_WIDTH = 2400;
export const PRODUCT_ART_WIDTH = 1600;

// address: one of the page's own pictures, `fullWidth` pixels wide; widths: the copies to offer.
export function renditionSrcSet(address, fullWidth, widths) {
  const copies = widths.filter((width) => width < fullWidth).map((width) => `${address}?w=${width} ${width}w`);
  return [...copies, `${address} ${fullWidth}w`].join(', ');
}
