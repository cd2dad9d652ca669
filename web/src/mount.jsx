import { createRoot } from 'react-dom/client';
import { App } from './App.jsx';

export function mount(doc) {
  const element = doc.getElementById('root');
  if (!element) throw new Error('missing #root');
  createRoot(element).render(<App />);
}
