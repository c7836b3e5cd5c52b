// Drives the page in one browser engine from outside, as a user would:
// through its controls, the mouse, touch and the keyboard. The same
// scenarios run in every engine; what an engine cannot do is a skip.
// Usage: node page_test.mjs --engine chromium|firefox|webkit --reference TOOL
//        [--screenshots DIRECTORY] [--failed-start FAILING.html] PAGE.html
// TOOL is the native command-line tool the failures' messages are compared
// with; FAILING the program with a form it cannot make (faulty.form).
// Prints one line per scenario and exits non-zero when any fails, or when
// none passed (none chosen, or every one skipped).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { engines } from './engines.mjs';
import { runScenarios, Skip } from './scenarios.mjs';

const { values: options, positionals: [pageFile] } = parseArgs({
  options: {
    engine: { type: 'string' }, reference: { type: 'string' }, screenshots: { type: 'string' },
    'failed-start': { type: 'string' },
  },
  allowPositionals: true,
});
const engine = engines[options.engine];
if (!pageFile || !engine || !options.reference) {
  console.error('usage: node page_test.mjs --engine chromium|firefox|webkit --reference TOOL ' +
                '[--screenshots DIRECTORY] [--failed-start FAILING.html] PAGE.html');
  process.exit(2);
}

const caption = ' cable impedance calculator';
const startLines = ['Calculation formula:', 'Z = sqrt(1000 * L_nh / Cap_pf)', '', 'Insert L-inductivity on nH',
                    'Insert C-capacition on pF', 'By C.I., https://example.org/ci'];
const phone = { width: 390, height: 844, ratio: 3, phone: true };
// A phone is touched, where the engine's driver can touch.
const phonePointer = engine.touch ? 'touch' : 'mouse';

// The controls, by what a screen reader calls them.
const memo = '[aria-label="Results"]';
const inductance = '[aria-label="Inductance L in nH"]';
const capacitance = '[aria-label="Capacitance C in pF"]';
const calculateButton = '.client > [data-name="Button1"]';
const box = 'dialog[role="alertdialog"]';

function skip(reason) { throw new Skip(reason); }

const value = (tab, selector) => tab.evaluate(s => document.querySelector(s).value, selector);
const focus = (tab, selector) => tab.evaluate(s => document.querySelector(s).focus(), selector);
const boxOpen = tab => tab.evaluate(s => document.querySelector(s) !== null, box);

// The memo's lines as the program writes them: each ends with a line break.
async function memoLines(tab) {
  const text = await value(tab, memo);
  return text === '' ? [] : text.replace(/\n$/, '').split('\n');
}

// Sets an edit's text as typing it would (for texts no keyboard types).
function setText(tab, selector, text) {
  return tab.evaluate(([s, t]) => {
    const edit = document.querySelector(s);
    edit.value = t;
    edit.dispatchEvent(new Event('input', { bubbles: true }));
  }, [selector, text]);
}

// Waits for the command to have run: the memo changed or a box came up.
function commandRan(tab) {
  return tab.waitFor(s => document.querySelector(s) !== null ||
                          !document.querySelector('.memo').value.startsWith('Calculation formula:'), box);
}

// The open error box's caption and text, after which OK closes it.
async function closeBox(tab) {
  const shown = await tab.evaluate(s => {
    const b = document.querySelector(s);
    return { caption: b.querySelector('.title').textContent, text: b.querySelector('.message').textContent };
  }, box);
  await tab.click(`${box} .buttons button`);
  await tab.waitFor(s => document.querySelector(s) === null, box);
  return shown;
}

// Types both texts into the edits (or sets those no keyboard types) and
// activates "calculate" by the keyboard; returns the error box's caption and
// text (null when none came up, after OK when one did) and the memo's lines.
async function calculate(tab, inductanceText, capacitanceText) {
  for (const [edit, text] of [[inductance, inductanceText], [capacitance, capacitanceText]]) {
    if (text.includes('\u0000')) {
      await setText(tab, edit, text);
    } else {
      await tab.click(edit);
      await tab.keys('Control+a');
      await tab.type(text);
    }
    assert.equal(await value(tab, edit), text, `${edit} holds what was typed`);
  }
  await focus(tab, calculateButton);
  await tab.keys('Space');
  await commandRan(tab);
  const error = await boxOpen(tab) ? await closeBox(tab) : null;
  return { error, lines: await memoLines(tab) };
}

// The native tool's failure message for the two texts, with its escapes.
function referenceMessage(inductanceText, capacitanceText) {
  let output;
  try {
    output = execFileSync(options.reference, ['--batch', '--separator=.'],
                          { input: `${inductanceText}\t${capacitanceText}\n` });
  } catch (error) {
    output = error.stdout;  // exit status 1: a row failed
  }
  const line = String(output).replace(/\n$/, '');
  assert.match(line, /^error: /);
  return line.slice('error: '.length);
}

// The rectangles of the window's frame, its client area and each control
// (by name, relative to the client area), in CSS pixels.
function windowBoxes(tab) {
  return tab.evaluate(() => {
    const rect = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
    const client = document.querySelector('.client');
    const origin = client.getBoundingClientRect();
    const result = { client: rect(client), frame: rect(document.querySelector('.window')), controls: {} };
    for (const control of client.children) {
      const [left, top, width, height] = rect(control);
      result.controls[control.dataset.name] = [left - origin.left, top - origin.top, width, height];
    }
    return result;
  });
}

function boxRect(tab, selector = box) {
  return tab.evaluate(s => {
    const r = document.querySelector(s).getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  }, selector);
}

function assertInside([left, top, width, height], viewport, what) {
  assert.ok(left >= 0 && top >= 0 && left + width <= viewport.width + 0.5 && top + height <= viewport.height + 0.5,
            `${what} [${left}, ${top}, ${width}, ${height}] leaves the ${viewport.width} x ${viewport.height} page`);
}

const scenarios = [];
function scenario(name, run) { scenarios.push({ name, run }); }

// Each calculation starts from a page freshly opened, so that the memo's
// start lines tell whether the command ran.
const calculations = [
  // locale, inductance, capacitance, error text or null, lines
  ['en-US', '207', '68.1', null, ['55.1329989851134', 'Round - 55 Ohm']],
  ['en-US', '250', '100', null, ['50', 'Round - 50 Ohm']],
  ['en-US', '100', '100', null, ['31.6227766016838', 'Round - 32 Ohm']],
  ['en-US', '250', '40000', null, ['2.5', 'Round - 2 Ohm']],
  ['en-US', '121', '4000', null, ['5.5', 'Round - 6 Ohm']],
  ['en-US', '0', '5', null, ['0', 'Round - 0 Ohm']],
  ['en-US', '-207', '-68.1', null, ['55.1329989851134', 'Round - 55 Ohm']],
  ['en-US', '1e-10', '1000', null, ['1E-5', 'Round - 0 Ohm']],
  ['en-US', ' 207 ', '68.1', null, ['55.1329989851134', 'Round - 55 Ohm']],
  ['en-US', '10', '0.3789117', null, ['162.454218095039', 'Round - 162 Ohm']],
  ['en-US', '207', '68,1', "'68,1' is not a valid floating point value.", []],
  ['en-US', '1,000', '1', "'1,000' is not a valid floating point value.", []],
  ['en-US', '5', '0', 'Floating point division by zero.', []],
  ['en-US', '0', '0', 'Invalid floating point operation.', []],
  ['en-US', '-207', '68.1', 'Invalid floating point operation.', []],
  ['en-US', '1e30', '1e-20', 'Invalid floating point operation.', ['3.16227766016838E26']],
  ['en-US', '1e400', '1', 'Floating point overflow.', []],
  ['de-DE', '207', '68,1', null, ['55,1329989851134', 'Round - 55 Ohm']],
  ['de-DE', '1,000', '1', null, ['31,6227766016838', 'Round - 32 Ohm']],
  ['de-DE', '835,2', '160,80', null, ['72,0696180838103', 'Round - 72 Ohm']],
  ['de-DE', '207', '68.1', "'68.1' is not a valid floating point value.", []],
];

for (const [locale, inductanceText, capacitanceText, errorText, lines] of calculations) {
  scenario(`${locale}: ${JSON.stringify(inductanceText)} and ${JSON.stringify(capacitanceText)}`, async open => {
    const tab = await open(pageFile, { locale });
    const result = await calculate(tab, inductanceText, capacitanceText);
    assert.deepEqual(result.lines, lines);
    assert.equal(result.error && result.error.text, errorText);
    if (errorText) assert.equal(result.error.caption, 'Project1');
  });
}

// A NUL reaches the computation: the native tool's failure, the box showing
// the message as the tool escapes it.
for (const [inductanceText, capacitanceText] of [['207\u0000x', '68.1'], ['207', '\u0000']]) {
  scenario(`a NUL: ${JSON.stringify(inductanceText)} and ${JSON.stringify(capacitanceText)} fail as natively`,
           async open => {
    const tab = await open(pageFile);
    const result = await calculate(tab, inductanceText, capacitanceText);
    assert.deepEqual(result.lines, []);
    assert.equal(result.error && result.error.text, referenceMessage(inductanceText, capacitanceText));
  });
}

scenario('the window after a failure carries on: edits kept, next command afresh', async open => {
  const tab = await open(pageFile);
  const first = await calculate(tab, '1e30', '1e-20');
  assert.deepEqual(first.lines, ['3.16227766016838E26']);
  assert.equal(await value(tab, inductance), '1e30');
  assert.deepEqual((await calculate(tab, '250', '100')).lines, ['50', 'Round - 50 Ohm']);
});

scenario('a change of language from en-US to de-DE while the page is open', async open => {
  const tab = await open(pageFile, { locale: 'en-US' });
  assert.deepEqual((await calculate(tab, '207', '68.1')).lines, ['55.1329989851134', 'Round - 55 Ohm']);
  // The user's languages change as the browser's settings would change
  // them, and the browser announces it.
  await tab.evaluate(() => {
    Object.defineProperty(Navigator.prototype, 'languages', { get: () => ['de-DE', 'en-US'], configurable: true });
    dispatchEvent(new Event('languagechange'));
  });
  assert.equal(await tab.evaluate(() => navigator.languages[0]), 'de-DE');
  assert.deepEqual((await calculate(tab, '207', '68,1')).lines, ['55,1329989851134', 'Round - 55 Ohm']);
});

// The error box's caption comes from the page's file name.
for (const [name, title] of [['Project1.html', 'Project1'], ['CALC.HTML', 'Calc'], ['my.tool.html', 'my']]) {
  scenario(`the error box of a page named ${name} is captioned "${title}"`, async open => {
    const directory = mkdtempSync(join(tmpdir(), 'page-'));
    try {
      copyFileSync(pageFile, join(directory, name));
      const tab = await open(join(directory, name));
      const result = await calculate(tab, '5', '0');
      assert.deepEqual(result.error, { caption: title, text: 'Floating point division by zero.' });
    } finally {
      rmSync(directory, { recursive: true, force: true });
    }
  });
}

scenario('the page: its title, icon, the six start lines, the start texts', async open => {
  const tab = await open(pageFile);
  // A document's title reads with its leading space dropped.
  assert.equal(await tab.evaluate(() => document.title), caption.trim());
  assert.match(await tab.evaluate(() => document.querySelector('link[rel="icon"]').href),
               /^data:image\/png;base64,iVBOR/);
  assert.deepEqual(await memoLines(tab), startLines);
  assert.equal(await value(tab, inductance), '207');
  assert.equal(await value(tab, capacitance), '68,1');
  const fit = await tab.evaluate(([memoSelector, edits]) => {
    const m = document.querySelector(memoSelector);
    const style = getComputedStyle(m);
    const context = document.createElement('canvas').getContext('2d');
    context.font = `${style.fontSize} ${style.fontFamily}`;
    const room = m.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return {
      // Whole: no text runs past its box, and the memo wraps none of its lines.
      cutEdits: edits.filter(s => { const e = document.querySelector(s); return e.scrollWidth > e.clientWidth; }),
      // The six lines fit in the memo's height, below its top margin.
      linesFit: m.scrollTop === 0 && parseFloat(style.paddingTop) + 6 * parseFloat(style.lineHeight) <= m.clientHeight,
      wrapped: m.value.split('\n').filter(line => context.measureText(line).width > room),
    };
  }, [memo, [inductance, capacitance]]);
  assert.deepEqual(fit, { cutEdits: [], linesFit: true, wrapped: [] });
});

scenario('no request leaves the page, and no script error', async open => {
  const tab = await open(pageFile);
  if (tab.requests === null) skip(`${engine.name}'s driver shows no requests or script errors`);
  await calculate(tab, '207', '68,1');
  // The page's own requests (of its file, or its data: URLs) are seen, so
  // the requests are watched.
  const url = pathToFileURL(pageFile).href;
  const own = request => request === url || request.startsWith('data:');
  assert.ok(tab.requests.some(own), 'no request of the page is seen');
  assert.deepEqual(tab.requests.filter(request => !own(request)), []);
  assert.deepEqual(tab.errors, []);
});

// Positions in device pixels: the layout at 96 x ratio DPI, the window's
// frame centred in the viewport.
const design = { Memo1: [2, 2, 185, 89], Button1: [2, 97, 57, 25], Edit1: [123, 99, 31, 21], Edit2: [156, 99, 31, 21] };
for (const ratio of [1, 2]) {
  scenario(`positions and sizes at devicePixelRatio ${ratio}`, async open => {
    const tab = await open(pageFile, { ratio, width: 801, height: 601 });
    assert.equal(await tab.evaluate(() => devicePixelRatio), ratio);
    const boxes = await windowBoxes(tab);
    const device = values => values.map(v => Math.round(v * ratio));
    for (const [name, place] of Object.entries(design))
      assert.deepEqual(device(boxes.controls[name]), place.map(v => v * ratio), name);
    assert.deepEqual(boxes.controls.Button2.slice(2), [0, 0], 'Button2 takes room');
    // The label grows to its text's width from its designed place.
    const label = device(boxes.controls.Label1);
    assert.deepEqual([label[0], label[1], label[3]], [62 * ratio, 102 * ratio, 13 * ratio]);
    assert.ok(label[2] >= 54 * ratio);
    assert.deepEqual(device(boxes.client).slice(2), [191 * ratio, 126 * ratio]);
    const [left, top, width, height] = device(boxes.frame);
    assert.equal(left, Math.floor((801 * ratio - width) / 2));
    assert.equal(top, Math.floor((601 * ratio - height) / 2));
  });
}

// On a phone the window keeps its layout, scaled to fit the width: each
// control shown as on the desktop, times one factor. Returns both tabs and
// the factor.
async function phoneWindow(open) {
  const desktopTab = await open(pageFile);
  const desktop = await windowBoxes(desktopTab);
  const tab = await open(pageFile, phone);
  const boxes = await windowBoxes(tab);
  assertInside(boxes.frame, phone, 'the window');
  assert.ok(boxes.frame[2] >= 0.9 * phone.width, `the window is ${boxes.frame[2]} px wide`);
  const scale = boxes.client[2] / desktop.client[2];
  assert.ok(Math.abs(boxes.client[3] - desktop.client[3] * scale) <= 1, 'the client area is out of proportion');
  for (const [name, place] of Object.entries(desktop.controls).filter(([, place]) => place[2] > 0)) {
    const scaled = place.map(v => v * scale);
    assert.ok(boxes.controls[name].every((v, i) => Math.abs(v - scaled[i]) <= 1),
              `${name} is at ${boxes.controls[name]}, not ${scaled}`);
  }
  return { desktopTab, tab, scale };
}

scenario('on a phone the window is scaled to fit its width, in proportion; a tap calculates', async open => {
  const { tab } = await phoneWindow(open);
  await setText(tab, capacitance, '68.1');
  await tab.click(calculateButton, phonePointer);
  await commandRan(tab);
  assert.deepEqual(await memoLines(tab), ['55.1329989851134', 'Round - 55 Ohm']);
});

// The box is scaled as the window is, within the page.
scenario('on a phone the error box is scaled as the window, within the page', async open => {
  const okButton = `${box} .buttons button`;
  const { desktopTab, tab, scale } = await phoneWindow(open);
  await desktopTab.click(calculateButton);
  await desktopTab.waitFor(s => document.querySelector(s) !== null, box);
  const desktopOk = await boxRect(desktopTab, okButton);
  await tab.click(calculateButton, phonePointer);
  await tab.waitFor(s => document.querySelector(s) !== null, box);
  assertInside(await boxRect(tab), phone, 'the box');
  const ok = await boxRect(tab, okButton);
  assert.ok(Math.abs(ok[3] - desktopOk[3] * scale) <= 1, `OK is ${ok[3]} px high, not ${desktopOk[3] * scale}`);
  await tab.click(okButton, phonePointer);
  await tab.waitFor(s => document.querySelector(s) === null, box);
});

// Window and box follow a drag of their title bars, and stay within the
// page however far the drag goes.
for (const [what, pointer] of [['window', 'mouse'], ['window', 'touch'], ['error box', 'mouse'], ['error box', 'touch']]) {
  scenario(`the ${what} is dragged by its title bar with ${pointer === 'mouse' ? 'the mouse' : 'touch'}`,
           async open => {
    if (pointer === 'touch' && !engine.touch) skip(`${engine.name}'s driver gives no touch`);
    const viewport = pointer === 'touch' ? phone : { width: 800, height: 600 };
    const tab = await open(pageFile, viewport);
    const frame = what === 'window' ? '.window' : box;
    if (what === 'error box') {
      await tab.click(calculateButton, pointer);
      await tab.waitFor(s => document.querySelector(s) !== null, box);
    }
    // The title bar is held a third along, clear of the close box.
    const grip = async () => {
      const [left, top, width] = await boxRect(tab, `${frame} .title`);
      return [left + width / 3, top + 5];
    };
    // From the grip to `to`, in four steps.
    const drag = async to => {
      const start = await grip();
      const steps = [1, 2, 3, 4].map(i => start.map((v, axis) => v + (to[axis] - v) * i / 4));
      await tab.pointer(pointer, [start, ...steps]);
    };
    const before = await boxRect(tab, frame);
    assertInside(before, viewport, `the ${what}`);
    const [dx, dy] = [-30, 40];
    const start = await grip();
    await drag([start[0] + dx, start[1] + dy]);
    // Where the drag takes it, held within the page.
    const within = (start, move, size, room) => Math.min(Math.max(start + move, 0), room - size);
    const want = [within(before[0], dx, before[2], viewport.width), within(before[1], dy, before[3], viewport.height)];
    const after = await boxRect(tab, frame);
    assert.ok(Math.abs(after[0] - want[0]) <= 1 && Math.abs(after[1] - want[1]) <= 1,
              `moved from ${before} to ${after}, not to ${want}`);
    // The pointer to the page's corners, which would take it past them.
    for (const corner of [[0, 0], [viewport.width - 1, viewport.height - 1]]) {
      await drag(corner);
      assertInside(await boxRect(tab, frame), viewport, `the ${what}`);
    }
    if (what === 'error box') {
      await tab.click(`${box} .buttons button`, pointer);
      await tab.waitFor(s => document.querySelector(s) === null, box);
    }
  });
}

scenario('Tab goes Memo1, Button1, Edit1, Edit2 and round; Shift+Tab back; Button2 never', async open => {
  const tab = await open(pageFile);
  const focused = () => tab.evaluate(() => document.activeElement.dataset.name);
  assert.equal(await focused(), 'Memo1');
  const walk = async key => {
    const names = [];
    for (let i = 0; i < 5; ++i) {
      await tab.keys(key);
      names.push(await focused());
    }
    return names;
  };
  assert.deepEqual(await walk('Tab'), ['Button1', 'Edit1', 'Edit2', 'Memo1', 'Button1']);
  assert.deepEqual(await walk('Shift+Tab'), ['Memo1', 'Edit2', 'Edit1', 'Button1', 'Memo1']);
});

scenario('Enter in an edit runs nothing; Enter on "calculate" runs it', async open => {
  const tab = await open(pageFile);
  await setText(tab, capacitance, '68.1');
  for (const edit of [inductance, capacitance]) {
    await focus(tab, edit);
    await tab.keys('Enter');
    await new Promise(resolve => setTimeout(resolve, 100));
    assert.deepEqual(await memoLines(tab), startLines);
    assert.equal(await boxOpen(tab), false);
  }
  await focus(tab, calculateButton);
  await tab.keys('Enter');
  await tab.waitFor(s => document.querySelector(s).value.startsWith('55.'), memo);
});

// The box fits its lines to the viewport's height: at each of 16 heights in
// turn (every remainder of the line height, in a tab resized between
// boxes) it holds them all without scrolling, its bars spanning it, with
// scrollbars that take room and with scrollbars overlaid.
for (const scrollbars of [false, true]) {
  scenario(`the error box fits the viewport for a 30,000-character text, scrollbars ${scrollbars ? 'shown' : 'hidden'}`,
           async open => {
    const tab = await open(pageFile, { width: 640, height: 400, scrollbars });
    await setText(tab, inductance, 'x'.repeat(30000));
    for (let height = 400; height < 416; ++height) {
      const viewport = { width: 640, height };
      await tab.resize(viewport.width, height);
      await tab.click(calculateButton);
      await tab.waitFor(s => document.querySelector(s) !== null, box);
      assertInside(await boxRect(tab), viewport, 'the box');
      const shown = await tab.evaluate(s => {
        const b = document.querySelector(s), m = b.querySelector('.message');
        const border = b.offsetWidth - b.clientWidth - b.clientLeft;
        return { scrolls: b.scrollHeight > b.clientHeight || b.scrollWidth > b.clientWidth, text: m.textContent,
                 bars: [...b.querySelectorAll('.title, .buttons')].map(bar => bar.offsetWidth === b.clientWidth &&
                                                                       border === b.clientLeft),
                 hidden: m.scrollHeight > m.clientHeight || m.scrollWidth > m.clientWidth + 1 };
      }, box);
      const at = `at ${viewport.width} x ${height}`;
      assert.equal(shown.scrolls, false, `the box scrolls ${at}`);
      assert.deepEqual(shown.bars, [true, true], `the title or button bar stops short of the box's edge ${at}`);
      // The text starts as the message does, in whole lines that all show,
      // and is cut with "…" at its last.
      assert.ok(shown.text.startsWith("'xxxx"));
      assert.ok(shown.text.endsWith('\u2026'), `the text is not cut with an ellipsis ${at}`);
      assert.ok(shown.text.split('\n').length > 1, 'the text is not in lines');
      assert.equal(shown.hidden, false, `a line of the text is hidden ${at}`);
      await closeBox(tab);
    }
    assert.equal(await value(tab, inductance), 'x'.repeat(30000));
  });
}

scenario('while the error box is open nothing else takes input', async open => {
  const tab = await open(pageFile);
  await tab.click(calculateButton);
  await tab.waitFor(s => document.querySelector(s) !== null, box);
  await tab.click(inductance);
  await tab.type('9');
  assert.equal(await value(tab, inductance), '207');
  await tab.keys('Tab');
  assert.equal(await tab.evaluate(() => document.activeElement.closest('dialog') !== null), true);
  await closeBox(tab);
  assert.deepEqual(await memoLines(tab), []);
});

// The lines are put on the clipboard as a user would: typed into the memo,
// selected and copied.
scenario('a pasted text of several lines keeps its first line', async open => {
  const tab = await open(pageFile);
  await tab.click(memo);
  await tab.keys('Control+a');
  await tab.type('250');
  await tab.keys('Enter');
  await tab.type('100');
  await tab.keys('Enter');
  await tab.type('7');
  await tab.keys('Control+a', 'Control+c');
  await tab.click(inductance);
  await tab.keys('Control+a', 'Control+v');
  assert.equal(await value(tab, inductance), '250');
});

scenario('names and roles in the accessibility tree; Button2 is not in it', async open => {
  const tab = await open(pageFile);
  for (const [role, name] of [['dialog', caption.trim()], ['textbox', 'Results'], ['button', 'calculate'],
                              ['textbox', 'Inductance L in nH'], ['textbox', 'Capacitance C in pF']]) {
    assert.ok(await tab.accessible(role, name) > 0, `${role} ${name}`);
  }
  assert.equal(await tab.accessible('button', 'Button2'), 0, 'Button2 is reachable');
  await tab.click(calculateButton);
  await tab.waitFor(s => document.querySelector(s) !== null, box);
  assert.ok(await tab.accessible('alertdialog', 'Project1') > 0, 'the box is no alertdialog named Project1');
  assert.equal(await tab.evaluate(s => document.querySelector(s).getAttribute('aria-describedby'), box),
               'error-box-message');
});

scenario("the label's text in the accessibility tree", async open => {
  const found = await (await open(pageFile)).accessible(null, 'L(nh)/C(pf)');
  if (found === null) skip(`${engine.name}'s driver finds no text in the accessibility tree`);
  assert.ok(found > 0, 'the label is not in the tree');
});

scenario('the close box ends the program; the page offers to start it again', async open => {
  const tab = await open(pageFile);
  await setText(tab, capacitance, '68.1');
  await tab.click('.window .close');
  await tab.waitFor(() => document.getElementById('ended-text').textContent === 'The program has ended.');
  assert.equal(await tab.evaluate(() => document.querySelectorAll('.window').length), 0);
  await tab.click('#start-again');
  await tab.waitFor(() => document.querySelector('.window:not([hidden])') !== null);
  assert.equal(await value(tab, capacitance), '68,1');
});

scenario("a failed start: the box says why, and its OK ends the program after an error", async open => {
  if (!options['failed-start']) skip('no --failed-start page given');
  const tab = await open(options['failed-start'], { shown: box });
  assert.equal(await tab.evaluate(() => document.querySelectorAll('.window').length), 0);
  assert.deepEqual(await closeBox(tab), { caption: 'failed-start', text: 'TFORM1 line 3: expected a whole number.' });
  await tab.waitFor(() => document.getElementById('ended-text').textContent === 'The program has ended after an error.');
  if (tab.errors !== null) assert.deepEqual(tab.errors, []);
});

if (options.screenshots) {
  for (const [file, viewport] of [['screenshot-web.png', { width: 420, height: 260 }],
                                  ['screenshot-web-phone.png', phone]]) {
    scenario(file, async open => {
      const tab = await open(pageFile, viewport);
      await calculate(tab, '207', '68.1');
      await tab.screenshot(join(options.screenshots, file));
    });
  }
}

// One browser for each language, devicePixelRatio and kind of scrollbars,
// started when first asked for; a fresh tab for each open.
const browsers = new Map();
// The tab is given once the page shows `shown`: its window, unless told.
async function open(file, { locale = 'en-US', ratio = 1, width = 800, height = 600, phone = false,
                            scrollbars = false, shown = '.window:not([hidden])' } = {}) {
  const key = `${locale} ${ratio} ${scrollbars}`;
  if (!browsers.has(key)) browsers.set(key, await engine.start(locale, ratio, scrollbars));
  const tab = await browsers.get(key).open({ width, height, ratio, phone });
  await tab.open(file, shown);
  return tab;
}

// PAGE_TEST_ONLY=text runs the scenarios whose names contain the text.
await runScenarios({ engineName: engine.name, scenarios, only: process.env.PAGE_TEST_ONLY || '', open, browsers,
                     timeout: 120000 });
