// The page's root. For now a plain frame: the screens are added on top of it.
export function App() {
  return (
    <div className="app">
      <main className="page">
        <h1>Rozavudi</h1>
      </main>
    </div>
  );
}
