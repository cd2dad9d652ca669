// A load that asks again while the page shows it: at once, every `period` milliseconds and
// whenever the window gets the focus back. Gives the function that stops it.
export function startPoll(ask, period) {
  ask();
  const timer = setInterval(ask, period);
  window.addEventListener('focus', ask);
  return () => {
    clearInterval(timer);
    window.removeEventListener('focus', ask);
  };
}
