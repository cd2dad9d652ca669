// Every native call and request of the page answers late and in any order. A load runs afresh
// whenever its inputs change, and an answer counts only while the run that asked is the latest:
// a run that newer inputs (or the page's removal) replaced changes nothing.
import { useEffect } from 'react';

const ignore = () => {};

// One run of a load. `apply` hands a promise's answer (or failure) on while the run is the latest;
// `applyNewest` does so for a run that asks more than once, as a poll does, and only while no later
// request of the run has started; `hold` ends a subscription together with the run.
export function startRun() {
  let live = true;
  let requests = 0;
  const stops = [];
  const apply = (promise, onAnswer, onFailure = ignore) => {
    promise.then(
      (answer) => {
        if (live) onAnswer(answer);
      },
      (failure) => {
        if (live) onFailure(failure);
      },
    );
  };
  return {
    get live() {
      return live;
    },
    apply,
    applyNewest(promise, onAnswer, onFailure = ignore) {
      requests += 1;
      const request = requests;
      const newest = () => request === requests;
      apply(
        promise,
        (answer) => {
          if (newest()) onAnswer(answer);
        },
        (failure) => {
          if (newest()) onFailure(failure);
        },
      );
    },
    // subscription: a promise of the function that ends it. Ended at once when it comes after
    // the run.
    hold(subscription) {
      subscription.then((stop) => {
        if (live) stops.push(stop);
        else stop();
      }, ignore);
    },
    end() {
      live = false;
      for (const stop of stops.splice(0)) stop();
    },
  };
}

// load(run) starts one run and may give back a cleanup for its timers and listeners. inputs are
// the values that the load reads, as an effect's dependencies (the linter checks them where the
// hook is called); reruns are values that it does not read but whose change is to ask again (a
// retry count, a player's "Check for builds"). A change of either starts a new run; the page's
// removal ends the last.
export function useLatestLoad(load, inputs, reruns = []) {
  useEffect(() => {
    const run = startRun();
    const cleanup = load(run);
    return () => {
      run.end();
      cleanup?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `load` is new on every render; what it reads is checked as `inputs` at the caller.
  }, [...inputs, ...reruns]);
}
