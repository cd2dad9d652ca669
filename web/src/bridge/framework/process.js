// The process plugin's page interface. The native side answers plugin calls only in the window
// `main`.

// Restarts the launcher; the promise does not settle normally because the page goes away.
export async function relaunch() {
  await window.__ROZAVUDI__.plugin('process', 'restart', {});
}

export async function exit(code = 0) {
  await window.__ROZAVUDI__.plugin('process', 'exit', { code });
}
