// Figures of the page, printed, never asserted (the machines are shared):
// its size as one file and gzipped, and its start-up in headless Chromium
// by its first contentful paint and by its load event, against a bare page
// with the same six controls written by hand, as ratios measured in this
// run; and the time until its window takes input, by the page's own mark,
// against the bare page's controls, which take input once it is parsed
// (its DOM interactive). With the tools
// given, also the Node.js tool's batch time against the native tool's on
// one thread (the Node.js tool runs one).
// Usage: node startup_bench.mjs PAGE.html [LINE_MAKER NATIVE_TOOL TOOL.js]

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { launch } from './browser.mjs';

const [pageFile, maker, nativeTool, nodeTool] = process.argv.slice(2);
const rounds = 31;

const bytes = readFileSync(pageFile);
const gzipped = gzipSync(bytes, { level: 9 }).length;
console.log(`page size: ${bytes.length} bytes (${(bytes.length / 1024).toFixed(1)} KiB), ` +
            `gzipped ${gzipped} bytes (${(gzipped / 1024).toFixed(1)} KiB); goal at most 240 KiB`);

const barePage = `<!doctype html><html><head><meta charset="utf-8"><title>cable impedance calculator</title>
<style>body{margin:0;background:#3a6ea5}.window{position:absolute;left:300px;top:220px;background:#f0f0f0;
padding:0 3px 3px}.client{position:relative;width:191px;height:126px;font:11px/13px Tahoma,sans-serif}
.client>*{position:absolute;box-sizing:border-box;margin:0;font:inherit}</style></head><body>
<div class="window" role="dialog" aria-label="cable impedance calculator"><div>cable impedance calculator</div>
<div class="client">
<textarea aria-label="Results" style="left:2px;top:2px;width:185px;height:89px">Calculation formula:
Z = sqrt(1000 * L_nh / Cap_pf)

Insert L-inductivity on nH
Insert C-capacition on pF
By C.I., https://example.org/ci
</textarea>
<button style="left:2px;top:97px;width:57px;height:25px">calculate</button>
<span style="left:62px;top:102px">L(nh)/C(pf)</span>
<input aria-label="Inductance L in nH" value="207" style="left:123px;top:99px;width:31px;height:21px">
<input aria-label="Capacitance C in pF" value="68,1" style="left:156px;top:99px;width:31px;height:21px">
<button hidden style="left:123px;top:71px;width:75px;height:25px">Button2</button>
</div></div></body></html>`;

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const directory = mkdtempSync(join(tmpdir(), 'startup-'));
try {
  const bareFile = join(directory, 'bare.html');
  writeFileSync(bareFile, barePage);
  const browser = await launch();
  // The page's own marks, in milliseconds from its navigation's start: its
  // first contentful paint, its load event and when its window takes input
  // (the bare page: when it is parsed), taken in a fresh context once all
  // have come, so that none of the driver's time is in them.
  const marks = async file => {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    await page.goto(pathToFileURL(file).href);
    // goto returns after the load event; the paint may come later.
    const [paint, load, input] = await page.evaluate(bare => new Promise(resolve => {
      const look = () => {
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        const navigation = performance.getEntriesByType('navigation')[0];
        const input = bare ? navigation.domInteractive : performance.getEntriesByName('window takes input')[0]?.startTime;
        if (paint && navigation.loadEventStart > 0 && input > 0 && document.querySelector('.window:not([hidden])'))
          resolve([paint.startTime, navigation.loadEventStart, input]);
        else
          setTimeout(look, 10);
      };
      look();
    }), file === bareFile);
    await context.close();
    return { paint, load, input };
  };
  const startLoad = loadavg()[0];
  await marks(pageFile);  // the browser's own first start is not counted
  const pageMarks = [], bareMarks = [];
  for (let i = 0; i < rounds; ++i) {
    pageMarks.push(await marks(pageFile));
    bareMarks.push(await marks(bareFile));
  }
  await browser.close();
  console.log(`load average over a minute: ${startLoad.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end`);
  for (const [what, mark, goal] of [['first contentful paint', 'paint', '; goal at most 1.5'],
                                     ['load event', 'load', '; goal at most 1.5'],
                                     ['window taking input', 'input', '']]) {
    const pageTime = median(pageMarks.map(m => m[mark])), bareTime = median(bareMarks.map(m => m[mark]));
    console.log(`start-up to the ${what}, median of ${rounds}: page ${pageTime.toFixed(1)} ms, ` +
                `bare page ${bareTime.toFixed(1)} ms, ratio ${(pageTime / bareTime).toFixed(2)}${goal}`);
  }

  if (nodeTool) {
    const lines = join(directory, 'lines');
    writeFileSync(lines, execFileSync(maker, ['1000000'], { maxBuffer: 1 << 30 }));
    const batchTime = command => {
      const started = performance.now();
      execFileSync('sh', ['-c', `${command} --batch --jobs 1 --separator=. <"${lines}" >/dev/null`]);
      return performance.now() - started;
    };
    const nativeTimes = [], nodeTimes = [];
    for (let i = 0; i < 3; ++i) {
      nativeTimes.push(batchTime(`"${nativeTool}"`));
      nodeTimes.push(batchTime(`node "${nodeTool}"`));
    }
    const nativeTime = median(nativeTimes), nodeTime = median(nodeTimes);
    console.log(`batch of 1,000,000 lines, one thread, median of 3: node tool ${(nodeTime / 1000).toFixed(2)} s, ` +
                `native tool ${(nativeTime / 1000).toFixed(2)} s, ratio ${(nodeTime / nativeTime).toFixed(2)}; ` +
                'goal at most 3');
  }
} finally {
  rmSync(directory, { recursive: true, force: true });
}
