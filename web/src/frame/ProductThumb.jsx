import { PRODUCT_ART_WIDTH, renditionSrcSet } from '../lib/renditions.js';

// The 64 by 38 thumbnail covers its box with a 2:1 picture, so it draws the picture at most 76
// pixels wide: a small copy serves, not the full picture.
const THUMB_COPY_WIDTHS = [80, 160, 320];

// The small picture at the head of a list row; a monogram stands in for a missing picture.
export function ProductThumb({ product }) {
  if (product.art) {
    return (
      <img
        className="thumb"
        srcSet={renditionSrcSet(product.art, PRODUCT_ART_WIDTH, THUMB_COPY_WIDTHS)}
        sizes="76px"
        src={product.art}
        alt=""
      />
    );
  }
  return (
    <span className="thumb mono" style={{ color: product.accent }} aria-hidden="true">
      {product.mark}
    </span>
  );
}
