// What the library and a game page say while nobody knows what the player owns (purchasesUnknown),
// with the way to ask the platform again.
//
// Props: children (what follows the sentence on this screen), onRefresh() ("Refresh purchases").
import { PURCHASES_UNCHECKED } from '../frame/purchases-unchecked.js';
import './library.css';

export function UncheckedPurchases({ children, onRefresh }) {
  return (
    <div className="note unchecked-purchases">
      <span>
        {PURCHASES_UNCHECKED} {children}
      </span>
      <button type="button" className="btn sm" onClick={onRefresh}>
        Refresh purchases
      </button>
    </div>
  );
}
