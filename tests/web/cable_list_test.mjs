// Drives the cable list page in one browser engine as a user would: a file
// chosen, dropped or pasted, the settings changed, the table scrolled, the
// downloads taken, by mouse, touch or the keyboard alone. The downloads are
// compared byte for byte with the native tool's output on the same file.
// Usage: node cable_list_test.mjs --engine chromium|firefox|webkit --reference TOOL
//        --make-lines MAKE_CABLE_LINES --fixtures DIRECTORY [--screenshots DIRECTORY] PAGE.html
// DIRECTORY of the fixtures: the German and the US list (tests/web/cable-list).
// Prints one line per scenario and exits non-zero when any fails, or when
// none passed.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { engines } from './engines.mjs';
import { runScenarios, Skip } from './scenarios.mjs';

const { values: options, positionals: [pageFile] } = parseArgs({
  options: {
    engine: { type: 'string' }, reference: { type: 'string' }, 'make-lines': { type: 'string' },
    fixtures: { type: 'string' }, screenshots: { type: 'string' },
  },
  allowPositionals: true,
});
const engine = engines[options.engine];
if (!pageFile || !engine || !options.reference || !options['make-lines'] || !options.fixtures) {
  console.error('usage: node cable_list_test.mjs --engine chromium|firefox|webkit --reference TOOL ' +
                '--make-lines MAKE_CABLE_LINES --fixtures DIRECTORY [--screenshots DIRECTORY] PAGE.html');
  process.exit(2);
}

const fixtures = options.fixtures;
const work = mkdtempSync(join(tmpdir(), 'cable-list-'));
const german = join(fixtures, 'de_cables.csv');
const us = join(fixtures, 'us_cables.csv');
const phone = { width: 390, height: 844, ratio: 3, phone: true };


// The tool's output on `file` with its options; it exits with 1 when a row
// failed, and that output is as good.
function tool(file, ...args) {
  const run = spawnSync(options.reference, ['--batch', ...args, file], { maxBuffer: 1 << 30 });
  if (run.status !== 0 && run.status !== 1) throw new Error(`${options.reference}: ${run.stderr}`);
  return run.stdout.toString('latin1');
}

// A file chosen with the file picker: puppeteer sets an input's files,
// WebDriver sends the path to it as keys.
async function choose(tab, file) {
  if (tab.page) {
    await (await tab.page.$('#file')).uploadFile(file);
    return;
  }
  const element = await tab.command('POST', '/element', { using: 'css selector', value: '#file' });
  await tab.command('POST', `/element/${Object.values(element)[0]}/value`, { text: file });
}

const state = tab => tab.evaluate(() => document.body.dataset.state);
async function computed(tab, timeout = 20000) {
  await tab.waitFor(() => ['done', 'failed'].includes(document.body.dataset.state), null, timeout);
}
const text = (tab, selector) => tab.evaluate(s => document.querySelector(s).textContent, selector);

// The table's drawn rows, each a list of its cells' texts.
const drawnRows = tab => tab.evaluate(() =>
  [...document.querySelectorAll('#rows tr:not(.spacer)')].map(tr => [...tr.cells].map(td => td.textContent)));
const names = tab => tab.evaluate(() => [...document.querySelectorAll('#names th')].map(th => th.textContent));

// The settings as the page shows them.
const shownSettings = tab => tab.evaluate(() => ({
  delimiter: document.getElementById('delimiter').value, header: document.getElementById('header').checked,
  inductance: document.getElementById('inductance').value, capacitance: document.getElementById('capacitance').value,
  separator: document.getElementById('separator').value,
}));

// A select or checkbox changed as a user would change it.
function change(tab, selector, value) {
  return tab.evaluate(([s, v]) => {
    const control = document.querySelector(s);
    if (control.type === 'checkbox') control.checked = v;
    else control.value = v;
    control.dispatchEvent(new Event('change', { bubbles: true }));
  }, [selector, value]);
}

// The downloads are caught where the page hands them to the browser: the
// blob made into a URL and the link's name.
function catchDownloads(tab) {
  return tab.evaluate(() => {
    window.caught = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = blob => {
      window.caught.push({ blob });
      return make.call(URL, blob);
    };
    HTMLAnchorElement.prototype.click = function() { window.caught[window.caught.length - 1].name = this.download; };
  });
}
async function download(tab, button, keyboard = false) {
  if (keyboard) await tab.keys('Enter');
  else await tab.click(button);
  await tab.waitFor(() => window.caught.length > 0 && window.caught[window.caught.length - 1].name, null, 60000);
  return tab.evaluate(async () => {
    const { blob, name } = window.caught.pop();
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { name, bytes: binary };
  });
}

const scenarios = [];
function scenario(name, run) { scenarios.push({ name, run }); }

scenario('de-DE: a German list chosen, its settings guessed, its downloads the tool\'s bytes', async open => {
  const tab = await open({ locale: 'de-DE' });
  await choose(tab, german);
  await computed(tab);
  assert.deepEqual(await shownSettings(tab),
                   { delimiter: '59', header: true, inductance: '1', capacitance: '2', separator: ',' });
  assert.equal(await text(tab, '#status'), '5 rows: 3 computed, 2 failed.');
  assert.deepEqual(await names(tab), ['#', 'Status', 'Kabel', 'L in nH/m', 'C in pF/m', 'Bemerkung',
                                      'Impedance / Ω', 'Rounded / Ω', 'Error']);
  const rows = await drawnRows(tab);
  assert.deepEqual(rows[0], ['1', '✓ OK', 'Koax Ärger', '207', '68,1', '50 Ω, dünn', '55,1329989851134', '55', '']);
  assert.deepEqual(rows[1].slice(2, 8), ['Flach; "breit"', '835,2', '160,80', 'zwei\r\nZeilen', '72,0696180838103', '72']);
  // A failed row says so in words, not by its colour alone.
  assert.deepEqual(rows[3], ['4', '✗ Failed', 'Straße 7', 'abc', '68,1', 'kein Wert', '', '',
                             '\'abc\' is not a valid floating point value.']);
  await catchDownloads(tab);
  const csv = await download(tab, '#download-csv');
  assert.equal(csv.name, 'de_cables-impedance.csv');
  assert.equal(csv.bytes, tool(german, '--delimiter', ';', '--header', '--columns', '2,3', '--separator', ',',
                               '--output', 'csv'));
  const json = await download(tab, '#download-json');
  assert.equal(json.name, 'de_cables-impedance.jsonl');
  assert.equal(json.bytes, tool(german, '--delimiter', ';', '--header', '--columns', '2,3', '--separator', ',',
                                '--output', 'json'));
});

scenario('en-US: a US list, then the settings changed, each computed again at once', async open => {
  const tab = await open({ locale: 'en-US' });
  await choose(tab, us);
  await computed(tab);
  assert.deepEqual(await shownSettings(tab),
                   { delimiter: '44', header: true, inductance: '1', capacitance: '2', separator: '.' });
  assert.equal(await text(tab, '#status'), '6 rows: 3 computed, 3 failed.');
  await catchDownloads(tab);
  assert.equal((await download(tab, '#download-csv')).bytes,
               tool(us, '--delimiter', ',', '--header', '--columns', '2,3', '--output', 'csv'));
  // No header: its row is one more, and fails.
  await change(tab, '#header', false);
  await computed(tab);
  assert.equal(await text(tab, '#status'), '7 rows: 3 computed, 4 failed.');
  assert.equal((await drawnRows(tab))[0][2], 'Cable');
  // L and C swapped, and a ';' delimiter that splits nothing: each a new table.
  await change(tab, '#header', true);
  await computed(tab);
  await change(tab, '#inductance', '2');
  await computed(tab);
  await change(tab, '#capacitance', '1');
  await computed(tab);
  assert.equal((await drawnRows(tab))[0][6], '20');
  assert.equal((await download(tab, '#download-csv')).bytes,
               tool(us, '--delimiter', ',', '--header', '--columns', '3,2', '--output', 'csv'));
  await change(tab, '#delimiter', '59');
  await computed(tab);
  assert.equal((await download(tab, '#download-csv')).bytes,
               tool(us, '--delimiter', ';', '--header', '--columns', '3,2', '--output', 'csv'));
});

scenario('a pasted text and a dropped file', async open => {
  const tab = await open({});
  await tab.evaluate(() => {
    const paste = document.getElementById('paste');
    paste.value = '207\t68.1\n250\t100\n5\t0\n';
    paste.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await tab.click('#compute-paste');
  await computed(tab);
  assert.equal((await shownSettings(tab)).delimiter, '9');
  assert.equal(await text(tab, '#status'), '3 rows: 2 computed, 1 failed.');
  assert.deepEqual((await drawnRows(tab)).map(row => row.slice(4)),
                   [['55.1329989851134', '55', ''], ['50', '50', ''], ['', '', 'Floating point division by zero.']]);
  await tab.evaluate(bytes => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'dropped.csv'));
    document.getElementById('rows').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                                         cancelable: true }));
  }, readFileSync(us, 'utf8'));
  await tab.waitFor(() => document.getElementById('status').textContent.startsWith('6 rows'));
  await catchDownloads(tab);
  const csv = await download(tab, '#download-csv');
  assert.equal(csv.name, 'dropped-impedance.csv');
  assert.equal(csv.bytes, tool(us, '--delimiter', ',', '--header', '--columns', '2,3', '--output', 'csv'));
});

// Every control has a name a screen reader says, and the results are a
// table whose columns are named by their headers.
scenario('every control named for screen readers; the table with its column headers', async open => {
  const tab = await open({});
  await tab.evaluate(() => {
    const paste = document.getElementById('paste');
    paste.value = 'Name\tL\tC\nRG-58\t250\t100\n';
    paste.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await tab.click('#compute-paste');
  await computed(tab);
  // A control without a label of its own (a label holding it, or one that
  // names it) or an aria-label has no name.
  assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('input, select, textarea, progress')]
    .filter(control => !control.getAttribute('aria-label') &&
                       ![...control.labels].some(label => label.textContent.trim() !== ''))
    .map(control => control.id)), []);
  for (const [role, name] of [['button', 'Compute the pasted list'], ['textbox', 'or paste the list here'],
                              ['checkbox', 'First row is a header'], ['button', 'Download CSV'],
                              ['button', 'Download JSON Lines'], ['table', 'Results']]) {
    assert.ok(await tab.accessible(role, name) > 0, `no ${role} named ${name}`);
  }
  // WebKitWebDriver gives every header cell an empty computed label, so
  // there the headers are checked by their texts.
  const headers = await tab.evaluate(() => [...document.querySelectorAll('#table thead th')].map(th => th.textContent));
  for (const name of ['Name', 'L', 'C']) {
    assert.ok(headers.includes(name), `no header ${name} in ${headers}`);
    if (engine.name !== 'webkit') assert.ok(await tab.accessible('columnheader', name) > 0, `no columnheader ${name}`);
  }
});

scenario('the picture: min, median and max, the rows outside a tolerance', async open => {
  const tab = await open({ locale: 'de-DE' });
  await choose(tab, german);
  await computed(tab);
  assert.match(await text(tab, '#picture-text'), /min 55,1329989851134 Ω, median 72,0696180838103 Ω, max 187,515765102997 Ω/);
  assert.ok(await tab.evaluate(() => document.querySelectorAll('#histogram rect.bar').length) >= 2);
  await tab.evaluate(() => {
    const nominal = document.getElementById('nominal');
    nominal.value = '60';
    nominal.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await text(tab, '#outside'), '2 of 3 rows outside 60 Ω ± 10 %.');
  assert.equal(await tab.evaluate(() => document.querySelectorAll('#histogram line.nominal').length), 1);
  await tab.evaluate(() => {
    const tolerance = document.getElementById('tolerance');
    tolerance.value = '25,5';
    tolerance.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await text(tab, '#outside'), '1 of 3 rows outside 60 Ω ± 25,5 %.');
});

scenario('keyboard only: paste, compute, change a setting, scroll, download', async open => {
  const tab = await open({});
  await tab.evaluate(() => document.getElementById('paste').focus());
  const lines = Array.from({ length: 200 }, (_, i) => `${200 + i},${50 + i % 7}`).join('\n');
  for (const line of ['L,C', ...lines.split('\n').slice(0, 3)]) {
    await tab.type(line);
    await tab.keys('Enter');
  }
  // The rest by value: typing 200 lines key by key takes long on WebDriver.
  await tab.evaluate(rest => { document.getElementById('paste').value += rest; }, lines.split('\n').slice(3).join('\n'));
  await tab.keys('Tab', 'Enter');
  await computed(tab);
  assert.equal(await text(tab, '#status'), '200 rows: 200 computed, 0 failed.');
  // To the delimiter: the header box, then back, a key changes it.
  await tab.keys('Tab');
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'delimiter');
  await tab.keys('Tab', 'Space');
  await computed(tab);
  assert.equal(await text(tab, '#status'), '201 rows: 200 computed, 1 failed.');
  await tab.keys('Space');
  await computed(tab);
  // On to the table, scrolled by keys.
  for (let i = 0; i < 12 && await tab.evaluate(() => document.activeElement.id) !== 'download-csv'; ++i) await tab.keys('Tab');
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'download-csv');
  await catchDownloads(tab);
  const csv = await download(tab, null, true);
  assert.ok(csv.bytes.startsWith('L,C,root,ohms,error\n200,50,63.2455532033676,63,\n'), csv.bytes.slice(0, 80));
  await tab.keys('Tab', 'Tab');
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'scroller');
  // WebDriver knows End only by its code point.
  await tab.keys(tab.page ? 'End' : '\uE010');
  await tab.waitFor(() => {
    const rows = document.querySelectorAll('#rows tr:not(.spacer)');
    return rows.length > 0 && rows[rows.length - 1].cells[0].textContent === '200';
  });
});

scenario('a phone: settings and table without zooming', async open => {
  const tab = await open({ ...phone, locale: 'de-DE' });
  await choose(tab, german);
  await computed(tab);
  assert.equal(await text(tab, '#status'), '5 rows: 3 computed, 2 failed.');
  const fits = await tab.evaluate(() => {
    const right = id => document.getElementById(id).getBoundingClientRect().right;
    return { page: document.documentElement.scrollWidth, settings: right('settings'), table: right('scroller'),
             width: innerWidth };
  });
  assert.ok(fits.page <= fits.width && fits.settings <= fits.width && fits.table <= fits.width, JSON.stringify(fits));
  if (options.screenshots) await tab.screenshot(join(options.screenshots, 'screenshot-cable-list-phone.png'));
});

// A finger drags a long table up: it scrolls, and the rows drawn follow.
scenario('a phone: the table scrolled by touch', async open => {
  // WebKitWebDriver has no touch; Firefox's driver sends touch events but
  // never scrolls by them (its scrollTop stays 0).
  if (!engine.touch || engine.name === 'firefox') throw new Skip(`${engine.name}'s driver does not scroll by touch`);
  const tab = await open(phone);
  await tab.evaluate(rows => { document.getElementById('paste').value = rows; },
                     Array.from({ length: 500 }, (_, i) => `${200 + i};${50 + i % 7}`).join('\n'));
  await tab.click('#compute-paste', 'touch');
  await computed(tab);
  assert.equal(await text(tab, '#status'), '500 rows: 500 computed, 0 failed.');
  await tab.evaluate(() => document.getElementById('scroller').scrollIntoView());
  const [x, y] = await tab.centre('#scroller');
  await tab.pointer('touch', Array.from({ length: 11 }, (_, i) => [x, y + 100 - 20 * i]));
  await tab.waitFor(() => document.getElementById('scroller').scrollTop > 0 &&
                          document.querySelector('#rows tr:not(.spacer)').cells[0].textContent !== '1');
});

scenario('1,000,000 rows: progress, cancel, then all of them, scrolled to the end', async open => {
  const big = join(work, 'million.tsv');
  writeFileSync(big, execFileSync(options['make-lines'], ['1000000'], { maxBuffer: 1 << 30 }));
  const tab = await open({});
  await choose(tab, big);
  // Cancel is pressed from within the page in the same turn that sees the
  // reading under way: a driver's click can come after a fast engine read
  // the whole file.
  await tab.waitFor(() => {
    const cancel = document.getElementById('cancel');
    if (!(document.getElementById('progress').value > 0 && document.body.dataset.state === 'reading' && !cancel.hidden))
      return false;
    cancel.click();
    return true;
  }, null, 20000);
  assert.equal(await state(tab), 'cancelled');
  assert.match(await text(tab, '#status'), /^Cancelled: \d+ rows: \d+ computed, 0 failed\.$/);
  const shown = Number((await text(tab, '#status')).match(/(\d+) rows/)[1]);
  assert.ok(shown > 0 && shown < 1000000, String(shown));
  // A setting changed reads the whole list again.
  await change(tab, '#header', false);
  await computed(tab, 120000);
  assert.equal(await text(tab, '#status'), '1000000 rows: 1000000 computed, 0 failed.');
  await tab.evaluate(() => { const s = document.getElementById('scroller'); s.scrollTop = s.scrollHeight; });
  await tab.waitFor(() => {
    const rows = document.querySelectorAll('#rows tr:not(.spacer)');
    return rows.length > 0 && rows[rows.length - 1].cells[0].textContent === '1000000';
  });
  const last = (await drawnRows(tab)).pop();
  const expected = tool(big, '--columns', '1,2', '--output', 'csv').trimEnd().split('\n').pop().split(',');
  assert.deepEqual(last.slice(2, 6), expected.slice(0, 4));
});

// Bad input: each ends with its rows or a message, never a stuck page.
const badInputs = [
  ['not text', Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 7919) % 256)), /^\d+ rows: 0 computed, \d+ failed\.$/],
  ['a 1 MiB field', Buffer.from(`A,207,68.1\n${'x'.repeat(1024 * 1024 + 1)},1,2\nB,250,100\n`),
   /^3 rows: 2 computed, 1 failed\.$/],
  ['100,000 columns', Buffer.from(`${'1,'.repeat(99999)}2\n207,68.1\n`), /^2 rows: 2 computed, 0 failed\.$/],
  ['an empty file', Buffer.alloc(0), /^0 rows: 0 computed, 0 failed\.$/],
  ['UTF-16', Buffer.from('\ufeffL,C\n207,68.1\n', 'utf16le'), /UTF-16/],
];
for (const [name, bytes, status] of badInputs) {
  scenario(`bad input: ${name}`, async open => {
    const file = join(work, `${name.replace(/\W+/g, '-')}.csv`);
    writeFileSync(file, bytes);
    const tab = await open({});
    await choose(tab, file);
    await computed(tab, 60000);
    assert.match(await text(tab, '#status'), status);
  });
}

if (options.screenshots) {
  scenario('screenshot-cable-list.png', async open => {
    const tab = await open({ locale: 'de-DE', width: 1000, height: 900 });
    await choose(tab, german);
    await computed(tab);
    await tab.evaluate(() => {
      const nominal = document.getElementById('nominal');
      nominal.value = '60';
      nominal.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await tab.screenshot(join(options.screenshots, 'screenshot-cable-list.png'));
  });
}

const browsers = new Map();
async function open({ locale = 'en-US', ratio = 1, width = 1000, height = 800, phone = false } = {}) {
  const key = `${locale} ${ratio}`;
  if (!browsers.has(key)) browsers.set(key, await engine.start(locale, ratio, false));
  const tab = await browsers.get(key).open({ width, height, ratio, phone });
  await tab.open(pageFile, 'body[data-state="ready"]');
  return tab;
}

// CABLE_LIST_TEST_ONLY=text runs the scenarios whose names contain the text.
await runScenarios({ engineName: engine.name, scenarios, only: process.env.CABLE_LIST_TEST_ONLY || '', open, browsers,
                     timeout: 300000, cleanUp: () => rmSync(work, { recursive: true, force: true }) });
