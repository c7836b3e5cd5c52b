// Figures of the cable list page, printed, never asserted (the machines are
// shared): its size; its time from choosing a cable list of 1,000,000 rows
// (names and notes, some quoted: about 30 MB) to the last row computed, in
// headless Chromium, against the Node.js tool's batch on the same file in
// the same run (medians, the runs alternating); and the
// peak memory of the page's renderer process against that of a bare page
// that reads the same file by the same stream, and that of the page itself
// with no list (its WebAssembly compiled, its controls drawn).
// Usage: node cable_list_bench.mjs PAGE.html LIST_MAKER TOOL.js

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [pageFile, maker, nodeTool] = process.argv.slice(2);
if (!nodeTool) {
  console.error('usage: node cable_list_bench.mjs PAGE.html LIST_MAKER TOOL.js');
  process.exit(2);
}
const rounds = 5;
const rows = 1000000;

const size = readFileSync(pageFile).length;
console.log(`page size: ${size} bytes (${(size / 1024).toFixed(1)} KiB); goal at most 240 KiB`);

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The peak resident memory (VmHWM) of the renderer processes below `pid`,
// the largest of them, in KiB; with that renderer's resident memory now in
// anonymous pages (its own data) and in pages of files (the browser's code).
function rendererMemory(pid) {
  let peak = 0, anon = 0, file = 0;
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!cmdline.includes('--type=renderer') || !descends(Number(entry), pid)) continue;
      const hwm = Number(status.match(/VmHWM:\s+(\d+)/)[1]);
      if (hwm <= peak) continue;
      peak = hwm;
      anon = Number(status.match(/RssAnon:\s+(\d+)/)[1]);
      file = Number(status.match(/RssFile:\s+(\d+)/)[1]);
    } catch {
      // gone meanwhile
    }
  }
  return { peak, anon, file };
}
const rendererPeak = pid => rendererMemory(pid).peak;
function descends(pid, ancestor) {
  for (let p = pid; p > 1;) {
    if (p === ancestor) return true;
    p = Number(readFileSync(`/proc/${p}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
  }
  return false;
}

function launch() {
  return puppeteer.launch({
    headless: true, executablePath: 'chromium',
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
}

// The page in a browser of its own: the time from the file's choice to its
// last row, and the renderer's peak memory.
async function pageRun(file) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(pageFile).href);
    await page.waitForSelector('body[data-state="ready"]');
    await page.evaluate(() => document.getElementById('file').addEventListener('change', () => {
      window.chosenAt = performance.now();
    }, { capture: true }));
    await (await page.$('#file')).uploadFile(file);
    await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 300000, polling: 50 });
    const [chosen, done, status, heap] = await page.evaluate(() => [
      window.chosenAt, Number(document.body.dataset.doneAt), document.getElementById('status').textContent,
      Module.HEAPU8.length]);
    if (status !== `${rows} rows: ${rows} computed, 0 failed.`) throw new Error(`the page says ${status}`);
    return { ms: done - chosen, ...rendererMemory(browser.process().pid), heap };
  } finally {
    await browser.close();
  }
}

// A bare page that reads the same file by the same stream and keeps
// nothing: the floor of the page's memory (the browser's own and the
// file's reading).
const streamPage = `<!doctype html><title>bare</title><input type="file" id="file"><script>
document.getElementById('file').addEventListener('change', async function() {
  var reader = this.files[0].stream().getReader();
  while (!(await reader.read()).done) {}
  document.body.dataset.state = 'done';
});
</script>`;
// The page loaded and ready, with no list chosen.
async function idleRun() {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(pageFile).href);
    await page.waitForSelector('body[data-state="ready"]');
    return rendererPeak(browser.process().pid);
  } finally {
    await browser.close();
  }
}
async function bareRun(file) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`data:text/html,${encodeURIComponent(streamPage)}`);
    await (await page.$('#file')).uploadFile(file);
    await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 300000, polling: 50 });
    return rendererPeak(browser.process().pid);
  } finally {
    await browser.close();
  }
}

function toolRun(file) {
  const started = performance.now();
  const run = spawnSync('node', [nodeTool, '--batch', '--delimiter', ',', '--header', '--columns', '2,3',
                                 '--output', 'csv', file],
                        { maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`${nodeTool}: ${run.stderr}`);
  return performance.now() - started;
}

const directory = mkdtempSync(join(tmpdir(), 'cable-list-bench-'));
try {
  const file = join(directory, 'cables.csv');
  writeFileSync(file, execFileSync(maker, [String(rows)], { maxBuffer: 1 << 30 }));
  const pageTimes = [], toolTimes = [], peaks = [], anons = [], files = [], bares = [], idles = [], heaps = [];
  for (let round = 0; round < rounds; ++round) {
    const run = await pageRun(file);
    pageTimes.push(run.ms);
    peaks.push(run.peak);
    anons.push(run.anon);
    files.push(run.file);
    heaps.push(run.heap);
    toolTimes.push(toolRun(file));
    bares.push(await bareRun(file));
    idles.push(await idleRun());
  }
  const pageMs = median(pageTimes), toolMs = median(toolTimes);
  console.log(`${rows} rows (${readFileSync(file).length} bytes), medians of ${rounds}:`);
  console.log(`  page, choosing the file to the last row: ${pageMs.toFixed(0)} ms; Node tool --output csv: ` +
              `${toolMs.toFixed(0)} ms; ratio ${(pageMs / toolMs).toFixed(2)} (goal at most 3)`);
  const peak = median(peaks), bare = median(bares), idle = median(idles);
  console.log(`  renderer peak memory: page ${(peak / 1024).toFixed(1)} MiB, a bare page reading the file ` +
              `${(bare / 1024).toFixed(1)} MiB, the page with no list ${(idle / 1024).toFixed(1)} MiB, ` +
              `ratio ${(peak / bare).toFixed(2)} (goal: the page at most 200 MiB); WebAssembly memory ` +
              `${(median(heaps) / 1048576).toFixed(1)} MiB`);
  console.log(`  the page's renderer at the end: ${(median(anons) / 1024).toFixed(1)} MiB resident in its own ` +
              `(anonymous) pages, ${(median(files) / 1024).toFixed(1)} MiB in pages of files (the browser's code)`);
} finally {
  rmSync(directory, { recursive: true, force: true });
}
