export function Toast({ text }) {
  return (
    <div className="toast" role="status">
      {text}
    </div>
  );
}
