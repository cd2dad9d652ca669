// The columns that the store's offer tables share (see OfferTable).

export const nameColumn = (heading) => ({ heading, cell: (offer) => <strong>{offer.name}</strong> });
export const detailColumn = (heading) => ({ heading, cellClass: 'wrap', cell: (offer) => offer.detail });
export const PRICE_COLUMN = { heading: 'Price', headClass: 'right', cellClass: 'right', cell: (offer) => offer.price };
export const ACTIONS_COLUMN = { label: 'Actions', cellClass: 'right', cell: (offer) => offer.action };
