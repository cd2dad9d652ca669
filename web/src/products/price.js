// cents: hundredths of the currency unit; currency: the catalogue's code ("usd").
export function formatPrice(cents, currency) {
  const code = String(currency ?? '').toUpperCase();
  const amount = Number(cents) / 100;
  try {
    return new Intl.NumberFormat('en-US', { style: 'currency', currency: code }).format(amount);
  } catch {
    // The catalogue may carry any text as its currency; an unknown code must not stop the page.
    return `${amount.toFixed(2)} ${code}`.trim();
  }
}
