// The scenario runner both pages' tests share: each scenario in turn with a
// time limit, its result printed as "ok", "skip" or "FAIL", the tabs closed
// after it and the browsers at the end. A scenario that cannot run here
// throws Skip, which counts as not run, never as passed; a run in which no
// scenario passed fails, since it tested nothing.

export class Skip extends Error {}

// Runs the scenarios (each `{ name, run }`, `run(open)` opening its tabs) whose names contain `only` (all when empty) in
// `engineName`'s browsers, each within `timeout` ms, and exits: 0 when none
// failed and one passed, else 1. `browsers` maps keys to the browsers
// `open` started; `cleanUp` runs once they are closed.
export async function runScenarios({ engineName, scenarios, only = '', open, browsers, timeout, cleanUp = () => {} }) {
  const chosen = scenarios.filter(({ name }) => name.includes(only));
  const counts = { passed: 0, failed: 0, skipped: 0 };
  for (const { name, run } of chosen) {
    const started = performance.now();
    let timer;
    try {
      await Promise.race([run(open), new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`no end after ${timeout / 1000} s`)), timeout);
      })]);
      counts.passed += 1;
      console.log(`ok: ${name} (${Math.round(performance.now() - started)} ms)`);
    } catch (error) {
      if (error instanceof Skip) {
        counts.skipped += 1;
        console.log(`skip: ${name}: ${error.message}`);
      } else {
        counts.failed += 1;
        console.log(`FAIL: ${name}\n  ${String(error && error.stack || error).split('\n').slice(0, 6).join('\n  ')}`);
      }
    } finally {
      clearTimeout(timer);
    }
    for (const browser of browsers.values()) await browser.closeTabs();
  }
  for (const browser of browsers.values()) await browser.close();
  cleanUp();
  if (chosen.length === 0) console.log(`no scenario's name contains ${JSON.stringify(only)}`);
  else if (counts.passed === 0) console.log(`${engineName}: no scenario passed: the page was not tested`);
  console.log(`${engineName}: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
  process.exit(counts.failed === 0 && counts.passed > 0 ? 0 : 1);
}
