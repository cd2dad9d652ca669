// Shared by every test file. The page's tests wait for states, never for times; the only limits
// are those that stop a test that hangs, and they are set far above what any test needs, so
// that a two-core machine busy with real windows beside the tests still passes them.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  // findBy* and waitFor give up after this long without the state they wait for.
  configure({ asyncUtilTimeout: 30_000 });
}
