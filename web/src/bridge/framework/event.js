// Native events. The handler receives { event, payload } with the payload already parsed.

export async function listen(event, handler) {
  const shell = window.__ROZAVUDI__;
  const id = shell.listen(event, handler);
  let listening = true;
  // Ending twice must not drop an id the native side may have handed out again.
  return () => {
    if (!listening) return;
    listening = false;
    shell.unlisten(id);
  };
}
