import { createRoot } from 'react-dom/client';
import './styles.css';

function App() {
  return <main className="frame">Rozavudi</main>;
}

const root = document.getElementById('root');
if (!root) throw new Error('missing #root');
createRoot(root).render(<App />);
