// The small picture at the head of a list row; a monogram stands in for a missing picture.
export function ProductThumb({ product }) {
  if (product.art) return <img className="thumb" src={product.art} alt="" />;
  return (
    <span className="thumb mono" style={{ color: product.accent }} aria-hidden="true">
      {product.mark}
    </span>
  );
}
